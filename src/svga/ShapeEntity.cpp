// The schemas of the vector-shape records, and the oneof `args` of
// ShapeEntity, which no plain field rule covers.

#include "svga/ShapeEntity.h"

#include "svga/SvgaReflection.h"

#include <type_traits>

namespace Svga {

using detail::FloatRule;
using detail::Int32Rule;
using detail::MessageRule;
using detail::Schema;
using detail::TextRule;

using ShapeArgs = ShapeEntity::Types::ShapeArgs;
using RectArgs = ShapeEntity::Types::RectArgs;
using EllipseArgs = ShapeEntity::Types::EllipseArgs;
using ShapeStyle = ShapeEntity::Types::ShapeStyle;
using RGBAColor = ShapeEntity::Types::ShapeStyle::Types::RGBAColor;
using Case = ShapeEntity::ArgsOneofCase;

// Ops lists the rules in field-number order: type is 1, Args covers 2 to 4, styles is 10 and
// transform 11. A tag is the number times 8 plus the wire type, so styles gives 10 * 8 + 2 = 82 =
// 0x52.
struct ShapeEntity::Fields {
    // Calls `visit.template operator()<Class, tag>()` for the given case.
    template <class Visit>
    static auto WithCase(Case which, Visit&& visit) {
        switch (which) {
        case Case::Shape:
            return visit.template operator()<ShapeArgs, 0x12>();
        case Case::Rect:
            return visit.template operator()<RectArgs, 0x1a>();
        case Case::Ellipse:
            return visit.template operator()<EllipseArgs, 0x22>();
        case Case::None:
            break;
        }
        using Result = decltype(visit.template operator()<ShapeArgs, 0x12>());
        // With no case set the caller gets a value-initialized result: 0 for Size and Hash, false
        // for Equal, a null pointer for a write. Write and Equal therefore treat None themselves.
        if constexpr (!std::is_void_v<Result>) return Result{};
    }

    template <class C>
    static C& Current(const ShapeEntity& m) {
        // The cast is unchecked, so argsCase_ must already be known to match C; with None the
        // pointer is empty. The shape's constness does not reach the message, which lets Merge
        // write through the result.
        return static_cast<C&>(*m.args_);
    }

    // The oneof as one rule: a repeat of the current case merges into a
    // fresh message, another case replaces it.
    struct Args {
        template <class C, Case Which>
        static void ReadCase(ShapeEntity& m, CodedInputStream& in, detail::ChildArena& arena) {
            // The message already held is only read, so whoever got it from Rect() sees no change.
            // With x 5 and width 10 held, a second Rect field carrying width 20 gives x 5, width
            // 20.
            auto fresh = arena.Make<C>();
            if (m.argsCase_ == Which) fresh->C::MergeFrom(&Current<C>(m));
            detail::ReadNested(in, *fresh, arena);
            // Comes after the read: if that throws, the shape still has its former message and
            // case.
            m.SetArgs(std::move(fresh), Which);
        }
        // False means the tag is not one of the three and nothing was read from `in`. Field 2 sent
        // as a varint has tag 0x10, so it is refused although its number fits.
        static bool Read(ShapeEntity& m, uint32_t tag, CodedInputStream& in, detail::ChildArena& arena) {
            switch (tag) {
            case 0x12:
                ReadCase<ShapeArgs, Case::Shape>(m, in, arena);
                return true;
            case 0x1a:
                ReadCase<RectArgs, Case::Rect>(m, in, arena);
                return true;
            case 0x22:
                ReadCase<EllipseArgs, Case::Ellipse>(m, in, arena);
                return true;
            default:
                return false;
            }
        }
        static uint8_t* Write(const ShapeEntity& m, uint8_t* target, OutputBuffer* stream) {
            // For None WithCase would return a null pointer and lose the write position.
            if (m.argsCase_ == Case::None) return target;
            return WithCase(m.argsCase_, [&]<class C, uint32_t Tag>() {
                return detail::WriteNested(target, stream, Tag, Current<C>(m));
            });
        }
        static int32_t Size(const ShapeEntity& m) {
            return WithCase(m.argsCase_, [&]<class C, uint32_t>() { return detail::NestedSize(Current<C>(m)); });
        }
        static bool Equal(const ShapeEntity& a, const ShapeEntity& b) {
            if (a.argsCase_ != b.argsCase_) return false;
            // For None WithCase gives false, so the second test is what makes two shapes without
            // args equal.
            return WithCase(a.argsCase_, [&]<class C, uint32_t>() { return Current<C>(a).C::Equals(&Current<C>(b)); }) ||
                   a.argsCase_ == Case::None;
        }
        static int32_t Hash(const ShapeEntity& m) {
            const int32_t message =
                WithCase(m.argsCase_, [&]<class C, uint32_t>() { return Current<C>(m).C::GetHashCode(); });
            // Mixing in the case keeps apart a Rect and an Ellipse whose messages hash alike: h ^
            // 3 against h ^ 4. None gives 0.
            return message ^ static_cast<int32_t>(m.argsCase_);
        }
        static void Merge(ShapeEntity& m, const ShapeEntity& o) {
            WithCase(o.argsCase_, [&]<class C, uint32_t>() {
                // A differing case is first replaced by an empty message, so only o's fields
                // remain; the same case is merged in place, which other holders of that message
                // see. None in o leaves m as it is.
                if (m.argsCase_ != o.argsCase_) m.SetArgs(std::make_shared<C>(), o.argsCase_);
                Current<C>(m).C::MergeFrom(&Current<C>(o));
            });
        }
        static void Copy(ShapeEntity& m, const ShapeEntity& o) {
            // Cloning keeps later edits to one shape's message from reaching the other. None in o
            // changes nothing, so m ends as a copy only if it starts without args.
            WithCase(o.argsCase_, [&]<class C, uint32_t>() { m.SetArgs(Current<C>(o).C::Clone(), o.argsCase_); });
        }
    };

    using Ops = Schema<&ShapeEntity::unknownFields_,
                       Int32Rule<&ShapeEntity::type_, 0x08>,
                       Args,
                       MessageRule<&ShapeEntity::styles_, 0x52>,
                       MessageRule<&ShapeEntity::transform_, 0x5a>>;
};
SVGA_DEFINE_MESSAGE_OPERATIONS(ShapeEntity)
const MessageDescriptor* ShapeEntity::Descriptor() { return SvgaReflection::Descriptor()->message_type(5); }

void ShapeEntity::SetArgs(std::shared_ptr<IMessage> message, ArgsOneofCase which) {
    args_ = std::move(message);
    // Tests the member, since `message` is empty after the move. A null message gives None
    // whatever `which` says, so pointer and case stay in step.
    argsCase_ = args_ ? which : ArgsOneofCase::None;
}

void ShapeEntity::ClearArgs() { SetArgs(nullptr, ArgsOneofCase::None); }

std::shared_ptr<ShapeArgs> ShapeEntity::Shape() const {
    // The case check is what makes the unchecked downcast valid. The caller shares ownership, so
    // the message outlives a later change of case.
    return argsCase_ == Case::Shape ? std::static_pointer_cast<ShapeArgs>(args_) : nullptr;
}
void ShapeEntity::Shape(std::shared_ptr<ShapeArgs> value) { SetArgs(std::move(value), Case::Shape); }
std::shared_ptr<RectArgs> ShapeEntity::Rect() const {
    return argsCase_ == Case::Rect ? std::static_pointer_cast<RectArgs>(args_) : nullptr;
}
void ShapeEntity::Rect(std::shared_ptr<RectArgs> value) { SetArgs(std::move(value), Case::Rect); }
std::shared_ptr<EllipseArgs> ShapeEntity::Ellipse() const {
    return argsCase_ == Case::Ellipse ? std::static_pointer_cast<EllipseArgs>(args_) : nullptr;
}
void ShapeEntity::Ellipse(std::shared_ptr<EllipseArgs> value) { SetArgs(std::move(value), Case::Ellipse); }

struct ShapeArgs::Fields {
    using Ops = Schema<&ShapeArgs::unknownFields_, TextRule<&ShapeArgs::d_, 0x0a>>;
};
SVGA_DEFINE_MESSAGE_OPERATIONS(ShapeArgs)
const MessageDescriptor* ShapeArgs::Descriptor() { return ShapeEntity::Descriptor()->nested_type(0); }

// Floats have wire type 5: x is 1 * 8 + 5 = 13 = 0x0d, cornerRadius 5 * 8 + 5 = 45 = 0x2d.
struct RectArgs::Fields {
    using Ops = Schema<&RectArgs::unknownFields_,
                       FloatRule<&RectArgs::x_, 0x0d>,
                       FloatRule<&RectArgs::y_, 0x15>,
                       FloatRule<&RectArgs::width_, 0x1d>,
                       FloatRule<&RectArgs::height_, 0x25>,
                       FloatRule<&RectArgs::cornerRadius_, 0x2d>>;
};
SVGA_DEFINE_MESSAGE_OPERATIONS(RectArgs)
const MessageDescriptor* RectArgs::Descriptor() { return ShapeEntity::Descriptor()->nested_type(1); }

// RectArgs has these four tags too, with 0x1d as its width; only the outer tag, 0x1a or 0x22,
// tells the two apart.
struct EllipseArgs::Fields {
    using Ops = Schema<&EllipseArgs::unknownFields_,
                       FloatRule<&EllipseArgs::x_, 0x0d>,
                       FloatRule<&EllipseArgs::y_, 0x15>,
                       FloatRule<&EllipseArgs::radiusX_, 0x1d>,
                       FloatRule<&EllipseArgs::radiusY_, 0x25>>;
};
SVGA_DEFINE_MESSAGE_OPERATIONS(EllipseArgs)
const MessageDescriptor* EllipseArgs::Descriptor() { return ShapeEntity::Descriptor()->nested_type(2); }

// The two enums go through Int32Rule as varints, wire type 0, so lineCap is 4 * 8 = 32 = 0x20.
struct ShapeStyle::Fields {
    using Ops = Schema<&ShapeStyle::unknownFields_,
                       MessageRule<&ShapeStyle::fill_, 0x0a>,
                       MessageRule<&ShapeStyle::stroke_, 0x12>,
                       FloatRule<&ShapeStyle::strokeWidth_, 0x1d>,
                       Int32Rule<&ShapeStyle::lineCap_, 0x20>,
                       Int32Rule<&ShapeStyle::lineJoin_, 0x28>,
                       FloatRule<&ShapeStyle::miterLimit_, 0x35>,
                       FloatRule<&ShapeStyle::lineDashI_, 0x3d>,
                       FloatRule<&ShapeStyle::lineDashII_, 0x45>,
                       FloatRule<&ShapeStyle::lineDashIII_, 0x4d>>;
};
SVGA_DEFINE_MESSAGE_OPERATIONS(ShapeStyle)
const MessageDescriptor* ShapeStyle::Descriptor() { return ShapeEntity::Descriptor()->nested_type(3); }

struct RGBAColor::Fields {
    using Ops = Schema<&RGBAColor::unknownFields_,
                       FloatRule<&RGBAColor::r_, 0x0d>,
                       FloatRule<&RGBAColor::g_, 0x15>,
                       FloatRule<&RGBAColor::b_, 0x1d>,
                       FloatRule<&RGBAColor::a_, 0x25>>;
};
SVGA_DEFINE_MESSAGE_OPERATIONS(RGBAColor)
const MessageDescriptor* RGBAColor::Descriptor() { return ShapeStyle::Descriptor()->nested_type(0); }

}  // namespace Svga
