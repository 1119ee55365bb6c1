/*
 * Checks how a client info record is read from JSON: what an unfilled record holds, which keys
 * count, and which texts are refused. The central test expands the record's own member list twice,
 * once to build the JSON and once to check the getters, so a member added to the list is covered
 * without a new line here. The tests share no state and can run in any order.
 */
#include "shell/ClientInfo.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

TEST(ClientInfoTest, NewRecordHasNoTextsAndZeroNumbers) {
    ClientInfo info;
    EXPECT_FALSE(info.user_id().has_value());
    EXPECT_FALSE(info.dpi().has_value());
    EXPECT_FALSE(info.distinctId().has_value());
    EXPECT_EQ(info.version_code(), 0);
    EXPECT_EQ(info.render_device(), 0);
    // A key that is absent leaves its member as it was, so an empty object equals a new record.
    EXPECT_EQ(*ClientInfo::FromJson("{}"), info);
}

TEST(ClientInfoTest, EveryKeyFillsItsMember) {
    nlohmann::json object = nlohmann::json::object();
    int next = 1;
    // Texts get their own key as value, numbers a running count.
#define TEXT_VALUE(name) object[#name] = #name;
// Numbers follow the order of the member list, so the checking pass must restart at 1 and walk the
// same list.
#define INT_VALUE(name) object[#name] = next++;
    VELMORA_CLIENT_INFO_MEMBERS(TEXT_VALUE, INT_VALUE)
#undef TEXT_VALUE
#undef INT_VALUE
    ASSERT_EQ(object.size(), 37u);
    std::optional<ClientInfo> info = ClientInfo::FromJson(object.dump());
    ASSERT_TRUE(info);
    next = 1;
#define CHECK_TEXT(name) EXPECT_EQ(info->name(), std::optional<std::string>(#name)) << #name;
#define CHECK_INT(name) EXPECT_EQ(info->name(), next++) << #name;
    VELMORA_CLIENT_INFO_MEMBERS(CHECK_TEXT, CHECK_INT)
#undef CHECK_TEXT
#undef CHECK_INT
    EXPECT_EQ(info->version_code(), 1);
    // The generated checks would pass for any order of the integer members, since both passes
    // follow the list. These fixed numbers pin that order.
    EXPECT_EQ(info->cpu_count(), 2);
    EXPECT_EQ(info->screen_height(), 3);
    EXPECT_EQ(info->screen_width(), 4);
    EXPECT_EQ(info->render_device(), 5);
}

TEST(ClientInfoTest, OnlyExactKeysCount) {
    ClientInfo expected;
    expected.screen_width(1080);
    EXPECT_EQ(*ClientInfo::FromJson(R"({"screen_width":1080})"), expected);
    // Unknown keys are skipped without an error, and case matters: "Screen_Width" does not
    // overwrite 1080 with 5.
    EXPECT_EQ(*ClientInfo::FromJson(R"({"screen_width":1080,"not_a_member":"x","Screen_Width":5})"), expected);

    std::optional<ClientInfo> snake = ClientInfo::FromJson(R"({"distinct_id":"abc"})");
    EXPECT_FALSE(snake->distinctId().has_value());
    EXPECT_EQ(ClientInfo::FromJson(R"({"distinctId":"abc"})")->distinctId(), std::optional<std::string>("abc"));
}

// Three cases stay apart: a JSON null gives no record at all, a null member gives a record without
// that text, and "" gives a text that is present but empty.
TEST(ClientInfoTest, NullTextYieldsNoRecordAndNullMemberNoText) {
    EXPECT_FALSE(ClientInfo::FromJson("null").has_value());
    EXPECT_FALSE(ClientInfo::FromJson(R"({"brand":null})")->brand().has_value());
    EXPECT_EQ(ClientInfo::FromJson(R"({"brand":""})")->brand(), std::optional<std::string>(""));
}

TEST(ClientInfoTest, TextsTheReaderRefuses) {
    const char* refused[] = {
        "",                                    // no JSON at all
        "{",                                   // cut short
        "not json",                            //
        "[1,2]",                               // JSON, but no object
        "42",                                  //
        R"({"screen_width":"1080"})",          // a text where a number belongs
        R"({"screen_width":10.5})",            // a fraction for an integer
        R"({"screen_width":null})",            // no value for an integer
        R"({"screen_width":2147483648})",      // beyond 32 bits
        R"({"version_code":-2147483649})",     //
        R"({"brand":7})",                      // a number where a text belongs
        R"({"brand":{"nested":true}})",        //
    };
    for (const char* text : refused) {
        // The library's base exception is expected because syntax errors and wrong types raise
        // different classes derived from it.
        EXPECT_THROW(ClientInfo::FromJson(text), nlohmann::json::exception) << text;
    }
    // The smallest 32-bit value is still accepted; the table above refuses the number one below
    // it.
    EXPECT_EQ(ClientInfo::FromJson(R"({"version_code":-2147483648})")->version_code(), INT32_MIN);
}

}  // namespace
