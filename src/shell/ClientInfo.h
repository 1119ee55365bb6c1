#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

// The device and client facts the host sends as one JSON object. Every member
// is keyed in JSON by exactly its own name; the list below fixes the
// declaration order, which is also the record's order of fields.
#define VELMORA_CLIENT_INFO_MEMBERS(TEXT, INT) \
    TEXT(user_id)                              \
    TEXT(os_platform)                          \
    TEXT(app_version)                          \
    INT(version_code)                          \
    TEXT(package_name)                         \
    TEXT(language)                             \
    TEXT(os_version)                           \
    TEXT(country)                              \
    TEXT(actual_country)                       \
    TEXT(ram_memory)                           \
    TEXT(rom_memory)                           \
    TEXT(manufacturer)                         \
    TEXT(device_id)                            \
    TEXT(network_type)                         \
    TEXT(channel)                              \
    TEXT(open_id)                              \
    TEXT(open_id_type)                         \
    TEXT(region)                               \
    TEXT(ip_region)                            \
    TEXT(account_nickname)                     \
    TEXT(client_ip)                            \
    TEXT(telecom_oper)                         \
    TEXT(brand)                                \
    TEXT(device)                               \
    TEXT(device_model)                         \
    TEXT(cpu)                                  \
    TEXT(cpu_frequency)                        \
    INT(cpu_count)                             \
    TEXT(dpi)                                  \
    INT(screen_height)                         \
    INT(screen_width)                          \
    TEXT(app_type)                             \
    TEXT(env)                                  \
    TEXT(android_advertising_id)               \
    INT(render_device)                         \
    TEXT(distinctId)                           \
    TEXT(login_host)

class ClientInfo {
public:
    ClientInfo() = default;

#define VELMORA_CLIENT_INFO_TEXT_ACCESSORS(name)                             \
    const std::optional<std::string>& name() const { return name##_; }      \
    void name(std::optional<std::string> value) { name##_ = std::move(value); }
#define VELMORA_CLIENT_INFO_INT_ACCESSORS(name)    \
    int32_t name() const { return name##_; }       \
    void name(int32_t value) { name##_ = value; }
    VELMORA_CLIENT_INFO_MEMBERS(VELMORA_CLIENT_INFO_TEXT_ACCESSORS, VELMORA_CLIENT_INFO_INT_ACCESSORS)
#undef VELMORA_CLIENT_INFO_TEXT_ACCESSORS
#undef VELMORA_CLIENT_INFO_INT_ACCESSORS

    // Reads one JSON object into a new record, member by member for the keys
    // present; other keys are ignored. The JSON text null yields no record.
    // A text that is no JSON object, or a value of the wrong kind for its
    // member, raises the JSON reader's error (nlohmann::json::exception).
    static std::optional<ClientInfo> FromJson(std::string_view text);

    bool operator==(const ClientInfo&) const = default;

private:
#define VELMORA_CLIENT_INFO_TEXT_FIELD(name) std::optional<std::string> name##_;
#define VELMORA_CLIENT_INFO_INT_FIELD(name) int32_t name##_ = 0;
    VELMORA_CLIENT_INFO_MEMBERS(VELMORA_CLIENT_INFO_TEXT_FIELD, VELMORA_CLIENT_INFO_INT_FIELD)
#undef VELMORA_CLIENT_INFO_TEXT_FIELD
#undef VELMORA_CLIENT_INFO_INT_FIELD
};
