// The game's entry class. The system creates it once start-up has loaded the
// modules and calls Start; from then on it listens to the host and uses the
// system's services the way the real game does.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archives/FileSystemManager.h"
#include "platform/modules/ModuleAuthoring.h"
#include "platform/modules/ModuleRuntime.h"
#include "shell/App.h"
#include "shell/HostListeners.h"
#include "shell/ILoadListener.h"
#include "shell/Log.h"
#include "shell/ThreadManager.h"

#ifdef VELMORA_SAMPLE_SHOWCASE
#include "Showcase.h"
#endif

namespace {

// The quotes keep a text that is present but empty, printed as "", apart from an absent one,
// printed as none.
std::string Show(const std::optional<std::string>& text) { return text ? "\"" + *text + "\"" : "none"; }

// Calls a static method of a class in another loaded module, as the game's
// modules reach one another.
void CallModule(const std::string& moduleName, const std::string& className, const std::string& method) {
    // The first module whose simple name matches ends the search, so the warning below stands for
    // a missing module only. A class or method that the module lacks is passed over without a log
    // line.
    for (const modules::Module* module : modules::ModuleRuntime::Instance().LoadedModules()) {
        if (module->SimpleName() != moduleName) continue;
        // Both lookups can come back null and are tested before use. Invoke gets a null instance
        // because the methods reached this way are static.
        if (const modules::ModuleClass* cls = module->FindClass(className))
            if (const modules::ModuleMethod* found = cls->FindMethod(method)) found->Invoke(nullptr);
        return;
    }
    Velmora::Log::Warning("GameHotfix: module " + moduleName + " is not loaded");
}

// Reads the tuning table on the I/O worker and takes it on the main thread.
class TuningLoad final : public Velmora::ILoadListener {
public:
    bool OnProcess() override {
        bytes_ = Velmora::FileSystemManager::Instance().LoadAsset("Config/tuning.json");
        return true;
    }
    bool OnRespond() override {
        Velmora::Log::Debug("GameHotfix: tuning table loaded on the I/O worker, " +
                            std::to_string(bytes_ ? bytes_->size() : 0) + " bytes");
        return true;
    }
    void OnFinally() override { Velmora::Log::Debug("GameHotfix: tuning load finished"); }

private:
    // Carries the result from OnProcess to OnRespond. It stays empty when the asset could not be
    // loaded, which OnRespond logs as 0 bytes, the same as for an empty file.
    std::optional<std::vector<uint8_t>> bytes_;
};

}  // namespace

class GameHotfix final : public IUserInfoListener,
                         public IGameActionListener,
                         public IRecordVideoListener,
                         public IServerAddressInfoListener,
                         public IRechargeListener,
                         public IAppCallListener {
public:
    // Listeners are registered first and the host is asked last, so an answer that arrives while a
    // request is still being made already finds this object listening.
    void Start() {
        Velmora::Log::Debug("GameHotfix: Start");
        App& app = App::Instance();
        app.AddUserInfoListener(this);
        app.AddGameActionListener(this);
        app.AddRecordVideoListener(this);
        app.AddServerAddressInfoListener(this);
        app.AddRechargeListener(this);
        app.AddAppCallListener(this);

        // The strings must match the names given to VELMORA_MODULE, VELMORA_CLASS and
        // VELMORA_STATIC_METHOD in the other libraries, with a dot where C++ has a double colon.
        // The compiler does not check them, so a rename has to be made on both sides.
        CallModule("BattleShareLib", "BattleShare.Protocol", "Describe");
        CallModule("BattleCoreLib", "BattleCore.Simulation", "RunSample");
        CallModule("BattleCoreLib", "BattleCore.Simulation", "RunBattleStep");

        auto config = Velmora::FileSystemManager::Instance().LoadAsset("Config/game.json");
        // An absent file shows as missing, an empty one as nothing. The loop below strips all line
        // ends at the tail, so "{}\r\n" is logged as {}, while line breaks inside the text stay.
        std::string configText = config ? std::string(config->begin(), config->end()) : std::string("missing");
        while (!configText.empty() && (configText.back() == '\n' || configText.back() == '\r')) configText.pop_back();
        Velmora::Log::Debug("GameHotfix: game config " + configText);
        auto arena = Velmora::FileSystemManager::Instance().LoadAsset("Media/map/arena.json");
        Velmora::Log::Debug("GameHotfix: arena map " + std::to_string(arena ? arena->size() : 0) + " bytes");

        // Start keeps no pointer to the task, so the shared pointer handed over is what keeps it
        // and its bytes alive until it has finished.
        Velmora::ThreadManager::Instance().AddTask(std::make_shared<TuningLoad>());
#ifdef VELMORA_SAMPLE_SHOWCASE
        Showcase::Start();
#endif

        // Each request is written down here too: only Android has a bridge
        // that carries it to a host, elsewhere it reaches nobody.
        Velmora::Log::Debug("GameHotfix: asks the host: init done");
        app.ShellInitDone();
        Velmora::Log::Debug("GameHotfix: asks the host: data report game_start hotfix_ready");
        app.DataReport("game_start", "hotfix_ready");
        Velmora::Log::Debug("GameHotfix: asks the host: check resources");
        app.CheckResources();
        // The text repeats the arguments of the call below by hand, so the two must be changed
        // together.
        Velmora::Log::Debug("GameHotfix: asks the host: payment \"gem_pack_small\" of type 1, activity 7, season 3");
        app.Recharge(1, "gem_pack_small", 7, 3);
    }

    // The two unnamed texts are left out of the log line.
    void SetUserInfo(int64_t userId, const std::optional<std::string>& nickName, const std::optional<std::string>&,
                     const std::optional<std::string>&, int64_t time, const std::optional<std::string>& baseUrl) override {
        Velmora::Log::Debug("GameHotfix: user " + std::to_string(userId) + " " + Show(nickName) + " at " +
                            std::to_string(time) + ", server " + Show(baseUrl));
    }
    // The action is logged as its number, so a value without a named enumerator still prints.
    void SetGameActionTrigger(GameActionType type, const std::optional<std::string>& _params) override {
        Velmora::Log::Debug("GameHotfix: game action " + std::to_string(static_cast<int32_t>(type)) + " " + Show(_params));
    }
    void OnRecordVideoResult(int32_t result) override {
        Velmora::Log::Debug("GameHotfix: video recording result " + std::to_string(result));
    }
    void SetServerAddressInfo(const std::optional<std::string>& result) override {
        Velmora::Log::Debug("GameHotfix: server address " + Show(result));
    }
    // With type 1, result 0 and product gem_pack_small the line reads: payment "gem_pack_small" of
    // type 1 ended with 0.
    void OnRechargeResult(int32_t type, int32_t result, const std::optional<std::string>& productId) override {
        Velmora::Log::Debug("GameHotfix: payment " + Show(productId) + " of type " + std::to_string(type) +
                            " ended with " + std::to_string(result));
    }
    void OnAppCall(int32_t type, const std::optional<std::string>& result) override {
        Velmora::Log::Debug("GameHotfix: app call " + std::to_string(type) + " " + Show(result));
    }
};

// Start is listed as an instance method, so it needs a created object, unlike the static entries
// of the battle libraries. The listener callbacks need no entry here, since they are reached
// through their interfaces.
VELMORA_CLASS(GameHotfixEntry, GameHotfix, "GameHotfix")
VELMORA_METHOD(Start)
VELMORA_CLASS_END()

VELMORA_MODULE("Main", VELMORA_CLASS_REF(GameHotfixEntry))
