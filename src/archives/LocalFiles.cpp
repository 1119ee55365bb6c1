#include "archives/LocalFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/base/Errors.h"
#include "platform/base/ResourceLimits.h"

namespace Velmora {
namespace {

struct OpenDescriptor {
    int fd;
    ~OpenDescriptor() { ::close(fd); }
};

}  // namespace

std::vector<uint8_t> ReadLocalFile(const std::string& path) {
    // Opening a FIFO without a writer would wait for one: open without
    // waiting, then look at what was opened.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (!IsExistingFile(path)) throw FileNotFoundError("Could not find file '" + path + "'.", path);
        throw CoreError("Could not read file '" + path + "'.");
    }
    const OpenDescriptor closer{fd};
    struct stat status {};
    if (::fstat(fd, &status) != 0) throw CoreError("Could not read file '" + path + "'.");
    if (!S_ISREG(status.st_mode)) throw FileNotFoundError("Could not find file '" + path + "'.", path);
    const auto size = static_cast<uint64_t>(status.st_size);
    ResourceLimits::Check(size, ResourceLimits::Current().largestEntryBytes, "largestEntryBytes",
                          "File '" + path + "'");
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A file cut short since it was measured cannot be read whole.
        if (n <= 0) throw CoreError("Could not read file '" + path + "'.");
        done += static_cast<size_t>(n);
    }
    return bytes;
}

}  // namespace Velmora
