#include "IosScript.h"

#include <algorithm>
#include <cctype>
#include <fstream>

#include "ScriptLines.h"

namespace {

constexpr const char* kWhat = "iOS message script";

bool MethodName(const std::string& text) {
    if (text.empty() || !(std::isalpha(static_cast<unsigned char>(text[0])) || text[0] == '_')) return false;
    for (const char c : text)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return true;
}

}  // namespace

std::optional<std::string> ParseIosScript(std::istream& in, const std::string& name, std::vector<IosMessage>& messages) {
    std::vector<IosMessage> read;
    ScriptLines lines(in, kWhat, name, kIosScriptForm);
    for (std::string line; lines.Next(line);) {
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#') continue;
        auto bad = [&](const std::string& why) { return lines.Bad(why + " in '" + line + "'"); };
        const size_t frameEnd = std::min(line.find_first_of(" \t", start), line.size());
        const size_t methodStart = std::min(line.find_first_not_of(" \t", frameEnd), line.size());
        const size_t methodEnd = std::min(line.find_first_of(" \t", methodStart), line.size());
        const size_t textStart = std::min(line.find_first_not_of(" \t", methodEnd), line.size());
        const std::string frameText = line.substr(start, frameEnd - start);
        IosMessage message;
        message.method = line.substr(methodStart, methodEnd - methodStart);
        message.text = line.substr(textStart);
        long frame = 0;
        if (!ScriptFrame(frameText, frame))
            return bad("the frame is no whole number from 0 to " + std::to_string(kMaxScriptFrame));
        if (message.method.empty()) return bad("no METHOD after the frame");
        if (!MethodName(message.method)) return bad("'" + message.method + "' is no method name");
        message.frame = static_cast<int>(frame);
        read.push_back(std::move(message));
    }
    if (lines.Error()) return lines.Error();
    messages = std::move(read);
    return std::nullopt;
}

std::optional<std::string> LoadIosScript(const std::string& file, std::vector<IosMessage>& messages) {
    std::ifstream in;
    if (auto refused = OpenScriptFile(file, kWhat, in)) return refused;
    return ParseIosScript(in, file, messages);
}
