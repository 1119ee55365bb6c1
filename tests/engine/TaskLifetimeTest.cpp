/*
 * Checks when routines and tasks end, and what may happen while they do. Small helpers leave
 * traces: a shared list of steps stamped with the frame number, a count of live frame locals, and
 * a guard that runs code as its frame is destroyed. Tests start work on components, destroy or
 * stop their owners at chosen moments, run frames, then compare the traces with the engine's own
 * counts of live routines and parked tasks. The last group tries to reset the engine from inside
 * running code and expects a refusal. Steps and counts are global, so the fixture clears them
 * before each test.
 */
#include "EngineFixture.h"

#include "platform/base/Errors.h"
#include "platform/engine/Clock.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Task.h"
#include "platform/engine/TaskScheduler.h"

#include <gmock/gmock.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

using engine::Component;
using engine::FrameLoop;
using engine::Routine;
using engine::Scene;
using engine::SceneObject;
using engine::Task;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

// Filled in the order things run, so comparing the whole list checks both order and absence.
std::vector<std::string> steps;

// Stamps a step with the frames run so far: "count@0" happened before the first frame, "count@1"
// during it.
std::string at(const std::string& what) { return what + "@" + std::to_string(engine::Clock::FramesRun()); }

// Runs its action when it goes, as a local of a suspended frame does when the
// frame is destroyed.
struct AtExit {
    std::function<void()> action;
    ~AtExit() {
        if (action) action();
    }
};

// Counts how many of it are alive, to see frames torn down.
struct Alive {
    static inline int count = 0;
    Alive() { ++count; }
    ~Alive() { --count; }
};

// Waits far longer than the tests run, so it ends only by being stopped.
Routine Parked() { co_await engine::WaitGameSeconds(1000.0); }

Routine HoldingUntilDestroyed(std::function<void()> atExit) {
    // The guard is a local, so it runs when the suspended frame is destroyed. The action was taken
    // by value and thus lives in the frame, not with the caller.
    AtExit guard{std::move(atExit)};
    co_await engine::WaitGameSeconds(1000.0);
}

class TaskLifetimeTest : public EngineTest {
protected:
    // The engine is reset first, because tearing down leftover frames may still record steps and
    // lower the count. Clearing before that would let them leak into the new test.
    void SetUp() override {
        EngineTest::SetUp();
        steps.clear();
        Alive::count = 0;
    }
};

// ---------------------------------------------------------------------------
// Stopping routines whose frames' destructors start or stop routines.

struct Plain : Component {};

// One way of disturbing the routine list while it is being torn down, with the count that must
// remain.
struct StopCase {
    const char* name;
    // What each of the victim's frames does as it is destroyed; `other` is a
    // second component with routines of its own.
    std::function<void(Plain* victim, Plain* other)> atExit;
    bool byDestruction;     // destroy the victim's object, or call StopRoutines
    int otherRoutinesLeft;  // of the other component afterwards
};

// Each case goes by its name, in test names and in failure messages.
void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class StopRoutinesTest : public TaskLifetimeTest, public ::testing::WithParamInterface<StopCase> {};

// The victim holds eight routines and the other component four. Ending the victim's runs the
// case's action once per frame, so the list may grow, shrink or be stopped again in the middle of
// the work.
TEST_P(StopRoutinesTest, SurvivesFramesWhoseLocalsChangeTheRoutineList) {
    const StopCase& c = GetParam();
    auto* victim = Scene::CreateObject("Victim")->AttachComponent<Plain>();
    auto* other = Scene::CreateObject("Other")->AttachComponent<Plain>();
    constexpr int kVictimRoutines = 8;
    constexpr int kOtherRoutines = 4;
    for (int i = 0; i < kOtherRoutines; ++i) other->StartRoutine(Parked());
    // Each lambda keeps its own copy of the case and the two pointers, as it runs only when its
    // frame goes.
    for (int i = 0; i < kVictimRoutines; ++i)
        victim->StartRoutine(HoldingUntilDestroyed([=] { c.atExit(victim, other); }));
    ASSERT_EQ(engine::detail::LiveRoutineCount(), kVictimRoutines + kOtherRoutines);

    if (c.byDestruction)
        Scene::DestroyNow(victim->Owner());
    else
        victim->StopRoutines();

    // Counted at once and again after two frames, so a routine that was missed, or ended late,
    // shows up.
    EXPECT_EQ(engine::detail::LiveRoutineCount(), c.otherRoutinesLeft);
    FrameLoop::RunFrames(2);
    EXPECT_EQ(engine::detail::LiveRoutineCount(), c.otherRoutinesLeft);
    EXPECT_THAT(Errors(), IsEmpty());
}

// Each frame that goes starts this many routines elsewhere: enough to make
// the list grow past any capacity it had.
constexpr int kStartedEach = 16;

// Eight victim frames starting 16 routines each, on top of the other's four, leave 4 + 8 * 16 =
// 132. Where the action ends the other component's routines, none remain; where it only touches
// the victim, the four do.
const StopCase kStopCases[] = {
    {"StartsRoutinesElsewhere",
     [](Plain*, Plain* other) {
         for (int i = 0; i < kStartedEach; ++i) other->StartRoutine(Parked());
     },
     false, 4 + 8 * kStartedEach},
    {"StartsRoutinesElsewhereOnDestruction",
     [](Plain*, Plain* other) {
         for (int i = 0; i < kStartedEach; ++i) other->StartRoutine(Parked());
     },
     true, 4 + 8 * kStartedEach},
    {"StartsRoutinesThatEndAtOnce",
     [](Plain*, Plain* other) {
         // This routine finishes in its first step, so the count stays at 4. Its lambda captures
         // nothing, so the closure may go before the routine does.
         for (int i = 0; i < kStartedEach; ++i) other->StartRoutine([]() -> Routine { co_return; }());
     },
     true, 4},
    {"StopsTheOtherComponent", [](Plain*, Plain* other) { other->StopRoutines(); }, false, 0},
    {"StopsItsOwnComponentAgain", [](Plain* victim, Plain*) { victim->StopRoutines(); }, false, 4},
    {"DestroysTheOtherObject", [](Plain*, Plain* other) { Scene::DestroyNow(other->Owner()); }, true, 0},
    {"DestroysItsOwnObject", [](Plain* victim, Plain*) { Scene::DestroyNow(victim->Owner()); }, false, 4},
};

// Test names are built from the case names, which must therefore be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Frames, StopRoutinesTest, ::testing::ValuesIn(kStopCases),
                         ::testing::PrintToStringParamName());

TEST_F(TaskLifetimeTest, AFrameEndingInAFrameMayStartRoutinesWhileDueOnesStep) {
    // Destroyed between frames, the owner's routines end at the next walk over
    // the list; their locals then start routines on a live component, whose
    // due routines still each take their step in that frame.
    struct Counter : Component {
        Routine Count() {
            while (true) {
                // The first step runs inside StartRoutine, hence count@0. A wait of 0.02 is due in
                // the next frame, giving one step per frame.
                steps.push_back(at("count"));
                co_await engine::WaitGameSeconds(0.02);
            }
        }
    };
    auto* counter = Scene::CreateObject("Counter")->AttachComponent<Counter>();
    auto* victim = Scene::CreateObject("Victim")->AttachComponent<Plain>();
    for (int i = 0; i < 4; ++i)
        victim->StartRoutine(HoldingUntilDestroyed([=] {
            for (int j = 0; j < kStartedEach; ++j) counter->StartRoutine(Parked());
        }));
    counter->StartRoutine(counter->Count());
    FrameLoop::RunFrame();
    // Called between two frames, so the 64 new routines join the list during the second frame,
    // while the counter's own routine is due.
    Scene::DestroyNow(victim->Owner());
    FrameLoop::RunFrame();
    EXPECT_THAT(steps, ElementsAre("count@0", "count@1", "count@2"));
    // The counter's own routine plus 4 * 16 parked ones.
    EXPECT_EQ(engine::detail::LiveRoutineCount(), 1 + 4 * kStartedEach);
}

// ---------------------------------------------------------------------------
// Tasks written as member functions of a component.

class Waiter : public Component {
public:
    std::string label = "waiter";

    // Runs up to its first wait inside the call, so its frame is already counted in Alive when the
    // caller gets the task back. Each wait takes one frame.
    Task WaitThenRecord(int frames) {
        Alive alive;
        for (int i = 0; i < frames; ++i) co_await engine::WaitGameSeconds(0.02);
        steps.push_back(at(label));  // reads the component: must never run once it is gone
    }

    Task DestroyOwnObjectThenWait() {
        Alive alive;
        steps.push_back(at("before"));
        // The component is destroyed while its own member function is running. The step may go on
        // and still use the engine, but the task must end at the next wait.
        Scene::DestroyNow(Owner());
        steps.push_back(at("still inside the step"));
        co_await engine::WaitGameSeconds(0.02);
        steps.push_back(at(label));
    }

    Task DestroyObjectThenRecord(SceneObject* target) {
        co_await engine::WaitGameSeconds(0.02);
        Scene::DestroyNow(target);
        steps.push_back(at(label));
    }
};

// A way to destroy the waiter, and how many frames to run first. It must take effect before the
// fifth wait is over, or the task would finish by itself.
struct EndCase {
    const char* name;
    std::function<void(Waiter*)> destroy;
    int framesBeforeDestroying;
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class BoundTaskTest : public TaskLifetimeTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(BoundTaskTest, EndsWithoutResumingWhenItsComponentIsDestroyed) {
    const EndCase& c = GetParam();
    auto* waiter = Scene::CreateObject("Waiter")->AttachComponent<Waiter>();
    Task task = waiter->WaitThenRecord(5);
    EXPECT_EQ(Alive::count, 1);
    FrameLoop::RunFrames(c.framesBeforeDestroying);
    c.destroy(waiter);
    // Ten frames are more than the five the task would need, so a task that was still alive would
    // have recorded its step.
    FrameLoop::RunFrames(10);  // the component's memory is freed at the end of the first of them
    EXPECT_THAT(steps, IsEmpty());
    EXPECT_EQ(Alive::count, 0);
    // Being ended with its component counts as done but not as failed, and nothing is reported as
    // an error.
    EXPECT_TRUE(task.Done());
    EXPECT_FALSE(task.Failed());
    EXPECT_EQ(engine::detail::ParkedTaskCount(), 0);
    EXPECT_THAT(Errors(), IsEmpty());
}

// Covers direct destruction, destruction through a parent, a delayed one that comes due within the
// ten frames, and a change of scene.
const EndCase kEndCases[] = {
    {"DestroyedAtOnce", [](Waiter* w) { Scene::DestroyNow(w->Owner()); }, 1},
    {"ItsParentDestroyed",
     [](Waiter* w) {
         SceneObject* parent = Scene::CreateObject("Parent");
         w->Owner()->MoveUnder(parent);
         Scene::DestroyNow(parent);
     },
     2},
    {"DestroyedLater", [](Waiter* w) { Scene::DestroyAfter(w->Owner(), 0.03); }, 0},
    {"SceneChanged", [](Waiter*) { Scene::Change([] {}); }, 3},
};

INSTANTIATE_TEST_SUITE_P(Destructions, BoundTaskTest, ::testing::ValuesIn(kEndCases),
                         ::testing::PrintToStringParamName());

TEST_F(TaskLifetimeTest, ATaskOfALiveComponentGoesOnAsBefore) {
    auto* waiter = Scene::CreateObject("Waiter")->AttachComponent<Waiter>();
    Task task = waiter->WaitThenRecord(3);
    FrameLoop::RunFrames(5);
    // Three waits of one frame each, started before the first frame, end in frame 3.
    EXPECT_THAT(steps, ElementsAre("waiter@3"));
    EXPECT_TRUE(task.Done());
    EXPECT_EQ(Alive::count, 0);
}

TEST_F(TaskLifetimeTest, ATaskThatDestroysItsOwnComponentFinishesItsStepAndEndsAtItsWait) {
    auto* waiter = Scene::CreateObject("Waiter")->AttachComponent<Waiter>();
    Task task = waiter->DestroyOwnObjectThenWait();
    EXPECT_THAT(steps, ElementsAre("before@0", "still inside the step@0"));
    // Already done without a frame having run: the wait ended the task instead of parking it.
    EXPECT_TRUE(task.Done());
    EXPECT_EQ(Alive::count, 0);
    FrameLoop::RunFrames(3);
    EXPECT_THAT(steps, ElementsAre("before@0", "still inside the step@0"));
}

TEST_F(TaskLifetimeTest, ATaskDueInTheSameFrameAsTheOneThatDestroysItsComponentDoesNotResume) {
    auto* first = Scene::CreateObject("First")->AttachComponent<Waiter>();
    auto* second = Scene::CreateObject("Second")->AttachComponent<Waiter>();
    first->label = "first";
    second->label = "second";
    // The destroying task is started first, so of the two waits due in frame 1 it resumes first
    // and removes the other's component before its turn.
    Task destroying = first->DestroyObjectThenRecord(second->Owner());
    Task destroyed = second->WaitThenRecord(1);
    FrameLoop::RunFrames(3);
    // Only the destroying task records; the other was due in that frame but is ended without
    // resuming.
    EXPECT_THAT(steps, ElementsAre("first@1"));
    EXPECT_TRUE(destroyed.Done());
    EXPECT_EQ(Alive::count, 0);
}

TEST_F(TaskLifetimeTest, ATaskEndedWithItsComponentMayStartTasksAsItsFrameGoes) {
    struct Starter : Component {
        Task Hold(Waiter* survivor) {
            AtExit guard{[survivor] {
                // The returned tasks are dropped at once, yet they stay parked: a task's life
                // hangs on its component, not on the handle.
                for (int i = 0; i < kStartedEach; ++i) survivor->WaitThenRecord(1000);
            }};
            co_await engine::WaitGameSeconds(1000.0);
        }
    };
    auto* survivor = Scene::CreateObject("Survivor")->AttachComponent<Waiter>();
    auto* starters = Scene::CreateObject("Starters");
    for (int i = 0; i < 4; ++i) starters->AttachComponent<Starter>()->Hold(survivor);
    Scene::DestroyNow(starters);
    // Four frames started 16 tasks each, 64 in all. No frame is run in between, so tasks end
    // within DestroyNow itself.
    EXPECT_EQ(engine::detail::ParkedTaskCount(), 4 * kStartedEach);
    EXPECT_EQ(Alive::count, 4 * kStartedEach);
    Scene::DestroyNow(survivor->Owner());
    EXPECT_EQ(engine::detail::ParkedTaskCount(), 0);
    EXPECT_EQ(Alive::count, 0);
}

// A task made from a plain lambda has no component to end with, so destroying the object leaves it
// waiting.
TEST_F(TaskLifetimeTest, AFreeTaskIsNotBoundToAnyComponent) {
    // Holding only a handle, it outlives the object as before.
    auto* waiter = Scene::CreateObject("Waiter")->AttachComponent<Waiter>();
    // The Ref parameter is kept in the task's frame and tests false once its object is destroyed,
    // where a bare pointer would dangle. The wait of 0.04 spans two frames, hence gone@2.
    Task task = [](engine::Ref<SceneObject> object) -> Task {
        co_await engine::WaitGameSeconds(0.04);
        steps.push_back(at(object ? "alive" : "gone"));
    }(waiter->Owner());
    Scene::DestroyNow(waiter->Owner());
    FrameLoop::RunFrames(3);
    EXPECT_THAT(steps, ElementsAre("gone@2"));
}

// ---------------------------------------------------------------------------
// Resetting the engine from inside it.

constexpr const char* kResetInside = "The engine cannot be reset from inside a frame or a routine step.";

// A place inside the engine from which to try a reset.
struct ResetCase {
    const char* name;
    // Arranges for `attempt` to run at the place under test, then drives the
    // engine until it has.
    std::function<void(const std::function<void()>& attempt)> arrange;
};

void PrintTo(const ResetCase& c, std::ostream* os) { *os << c.name; }

class ResetInsideTest : public TaskLifetimeTest, public ::testing::WithParamInterface<ResetCase> {};

// The attempt must run exactly once and be refused with the expected message. A reset that went
// through would add "reset" and fail the comparison.
TEST_P(ResetInsideTest, IsRefusedAndTheRunningCodeGoesOn) {
    std::vector<std::string> refusals;
    auto attempt = [&] {
        try {
            FrameLoop::Reset();
            refusals.push_back("reset");
        } catch (const InvalidOperationError& error) {
            refusals.push_back(error.what());
        }
    };
    GetParam().arrange(attempt);
    EXPECT_THAT(refusals, ElementsAre(kResetInside));
    EXPECT_THAT(Errors(), IsEmpty());
    // The refusal must leave the engine usable: the same call from outside now works and clears
    // the remaining routines and frames.
    FrameLoop::Reset();  // from outside, as ever
    EXPECT_EQ(engine::detail::LiveRoutineCount(), 0);
    EXPECT_EQ(Alive::count, 0);
}

struct Calls : Component {
    std::function<void()> onFrame;
    void OnFrame() override {
        // Taken out before it is called, so it runs in one frame only, and it stays alive in a
        // local even if onFrame is set again meanwhile.
        if (auto call = std::exchange(onFrame, {})) call();
    }
};

// Makes the call either in its first step, within StartRoutine, or one frame later. The steps
// recorded afterwards show that the refused reset neither ended the routine nor lost its next
// wait.
Routine StepThenCall(std::function<void()> call, bool waitFirst) {
    Alive alive;
    if (waitFirst) co_await engine::WaitGameSeconds(0.02);
    call();
    steps.push_back("after the attempt");
    co_await engine::WaitGameSeconds(0.02);
    steps.push_back("next step");
}

const ResetCase kResetCases[] = {
    {"FromAComponentCall",
     [](const std::function<void()>& attempt) {
         Scene::CreateObject("C")->AttachComponent<Calls>()->onFrame = attempt;
         FrameLoop::RunFrame();
     }},
    {"FromARoutineStepInAFrame",
     [](const std::function<void()>& attempt) {
         // Frame 1 makes the attempt and frame 2 takes the step after it.
         Scene::CreateObject("R")->AttachComponent<Plain>()->StartRoutine(StepThenCall(attempt, true));
         FrameLoop::RunFrames(2);
         EXPECT_THAT(steps, ElementsAre("after the attempt", "next step"));
     }},
    {"FromARoutinesFirstStepOutsideAFrame",
     [](const std::function<void()>& attempt) {
         // The attempt happens in this call, before any frame runs; the one frame below is for the
         // next step.
         Scene::CreateObject("R")->AttachComponent<Plain>()->StartRoutine(StepThenCall(attempt, false));
         FrameLoop::RunFrame();
         EXPECT_THAT(steps, ElementsAre("after the attempt", "next step"));
     }},
    {"FromATaskResumedInAFrame",
     [](const std::function<void()>& attempt) {
         // The callback is taken by value so that it lives in the task's frame until the wait is
         // over.
         [](std::function<void()> call) -> Task {
             co_await engine::WaitGameSeconds(0.02);
             call();
         }(attempt);
         FrameLoop::RunFrame();
     }},
    {"FromAFrameDestroyedWhileRoutinesStop",
     [](const std::function<void()>& attempt) {
         auto* owner = Scene::CreateObject("R")->AttachComponent<Plain>();
         // The attempt runs as StopRoutines destroys this frame, outside any frame of the loop.
         // The second routine gives the stop more than one entry to deal with.
         owner->StartRoutine(HoldingUntilDestroyed(attempt));
         owner->StartRoutine(Parked());
         owner->StopRoutines();
     }},
    {"FromADestructionCallOfAReset",
     [](const std::function<void()>& attempt) {
         // Makes the attempt from its own destruction, so a reset is tried while another is under
         // way. Only the first object gets a callback, which keeps it to one attempt.
         struct OnGoing : Component {
             std::function<void()> call;
             void OnDestroyed() override {
                 if (call) call();
             }
         };
         // The objects after the first would be freed under the outer reset.
         Scene::CreateObject("D")->AttachComponent<OnGoing>()->call = attempt;
         for (int i = 0; i < 3; ++i) Scene::CreateObject("D")->AttachComponent<OnGoing>();
         FrameLoop::Reset();
         // The outer reset still has to finish its work after refusing the inner one.
         EXPECT_TRUE(Scene::Roots().empty());
     }},
};

INSTANTIATE_TEST_SUITE_P(Places, ResetInsideTest, ::testing::ValuesIn(kResetCases),
                         ::testing::PrintToStringParamName());

}  // namespace
