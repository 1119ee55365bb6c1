#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Rendering.h"
#include "platform/engine/SceneObject.h"

// Keeps a two-point line running from one object to another.
class LineManager : public engine::Component {
public:
    engine::Ref<engine::LineStrip> line;
    engine::Ref<engine::SceneObject> pos1;
    engine::Ref<engine::SceneObject> pos2;

    void OnStart() override;
    void OnFrame() override;
};
