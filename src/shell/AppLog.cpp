/*
 * Deletes the log file or appends single lines to it, working out its path afresh on each call. No
 * file handle is kept between calls, so Clear and Debug share only the switch.
 */
#include "shell/AppLog.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/base/Errors.h"
#include "platform/engine/Console.h"
#include "platform/engine/Environment.h"

namespace fs = std::filesystem;

// constinit sets the switch at compile time, so code running during static initialization already
// reads true.
constinit std::atomic<bool> AppLog::isWrite{true};

std::string AppLog::savePath() {
    return engine::Environment::JoinPath(engine::Environment::PersistentDataFolder(), "app.log");
}

void AppLog::Clear() {
    const std::string path = savePath();
    std::error_code ec;
    const auto status = fs::status(path, ec);
    if (!fs::exists(status) || fs::is_directory(status)) return;
    // False without an error code means the file vanished after the check, which is as good as
    // deleted.
    if (!fs::remove(path, ec) && ec) {
        throw CoreError("Could not delete '" + path + "': " + ec.message());
    }
}

void AppLog::Debug(const std::string& msg) {
    if (!isWrite.load(std::memory_order_acquire)) return;
    engine::Console::Info(msg);
    const std::string path = savePath();
    std::FILE* file = std::fopen(path.c_str(), "ab");
    if (!file) throw CoreError("Could not open '" + path + "': " + std::strerror(errno));
    // One write per line, so lines from two threads never interleave inside a line.
    const std::string line = msg + "\n";
    const bool written = std::fwrite(line.data(), 1, line.size(), file) == line.size();
    // Closed even after a short write. Buffered bytes may reach the disk only here, so a full disk
    // can show up first as a failed close.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) throw CoreError("Could not append to '" + path + "'");
}
