#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/engine/Component.h"

// The inbound bridge on iOS: a scene component whose nine methods the host
// calls through the engine's message call, on the main thread, each with one
// text, most of them JSON records. A text that is no JSON of its record raises
// the JSON reader's error and nothing is stored or queued.
class IOSProxy : public engine::Component {
public:
    using Text = std::optional<std::string>;

    IOSProxy();

    void SetUserInfo(const Text& message);
    void SetGameInfo(const Text& message);
    void SetClientInfo(const Text& info);
    void SetPath(const Text& message);
    void SetGameActionTrigger(const Text& message);
    // A decimal 32-bit integer, blanks around it and a leading sign allowed.
    void SetRecordVideoResult(const Text& result);
    void SetServerAddressInfo(const Text& info);
    void SetRechargeResult(const Text& message);
    void SetAppCall(const Text& message);

private:
    // The host's records; each key is exactly the field's name.
    struct UserInfo {
        int64_t userId = 0;
        Text nickName;
        Text token;
        Text signature;
        int64_t time = 0;
        Text baseUrl;
    };
    struct GameInfo {
        int64_t engineVersion = 0;
        Text gameType;
    };
    struct PathInfo {
        Text rootResPaht;
        Text commonZipPath;
        Text gameResPath;
        Text gameZipPath;
        Text gameMapResPath;
        Text gameMapZipPath;
        Text zipPrefix;
    };
    struct GameAction {
        int32_t type = 0;
        Text _params;
    };
    struct RechargeResult {
        int32_t type = 0;
        int32_t result = 0;
        Text productId;
    };
    struct AppCall {
        int32_t type = 0;
        Text msg;
    };
};
