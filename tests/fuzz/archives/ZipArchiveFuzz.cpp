// Any bytes as a zip file: opening either fails with the error family or
// gives an archive whose every indexed entry can be asked for and read. The
// entry limit is set low, so entries claiming large sizes are read (and
// refused) quickly instead of being skipped.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "archives/ZipSystemArchive.h"
#include "platform/base/Errors.h"
#include "platform/base/ResourceLimits.h"
#include "platform/engine/Console.h"

namespace {

// Low enough that no read takes long, high enough for real deflate data.
constexpr uint64_t kLargestEntry = 1u << 20;

std::string inputFile(const uint8_t* data, size_t size) {
    static const int fd = [] {
        engine::Console::SetPrinter({});
        Velmora::ResourceLimits limits;
        limits.largestEntryBytes = kLargestEntry;
        Velmora::ResourceLimits::Set(limits);
        return memfd_create("zip-input", 0);
    }();
    if (ftruncate(fd, 0) != 0) __builtin_trap();
    if (size > 0 && pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) __builtin_trap();
    return "/proc/self/fd/" + std::to_string(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = inputFile(data, size);
    try {
        Velmora::ZipSystemArchive zip("FuzzArchive", path, "");
        for (const std::string_view listed : zip.List(false)) {
            const std::string name(listed);
            const auto entry = zip.GetEntry(name);
            if (!zip.CheckFileExist(name)) __builtin_trap();
            (void)zip.GetFileList(zip.ToRelativePath(name));
            const auto bytes = zip.ReadAsBinary(name);
            // Whatever is read is exactly what the directory declares.
            if (bytes && (!entry || bytes->size() != entry->size)) __builtin_trap();
        }
        // Every full name and key the index lists is one it knows, as many as
        // it counts, and every bare name under a key leads to one.
        size_t listed = 0;
        for (const std::string_view key : zip.List(true)) {
            ++listed;
            if (!zip.CheckFileExist(std::string(key))) __builtin_trap();
            for (const std::string_view name : zip.GetFileList(std::string(key))) {
                if (!zip.CheckFileExist(zip.ToRelativePath(std::string(name)))) __builtin_trap();
            }
        }
        if (listed != zip.List(true).size()) __builtin_trap();
        zip.Dispose();
    } catch (const CoreError&) {
    }
    engine::Console::Clear();
    return 0;
}
