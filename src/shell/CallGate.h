#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <utility>

// Stands in front of one callee that other threads may be calling while its
// owner retires it, so that the owner may free it as soon as Close returns.
//
// Calls pass while the gate is open. Close shuts it and then waits until no
// call that passed earlier is still running on another thread. A call running
// on the closing thread itself is the caller's own frame, so Close never waits
// for it: a callee may retire itself, or another callee of its caller, from
// within its own call. Closing a closed gate waits in the same way, so every
// owner that retires the callee gets the promise, not only the first.
//
// A call touches only its own gate (a count of the calls inside) and its
// caller's record on this thread's stack. Only a retirement that has to wait
// takes the one process-wide lock (WaitOut), which lets it see when waiting
// would close a circle of threads each waiting for a call of the other (two
// threads, each inside one callee, retiring the callee the other is in): it
// then raises InvalidOperationError instead of waiting for ever. The gate is
// closed all the same, but the callee may still be running, so its owner must
// not free it then. Listener sets keep their callees in a form of their own
// and wait through the same WaitOut, so circles through both are seen.
class alignas(64) CallGate {  // a line of its own: threads calling other gates never share it
public:
    // One run of calls made by this thread, such as a walk over a set of
    // callees, on the stack of the frame that makes them. The thread's callers
    // form a chain, innermost first, so a Close finds the calls its own
    // thread is inside; another thread reads a chain only while its thread
    // is blocked in Close. The walk that makes the calls may keep a mark of
    // its own in the record.
    class Caller {
    public:
        explicit Caller(const void* walked = nullptr) : walked_(walked), slot_(&innermost_), outer_(*slot_) {
            *slot_ = this;
        }
        Caller(const Caller&) = delete;
        Caller& operator=(const Caller&) = delete;
        ~Caller() { *slot_ = outer_; }

        // What the walk making the calls walks, and whether a change made on
        // this thread disturbed it; only this thread touches either.
        const void* Walked() const { return walked_; }
        bool disturbed = false;
        Caller* Outer() const { return outer_; }
        static Caller* InnermostOnThisThread() { return innermost_; }

        // What this caller is calling now; nothing between calls.
        void Enter(const void* callee) { inside_ = callee; }
        void Leave() { inside_ = nullptr; }

    private:
        friend class CallGate;
        friend struct CallGateRegistry;
        // Constant-initialised, so no call guards it.
        static constinit thread_local Caller* innermost_;

        const void* walked_;
        Caller** slot_;
        Caller* outer_;
        const void* inside_ = nullptr;
    };

    CallGate() = default;
    CallGate(const CallGate&) = delete;
    CallGate& operator=(const CallGate&) = delete;

    // Runs call() and answers true while the gate is open; answers false,
    // calling nothing, once it is closed. A caller makes one call at a time.
    template <typename Call>
    bool Pass(Caller& caller, Call&& call) {
        if ((state_.fetch_add(1, std::memory_order_acquire) & kClosed) != 0) {
            Leave();
            return false;
        }
        Passage passage{*this, caller};
        call();
        return true;
    }
    template <typename Call>
    bool Pass(Call&& call) {
        Caller caller;
        return Pass(caller, std::forward<Call>(call));
    }

    // Idempotent, and waits each time.
    void Close();

    // Waits until inside() answers false: whether another thread is still in
    // a call of callee (an identity that the threads' callers show while in
    // its call). Whoever lets a call leave after the waiter announced itself
    // calls WakeWaiters. Raises InvalidOperationError when a thread in such a
    // call is, through other waits, waiting for a call on this thread.
    template <typename Inside>
    static void WaitOut(const void* callee, const Inside& inside) {
        WaitOutOf(callee, &inside, [](const void* test) { return (*static_cast<const Inside*>(test))(); });
    }
    static void WakeWaiters() noexcept;

private:
    struct Passage {
        CallGate& gate;
        Caller& caller;
        Passage(CallGate& entered, Caller& by) : gate(entered), caller(by) { caller.Enter(&gate); }
        Passage(const Passage&) = delete;
        Passage& operator=(const Passage&) = delete;
        ~Passage() {
            caller.Leave();
            gate.Leave();
        }
    };

    // The last touch of the gate: a closer that sees the count drop may let
    // its owner free it at once, so whether a closer waits comes out of the
    // same step.
    void Leave() noexcept {
        if ((state_.fetch_sub(1, std::memory_order_acq_rel) & ~kClosed) > kInsideMask) WakeWaiters();
    }
    static void WaitOutOf(const void* callee, const void* test, bool (*inside)(const void*));

    friend struct CallGateRegistry;

    // The closed bit, the closers waiting, and the calls inside on any thread.
    static constexpr std::uint64_t kClosed = std::uint64_t{1} << 63;
    static constexpr std::uint64_t kCloser = std::uint64_t{1} << 32;
    static constexpr std::uint64_t kInsideMask = kCloser - 1;
    std::atomic<std::uint64_t> state_{0};
};

// Closes the gate of every item, even when waiting for one fails; then
// raises the first failure.
template <typename Items, typename GateOf>
void CloseEach(const Items& items, GateOf gateOf) {
    std::exception_ptr failure;
    for (const auto& item : items) {
        try {
            gateOf(item).Close();
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
    }
    if (failure) std::rethrow_exception(failure);
}
