#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

// The strict reading rules shared by every JSON record the host sends: a key
// fills its field only when its value has the field's kind, a missing key
// leaves the field as it is, and anything else raises the reader's own error.
namespace json_record {

// Parses a whole text. Returns a null value for the JSON text null; raises
// when the text is no JSON or is JSON of another kind than an object.
nlohmann::json ParseObject(std::string_view text);

// A text field: a JSON string, or null for no text.
void Read(const nlohmann::json& object, const char* key, std::optional<std::string>& field);
// Integer fields: JSON integers within the field's range only.
void Read(const nlohmann::json& object, const char* key, int32_t& field);
void Read(const nlohmann::json& object, const char* key, int64_t& field);

}  // namespace json_record
