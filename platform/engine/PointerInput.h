#pragma once

#include "platform/engine/Math.h"

namespace engine {

// Mouse or touch pointer state, fed by the host program or a test and read by
// components. Main thread only.
//
// The left button works the UI as well: when it goes down, the UI element
// under the pointer takes the press (UiHitTest); when it comes up over the
// button that took it, that button is clicked at once. A press that began
// over the UI keeps the pointer there until the button comes up, so a drag
// started on a UI element never reaches the scene behind it.
class PointerInput {
public:
    static constexpr int kLeftButton = 0;
    static constexpr int kRightButton = 1;
    static constexpr int kMiddleButton = 2;

    static bool Held(int button);
    // True during the frame in which the button went down: the frame running
    // when it was pressed, or the next frame when pressed between frames.
    static bool WentDown(int button);
    // Screen position in pixels, x to the right and y up from the lower-left
    // corner; the UI's space is the same.
    static Vec2 Position();
    // Whether the pointer is over a UI element that takes pointer input, or
    // is held in a press that began over one.
    static bool OverUi();

    // Presses or releases a button where the pointer is.
    static void SetHeld(int button, bool held);
    static void SetPosition(Vec2 position);
    static void Reset();
};

}  // namespace engine
