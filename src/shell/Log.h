#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "shell/CallGate.h"

namespace Velmora {

// A hook slot that the updatable modules may set or clear from any thread
// while other threads log. A logging call takes one copy of the hook and calls
// it with no lock held, so a hook may itself log or replace the slot.
//
// Each hook stands behind a gate of its own: once any assignment (a
// replacement or a clear) has returned, no hook the slot held before is
// called again or still running on another thread, so whatever they refer to
// may be freed. That covers a hook displaced earlier by another owner whose
// assignment is still waiting for it. A hook that replaces the slot from
// within its own call does not wait for itself.
//
// The slot's state is made at first use and never freed, and the slot itself
// has nothing to destroy: threads may still log while the process exits.
template <typename Function>
class LogHook {
public:
    constexpr LogHook() = default;
    LogHook(const LogHook&) = delete;
    LogHook& operator=(const LogHook&) = delete;

    LogHook& operator=(Function function) {
        std::shared_ptr<Stored> stored;
        if (function) stored = std::make_shared<Stored>(std::move(function));
        Swap(std::move(stored));
        return *this;
    }
    LogHook& operator=(std::nullptr_t) {
        Swap(nullptr);
        return *this;
    }

    // Calls the hook as it is now; answers false when none is set (or it was
    // replaced before the call could begin).
    template <typename... Args>
    bool Call(Args&&... args) const {
        std::shared_ptr<Stored> stored = Load();
        return stored && stored->gate.Pass([&] { stored->function(std::forward<Args>(args)...); });
    }
    explicit operator bool() const { return Load() != nullptr; }

private:
    struct Stored {
        explicit Stored(Function f) : function(std::move(f)) {}
        const Function function;
        CallGate gate;
    };

    struct State {
        std::mutex mutex;
        std::shared_ptr<Stored> current;
        // Hooks the slot held before, for as long as a call still holds them.
        std::vector<std::weak_ptr<Stored>> displaced;
    };

    State& Get() const {
        State* state = state_.load(std::memory_order_acquire);
        if (state != nullptr) return *state;
        auto fresh = std::make_unique<State>();
        if (state_.compare_exchange_strong(state, fresh.get(), std::memory_order_acq_rel)) return *fresh.release();
        return *state;
    }

    std::shared_ptr<Stored> Load() const {
        State* state = state_.load(std::memory_order_acquire);
        if (state == nullptr) return nullptr;  // never set
        std::lock_guard lock(state->mutex);
        return state->current;
    }

    void Swap(std::shared_ptr<Stored> next) {
        State& state = Get();
        std::vector<std::shared_ptr<Stored>> closing;
        {
            std::lock_guard lock(state.mutex);
            state.current.swap(next);
            if (next) state.displaced.push_back(next);
            std::erase_if(state.displaced, [&](const std::weak_ptr<Stored>& displaced) {
                auto stored = displaced.lock();
                if (!stored) return true;
                closing.push_back(std::move(stored));
                return false;
            });
        }
        next.reset();
        CloseEach(closing, [](const std::shared_ptr<Stored>& stored) -> CallGate& { return stored->gate; });
    }

    mutable std::atomic<State*> state_{nullptr};
};

// The system's logger. Each line goes first to the hook for its kind, when the
// updatable modules have set one, and then to the platform log through the
// host's helper library. Runs on whichever thread logs.
class Log {
public:
    enum class Level : int32_t { None = 0, INFO = 4, WARN = 5, ERROR = 6 };

    using LogProxy = std::function<void(const std::string& data)>;
    using LogProxyDebug = std::function<void(const std::string& data, bool bLogFile)>;

    Log() = default;

    // Defined once in the library, so every module that links it shares them.
    static LogHook<LogProxyDebug> onDebug;
    static LogHook<LogProxy> onError;
    static LogHook<LogProxy> onWarning;

    static void Debug(const std::string& msg);
    static void Warning(const std::string& msg);
    static void Error(const std::string& msg);
    static void Error(const std::exception& e);
    static void OnConsole(int32_t type, const std::string& msg);
};

}  // namespace Velmora
