// App under host threads, without a JVM: these run under ThreadSanitizer,
// which the JVM tests cannot, and stand in for them there.
#include "shell/App.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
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

// Turns console printing off and drops the App after each test, so that no instance carries its
// listeners or values into the next.
class AppThreadsTest : public ::testing::Test {
protected:
    void SetUp() override { engine::Console::SetPrinter({}); }
    void TearDown() override { AppTestAccess::Forget(); }
};

TEST_F(AppThreadsTest, ConcurrentFirstUsesCreateOneInstance) {
    // The race for the first use is over quickly, so one round could miss it; each round starts
    // again with no instance.
    for (int round = 0; round < 20; ++round) {
        AppTestAccess::Forget();
        // Each thread writes only its own element, so the vector needs no lock. An element left
        // null would fail the comparison below.
        std::vector<App*> seen(8, nullptr);
        std::vector<std::thread> users;
        for (std::size_t i = 0; i < seen.size(); ++i) users.emplace_back([&, i] { seen[i] = &App::Instance(); });
        for (auto& u : users) u.join();
        for (App* app : seen) EXPECT_EQ(app, &App::Instance());
    }
}

TEST_F(AppThreadsTest, PathsAreSeenWithTheFlagThatPublishesThem) {
    for (int round = 0; round < 200; ++round) {
        App& app = AppTestAccess::Fresh();
        // A new tag each round, so that a value left from an earlier round cannot pass for the
        // current one.
        std::string tag = std::to_string(round);
        std::thread host([&] {
            shell_bridge::DeliverPaths(app, "root" + tag, "common" + tag, "game" + tag, "gamezip" + tag,
                                       "map" + tag, "mapzip" + tag, "prefix" + tag);
        });
        while (!app.isUpdatePath.load(std::memory_order_acquire)) std::this_thread::yield();
        // The acquire load above is the only thing ordering these reads after the host's writes.
        // The host is joined last on purpose: a join before the reads would order them too and
        // hide a flag published too early.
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

// Expects no particular values: what counts is that reading while a host thread stores is free of
// data races, which ThreadSanitizer reports.
TEST_F(AppThreadsTest, HostThreadsStoreWhileTheMainThreadReads) {
    App& app = AppTestAccess::Fresh();
    std::atomic<bool> stop{false};
    std::thread host([&] {
        for (int i = 0; !stop; ++i) {
            std::string n = std::to_string(i);
            app.SetUserInfo(i, "nick" + n, "token" + n, "sig" + n, i, "url" + n);
            app.SetGameInfo(i, "type" + n);
            // Builds a small JSON object with a changing number, such as {"screen_width":7}, so
            // the stored text differs from one pass to the next.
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
    stop = true;
    host.join();
}

// The count is atomic because the calls come on the host's thread while the test's thread may read
// it.
struct CountingUserListener : IUserInfoListener {
    std::atomic<int> calls{0};
    void SetUserInfo(int64_t, const Text&, const Text&, const Text&, int64_t, const Text&) override { ++calls; }
};

TEST_F(AppThreadsTest, RegistrationsDuringAHostThreadWalkNeverDisturbIt) {
    App& app = AppTestAccess::Fresh();
    // Registered throughout, so each completed walk must reach it exactly once, however the other
    // listeners come and go.
    CountingUserListener resident;
    std::vector<CountingUserListener> passing(8);
    app.AddUserInfoListener(&resident);
    std::atomic<bool> stop{false};
    std::atomic<int> walks{0};
    std::atomic<bool> walkFailed{false};
    std::thread host([&] {
        while (!stop) {
            try {
                app.SetUserInfo(1, "n", "t", "s", 2, "u");
                // Counted only after the call has returned, so a walk that threw is left out and
                // would show up in walkFailed.
                ++walks;
            } catch (const InvalidOperationError&) {
                walkFailed = true;
            }
        }
    });
    // The game registers and unregisters on the main thread meanwhile.
    while (walks < 2000) {
        // The whole group is added and removed again and again, so that the list changes at many
        // different points of the host's walks.
        for (auto& listener : passing) app.AddUserInfoListener(&listener);
        for (auto& listener : passing) app.RemoveUserInfoListener(&listener);
    }
    stop = true;
    host.join();
    EXPECT_FALSE(walkFailed) << "a change from another thread is no change during the walk";
    // Compared after the join, when neither count can change any more.
    EXPECT_EQ(resident.calls, walks.load());
}

// A listener on the heap that the test frees as soon as it is retired; one
// called after that is a use after free, which AddressSanitizer reports, and
// a call that begins after its retirement is also counted by number.
struct NumberedListener : IUserInfoListener {
    int number;
    // Shared by the listeners of a case and owned by the test, so the record of late calls
    // outlives each freed listener.
    std::atomic<int>& retiredUpTo;
    std::atomic<int>& lateCalls;
    std::atomic<int> calls{0};
    NumberedListener(int n, std::atomic<int>& retired, std::atomic<int>& late)
        : number(n), retiredUpTo(retired), lateCalls(late) {}
    void SetUserInfo(int64_t, const Text&, const Text&, const Text&, int64_t, const Text&) override {
        // Checked on entry and again before leaving: the first catches a call begun after the
        // retirement, the second one still running when the retirement returned.
        if (number <= retiredUpTo.load()) ++lateCalls;
        ++calls;
        std::this_thread::yield();  // stays inside the call a little longer
        if (number <= retiredUpTo.load()) ++lateCalls;
    }
};

TEST_F(AppThreadsTest, ARetiredListenerIsNeverCalledAgainSoItsOwnerMayFreeItAtOnce) {
    struct Case {
        const char* name;
        // The two ways to retire a listener: taking it off by itself, or disposing of the App's
        // registrations as a whole.
        std::function<void(App&, IUserInfoListener*)> retire;
    };
    const Case cases[] = {
        {"removed", [](App& app, IUserInfoListener* listener) { app.RemoveUserInfoListener(listener); }},
        {"disposed", [](App& app, IUserInfoListener*) { app.Dispose(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        App& app = AppTestAccess::Fresh();
        std::atomic<int> retiredUpTo{0};
        std::atomic<int> lateCalls{0};
        CountingUserListener first;
        std::atomic<bool> stop{false};
        std::thread host([&] {
            while (!stop) app.SetUserInfo(1, "n", "t", "s", 2, "u");
        });
        for (int round = 1; round <= 300; ++round) {
            // Registered in each round because Dispose, in the second case, takes this listener
            // off along with the other.
            app.AddUserInfoListener(&first);
            auto* second = new NumberedListener(round, retiredUpTo, lateCalls);
            app.AddUserInfoListener(second);
            // Retire it while a host walk is delivering to it.
            while (second->calls == 0) std::this_thread::yield();
            c.retire(app, second);
            // Set only once the retirement has returned. Any earlier, a call that the retirement
            // is still waiting for would be counted as late. The delete follows at once, with no
            // grace period.
            retiredUpTo = round;
            delete second;
        }
        stop = true;
        // The host may still be calling first, a local of this loop, so it has to end before the
        // case does.
        host.join();
        EXPECT_EQ(lateCalls.load(), 0);
    }
}

// Runs body on a thread of its own; false when it has not ended within a
// few seconds (a deadlock), so the test reports instead of hanging. The
// stuck thread is then left behind.
bool EndsInTime(std::function<void()> body) {
    // Shared ownership, because a stuck runner keeps using the flag after this function has
    // returned.
    auto ended = std::make_shared<std::atomic<bool>>(false);
    std::thread runner([body = std::move(body), ended] {
        body();
        *ended = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!*ended && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!*ended) {
        // Joining would hang the test, and destroying a thread that is still joinable ends the
        // process, so the thread is let go.
        runner.detach();
        return false;
    }
    // Returns at once, as the body is done. The join also lets the caller read plain variables the
    // body wrote, such as a bool without a lock.
    runner.join();
    return true;
}

// Runs a chosen action from inside a delivery, after counting the call. The action is a plain
// member without a lock, so tests replace it only while no walk is under way.
struct ActingUserListener : IUserInfoListener {
    std::function<void()> during = [] {};
    std::atomic<int> calls{0};
    void SetUserInfo(int64_t, const Text&, const Text&, const Text&, int64_t, const Text&) override {
        ++calls;
        during();
    }
};

TEST_F(AppThreadsTest, ARemovalFromInsideAHostDeliveryFailsThatWalkWithoutWaitingForIt) {
    App& app = AppTestAccess::Fresh();
    ActingUserListener first, second;
    struct Case {
        const char* name;
        IUserInfoListener* removed;
    };
    const Case cases[] = {{"the next listener", &second}, {"itself", &first}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops what the previous case left registered, so both listeners are added afresh and in
        // the same order.
        app.Dispose();
        first.calls = 0;
        second.calls = 0;
        app.AddUserInfoListener(&first);
        app.AddUserInfoListener(&second);
        // Runs on the thread that is doing the walk. If the removal waited for that walk to end,
        // the thread would wait for itself.
        first.during = [&] { app.RemoveUserInfoListener(c.removed); };
        bool failed = false;
        ASSERT_TRUE(EndsInTime([&] {
            try {
                app.SetUserInfo(1, "n", "t", "s", 2, "u");
            } catch (const InvalidOperationError&) {
                failed = true;
            }
        })) << "the removal waited for the walk it was made from";
        // The change shows once the first listener returns: the walk ends with an exception, and
        // the second listener is not reached in either case.
        EXPECT_TRUE(failed);
        EXPECT_EQ(first.calls, 1);
        EXPECT_EQ(second.calls, 0);
        // Without this the next walk would remove a listener again and fail as well.
        first.during = [] {};
        app.SetUserInfo(1, "n", "t", "s", 2, "u");
        // One call from the failed walk plus one from this walk, whichever listener remained.
        EXPECT_EQ(first.calls + second.calls, 2) << "the one left is called once more";
    }
}

TEST_F(AppThreadsTest, ARemovalOnTheMainThreadWaitsForTheHostsCallInProgress) {
    App& app = AppTestAccess::Fresh();
    ActingUserListener listener;
    // Signals in both directions: inside tells the test that the listener has been entered,
    // release lets the listener leave.
    std::atomic<bool> inside{false}, release{false};
    listener.during = [&] {
        inside = true;
        while (!release) std::this_thread::yield();
    };
    app.AddUserInfoListener(&listener);
    std::thread host([&] { app.SetUserInfo(1, "n", "t", "s", 2, "u"); });
    while (!inside) std::this_thread::yield();

    std::atomic<bool> removed{false};
    // On a thread of its own, because the removal is expected to block until the test releases the
    // listener.
    std::thread remover([&] {
        app.RemoveUserInfoListener(&listener);
        removed = true;
    });
    // Gives a removal that does not wait the time to return and be noticed.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(removed) << "the removal returned while the listener was still being called";
    // Both threads hang on this: the host's call can now return, and then the removal can.
    release = true;
    remover.join();
    host.join();
    EXPECT_TRUE(removed);
    // The action no longer blocks, as release stays true. The count of 1 shows that the removed
    // listener was not called a second time.
    app.SetUserInfo(1, "n", "t", "s", 2, "u");
    EXPECT_EQ(listener.calls, 1);
}

// The recharge type carries the number of the sending thread and the result its running number, so
// the order can be checked for each sender. The map has no lock, as deliveries are expected on the
// pumping thread alone; a call from elsewhere sets otherThread.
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
    // Stored before the recorder is registered, so the first delivery already has a thread to
    // compare with.
    recorder.thread = std::this_thread::get_id();
    app.AddRechargeListener(&recorder);
    constexpr int kThreads = 4, kEach = 1000;
    std::atomic<int> running{kThreads};
    std::vector<std::thread> hosts;
    for (int t = 0; t < kThreads; ++t) {
        hosts.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) app.SetRechargeResult(t, i, "p");
            // Counted down after the thread's last result, so at 0 all results have been handed
            // over.
            --running;
        });
    }
    while (running > 0) app.OnUpdate();
    // Picks up results that came in after the loop's last pump but before it saw the count reach
    // 0.
    app.OnUpdate();
    for (auto& h : hosts) h.join();
    EXPECT_FALSE(recorder.otherThread) << "queued results reach listeners on the pumping thread";
    ASSERT_EQ(recorder.byThread.size(), static_cast<std::size_t>(kThreads));
    // Comparing with 0 to 999 in order catches a lost, a repeated and a misplaced result at once.
    std::vector<int32_t> expected(kEach);
    for (int i = 0; i < kEach; ++i) expected[i] = i;
    for (const auto& [thread, results] : recorder.byThread) EXPECT_EQ(results, expected) << "thread " << thread;
}

}  // namespace
