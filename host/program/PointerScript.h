#pragma once

#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "Transcript.h"

// Pointer input for the run: one event per line, FRAME down|move|up X Y, with
// X and Y in screen pixels (x to the right, y up from the lower-left corner).
// Frames are numbered as the iOS message script numbers them: an event of
// frame N reaches the engine once frame N has run (frame 0: right after the
// first scene has loaded). A # starts a comment that runs to the end of its
// line, and lines of nothing but blanks are skipped; frames never go back
// from one line to the next. Lines are read as ScriptLines reads them.
class PointerScript {
public:
    enum class Kind { Down, Move, Up };
    struct Event {
        int frame = 0;
        Kind kind = Kind::Move;
        float x = 0.0f;
        float y = 0.0f;
    };

    // Reads a script called `name`; on a malformed line an error text naming
    // the script, the line's number and the line itself. Load refuses a file
    // that is not regular, except /dev/null, which is the empty script.
    static std::optional<std::string> Parse(std::istream& in, const std::string& name, PointerScript& script);
    static std::optional<std::string> Load(const std::string& file, PointerScript& script);

    const std::vector<Event>& Events() const { return events_; }

    // Gives the engine's pointer input every event due by `frame` not yet
    // given, in script order, noting each in the transcript.
    void Feed(int frame, Transcript& transcript);
    // Events whose frame the run never reached.
    int Unfed() const { return static_cast<int>(events_.size() - fed_); }

private:
    std::vector<Event> events_;
    size_t fed_ = 0;
};
