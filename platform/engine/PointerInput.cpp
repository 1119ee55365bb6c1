/*
 * Keeps one process-wide pointer state: held flags, press frames, position and the left button's
 * current UI press. The position must be set before SetHeld, because the UI hit tests on press and
 * release use the stored one. A left press remembers the button under it, and the release runs the
 * click at once, inside SetHeld.
 */
#include "platform/engine/PointerInput.h"

#include "platform/engine/Clock.h"
#include "platform/engine/FrameLoop.h"
#include "platform/engine/Scene.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Ui.h"

#include <array>
#include <cstdint>

namespace engine {
namespace {

constexpr int kButtons = 3;

struct State {
    std::array<bool, kButtons> held{};
    std::array<int64_t, kButtons> downFrame{-1, -1, -1};
    Vec2 position;
    // The left button's press: whether it began over the UI, and the button
    // it went down on (to be clicked if it comes up there too).
    bool pressBeganOverUi = false;
    Ref<UiButton> pressedButton;
};

State& state() {
    static State* s = new State;
    return *s;
}

bool valid(int button) { return button >= 0 && button < kButtons; }

// Any UI element on top marks the press as over the UI, even one with no button on itself or its
// ancestors; such a press keeps the pointer from the scene but clicks nothing.
void leftWentDown(State& s) {
    SceneObject* top = UiHitTest::TopObjectAt(s.position);
    s.pressBeganOverUi = top != nullptr;
    s.pressedButton = top ? top->FindComponentUpward<UiButton>() : nullptr;
}

void leftCameUp(State& s) {
    const Ref<UiButton> pressed = s.pressedButton;
    // The press is cleared before the click runs, so a handler that reads or resets the pointer
    // finds it already over.
    s.pressedButton = {};
    s.pressBeganOverUi = false;
    UiButton* button = pressed.Get();
    if (!button || UiHitTest::ButtonAt(s.position) != button) return;
    // A click handler's error goes to the console, as any engine call's does.
    Scene::RunLifecycleCall(button, "a click", static_cast<void (Component::*)()>(&UiButton::Press));
}

}  // namespace

bool PointerInput::Held(int button) { return valid(button) && state().held[button]; }

bool PointerInput::WentDown(int button) {
    // Held also rejects an index out of range before downFrame is read.
    return Held(button) && state().downFrame[button] == Clock::FramesRun();
}

Vec2 PointerInput::Position() { return state().position; }

bool PointerInput::OverUi() {
    const auto& s = state();
    return (s.held[kLeftButton] && s.pressBeganOverUi) || UiHitTest::TopObjectAt(s.position) != nullptr;
}

void PointerInput::SetHeld(int button, bool held) {
    if (!valid(button)) return;
    auto& s = state();
    const bool was = s.held[button];
    // With FramesRun() at 7, a press inside a frame records 7 and one between frames records 8.
    // Repeated calls with held true keep the first value.
    if (held && !was) s.downFrame[button] = Clock::FramesRun() + (FrameLoop::InFrame() ? 0 : 1);
    s.held[button] = held;
    if (button != kLeftButton || held == was) return;
    if (held)
        leftWentDown(s);
    else
        leftCameUp(s);
}

void PointerInput::SetPosition(Vec2 position) { state().position = position; }
void PointerInput::Reset() { state() = State{}; }

}  // namespace engine
