#pragma once

#include <istream>
#include <optional>
#include <string>
#include <vector>

// The iOS host's messages to the proxy object, one a line: FRAME METHOD TEXT.
// The message goes once frame FRAME has run (0: right after the first scene
// has loaded), in file order within a frame; TEXT is everything after METHOD
// to the end of the line, a # in it included. Lines whose first non-blank
// character is # are comments, lines of nothing but blanks are skipped.
struct IosMessage {
    int frame = 0;
    std::string method;
    std::string text;
};

inline constexpr const char* kIosScriptForm = "FRAME METHOD TEXT";

// On a malformed line an error text naming the script, the line's number,
// the line and the expected form.
std::optional<std::string> ParseIosScript(std::istream& in, const std::string& name, std::vector<IosMessage>& messages);
// Refuses a file that is not regular, as the pointer script does.
std::optional<std::string> LoadIosScript(const std::string& file, std::vector<IosMessage>& messages);
