#include "shell/CallGate.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/base/Errors.h"

constinit thread_local CallGate::Caller* CallGate::Caller::innermost_ = nullptr;

// The waits of every gate. Created at first use and never destroyed: host
// threads may still deliver while the process exits. Only closers that wait,
// and calls that leave a gate a closer waits on, come here.
struct CallGateRegistry {
    struct Waiter {
        const void* callee;
        const CallGate::Caller* innermost;
    };

    std::mutex mutex;
    std::condition_variable left;
    // Each thread waiting: the callee it waits on and its callers,
    // which stay as they are while it waits.
    std::unordered_map<std::thread::id, Waiter> waiting;

    static CallGateRegistry& Instance() {
        static CallGateRegistry* registry = new CallGateRegistry();
        return *registry;
    }

    static std::uint64_t Passes(const CallGate::Caller* innermost, const void* callee) {
        std::uint64_t count = 0;
        for (const CallGate::Caller* c = innermost; c != nullptr; c = c->outer_) count += c->inside_ == callee;
        return count;
    }

    // Whether this thread, waiting for the other threads inside callee,
    // would, through the callees those threads are waiting on, end up waiting
    // for itself. Only threads that wait can close a circle, and each one
    // looks when it begins to wait. Called with the lock held.
    bool WaitsForItself(const void* callee, std::thread::id self, const CallGate::Caller* own) const {
        std::vector<std::pair<const void*, std::thread::id>> pending{{callee, self}};
        std::unordered_set<std::thread::id> seen;
        while (!pending.empty()) {
            auto [current, closer] = pending.back();
            pending.pop_back();
            // a closer never waits for its own calls
            if (closer != self && Passes(own, current) > 0) return true;
            for (const auto& [id, waiter] : waiting) {
                if (id == closer || id == self || Passes(waiter.innermost, current) == 0) continue;
                if (seen.insert(id).second) pending.emplace_back(waiter.callee, id);
            }
        }
        return false;
    }
};

void CallGate::WakeWaiters() noexcept {
    auto& registry = CallGateRegistry::Instance();
    { std::lock_guard lock(registry.mutex); }
    registry.left.notify_all();
}

void CallGate::WaitOutOf(const void* callee, const void* test, bool (*inside)(const void*)) {
    auto& registry = CallGateRegistry::Instance();
    const Caller* own = Caller::innermost_;
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock lock(registry.mutex);
    // A call that leaves after the test below wakes this thread only once it
    // may take the lock, that is once this thread waits.
    while (inside(test)) {
        if (registry.WaitsForItself(callee, self, own)) {
            throw InvalidOperationError(
                "The call cannot be waited for: the thread running it is waiting for a call on this thread.");
        }
        registry.waiting[self] = {callee, own};
        registry.left.wait(lock);
        registry.waiting.erase(self);
    }
}

void CallGate::Close() {
    const std::uint64_t own = CallGateRegistry::Passes(Caller::innermost_, this);
    if ((state_.fetch_or(kClosed, std::memory_order_acq_rel) & kInsideMask) == own) return;
    // From here on every call that leaves wakes the waiters.
    state_.fetch_add(kCloser, std::memory_order_acq_rel);
    struct Announcement {
        CallGate& gate;
        ~Announcement() { gate.state_.fetch_sub(kCloser, std::memory_order_relaxed); }
    } announcement{*this};
    WaitOut(this, [&] { return (state_.load(std::memory_order_acquire) & kInsideMask) != own; });
}
