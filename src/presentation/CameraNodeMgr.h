#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Rendering.h"

#include <vector>

class CameraNode;

// Keeps the live camera nodes and rebuilds the pipeline's camera stack from
// them whenever one arrives or leaves: the scene camera is the base, the
// others its overlays, scene UI below UI. Main thread only.
class CameraNodeMgr {
public:
    CameraNodeMgr() = delete;

    // Appends the node (also when it is listed already) and rebuilds.
    static void AddToCameraStack(CameraNode* node);
    // Removes the node's first listing, when there is one, and rebuilds.
    static void RemoveFromCameraStack(CameraNode* node);

private:
    static void UpdateCameraStack();

    static std::vector<engine::Ref<CameraNode>> _CameraNodes;
    static engine::Ref<engine::CameraView> _BaseCamera;
};
