// The Android bridges against the reference Java host in a real JVM.
#include "shell/AndroidShell.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine/Console.h"
#include "platform/engine/Environment.h"
#include "platform/java/JavaBridge.h"
#include "shell/App.h"
#include "tests/shell/AppTestAccess.h"

namespace {

using javabridge::JavaClass;
using javabridge::JavaObject;
using Text = std::optional<std::string>;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Looks the class up by name at each use, so no Java handle outlives the test that asked for it.
JavaClass Host() { return JavaClass::ForName("com.velmorix.hearthkit.HostControl"); }

// What the host has received, one call a line: name|arg|arg...
std::vector<std::string> HostCalls() {
    // The host returns all its calls as one text with a line for each. A null or empty text gives
    // an empty list, since getline then finds no line.
    std::vector<std::string> calls;
    std::stringstream text(Host().CallStatic<Text>("calls").value_or(""));
    for (std::string line; std::getline(text, line);) calls.push_back(line);
    return calls;
}

// What the host's sending threads caught; waits for them.
std::string AwaitHostThreads() { return Host().CallStatic<Text>("awaitThreads").value_or(""); }

// The Java host keeps its state in one VM for the whole program, and App is a single shared
// object, so both would carry over from test to test. SetUp puts the environment, the host and App
// back to a known start, with Android as the platform. The App is built at the first
// App::Instance() in each test, which lets a test change the host beforehand.
class AndroidShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Environment::Reset();
        engine::Environment::SetPlatform(engine::Platform::Android);
        engine::Environment::SetStreamingAssetsFolder("/apk/assets");
        engine::Console::SetPrinter({});
        // Clears the recorded calls as well as the failures and missing objects an earlier test
        // asked for.
        Host().CallStatic("reset");
        AppTestAccess::Forget();
    }
    void TearDown() override {
        // Has to come first: a host thread that is still sending would otherwise call into an App
        // that is being forgotten.
        AwaitHostThreads();
        AppTestAccess::Forget();
        engine::Environment::Reset();
    }
};

TEST_F(AndroidShellTest, ConstructionAsksTheHostInOrder) {
    // Creating the App makes the first three host calls by itself. ShellInit then adds
    // GameHelper.init and onGetPath, and ShellInitDone adds onInitDone and onGetClientInfo, in
    // that order.
    App& app = App::Instance();
    EXPECT_THAT(HostCalls(), ElementsAre("AssetHelper.init", "GameHelper.instance", "GameHelper.getPellumListener"));
    app.ShellInit("GameManager");
    app.ShellInitDone();
    EXPECT_THAT(HostCalls(), ElementsAre("AssetHelper.init", "GameHelper.instance", "GameHelper.getPellumListener",
                                         "GameHelper.init|GameManager|callback", "onGetPath|callback",
                                         "onInitDone|callback", "onGetClientInfo|callback"));
}

TEST_F(AndroidShellTest, OutboundCallsCarryTheirValues) {
    App& app = App::Instance();
    app.ShellInit("GameManager");
    // Empties the host's record but leaves the App and its bridge as they are, so the list below
    // holds only the calls made from here on.
    Host().CallStatic("reset");
    // Asked before SetGameInfo, this sends the starting values: version 0 and an empty game type.
    app.CheckResources();
    // 1 << 40 is 1099511627776, which does not fit in 32 bits, so a version cut to an int on its
    // way to Java would show in the list.
    app.SetGameInfo(int64_t{1} << 40, "moba");
    app.CheckResources();
    // The missing value crosses as a Java null, which the host records as the word "null".
    app.DataReport("login", std::nullopt);
    app.VideoRecord(-2);
    app.CallApp(5, "share");
    // The first number goes to the host as it is. The product id and the activity id 7 are packed
    // into one JSON text, whose "params" is itself a list of key=value pairs joined by "&".
    EXPECT_TRUE(app.Recharge(3, "p1", 7, 3));
    EXPECT_THAT(HostCalls(),
                ElementsAre("onCheckResources|0|", "onCheckResources|1099511627776|moba", "onDataReport|login|null",
                            "onVideoRecord|-2", "onPellumCall|5|share",
                            R"(onRecharge|3|{"productId":"p1", "params":"enableSumRecharge=1&enableTimeRecharge=1&activityId=7&battlePassVersion=3"})"));
}

TEST_F(AndroidShellTest, WithoutAGameHelperEveryCallIsSkipped) {
    // Must come before App::Instance(), because the helper is fetched while the App is created.
    Host().CallStatic("dropGameHelper");
    App& app = App::Instance();
    app.ShellInit("GameManager");
    app.ShellInitDone();
    app.DataReport("a", "b");
    app.CheckResources();
    app.VideoRecord(1);
    app.CallApp(1, "x");
    // Recharge returns true even though no call reaches the host, so its result does not tell
    // whether a host took the request.
    EXPECT_TRUE(app.Recharge(1, "p", 1, 1));
    // The listener is obtained through the helper, so without a helper it is not even asked for.
    EXPECT_THAT(HostCalls(), ElementsAre("AssetHelper.init", "GameHelper.instance"));
}

TEST_F(AndroidShellTest, WithoutOnlyTheListenerInitStillReachesTheHelper) {
    // The listener is what receives onGetPath, onInitDone, onDataReport and the like. Without it
    // those calls are dropped quietly, while GameHelper.init goes to the helper itself and still
    // arrives.
    Host().CallStatic("dropListener");
    App& app = App::Instance();
    app.ShellInit("GameManager");
    app.ShellInitDone();
    app.DataReport("a", "b");
    app.VideoRecord(1);
    EXPECT_THAT(HostCalls(), ElementsAre("AssetHelper.init", "GameHelper.instance", "GameHelper.getPellumListener",
                                         "GameHelper.init|GameManager|callback"));
}

TEST_F(AndroidShellTest, PathsDeliveredInsideOnGetPathAreReadyWhenShellInitReturns) {
    // The seven texts are, in order, the root, the common zip, the game folder and its zip, the
    // map folder and its zip, and the zip prefix. The host hands them back from inside onGetPath,
    // on the same thread, so ShellInit is re-entered by the callback before it returns.
    Host().CallStatic("answerPathsAtOnce", "", "/d/common.zip", "/d/game", "/d/game.zip", "/d/map", "/d/map.zip", "");
    App& app = App::Instance();
    ASSERT_FALSE(app.isUpdatePath.load());
    app.ShellInit("GameManager");
    EXPECT_TRUE(app.isUpdatePath.load(std::memory_order_acquire));
    EXPECT_TRUE(app.IsRunByVelmora());
    EXPECT_EQ(app.RootResPath(), "/apk/assets/") << "an empty root stands for the streaming assets";
    EXPECT_EQ(app.CommonZIpPath(), Text("/d/common.zip"));
    EXPECT_EQ(app.GameResPath(), Text("/d/game"));
    EXPECT_EQ(app.GameZipPath(), Text("/d/game.zip"));
    EXPECT_EQ(app.GameMapResPath(), Text("/d/map"));
    EXPECT_EQ(app.GameMapZipPath(), Text("/d/map.zip"));
    // An empty prefix stays an empty text. Only the root gives emptiness a meaning of its own, and
    // a null String would be stored as no value at all.
    EXPECT_EQ(app.ZipPrefix(), Text(""));
}

TEST_F(AndroidShellTest, PathsFromAnotherJavaThreadAreSeenWithTheFlag) {
    // The same seven texts, but delivered by another Java thread, so ShellInit can return before
    // they arrive. The second one is null to show that a missing path is kept apart from an empty
    // one.
    Host().CallStatic("answerPathsLater", "/root", Text(), "/game", "/game.zip", "/map", "/map.zip", "assets/");
    App& app = App::Instance();
    app.ShellInit("GameManager");
    while (!app.isUpdatePath.load(std::memory_order_acquire)) std::this_thread::yield();
    // The paths are read only after the acquire load above has seen the flag set. Reading them
    // earlier could race with the host thread that is still storing them.
    EXPECT_EQ(app.RootResPath(), "/root");
    EXPECT_FALSE(app.CommonZIpPath().has_value()) << "a null String is stored as no text";
    EXPECT_EQ(app.GameResPath(), Text("/game"));
    EXPECT_EQ(app.GameMapZipPath(), Text("/map.zip"));
    EXPECT_EQ(app.ZipPrefix(), Text("assets/"));
    // An empty text means that no host thread caught an exception while delivering.
    EXPECT_EQ(AwaitHostThreads(), "");
}

struct Recorder : IUserInfoListener, IServerAddressInfoListener, IGameActionListener, IRecordVideoListener,
                  IAppCallListener, IRechargeListener {
    std::mutex mutex;
    std::vector<std::string> log;
    std::map<int32_t, std::vector<int32_t>> recharges;
    // Taken when the recorder is made, so a test has to create it on the thread that calls
    // OnUpdate.
    std::thread::id mainThread = std::this_thread::get_id();
    bool rechargeOffMain = false;
    bool throwOnUser = false;

    void Note(std::string line) {
        std::lock_guard lock(mutex);
        log.push_back(std::move(line));
    }
    void SetUserInfo(int64_t id, const Text& nick, const Text& token, const Text& sig, int64_t time,
                     const Text& url) override {
        // Thrown before anything is noted, so a refused user leaves no line in the log.
        if (throwOnUser) throw InvalidOperationError("the game refused the user");
        Note("user " + std::to_string(id) + " " + nick.value_or("-") + " " + token.value_or("-") + " " +
             sig.value_or("-") + " " + std::to_string(time) + " " + url.value_or("-") +
             (std::this_thread::get_id() == mainThread ? " on main" : " on host thread"));
    }
    void SetServerAddressInfo(const Text& info) override { Note("server " + info.value_or("<none>")); }
    void SetGameActionTrigger(GameActionType type, const Text& params) override {
        Note("action " + std::to_string(static_cast<int32_t>(type)) + " " + params.value_or("<none>"));
    }
    void OnRecordVideoResult(int32_t result) override { Note("video " + std::to_string(result)); }
    void OnAppCall(int32_t type, const Text& result) override {
        Note("call " + std::to_string(type) + " " + result.value_or("<none>"));
    }
    // Takes no lock, because results are expected only on the main thread from within OnUpdate. A
    // delivery from elsewhere sets rechargeOffMain, which the test checks at the end.
    void OnRechargeResult(int32_t type, int32_t result, const Text&) override {
        if (std::this_thread::get_id() != mainThread) rechargeOffMain = true;
        recharges[type].push_back(result);
    }
};

TEST_F(AndroidShellTest, HostThreadEventsReachTheGame) {
    App& app = App::Instance();
    app.ShellInit("GameManager");
    Recorder game;
    app.AddUserInfoListener(&game);
    app.AddServerAddressInfoListener(&game);
    app.AddGameActionListener(&game);
    app.AddRecordVideoListener(&game);
    app.AddAppCallListener(&game);

    // Each send runs on a host thread of its own: one at a time, so the
    // recorder is never written from two threads at once.
    Host().CallStatic("sendUserInfo", int64_t{9'000'000'000}, "nick", "tok", Text(), int64_t{77}, "https://h");
    ASSERT_EQ(AwaitHostThreads(), "");
    Host().CallStatic("sendServerAddress", Text());
    ASSERT_EQ(AwaitHostThreads(), "");
    // Neither this call nor the next writes to the recorder, so one wait for both is enough.
    Host().CallStatic("sendGameInfo", int64_t{12}, "moba");
    Host().CallStatic("sendClientInfo", R"({"brand":"Acme"})");
    ASSERT_EQ(AwaitHostThreads(), "");
    // User info and the server address reach their listeners at once, on the host's own thread and
    // without an OnUpdate.
    EXPECT_THAT(game.log, ElementsAre("user 9000000000 nick tok - 77 https://h on host thread", "server <none>"));
    EXPECT_EQ(app.EngineVersion(), 12);
    EXPECT_EQ(app.GameType(), Text("moba"));
    ASSERT_TRUE(app.ClientInfo());
    EXPECT_EQ(app.ClientInfo()->brand(), Text("Acme"));

    game.log.clear();
    // Actions, video results and app calls take the other way: they are queued and handed out by
    // OnUpdate. Waiting after each send fixes their order in the queue, so the log can be compared
    // exactly.
    Host().CallStatic("sendGameAction", int32_t{2}, "params");
    ASSERT_EQ(AwaitHostThreads(), "");
    Host().CallStatic("sendVideoResult", int32_t{3});
    ASSERT_EQ(AwaitHostThreads(), "");
    Host().CallStatic("sendAppCall", int32_t{4}, Text());
    ASSERT_EQ(AwaitHostThreads(), "");
    EXPECT_THAT(game.log, IsEmpty()) << "queued for the main thread";
    app.OnUpdate();
    EXPECT_THAT(game.log, ElementsAre("action 2 params", "video 3", "call 4 <none>"));
}

TEST_F(AndroidShellTest, AGameErrorPassesBackToTheHostsCall) {
    App& app = App::Instance();
    app.ShellInit("GameManager");
    Recorder game;
    game.throwOnUser = true;
    app.AddUserInfoListener(&game);
    Host().CallStatic("sendUserInfo", int64_t{1}, "n", "t", "s", int64_t{2}, "u");
    // The listener's C++ exception goes back through the callback as a Java RuntimeException with
    // the same message. The host's thread catches it, and awaitThreads returns its text.
    EXPECT_EQ(AwaitHostThreads(), "java.lang.RuntimeException: the game refused the user");
    // An error from the JSON parser takes the same way back, so not only the game's own exceptions
    // are passed on.
    Host().CallStatic("sendClientInfo", "{not json");
    EXPECT_THAT(AwaitHostThreads(), ::testing::StartsWith("java.lang.RuntimeException: [json.exception.parse_error"));
}

TEST_F(AndroidShellTest, PaymentResultsFromFourHostThreadsArriveOnceAndInOrder) {
    App& app = App::Instance();
    app.ShellInit("GameManager");
    Recorder game;
    app.AddRechargeListener(&game);
    constexpr int32_t kThreads = 4, kEach = 1000;
    // Starts four host threads that each send the results 0 to 999, with the number of the thread
    // as the type. The main thread keeps calling OnUpdate meanwhile, so queueing and draining
    // overlap.
    Host().CallStatic("sendRechargeResults", kThreads, kEach);
    while (Host().CallStatic<int32_t>("runningThreads") > 0) app.OnUpdate();
    // A thread can queue its last results after the final OnUpdate of the loop and end before the
    // count is read, so the queue is drained once more.
    app.OnUpdate();
    ASSERT_EQ(AwaitHostThreads(), "");
    EXPECT_FALSE(game.rechargeOffMain);
    ASSERT_EQ(game.recharges.size(), static_cast<std::size_t>(kThreads));
    std::vector<int32_t> expected(kEach);
    for (int i = 0; i < kEach; ++i) expected[i] = i;
    // Results of different threads may be mixed in any way, but each thread's own must read 0, 1,
    // 2 up to 999. Comparing whole lists finds a lost, a repeated and a misplaced result alike.
    for (const auto& [thread, results] : game.recharges) EXPECT_EQ(results, expected) << "host thread " << thread;
}

TEST_F(AndroidShellTest, AHostExceptionReachesTheCaller) {
    App& app = App::Instance();
    // Only the named host method throws; the calls made while the App is created still succeed.
    Host().CallStatic("failOn", "onDataReport");
    try {
        app.DataReport("a", "b");
        FAIL() << "the host's exception was lost";
    } catch (const JavaBridgeError& e) {
        EXPECT_STREQ(e.what(), "java.lang.IllegalStateException: host refused onDataReport");
    }
    app.VideoRecord(1);  // the bridge goes on working
    EXPECT_EQ(HostCalls().back(), "onVideoRecord|1");
}

TEST_F(AndroidShellTest, AFailedCreationIsTriedAgainAtTheNextUse) {
    Host().CallStatic("failOn", "GameHelper.instance");
    // The exception leaves App::Instance() without a finished App, so nothing half-built is kept
    // for the next caller.
    EXPECT_THROW(App::Instance(), JavaBridgeError);
    Host().CallStatic("reset");
    App& app = App::Instance();
    app.ShellInit("GameManager");
    // After the reset the list starts again at AssetHelper.init: the second attempt repeats the
    // whole creation instead of going on from the call that failed.
    EXPECT_THAT(HostCalls(), ElementsAre("AssetHelper.init", "GameHelper.instance", "GameHelper.getPellumListener",
                                         "GameHelper.init|GameManager|callback", "onGetPath|callback"));
}

TEST_F(AndroidShellTest, DicToJavaMapPutsIntsAndTextsEachIntoItsOwnMap) {
    AndroidShell shell;
    JavaObject ints = Host().CallStatic<JavaObject>("newIntMap");
    JavaObject texts = Host().CallStatic<JavaObject>("newTextMap");
    // Covers each way an entry can go: int32_t into the first map, std::string and const char*
    // into the second. The double, the empty value and the int64_t match neither and are left out
    // without an error.
    std::map<std::string, std::any> dic{
        {"a", int32_t{1}}, {"b", std::string("a")}, {"c", 2.5}, {"d", std::any()},
        {"e", int64_t{5}},  // a long is not an int: skipped
        {"f", static_cast<const char*>("chars")},
    };
    shell.dicToJavaMap(&dic, ints, texts);
    EXPECT_EQ(ints.Call<Text>("toString"), Text("{a=1}"));
    EXPECT_EQ(texts.Call<Text>("toString"), Text("{b=a, f=chars}"));
    // A null dictionary adds nothing and leaves the maps as they were.
    shell.dicToJavaMap(nullptr, ints, texts);
    EXPECT_EQ(ints.Call<Text>("toString"), Text("{a=1}"));
}

}  // namespace
