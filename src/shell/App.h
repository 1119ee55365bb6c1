#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/ConcurrentQueue.h"
#include "shell/ClientInfo.h"
#include "shell/HostListeners.h"
#include "shell/ListenerSet.h"
#include "shell/LockedValue.h"
#include "shell/Shell.h"

// The process-wide meeting point of the host, the start-up sequence and the
// game. It keeps what the host reports, relays host events to the game's
// listeners (some at once on the host's thread, the rest through a queue the
// main thread drains), and forwards the game's requests to the host.
//
// Host threads store values while the main thread reads them, so each stored
// value is a LockedValue; isUpdatePath is raised last with a release store,
// so whoever sees it raised (acquire) also sees the paths stored before it.
class App {
public:
    static App& Instance();

    App(const App&) = delete;
    App& operator=(const App&) = delete;

    using Text = std::optional<std::string>;

    // The last raw client-information text the host gave, none included.
    LockedValue<Text> apkSetClientinfo{Text("i am empty")};
    // The host has delivered the resource paths.
    std::atomic<bool> isUpdatePath{false};

    int64_t UserId() const { return userId; }
    void UserId(int64_t value) { userId = value; }
    Text NickName() const { return nickName; }
    void NickName(Text value) { nickName = std::move(value); }
    Text Token() const { return token; }
    void Token(Text value) { token = std::move(value); }
    Text Signature() const { return signature; }
    void Signature(Text value) { signature = std::move(value); }
    int64_t Timestamp() const { return timestamp; }
    void Timestamp(int64_t value) { timestamp = value; }
    Text BaseUrl() const { return baseUrl; }
    void BaseUrl(Text value) { baseUrl = std::move(value); }
    int64_t EngineVersion() const { return engineVersion; }
    void EngineVersion(int64_t value) { engineVersion = value; }
    std::optional<::ClientInfo> ClientInfo() const { return clientInfo; }
    void ClientInfo(std::optional<::ClientInfo> value) { clientInfo = std::move(value); }
    Text GameType() const { return gameType; }
    void GameType(Text value) { gameType = std::move(value); }
    Text ZipPrefix() const { return zipPrefix; }
    void ZipPrefix(Text value) { zipPrefix = std::move(value); }
    // A root that is none or empty stands for the streaming-assets folder.
    std::string RootResPath() const;
    void RootResPath(Text value) { rootResPath = std::move(value); }
    Text BaseZipPath() const { return baseZipPath; }
    void BaseZipPath(Text value) { baseZipPath = std::move(value); }
    Text CommonZIpPath() const { return commonZipPath; }
    void CommonZIpPath(Text value) { commonZipPath = std::move(value); }
    Text GameResPath() const { return gameResPath; }
    void GameResPath(Text value) { gameResPath = std::move(value); }
    Text GameZipPath() const { return gameZipPath; }
    void GameZipPath(Text value) { gameZipPath = std::move(value); }
    Text GameMapResPath() const { return gameMapResPath; }
    void GameMapResPath(Text value) { gameMapResPath = std::move(value); }
    Text GameMapZipPath() const { return gameMapZipPath; }
    void GameMapZipPath(Text value) { gameMapZipPath = std::move(value); }
    Text ServerAddressInfo() const { return serverAddressInfo; }
    void ServerAddressInfo(Text value) { serverAddressInfo = std::move(value); }
    bool IsRunByVelmora() const { return isRunByVelmora.load(std::memory_order_acquire); }

    // Registration. A listener is held once; registering none is refused with
    // a null-argument error, since a delivery could not call it. Once a
    // removal (or Dispose) has returned, the listener is not being called on
    // any other thread and never will be again, so its owner may free it; the
    // removal waits for a host thread's call of it that is in progress, also
    // when the listener had already left the set.
    void AddUserInfoListener(IUserInfoListener* call) { userInfoListeners.Add(call); }
    void RemoveUserInfoListener(IUserInfoListener* call) { userInfoListeners.Remove(call); }
    void AddGameActionListener(IGameActionListener* call) { gameActionListeners.Add(call); }
    void RemoveGameActionListener(IGameActionListener* call) { gameActionListeners.Remove(call); }
    void AddRecordVideoListener(IRecordVideoListener* call) { recordVideoListener.Add(call); }
    void RemoveVideoListener(IRecordVideoListener* call) { recordVideoListener.Remove(call); }
    void AddServerAddressInfoListener(IServerAddressInfoListener* call) { serverAddressInfoListener.Add(call); }
    void RemoveServerAddressInfoListener(IServerAddressInfoListener* call) { serverAddressInfoListener.Remove(call); }
    void AddRechargeListener(IRechargeListener* call) { rechargeListener.Add(call); }
    void RemoveRechargeListener(IRechargeListener* call) { rechargeListener.Remove(call); }
    void AddAppCallListener(IAppCallListener* call) { appCallListener.Add(call); }
    void RemoveAppCallListener(IAppCallListener* call) { appCallListener.Remove(call); }

    // Inbound, from the host bridges, on whatever thread the host calls from.
    // User and server-address information reach their listeners at once; the
    // other events are queued for the main thread.
    void SetUserInfo(int64_t userId, Text nickName, Text token, Text signature, int64_t time, Text baseUrl);
    void SetServerAddressInfo(Text info);
    void SetGameInfo(int64_t engineVersion, Text gameType);
    void SetClientInfo(Text info);
    void SetGameActionTrigger(int32_t type, Text _params);
    void SetRecordVideoResult(int32_t type);
    void SetAppCall(int32_t type, Text result);
    void SetRechargeResult(int32_t type, int32_t result, Text productId);
    void OnFromPlatformInit();

    // Main thread: runs every queued event, also those queued meanwhile.
    void OnUpdate();
    // Empties the six listener sets (waiting, as a removal does, for calls in
    // progress on other threads), then drops the queued events.
    void Dispose();

    // Outbound, to the host; without a bridge they do nothing.
    void ShellInit(const Text& name);
    void ShellInitDone();
    void DataReport(const Text& mainEvent, const Text& childEvent);
    void CheckResources();
    void VideoRecord(int32_t type);
    void CallApp(int32_t type, const Text& msg);
    bool Recharge(int32_t type, const Text& productId, int32_t activityId, int32_t passCradSeason);

private:
    friend class AppTestAccess;
    class Helper;

    explicit App(std::unique_ptr<Shell> shell);
    ~App();
    static std::unique_ptr<Shell> PlatformShell();

    std::atomic<bool> isRunByVelmora{false};
    LockedValue<int64_t> userId;
    LockedValue<Text> nickName{Text("")};
    LockedValue<Text> token{Text("")};
    LockedValue<Text> signature{Text("")};
    LockedValue<int64_t> timestamp;
    LockedValue<Text> baseUrl{Text("")};
    LockedValue<int64_t> engineVersion;
    LockedValue<Text> gameType{Text("")};
    LockedValue<Text> zipPrefix{Text("")};
    LockedValue<Text> rootResPath{Text("")};
    LockedValue<Text> baseZipPath{Text("")};
    LockedValue<Text> commonZipPath{Text("")};
    LockedValue<Text> gameResPath{Text("")};
    LockedValue<Text> gameZipPath{Text("")};
    LockedValue<Text> gameMapResPath{Text("")};
    LockedValue<Text> gameMapZipPath{Text("")};
    LockedValue<Text> serverAddressInfo{Text("")};
    LockedValue<std::optional<::ClientInfo>> clientInfo;

    ConcurrentQueue<std::function<void()>> shellCallActions;
    ListenerSet<IUserInfoListener> userInfoListeners;
    ListenerSet<IGameActionListener> gameActionListeners;
    ListenerSet<IRecordVideoListener> recordVideoListener;
    ListenerSet<IServerAddressInfoListener> serverAddressInfoListener;
    ListenerSet<IRechargeListener> rechargeListener;
    ListenerSet<IAppCallListener> appCallListener;

    // Last, so the bridge's construction (which already calls the host) finds
    // everything else in place.
    std::unique_ptr<Shell> shell;
};

// Holds the one instance. Tests replace it through AppTestAccess.
class App::Helper {
public:
    static App& Get();

private:
    friend class AppTestAccess;
    static void Replace(App* next);
};
