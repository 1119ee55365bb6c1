#include "platform/engine/Task.h"

#include "platform/base/Errors.h"
#include "platform/engine/Clock.h"
#include "platform/engine/Component.h"
#include "platform/engine/Console.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/TaskScheduler.h"

#include <algorithm>
#include <string>
#include <vector>

namespace engine {
namespace {

// Clock sums can land a hair below a due time that whole frames reach.
constexpr double kTimeSlack = 1e-9;

struct ParkedTask {
    std::coroutine_handle<> frame;
    WakeTime wake;
    std::weak_ptr<const Component> owner;  // for a task bound to a component
    bool bound = false;
};

struct RoutineEntry {
    std::coroutine_handle<Routine::promise_type> frame;
    std::weak_ptr<Component> owner;
    bool running = false;
    bool stopped = false;
};

struct State {
    std::vector<ParkedTask> tasks;
    std::vector<std::unique_ptr<RoutineEntry>> routines;
    // Routine steps and walks over the routine list under way, nested ones
    // counted. While any is, entries stay where they are (no compaction), so
    // a walk survives frames whose destruction starts or stops routines, and
    // the list is not reset under them.
    int busy = 0;
};

// Never freed, so frames still parked at process exit stay reachable rather
// than being torn down in an arbitrary static-destruction order.
State& state() {
    static State* s = new State;
    return *s;
}

struct Busy {
    Busy() { ++state().busy; }
    ~Busy() { --state().busy; }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;
};

bool ownerGone(const std::weak_ptr<const Component>& owner) {
    auto live = owner.lock();
    return !live || live->IsDestroyed();
}

std::string describe(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown exception";
    }
}

void finish(RoutineEntry* entry) {
    if (entry->frame) entry->frame.destroy();
    entry->frame = {};
}

void step(RoutineEntry* entry) {
    auto& promise = entry->frame.promise();
    promise.parked = false;
    entry->running = true;
    {
        Busy busy;
        entry->frame.resume();
    }
    entry->running = false;
    if (entry->frame.done()) {
        if (promise.error) {
            auto owner = entry->owner.lock();
            const std::string name = owner && owner->Owner() ? owner->Owner()->Name() : std::string();
            Console::Error("Exception in routine of '" + name + "': " + describe(promise.error));
        }
        finish(entry);
    } else if (entry->stopped) {
        finish(entry);
    } else if (!promise.parked) {
        // Suspended on something that is not a clock wait: try again next frame.
        promise.wake = {WakeTime::Kind::Real, Clock::RealSeconds() + kTimeSlack * 10};
    }
}

void compactRoutines() {
    auto& s = state();
    if (s.busy > 0) return;
    std::erase_if(s.routines, [](const auto& entry) { return !entry->frame; });
}

}  // namespace

// The exception stops here instead of reaching whoever resumed the task; the state records it as
// done and failed.
void Task::promise_type::unhandled_exception() {
    state->done = true;
    state->failed = true;
    Console::Error("Unobserved task exception: " + describe(std::current_exception()));
}

ClockWait Delay(int64_t milliseconds) {
    return ClockWait({WakeTime::Kind::Real, Clock::RealSeconds() + static_cast<double>(milliseconds) / 1000.0});
}

ClockWait WaitGameSeconds(double seconds) { return ClockWait({WakeTime::Kind::Game, Clock::GameSeconds() + seconds}); }

namespace detail {

bool IsDue(WakeTime wake) {
    const double now = wake.kind == WakeTime::Kind::Real ? Clock::RealSeconds() : Clock::GameSeconds();
    return now + kTimeSlack >= wake.due;
}

void ParkTask(std::coroutine_handle<> frame, WakeTime wake, const std::weak_ptr<const Component>* owner) {
    if (owner && ownerGone(*owner)) {
        // Its component went during this step: the task ends at this wait.
        frame.destroy();
        return;
    }
    state().tasks.push_back({frame, wake, owner ? *owner : std::weak_ptr<const Component>(), owner != nullptr});
}

void ResumeDueTasks() {
    std::vector<ParkedTask> due;
    std::erase_if(state().tasks, [&](const ParkedTask& task) {
        if (!IsDue(task.wake)) return false;
        due.push_back(task);
        return true;
    });
    // An earlier task of this frame may have destroyed a later one's component.
    for (auto& task : due) {
        if (task.bound && ownerGone(task.owner))
            task.frame.destroy();
        else
            task.frame.resume();
    }
}

void EndTasksOf(const Component* owner) {
    std::vector<std::coroutine_handle<>> ending;
    std::erase_if(state().tasks, [&](const ParkedTask& task) {
        if (!task.bound) return false;
        auto live = task.owner.lock();
        if (live && live.get() != owner) return false;
        ending.push_back(task.frame);
        return true;
    });
    // Their locals' destructors may park or end more tasks; the list is no
    // longer being walked.
    for (auto frame : ending) frame.destroy();
}

void StartRoutine(Component* owner, Routine routine) {
    auto frame = routine.Release();
    if (!frame) return;
    if (!owner || owner->IsDestroyed()) {
        frame.destroy();
        return;
    }
    auto entry = std::make_unique<RoutineEntry>();
    entry->frame = frame;
    entry->owner = owner->weak_from_this();
    RoutineEntry* raw = entry.get();
    state().routines.push_back(std::move(entry));
    // The first step runs now, so the routine's code up to its first suspension is done when
    // StartRoutine returns.
    step(raw);
    compactRoutines();
}

void StopRoutines(Component* owner) {
    std::vector<RoutineEntry*> ending;
    for (const auto& entry : state().routines) {
        if (!entry->frame || entry->stopped) continue;
        auto current = entry->owner.lock();
        if (current.get() != owner) continue;
        entry->stopped = true;
        if (!entry->running) ending.push_back(entry.get());
    }
    {
        // Destroying a frame runs its locals' destructors, which may start or
        // stop routines; the entries stay put until the last one is finished.
        Busy busy;
        for (RoutineEntry* entry : ending) finish(entry);
    }
    compactRoutines();
}

void ResumeDueRoutines() {
    auto& s = state();
    {
        Busy busy;
        const size_t count = s.routines.size();
        for (size_t i = 0; i < count && i < s.routines.size(); ++i) {
            RoutineEntry* entry = s.routines[i].get();
            if (!entry->frame || entry->running || entry->stopped) continue;
            auto owner = entry->owner.lock();
            if (!owner || owner->IsDestroyed()) {
                entry->stopped = true;
                finish(entry);
                continue;
            }
            if (!IsDue(entry->frame.promise().wake)) continue;
            step(entry);
        }
    }
    compactRoutines();
}

bool SchedulerBusy() { return state().busy > 0; }

int ParkedTaskCount() { return static_cast<int>(state().tasks.size()); }

int LiveRoutineCount() {
    return static_cast<int>(std::count_if(state().routines.begin(), state().routines.end(),
                                          [](const auto& entry) { return entry->frame && !entry->stopped; }));
}

}  // namespace detail

void ResetTasks() {
    auto& s = state();
    if (s.busy > 0) throw InvalidOperationError(detail::kResetInsideMessage);
    // Destroying a frame runs its locals' destructors, which may start or
    // park more work; keep going until nothing is left.
    for (int round = 0; round < 100 && (!s.tasks.empty() || !s.routines.empty()); ++round) {
        auto tasks = std::move(s.tasks);
        s.tasks.clear();
        for (auto& task : tasks) task.frame.destroy();
        auto routines = std::move(s.routines);
        s.routines.clear();
        for (auto& entry : routines) finish(entry.get());
    }
}

}  // namespace engine
