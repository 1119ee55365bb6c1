#include "archives/ZipReader.h"

#include <libdeflate.h>
#include <zip.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <new>
#include <system_error>
#include <vector>

#include "platform/base/Errors.h"
#include "platform/base/ResourceLimits.h"

namespace Velmora {
namespace {

std::string openErrorText(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    // Copied before zip_error_fini, because the returned pointer belongs to the error object and
    // dies with it.
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

// Closes the entry when ReadAll leaves through an exception; the normal way out releases the
// handle first, to see the result of the close.
struct FileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

struct StdioCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

uint64_t littleEndian(const uint8_t* bytes, int count) {
    uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i) value = (value << 8) | bytes[i];
    return value;
}

bool readAt(std::FILE* file, uint64_t offset, uint8_t* into, size_t count) {
    if (offset > static_cast<uint64_t>(INT64_MAX)) return false;
    return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0 && std::fread(into, 1, count, file) == count;
}

// The end record's layout: the classic record, the 64-bit one and the
// locator that sits just before the classic record when there is one.
constexpr size_t kEndRecord = 22;
constexpr size_t kEndRecord64 = 56;
constexpr size_t kLocator64 = 20;
constexpr uint64_t kLongestComment = 0xffff;

// The largest entry count and directory size that any end record of the
// file claims. libzip looks for the end record in the last 64 KiB or so,
// reads the directory of every candidate whose directory lies before it and
// keeps the most consistent; so every such candidate is counted, and none
// can be the one whose directory takes the memory.
ZipReader::DirectoryClaim directoryClaim(std::FILE* file, uint64_t fileSize) {
    ZipReader::DirectoryClaim claim;
    const uint64_t window = std::min<uint64_t>(fileSize, kLongestComment + kEndRecord + kLocator64);
    const uint64_t start = fileSize - window;
    std::vector<uint8_t> tail(static_cast<size_t>(window));
    if (window < kEndRecord || !readAt(file, start, tail.data(), tail.size())) return claim;
    for (size_t at = 0; at + kEndRecord <= tail.size(); ++at) {
        const uint8_t* record = tail.data() + at;
        if (littleEndian(record, 4) != 0x06054b50) continue;
        uint64_t entries = std::max(littleEndian(record + 8, 2), littleEndian(record + 10, 2));
        uint64_t bytes = littleEndian(record + 12, 4);
        uint64_t offset = littleEndian(record + 16, 4);
        uint64_t endsBefore = start + at;
        uint8_t locator[kLocator64];
        uint8_t record64[kEndRecord64];
        if (start + at >= kLocator64 && readAt(file, start + at - kLocator64, locator, kLocator64) &&
            littleEndian(locator, 4) == 0x07064b50) {
            const uint64_t at64 = littleEndian(locator + 8, 8);
            if (readAt(file, at64, record64, kEndRecord64) && littleEndian(record64, 4) == 0x06064b50) {
                // A classic field at its largest value says "see the 64-bit
                // record"; any other is counted too, whichever libzip takes.
                const uint64_t entries64 = std::max(littleEndian(record64 + 24, 8), littleEndian(record64 + 32, 8));
                entries = entries == 0xffff ? entries64 : std::max(entries, entries64);
                const uint64_t bytes64 = littleEndian(record64 + 40, 8);
                bytes = bytes == 0xffffffff ? bytes64 : std::max(bytes, bytes64);
                offset = littleEndian(record64 + 48, 8);
                endsBefore = at64;
            }
        }
        // A directory that runs into its own end record is refused before
        // anything is allocated for it.
        if (offset > endsBefore || bytes > endsBefore - offset) continue;
        claim.entries = std::max(claim.entries, entries);
        claim.bytes = std::max(claim.bytes, bytes);
    }
    return claim;
}

}  // namespace

ZipReader::ZipReader(const std::string& path) : path_(path) {
    // What no entry's compressed data can be longer than.
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    fileSize_ = error ? UINT64_MAX : size;
    // The directory is held to the limits by what its end record claims,
    // before libzip reads a record of it. A file that cannot be read here is
    // left to libzip, which tells why.
    if (!error) {
        const std::unique_ptr<std::FILE, StdioCloser> file(std::fopen(path.c_str(), "rb"));
        if (file) directory_ = directoryClaim(file.get(), fileSize_);
        const ResourceLimits limits = ResourceLimits::Current();
        const std::string what = "Zip archive '" + path + "'";
        ResourceLimits::Check(directory_.entries, limits.zipEntries, "zipEntries", what, "entries");
        ResourceLimits::Check(directory_.NameBytes(), limits.zipNameBytes,
                              "zipNameBytes", what, "name bytes (names, extra fields and comments)");
    }
    int code = ZIP_ER_OK;
    zip_ = zip_open(path.c_str(), ZIP_RDONLY, &code);
    if (zip_) return;
    const std::string text = openErrorText(code);
    switch (code) {
        case ZIP_ER_NOENT:
            throw FileNotFoundError("Could not find file '" + path + "'.", path);
        case ZIP_ER_NOZIP:
        case ZIP_ER_INCONS:
        case ZIP_ER_MULTIDISK:
        case ZIP_ER_COMPNOTSUPP:
        case ZIP_ER_ENCRNOTSUPP:
            throw InvalidDataError("'" + path + "' is no readable zip archive: " + text);
        default:
            throw CoreError("Could not open zip archive '" + path + "': " + text);
    }
}

// Discarding, unlike zip_close, never tries to write changes back and has no failure to report
// from a destructor.
ZipReader::~ZipReader() { zip_discard(zip_); }

uint64_t ZipReader::EntryCount() const {
    const zip_int64_t count = zip_get_num_entries(zip_, 0);
    // A negative count becomes 0 instead of wrapping to a huge unsigned number that a loop over
    // the entries would run to.
    return count > 0 ? static_cast<uint64_t>(count) : 0;
}

std::string_view ZipReader::FullName(uint64_t index) const {
    const char* name = zip_get_name(zip_, index, 0);
    if (!name) throw InvalidDataError(std::string("Zip entry without a name: ") + zip_strerror(zip_));
    return name;
}

std::string_view ZipReader::BareName(std::string_view fullName) {
    const size_t slash = fullName.rfind('/');
    return slash == std::string_view::npos ? fullName : fullName.substr(slash + 1);
}

std::optional<ArchiveEntry> ZipReader::FindEntry(const std::string& fullName) const {
    const zip_int64_t index = zip_name_locate(zip_, fullName.c_str(), 0);
    if (index < 0) return std::nullopt;
    zip_stat_t st;
    if (zip_stat_index(zip_, static_cast<zip_uint64_t>(index), 0, &st) != 0) return std::nullopt;
    ArchiveEntry entry;
    entry.index = static_cast<uint64_t>(index);
    entry.fullName = st.name ? st.name : fullName;
    entry.name = std::string(BareName(entry.fullName));
    entry.size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
    entry.compressedSize = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
    return entry;
}

void ZipReader::DecompressorFree::operator()(libdeflate_decompressor* decompressor) const {
    libdeflate_free_decompressor(decompressor);
}

std::vector<uint8_t> ZipReader::ReadAll(uint64_t index) const {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(zip_, index, 0, &st) != 0) throw InvalidDataError(zip_strerror(zip_));
    constexpr zip_uint64_t kNeeded = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC;
    const std::string what = "Zip entry '" + std::string(st.name ? st.name : "") + "' of '" + path_ + "'";
    if ((st.valid & kNeeded) != kNeeded) throw InvalidDataError(what + " does not declare its sizes and checksum.");

    // Both sizes come from the directory, which anyone can write: check them
    // before a byte is allocated for the entry.
    const uint64_t limit = ResourceLimits::Current().largestEntryBytes;
    ResourceLimits::Check(st.size, limit, "largestEntryBytes", what);
    ResourceLimits::Check(st.comp_size, limit, "largestEntryBytes", what + " (compressed)");
    if (st.comp_size > fileSize_) {
        throw InvalidDataError(what + " claims " + std::to_string(st.comp_size) +
                               " compressed bytes, more than the whole file holds.");
    }
    const bool encrypted = (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE;
    if (encrypted || (st.comp_method != ZIP_CM_STORE && st.comp_method != ZIP_CM_DEFLATE)) {
        // Rare methods and encryption stay with libzip, still held to the
        // declared size.
        return ReadThroughLibzip(index, st.size, what);
    }

    std::vector<uint8_t> bytes;
    if (st.comp_method == ZIP_CM_STORE) {
        if (st.comp_size != st.size) {
            throw InvalidDataError(what + " is stored with " + std::to_string(st.comp_size) + " bytes but declares " +
                                   std::to_string(st.size) + ".");
        }
        bytes = ReadRaw(index, st.comp_size, what);
    } else {
        const std::vector<uint8_t> packed = ReadRaw(index, st.comp_size, what);
        if (!decompressor_) {
            decompressor_.reset(libdeflate_alloc_decompressor());
            if (!decompressor_) throw std::bad_alloc();
        }
        bytes.resize(static_cast<size_t>(st.size));
        uint8_t none = 0;
        size_t produced = 0;
        const libdeflate_result result =
            libdeflate_deflate_decompress(decompressor_.get(), packed.data(), packed.size(),
                                          bytes.empty() ? &none : bytes.data(), bytes.size(), &produced);
        if (result == LIBDEFLATE_INSUFFICIENT_SPACE) {
            throw InvalidDataError(what + " inflates to more than the " + std::to_string(st.size) +
                                   " bytes its directory declares.");
        }
        if (result != LIBDEFLATE_SUCCESS) throw InvalidDataError(what + " holds no valid deflate data.");
        if (produced != bytes.size()) {
            throw InvalidDataError(what + " inflates to " + std::to_string(produced) + " bytes, not the " +
                                   std::to_string(st.size) + " its directory declares.");
        }
    }
    if (libdeflate_crc32(0, bytes.data(), bytes.size()) != st.crc) {
        throw InvalidDataError(what + " is damaged: its CRC-32 does not match the directory's.");
    }
    return bytes;
}

// The entry's data as the file holds it, compressed or not, exactly
// `compressedSize` bytes.
std::vector<uint8_t> ZipReader::ReadRaw(uint64_t index, uint64_t compressedSize, const std::string& what) const {
    std::unique_ptr<zip_file_t, FileCloser> file(zip_fopen_index(zip_, index, ZIP_FL_COMPRESSED));
    if (!file) throw InvalidDataError(what + ": " + zip_strerror(zip_));
    std::vector<uint8_t> bytes(static_cast<size_t>(compressedSize));
    size_t filled = 0;
    while (filled < bytes.size()) {
        const zip_int64_t n = zip_fread(file.get(), bytes.data() + filled, bytes.size() - filled);
        if (n < 0) throw InvalidDataError(what + ": " + zip_file_strerror(file.get()));
        if (n == 0) throw InvalidDataError(what + " ends before its " + std::to_string(compressedSize) + " bytes.");
        filled += static_cast<size_t>(n);
    }
    return bytes;
}

std::vector<uint8_t> ZipReader::ReadThroughLibzip(uint64_t index, uint64_t size, const std::string& what) const {
    std::unique_ptr<zip_file_t, FileCloser> file(zip_fopen_index(zip_, index, 0));
    if (!file) throw InvalidDataError(what + ": " + zip_strerror(zip_));
    // One byte more than declared tells an entry that runs over.
    std::vector<uint8_t> bytes(static_cast<size_t>(size) + 1);
    size_t filled = 0;
    for (;;) {
        const zip_int64_t n = zip_fread(file.get(), bytes.data() + filled, bytes.size() - filled);
        if (n < 0) throw InvalidDataError(what + ": " + zip_file_strerror(file.get()));
        if (n == 0) break;
        filled += static_cast<size_t>(n);
        if (filled > size) {
            throw InvalidDataError(what + " inflates to more than the " + std::to_string(size) +
                                   " bytes its directory declares.");
        }
    }
    if (filled != size) {
        throw InvalidDataError(what + " inflates to " + std::to_string(filled) + " bytes, not the " +
                               std::to_string(size) + " its directory declares.");
    }
    bytes.resize(filled);
    const int closed = zip_fclose(file.release());
    if (closed != 0) throw InvalidDataError(what + ": " + openErrorText(closed));
    return bytes;
}

}  // namespace Velmora
