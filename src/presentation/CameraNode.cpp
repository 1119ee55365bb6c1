/*
 * Looks up the camera on the node's object at start and only then lists the node with the manager;
 * destruction takes it off the list again.
 */
#include "presentation/CameraNode.h"

#include "platform/engine/Console.h"
#include "platform/engine/SceneObject.h"
#include "presentation/CameraNodeMgr.h"

void CameraNode::AddToCameraStack() { CameraNodeMgr::AddToCameraStack(this); }

void CameraNode::RemoveFromCameraStack() { CameraNodeMgr::RemoveFromCameraStack(this); }

void CameraNode::OnStart() {
    if (!_Camera) {
        _Camera = Owner()->FindComponent<engine::CameraView>();
        if (!_Camera) {
            engine::Console::Info("CameraNode only attach to camera.");
            SetEnabled(false);
            return;
        }
    }
    if (customType == CameraCustomType::UICamera) Owner()->SetTag("UICamera");
    // Joins after _Camera is set, because the stack rebuild passes over nodes without a camera.
    AddToCameraStack();
}

void CameraNode::OnDestroyed() { RemoveFromCameraStack(); }
