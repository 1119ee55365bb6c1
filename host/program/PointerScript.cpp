#include "PointerScript.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "ScriptLines.h"
#include "platform/engine/PointerInput.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Ui.h"

namespace {

constexpr const char* kForm = "FRAME down|move|up X Y";

std::optional<PointerScript::Kind> KindNamed(const std::string& name) {
    if (name == "down") return PointerScript::Kind::Down;
    if (name == "move") return PointerScript::Kind::Move;
    if (name == "up") return PointerScript::Kind::Up;
    return std::nullopt;
}

const char* KindName(PointerScript::Kind kind) {
    switch (kind) {
        case PointerScript::Kind::Down: return "down";
        case PointerScript::Kind::Up: return "up";
        default: return "move";
    }
}

bool Coordinate(const std::string& text, float& out) {
    char* end = nullptr;
    const float value = std::strtof(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !std::isfinite(value)) return false;
    out = value;
    return true;
}

std::string Number(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

}  // namespace

std::optional<std::string> PointerScript::Parse(std::istream& in, const std::string& name, PointerScript& script) {
    std::vector<Event> events;
    ScriptLines lines(in, "pointer script", name, kForm);
    for (std::string line; lines.Next(line);) {
        // A comment runs from its # to the end of the line, wherever it starts.
        const std::string fieldsText = line.substr(0, line.find('#'));
        if (IsBlankText(fieldsText)) continue;
        auto bad = [&](const std::string& why) { return lines.Bad(why + " in '" + line + "'"); };
        std::istringstream fields(fieldsText);
        std::string frameText, kindText, xText, yText, extra;
        fields >> frameText >> kindText >> xText >> yText;
        if (yText.empty()) return bad("too few fields");
        if (fields >> extra) return bad("more than four fields");
        Event event;
        long frame = 0;
        if (!ScriptFrame(frameText, frame))
            return bad("the frame is no whole number from 0 to " + std::to_string(kMaxScriptFrame));
        event.frame = static_cast<int>(frame);
        const auto kind = KindNamed(kindText);
        if (!kind) return bad("'" + kindText + "' is none of down, move, up");
        event.kind = *kind;
        if (!Coordinate(xText, event.x) || !Coordinate(yText, event.y)) return bad("a position is no number");
        if (!events.empty() && event.frame < events.back().frame)
            return bad("frame " + frameText + " comes before the frame of the line above");
        events.push_back(event);
    }
    if (lines.Error()) return lines.Error();
    script.events_ = std::move(events);
    script.fed_ = 0;
    return std::nullopt;
}

std::optional<std::string> PointerScript::Load(const std::string& file, PointerScript& script) {
    // The documented way to give no script at all.
    if (IsNullDevice(file)) {
        script = PointerScript();
        return std::nullopt;
    }
    std::ifstream in;
    if (auto refused = OpenScriptFile(file, "pointer script", in)) return refused;
    return Parse(in, file, script);
}

void PointerScript::Feed(int frame, Transcript& transcript) {
    using engine::PointerInput;
    for (; fed_ < events_.size() && events_[fed_].frame <= frame; ++fed_) {
        const Event& event = events_[fed_];
        std::string note = std::string("pointer ") + KindName(event.kind) + " at " + Number(event.x) + ", " +
                           Number(event.y) + " (frame " + std::to_string(frame) + ")";
        // Named before the event, which may click a button that changes the UI.
        if (engine::SceneObject* over = engine::UiHitTest::TopObjectAt({event.x, event.y}))
            note += ", over UI object '" + over->Name() + "'";
        transcript.Note(note);
        PointerInput::SetPosition({event.x, event.y});
        if (event.kind == Kind::Down) PointerInput::SetHeld(PointerInput::kLeftButton, true);
        if (event.kind == Kind::Up) PointerInput::SetHeld(PointerInput::kLeftButton, false);
    }
}
