#include "shell/AppLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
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
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (file < 0) throw CoreError("Could not open '" + path + "': " + std::strerror(errno));
    // The whole line in one write: the system puts each append to a local
    // file at its end in one piece, so lines from two threads never
    // interleave, however long (buffered stdio cut a line past its buffer
    // into two writes). Only a disk that fills mid-line takes less; writing
    // the rest then fails with the reason.
    const std::string line = msg + "\n";
    int writeError = 0;
    for (size_t done = 0; done < line.size();) {
        const ssize_t n = ::write(file, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that takes nothing would take nothing again.
            writeError = n < 0 ? errno : EIO;
            break;
        }
        done += static_cast<size_t>(n);
    }
    const int closeError = ::close(file) == 0 ? 0 : errno;
    if (writeError != 0 || closeError != 0) {
        throw CoreError("Could not append to '" + path +
                        "': " + std::strerror(writeError != 0 ? writeError : closeError));
    }
}
