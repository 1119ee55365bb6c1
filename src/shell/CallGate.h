#pragma once

#include <thread>
#include <vector>

// Stands in front of one callee that other threads may be calling while its
// owner retires it, so that the owner may free it as soon as Close returns.
//
// Calls pass while the gate is open. Close shuts it and then waits until no
// call that passed earlier is still running on another thread. A call running
// on the closing thread itself is the caller's own frame, so Close never waits
// for it: a callee may retire itself, or another callee of its caller, from
// within its own call.
//
// Every gate shares one process-wide lock, which also lets Close see when
// waiting would close a circle of threads each waiting for a call of the
// other (two threads, each inside one callee, retiring the callee the other is
// in): Close then raises InvalidOperationError instead of waiting for ever.
// The gate is closed all the same, but the callee may still be running, so
// its owner must not free it then.
class CallGate {
public:
    CallGate() = default;
    CallGate(const CallGate&) = delete;
    CallGate& operator=(const CallGate&) = delete;

    // Runs call() and answers true while the gate is open; answers false,
    // calling nothing, once it is closed.
    template <typename Call>
    bool Pass(Call&& call) {
        if (!Enter()) return false;
        Passage passage{*this};
        call();
        return true;
    }

    // Idempotent.
    void Close();

private:
    struct Passage {
        CallGate& gate;
        explicit Passage(CallGate& entered) : gate(entered) {}
        Passage(const Passage&) = delete;
        Passage& operator=(const Passage&) = delete;
        ~Passage() { gate.Leave(); }
    };

    bool Enter();
    void Leave() noexcept;

    friend struct CallGateRegistry;

    // Both guarded by the process-wide lock. One entry per call in progress:
    // the same thread appears again for each nested call.
    bool open_ = true;
    std::vector<std::thread::id> inside_;
};
