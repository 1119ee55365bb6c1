#include "svga/RecordCount.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/wire_format_lite.h>

#include <string_view>
#include <vector>

#include "svga/MessageRuntime.h"
#include "svga/SvgaReflection.h"

namespace Svga {
namespace {

namespace gp = google::protobuf;
using WireFormatLite = gp::internal::WireFormatLite;

constexpr uint32_t kLengthDelimited = WireFormatLite::WIRETYPE_LENGTH_DELIMITED;

// Steps through one message's fields without building anything.
class WireScan {
public:
    WireScan() = default;
    WireScan(const uint8_t* begin, const uint8_t* end) : at_(begin), end_(end) {}

    // The next field's number and wire type; false at the end or on damage.
    bool Next(uint32_t& field, uint32_t& type) {
        if (at_ == end_) return false;
        uint64_t tag = *at_;
        // Every field of the schema has a one-byte tag.
        if (tag < 0x80) {
            ++at_;
        } else if (!Varint(tag)) {
            return false;
        }
        // The parser reads a tag as a varint of up to ten bytes and keeps its
        // low 32 bits: so must the scan, or it would stop where the parse goes on.
        const auto kept = static_cast<uint32_t>(tag);
        if ((kept >> 3) == 0) return false;
        field = kept >> 3;
        type = kept & 7;
        return true;
    }
    // The body of a length-delimited field, stepped over.
    bool Body(WireScan& body) {
        uint64_t length = 0;
        if (at_ != end_ && *at_ < 0x80) {
            length = *at_++;
        } else if (!Varint(length)) {
            return false;
        }
        if (length > static_cast<uint64_t>(end_ - at_)) return false;
        body = WireScan(at_, at_ + length);
        at_ += length;
        return true;
    }
    // Steps over a field's value. Only an unknown field can be a group, and
    // the parse keeps every field inside one, so each counts in `records`.
    bool Skip(uint32_t field, uint32_t type, uint64_t& records, int depth) {
        uint64_t ignored = 0;
        WireScan body;
        switch (type) {
            case WireFormatLite::WIRETYPE_VARINT: return Varint(ignored);
            case WireFormatLite::WIRETYPE_FIXED64: return Step(8);
            case WireFormatLite::WIRETYPE_LENGTH_DELIMITED: return Body(body);
            case WireFormatLite::WIRETYPE_FIXED32: return Step(4);
            case WireFormatLite::WIRETYPE_START_GROUP: {
                if (depth >= MaxNestingDepth) return false;
                uint32_t innerField = 0, innerType = 0;
                while (Next(innerField, innerType)) {
                    if (innerType == WireFormatLite::WIRETYPE_END_GROUP) return innerField == field;
                    ++records;
                    if (!Skip(innerField, innerType, records, depth + 1)) return false;
                }
                return false;
            }
            default: return false;
        }
    }

    // Steps over a fixed-width value.
    bool Step(size_t count) {
        if (count > static_cast<size_t>(end_ - at_)) return false;
        at_ += count;
        return true;
    }

private:
    bool Varint(uint64_t& value) {
        value = 0;
        for (int shift = 0; shift < 64 && at_ != end_; shift += 7) {
            const uint8_t byte = *at_++;
            value |= static_cast<uint64_t>(byte & 0x7f) << shift;
            if ((byte & 0x80) == 0) return true;
        }
        return false;
    }

    const uint8_t* at_ = nullptr;
    const uint8_t* end_ = nullptr;
};

// The schema as the scan needs it, taken once from the format's descriptor:
// per message, per field number, the wire type the parser reads, and for a
// message field what to descend into.
struct FieldRule {
    bool known = false;
    uint32_t wireType = 0;
    bool listElement = false;  // a repeated message field or a map entry
    bool descend = false;      // a message whose fields are counted in turn
    int child = -1;            // its index in Schema::messages
    bool pictures = false;
    bool sprites = false;
    bool frames = false;
};

struct Schema {
    std::vector<std::vector<FieldRule>> messages;  // [message][field number]

    static const Schema& Instance() {
        static const Schema schema = Build();
        return schema;
    }

private:
    static Schema Build() {
        Schema schema;
        std::vector<const gp::Descriptor*> types;
        const auto indexOf = [&](const gp::Descriptor* type) {
            for (size_t i = 0; i < types.size(); ++i)
                if (types[i] == type) return static_cast<int>(i);
            types.push_back(type);
            schema.messages.emplace_back();
            return static_cast<int>(types.size() - 1);
        };
        indexOf(SvgaReflection::Descriptor()->FindMessageTypeByName("MovieEntity"));
        for (size_t i = 0; i < types.size(); ++i) {
            const gp::Descriptor* type = types[i];
            std::vector<FieldRule> rules;
            for (int f = 0; f < type->field_count(); ++f) {
                const gp::FieldDescriptor* field = type->field(f);
                FieldRule rule;
                rule.known = true;
                rule.wireType = WireFormatLite::WireTypeForFieldType(
                    static_cast<WireFormatLite::FieldType>(field->type()));
                if (field->type() == gp::FieldDescriptor::TYPE_MESSAGE) {
                    rule.listElement = field->is_repeated();
                    // A map entry is one key and one value; the parse keeps
                    // nothing else of it.
                    rule.descend = !field->is_map();
                    if (rule.descend) rule.child = indexOf(field->message_type());
                }
                rule.pictures = type->name() == "MovieEntity" && field->name() == "images";
                rule.sprites = type->name() == "MovieEntity" && field->name() == "sprites";
                rule.frames = type->name() == "SpriteEntity" && field->name() == "frames";
                const auto number = static_cast<size_t>(field->number());
                if (rules.size() <= number) rules.resize(number + 1);
                rules[number] = rule;
            }
            schema.messages[i] = std::move(rules);
        }
        return schema;
    }
};

constexpr FieldRule kUnknown{};

void CountMessage(const Schema& schema, int message, WireScan scan, RecordCount& counts, int depth) {
    const std::vector<FieldRule>& rules = schema.messages[static_cast<size_t>(message)];
    uint32_t field = 0, type = 0;
    while (scan.Next(field, type)) {
        const FieldRule& rule = field < rules.size() ? rules[field] : kUnknown;
        // A field of the wrong wire type is no field of the schema either.
        if (!rule.known || rule.wireType != type) {
            ++counts.records;
            if (!scan.Skip(field, type, counts.records, depth)) return;
            continue;
        }
        if (type == WireFormatLite::WIRETYPE_FIXED32) {
            // Floats are most of a movie: step over them at once.
            if (!scan.Step(4)) return;
            continue;
        }
        if (type != kLengthDelimited) {
            if (!scan.Skip(field, type, counts.records, depth)) return;
            continue;
        }
        WireScan body;
        if (!scan.Body(body)) return;
        if (rule.listElement) ++counts.records;
        if (rule.pictures) ++counts.pictures;
        if (rule.sprites) ++counts.sprites;
        if (rule.frames) ++counts.frames;
        if (rule.descend && depth + 1 < MaxNestingDepth) CountMessage(schema, rule.child, body, counts, depth + 1);
    }
}

}  // namespace

RecordCount RecordCount::Of(std::span<const uint8_t> content) {
    RecordCount counts;
    CountMessage(Schema::Instance(), 0, WireScan(content.data(), content.data() + content.size()), counts, 0);
    return counts;
}

}  // namespace Svga
