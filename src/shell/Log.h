#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace Velmora {

// A hook slot that the updatable modules may set or clear from any thread
// while other threads log. A logging call takes one copy of the hook and calls
// it with no lock held, so a hook may itself log or replace the slot.
template <typename Function>
class LogHook {
public:
    constexpr LogHook() = default;
    LogHook(const LogHook&) = delete;
    LogHook& operator=(const LogHook&) = delete;

    LogHook& operator=(Function function) {
        std::shared_ptr<const Function> stored;
        if (function) stored = std::make_shared<const Function>(std::move(function));
        std::lock_guard lock(mutex_);
        function_ = std::move(stored);
        return *this;
    }
    LogHook& operator=(std::nullptr_t) {
        std::lock_guard lock(mutex_);
        function_.reset();
        return *this;
    }

    // The hook as it is now; empty when none is set.
    std::shared_ptr<const Function> Load() const {
        std::lock_guard lock(mutex_);
        return function_;
    }
    explicit operator bool() const { return Load() != nullptr; }

private:
    mutable std::mutex mutex_;
    std::shared_ptr<const Function> function_;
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
