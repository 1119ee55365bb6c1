/*
 * Turns an embedded schema into a live protobuf descriptor and lists the message classes that go
 * with it. Descriptor() joins the text pieces, decodes them from base64, parses the result as a
 * FileDescriptorProto and builds it in a private pool. Registry() is independent of that path: its
 * entries are written by hand in BuildRegistry, so a change to the schema has to be made in both
 * places. Both results are made on the first call and kept in function-local statics, whose
 * initialization C++ makes thread-safe.
 */
#include "svga/SvgaReflection.h"

#include <google/protobuf/descriptor.pb.h>

#include <array>
#include <string_view>

#include "svga/Svga.h"

namespace Svga {
namespace {

// The serialized file descriptor of "svga.proto", in base64.
constexpr std::array<std::string_view, 39> kDescriptorText = {
    "CgpzdmdhLnByb3RvEhNjb20ub3BlbnNvdXJjZS5zdmdhIlcKC01vdmllUGFyYW1zEhQKDHZpZXdC",
    "b3hXaWR0aBgBIAEoAhIVCg12aWV3Qm94SGVpZ2h0GAIgASgCEgsKA2ZwcxgDIAEoBRIOCgZmcmFt",
    "ZXMYBCABKAUiUgoMU3ByaXRlRW50aXR5EhAKCGltYWdlS2V5GAEgASgJEjAKBmZyYW1lcxgCIAMo",
    "CzIgLmNvbS5vcGVuc291cmNlLnN2Z2EuRnJhbWVFbnRpdHkiawoLQXVkaW9FbnRpdHkSEAoIYXVk",
    "aW9LZXkYASABKAkSEgoKc3RhcnRGcmFtZRgCIAEoBRIQCghlbmRGcmFtZRgDIAEoBRIRCglzdGFy",
    "dFRpbWUYBCABKAUSEQoJdG90YWxUaW1lGAUgASgFIj0KBkxheW91dBIJCgF4GAEgASgCEgkKAXkY",
    "AiABKAISDQoFd2lkdGgYAyABKAISDgoGaGVpZ2h0GAQgASgCIk8KCVRyYW5zZm9ybRIJCgFhGAEg",
    "ASgCEgkKAWIYAiABKAISCQoBYxgDIAEoAhIJCgFkGAQgASgCEgoKAnR4GAUgASgCEgoKAnR5GAYg",
    "ASgCIroJCgtTaGFwZUVudGl0eRI4CgR0eXBlGAEgASgOMiouY29tLm9wZW5zb3VyY2Uuc3ZnYS5T",
    "aGFwZUVudGl0eS5TaGFwZVR5cGUSOwoFc2hhcGUYAiABKAsyKi5jb20ub3BlbnNvdXJjZS5zdmdh",
    "LlNoYXBlRW50aXR5LlNoYXBlQXJnc0gAEjkKBHJlY3QYAyABKAsyKS5jb20ub3BlbnNvdXJjZS5z",
    "dmdhLlNoYXBlRW50aXR5LlJlY3RBcmdzSAASPwoHZWxsaXBzZRgEIAEoCzIsLmNvbS5vcGVuc291",
    "cmNlLnN2Z2EuU2hhcGVFbnRpdHkuRWxsaXBzZUFyZ3NIABI7CgZzdHlsZXMYCiABKAsyKy5jb20u",
    "b3BlbnNvdXJjZS5zdmdhLlNoYXBlRW50aXR5LlNoYXBlU3R5bGUSMQoJdHJhbnNmb3JtGAsgASgL",
    "Mh4uY29tLm9wZW5zb3VyY2Uuc3ZnYS5UcmFuc2Zvcm0aFgoJU2hhcGVBcmdzEgkKAWQYASABKAka",
    "VQoIUmVjdEFyZ3MSCQoBeBgBIAEoAhIJCgF5GAIgASgCEg0KBXdpZHRoGAMgASgCEg4KBmhlaWdo",
    "dBgEIAEoAhIUCgxjb3JuZXJSYWRpdXMYBSABKAIaRQoLRWxsaXBzZUFyZ3MSCQoBeBgBIAEoAhIJ",
    "CgF5GAIgASgCEg8KB3JhZGl1c1gYAyABKAISDwoHcmFkaXVzWRgEIAEoAhrQBAoKU2hhcGVTdHls",
    "ZRJDCgRmaWxsGAEgASgLMjUuY29tLm9wZW5zb3VyY2Uuc3ZnYS5TaGFwZUVudGl0eS5TaGFwZVN0",
    "eWxlLlJHQkFDb2xvchJFCgZzdHJva2UYAiABKAsyNS5jb20ub3BlbnNvdXJjZS5zdmdhLlNoYXBl",
    "RW50aXR5LlNoYXBlU3R5bGUuUkdCQUNvbG9yEhMKC3N0cm9rZVdpZHRoGAMgASgCEkQKB2xpbmVD",
    "YXAYBCABKA4yMy5jb20ub3BlbnNvdXJjZS5zdmdhLlNoYXBlRW50aXR5LlNoYXBlU3R5bGUuTGlu",
    "ZUNhcBJGCghsaW5lSm9pbhgFIAEoDjI0LmNvbS5vcGVuc291cmNlLnN2Z2EuU2hhcGVFbnRpdHku",
    "U2hhcGVTdHlsZS5MaW5lSm9pbhISCgptaXRlckxpbWl0GAYgASgCEhEKCWxpbmVEYXNoSRgHIAEo",
    "AhISCgpsaW5lRGFzaElJGAggASgCEhMKC2xpbmVEYXNoSUlJGAkgASgCGjcKCVJHQkFDb2xvchIJ",
    "CgFyGAEgASgCEgkKAWcYAiABKAISCQoBYhgDIAEoAhIJCgFhGAQgASgCIkIKB0xpbmVDYXASEAoM",
    "TGluZUNhcF9CVVRUEAASEQoNTGluZUNhcF9ST1VORBABEhIKDkxpbmVDYXBfU1FVQVJFEAIiRgoI",
    "TGluZUpvaW4SEgoOTGluZUpvaW5fTUlURVIQABISCg5MaW5lSm9pbl9ST1VORBABEhIKDkxpbmVK",
    "b2luX0JFVkVMEAIiNwoJU2hhcGVUeXBlEgkKBVNIQVBFEAASCAoEUkVDVBABEgsKB0VMTElQU0UQ",
    "AhIICgRLRUVQEANCBgoEYXJncyLAAQoLRnJhbWVFbnRpdHkSDQoFYWxwaGEYASABKAISKwoGbGF5",
    "b3V0GAIgASgLMhsuY29tLm9wZW5zb3VyY2Uuc3ZnYS5MYXlvdXQSMQoJdHJhbnNmb3JtGAMgASgL",
    "Mh4uY29tLm9wZW5zb3VyY2Uuc3ZnYS5UcmFuc2Zvcm0SEAoIY2xpcFBhdGgYBCABKAkSMAoGc2hh",
    "cGVzGAUgAygLMiAuY29tLm9wZW5zb3VyY2Uuc3ZnYS5TaGFwZUVudGl0eSKjAgoLTW92aWVFbnRp",
    "dHkSDwoHdmVyc2lvbhgBIAEoCRIwCgZwYXJhbXMYAiABKAsyIC5jb20ub3BlbnNvdXJjZS5zdmdh",
    "Lk1vdmllUGFyYW1zEjwKBmltYWdlcxgDIAMoCzIsLmNvbS5vcGVuc291cmNlLnN2Z2EuTW92aWVF",
    "bnRpdHkuSW1hZ2VzRW50cnkSMgoHc3ByaXRlcxgEIAMoCzIhLmNvbS5vcGVuc291cmNlLnN2Z2Eu",
    "U3ByaXRlRW50aXR5EjAKBmF1ZGlvcxgFIAMoCzIgLmNvbS5vcGVuc291cmNlLnN2Z2EuQXVkaW9F",
    "bnRpdHkaLQoLSW1hZ2VzRW50cnkSCwoDa2V5GAEgASgJEg0KBXZhbHVlGAIgASgMOgI4AUItCh9j",
    "b20ub3BlbnNvdXJjZS5zdmdhcGxheWVyLnByb3RvogIJU1ZHQVByb3RvYgZwcm90bzM=",
};

// Collects six bits per character and emits a byte whenever eight or more are waiting. For "TWFu",
// T = 19 and W = 22 give 19 * 64 + 22 = 1238 with 12 bits held; shifting right by 4 yields 77, the
// letter M, and 4 bits stay for the next byte.
std::vector<uint8_t> DecodeBase64(std::string_view text) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    std::vector<uint8_t> bytes;
    // Four characters carry three bytes, so 76 characters reserve 57. With padding this is
    // slightly more than needed.
    bytes.reserve(text.size() / 4 * 3);
    // Never masked: bits already emitted move up and fall off the unsigned 32-bit value, and the
    // cast to uint8_t drops those still above the current byte.
    uint32_t buffer = 0;
    int bits = 0;
    for (const char c : text) {
        const int v = value(c);
        // Any other character outside the alphabet, such as a line break, also ends the loop
        // without an error, so the pieces must hold nothing else.
        if (v < 0) break;  // padding ends the data
        buffer = (buffer << 6) | static_cast<uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<uint8_t>(buffer >> bits));
        }
    }
    return bytes;
}

// Builds the entry for message class T. The names are plain strings that the compiler does not
// compare with T's members, so renaming an accessor means editing its entry too.
template <class T>
SvgaReflection::TypeInfo Entry(std::string name, std::vector<std::string> accessors,
                               std::vector<std::string> oneofs = {}, std::vector<std::string> enums = {},
                               std::vector<SvgaReflection::TypeInfo> nested = {}) {
    SvgaReflection::TypeInfo info;
    info.ClassName = std::move(name);
    // Captures nothing, since T is fixed at compile time; the explicit return type gives every
    // class the same signature through the IMessage base.
    info.Parse = [](const uint8_t* data, size_t size) -> std::shared_ptr<IMessage> {
        return T::Parser().ParseFrom(data, size);
    };
    info.Create = []() -> std::shared_ptr<IMessage> { return T::Parser().CreateTemplate(); };
    info.FieldAccessors = std::move(accessors);
    info.OneofAccessors = std::move(oneofs);
    info.NestedEnums = std::move(enums);
    info.NestedTypes = std::move(nested);
    return info;
}

// Position carries the meaning here: types, nested types and accessors are matched to the schema
// by index, not by field number. Styles, for instance, has field number 10 but index 4 in its
// list. The members of a oneof appear among the field accessors, and the oneof's own name goes in
// the separate list after them.
std::vector<SvgaReflection::TypeInfo> BuildRegistry() {
    using Shape = ShapeEntity::Types;
    using Style = ShapeEntity::Types::ShapeStyle::Types;
    // Keeps the entry's place in the nested list. Its Parse and Create are empty std::function
    // objects, and calling one throws std::bad_function_call, so test them first.
    SvgaReflection::TypeInfo imagesEntry;  // the map's entry has no class
    return {
        Entry<MovieParams>("MovieParams", {"ViewBoxWidth", "ViewBoxHeight", "Fps", "Frames"}),
        Entry<SpriteEntity>("SpriteEntity", {"ImageKey", "Frames"}),
        Entry<AudioEntity>("AudioEntity", {"AudioKey", "StartFrame", "EndFrame", "StartTime", "TotalTime"}),
        Entry<Layout>("Layout", {"X", "Y", "Width", "Height"}),
        Entry<Transform>("Transform", {"A", "B", "C", "D", "Tx", "Ty"}),
        Entry<ShapeEntity>(
            "ShapeEntity", {"Type", "Shape", "Rect", "Ellipse", "Styles", "Transform"}, {"Args"}, {"ShapeType"},
            {
                Entry<Shape::ShapeArgs>("ShapeArgs", {"D"}),
                Entry<Shape::RectArgs>("RectArgs", {"X", "Y", "Width", "Height", "CornerRadius"}),
                Entry<Shape::EllipseArgs>("EllipseArgs", {"X", "Y", "RadiusX", "RadiusY"}),
                Entry<Shape::ShapeStyle>("ShapeStyle",
                                         {"Fill", "Stroke", "StrokeWidth", "LineCap", "LineJoin", "MiterLimit",
                                          "LineDashI", "LineDashII", "LineDashIII"},
                                         {}, {"LineCap", "LineJoin"},
                                         {Entry<Style::RGBAColor>("RGBAColor", {"R", "G", "B", "A"})}),
            }),
        Entry<FrameEntity>("FrameEntity", {"Alpha", "Layout", "Transform", "ClipPath", "Shapes"}),
        Entry<MovieEntity>("MovieEntity", {"Version", "Params", "Images", "Sprites", "Audios"}, {}, {},
                           {imagesEntry}),
    };
}

// Joining before decoding makes it irrelevant where the text is cut into pieces, because a group
// of four characters may then span two of them.
std::vector<uint8_t> SerializedDescriptor() {
    std::string text;
    for (const auto piece : kDescriptorText) text += piece;
    return DecodeBase64(text);
}

}  // namespace

// The pool owns the descriptor, so callers must not delete it. If the initializer throws, the
// static stays uninitialized and the next call tries again.
const google::protobuf::FileDescriptor* SvgaReflection::Descriptor() {
    static const google::protobuf::FileDescriptor* const file = [] {
        const std::vector<uint8_t> bytes = SerializedDescriptor();
        google::protobuf::FileDescriptorProto proto;
        if (!proto.ParseFromArray(bytes.data(), static_cast<int>(bytes.size()))) {
            throw InvalidDataError("The SVGA schema descriptor is corrupt.");
        }
        // The schema has no imports, so a pool of its own suffices, apart from
        // the pool of the process's generated messages.
        static google::protobuf::DescriptorPool pool;
        // The pool copies what it needs from proto, so the local message and bytes may go away.
        // The pool itself is static because the returned pointer lives only as long as it does.
        const auto* built = pool.BuildFile(proto);
        if (built == nullptr) throw InvalidDataError("The SVGA schema descriptor does not build.");
        return built;
    }();
    return file;
}

// The vector does not change after it is built, so references into it stay valid until static
// destruction.
const std::vector<SvgaReflection::TypeInfo>& SvgaReflection::Registry() {
    static const std::vector<TypeInfo> registry = BuildRegistry();
    return registry;
}

}  // namespace Svga
