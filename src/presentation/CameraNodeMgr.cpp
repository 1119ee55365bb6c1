#include "presentation/CameraNodeMgr.h"

#include "presentation/CameraNode.h"

#include <algorithm>

using engine::CameraRole;
using engine::CameraView;
using engine::Ref;

std::vector<Ref<CameraNode>> CameraNodeMgr::_CameraNodes;
Ref<CameraView> CameraNodeMgr::_BaseCamera;

void CameraNodeMgr::AddToCameraStack(CameraNode* node) {
    // An empty node would be dropped by the rebuild's destroyed test anyway.
    if (node) _CameraNodes.emplace_back(node);
    UpdateCameraStack();
}

void CameraNodeMgr::RemoveFromCameraStack(CameraNode* node) {
    if (node) {
        const Ref<CameraNode> wanted(node);
        auto it = std::find(_CameraNodes.begin(), _CameraNodes.end(), wanted);
        if (it != _CameraNodes.end()) _CameraNodes.erase(it);
    }
    UpdateCameraStack();
}

void CameraNodeMgr::UpdateCameraStack() {
    _BaseCamera = Ref<CameraView>();
    std::erase_if(_CameraNodes, [](const Ref<CameraNode>& node) { return node.Destroyed(); });

    if (_CameraNodes.size() == 1) {
        // A lone camera draws the frame by itself; whatever stack it had stays.
        if (CameraView* camera = _CameraNodes.front()->GetCamera()) {
            camera->SetRole(CameraRole::Base);
            _BaseCamera = camera;
        }
        return;
    }
    if (_CameraNodes.empty()) return;

    // A node that joined without having started has no camera yet and
    // takes no part in the stack.
    for (const Ref<CameraNode>& node : _CameraNodes) {
        CameraView* camera = node->GetCamera();
        if (!camera) continue;
        if (node->customType == CameraCustomType::SceneCamera) {
            camera->SetRole(CameraRole::Base);
            _BaseCamera = camera;
        } else {
            camera->SetRole(CameraRole::Overlay);
        }
    }
    CameraView* base = _BaseCamera.Get();
    if (!base) return;

    std::stable_sort(_CameraNodes.begin(), _CameraNodes.end(),
                     [](const Ref<CameraNode>& a, const Ref<CameraNode>& b) { return a->customType < b->customType; });

    std::vector<Ref<CameraView>>& stack = base->Overlays();
    stack.clear();
    for (const Ref<CameraNode>& node : _CameraNodes) {
        CameraView* camera = node->GetCamera();
        if (camera && camera->Role() == CameraRole::Overlay) stack.emplace_back(camera);
    }
}
