#include "shell/Log.h"

#include <type_traits>

#include "shell/AssetHelper.h"

namespace Velmora {
namespace {

constexpr int32_t priority(Log::Level level) { return static_cast<int32_t>(level); }

// The text an error shows when formatted on its own.
std::string errorText(const std::exception& e) { return e.what(); }

}  // namespace

// Nothing to destroy at exit, when other threads may still be logging.
static_assert(std::is_trivially_destructible_v<LogHook<Log::LogProxyDebug>>);
static_assert(std::is_trivially_destructible_v<LogHook<Log::LogProxy>>);

// Constant initialization makes the slots usable even by code that runs during static
// initialization.
constinit LogHook<Log::LogProxyDebug> Log::onDebug;
constinit LogHook<Log::LogProxy> Log::onError;
constinit LogHook<Log::LogProxy> Log::onWarning;

void Log::Debug(const std::string& msg) {
    onDebug.Call(msg, true);
    AssetHelper::Log(priority(Level::INFO), msg);
}

void Log::Warning(const std::string& msg) {
    onWarning.Call(msg);
    AssetHelper::Log(priority(Level::WARN), msg);
}

void Log::Error(const std::string& msg) {
    onError.Call(msg);
    AssetHelper::Log(priority(Level::ERROR), msg);
}

void Log::Error(const std::exception& e) {
    onError.Call(errorText(e));
    AssetHelper::Log(priority(Level::ERROR), errorText(e));
}

// The type is passed on unchanged, and no hook is called.
void Log::OnConsole(int32_t type, const std::string& msg) { AssetHelper::Log(type, msg); }

}  // namespace Velmora
