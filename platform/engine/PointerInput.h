#pragma once

#include "platform/engine/Math.h"

namespace engine {

// Mouse or touch pointer state, set by the host program or a test and read by
// components. Main thread only.
class PointerInput {
public:
    static constexpr int kLeftButton = 0;
    static constexpr int kRightButton = 1;
    static constexpr int kMiddleButton = 2;

    static bool Held(int button);
    // True during the frame in which the button went down: the frame running
    // when it was pressed, or the next frame when pressed between frames.
    static bool WentDown(int button);
    // Screen position in pixels.
    static Vec2 Position();
    // Whether the pointer is over a UI element, as the UI event system reports it.
    static bool OverUi();

    static void SetHeld(int button, bool held);
    static void SetPosition(Vec2 position);
    static void SetOverUi(bool over);
    static void Reset();
};

}  // namespace engine
