#pragma once

#include "platform/engine/Component.h"

// Turns its object about its up axis at a constant speed.
class RotateObject : public engine::Component {
public:
    // Degrees per second.
    float rotationSpeed = 10.0f;

    void OnFrame() override;
};
