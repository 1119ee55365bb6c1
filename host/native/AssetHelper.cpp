// Reference build of the host's helper library for desktop hosts. The asset
// store stands in for an application's packaged assets: a folder, or a zip
// file whose entry names are the asset paths.

#include "AssetHelperHost.h"

#include <zip.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <mutex>
#include <string>
#include <string_view>

namespace fs = std::filesystem;

namespace {

// ---- asset store ----------------------------------------------------------

struct Store {
    std::mutex mutex;  // libzip's handles are not safe to share between threads
    bool chosen = false;
    std::string folder;
    zip_t* zip = nullptr;
    uint64_t largestEntryBytes = UINT64_MAX;  // as the host tells it
};

Store& store() {
    static Store s;
    return s;
}

void closeStore(Store& s) {
    if (s.zip) zip_discard(s.zip);
    s.zip = nullptr;
    s.folder.clear();
}

// A folder, or a zip file; anything else leaves no store.
int openStore(Store& s, const char* location) {
    closeStore(s);
    s.chosen = true;
    if (!location || !*location) return 0;
    std::error_code ec;
    if (fs::is_directory(location, ec)) {
        s.folder = location;
        return 0;
    }
    int error = 0;
    s.zip = zip_open(location, ZIP_RDONLY, &error);
    return s.zip ? 0 : -1;
}

// Until the host names a store, the environment setting does, read when the
// first asset call needs it. Called with the store's lock held.
void chooseStoreOnce(Store& s) {
    if (!s.chosen) openStore(s, std::getenv(ASSET_HELPER_STORE_VARIABLE));
}

// An asset path names a file inside the store and nothing outside it: no root,
// no parent steps, no empty name.
bool isStorePath(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.back() == '/') return false;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (path.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

zip_int64_t zipFileIndex(zip_t* zip, const char* path) {
    return zip_name_locate(zip, path, 0);
}

bool storeHolds(Store& s, const char* path) {
    if (!path || !isStorePath(path)) return false;
    if (s.zip) return zipFileIndex(s.zip, path) >= 0;
    if (s.folder.empty()) return false;
    std::error_code ec;
    return fs::is_regular_file(fs::path(s.folder) / path, ec);
}

// Whether an asset of `size` bytes may be handed out. The size is the one its
// store declares, so a refused asset costs no memory; the inflating read
// holds the entry to that size.
bool withinBound(const Store& s, const char* path, uint64_t size) {
    constexpr uint64_t kLongest = std::numeric_limits<int32_t>::max();
    const bool told = s.largestEntryBytes < kLongest;
    const uint64_t bound = told ? s.largestEntryBytes : kLongest;
    if (size <= bound) return true;
    const std::string what = "Asset store entry '" + std::string(path) + "' claims " + std::to_string(size) + " bytes, ";
    Log(6, (what + (told ? "more than the limit largestEntryBytes of " + std::to_string(bound) + "."
                         : "more than the " + std::to_string(bound) + " an asset can have."))
               .c_str());
    return false;
}

// Reads a whole file into a buffer of malloc's; 0 and no buffer on failure or
// when the file is empty.
int32_t readFromFolder(const Store& s, const char* path, void** out) {
    std::error_code ec;
    const fs::path file = fs::path(s.folder) / path;
    if (!fs::is_regular_file(file, ec)) return 0;
    const auto size = fs::file_size(file, ec);
    if (ec || size == 0 || !withinBound(s, path, size)) return 0;
    std::ifstream in(file, std::ios::binary);
    void* buffer = std::malloc(size);
    if (!buffer) return 0;
    if (!in.read(static_cast<char*>(buffer), static_cast<std::streamsize>(size))) {
        std::free(buffer);
        return 0;
    }
    *out = buffer;
    return static_cast<int32_t>(size);
}

int32_t readFromZip(const Store& s, const char* path, void** out) {
    zip_t* zip = s.zip;
    const zip_int64_t index = zipFileIndex(zip, path);
    if (index < 0) return 0;
    zip_stat_t st;
    if (zip_stat_index(zip, static_cast<zip_uint64_t>(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) return 0;
    if (st.size == 0 || !withinBound(s, path, st.size)) return 0;
    zip_file_t* file = zip_fopen_index(zip, static_cast<zip_uint64_t>(index), 0);
    if (!file) return 0;
    void* buffer = std::malloc(st.size);
    zip_int64_t total = 0;
    while (buffer && static_cast<zip_uint64_t>(total) < st.size) {
        const zip_int64_t n = zip_fread(file, static_cast<char*>(buffer) + total, st.size - total);
        if (n <= 0) break;
        total += n;
    }
    // Read one byte more so a bad checksum at the end of the entry is seen.
    char extra;
    const bool complete = buffer && static_cast<zip_uint64_t>(total) == st.size && zip_fread(file, &extra, 1) == 0;
    zip_fclose(file);
    if (!complete) {
        std::free(buffer);
        return 0;
    }
    *out = buffer;
    return static_cast<int32_t>(total);
}

// ---- platform log ---------------------------------------------------------

struct LogSink {
    std::mutex mutex;
    std::FILE* file = nullptr;
    AssetHelperLogCallback callback = nullptr;
    void* context = nullptr;
};

LogSink& sink() {
    static LogSink s;
    return s;
}

const char* priorityName(int priority) {
    switch (priority) {
        case 2: return "VERBOSE";
        case 3: return "DEBUG";
        case 4: return "INFO";
        case 5: return "WARN";
        case 6: return "ERROR";
        case 7: return "FATAL";
        default: return "LOG";
    }
}

}  // namespace

extern "C" {

int AssetHelperSetAssetStore(const char* location) {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    if (!location) {
        closeStore(s);
        s.chosen = false;
        return 0;
    }
    return openStore(s, location);
}

void AssetHelperSetLargestEntryBytes(unsigned long long bytes) {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    s.largestEntryBytes = bytes;
}

int AssetHelperSetLogFile(const char* path) {
    LogSink& s = sink();
    std::lock_guard lock(s.mutex);
    if (s.file) std::fclose(s.file);
    s.file = nullptr;
    s.callback = nullptr;
    s.context = nullptr;
    if (!path) return 0;
    s.file = std::fopen(path, "a");
    return s.file ? 0 : -1;
}

void AssetHelperSetLogCallback(AssetHelperLogCallback callback, void* context) {
    LogSink& s = sink();
    std::lock_guard lock(s.mutex);
    s.callback = callback;
    s.context = context;
}

int Exists(const char* path) {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    chooseStoreOnce(s);
    return storeHolds(s, path) ? 1 : 0;
}

int ReadAssetsBytes(const char* path, void** ptr) {
    if (!ptr) return 0;
    Store& s = store();
    std::lock_guard lock(s.mutex);
    chooseStoreOnce(s);
    if (!path || !isStorePath(path)) return 0;
    if (s.zip) return readFromZip(s, path, ptr);
    if (!s.folder.empty()) return readFromFolder(s, path, ptr);
    return 0;
}

void ReleaseBytes(void* ptr) { std::free(ptr); }

void Log(int type, const char* msg) {
    const char* text = msg ? msg : "";
    LogSink& s = sink();
    std::lock_guard lock(s.mutex);
    if (s.callback) {
        s.callback(type, text, s.context);
        return;
    }
    std::FILE* out = s.file ? s.file : stderr;
    std::fprintf(out, "[%d %s] %s\n", type, priorityName(type), text);
    std::fflush(out);
}

}  // extern "C"
