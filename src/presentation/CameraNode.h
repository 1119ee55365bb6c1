#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Rendering.h"

#include <cstdint>

// Which part of the picture a camera draws; the stack draws them in this order.
enum class CameraCustomType : int8_t {
    SceneCamera = 1,
    SceneUICamera = 2,
    UICamera = 3,
};

// Declares the kind of the camera on its object and keeps that camera in the
// render pipeline's stack while the node lives.
class CameraNode : public engine::Component {
public:
    CameraCustomType customType = CameraCustomType::UICamera;

    // The camera of the node's object; nullptr until the node has started.
    engine::CameraView* GetCamera() const { return _Camera.Get(); }

    // The same as CameraNodeMgr's calls of that name, for this node.
    void AddToCameraStack();
    void RemoveFromCameraStack();

    void OnStart() override;
    void OnDestroyed() override;

private:
    engine::Ref<engine::CameraView> _Camera;
};
