/*
 * Drives a manager that takes tasks through two threads and checks where, how often and in what
 * order their steps run. A task given to AddTask has OnProcess called on one worker thread, and
 * once that answers true, OnUpdate on the calling thread runs OnRespond and then OnFinally. A
 * false answer from either of the first two steps means the task is asked again later, while an
 * exception drops it and is logged. The tests play the main thread: they wait on atomic counters
 * in the probes for the worker's part and call OnUpdate by hand. Each test has a manager of its
 * own, which replaces the shared instance and is destroyed in TearDown.
 */
#include "shell/ThreadManager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "shell/Log.h"
#include "tests/shell/PlatformLog.h"

namespace Velmora {

// Swaps the shared manager for a test's own. It stands in Velmora itself, since a class in the
// unnamed namespace below would be a different one, local to this file.
class ThreadManagerTestAccess {
public:
    // The new manager is handed over to Helper, so the caller gets a reference and must not delete
    // it. The reference is good until the next Fresh or Forget.
    static ThreadManager& Fresh() {
        auto* manager = new ThreadManager();
        ThreadManager::Helper::Replace(manager);
        return *manager;
    }
    // Destroys the current manager without putting a new one in its place. The "Destruction" case
    // below relies on this to run the destructor at a chosen moment.
    static void Forget() { ThreadManager::Helper::Replace(nullptr); }
};

namespace {

using ::testing::ElementsAre;

// Polls about once a millisecond and gives up after ten seconds, so a worker that never gets there
// fails the test instead of hanging it. The condition is tried before the clock, so one that
// already holds returns at once.
bool WaitUntil(const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

std::string CurrentThreadName() {
    char name[32] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    return name;
}

// A task whose three steps count their calls and answer as told.
struct Probe : ILoadListener {
    // These three are plain functions read by the manager's threads, so a test sets them before it
    // adds the probe.
    std::function<bool(int)> process = [](int) { return true; };  // gets the call number, from 1
    std::function<bool(int)> respond = [](int) { return true; };
    std::function<void()> finally = [] {};
    // The counters are atomic because the worker changes them while the test's thread polls them.
    std::atomic<int> processed{0};
    std::atomic<int> responded{0};
    std::atomic<int> finished{0};
    // True once OnProcess has answered true; a step that answers false or throws leaves it false.
    // It is written after workerName and workerThread, which are not atomic, so a test may read
    // those two once it has seen this flag.
    std::atomic<bool> processDone{false};
    std::string workerName;
    std::thread::id workerThread;

    bool OnProcess() override {
        workerName = CurrentThreadName();
        workerThread = std::this_thread::get_id();
        // Counts before calling, so the first call receives 1 and a step that throws is still
        // counted.
        bool answer = process(++processed);
        processDone = answer;
        return answer;
    }
    bool OnRespond() override { return respond(++responded); }
    // Counted before the callback for the same reason: a finally that throws leaves finished at 1,
    // which the failure test below expects.
    void OnFinally() override {
        ++finished;
        finally();
    }
};

class ThreadManagerTest : public ::testing::Test {
protected:
    // Runs before the fixture's members are destroyed, so the manager and its worker are gone
    // while platformLog is still there to take a last line.
    void TearDown() override { ThreadManagerTestAccess::Forget(); }

    // Waits until the worker has handed every probe to the main thread.
    bool AllProcessed(const std::vector<std::shared_ptr<Probe>>& probes) {
        return WaitUntil([&] {
            for (const auto& p : probes) {
                if (!p->processDone) return false;
            }
            return true;
        });
    }

    std::vector<std::shared_ptr<Probe>> Probes(int count) {
        std::vector<std::shared_ptr<Probe>> probes;
        for (int i = 0; i < count; ++i) probes.push_back(std::make_shared<Probe>());
        return probes;
    }

    // Bound to the instance made for this test; it must not be used after Forget or another Fresh.
    ThreadManager& manager = ThreadManagerTestAccess::Fresh();
    testfiles::PlatformLogCapture platformLog;
};

TEST_F(ThreadManagerTest, ProcessesOnTheNamedWorkerAndRespondsOnTheMainThread) {
    auto probe = std::make_shared<Probe>();
    auto mainThread = std::this_thread::get_id();
    std::thread::id finallyThread;
    probe->finally = [&] { finallyThread = std::this_thread::get_id(); };
    manager.AddTask(probe);
    manager.OnUpdate();
    EXPECT_EQ(probe->processed, 0) << "nothing runs before Start";
    manager.Start();
    ASSERT_TRUE(AllProcessed({probe}));
    EXPECT_EQ(probe->workerName, "PellumIoThread");
    EXPECT_NE(probe->workerThread, mainThread);
    EXPECT_EQ(probe->responded, 0) << "results wait for the main thread's step";
    manager.OnUpdate();
    EXPECT_EQ(probe->responded, 1);
    EXPECT_EQ(probe->finished, 1);
    EXPECT_EQ(finallyThread, mainThread);
    // A further step finds nothing queued, so a finished task is not finished a second time.
    manager.OnUpdate();
    EXPECT_EQ(probe->finished, 1);
}

TEST_F(ThreadManagerTest, AWorkerStepAnsweringFalseIsRetriedLater) {
    auto probe = std::make_shared<Probe>();
    // Calls 1 and 2 answer false and call 3 answers true, so the worker stops asking at a count of
    // exactly 3.
    probe->process = [](int call) { return call == 3; };
    manager.AddTask(probe);
    manager.Start();
    ASSERT_TRUE(AllProcessed({probe}));
    EXPECT_EQ(probe->processed, 3);
    manager.OnUpdate();
    EXPECT_EQ(probe->finished, 1);
}

TEST_F(ThreadManagerTest, AtMostTwentyTasksPerUpdate) {
    auto probes = Probes(25);
    for (auto& p : probes) manager.AddTask(p);
    manager.Start();
    ASSERT_TRUE(AllProcessed(probes));
    manager.OnUpdate();
    // The first call takes probes 0 to 19 and leaves 20 to 24, which also shows that tasks are
    // answered in the order they were added.
    for (int i = 0; i < 25; ++i) EXPECT_EQ(probes[i]->finished, i < 20 ? 1 : 0) << i;
    manager.OnUpdate();
    for (const auto& p : probes) EXPECT_EQ(p->finished, 1);
}

TEST_F(ThreadManagerTest, ARespondAnsweringFalseIsAskedAgainOnlyInALaterUpdate) {
    auto waiting = std::make_shared<Probe>();
    auto ready = std::make_shared<Probe>();
    // One question per update: the first two answer false, and the third answers true and leads to
    // OnFinally in the same call.
    waiting->respond = [](int call) { return call == 3; };
    manager.AddTask(waiting);
    manager.AddTask(ready);
    manager.Start();
    ASSERT_TRUE(AllProcessed({waiting, ready}));
    manager.OnUpdate();
    EXPECT_EQ(waiting->responded, 1) << "not asked twice in one call, though only two tasks were handled";
    EXPECT_EQ(ready->finished, 1);
    manager.OnUpdate();
    EXPECT_EQ(waiting->responded, 2);
    manager.OnUpdate();
    EXPECT_EQ(waiting->responded, 3);
    EXPECT_EQ(waiting->finished, 1);
}

TEST_F(ThreadManagerTest, AFullUpdateLeavesTheRetriesForACallThatFindsTheQueueEmpty) {
    auto waiting = std::make_shared<Probe>();
    waiting->respond = [](int call) { return call == 2; };
    manager.AddTask(waiting);
    // With waiting this makes 41 tasks: two full calls of 20 and one left over. Both of the first
    // two calls thus end at the cap and not at an empty queue, which is what holds the retry back.
    auto rest = Probes(40);
    for (auto& p : rest) manager.AddTask(p);
    manager.Start();
    std::vector<std::shared_ptr<Probe>> all = rest;
    all.push_back(waiting);
    ASSERT_TRUE(AllProcessed(all));
    manager.OnUpdate();  // waiting answers false, then 19 of the rest
    manager.OnUpdate();  // 20 more of the rest; the queue is not seen empty
    EXPECT_EQ(waiting->responded, 1);
    manager.OnUpdate();  // the last one, then the queue runs dry: the retry moves back
    EXPECT_EQ(waiting->responded, 1);
    manager.OnUpdate();
    EXPECT_EQ(waiting->responded, 2);
    EXPECT_EQ(waiting->finished, 1);
    for (const auto& p : rest) EXPECT_EQ(p->finished, 1);
}

TEST_F(ThreadManagerTest, AMainThreadFailureIsLoggedAndDropsThatTaskForThisCall) {
    auto failing = std::make_shared<Probe>();
    auto failingFinally = std::make_shared<Probe>();
    auto after = std::make_shared<Probe>();
    failing->respond = [](int) -> bool { throw std::runtime_error("respond broke"); };
    failingFinally->finally = [] { throw std::runtime_error("finally broke"); };
    // The order matters, since a failure ends its OnUpdate call: the first call ends at failing,
    // the second at failingFinally, and only the third reaches after.
    for (auto& p : {failing, failingFinally, after}) manager.AddTask(p);
    manager.Start();
    ASSERT_TRUE(AllProcessed({failing, failingFinally, after}));

    manager.OnUpdate();
    EXPECT_EQ(failingFinally->responded, 0) << "the call ends at the failure";
    manager.OnUpdate();
    EXPECT_EQ(after->responded, 0);
    manager.OnUpdate();
    EXPECT_EQ(after->finished, 1);
    manager.OnUpdate();
    EXPECT_EQ(failing->responded, 1) << "a failed task is not asked again";
    EXPECT_EQ(failingFinally->finished, 1);
    EXPECT_THAT(platformLog.Lines(),
                ElementsAre(testfiles::PlatformLine{6, "Exception at ThreadManager.OnUpdate() : respond broke"},
                            testfiles::PlatformLine{6, "Exception at ThreadManager.OnUpdate() : finally broke"}));
}

TEST_F(ThreadManagerTest, AWorkerFailureIsLoggedAndTheWorkerGoesOn) {
    auto failing = std::make_shared<Probe>();
    failing->process = [](int) -> bool { throw std::runtime_error("disk gone"); };
    auto after = std::make_shared<Probe>();
    std::vector<std::string> hooked;
    std::mutex hookedMutex;
    // The hook runs on the worker thread, so the list it fills is guarded by a mutex.
    Log::onError = [&](const std::string& text) {
        std::lock_guard lock(hookedMutex);
        hooked.push_back(text);
    };
    manager.AddTask(failing);
    // AddTask takes a null without complaint; it is the worker that reports it and moves on.
    manager.AddTask(nullptr);
    manager.AddTask(after);
    manager.Start();
    ASSERT_TRUE(AllProcessed({after}));
    // Cleared before hooked and its mutex go out of scope, because the hook refers to both. The
    // tasks run in order, so by the time after is processed both failures have been logged.
    Log::onError = nullptr;
    EXPECT_EQ(failing->processed, 1) << "a failed task is dropped, not retried";
    manager.OnUpdate();
    EXPECT_EQ(after->finished, 1);
    EXPECT_EQ(failing->responded, 0);
    std::lock_guard lock(hookedMutex);
    EXPECT_THAT(hooked, ElementsAre("Exception at ThreadManager.OnProcess() : disk gone",
                                    "Exception at ThreadManager.OnProcess() : the task is null"));
}

TEST_F(ThreadManagerTest, AWorkerSurvivesALoggingHookThatRaises) {
    auto failing = std::make_shared<Probe>();
    failing->process = [](int) -> bool { throw std::runtime_error("disk gone"); };
    auto after = std::make_shared<Probe>();
    // An exception from a hook leaves Log::Error and so arises while the worker is already dealing
    // with the task's failure. If it escaped the thread's function, std::terminate would end the
    // process.
    Log::onError = [](const std::string&) { throw std::runtime_error("hook broke"); };
    manager.AddTask(failing);
    manager.AddTask(after);
    manager.Start();
    // The result is kept and checked only after the hook is cleared. An ASSERT here would return
    // on a timeout and leave the raising hook installed for later tests.
    bool processed = AllProcessed({after});
    Log::onError = nullptr;
    EXPECT_TRUE(processed);
}

TEST_F(ThreadManagerTest, ASecondStartKeepsTheOneWorker) {
    auto first = std::make_shared<Probe>();
    auto second = std::make_shared<Probe>();
    manager.Start();
    manager.AddTask(first);
    ASSERT_TRUE(AllProcessed({first}));
    manager.Start();
    manager.AddTask(second);
    ASSERT_TRUE(AllProcessed({second}));
    EXPECT_EQ(first->workerThread, second->workerThread);
}

TEST_F(ThreadManagerTest, ShutdownWithoutStartDoesNothing) {
    auto probe = std::make_shared<Probe>();
    manager.AddTask(probe);
    // With no worker running, Shutdown leaves the queue as it is; the next test shows that
    // stopping a running worker empties it.
    manager.Shutdown();
    manager.Start();
    ASSERT_TRUE(AllProcessed({probe})) << "the task queued before stays queued";
}

TEST_F(ThreadManagerTest, ShutdownDropsEveryTaskWithoutCallingIt) {
    // One task in each queue: one the worker keeps retrying, one whose
    // OnRespond asked to wait, one whose result nobody has taken yet.
    auto retrying = std::make_shared<Probe>();
    retrying->process = [](int) { return false; };
    auto respondLater = std::make_shared<Probe>();
    respondLater->respond = [](int) { return false; };
    auto unanswered = std::make_shared<Probe>();
    manager.AddTask(retrying);
    manager.AddTask(respondLater);
    manager.Start();
    ASSERT_TRUE(AllProcessed({respondLater}));
    // Moves respondLater among the tasks waiting to be asked again. unanswered is added only after
    // this call, so no update ever takes its result.
    manager.OnUpdate();
    ASSERT_EQ(respondLater->responded, 1);
    manager.AddTask(unanswered);
    ASSERT_TRUE(AllProcessed({unanswered}));
    // A second call proves that the task went through a retry and is not merely on its first
    // attempt.
    ASSERT_TRUE(WaitUntil([&] { return retrying->processed >= 2; }));

    manager.Shutdown();
    EXPECT_EQ(unanswered->responded, 0);
    // The weak pointers are taken while the test still owns the probes. After the resets only the
    // manager could keep one alive, so an expired pointer means that it let go.
    std::weak_ptr<Probe> dropped[] = {retrying, respondLater, unanswered};
    retrying.reset();
    respondLater.reset();
    unanswered.reset();
    for (const auto& task : dropped) EXPECT_TRUE(task.expired()) << "no queue holds a task any more";

    manager.Start();
    auto fresh = std::make_shared<Probe>();
    manager.AddTask(fresh);
    ASSERT_TRUE(AllProcessed({fresh}));
    manager.OnUpdate();
    EXPECT_EQ(fresh->finished, 1) << "the manager works again after a new Start";
}

TEST_F(ThreadManagerTest, AnEarlyShutdownStillStopsTheWorker) {
    // Shutdown may come before the new thread has got as far as waiting for work, and a stop
    // request lost at that point would leave the join waiting forever. Repeating it gives that
    // timing many chances.
    for (int round = 0; round < 50; ++round) {
        manager.Start();
        manager.Shutdown();  // joins: returning at all is the test
    }
    auto probe = std::make_shared<Probe>();
    manager.AddTask(probe);
    manager.Start();
    ASSERT_TRUE(AllProcessed({probe})) << "a later Start starts a new worker";
}

// What the main thread does next, once a task's own step has shut the worker
// down; that worker may still be inside the step.
struct AfterASelfShutdown {
    const char* name;
    bool (*next)(ThreadManager& manager);  // false once the manager is gone
};

class ThreadManagerSelfShutdownTest : public ThreadManagerTest,
                                      public ::testing::WithParamInterface<AfterASelfShutdown> {};

// A worker cannot join itself, so a Shutdown called from its own step can only ask it to stop.
// Waiting for its end falls to what the main thread does next, and the three cases below try
// Start, Shutdown and destruction in that place.
TEST_P(ThreadManagerSelfShutdownTest, TheWorkerEndsAfterThatStepAndALaterStartRunsNewTasks) {
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        // The first round uses the fixture's manager. Later rounds need a new one, because the
        // "Destruction" case has destroyed the previous one by then.
        ThreadManager& current = round == 0 ? manager : ThreadManagerTestAccess::Fresh();
        auto retrying = std::make_shared<Probe>();
        retrying->process = [](int) { return false; };
        auto stopper = std::make_shared<Probe>();
        auto late = std::make_shared<Probe>();
        std::atomic<bool> shutDown{false};
        // Refers to locals of this round, which is sound because the next action returns only
        // after the worker has left this step.
        stopper->process = [&](int) {
            current.Shutdown();
            // Set after Shutdown has returned but inside the step, so the main thread goes on
            // while the worker may still be here; the yield below makes that overlap likelier.
            shutDown = true;
            current.AddTask(late);  // after the Shutdown: waits for a new worker
            std::this_thread::yield();
            return true;
        };
        current.AddTask(retrying);
        current.Start();
        ASSERT_TRUE(WaitUntil([&] { return retrying->processed >= 1; }));
        current.AddTask(stopper);
        ASSERT_TRUE(WaitUntil([&] { return shutDown.load(); }));
        std::weak_ptr<Probe> dropped[] = {retrying, stopper};
        retrying.reset();
        stopper.reset();

        // Each of these once waited for nothing, or ended in std::terminate.
        bool alive = GetParam().next(current);
        for (const auto& task : dropped) EXPECT_TRUE(task.expired()) << "the worker has ended and dropped its tasks";
        // A destroyed manager can neither be started again nor run late.
        if (!alive) continue;

        // late was queued after the Shutdown, so it was not dropped with the other two. In the
        // "Start" case the worker is already running again and this second call changes nothing.
        current.Start();
        ASSERT_TRUE(AllProcessed({late})) << "a later Start starts a new worker";
        current.OnUpdate();
        EXPECT_EQ(late->finished, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    ThreadManagerTest, ThreadManagerSelfShutdownTest,
    ::testing::Values(AfterASelfShutdown{"Start",
                                         [](ThreadManager& m) {
                                             m.Start();
                                             return true;
                                         }},
                      AfterASelfShutdown{"Shutdown",
                                         [](ThreadManager& m) {
                                             m.Shutdown();
                                             return true;
                                         }},
                      AfterASelfShutdown{"Destruction",
                                         [](ThreadManager&) {
                                             // The destructor may run while the worker is still
                                             // inside the step, and has to see it end first.
                                             ThreadManagerTestAccess::Forget();
                                             return false;
                                         }}),
    [](const ::testing::TestParamInfo<AfterASelfShutdown>& info) { return std::string(info.param.name); });

TEST_F(ThreadManagerTest, TasksFromManyThreadsAreEachHandledOnce) {
    constexpr int kThreads = 4, kEach = 50;
    std::vector<std::shared_ptr<Probe>> probes = Probes(kThreads * kEach);
    manager.Start();
    std::vector<std::thread> adders;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop goes on changing it. Each adder fills a range of
        // its own: thread 2 at i = 3 adds probe 2 * 50 + 3 = 103, so no probe is added twice.
        adders.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) manager.AddTask(probes[t * kEach + i]);
        });
    }
    for (auto& a : adders) a.join();
    ASSERT_TRUE(AllProcessed(probes));
    // 200 tasks at no more than 20 a call need at least ten updates. The loop does not wait for
    // the worker first at each turn; it runs until all the probes have finished once.
    while (true) {
        manager.OnUpdate();
        bool all = true;
        for (const auto& p : probes) all = all && p->finished == 1;
        if (all) break;
    }
    for (const auto& p : probes) {
        EXPECT_EQ(p->processed, 1);
        EXPECT_EQ(p->responded, 1);
    }
}

}  // namespace
}  // namespace Velmora
