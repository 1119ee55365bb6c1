// App under host threads, without a JVM: these run under ThreadSanitizer,
// which the JVM tests cannot, and stand in for them there.
#include "shell/App.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine/Console.h"
#include "shell/PathDelivery.h"
#include "tests/shell/AppTestAccess.h"

namespace {

using Text = std::optional<std::string>;

// Both hooks touch state shared by the whole process. The console gets an empty printer before
// each test, and the App instance is dropped afterwards, so a listener that lived on one test's
// stack is not met again through App::Instance() in the next.
class AppThreadsTest : public ::testing::Test {
protected:
    void SetUp() override { engine::Console::SetPrinter({}); }
    void TearDown() override { AppTestAccess::Forget(); }
};

TEST_F(AppThreadsTest, ConcurrentFirstUsesCreateOneInstance) {
    for (int round = 0; round < 20; ++round) {
        // Dropping the instance first makes every round a new race to create it; otherwise only
        // the first round would test creation.
        AppTestAccess::Forget();
        std::vector<App*> seen(8, nullptr);
        std::vector<std::thread> users;
        // Each thread writes only its own element, with i captured by value, so the vector needs
        // no lock. The joins below make those writes visible to the checks.
        for (std::size_t i = 0; i < seen.size(); ++i) users.emplace_back([&, i] { seen[i] = &App::Instance(); });
        for (auto& u : users) u.join();
        for (App* app : seen) EXPECT_EQ(app, &App::Instance());
    }
}

TEST_F(AppThreadsTest, PathsAreSeenWithTheFlagThatPublishesThem) {
    for (int round = 0; round < 200; ++round) {
        App& app = AppTestAccess::Fresh();
        // The round number is part of every path, so round 7 expects "root7" and a value left over
        // from round 6 cannot pass.
        std::string tag = std::to_string(round);
        std::thread host([&] {
            shell_bridge::DeliverPaths(app, "root" + tag, "common" + tag, "game" + tag, "gamezip" + tag,
                                       "map" + tag, "mapzip" + tag, "prefix" + tag);
        });
        while (!app.isUpdatePath.load(std::memory_order_acquire)) std::this_thread::yield();
        // The getters run before host.join() on purpose. A join would itself order the host's
        // writes before these reads and hide a flag raised too early or without release ordering.
        EXPECT_TRUE(app.IsRunByVelmora());
        EXPECT_EQ(app.RootResPath(), "root" + tag);
        EXPECT_EQ(app.CommonZIpPath(), Text("common" + tag));
        EXPECT_EQ(app.GameResPath(), Text("game" + tag));
        EXPECT_EQ(app.GameZipPath(), Text("gamezip" + tag));
        EXPECT_EQ(app.GameMapResPath(), Text("map" + tag));
        EXPECT_EQ(app.GameMapZipPath(), Text("mapzip" + tag));
        EXPECT_EQ(app.ZipPrefix(), Text("prefix" + tag));
        EXPECT_EQ(app.BaseZipPath(), Text("")) << "no host call sets it";
        host.join();
    }
}

// There are no expectations here: the test passes when nothing crashes and ThreadSanitizer reports
// no race between the setters and the getters.
TEST_F(AppThreadsTest, HostThreadsStoreWhileTheMainThreadReads) {
    App& app = AppTestAccess::Fresh();
    std::atomic<bool> stop{false};
    std::thread host([&] {
        for (int i = 0; !stop; ++i) {
            std::string n = std::to_string(i);
            app.SetUserInfo(i, "nick" + n, "token" + n, "sig" + n, i, "url" + n);
            app.SetGameInfo(i, "type" + n);
            app.SetClientInfo(R"({"screen_width":)" + n + "}");
            app.SetServerAddressInfo("addr" + n);
        }
    });
    for (int i = 0; i < 2000; ++i) {
        (void)app.UserId();
        (void)app.NickName();
        (void)app.GameType();
        (void)app.ClientInfo();
        (void)app.apkSetClientinfo.Get();
        (void)app.ServerAddressInfo();
    }
    // The host loop ends only on this flag, so it must be set before the join.
    stop = true;
    host.join();
}

// The counter is atomic because the walk calls listeners on the host thread while the main thread
// is still running.
struct CountingUserListener : IUserInfoListener {
    std::atomic<int> calls{0};
    void SetUserInfo(int64_t, const Text&, const Text&, const Text&, int64_t, const Text&) override { ++calls; }
};

TEST_F(AppThreadsTest, RegistrationsDuringAHostThreadWalkNeverDisturbIt) {
    App& app = AppTestAccess::Fresh();
    CountingUserListener resident;
    // Listeners are registered by address, so this vector keeps its size for the whole test.
    std::vector<CountingUserListener> passing(8);
    app.AddUserInfoListener(&resident);
    std::atomic<bool> stop{false};
    std::atomic<int> walks{0};
    std::atomic<bool> walkFailed{false};
    std::thread host([&] {
        while (!stop) {
            try {
                app.SetUserInfo(1, "n", "t", "s", 2, "u");
                // Counted only when SetUserInfo returned normally. No OnUpdate runs in this test,
                // so each counted walk must have called the resident listener before returning.
                ++walks;
            } catch (const InvalidOperationError&) {
                walkFailed = true;
            }
        }
    });
    // The game registers and unregisters on the main thread meanwhile.
    while (walks < 2000) {
        for (auto& listener : passing) app.AddUserInfoListener(&listener);
        for (auto& listener : passing) app.RemoveUserInfoListener(&listener);
    }
    stop = true;
    host.join();
    EXPECT_FALSE(walkFailed) << "a change from another thread is no change during the walk";
    // Only the resident is compared: it was registered before the host started and is never
    // removed. How many walks meet the passing listeners depends on timing.
    EXPECT_EQ(resident.calls, walks.load());
}

// The map and the bool have no lock; they rely on results being delivered on the pumping thread
// alone. The type field carries the sender's number and so serves as the map key.
struct OrderRecorder : IRechargeListener {
    std::map<int32_t, std::vector<int32_t>> byThread;
    std::thread::id thread;
    bool otherThread = false;
    void OnRechargeResult(int32_t type, int32_t result, const Text&) override {
        if (std::this_thread::get_id() != thread) otherThread = true;
        byThread[type].push_back(result);
    }
};

TEST_F(AppThreadsTest, QueuedResultsFromManyThreadsArriveOnceAndInEachThreadsOrder) {
    App& app = AppTestAccess::Fresh();
    OrderRecorder recorder;
    recorder.thread = std::this_thread::get_id();
    app.AddRechargeListener(&recorder);
    constexpr int kThreads = 4, kEach = 1000;
    // A sender decrements this after its last result is queued, so zero means that nothing more
    // will arrive.
    std::atomic<int> running{kThreads};
    std::vector<std::thread> hosts;
    for (int t = 0; t < kThreads; ++t) {
        hosts.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) app.SetRechargeResult(t, i, "p");
            --running;
        });
    }
    while (running > 0) app.OnUpdate();
    // Results may be queued after the last pump in the loop but before the counter is seen at
    // zero; this extra pump delivers them.
    app.OnUpdate();
    for (auto& h : hosts) h.join();
    EXPECT_FALSE(recorder.otherThread) << "queued results reach listeners on the pumping thread";
    ASSERT_EQ(recorder.byThread.size(), static_cast<std::size_t>(kThreads));
    std::vector<int32_t> expected(kEach);
    for (int i = 0; i < kEach; ++i) expected[i] = i;
    // Comparing with 0 to 999 in order catches a lost, doubled or swapped result at once. No order
    // between different senders is expected.
    for (const auto& [thread, results] : recorder.byThread) EXPECT_EQ(results, expected) << "thread " << thread;
}

}  // namespace
