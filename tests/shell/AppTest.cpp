/*
 * Exercises the App facade that sits between a host application and the game. Incoming data takes
 * one of two paths: user and server address info are stored and handed to listeners inside the
 * setter, while recharge, game action, video and app call events wait in one queue until OnUpdate
 * drains it. Outgoing calls are forwarded to a Shell, if one was supplied. Recorder and
 * RecordingShell turn both directions into lines of text, so one assertion covers order and
 * arguments. App is a single instance, so the fixture makes a fresh one for each test and forgets
 * it afterwards.
 */
#include "shell/App.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/Console.h"
#include "platform/engine/Environment.h"
#include "tests/shell/AppTestAccess.h"

namespace {

using Text = std::optional<std::string>;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Records what reaches the host.
class RecordingShell : public Shell {
public:
    // Only a reference is kept, because App takes ownership of the shell while the test reads the
    // vector. The vector has to be alive whenever a call can arrive.
    explicit RecordingShell(std::vector<std::string>& calls) : calls_(calls) {}
    void Init(const Text& name) override { Add("Init", name.value_or("<none>")); }
    void InitDone() override { Add("InitDone"); }
    void DataReport(const Text& a, const Text& b) override { Add("DataReport", a.value_or("<none>"), b.value_or("<none>")); }
    void CheckResources(int64_t v, const Text& t) override {
        Add("CheckResources", std::to_string(v), t.value_or("<none>"));
    }
    void VideoRecord(int32_t type) override { Add("VideoRecord", std::to_string(type)); }
    void Recharge(int32_t type, const Text& tag) override { Add("Recharge", std::to_string(type), tag.value_or("<none>")); }
    void CallApp(int32_t type, const Text& msg) override { Add("CallApp", std::to_string(type), msg.value_or("<none>")); }

private:
    template <typename... Parts>
    void Add(std::string name, const Parts&... parts) {
        ((name += "|" + std::string(parts)), ...);
        calls_.push_back(name);
    }
    std::vector<std::string>& calls_;
};

// One listener of every kind that logs each delivery as text and may run an
// extra action during it.
struct Recorder : IUserInfoListener,
                  IGameActionListener,
                  IRecordVideoListener,
                  IServerAddressInfoListener,
                  IRechargeListener,
                  IAppCallListener {
    std::string name;
    std::vector<std::string>& log;
    std::function<void()> during;

    Recorder(std::string n, std::vector<std::string>& l) : name(std::move(n)), log(l) {}

    // The line is logged before the extra action runs, so a delivery shows up even when the action
    // throws, and an action can read the log to tell which delivery it is in.
    void Note(const std::string& what) {
        log.push_back(name + ":" + what);
        if (during) during();
    }
    // An absent text is logged as a dash, so a signature of none gives "nick tok - 99".
    void SetUserInfo(int64_t id, const Text& nick, const Text& token, const Text& sig, int64_t time,
                     const Text& url) override {
        Note("user " + std::to_string(id) + " " + nick.value_or("-") + " " + token.value_or("-") + " " +
             sig.value_or("-") + " " + std::to_string(time) + " " + url.value_or("-"));
    }
    void SetGameActionTrigger(GameActionType type, const Text& params) override {
        // The value is printed as a number, so one that matches no enumerator can still be
        // compared.
        Note("action " + std::to_string(static_cast<int32_t>(type)) + " " + params.value_or("-"));
    }
    void OnRecordVideoResult(int32_t result) override { Note("video " + std::to_string(result)); }
    void SetServerAddressInfo(const Text& result) override { Note("server " + result.value_or("-")); }
    void OnRechargeResult(int32_t type, int32_t result, const Text& product) override {
        Note("recharge " + std::to_string(type) + " " + std::to_string(result) + " " + product.value_or("-"));
    }
    void OnAppCall(int32_t type, const Text& result) override {
        Note("call " + std::to_string(type) + " " + result.value_or("-"));
    }
};

// One recorder goes into six separate listener sets, each through a different base class. App is
// given plain pointers, so a recorder must stay alive for as long as events may be delivered to
// it.
void RegisterAll(App& app, Recorder& r) {
    app.AddUserInfoListener(&r);
    app.AddGameActionListener(&r);
    app.AddRecordVideoListener(&r);
    app.AddServerAddressInfoListener(&r);
    app.AddRechargeListener(&r);
    app.AddAppCallListener(&r);
}

class AppTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Environment::Reset();
        engine::Environment::SetStreamingAssetsFolder("/pkg/streaming");
        engine::Console::Clear();
        engine::Console::SetPrinter({});
    }
    // Drops the instance, so that listeners and values of one test cannot reach the next.
    void TearDown() override { AppTestAccess::Forget(); }

    // Member initialisers run before SetUp, so this App exists before the streaming folder is set.
    // RootResPath still reports that folder, which means the fallback is worked out when it is
    // read.
    App& app = AppTestAccess::Fresh();
    std::vector<std::string> log;
};

// Most texts start present but empty, apkSetClientinfo starts with a fixed text, and the client
// info starts as no record at all. Code that tests has_value depends on these differences.
TEST_F(AppTest, StartsWithEmptyTextsAndTheStreamingRoot) {
    EXPECT_EQ(app.apkSetClientinfo.Get(), Text("i am empty"));
    EXPECT_EQ(app.RootResPath(), "/pkg/streaming/");
    for (const Text& text : {app.ZipPrefix(), app.BaseZipPath(), app.CommonZIpPath(), app.GameResPath(),
                             app.GameZipPath(), app.GameMapResPath(), app.GameMapZipPath(), app.NickName(),
                             app.Token(), app.Signature(), app.BaseUrl(), app.GameType(), app.ServerAddressInfo()}) {
        EXPECT_EQ(text, Text("")) << "texts start empty, not none";
    }
    EXPECT_EQ(app.UserId(), 0);
    EXPECT_EQ(app.EngineVersion(), 0);
    EXPECT_FALSE(app.ClientInfo().has_value());
    EXPECT_FALSE(app.IsRunByVelmora());
    EXPECT_FALSE(app.isUpdatePath.load());
}

// A stored text comes back exactly as given, with no slash added to "relative". Only the fallback
// is built, from the streaming folder plus a closing slash.
TEST_F(AppTest, RootResPathFallsBackToStreamingAssetsWhenNoneOrEmpty) {
    struct Case {
        Text stored;
        std::string read;
    } cases[] = {
        {Text("/data/game/"), "/data/game/"},
        {Text("relative"), "relative"},
        {Text(""), "/pkg/streaming/"},
        {std::nullopt, "/pkg/streaming/"},
    };
    for (const auto& c : cases) {
        app.RootResPath(c.stored);
        EXPECT_EQ(app.RootResPath(), c.read) << c.stored.value_or("<none>");
    }
}

TEST_F(AppTest, IsTheOneInstance) {
    EXPECT_EQ(&App::Instance(), &app);
    // After this the member app refers to the forgotten instance, so only the newly created one is
    // used.
    AppTestAccess::Forget();
    App& created = App::Instance();
    EXPECT_EQ(&App::Instance(), &created);
}

TEST_F(AppTest, SetClientInfoKeepsRawTextWritesConsoleAndParses) {
    app.SetClientInfo(R"({"brand":"Acme","screen_width":1080})");
    EXPECT_EQ(app.apkSetClientinfo.Get(), Text(R"({"brand":"Acme","screen_width":1080})"));
    EXPECT_THAT(engine::Console::Texts(engine::ConsoleKind::Info),
                ElementsAre(R"(SetClientInfo str:{"brand":"Acme","screen_width":1080})"));
    ASSERT_TRUE(app.ClientInfo());
    EXPECT_EQ(app.ClientInfo()->brand(), Text("Acme"));
    EXPECT_EQ(app.ClientInfo()->screen_width(), 1080);

    // A JSON null is valid input and replaces the earlier record with none, unlike a missing text,
    // which leaves the record alone.
    app.SetClientInfo("null");
    EXPECT_FALSE(app.ClientInfo().has_value()) << "JSON null parses to no record";
}

// With no text there is nothing to parse: the raw value becomes none and the console line ends
// after the colon, but the parsed record from the first call stays.
TEST_F(AppTest, SetClientInfoWithNoneKeepsTheRecord) {
    app.SetClientInfo(R"({"brand":"Acme"})");
    engine::Console::Clear();
    app.SetClientInfo(std::nullopt);
    EXPECT_FALSE(app.apkSetClientinfo.Get().has_value());
    EXPECT_THAT(engine::Console::Texts(engine::ConsoleKind::Info), ElementsAre("SetClientInfo str:"));
    ASSERT_TRUE(app.ClientInfo());
    EXPECT_EQ(app.ClientInfo()->brand(), Text("Acme"));
}

TEST_F(AppTest, RefusedClientInfoRaisesAndKeepsTheRecord) {
    app.SetClientInfo(R"({"brand":"Acme"})");
    // The first text is broken JSON, the second is well formed but holds a string where a number
    // belongs. Both errors derive from nlohmann::json::exception. The raw text and the console
    // line are already updated when parsing throws, whereas the record is replaced only after
    // parsing succeeds.
    for (const char* bad : {"{broken", R"({"screen_width":"wide"})"}) {
        engine::Console::Clear();
        EXPECT_THROW(app.SetClientInfo(bad), nlohmann::json::exception) << bad;
        EXPECT_EQ(app.apkSetClientinfo.Get(), Text(bad));
        EXPECT_THAT(engine::Console::Texts(engine::ConsoleKind::Info), ElementsAre(std::string("SetClientInfo str:") + bad));
        ASSERT_TRUE(app.ClientInfo());
        EXPECT_EQ(app.ClientInfo()->brand(), Text("Acme"));
    }
}

TEST_F(AppTest, UserAndServerInfoAreStoredThenDeliveredAtOnceInOrder) {
    Recorder a("a", log), b("b", log);
    RegisterAll(app, a);
    RegisterAll(app, b);
    RegisterAll(app, a);  // present already: held once
    // Reading the id from inside the delivery shows that the value is stored before the walk
    // begins. The extra line lands between the deliveries to a and b because they are called one
    // after the other within the setter.
    a.during = [&] { log.push_back("a saw user " + std::to_string(app.UserId())); };

    app.SetUserInfo(42, "nick", "tok", std::nullopt, 99, "https://h");
    EXPECT_THAT(log, ElementsAre("a:user 42 nick tok - 99 https://h", "a saw user 42",
                                 "b:user 42 nick tok - 99 https://h"));
    EXPECT_EQ(app.UserId(), 42);
    EXPECT_EQ(app.NickName(), Text("nick"));
    EXPECT_EQ(app.Token(), Text("tok"));
    EXPECT_FALSE(app.Signature().has_value());
    EXPECT_EQ(app.Timestamp(), 99);
    EXPECT_EQ(app.BaseUrl(), Text("https://h"));

    log.clear();
    // Without this, the second delivery would also log the line about the user id.
    a.during = nullptr;
    app.SetServerAddressInfo("10.0.0.1:9000");
    EXPECT_THAT(log, ElementsAre("a:server 10.0.0.1:9000", "b:server 10.0.0.1:9000"));
    EXPECT_EQ(app.ServerAddressInfo(), Text("10.0.0.1:9000"));
}

// An exception from a leaves the setter before b is reached, but the values were stored first and
// stay. The second setter still starts a normal walk, so a failed walk does not block later ones.
TEST_F(AppTest, AtOnceListenerErrorStopsTheWalkAfterStoring) {
    Recorder a("a", log), b("b", log);
    RegisterAll(app, a);
    RegisterAll(app, b);
    a.during = [] { throw std::runtime_error("listener failed"); };
    EXPECT_THROW(app.SetUserInfo(7, "n", "t", "s", 1, "u"), std::runtime_error);
    EXPECT_THROW(app.SetServerAddressInfo("addr"), std::runtime_error);
    EXPECT_THAT(log, ElementsAre("a:user 7 n t s 1 u", "a:server addr"));
    EXPECT_EQ(app.UserId(), 7);
    EXPECT_EQ(app.ServerAddressInfo(), Text("addr"));
}

// The four queued kinds share one queue: the events are mixed here and come out in the order they
// were set, not grouped by kind. The second OnUpdate delivers nothing because delivered events are
// used up.
TEST_F(AppTest, QueuedEventsWaitForOnUpdateAndArriveInOrder) {
    Recorder a("a", log);
    RegisterAll(app, a);
    app.SetRechargeResult(1, 0, "p1");
    app.SetGameActionTrigger(2, "update");  // no such GameActionType: passes through
    app.SetRecordVideoResult(-3);
    app.SetAppCall(4, std::nullopt);
    app.SetRechargeResult(1, 1, "p2");
    app.SetGameActionTrigger(1, std::nullopt);
    EXPECT_THAT(log, IsEmpty());
    app.OnUpdate();
    EXPECT_THAT(log, ElementsAre("a:recharge 1 0 p1", "a:action 2 update", "a:video -3", "a:call 4 -",
                                 "a:recharge 1 1 p2", "a:action 1 -"));
    log.clear();
    app.OnUpdate();
    EXPECT_THAT(log, IsEmpty());
}

// A queued event holds its data but not its listeners; they are looked up during OnUpdate. An
// event drained with nobody registered is gone, and one queued while early was registered goes to
// late, which took its place.
TEST_F(AppTest, QueuedEventReachesTheListenersOfDeliveryTime) {
    Recorder early("early", log), late("late", log);
    app.SetRechargeResult(1, 1, "lost");
    app.OnUpdate();  // consumed, reaches nobody
    app.AddRechargeListener(&early);
    app.SetRechargeResult(2, 2, "kept");
    app.RemoveRechargeListener(&early);
    app.AddRechargeListener(&late);
    app.OnUpdate();
    EXPECT_THAT(log, ElementsAre("late:recharge 2 2 kept"));
}

TEST_F(AppTest, OnUpdateRunsWhatIsQueuedDuringTheDrain) {
    Recorder a("a", log);
    RegisterAll(app, a);
    int chained = 0;
    a.during = [&] {
        // The increment happens before the call, so deliveries 0, 1 and 2 queue the values 1, 2
        // and 3. The fourth delivery finds chained at 3 and queues nothing, which ends the chain.
        // All four run within a single OnUpdate.
        if (chained++ < 3) app.SetAppCall(chained, "again");
    };
    app.SetAppCall(0, "first");
    app.OnUpdate();
    EXPECT_THAT(log, ElementsAre("a:call 0 first", "a:call 1 again", "a:call 2 again", "a:call 3 again"));
}

TEST_F(AppTest, QueuedListenerErrorEndsThePumpAndKeepsTheRest) {
    Recorder a("a", log);
    RegisterAll(app, a);
    a.during = [&] {
        // The delivery is already in the log at this point, so the size is 1 during the first
        // event only and the later ones pass.
        if (log.size() == 1) throw std::runtime_error("boom");
    };
    app.SetRecordVideoResult(1);
    app.SetRecordVideoResult(2);
    app.SetRecordVideoResult(3);
    // The event leaves the queue before its listener is called, so the failed one is not retried.
    // The two behind it stay queued for the next OnUpdate.
    EXPECT_THROW(app.OnUpdate(), std::runtime_error);
    EXPECT_THAT(log, ElementsAre("a:video 1"));
    app.OnUpdate();
    EXPECT_THAT(log, ElementsAre("a:video 1", "a:video 2", "a:video 3")) << "the failed one is used up";
}

// Two effects are told apart here: the first OnUpdate after Dispose shows that the queued events
// are gone, and the setters that follow show that the listener sets are empty. Stored values still
// change, and listeners can be registered again.
TEST_F(AppTest, DisposeEmptiesEverySetAndDropsTheQueue) {
    Recorder a("a", log);
    RegisterAll(app, a);
    app.SetUserInfo(1, "n", "t", "s", 2, "u");
    app.SetRechargeResult(1, 1, "p");
    app.SetGameActionTrigger(1, "x");
    log.clear();
    app.Dispose();
    app.OnUpdate();
    app.SetUserInfo(3, "n", "t", "s", 4, "u");
    app.SetServerAddressInfo("s");
    app.SetRecordVideoResult(1);
    app.SetAppCall(1, "c");
    app.OnUpdate();
    EXPECT_THAT(log, IsEmpty());
    EXPECT_EQ(app.UserId(), 3) << "values and the facade stay usable";

    RegisterAll(app, a);
    app.SetAppCall(5, "after");
    app.OnUpdate();
    EXPECT_THAT(log, ElementsAre("a:call 5 after"));
}

// While first handles an event, it changes a listener set. If the set being walked really changes,
// OnUpdate throws InvalidOperationError once first returns, so second gets nothing. Calls that
// leave that set as it was, such as adding a present listener or removing an absent one, do no
// harm, and neither does a change to another kind's set.
TEST_F(AppTest, ChangingTheWalkedSetFailsTheWalkAfterThatListener) {
    Recorder first("first", log), second("second", log), stranger("stranger", log);
    struct Case {
        const char* change;
        std::function<void()> act;
        bool fails;
    } cases[] = {
        {"add a new listener", [&] { app.AddRechargeListener(&stranger); }, true},
        {"remove the next listener", [&] { app.RemoveRechargeListener(&second); }, true},
        {"remove itself", [&] { app.RemoveRechargeListener(&first); }, true},
        {"add one already present", [&] { app.AddRechargeListener(&second); }, false},
        {"remove one that is absent", [&] { app.RemoveRechargeListener(&stranger); }, false},
        {"change another kind's set", [&] { app.AddAppCallListener(&stranger); }, false},
    };
    for (const auto& c : cases) {
        // A row may have added stranger, removed a listener or ended in an exception, so the sets
        // are emptied before first and second are registered again in that order.
        app.Dispose();
        log.clear();
        app.AddRechargeListener(&first);
        app.AddRechargeListener(&second);
        first.during = c.act;
        app.SetRechargeResult(1, 2, "p");
        if (c.fails) {
            EXPECT_THROW(app.OnUpdate(), InvalidOperationError) << c.change;
            EXPECT_THAT(log, ElementsAre("first:recharge 1 2 p")) << c.change;
        } else {
            EXPECT_NO_THROW(app.OnUpdate()) << c.change;
            EXPECT_THAT(log, ElementsAre("first:recharge 1 2 p", "second:recharge 1 2 p")) << c.change;
        }
    }
    first.during = nullptr;
}

// The rule for changed sets also holds for walks inside a setter: the error reaches the caller of
// SetUserInfo, but the id was stored beforehand.
TEST_F(AppTest, ChangingTheSetDuringAnAtOnceWalkFails) {
    Recorder first("first", log), second("second", log), stranger("stranger", log);
    app.AddUserInfoListener(&first);
    app.AddUserInfoListener(&second);
    first.during = [&] { app.AddUserInfoListener(&stranger); };
    EXPECT_THROW(app.SetUserInfo(1, "n", "t", "s", 2, "u"), InvalidOperationError);
    EXPECT_THAT(log, ElementsAre("first:user 1 n t s 2 u"));
    EXPECT_TRUE(app.UserId() == 1);
}

// Adding nullptr is an error for the caller, while removing it counts as removing a listener that
// is absent.
TEST_F(AppTest, NoListenerIsRefused) {
    EXPECT_THROW(app.AddUserInfoListener(nullptr), NullArgumentError);
    EXPECT_THROW(app.AddAppCallListener(nullptr), NullArgumentError);
    EXPECT_NO_THROW(app.RemoveRechargeListener(nullptr));
}

TEST_F(AppTest, OutboundCallsReachTheBridge) {
    std::vector<std::string> calls;
    // Replaces the fixture's instance with one that owns a shell, so the test goes through bridged
    // and not through app.
    App& bridged = AppTestAccess::Fresh(std::make_unique<RecordingShell>(calls));
    bridged.ShellInit("GameManager");
    bridged.CheckResources();  // before SetGameInfo: 0 and the empty text
    // Only stores the pair that the next CheckResources sends; it makes no call of its own, hence
    // no entry for it below.
    bridged.SetGameInfo(20240101, "moba");
    bridged.CheckResources();
    bridged.ShellInitDone();
    bridged.DataReport("login", std::nullopt);
    bridged.VideoRecord(2);
    bridged.CallApp(9, "share");
    // The product, the activity 7 and the season 3 do not travel as separate arguments. They are
    // written into the tag text, next to two fixed switches, and the shell receives just the type
    // and that text.
    EXPECT_TRUE(bridged.Recharge(3, "p1", 7, 3));
    EXPECT_THAT(calls, ElementsAre("Init|GameManager", "CheckResources|0|", "CheckResources|20240101|moba",
                                   "InitDone", "DataReport|login|<none>", "VideoRecord|2", "CallApp|9|share",
                                   R"(Recharge|3|{"productId":"p1", "params":"enableSumRecharge=1&enableTimeRecharge=1&activityId=7&battlePassVersion=3"})"));
}

// A product of none gives an empty productId, and numbers are written in plain decimal with their
// sign, checked up to both ends of the 32-bit range. The lowest value is spelled as a subtraction
// because 2147483648 does not fit an int literal.
TEST_F(AppTest, RechargeTagInsertsItsPartsUnchanged) {
    std::vector<std::string> calls;
    App& bridged = AppTestAccess::Fresh(std::make_unique<RecordingShell>(calls));
    struct Case {
        Text product;
        int32_t activity, season;
        std::string tag;
    } cases[] = {
        {Text("gem_60"), -5, 0,
         R"({"productId":"gem_60", "params":"enableSumRecharge=1&enableTimeRecharge=1&activityId=-5&battlePassVersion=0"})"},
        {std::nullopt, 2147483647, -2147483647 - 1,
         R"({"productId":"", "params":"enableSumRecharge=1&enableTimeRecharge=1&activityId=2147483647&battlePassVersion=-2147483648"})"},
        {Text(R"(a"b\c)"), 1, 2,
         R"({"productId":"a"b\c", "params":"enableSumRecharge=1&enableTimeRecharge=1&activityId=1&battlePassVersion=2"})"},
    };
    for (const auto& c : cases) {
        calls.clear();
        EXPECT_TRUE(bridged.Recharge(11, c.product, c.activity, c.season));
        EXPECT_THAT(calls, ElementsAre("Recharge|11|" + c.tag));
    }
}

// The fixture's App has no shell, and each outgoing call must cope with that. Recharge returns
// true here as well as with a shell, so its result does not tell whether a host received anything.
TEST_F(AppTest, WithoutABridgeOutboundCallsDoNothing) {
    app.ShellInit("GameManager");
    app.ShellInitDone();
    app.DataReport("a", "b");
    app.CheckResources();
    app.VideoRecord(1);
    app.CallApp(1, "x");
    EXPECT_TRUE(app.Recharge(1, "p1", 7, 3));
}

// Before this call the run flag is false, as the start test checks. The call raises that flag
// alone and leaves isUpdatePath as it was.
TEST_F(AppTest, OnFromPlatformInitRaisesRunByHost) {
    app.OnFromPlatformInit();
    EXPECT_TRUE(app.IsRunByVelmora());
    EXPECT_FALSE(app.isUpdatePath.load());
}

}  // namespace
