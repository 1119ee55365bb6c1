#pragma once

#include "platform/engine/Component.h"

// Destroys its object once the object's particle effect has run its course.
class EffectSelfDestruct : public engine::Component {
public:
    // Without a particle effect on the object this raises the engine's
    // missing-object error and the object stays.
    void OnStart() override;
};
