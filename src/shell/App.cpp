#include "shell/App.h"

#include <exception>
#include <mutex>

#include "platform/engine/Console.h"
#include "platform/engine/Environment.h"
#include "shell/AndroidShell.h"

namespace {

// Read without the lock on the fast path. The release store in Get pairs with the acquire load
// there, so a thread that sees the pointer also sees the finished App behind it.
std::atomic<App*> g_instance{nullptr};
std::mutex g_creation;

std::string DecimalText(int32_t value) { return std::to_string(value); }

// {"productId":"<id>", "params":"<query>"}: the id goes in as it stands.
std::string RechargeTag(const App::Text& productId, int32_t activityId, int32_t passCradSeason) {
    // With activityId 7 and passCradSeason 3 the query ends in "activityId=7&battlePassVersion=3";
    // the two enable flags are fixed at 1.
    std::string query = "enableSumRecharge=1&enableTimeRecharge=1&activityId=" + DecimalText(activityId) +
                        "&battlePassVersion=" + DecimalText(passCradSeason);
    return "{\"productId\":\"" + productId.value_or("") + "\", \"params\":\"" + query + "\"}";
}

}  // namespace

// The instance is created at first use and then lives until the process
// ends: it is never destroyed at exit, when host threads may still call it.
App& App::Helper::Get() {
    if (App* app = g_instance.load(std::memory_order_acquire)) return *app;
    std::lock_guard lock(g_creation);
    // Checked again because another thread may have created the instance while this one waited.
    // Relaxed order is enough here, since the mutex already orders the two threads.
    if (App* app = g_instance.load(std::memory_order_relaxed)) return *app;
    // A creation that fails (the Android bridge raised) stores nothing, so
    // the next use tries again.
    App* app = new App(PlatformShell());
    g_instance.store(app, std::memory_order_release);
    return *app;
}

// Deletes the previous instance, so no reference obtained from Get may still be in use. After
// Replace(nullptr) the next Get creates a new App.
void App::Helper::Replace(App* next) {
    std::lock_guard lock(g_creation);
    delete g_instance.exchange(next, std::memory_order_acq_rel);
}

App& App::Instance() { return Helper::Get(); }

std::unique_ptr<Shell> App::PlatformShell() {
    if (engine::Environment::CurrentPlatform() == engine::Platform::Android) return std::make_unique<AndroidShell>();
    return nullptr;
}

App::App(std::unique_ptr<Shell> bridge) : shell(std::move(bridge)) {}

App::~App() = default;

std::string App::RootResPath() const {
    // One copy serves both the test and the return, so a root stored by a host thread in between
    // cannot split them.
    Text root = rootResPath;
    if (!root || root->empty()) return engine::Environment::StreamingAssetsFolder() + "/";
    return *root;
}

void App::SetUserInfo(int64_t userId_, Text nickName_, Text token_, Text signature_, int64_t time, Text baseUrl_) {
    userId = userId_;
    nickName = nickName_;
    token = token_;
    signature = signature_;
    timestamp = time;
    baseUrl = baseUrl_;
    // The fields are stored first, so a listener that turns back to App finds them updated.
    // Listeners get this call's arguments rather than the stored fields, which keeps one delivery
    // consistent even if another host call overlaps it.
    userInfoListeners.Walk([&](IUserInfoListener& listener) {
        listener.SetUserInfo(userId_, nickName_, token_, signature_, time, baseUrl_);
    });
}

void App::SetServerAddressInfo(Text info) {
    serverAddressInfo = info;
    serverAddressInfoListener.Walk([&](IServerAddressInfoListener& listener) { listener.SetServerAddressInfo(info); });
}

void App::SetGameInfo(int64_t engineVersion_, Text gameType_) {
    engineVersion = engineVersion_;
    gameType = std::move(gameType_);
}

void App::SetClientInfo(Text info) {
    // The raw text is kept whatever happens next, even when it is none or the parser raises. The
    // parsed record is stricter: none leaves it as it was, while the JSON text null replaces it
    // with no record.
    apkSetClientinfo = info;
    engine::Console::Info("SetClientInfo str:" + info.value_or(""));
    if (!info) return;
    // Parsed before storing: a text the reader refuses leaves the old record.
    clientInfo = ::ClientInfo::FromJson(*info);
}

void App::SetGameActionTrigger(int32_t type, Text _params) {
    // The closure owns its text, because it runs after the host's call has returned. The listeners
    // are looked up when it runs, so one added after the event was queued still hears it.
    shellCallActions.Enqueue([this, type, _params = std::move(_params)] {
        gameActionListeners.Walk([&](IGameActionListener& listener) {
            listener.SetGameActionTrigger(static_cast<GameActionType>(type), _params);
        });
    });
}

void App::SetRecordVideoResult(int32_t type) {
    shellCallActions.Enqueue([this, type] {
        recordVideoListener.Walk([&](IRecordVideoListener& listener) { listener.OnRecordVideoResult(type); });
    });
}

void App::SetAppCall(int32_t type, Text result) {
    shellCallActions.Enqueue([this, type, result = std::move(result)] {
        appCallListener.Walk([&](IAppCallListener& listener) { listener.OnAppCall(type, result); });
    });
}

void App::SetRechargeResult(int32_t type, int32_t result, Text productId) {
    shellCallActions.Enqueue([this, type, result, productId = std::move(productId)] {
        rechargeListener.Walk([&](IRechargeListener& listener) { listener.OnRechargeResult(type, result, productId); });
    });
}

void App::OnFromPlatformInit() { isRunByVelmora.store(true, std::memory_order_release); }

void App::OnUpdate() {
    // An action that raises also ends this pass: the exception leaves OnUpdate and the remaining
    // actions wait in the queue for the next call.
    while (auto action = shellCallActions.TryDequeue()) {
        // The action is taken out before it runs: one that raises is used up.
        (*action)();
    }
}

void App::Dispose() {
    // Every set is cleared even when one refuses (a clear that would wait on
    // a walk waiting on it); the first refusal is raised once all are done.
    std::exception_ptr first;
    const auto clear = [&first](auto& set) {
        try {
            set.Clear();
        } catch (...) {
            if (!first) first = std::current_exception();
        }
    };
    clear(userInfoListeners);
    clear(gameActionListeners);
    clear(recordVideoListener);
    clear(serverAddressInfoListener);
    clear(rechargeListener);
    clear(appCallListener);
    shellCallActions.Clear();
    if (first) std::rethrow_exception(first);
}

void App::ShellInit(const Text& name) {
    if (shell) shell->Init(name);
}

void App::ShellInitDone() {
    if (shell) shell->InitDone();
}

void App::DataReport(const Text& mainEvent, const Text& childEvent) {
    if (shell) shell->DataReport(mainEvent, childEvent);
}

void App::CheckResources() {
    // Sends the values held at this moment, so SetGameInfo has to come before this call.
    if (shell) shell->CheckResources(engineVersion, gameType);
}

void App::VideoRecord(int32_t type) {
    if (shell) shell->VideoRecord(type);
}

void App::CallApp(int32_t type, const Text& msg) {
    if (shell) shell->CallApp(type, msg);
}

// The answer is true even without a bridge, so it says nothing about the recharge itself. Results
// reach the listeners through SetRechargeResult.
bool App::Recharge(int32_t type, const Text& productId, int32_t activityId, int32_t passCradSeason) {
    std::string tag = RechargeTag(productId, activityId, passCradSeason);
    if (shell) shell->Recharge(type, tag);
    return true;
}
