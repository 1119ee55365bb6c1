#include "ScriptLines.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace {

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

// Why `file` can be no script, or none when it is a regular file.
std::optional<std::string> NotARegularFile(const std::string& file, const std::string& what) {
    std::error_code error;
    const fs::file_status status = fs::status(file, error);
    if (error || !fs::exists(status)) return "the " + what + " cannot be read: " + file + " does not exist";
    if (fs::is_directory(status)) return "the " + what + " " + file + " is a folder, not a file";
    if (!fs::is_regular_file(status)) return "the " + what + " " + file + " is not a regular file";
    return std::nullopt;
}

}  // namespace

ScriptLines::ScriptLines(std::istream& in, std::string what, std::string name, std::string form)
    : in_(in), what_(std::move(what)), name_(std::move(name)), form_(std::move(form)) {}

bool ScriptLines::Next(std::string& line) {
    if (error_) return false;
    line.clear();
    char c = 0;
    bool any = false;
    while (in_.get(c)) {
        any = true;
        if (c == '\n') break;
        if (line.size() == kMaxLineBytes) {
            ++number_;
            error_ = Bad("the line is longer than " + std::to_string(kMaxLineBytes) + " bytes");
            return false;
        }
        line.push_back(c);
    }
    if (!any) return false;
    ++number_;
    if (number_ == 1 && line.rfind(kByteOrderMark, 0) == 0) line.erase(0, sizeof kByteOrderMark - 1);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (const size_t nul = line.find('\0'); nul != std::string::npos) {
        error_ = Bad("a NUL byte at column " + std::to_string(nul + 1));
        return false;
    }
    return true;
}

std::string ScriptLines::Bad(const std::string& why) const {
    return what_ + " " + name_ + " line " + std::to_string(number_) + ": " + why + " (each line is " + form_ + ")";
}

bool ScriptFrame(const std::string& text, long& frame) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 9) return false;
    frame = std::stol(text);
    return frame <= kMaxScriptFrame;
}

bool IsNullDevice(const std::string& file) {
    // The library's equivalence test refuses devices, so the identities are compared here.
    struct stat given {}, null {};
    return ::stat(file.c_str(), &given) == 0 && ::stat("/dev/null", &null) == 0 && given.st_dev == null.st_dev &&
           given.st_ino == null.st_ino;
}

bool IsBlankText(const std::string& text) { return text.find_first_not_of(" \t") == std::string::npos; }

std::optional<std::string> OpenScriptFile(const std::string& file, const std::string& what, std::ifstream& in) {
    if (auto error = NotARegularFile(file, what)) return error;
    in.open(file, std::ios::binary);
    if (!in) return "the " + what + " cannot be read: " + file;
    return std::nullopt;
}

std::optional<std::string> ReadSmallFile(const std::string& file, const std::string& what, size_t maxBytes,
                                         std::string& text) {
    std::ifstream in;
    if (auto error = OpenScriptFile(file, what, in)) return error;
    text.assign(maxBytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(in.gcount()));
    if (in.bad()) return "the " + what + " cannot be read: " + file;
    if (text.size() > maxBytes)
        return "the " + what + " " + file + " is longer than " + std::to_string(maxBytes) + " bytes";
    return std::nullopt;
}
