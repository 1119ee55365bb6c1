#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <memory>
#include <type_traits>

namespace engine {

class Component;

// When a suspended task or routine may go on: once the engine's real or game
// clock (see Clock) has reached `due` seconds.
struct WakeTime {
    enum class Kind { Real, Game };
    Kind kind = Kind::Real;
    double due = 0.0;
};

namespace detail {
// The scheduler takes ownership of a suspended fire-and-forget task frame and
// resumes it on the main thread once it is due; frames still parked when the
// engine resets are destroyed there. A frame bound to a component (`owner`
// not null) is destroyed instead of parked when that component is gone.
void ParkTask(std::coroutine_handle<> frame, WakeTime wake, const std::weak_ptr<const Component>* owner);
bool IsDue(WakeTime wake);
}  // namespace detail

// A fire-and-forget resumable task. Its body runs inside the call that makes
// it, up to its first wait; each wait resumes on the main thread in a later
// frame. An exception that leaves the body ends the task and is reported on
// the console as an unobserved task error. The Task value only observes.
//
// A task written as a member function of a component is bound to that
// component (the engine sees the object as the task's first argument, so a
// task whose first parameter is a component reference is bound the same
// way). While the component lives, its task runs as any other. When the
// component is destroyed, the task ends: a suspended one is destroyed at once
// without resuming (its locals' destructors run inside the destruction), and
// one that is running, say because it destroyed its own object, goes on to its
// next wait and ends there. A bound task therefore never resumes into a
// destroyed component, whose memory goes at the end of the frame.
//
// A component that no shared owner holds (one not attached to an object)
// counts as gone. A task that must outlive the objects it works on is a free
// or static function that takes them as Refs and checks them after each wait.
// Lambdas are no form for tasks: their captures die with the lambda object,
// before a suspended task resumes, and whether one that takes a component is
// bound to it differs between compilers.
class Task {
public:
    struct State {
        bool done = false;
        bool failed = false;
    };

    struct promise_type {
        std::shared_ptr<State> state = std::make_shared<State>();
        // Set for a task bound to a component.
        std::weak_ptr<const Component> owner;
        bool bound = false;

        promise_type() = default;
        // Sees the coroutine's arguments, a member function's object first.
        // Tested by pointer conversion, which also answers for a lambda's
        // closure, still incomplete inside its own body; gcc 12 deduces the
        // object of a member function as a reference type.
        template <typename Self, typename... Args>
            requires std::is_convertible_v<std::remove_cvref_t<Self>*, const Component*>
        explicit promise_type(Self& self, const Args&...) : owner(self.weak_from_this()), bound(true) {}
        promise_type(const promise_type&) = delete;
        promise_type& operator=(const promise_type&) = delete;
        // However the frame goes (its end, its component's destruction, the
        // engine reset), the task has ended.
        ~promise_type() { state->done = true; }

        Task get_return_object() { return Task(state); }
        std::suspend_never initial_suspend() noexcept { return {}; }
        std::suspend_never final_suspend() noexcept { return {}; }
        void return_void() { state->done = true; }
        void unhandled_exception();
        void Park(std::coroutine_handle<> self, WakeTime wake) { detail::ParkTask(self, wake, bound ? &owner : nullptr); }
    };

    Task() = default;
    bool Done() const { return state_ && state_->done; }      // ended, normally or by an error
    bool Failed() const { return state_ && state_->failed; }  // ended by an error

private:
    explicit Task(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::shared_ptr<State> state_;
};

// A resumable routine that belongs to a component: started with
// Component::StartRoutine, which runs its first step at once; it ends with its
// body, when stopped, or when its component is destroyed. An exception that
// leaves it ends it and is reported on the console.
class Routine {
public:
    struct promise_type {
        WakeTime wake;
        bool parked = false;
        std::exception_ptr error;

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
        void Park(std::coroutine_handle<>, WakeTime at) {
            wake = at;
            parked = true;
        }
    };

    Routine(Routine&& other) noexcept : frame_(other.frame_) { other.frame_ = {}; }
    Routine& operator=(Routine&&) = delete;
    ~Routine() {
        if (frame_) frame_.destroy();
    }

    // Hands the frame over; the routine value no longer owns it.
    std::coroutine_handle<promise_type> Release() {
        auto frame = frame_;
        frame_ = {};
        return frame;
    }

private:
    explicit Routine(std::coroutine_handle<promise_type> frame) : frame_(frame) {}
    std::coroutine_handle<promise_type> frame_;
};

// Awaitable of a wait on one of the clocks; usable in a Task or a Routine.
class ClockWait {
public:
    explicit ClockWait(WakeTime wake) : wake_(wake) {}
    bool await_ready() const { return detail::IsDue(wake_); }
    // Parking may destroy the frame (a bound task whose component is gone),
    // and this awaiter with it: nothing here may be touched afterwards.
    template <typename Promise>
    void await_suspend(std::coroutine_handle<Promise> self) {
        self.promise().Park(self, wake_);
    }
    void await_resume() const noexcept {}

private:
    WakeTime wake_;
};

// Waits `milliseconds` of real time. A delay that has already elapsed when it
// is awaited (zero or negative) goes on at once; otherwise the awaiting code
// resumes on the main thread at the first frame that reaches it.
ClockWait Delay(int64_t milliseconds);

// Waits `seconds` of scaled game time; resumes at the first frame that has
// reached it (at once when `seconds` is zero or negative).
ClockWait WaitGameSeconds(double seconds);

// Destroys every parked task and routine frame; part of the engine reset.
// Refused (an invalid operation) while a routine step or a walk over the
// routines is under way, whose frames it would destroy.
void ResetTasks();

}  // namespace engine
