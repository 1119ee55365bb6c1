#pragma once

// Files for the resource tests: a temporary folder that cleans up after
// itself, whole-file helpers, what else can stand where a file is looked for,
// and real zip files written by python3's zipfile.

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace testfiles {

namespace fs = std::filesystem;

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "velmora-test-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder itself, without a trailing separator.
    const std::string& Path() const { return path_; }
    std::string operator/(std::string_view relative) const { return path_ + "/" + std::string(relative); }

private:
    std::string path_;
};

inline void WriteFile(const std::string& path, std::string_view bytes) {
    const fs::path p(path);
    if (p.has_parent_path()) fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string Text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Something other than a file at `path`, its folder made first.
enum class NotAFile { Fifo, Socket };
inline void MakeNotAFile(NotAFile kind, const std::string& path) {
    fs::create_directories(fs::path(path).parent_path());
    if (kind == NotAFile::Fifo) {
        if (mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed: " + path);
        return;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) throw std::runtime_error("socket path too long: " + path);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    // The socket's file stays once the socket is closed.
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    const bool bound = fd >= 0 && bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0) close(fd);
    if (!bound) throw std::runtime_error("cannot bind a socket at " + path);
}

enum class ZipMethod { Stored, Deflated, Bzip2, Directory };

struct ZipEntrySpec {
    std::string name;
    std::string content;
    ZipMethod method = ZipMethod::Deflated;
};

inline std::string ZipTool() { return VELMORA_MAKE_ZIP_SCRIPT; }

inline void RunZipTool(const std::string& arguments) {
    const std::string command = "python3 '" + ZipTool() + "' " + arguments;
    if (std::system(command.c_str()) != 0) throw std::runtime_error("zip tool failed: " + command);
}

// Writes a zip holding the entries in the given order (the central directory
// keeps that order).
inline void MakeZip(const std::string& zipPath, const std::vector<ZipEntrySpec>& entries) {
    const std::string work = zipPath + ".parts";
    fs::create_directories(work);
    std::string manifest;
    for (size_t i = 0; i < entries.size(); ++i) {
        const auto& e = entries[i];
        const std::string content = work + "/" + std::to_string(i);
        WriteFile(content, e.content);
        const char* method = e.method == ZipMethod::Stored     ? "stored"
                             : e.method == ZipMethod::Deflated ? "deflated"
                             : e.method == ZipMethod::Bzip2    ? "bzip2"
                                                               : "dir";
        manifest += std::string(method) + "\t" + e.name + "\t" + content + "\n";
    }
    WriteFile(work + "/manifest", manifest);
    RunZipTool("'" + zipPath + "' '" + work + "/manifest'");
    fs::remove_all(work);
}

// Flips one byte in the middle of an entry's stored data, so its checksum (or
// its compressed stream) no longer holds. The entry is found by its local
// header, which is the first place its name occurs in the file.
inline void CorruptEntryData(const std::string& zipPath, const std::string& entryName) {
    std::string bytes = ReadFile(zipPath);
    const auto u16 = [&](size_t at) { return size_t(uint8_t(bytes[at])) | size_t(uint8_t(bytes[at + 1])) << 8; };
    const auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    const size_t name = bytes.find(entryName);
    if (name == std::string::npos || name < 30 || bytes.compare(name - 30, 4, "PK\x03\x04") != 0)
        throw std::runtime_error("no local header for " + entryName);
    const size_t header = name - 30;
    const size_t data = name + u16(header + 26) + u16(header + 28);
    const size_t size = u32(header + 18);
    if (size == 0) throw std::runtime_error("entry has no data: " + entryName);
    bytes[data + size / 2] = static_cast<char>(bytes[data + size / 2] ^ 0x55);
    WriteFile(zipPath, bytes);
}

}  // namespace testfiles
