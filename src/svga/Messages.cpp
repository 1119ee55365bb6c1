// The schemas of the container messages: each class's fields in declaration
// order, with their rules and tag bytes, and where its descriptor sits in the
// schema file.

#include "svga/Svga.h"

namespace Svga {

using detail::FloatRule;
using detail::Int32Rule;
using detail::ListRule;
using detail::MapRule;
using detail::MessageRule;
using detail::Schema;
using detail::TextRule;

// A tag byte is the field number times 8 plus the wire type: 0x15 is 2 * 8 + 5, field 2 as four
// fixed bytes, and 0x18 is 3 * 8 + 0, field 3 as a varint. The rule and the tag have to agree, and
// the field number has to match the constant in the class's header, or files written elsewhere are
// misread.
struct MovieParams::Fields {
    using Ops = Schema<&MovieParams::unknownFields_,
                       FloatRule<&MovieParams::viewBoxWidth_, 0x0d>,
                       FloatRule<&MovieParams::viewBoxHeight_, 0x15>,
                       Int32Rule<&MovieParams::fps_, 0x18>,
                       Int32Rule<&MovieParams::frames_, 0x20>>;
};
// The index given to message_type() below is the message's position in the schema file, so
// inserting or reordering messages there shifts these numbers.
SVGA_DEFINE_MESSAGE_OPERATIONS(MovieParams)
const MessageDescriptor* MovieParams::Descriptor() { return SvgaReflection::Descriptor()->message_type(0); }

// Both tags end in wire type 2, a length followed by bytes: 0x0a is 1 * 8 + 2 and 0x12 is 2 * 8 +
// 2.
struct SpriteEntity::Fields {
    using Ops = Schema<&SpriteEntity::unknownFields_,
                       TextRule<&SpriteEntity::imageKey_, 0x0a>,
                       ListRule<&SpriteEntity::frames_, 0x12>>;
};
SVGA_DEFINE_MESSAGE_OPERATIONS(SpriteEntity)
const MessageDescriptor* SpriteEntity::Descriptor() { return SvgaReflection::Descriptor()->message_type(1); }

struct AudioEntity::Fields {
    using Ops = Schema<&AudioEntity::unknownFields_,
                       TextRule<&AudioEntity::audioKey_, 0x0a>,
                       Int32Rule<&AudioEntity::startFrame_, 0x10>,
                       Int32Rule<&AudioEntity::endFrame_, 0x18>,
                       Int32Rule<&AudioEntity::startTime_, 0x20>,
                       Int32Rule<&AudioEntity::totalTime_, 0x28>>;
};
SVGA_DEFINE_MESSAGE_OPERATIONS(AudioEntity)
const MessageDescriptor* AudioEntity::Descriptor() { return SvgaReflection::Descriptor()->message_type(2); }

// Tags of neighbouring fields of one wire type differ by 8, as in 0x0d, 0x15, 0x1d, 0x25. One byte
// reaches field 15; field 16 would need a two-byte tag.
struct Layout::Fields {
    using Ops = Schema<&Layout::unknownFields_,
                       FloatRule<&Layout::x_, 0x0d>,
                       FloatRule<&Layout::y_, 0x15>,
                       FloatRule<&Layout::width_, 0x1d>,
                       FloatRule<&Layout::height_, 0x25>>;
};
SVGA_DEFINE_MESSAGE_OPERATIONS(Layout)
const MessageDescriptor* Layout::Descriptor() { return SvgaReflection::Descriptor()->message_type(3); }

// A frame with no Transform differs from one whose Transform is all zeros: DrawFrame puts the
// identity in place of the first and uses the zeros of the second.
struct Transform::Fields {
    using Ops = Schema<&Transform::unknownFields_,
                       FloatRule<&Transform::a_, 0x0d>,
                       FloatRule<&Transform::b_, 0x15>,
                       FloatRule<&Transform::c_, 0x1d>,
                       FloatRule<&Transform::d_, 0x25>,
                       FloatRule<&Transform::tx_, 0x2d>,
                       FloatRule<&Transform::ty_, 0x35>>;
};
SVGA_DEFINE_MESSAGE_OPERATIONS(Transform)
const MessageDescriptor* Transform::Descriptor() { return SvgaReflection::Descriptor()->message_type(4); }

struct FrameEntity::Fields {
    using Ops = Schema<&FrameEntity::unknownFields_,
                       FloatRule<&FrameEntity::alpha_, 0x0d>,
                       MessageRule<&FrameEntity::layout_, 0x12>,
                       MessageRule<&FrameEntity::transform_, 0x1a>,
                       TextRule<&FrameEntity::clipPath_, 0x22>,
                       ListRule<&FrameEntity::shapes_, 0x2a>>;
};
// The index jumps from Transform's 4 to 6 because message_type(5) belongs to ShapeEntity, whose
// schema is in ShapeEntity.cpp.
SVGA_DEFINE_MESSAGE_OPERATIONS(FrameEntity)
const MessageDescriptor* FrameEntity::Descriptor() { return SvgaReflection::Descriptor()->message_type(6); }

// The map shares wire type 2 with text, messages and lists, so 0x1a is 3 * 8 + 2, field 3.
struct MovieEntity::Fields {
    using Ops = Schema<&MovieEntity::unknownFields_,
                       TextRule<&MovieEntity::version_, 0x0a>,
                       MessageRule<&MovieEntity::params_, 0x12>,
                       MapRule<&MovieEntity::images_, 0x1a>,
                       ListRule<&MovieEntity::sprites_, 0x22>,
                       ListRule<&MovieEntity::audios_, 0x2a>>;
};
SVGA_DEFINE_MESSAGE_OPERATIONS(MovieEntity)
const MessageDescriptor* MovieEntity::Descriptor() { return SvgaReflection::Descriptor()->message_type(7); }

}  // namespace Svga
