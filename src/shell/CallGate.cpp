#include "shell/CallGate.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "platform/base/Errors.h"

// The lock and the waits of every gate. Created at first use and never
// destroyed: host threads may still deliver while the process exits.
struct CallGateRegistry {
    std::mutex mutex;
    std::condition_variable left;
    // The gate each closing thread is waiting on.
    std::unordered_map<std::thread::id, const CallGate*> waiting;

    static CallGateRegistry& Instance() {
        static CallGateRegistry* registry = new CallGateRegistry();
        return *registry;
    }

    static bool RunsOnOtherThread(const CallGate& gate, std::thread::id self) {
        return std::any_of(gate.inside_.begin(), gate.inside_.end(), [&](std::thread::id id) { return id != self; });
    }

    // Whether a thread waiting for the other threads inside gate would, through
    // the gates those threads are waiting on, end up waiting for itself.
    // Called with the lock held.
    bool WaitsForItself(const CallGate& gate, std::thread::id self) const {
        std::vector<std::pair<const CallGate*, std::thread::id>> pending{{&gate, self}};
        std::unordered_set<std::thread::id> seen;
        while (!pending.empty()) {
            auto [current, closer] = pending.back();
            pending.pop_back();
            for (std::thread::id id : current->inside_) {
                if (id == closer) continue;  // a closer never waits for its own calls
                if (id == self) return true;
                if (!seen.insert(id).second) continue;
                auto found = waiting.find(id);
                if (found != waiting.end()) pending.emplace_back(found->second, id);
            }
        }
        return false;
    }
};

bool CallGate::Enter() {
    auto& registry = CallGateRegistry::Instance();
    std::lock_guard lock(registry.mutex);
    if (!open_) return false;
    inside_.push_back(std::this_thread::get_id());
    return true;
}

void CallGate::Leave() noexcept {
    auto& registry = CallGateRegistry::Instance();
    bool wake = false;
    {
        std::lock_guard lock(registry.mutex);
        inside_.erase(std::find(inside_.begin(), inside_.end(), std::this_thread::get_id()));
        wake = !registry.waiting.empty();
    }
    if (wake) registry.left.notify_all();
}

void CallGate::Close() {
    auto& registry = CallGateRegistry::Instance();
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock lock(registry.mutex);
    open_ = false;
    if (!CallGateRegistry::RunsOnOtherThread(*this, self)) return;
    if (registry.WaitsForItself(*this, self)) {
        throw InvalidOperationError(
            "The call cannot be waited for: the thread running it is waiting for a call on this thread.");
    }
    registry.waiting[self] = this;
    registry.left.wait(lock, [&] { return !CallGateRegistry::RunsOnOtherThread(*this, self); });
    registry.waiting.erase(self);
}
