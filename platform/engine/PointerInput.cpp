/*
 * Holds one process-wide record of pointer buttons, position and UI flag, which the setters write
 * and the queries read without using anything up.
 */
#include "platform/engine/PointerInput.h"

#include "platform/engine/Clock.h"
#include "platform/engine/FrameLoop.h"

#include <array>
#include <cstdint>

namespace engine {
namespace {

constexpr int kButtons = 3;

struct State {
    std::array<bool, kButtons> held{};
    std::array<int64_t, kButtons> downFrame{-1, -1, -1};
    Vec2 position;
    bool overUi = false;
};

State& state() {
    static State s;
    return s;
}

bool valid(int button) { return button >= 0 && button < kButtons; }

}  // namespace

bool PointerInput::Held(int button) { return valid(button) && state().held[button]; }

// A press released again before the query reads false, since the button must still be held.
bool PointerInput::WentDown(int button) {
    return Held(button) && state().downFrame[button] == Clock::FramesRun();
}

Vec2 PointerInput::Position() { return state().position; }
bool PointerInput::OverUi() { return state().overUi; }

void PointerInput::SetHeld(int button, bool held) {
    if (!valid(button)) return;
    auto& s = state();
    // Repeating held=true keeps the first stamp. With FramesRun() at 7, a press inside a frame
    // stamps 7 and one between frames stamps 8.
    if (held && !s.held[button]) s.downFrame[button] = Clock::FramesRun() + (FrameLoop::InFrame() ? 0 : 1);
    s.held[button] = held;
}

void PointerInput::SetPosition(Vec2 position) { state().position = position; }
void PointerInput::SetOverUi(bool over) { state().overUi = over; }
void PointerInput::Reset() { state() = State{}; }

}  // namespace engine
