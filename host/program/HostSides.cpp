#include "HostSides.h"

#include <charconv>
#include <chrono>
#include <optional>
#include <sstream>
#include <string_view>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/engine/Scene.h"
#include "platform/java/JavaBridge.h"
#include "shell/App.h"

namespace {

constexpr const char* kHostControl = "com.velmorix.hearthkit.HostControl";
constexpr const char* kIosProxyObject = "IOSBridge";
// A host that answers later does so after its own start-up work.
constexpr int64_t kLaterMillis = 100;
constexpr const char* kClientInfo =
    R"({"user_id":"880012","os_platform":"android","app_version":"3.2.0","version_code":320,"package_name":"org.velmora.sample"})";

// Empty lines are dropped, so an empty text gives no lines at all.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

// The Android host: its Java classes in a VM of our own, the way the host
// app's VM holds them on a device.
class AndroidHost final : public HostSide {
public:
    AndroidHost(const HostOptions& options, const SamplePaths& paths, Transcript& transcript)
        : options_(options), paths_(paths), transcript_(transcript) {}

    // The VM has to exist before the control class can be looked up, and the reset comes before
    // the choice of path delivery so that it cannot undo it. With Never neither branch runs, and
    // the control class is not told any paths.
    void Prepare() override {
        javabridge::VmOptions vm;
        vm.classPath.push_back(options_.javaClassPath);
        vm.options.push_back("-Xmx128m");
        javabridge::Vm::Create(vm);
        auto control = javabridge::JavaClass::ForName(kHostControl);
        control.CallStatic("reset");
        if (options_.paths == HostOptions::PathDelivery::AtOnce)
            control.CallStatic("answerPathsAtOnce", paths_.root, paths_.commonZip, paths_.gameRes, paths_.gameZip,
                               paths_.mapRes, paths_.mapZip, paths_.zipPrefix);
        else if (options_.paths == HostOptions::PathDelivery::Later)
            control.CallStatic("answerPathsAfter", kLaterMillis, paths_.root, paths_.commonZip, paths_.gameRes,
                               paths_.gameZip, paths_.mapRes, paths_.mapZip, paths_.zipPrefix);
    }

    void OnFrame(int) override { ReportCalls(); }

    void SendEvents() override {
        ReportCalls();
        auto control = javabridge::JavaClass::ForName(kHostControl);
        Sent("SetGameInfo(20261226, \"moba\")");
        control.CallStatic("sendGameInfo", int64_t{20261226}, std::string("moba"));
        Sent("SetUserInfo(880012, \"Ayla\", \"tok-5f1e\", \"sig-77a0\", 1798243200, \"https://play.example.invalid\")");
        control.CallStatic("sendUserInfo", int64_t{880012}, std::string("Ayla"), std::string("tok-5f1e"),
                           std::string("sig-77a0"), int64_t{1798243200}, std::string("https://play.example.invalid"));
        Sent("SetServerAddressInfo(\"battle-3:7001\")");
        control.CallStatic("sendServerAddress", std::string("battle-3:7001"));
        Sent(std::string("SetClientInfo(") + kClientInfo + ")");
        control.CallStatic("sendClientInfo", std::string(kClientInfo));
        Sent("SetGameActionTrigger(1, \"version=3.2.1\")");
        control.CallStatic("sendGameAction", int32_t{1}, std::string("version=3.2.1"));
        Sent("SetRecordVideoResult(1)");
        control.CallStatic("sendVideoResult", int32_t{1});
        AnswerPayment(control);
        Sent("SetAppCall(2, \"share:done\")");
        control.CallStatic("sendAppCall", int32_t{2}, std::string("share:done"));
        AwaitHostThreads();
    }

    // Waiting comes first, so that calls made by host threads still at work are included in the
    // last report.
    void Finish() override {
        AwaitHostThreads();
        ReportCalls();
    }

private:
    struct PaymentAsked {
        int32_t type = 0;
        std::string productId;
    };

    void Sent(const std::string& call) { transcript_.HostSent(call + " from a host thread"); }

    // A host answers the payment the game asked for, naming its product.
    void AnswerPayment(const javabridge::JavaClass& control) {
        if (!paymentAsked_) {
            transcript_.Note("was asked for no payment, so it sends no payment result");
            return;
        }
        Sent("SetRechargeResult(" + std::to_string(paymentAsked_->type) + ", 0, \"" + paymentAsked_->productId + "\")");
        control.CallStatic("sendRechargeResult", paymentAsked_->type, int32_t{0}, paymentAsked_->productId);
    }

    // The Java host answers the path request itself, as told in Prepare.
    void NotePathAnswer(const std::string& call) {
        if (call.rfind("onGetPath|", 0) != 0 || options_.paths == HostOptions::PathDelivery::Never) return;
        std::string paths;
        for (const std::string* path : {&paths_.root, &paths_.commonZip, &paths_.gameRes, &paths_.gameZip,
                                        &paths_.mapRes, &paths_.mapZip, &paths_.zipPrefix})
            paths += (paths.empty() ? "\"" : ", \"") + *path + "\"";
        transcript_.HostSent("SetPath(" + paths + ") " +
                             (options_.paths == HostOptions::PathDelivery::AtOnce
                                  ? std::string("inside the request")
                                  : "from a host thread " + std::to_string(kLaterMillis) + " ms after the request"));
    }

    // "onRecharge|TYPE|TAG", the tag a JSON record with the product's id.
    void NotePaymentRequest(const std::string& call) {
        constexpr std::string_view kPrefix = "onRecharge|";
        if (call.rfind(kPrefix, 0) != 0) return;
        const size_t bar = call.find('|', kPrefix.size());
        if (bar == std::string::npos) return;
        const auto tag = nlohmann::json::parse(call.substr(bar + 1), nullptr, false);
        int32_t type = 0;
        const std::string typeText = call.substr(kPrefix.size(), bar - kPrefix.size());
        const auto [end, error] = std::from_chars(typeText.data(), typeText.data() + typeText.size(), type);
        if (error != std::errc() || end != typeText.data() + typeText.size() || !tag.is_object() ||
            !tag.contains("productId") || !tag["productId"].is_string()) {
            transcript_.Note("cannot read the payment request " + call);
            return;
        }
        paymentAsked_ = PaymentAsked{type, tag["productId"].get<std::string>()};
    }

    void AwaitHostThreads() {
        auto caught = javabridge::JavaClass::ForName(kHostControl).CallStatic<std::optional<std::string>>("awaitThreads");
        for (const auto& line : SplitLines(caught.value_or("")))
            transcript_.Note("a host thread caught: " + line);
    }

    void ReportCalls() {
        auto calls = javabridge::JavaClass::ForName(kHostControl).CallStatic<std::optional<std::string>>("calls");
        const auto lines = SplitLines(calls.value_or(""));
        for (size_t i = reported_; i < lines.size(); ++i) {
            transcript_.HostReceived(lines[i]);
            NotePathAnswer(lines[i]);
            NotePaymentRequest(lines[i]);
        }
        reported_ = lines.size();
    }

    const HostOptions& options_;
    SamplePaths paths_;
    Transcript& transcript_;
    size_t reported_ = 0;
    std::optional<PaymentAsked> paymentAsked_;
};

// The iOS host: one-text messages to the proxy object, each at its frame.
class IosHost final : public HostSide {
public:
    IosHost(const HostOptions& options, const SamplePaths& paths, const std::vector<IosMessage>& script,
            Transcript& transcript)
        : options_(options), paths_(paths), script_(script), transcript_(transcript) {}

    void Prepare() override {
        if (!options_.iosScript.empty()) {
            for (const IosMessage& message : script_) Add(message.frame, message.method, message.text);
            return;
        }
        Add(1, "SetGameInfo", R"({"engineVersion": 20261226, "gameType": "moba"})");
        if (options_.paths != HostOptions::PathDelivery::Never) {
            nlohmann::json path = {{"rootResPaht", paths_.root},       {"commonZipPath", paths_.commonZip},
                                   {"gameResPath", paths_.gameRes},    {"gameZipPath", paths_.gameZip},
                                   {"gameMapResPath", paths_.mapRes},  {"gameMapZipPath", paths_.mapZip},
                                   {"zipPrefix", paths_.zipPrefix}};
            Add(options_.paths == HostOptions::PathDelivery::AtOnce ? 0 : 3, "SetPath", path.dump());
        }
    }

    // Sends what is due and unsent, in the order added and not by frame number; a message whose
    // frame was skipped goes out at the next call. It is marked sent before delivery, so a failing
    // message is not tried again. Nothing may call Add while this loop runs, since a growing
    // vector would leave the loop's reference dangling.
    void OnFrame(int frame) override {
        frame_ = frame;
        for (auto& message : messages_) {
            if (message.sent || message.frame > frame) continue;
            message.sent = true;
            Deliver(message.method, message.text);
        }
    }

    void SendEvents() override {
        transcript_.Note("takes no calls: iOS has no outbound bridge, so the game's requests reach no host");
        transcript_.Note("sends user, server address, client information and events as messages");
        const int at = frame_ + 1;
        Add(at, "SetUserInfo",
            R"({"userId": 880012, "nickName": "Ayla", "token": "tok-5f1e", "signature": "sig-77a0", "time": 1798243200, "baseUrl": "https://play.example.invalid"})");
        Add(at, "SetServerAddressInfo", "battle-3:7001");
        Add(at, "SetClientInfo", kClientInfo);
        Add(at, "SetGameActionTrigger", R"({"type": 1, "_params": "version=3.2.1"})");
        Add(at, "SetRecordVideoResult", "1");
        Add(at, "SetRechargeResult", R"({"type": 1, "result": 0, "productId": "gem_pack_small"})");
        Add(at, "SetAppCall", R"({"type": 2, "msg": "share:done"})");
    }

    // Delivery happens inside OnFrame, so there is nothing to wait for; messages whose frame was
    // not reached stay unsent.
    void Finish() override {}

private:
    struct Message {
        int frame;
        std::string method;
        std::string text;
        bool sent = false;
    };

    void Add(int frame, std::string method, std::string text) {
        messages_.push_back(Message{frame, std::move(method), std::move(text)});
    }

    void Deliver(const std::string& method, const std::string& text) {
        transcript_.HostSent(method + " " + text);
        try {
            engine::Scene::DeliverMessage(kIosProxyObject, method, text);
        } catch (const std::exception& error) {
            // The engine's message call reports a receiver's error and goes on.
            transcript_.Note("message " + method + " failed: " + error.what());
        }
    }

    const HostOptions& options_;
    SamplePaths paths_;
    const std::vector<IosMessage>& script_;
    Transcript& transcript_;
    std::vector<Message> messages_;
    int frame_ = 0;
};

// Desktop platforms have no host bridge: the shell stores the paths in the
// facade and raises the flag itself.
class DesktopHost final : public HostSide {
public:
    DesktopHost(const HostOptions& options, const SamplePaths& paths, Transcript& transcript)
        : options_(options), paths_(paths), transcript_(transcript) {}
    // Destroying a std::thread that is still joinable ends the program, so the thread is joined
    // here too, for when Finish was not called. After an earlier Finish this does nothing.
    ~DesktopHost() override { Finish(); }

    void Prepare() override {
        if (options_.paths == HostOptions::PathDelivery::AtOnce) {
            Deliver();
        } else if (options_.paths == HostOptions::PathDelivery::Later) {
            // The thread works on this object through the captured pointer, so the object must not
            // go away before the join in Finish. With Never no thread is started and no path is
            // stored.
            deliverer_ = std::thread([this] {
                std::this_thread::sleep_for(std::chrono::milliseconds(kLaterMillis));
                Deliver();
            });
        }
    }

    void OnFrame(int) override {}
    void SendEvents() override {
        transcript_.Note("has no bridge on this platform: the game's requests go nowhere");
    }
    void Finish() override {
        if (deliverer_.joinable()) deliverer_.join();
    }

private:
    void Deliver() {
        App& app = App::Instance();
        app.RootResPath(paths_.root);
        app.CommonZIpPath(paths_.commonZip);
        app.GameResPath(paths_.gameRes);
        app.GameZipPath(paths_.gameZip);
        app.GameMapResPath(paths_.mapRes);
        app.GameMapZipPath(paths_.mapZip);
        app.ZipPrefix(paths_.zipPrefix);
        // The flag is raised last, with release order, so that a thread reading it as true with
        // acquire order also sees all seven paths. Raised earlier, it could let start-up read
        // paths that are not yet set.
        app.isUpdatePath.store(true, std::memory_order_release);
        transcript_.Note("stored the resource paths");
    }

    const HostOptions& options_;
    SamplePaths paths_;
    Transcript& transcript_;
    std::thread deliverer_;
};

}  // namespace

std::unique_ptr<HostSide> MakeHostSide(const HostOptions& options, const SamplePaths& paths,
                                       const std::vector<IosMessage>& iosMessages, Transcript& transcript) {
    switch (options.platform) {
        case engine::Platform::Android: return std::make_unique<AndroidHost>(options, paths, transcript);
        case engine::Platform::IPhone: return std::make_unique<IosHost>(options, paths, iosMessages, transcript);
        default: return std::make_unique<DesktopHost>(options, paths, transcript);
    }
}
