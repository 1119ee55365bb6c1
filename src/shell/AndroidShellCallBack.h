#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/java/JavaBridge.h"

// The Java object the Android host calls back. Each method of the host's
// interface reaches the C++ method of the same name, on the host's thread,
// and is handed on to App.
class AndroidShellCallBack : public javabridge::JavaProxy {
public:
    using Text = std::optional<std::string>;

    static constexpr const char* kInterface = "com.velmorix.hearthkit.listener.Callback";

    AndroidShellCallBack();

    void SetUserInfo(int64_t userId, Text nickName, Text token, Text signature, int64_t time, Text baseUrl);
    void SetGameInfo(int64_t engineVersion, Text gameType);
    void SetClientInfo(Text info);
    void SetPath(Text rootResPaht, Text commonZipPath, Text gameResPath, Text gameZipPath, Text gameMapResPath,
                 Text gameMapZipPath, Text zipPrefix);
    void SetGameActionTrigger(int32_t type, Text _params);
    void SetRecordVideoResult(int32_t result);
    void SetServerAddressInfo(Text info);
    void SetRechargeResult(int32_t type, int32_t result, Text productId);
    void SetAppCall(int32_t type, Text msg);
};
