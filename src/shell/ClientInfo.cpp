/*
 * Turns the host's JSON text into a ClientInfo by expanding the member list into one read per key.
 */
#include "shell/ClientInfo.h"

#include "shell/JsonRecord.h"

std::optional<ClientInfo> ClientInfo::FromJson(std::string_view text) {
    nlohmann::json object = json_record::ParseObject(text);
    if (object.is_null()) return std::nullopt;
    ClientInfo record;
// For cpu_count this reads key "cpu_count" into record.cpu_count_.
#define VELMORA_CLIENT_INFO_READ(name) json_record::Read(object, #name, record.name##_);
    VELMORA_CLIENT_INFO_MEMBERS(VELMORA_CLIENT_INFO_READ, VELMORA_CLIENT_INFO_READ)
#undef VELMORA_CLIENT_INFO_READ
    return record;
}
