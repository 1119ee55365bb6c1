/*
 * Receives the host's messages, each a name with one optional text, and turns them into calls on
 * App. The constructor ties each name to a method. Most methods parse the text as a JSON object,
 * copy known keys into a record and pass its fields on, so a message that fails to parse raises
 * before App is touched. Client and server-address information go to App as raw text, and the
 * video result is a plain decimal number.
 */
#include "shell/IOSProxy.h"

#include <cctype>
#include <charconv>
#include <limits>

#include "platform/base/Errors.h"
#include "shell/App.h"
#include "shell/JsonRecord.h"
#include "shell/Log.h"
#include "shell/PathDelivery.h"

namespace {

using nlohmann::json;

// The whole message as one JSON object: no text, JSON null and any other
// kind of JSON are refused.
json ParseRecord(const IOSProxy::Text& message) {
    if (!message) throw NullArgumentError("message");
    json object = json_record::ParseObject(*message);
    // ParseObject lets JSON null through, which ClientInfo::FromJson takes as "no record". Here a
    // record is required, so null raises an error of the JSON library's own family, and a handler
    // for that family covers it too.
    if (object.is_null()) {
        throw json::type_error::create(302, "a record must be a JSON object, but is null", &object);
    }
    return object;
}

// The range from tab to carriage return also takes in line feed, vertical tab and form feed.
// Unlike isspace, the test does not depend on the locale.
bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Accepts blanks around the number and one leading sign: " +42 " is trimmed to "+42", loses its
// plus and gives 42. In "+-5" the plus stays, so the text is refused instead of being read as -5.
int32_t ParseDecimal(const IOSProxy::Text& text) {
    if (!text) throw NullArgumentError("result");
    std::string_view digits = *text;
    while (!digits.empty() && IsBlank(digits.front())) digits.remove_prefix(1);
    while (!digits.empty() && IsBlank(digits.back())) digits.remove_suffix(1);
    // from_chars takes a minus sign but no plus sign.
    if (digits.size() > 1 && digits.front() == '+' && digits[1] != '-' && digits[1] != '+') digits.remove_prefix(1);
    int32_t value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Tested first because an overflow such as 2147483648 has its own error type.
    if (error == std::errc::result_out_of_range) {
        throw OutOfRangeError("Value was either too large or too small for a 32-bit integer: " + *text);
    }
    // from_chars stops quietly at the first character it cannot use, so "12x" would give 12;
    // comparing `end` with the end of the text refuses it.
    if (error != std::errc() || end != digits.data() + digits.size() || digits.empty()) {
        throw InvalidDataError("The input is not a decimal integer: " + *text);
    }
    return value;
}

}  // namespace

// The names are the contract with the host and must match what it sends. Each handler captures
// `this`, so none may run once the proxy is gone.
IOSProxy::IOSProxy() {
    ExposeMessage("SetUserInfo", [this](const Text& t) { SetUserInfo(t); });
    ExposeMessage("SetGameInfo", [this](const Text& t) { SetGameInfo(t); });
    ExposeMessage("SetClientInfo", [this](const Text& t) { SetClientInfo(t); });
    ExposeMessage("SetPath", [this](const Text& t) { SetPath(t); });
    ExposeMessage("SetGameActionTrigger", [this](const Text& t) { SetGameActionTrigger(t); });
    ExposeMessage("SetRecordVideoResult", [this](const Text& t) { SetRecordVideoResult(t); });
    ExposeMessage("SetServerAddressInfo", [this](const Text& t) { SetServerAddressInfo(t); });
    ExposeMessage("SetRechargeResult", [this](const Text& t) { SetRechargeResult(t); });
    ExposeMessage("SetAppCall", [this](const Text& t) { SetAppCall(t); });
}

void IOSProxy::SetUserInfo(const Text& message) {
    json object = ParseRecord(message);
    UserInfo record;
    json_record::Read(object, "userId", record.userId);
    json_record::Read(object, "nickName", record.nickName);
    json_record::Read(object, "token", record.token);
    json_record::Read(object, "signature", record.signature);
    json_record::Read(object, "time", record.time);
    json_record::Read(object, "baseUrl", record.baseUrl);
    App::Instance().SetUserInfo(record.userId, record.nickName, record.token, record.signature, record.time,
                                record.baseUrl);
}

void IOSProxy::SetGameInfo(const Text& message) {
    json object = ParseRecord(message);
    GameInfo record;
    json_record::Read(object, "engineVersion", record.engineVersion);
    json_record::Read(object, "gameType", record.gameType);
    App::Instance().SetGameInfo(record.engineVersion, record.gameType);
}

// Nothing is parsed here: none is passed on too, and an error from reading the JSON comes out of
// App's method.
void IOSProxy::SetClientInfo(const Text& info) { App::Instance().SetClientInfo(info); }

void IOSProxy::SetPath(const Text& message) {
    json object = ParseRecord(message);
    PathInfo record;
    // The key is spelled as the message carries it; changing the spelling here alone would lose
    // the root path.
    json_record::Read(object, "rootResPaht", record.rootResPaht);
    json_record::Read(object, "commonZipPath", record.commonZipPath);
    json_record::Read(object, "gameResPath", record.gameResPath);
    json_record::Read(object, "gameZipPath", record.gameZipPath);
    json_record::Read(object, "gameMapResPath", record.gameMapResPath);
    json_record::Read(object, "gameMapZipPath", record.gameMapZipPath);
    json_record::Read(object, "zipPrefix", record.zipPrefix);
    // All seven values are read before the delivery, so a value of the wrong kind raises while App
    // still holds its old paths.
    shell_bridge::DeliverPaths(App::Instance(), record.rootResPaht, record.commonZipPath, record.gameResPath,
                               record.gameZipPath, record.gameMapResPath, record.gameMapZipPath, record.zipPrefix);
    // Reached only after the delivery succeeded. Dereferencing is fine because ParseRecord has
    // already refused a message of none.
    Velmora::Log::Debug("SetPath => " + *message);
}

void IOSProxy::SetGameActionTrigger(const Text& message) {
    json object = ParseRecord(message);
    GameAction record;
    json_record::Read(object, "type", record.type);
    json_record::Read(object, "_params", record._params);
    App::Instance().SetGameActionTrigger(record.type, record._params);
}

// The text is a bare number such as "1", not JSON. ParseDecimal raises before App is called, so a
// malformed result queues no event.
void IOSProxy::SetRecordVideoResult(const Text& result) { App::Instance().SetRecordVideoResult(ParseDecimal(result)); }

void IOSProxy::SetServerAddressInfo(const Text& info) { App::Instance().SetServerAddressInfo(info); }

void IOSProxy::SetRechargeResult(const Text& message) {
    json object = ParseRecord(message);
    RechargeResult record;
    json_record::Read(object, "type", record.type);
    json_record::Read(object, "result", record.result);
    json_record::Read(object, "productId", record.productId);
    App::Instance().SetRechargeResult(record.type, record.result, record.productId);
}

void IOSProxy::SetAppCall(const Text& message) {
    json object = ParseRecord(message);
    AppCall record;
    json_record::Read(object, "type", record.type);
    // The key is "msg", though App and its listeners call the same text `result`.
    json_record::Read(object, "msg", record.msg);
    App::Instance().SetAppCall(record.type, record.msg);
}
