#pragma once

#include <google/protobuf/descriptor.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "svga/MessageRuntime.h"

namespace Svga {

// The schema of the SVGA animation format, "svga.proto", built once from its
// serialized descriptor, and the registry that ties its messages to the
// classes of this folder.
class SvgaReflection final {
public:
    SvgaReflection() = delete;

    // One entry per message, in the schema's order: its class, a parser, and
    // the accessor names of its fields, oneofs and nested enumerations. A map
    // entry, which has no class, has an empty entry.
    struct TypeInfo {
        std::string ClassName;
        std::function<std::shared_ptr<IMessage>(const uint8_t*, size_t)> Parse;
        std::function<std::shared_ptr<IMessage>()> Create;
        std::vector<std::string> FieldAccessors;
        std::vector<std::string> OneofAccessors;
        std::vector<std::string> NestedEnums;
        std::vector<TypeInfo> NestedTypes;
    };

    // The file descriptor; any thread may use it.
    static const google::protobuf::FileDescriptor* Descriptor();
    // The top-level messages' entries, in the schema's index order.
    static const std::vector<TypeInfo>& Registry();
};

}  // namespace Svga
