/*
 * Receives the host's calls and passes them to the App instance. The constructor binds each name
 * offered to Java to a member function, and the members forward their arguments without storing
 * them. Paths go through shell_bridge::DeliverPaths, which is handed the same App; the other calls
 * reach App directly.
 */
#include "shell/AndroidShellCallBack.h"

#include "shell/App.h"
#include "shell/PathDelivery.h"

// The exposed names are plain strings, separate from the C++ names: renaming a member leaves the
// name offered to Java as it was.
AndroidShellCallBack::AndroidShellCallBack() : JavaProxy(kInterface) {
    Expose("SetUserInfo", &AndroidShellCallBack::SetUserInfo);
    Expose("SetGameInfo", &AndroidShellCallBack::SetGameInfo);
    Expose("SetClientInfo", &AndroidShellCallBack::SetClientInfo);
    Expose("SetPath", &AndroidShellCallBack::SetPath);
    Expose("SetGameActionTrigger", &AndroidShellCallBack::SetGameActionTrigger);
    Expose("SetRecordVideoResult", &AndroidShellCallBack::SetRecordVideoResult);
    Expose("SetServerAddressInfo", &AndroidShellCallBack::SetServerAddressInfo);
    Expose("SetRechargeResult", &AndroidShellCallBack::SetRechargeResult);
    Expose("SetAppCall", &AndroidShellCallBack::SetAppCall);
}

// The texts arrive by value and are moved onward, so they must not be read here after the call.
void AndroidShellCallBack::SetUserInfo(int64_t userId, Text nickName, Text token, Text signature, int64_t time,
                                       Text baseUrl) {
    App::Instance().SetUserInfo(userId, std::move(nickName), std::move(token), std::move(signature), time,
                                std::move(baseUrl));
}

void AndroidShellCallBack::SetGameInfo(int64_t engineVersion, Text gameType) {
    App::Instance().SetGameInfo(engineVersion, std::move(gameType));
}

void AndroidShellCallBack::SetClientInfo(Text info) { App::Instance().SetClientInfo(std::move(info)); }

// All seven parameters share one type, so the compiler cannot catch two that are swapped; their
// order must stay the one DeliverPaths takes.
void AndroidShellCallBack::SetPath(Text rootResPaht, Text commonZipPath, Text gameResPath, Text gameZipPath,
                                   Text gameMapResPath, Text gameMapZipPath, Text zipPrefix) {
    shell_bridge::DeliverPaths(App::Instance(), std::move(rootResPaht), std::move(commonZipPath),
                               std::move(gameResPath), std::move(gameZipPath), std::move(gameMapResPath),
                               std::move(gameMapZipPath), std::move(zipPrefix));
}

void AndroidShellCallBack::SetGameActionTrigger(int32_t type, Text _params) {
    App::Instance().SetGameActionTrigger(type, std::move(_params));
}

void AndroidShellCallBack::SetRecordVideoResult(int32_t result) { App::Instance().SetRecordVideoResult(result); }

void AndroidShellCallBack::SetServerAddressInfo(Text info) { App::Instance().SetServerAddressInfo(std::move(info)); }

// Both numbers are int32_t, so exchanging type and result would still compile.
void AndroidShellCallBack::SetRechargeResult(int32_t type, int32_t result, Text productId) {
    App::Instance().SetRechargeResult(type, result, std::move(productId));
}

void AndroidShellCallBack::SetAppCall(int32_t type, Text msg) { App::Instance().SetAppCall(type, std::move(msg)); }
