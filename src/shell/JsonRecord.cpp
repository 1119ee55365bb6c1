/*
 * Turns a JSON text into a value and copies its members into typed fields. ParseObject lets
 * through an object or null, and the Read overloads then look up one key at a time through Find.
 * Each overload checks the value's kind, and for integers the range, before assigning, so a throw
 * leaves that field as it was.
 */
#include "shell/JsonRecord.h"

#include <limits>

namespace json_record {
namespace {

using nlohmann::json;

const json* Find(const json& object, const char* key) {
    // On a null value find returns end(), so a record of JSON null reads like an object without
    // keys.
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

template <typename Int>
Int ReadInteger(const json& value, const char* key) {
    // Tested first because is_number_integer is true for unsigned values too, and one above the
    // int64_t maximum would turn negative if read as int64_t. For int32_t, 3000000000 exceeds
    // 2147483647 and drops to the range error below.
    if (value.is_number_unsigned()) {
        auto number = value.get<uint64_t>();
        if (number <= static_cast<uint64_t>(std::numeric_limits<Int>::max())) return static_cast<Int>(number);
    } else if (value.is_number_integer()) {
        auto number = value.get<int64_t>();
        if (number >= std::numeric_limits<Int>::min() && number <= std::numeric_limits<Int>::max()) {
            return static_cast<Int>(number);
        }
    } else {
        // Nothing is rounded: 1.0 is parsed as floating point and ends here.
        throw json::type_error::create(
            302, std::string("value of \"") + key + "\" must be an integer, but is " + value.type_name(), &value);
    }
    throw json::out_of_range::create(406, std::string("value of \"") + key + "\" is out of range: " + value.dump(),
                                     &value);
}

}  // namespace

json ParseObject(std::string_view text) {
    json value = json::parse(text);
    if (!value.is_null() && !value.is_object()) {
        throw json::type_error::create(302, std::string("a record must be a JSON object, but is ") + value.type_name(),
                                       &value);
    }
    return value;
}

void Read(const json& object, const char* key, std::optional<std::string>& field) {
    const json* value = Find(object, key);
    if (value == nullptr) return;
    if (value->is_null()) {
        field.reset();
    } else if (value->is_string()) {
        field = value->get<std::string>();
    } else {
        throw json::type_error::create(
            302, std::string("value of \"") + key + "\" must be a string, but is " + value->type_name(), value);
    }
}

void Read(const json& object, const char* key, int32_t& field) {
    if (const json* value = Find(object, key)) field = ReadInteger<int32_t>(*value, key);
}

void Read(const json& object, const char* key, int64_t& field) {
    if (const json* value = Find(object, key)) field = ReadInteger<int64_t>(*value, key);
}

}  // namespace json_record
