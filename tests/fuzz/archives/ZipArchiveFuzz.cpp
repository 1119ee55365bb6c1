// Any bytes as a zip file: opening either fails with the error family or
// gives an archive whose every indexed entry can be asked for and read.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "archives/ZipSystemArchive.h"
#include "platform/base/Errors.h"
#include "platform/engine/Console.h"

namespace {

// Entries that claim more than this are asked about but not read, so the
// fuzzer measures the reader, not the size of its inputs' claims.
constexpr uint64_t kLargestRead = 8u << 20;

std::string inputFile(const uint8_t* data, size_t size) {
    static const int fd = [] {
        engine::Console::SetPrinter({});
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
        for (const auto& name : zip.List(false)) {
            const auto entry = zip.GetEntry(name);
            if (!zip.CheckFileExist(name)) __builtin_trap();
            (void)zip.GetFileList(zip.ToRelativePath(name));
            if (entry && entry->size <= kLargestRead && entry->compressedSize <= kLargestRead) (void)zip.ReadAsBinary(name);
        }
        zip.Dispose();
    } catch (const CoreError&) {
    }
    engine::Console::Clear();
    return 0;
}
