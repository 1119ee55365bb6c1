#pragma once

#include <cstddef>
#include <fstream>
#include <istream>
#include <optional>
#include <string>

// The line reading that the host program's scripts share: a UTF-8 byte-order
// mark before the first line is dropped, a line ends at "\n" (a "\r" before
// it is dropped too), and a line longer than kMaxLineBytes or holding a NUL
// byte is refused, so a device or a binary file given by mistake ends in a
// message, not in an endless read.
class ScriptLines {
public:
    // Far above any real line; a line is read no further than this.
    static constexpr size_t kMaxLineBytes = 4096;

    // `what` names the script in messages ("pointer script"), `name` is its
    // file, `form` the expected form of a line.
    ScriptLines(std::istream& in, std::string what, std::string name, std::string form);

    // The next line; false at the end of the script or on a refused line,
    // which Error() then tells.
    bool Next(std::string& line);
    int Number() const { return number_; }
    const std::optional<std::string>& Error() const { return error_; }

    // "WHAT NAME line N: WHY (each line is FORM)".
    std::string Bad(const std::string& why) const;

private:
    std::istream& in_;
    std::string what_;
    std::string name_;
    std::string form_;
    int number_ = 0;
    std::optional<std::string> error_;
};

// The frame of a script line: a whole number from 0 to kMaxScriptFrame.
constexpr long kMaxScriptFrame = 100000000;
bool ScriptFrame(const std::string& text, long& frame);

// Blank: nothing but blanks and tabs.
bool IsBlankText(const std::string& text);

// `file` is the null device, under any name.
bool IsNullDevice(const std::string& file);

// Opens `file` for a ScriptLines read: refuses a folder or anything else that
// is not a regular file, which could never end or never hold lines.
std::optional<std::string> OpenScriptFile(const std::string& file, const std::string& what, std::ifstream& in);

// The text of a small regular file, read no further than `maxBytes`; an
// error text naming `what` and the file otherwise.
std::optional<std::string> ReadSmallFile(const std::string& file, const std::string& what, size_t maxBytes,
                                         std::string& text);
