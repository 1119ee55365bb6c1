/*
 * Plays the host's part towards IOSProxy: each message goes as text through the engine to the
 * scene object that carries the component, which reads it and passes it on to App. What arrived is
 * then judged by App's getters, by a recorder registered as listener of six kinds, and by the
 * captured platform log. The recorder's log is compared after a call to App's OnUpdate, since some
 * results are queued until then. Good messages, refused ones and the types of the errors are
 * covered separately.
 */
#include "shell/IOSProxy.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/Console.h"
#include "platform/engine/Environment.h"
#include "platform/engine/FrameLoop.h"
#include "platform/engine/Scene.h"
#include "shell/App.h"
#include "tests/shell/AppTestAccess.h"
#include "tests/shell/PlatformLog.h"

namespace {

using Text = std::optional<std::string>;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Every callback becomes one line of text, so a single vector comparison checks kind, values,
// number and order of the calls. An absent text is written as "-", while an empty one leaves
// nothing between the spaces.
struct Recorder : IUserInfoListener, IServerAddressInfoListener, IGameActionListener, IRecordVideoListener,
                  IAppCallListener, IRechargeListener {
    std::vector<std::string> log;
    void SetUserInfo(int64_t id, const Text& nick, const Text& token, const Text& sig, int64_t time,
                     const Text& url) override {
        log.push_back("user " + std::to_string(id) + " " + nick.value_or("-") + " " + token.value_or("-") + " " +
                      sig.value_or("-") + " " + std::to_string(time) + " " + url.value_or("-"));
    }
    void SetServerAddressInfo(const Text& info) override { log.push_back("server " + info.value_or("-")); }
    void SetGameActionTrigger(GameActionType type, const Text& params) override {
        log.push_back("action " + std::to_string(static_cast<int32_t>(type)) + " " + params.value_or("-"));
    }
    void OnRecordVideoResult(int32_t result) override { log.push_back("video " + std::to_string(result)); }
    void OnAppCall(int32_t type, const Text& result) override {
        log.push_back("call " + std::to_string(type) + " " + result.value_or("-"));
    }
    void OnRechargeResult(int32_t type, int32_t result, const Text& product) override {
        log.push_back("recharge " + std::to_string(type) + " " + std::to_string(result) + " " + product.value_or("-"));
    }
};

class IOSProxyTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Frame loop, environment and console are shared by the process, so they are reset before
        // this test's platform and folder are set.
        engine::FrameLoop::Reset();
        engine::Environment::Reset();
        engine::Environment::SetPlatform(engine::Platform::IPhone);
        // The root path falls back to this folder when the host delivers none; one test below
        // relies on it.
        engine::Environment::SetStreamingAssetsFolder("/bundle/Data/Raw");
        engine::Console::SetPrinter({});
        engine::Console::Clear();
        Fresh();
        // Send addresses the object by this name, so the two must match.
        engine::Scene::CreateObject("HostProxy")->AttachComponent<IOSProxy>();
    }
    void TearDown() override {
        // App holds the address of the recorder, and members are destroyed only after TearDown, so
        // App is dropped while the recorder still exists.
        AppTestAccess::Forget();
        engine::FrameLoop::Reset();
        engine::Environment::Reset();
    }

    // A new App knows no listeners, so the recorder is registered again each time, and its log is
    // emptied to hold one case only. References to the previous App must not be used after this
    // call.
    App& Fresh() {
        App& app = AppTestAccess::Fresh();
        app.AddUserInfoListener(&game);
        app.AddServerAddressInfoListener(&game);
        app.AddGameActionListener(&game);
        app.AddRecordVideoListener(&game);
        app.AddAppCallListener(&game);
        app.AddRechargeListener(&game);
        game.log.clear();
        return app;
    }

    // As the host does it: through the engine's message call.
    void Send(const char* method, const Text& text) { engine::Scene::DeliverMessage("HostProxy", method, text); }

    Recorder game;
    // Fresh does not clear this capture, so it gathers the lines of all cases in a test.
    testfiles::PlatformLogCapture platformLog;
};

TEST_F(IOSProxyTest, GoodMessagesReachApp) {
    // The user id of 5000000000 does not fit in 32 bits and has to arrive whole. Missing numbers
    // arrive as 0, missing texts as none, and unknown keys are ignored. A plain integer text may
    // have blanks around it and one leading sign, so " \t-7 \n" gives -7.
    struct Case {
        const char* method;
        Text text;
        std::vector<std::string> delivered;  // after one OnUpdate
        std::function<void(App&)> check;
    } cases[] = {
        {"SetUserInfo",
         R"({"userId":5000000000,"nickName":"n","token":"t","signature":"s","time":9,"baseUrl":"u"})",
         {"user 5000000000 n t s 9 u"},
         [](App& app) { EXPECT_EQ(app.Token(), Text("t")); }},
        {"SetUserInfo", R"({"userId":1,"extra":[1,2]})", {"user 1 - - - 0 -"}, nullptr},
        {"SetGameInfo", R"({"engineVersion":3,"gameType":"moba"})", {},
         [](App& app) {
             EXPECT_EQ(app.EngineVersion(), 3);
             EXPECT_EQ(app.GameType(), Text("moba"));
         }},
        {"SetClientInfo", R"({"brand":"Acme"})", {},
         [](App& app) {
             // The host's text is kept as it came, next to the record read from it.
             EXPECT_EQ(app.apkSetClientinfo.Get(), Text(R"({"brand":"Acme"})"));
             EXPECT_EQ(app.ClientInfo()->brand(), Text("Acme"));
         }},
        {"SetGameActionTrigger", R"({"type":2,"_params":"x"})", {"action 2 x"}, nullptr},
        {"SetGameActionTrigger", R"({"type":1,"params":"x"})", {"action 1 -"}, nullptr},  // the key is _params
        {"SetRecordVideoResult", "3", {"video 3"}, nullptr},
        {"SetRecordVideoResult", " \t-7 \n", {"video -7"}, nullptr},
        {"SetRecordVideoResult", "+12", {"video 12"}, nullptr},
        {"SetRecordVideoResult", "-2147483648", {"video -2147483648"}, nullptr},
        {"SetServerAddressInfo", "any text {", {"server any text {"}, nullptr},
        {"SetServerAddressInfo", std::nullopt, {"server -"}, nullptr},
        {"SetRechargeResult", R"({"type":1,"result":-1,"productId":"gem"})", {"recharge 1 -1 gem"}, nullptr},
        {"SetAppCall", R"({"type":4,"msg":"m"})", {"call 4 m"}, nullptr},
        {"SetAppCall", "{}", {"call 0 -"}, nullptr},
    };
    for (const auto& c : cases) {
        App& app = Fresh();
        Send(c.method, c.text);
        // Recharge results, for one, wait in a queue until this call, so the log is compared only
        // after it.
        app.OnUpdate();
        // The comparison is exact, so the empty lists for SetGameInfo and SetClientInfo also show
        // that none of the recorder's callbacks ran.
        EXPECT_EQ(game.log, c.delivered) << c.method << " " << c.text.value_or("<none>");
        if (c.check) c.check(app);
    }
}

TEST_F(IOSProxyTest, SetPathStoresThePathsRaisesTheFlagsAndLogs) {
    App& app = App::Instance();
    // The two literals join into one JSON text. The first key is spelt the way the proxy reads it,
    // so do not correct it.
    std::string message = R"({"rootResPaht":"/r","commonZipPath":"/c.zip","gameResPath":"/g","gameZipPath":"/g.zip",)"
                          R"("gameMapResPath":"/m","gameMapZipPath":"/m.zip","zipPrefix":"p/"})";
    Send("SetPath", message);
    EXPECT_TRUE(app.isUpdatePath.load(std::memory_order_acquire));
    EXPECT_TRUE(app.IsRunByVelmora());
    EXPECT_EQ(app.RootResPath(), "/r");
    EXPECT_EQ(app.CommonZIpPath(), Text("/c.zip"));
    EXPECT_EQ(app.GameResPath(), Text("/g"));
    EXPECT_EQ(app.GameZipPath(), Text("/g.zip"));
    EXPECT_EQ(app.GameMapResPath(), Text("/m"));
    EXPECT_EQ(app.GameMapZipPath(), Text("/m.zip"));
    EXPECT_EQ(app.ZipPrefix(), Text("p/"));
    // Exactly one line is expected, at priority 4, with the host's text unchanged.
    EXPECT_THAT(platformLog.Lines(), ElementsAre(testfiles::PlatformLine{4, "SetPath => " + message}));
}

TEST_F(IOSProxyTest, OnlyTheMisspeltRootKeyFillsTheRoot) {
    App& app = App::Instance();
    // The properly spelt key counts as unknown, so no root is delivered. The message is still
    // accepted and raises the flag.
    Send("SetPath", R"({"rootResPath":"/r","zipPrefix":""})");
    EXPECT_TRUE(app.isUpdatePath.load());
    // The streaming assets folder set in SetUp stands in for the root, with a slash added at the
    // end.
    EXPECT_EQ(app.RootResPath(), "/bundle/Data/Raw/");
    // A key that is present with "" delivers an empty text, unlike the missing key below, which
    // delivers none.
    EXPECT_EQ(app.ZipPrefix(), Text(""));
    EXPECT_FALSE(app.GameResPath().has_value()) << "a key missing from the record delivers no text";
}

// A message takes effect as a whole or not at all. In {"type":1,"productId":7} the type is valid,
// yet nothing may be delivered because a later member is wrong.
TEST_F(IOSProxyTest, RefusedMessagesRaiseAndStoreOrQueueNothing) {
    struct Case {
        const char* method;
        Text text;
    } cases[] = {
        {"SetUserInfo", "not json"},
        {"SetUserInfo", "null"},
        {"SetUserInfo", "[1]"},
        {"SetUserInfo", R"({"userId":"5"})"},
        {"SetUserInfo", std::nullopt},
        {"SetGameInfo", R"({"engineVersion":1.5,"gameType":"g"})"},
        {"SetPath", R"({"rootResPaht":"/r")"},
        {"SetPath", R"({"rootResPaht":5})"},
        {"SetPath", std::nullopt},
        {"SetGameActionTrigger", R"({"type":"2"})"},
        {"SetGameActionTrigger", R"({"type":2.5})"},
        {"SetRecordVideoResult", "3.5"},
        {"SetRecordVideoResult", ""},
        {"SetRecordVideoResult", "  "},
        {"SetRecordVideoResult", "abc"},
        {"SetRecordVideoResult", "+"},
        {"SetRecordVideoResult", "+-1"},
        {"SetRecordVideoResult", "1 2"},
        {"SetRecordVideoResult", "0x10"},
        {"SetRecordVideoResult", "2147483648"},
        {"SetRecordVideoResult", "-2147483649"},
        {"SetRecordVideoResult", std::nullopt},
        {"SetRechargeResult", R"({"type":1,"result":99999999999})"},
        {"SetRechargeResult", R"({"type":1,"productId":7})"},
        {"SetAppCall", R"({"type":1,"msg":3})"},
    };
    for (const auto& c : cases) {
        App& app = Fresh();
        // The cases fail with different error types, so any exception will do here; the next test
        // names the types.
        EXPECT_ANY_THROW(Send(c.method, c.text)) << c.method << " " << c.text.value_or("<none>");
        // Pumping once after the refusal would bring out a result that had been queued before the
        // error was raised.
        app.OnUpdate();
        EXPECT_THAT(game.log, IsEmpty()) << c.method << " " << c.text.value_or("<none>");
        // These are the values of a new App, so any other value means that part of a refused
        // message was stored.
        EXPECT_EQ(app.UserId(), 0);
        EXPECT_EQ(app.EngineVersion(), 0);
        EXPECT_FALSE(app.isUpdatePath.load());
        EXPECT_FALSE(app.IsRunByVelmora());
    }
    // The refused SetPath texts are covered too, so the proxy must write its log line only after
    // the text has been read.
    EXPECT_THAT(platformLog.Lines(), IsEmpty());
}

TEST_F(IOSProxyTest, TheReadersOwnErrorsReachTheCaller) {
    EXPECT_THROW(Send("SetUserInfo", "{"), nlohmann::json::exception);
    EXPECT_THROW(Send("SetAppCall", R"({"msg":1})"), nlohmann::json::exception);
    // A text that is no integer and an integer too large for 32 bits raise different errors.
    EXPECT_THROW(Send("SetRecordVideoResult", "3.5"), InvalidDataError);
    // 4294967296 is two to the power of 32; simply cut down to 32 bits it would pass as 0.
    EXPECT_THROW(Send("SetRecordVideoResult", "4294967296"), OutOfRangeError);
    EXPECT_THROW(Send("SetRecordVideoResult", std::nullopt), NullArgumentError);
}

}  // namespace
