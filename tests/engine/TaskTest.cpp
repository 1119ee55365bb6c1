/*
 * Checks how coroutine tasks and component routines are suspended and then resumed by the frame
 * loop. The test coroutines append texts, mostly stamped with the frame count, to the shared list
 * steps; a test runs a chosen number of frames and compares the list with the exact order it
 * expects. Tasks wait for unscaled milliseconds through engine::Delay, while routines belong to a
 * component and wait for scaled game seconds. The fixture empties the list before each test, so a
 * test that loops over several cases has to reset the loop and the list itself.
 */
#include "EngineFixture.h"

#include "platform/base/Errors.h"
#include "platform/engine/Clock.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Task.h"
#include "platform/engine/TaskScheduler.h"

#include <gmock/gmock.h>

using engine::Clock;
using engine::Component;
using engine::FrameLoop;
using engine::Routine;
using engine::Scene;
using engine::Task;
using ::testing::ElementsAre;

namespace {

std::vector<std::string> steps;

std::string at(const std::string& what) { return what + "@" + std::to_string(Clock::FramesRun()); }

// Each round waits 1 ms, far less than a frame, yet costs a whole frame, because a resumed task
// that waits anew is not resumed again in the same frame. Three rounds therefore record waits at
// 0, 1 and 2 and the end at 3.
Task ChainOfDelays(int rounds) {
    for (int i = 0; i < rounds; ++i) {
        steps.push_back(at("wait"));
        co_await engine::Delay(1);
    }
    steps.push_back(at("end"));
}

// The flag is taken by reference, so each resumption reads the caller's variable anew; that
// variable must outlive the task's last resumption. A flag that is already true skips the loop,
// and the task ends without suspending.
Task WaitUntil(const bool& flag) {
    while (!flag) co_await engine::Delay(1);
    steps.push_back(at("flag"));
}

// Waits once before throwing, so the exception arises while the frame loop resumes the task and
// not inside the call that created it.
Task Throwing() {
    co_await engine::Delay(1);
    throw InvalidOperationError("module Main is missing");
}

class TaskTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The list is a namespace variable and outlives each test object, so entries left by an
        // earlier test would spoil the next comparison.
        steps.clear();
    }
};

TEST_F(TaskTest, DelaysResumeInLaterFramesWithoutHoldingThemUp) {
    struct Counter : Component {
        int frames = 0;
        void OnFrame() override { ++frames; }
    };
    auto* counter = Scene::CreateObject("Pump")->AttachComponent<Counter>();
    Task task = ChainOfDelays(3);
    EXPECT_THAT(steps, ElementsAre("wait@0"));  // the first step runs inside the call
    EXPECT_FALSE(task.Done());
    FrameLoop::RunFrames(5);
    EXPECT_THAT(steps, ElementsAre("wait@0", "wait@1", "wait@2", "end@3"));
    EXPECT_TRUE(task.Done());
    EXPECT_FALSE(task.Failed());
    // Five calls for five frames show that the waiting task neither blocked a frame nor used one
    // up.
    EXPECT_EQ(counter->frames, 5);
}

TEST_F(TaskTest, ALongerDelayWaitsForEnoughRealTimeWhateverTheTimeScale) {
    // At speed 0 a delay measured in game time would never elapse. In real time 50 ms falls
    // between two frames (40 ms) and three (60 ms), so the task resumes in frame 3.
    Clock::SetGameSpeed(0.0);
    // The closure is a temporary that dies at the end of this statement while the coroutine lives
    // on. It captures nothing for that reason: a capture read after the wait would dangle.
    Task task = []() -> Task {
        co_await engine::Delay(50);  // two and a half frames of 0.02 s
        steps.push_back(at("done"));
    }();
    FrameLoop::RunFrames(2);
    EXPECT_TRUE(steps.empty());
    FrameLoop::RunFrame();
    EXPECT_THAT(steps, ElementsAre("done@3"));
}

TEST_F(TaskTest, ATaskWithNothingToWaitForEndsInsideItsStartingCall) {
    bool flag = true;
    Task task = WaitUntil(flag);
    EXPECT_TRUE(task.Done());
    EXPECT_THAT(steps, ElementsAre("flag@0"));

    Task zero = []() -> Task {
        co_await engine::Delay(0);  // already elapsed: goes on at once
        steps.push_back("after zero");
    }();
    EXPECT_TRUE(zero.Done());
    EXPECT_EQ(steps.back(), "after zero");
}

TEST_F(TaskTest, AWaitingTaskSeesAFlagRaisedBetweenFrames) {
    bool flag = false;
    Task task = WaitUntil(flag);
    // Ten resumptions find the flag down and wait again; the eleventh is the first to see it
    // raised, hence flag@11.
    FrameLoop::RunFrames(10);
    EXPECT_FALSE(task.Done());
    flag = true;
    FrameLoop::RunFrame();
    EXPECT_THAT(steps, ElementsAre("flag@11"));
}

TEST_F(TaskTest, AnExceptionEndsTheTaskAndIsReportedAsUnobserved) {
    Task task = Throwing();
    EXPECT_TRUE(Errors().empty());
    FrameLoop::RunFrame();
    EXPECT_TRUE(task.Done());
    EXPECT_TRUE(task.Failed());
    EXPECT_THAT(Errors(), ElementsAre("Unobserved task exception: module Main is missing"));

    engine::Console::Clear();
    Task early = []() -> Task {
        throw InvalidDataError("before any wait");
        // Never reached, but its presence makes the lambda a coroutine. Without it the exception
        // would leave the call directly instead of ending up in a failed task.
        co_return;
    }();
    EXPECT_TRUE(early.Failed());
    EXPECT_THAT(Errors(), ElementsAre("Unobserved task exception: before any wait"));
}

// Counts how many of it are alive, to see suspended frames torn down.
struct Sentinel {
    static inline int alive = 0;
    Sentinel() { ++alive; }
    ~Sentinel() { --alive; }
};

TEST_F(TaskTest, ResetDestroysSuspendedTasksAndRoutines) {
    struct Owner : Component {};
    auto* owner = Scene::CreateObject("Owner")->AttachComponent<Owner>();
    Task task = []() -> Task {
        Sentinel sentinel;
        co_await engine::Delay(1000000);
    }();
    owner->StartRoutine([]() -> Routine {
        Sentinel sentinel;
        co_await engine::WaitGameSeconds(1000000);
    }());
    // Both bodies have already run up to their waits, so both locals exist. The task handle is
    // still in scope at the reset below, so the count cannot drop merely because the handle went
    // away.
    EXPECT_EQ(Sentinel::alive, 2);
    FrameLoop::Reset();
    EXPECT_EQ(Sentinel::alive, 0);
    EXPECT_EQ(engine::detail::ParkedTaskCount(), 0);
    EXPECT_EQ(engine::detail::LiveRoutineCount(), 0);
}

// Steps once per timed wait of game time, recording the frame of each step.
class Stepper : public Component {
public:
    // Waits after every step, the last included, so "done" comes one full wait after the final
    // "step".
    Routine Steps(int count, double seconds) {
        for (int i = 0; i < count; ++i) {
            steps.push_back(at("step"));
            co_await engine::WaitGameSeconds(seconds);
        }
        steps.push_back(at("done"));
    }
};

TEST_F(TaskTest, TimedWaitsCountScaledGameTime) {
    struct Case {
        double scale;
        double step;
        std::vector<std::string> expected;
    };
    // A wait of 0.04 s takes 0.04 / (scale * step) frames, rounded up: 4 at half speed, 1 at
    // double speed, and 2.4, so 3, at 60 frames a second. The next wait counts from the frame that
    // resumed the routine, so the last case ends at 6 and not at 5.
    const Case cases[] = {
        {1.0, 0.02, {"step@0", "step@2", "done@4"}},
        {0.5, 0.02, {"step@0", "step@4", "done@8"}},
        {2.0, 0.02, {"step@0", "step@1", "done@2"}},
        {1.0, 1.0 / 60.0, {"step@0", "step@3", "done@6"}},
    };
    for (const auto& c : cases) {
        // Every case expects its first step at frame 0, so the loop is reset before the step and
        // speed are set and the routine starts.
        FrameLoop::Reset();
        steps.clear();
        FrameLoop::SetFixedStep(c.step);
        Clock::SetGameSpeed(c.scale);
        auto* stepper = Scene::CreateObject("Player")->AttachComponent<Stepper>();
        stepper->StartRoutine(stepper->Steps(2, 0.04));
        FrameLoop::RunFrames(10);
        EXPECT_EQ(steps, c.expected) << "scale " << c.scale << " step " << c.step;
    }
}

TEST_F(TaskTest, RoutinesStopWhenAskedOrWhenTheirObjectGoes) {
    auto* first = Scene::CreateObject("First")->AttachComponent<Stepper>();
    auto* second = Scene::CreateObject("Second")->AttachComponent<Stepper>();
    first->StartRoutine(first->Steps(100, 0.02));
    second->StartRoutine(second->Steps(100, 0.02));
    EXPECT_EQ(engine::detail::LiveRoutineCount(), 2);
    FrameLoop::RunFrames(2);
    first->StopRoutines();
    Scene::DestroyNow(second->Owner());
    EXPECT_EQ(engine::detail::LiveRoutineCount(), 0);
    // Taken after both stops. Each routine still had most of its 100 steps to go, so an unchanged
    // size after three more frames shows that neither wait was resumed.
    const size_t before = steps.size();
    FrameLoop::RunFrames(3);
    EXPECT_EQ(steps.size(), before);
}

TEST_F(TaskTest, ARoutineThatStopsItselfEndsAtItsWait) {
    struct SelfStopper : Component {
        Routine Run() {
            steps.push_back("one");
            // The call returns into the running body, which goes on to its next wait and is not
            // resumed from there.
            StopRoutines();
            co_await engine::WaitGameSeconds(0.02);
            steps.push_back("never");
        }
    };
    auto* component = Scene::CreateObject("S")->AttachComponent<SelfStopper>();
    component->StartRoutine(component->Run());
    FrameLoop::RunFrames(3);
    EXPECT_THAT(steps, ElementsAre("one"));
    EXPECT_EQ(engine::detail::LiveRoutineCount(), 0);
}

TEST_F(TaskTest, AnExceptionEndsOnlyItsRoutineAndGoesToTheConsole) {
    struct Failing : Component {
        Routine Run() {
            co_await engine::WaitGameSeconds(0.02);
            throw OutOfRangeError("frame index beyond the list");
        }
    };
    auto* failing = Scene::CreateObject("Failing")->AttachComponent<Failing>();
    auto* stepper = Scene::CreateObject("Stepper")->AttachComponent<Stepper>();
    failing->StartRoutine(failing->Run());
    stepper->StartRoutine(stepper->Steps(2, 0.02));
    FrameLoop::RunFrames(3);
    EXPECT_THAT(steps, ElementsAre("step@0", "step@1", "done@2"));
    // Asserted, because the lines below index the first error and must not run on an empty list.
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_NE(Errors()[0].find("frame index beyond the list"), std::string::npos);
    EXPECT_NE(Errors()[0].find("Failing"), std::string::npos);
}

TEST_F(TaskTest, ARoutineStartedInsideAnotherRunsItsFirstStepAtOnce) {
    struct Nested : Component {
        Routine Inner() {
            steps.push_back(at("inner"));
            co_await engine::WaitGameSeconds(0.02);
            steps.push_back(at("inner again"));
        }
        Routine Outer() {
            co_await engine::WaitGameSeconds(0.02);
            steps.push_back(at("outer"));
            // Inner runs to its first wait before this call returns, so its entry lands between
            // the two outer ones. That wait begins in frame 1 and ends in frame 2.
            StartRoutine(Inner());
            steps.push_back(at("outer after"));
        }
    };
    auto* nested = Scene::CreateObject("N")->AttachComponent<Nested>();
    nested->StartRoutine(nested->Outer());
    FrameLoop::RunFrames(3);
    EXPECT_THAT(steps, ElementsAre("outer@1", "inner@1", "outer after@1", "inner again@2"));
}

}  // namespace
