#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "shell/CallGate.h"

namespace Velmora {

// A hook slot that the updatable modules may set or clear from any thread
// while other threads log. A logging call takes one copy of the hook and calls
// it with no lock held, so a hook may itself log or replace the slot.
//
// Each hook stands behind a gate of its own: once a replacement (or a clear)
// has returned, the old hook is never called again, and no call of it is still
// running on another thread, so whatever it refers to may be freed. A hook that
// replaces the slot from within its own call does not wait for itself.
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

    std::shared_ptr<Stored> Load() const {
        std::lock_guard lock(mutex_);
        return function_;
    }

    void Swap(std::shared_ptr<Stored> next) {
        {
            std::lock_guard lock(mutex_);
            function_.swap(next);
        }
        if (next) next->gate.Close();
    }

    mutable std::mutex mutex_;
    std::shared_ptr<Stored> function_;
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
