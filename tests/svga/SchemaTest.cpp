// The schema holder: the descriptor's bytes, its structure, the registry of
// accessor names, and each class's place in it.

#include <gtest/gtest.h>

#include <google/protobuf/descriptor.pb.h>

#include <cctype>
#include <thread>

#include "movie_peer.pb.h"
#include "svga/Svga.h"

using namespace Svga;
namespace gp = google::protobuf;

namespace {

TEST(SvgaSchema, TheDescriptorIsTheSchemaFile) {
    const gp::FileDescriptor* file = SvgaReflection::Descriptor();
    ASSERT_NE(file, nullptr);
    gp::FileDescriptorProto proto;
    file->CopyTo(&proto);
    // The total size catches a field, name or option added or dropped anywhere in the schema,
    // including places the checks below do not visit.
    EXPECT_EQ(proto.ByteSizeLong(), 2216u);
    EXPECT_EQ(file->name(), "svga.proto");
    EXPECT_EQ(file->package(), "com.opensource.svga");
    EXPECT_EQ(file->syntax(), gp::FileDescriptor::SYNTAX_PROTO3);
    EXPECT_EQ(file->dependency_count(), 0);
    EXPECT_EQ(file->options().java_package(), "com.opensource.svgaplayer.proto");
    EXPECT_EQ(file->options().objc_class_prefix(), "SVGAProto");

    // Declaration order is part of the contract: the registry is walked by the same index as the
    // file's messages, so moving a message means moving its registry entry.
    const std::vector<std::string> order = {"MovieParams", "SpriteEntity", "AudioEntity", "Layout",
                                            "Transform",   "ShapeEntity",  "FrameEntity", "MovieEntity"};
    ASSERT_EQ(file->message_type_count(), static_cast<int>(order.size()));
    for (int i = 0; i < file->message_type_count(); ++i) EXPECT_EQ(file->message_type(i)->name(), order[i]);

    const auto* movie = file->FindMessageTypeByName("MovieEntity");
    // A map field is stored in a descriptor as a repeated field of a generated nested entry
    // message, marked by the map_entry option.
    ASSERT_EQ(movie->nested_type_count(), 1);
    EXPECT_EQ(movie->nested_type(0)->name(), "ImagesEntry");
    EXPECT_TRUE(movie->nested_type(0)->options().map_entry());
    EXPECT_TRUE(movie->FindFieldByName("images")->is_map());

    const auto* shape = file->FindMessageTypeByName("ShapeEntity");
    ASSERT_EQ(shape->oneof_decl_count(), 1);
    EXPECT_EQ(shape->oneof_decl(0)->name(), "args");
    ASSERT_EQ(shape->oneof_decl(0)->field_count(), 3);
    EXPECT_EQ(shape->oneof_decl(0)->field(0)->name(), "shape");
    EXPECT_EQ(shape->oneof_decl(0)->field(2)->name(), "ellipse");
    const auto* lineCap = shape->FindNestedTypeByName("ShapeStyle")->FindEnumTypeByName("LineCap");
    ASSERT_NE(lineCap, nullptr);
    EXPECT_EQ(lineCap->FindValueByNumber(1)->name(), "LineCap_ROUND");
    EXPECT_EQ(shape->FindEnumTypeByName("ShapeType")->FindValueByNumber(3)->name(), "KEEP");
}

// The peer's schema, written separately for protoc, is the same schema under
// another package: once renamed, both serialize to the same bytes.
TEST(SvgaSchema, TheDescriptorMatchesTheIndependentlyWrittenPeerSchema) {
    gp::FileDescriptorProto peer;
    velmora::svgapeer::MovieEntity::descriptor()->file()->CopyTo(&peer);
    std::string peerText = peer.SerializeAsString();
    gp::FileDescriptorProto ours;
    SvgaReflection::Descriptor()->CopyTo(&ours);

    // Name, package and options are overwritten with ours, so this comparison says nothing about
    // them; the test above checks them.
    peer.set_name(ours.name());
    peer.set_package(ours.package());
    *peer.mutable_options() = ours.options();
    // A std::function is used because the lambda calls itself for nested messages. It returns
    // nothing, as ASSERT requires, and a failed ASSERT leaves only the current call.
    std::function<void(gp::DescriptorProto&)> rename = [&](gp::DescriptorProto& message) {
        for (auto& field : *message.mutable_field()) {
            // Only message and enum fields carry a type name; scalar fields are told apart by
            // their type number and need no change.
            if (field.has_type_name()) {
                // The leading dot marks a fully qualified name. With the prefix swapped,
                // .velmora.svgapeer.ShapeEntity.ShapeStyle becomes
                // .com.opensource.svga.ShapeEntity.ShapeStyle.
                const std::string prefix = ".velmora.svgapeer.";
                ASSERT_EQ(field.type_name().rfind(prefix, 0), 0u);
                field.set_type_name(".com.opensource.svga." + field.type_name().substr(prefix.size()));
            }
        }
        for (auto& nested : *message.mutable_nested_type()) rename(nested);
    };
    for (auto& message : *peer.mutable_message_type()) rename(message);
    // Comparing bytes makes the order of declarations count as well as their content: the same
    // fields listed in another order would fail.
    EXPECT_EQ(peer.SerializeAsString(), ours.SerializeAsString()) << ours.DebugString();
}

// Changes only the first letter, so cornerRadius becomes CornerRadius and inner capitals stay. The
// name must not be empty, and the cast to unsigned char is needed because toupper is undefined for
// negative values other than EOF.
std::string Capitalized(const std::string& name) {
    std::string result = name;
    result[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(result[0])));
    return result;
}

// Checks one registry entry against its descriptor and then recurses into nested types, comparing
// lists by position.
void CheckEntry(const gp::Descriptor* descriptor, const SvgaReflection::TypeInfo& info) {
    SCOPED_TRACE(descriptor->full_name());
    // A map entry has no class of its own, yet it keeps an empty slot in the registry. Without
    // that slot the nested types after it would no longer line up with the descriptor's indexes.
    if (descriptor->options().map_entry()) {
        EXPECT_TRUE(info.ClassName.empty());
        EXPECT_FALSE(info.Parse);
        return;
    }
    EXPECT_EQ(info.ClassName, descriptor->name());
    // Each list's length is asserted before it is indexed, so a short list ends this call and is
    // not read past its end.
    ASSERT_EQ(static_cast<int>(info.FieldAccessors.size()), descriptor->field_count());
    for (int i = 0; i < descriptor->field_count(); ++i) {
        EXPECT_EQ(info.FieldAccessors[i], Capitalized(descriptor->field(i)->name()));
    }
    ASSERT_EQ(static_cast<int>(info.OneofAccessors.size()), descriptor->oneof_decl_count());
    for (int i = 0; i < descriptor->oneof_decl_count(); ++i) {
        EXPECT_EQ(info.OneofAccessors[i], Capitalized(descriptor->oneof_decl(i)->name()));
    }
    ASSERT_EQ(static_cast<int>(info.NestedEnums.size()), descriptor->enum_type_count());
    for (int i = 0; i < descriptor->enum_type_count(); ++i) {
        EXPECT_EQ(info.NestedEnums[i], descriptor->enum_type(i)->name());
    }
    const auto message = info.Create();
    // Descriptors are compared by address, so the factory must build the very class this entry
    // stands for; a message with the same layout would not do.
    EXPECT_EQ(message->GetDescriptor(), descriptor);
    // No input at all is a valid proto3 message with every field at its default, and such a
    // message takes zero bytes to write.
    EXPECT_EQ(info.Parse(nullptr, 0)->CalculateSize(), 0);
    ASSERT_EQ(static_cast<int>(info.NestedTypes.size()), descriptor->nested_type_count());
    // A failed ASSERT inside the nested call returns only from that call, so the remaining
    // siblings are still checked.
    for (int i = 0; i < descriptor->nested_type_count(); ++i) CheckEntry(descriptor->nested_type(i), info.NestedTypes[i]);
}

TEST(SvgaSchema, TheRegistryNamesEveryAccessorInFieldOrder) {
    const auto* file = SvgaReflection::Descriptor();
    const auto& registry = SvgaReflection::Registry();
    ASSERT_EQ(static_cast<int>(registry.size()), file->message_type_count());
    for (int i = 0; i < file->message_type_count(); ++i) CheckEntry(file->message_type(i), registry[i]);
}

TEST(SvgaSchema, EachClassDescriptorIsItsMessage) {
    using Shape = ShapeEntity::Types;
    const std::vector<std::pair<const gp::Descriptor*, std::string>> cases = {
        {MovieParams::Descriptor(), "com.opensource.svga.MovieParams"},
        {SpriteEntity::Descriptor(), "com.opensource.svga.SpriteEntity"},
        {AudioEntity::Descriptor(), "com.opensource.svga.AudioEntity"},
        {Layout::Descriptor(), "com.opensource.svga.Layout"},
        {Transform::Descriptor(), "com.opensource.svga.Transform"},
        {ShapeEntity::Descriptor(), "com.opensource.svga.ShapeEntity"},
        {Shape::ShapeArgs::Descriptor(), "com.opensource.svga.ShapeEntity.ShapeArgs"},
        {Shape::RectArgs::Descriptor(), "com.opensource.svga.ShapeEntity.RectArgs"},
        {Shape::EllipseArgs::Descriptor(), "com.opensource.svga.ShapeEntity.EllipseArgs"},
        {Shape::ShapeStyle::Descriptor(), "com.opensource.svga.ShapeEntity.ShapeStyle"},
        {Shape::ShapeStyle::Types::RGBAColor::Descriptor(), "com.opensource.svga.ShapeEntity.ShapeStyle.RGBAColor"},
        {FrameEntity::Descriptor(), "com.opensource.svga.FrameEntity"},
        {MovieEntity::Descriptor(), "com.opensource.svga.MovieEntity"},
    };
    for (const auto& [descriptor, name] : cases) {
        // The null check stops the test before the next line reads a name through the pointer.
        ASSERT_NE(descriptor, nullptr) << name;
        EXPECT_EQ(descriptor->full_name(), name);
    }
    // The descriptor reached through an instance must be the same object as the one reached
    // through the class.
    EXPECT_EQ(Transform().GetDescriptor(), Transform::Descriptor());
}

// The constants are separate from the descriptor, so renumbering a field in one place alone would
// go unnoticed without this comparison.
TEST(SvgaSchema, FieldNumberConstantsMatchTheDescriptor) {
    const auto* frame = FrameEntity::Descriptor();
    EXPECT_EQ(frame->FindFieldByName("alpha")->number(), FrameEntity::AlphaFieldNumber);
    EXPECT_EQ(frame->FindFieldByName("shapes")->number(), FrameEntity::ShapesFieldNumber);
    EXPECT_EQ(MovieEntity::Descriptor()->FindFieldByName("images")->number(), MovieEntity::ImagesFieldNumber);
    EXPECT_EQ(Transform::Descriptor()->FindFieldByName("tx")->number(), Transform::TxFieldNumber);
    EXPECT_EQ(ShapeEntity::Descriptor()->FindFieldByName("styles")->number(), ShapeEntity::StylesFieldNumber);
    EXPECT_EQ(ShapeEntity::Types::RectArgs::Descriptor()->FindFieldByName("cornerRadius")->number(),
              ShapeEntity::Types::RectArgs::CornerRadiusFieldNumber);
    EXPECT_EQ(ShapeEntity::Types::ShapeStyle::Descriptor()->FindFieldByName("lineDashIII")->number(),
              ShapeEntity::Types::ShapeStyle::LineDashIIIFieldNumber);
    // Compared with a literal, so this one number is pinned even if constant and descriptor were
    // changed together.
    EXPECT_EQ(MovieParams::ViewBoxWidthFieldNumber, 1);
}

TEST(SvgaSchema, FirstUseFromManyThreadsBuildsOneDescriptor) {
    // Sized before the threads start, so the vector never reallocates and each thread writes only
    // its own slot without a lock.
    std::vector<const gp::FileDescriptor*> seen(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i) {
        // The index is captured by value because the loop goes on changing it while the threads
        // run.
        threads.emplace_back([&seen, i] {
            seen[i] = MovieEntity::Descriptor()->file();
            // The bytes are the tag of field 1 as length-delimited, a length of 1 and the letter
            // v. The explicit length of 3 leaves out the literal's terminating zero.
            MovieEntity::Parser().ParseFrom(std::string_view("\x0a\x01v", 3));
        });
    }
    // Every thread must be joined before the slots are read, and destroying a thread that is still
    // joinable would end the process.
    for (auto& t : threads) t.join();
    for (const auto* file : seen) EXPECT_EQ(file, SvgaReflection::Descriptor());
}

}  // namespace
