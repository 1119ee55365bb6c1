/*
 * Wraps one libzip handle for reading. The constructor opens it and turns libzip's codes into the
 * program's error types, and the other calls work through that handle until the destructor gives
 * it up. An index links the calls: FindEntry gets it from a full name, and ReadAll takes it to
 * stream the entry out. A name that is not found is an empty optional, while a failed read raises
 * InvalidDataError.
 */
#include "archives/ZipReader.h"

#include <zip.h>

#include <algorithm>
#include <memory>

#include "platform/base/Errors.h"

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

// Growth of the read buffer is bounded by what the entry really holds, not by
// what its header claims.
constexpr uint64_t kLargestReservation = 64u << 20;

// Closes the entry when ReadAll leaves through an exception; the normal way out releases the
// handle first, to see the result of the close.
struct FileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

}  // namespace

ZipReader::ZipReader(const std::string& path) {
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

std::string ZipReader::FullName(uint64_t index) const {
    const char* name = zip_get_name(zip_, index, 0);
    if (!name) throw InvalidDataError(std::string("Zip entry without a name: ") + zip_strerror(zip_));
    return name;
}

std::string ZipReader::BareName(const std::string& fullName) {
    const size_t slash = fullName.rfind('/');
    return slash == std::string::npos ? fullName : fullName.substr(slash + 1);
}

std::optional<ArchiveEntry> ZipReader::FindEntry(const std::string& fullName) const {
    const zip_int64_t index = zip_name_locate(zip_, fullName.c_str(), 0);
    if (index < 0) return std::nullopt;
    zip_stat_t st;
    if (zip_stat_index(zip_, static_cast<zip_uint64_t>(index), 0, &st) != 0) return std::nullopt;
    ArchiveEntry entry;
    entry.index = static_cast<uint64_t>(index);
    entry.fullName = st.name ? st.name : fullName;
    entry.name = BareName(entry.fullName);
    // Only fields whose bit is set in `valid` hold a value, so a size of 0 can also mean that it
    // is unknown.
    entry.size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
    entry.compressedSize = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
    return entry;
}

std::vector<uint8_t> ZipReader::ReadAll(uint64_t index) const {
    zip_stat_t st;
    // Clears `valid`, so if the call below fails no size counts as known and the buffer simply
    // starts empty.
    zip_stat_init(&st);
    zip_stat_index(zip_, index, 0, &st);
    std::unique_ptr<zip_file_t, FileCloser> file(zip_fopen_index(zip_, index, 0));
    if (!file) throw InvalidDataError(zip_strerror(zip_));
    std::vector<uint8_t> bytes;
    if (st.valid & ZIP_STAT_SIZE) bytes.resize(static_cast<size_t>(std::min<uint64_t>(st.size, kLargestReservation)));
    size_t filled = 0;
    const auto fail = [&file] { throw InvalidDataError(zip_file_strerror(file.get())); };
    // Read until the stream ends: the checksum is checked only there.
    for (;;) {
        // A full buffer does not prove the end, so a probe into a stack block decides. With a
        // declared size of 10, the probe after the tenth byte returns 0 and ends the loop; any
        // further bytes are appended, 16384 at most per pass.
        if (filled == bytes.size()) {
            uint8_t more[16384];
            const zip_int64_t n = zip_fread(file.get(), more, sizeof more);
            if (n < 0) fail();
            if (n == 0) break;
            bytes.insert(bytes.end(), more, more + n);
            filled = bytes.size();
            continue;
        }
        const zip_int64_t n = zip_fread(file.get(), bytes.data() + filled, bytes.size() - filled);
        if (n < 0) fail();
        if (n == 0) break;
        filled += static_cast<size_t>(n);
    }
    // Cuts the unused tail when the stream ended before the declared size.
    bytes.resize(filled);
    const int closed = zip_fclose(file.release());
    if (closed != 0) throw InvalidDataError(openErrorText(closed));
    return bytes;
}

}  // namespace Velmora
