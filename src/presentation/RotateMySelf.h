#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

// Turns its object about its up axis while the left button drags across the
// scene: a drag to the right turns it the negative way.
class RotateMySelf : public engine::Component {
public:
    // Degrees per pixel of horizontal drag per second of frame time.
    float rotationSpeed = 360.0f;
    // The largest horizontal drag, in pixels, that one frame counts.
    float maxDelta = 10.0f;

    void OnFrame() override;

private:
    engine::Vec2 lastMousePos;
    engine::Vec2 currentMousePos;
};
