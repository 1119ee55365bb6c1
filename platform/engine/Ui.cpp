#include "platform/engine/Ui.h"

#include "platform/engine/SceneObject.h"

namespace engine {
namespace {

Vec2 lerp(Vec2 a, Vec2 b, Vec2 t) { return {a.x + (b.x - a.x) * t.x, a.y + (b.y - a.y) * t.y}; }

const RectLayout* parentLayout(const Component& component) {
    const SceneObject* parent = component.Owner() ? component.Owner()->Parent() : nullptr;
    return parent ? parent->FindComponent<RectLayout>() : nullptr;
}

void ensureLayout(SceneObject* object) {
    if (object && !object->FindComponent<RectLayout>()) object->AttachComponent<RectLayout>();
}

}  // namespace

void RectLayout::SetAnchorMin(Vec2 value) {
    anchorMin_ = value;
    Place();
}
void RectLayout::SetAnchorMax(Vec2 value) {
    anchorMax_ = value;
    Place();
}
void RectLayout::SetPivot(Vec2 value) {
    pivot_ = value;
    Place();
}
void RectLayout::SetAnchoredPosition(Vec2 value) {
    anchoredPosition_ = value;
    Place();
}
void RectLayout::SetSizeDelta(Vec2 value) {
    sizeDelta_ = value;
    Place();
}

Vec2 RectLayout::Size() const {
    const RectLayout* parent = parentLayout(*this);
    const Vec2 parentSize = parent ? parent->Size() : Vec2{};
    return {sizeDelta_.x + (anchorMax_.x - anchorMin_.x) * parentSize.x,
            sizeDelta_.y + (anchorMax_.y - anchorMin_.y) * parentSize.y};
}

void RectLayout::SetSize(Vec2 size) {
    const Vec2 current = Size();
    SetSizeDelta({sizeDelta_.x + size.x - current.x, sizeDelta_.y + size.y - current.y});
}

Vec2 RectLayout::ReferencePoint() const {
    const RectLayout* parent = parentLayout(*this);
    if (!parent) return {};
    const Vec2 size = parent->Size();
    const Vec2 lowerLeft{-parent->pivot_.x * size.x, -parent->pivot_.y * size.y};
    const Vec2 at = lerp(anchorMin_, anchorMax_, pivot_);
    return {lowerLeft.x + at.x * size.x, lowerLeft.y + at.y * size.y};
}

void RectLayout::OnAttached() {
    const Vec3 local = Owner()->LocalPosition();
    const Vec2 reference = ReferencePoint();
    anchoredPosition_ = {local.x - reference.x, local.y - reference.y};
}

void RectLayout::Place() {
    SceneObject* object = Owner();
    if (!object) return;
    const Vec2 reference = ReferencePoint();
    const Vec3 local = object->LocalPosition();
    object->SetLocalPosition({reference.x + anchoredPosition_.x, reference.y + anchoredPosition_.y, local.z});
}

void UiImage::OnAttached() { ensureLayout(Owner()); }

void UiButton::OnAttached() { ensureLayout(Owner()); }

void UiButton::Press() {
    if (!Enabled() || IsDestroyed() || !Owner() || !Owner()->ActiveInTree()) return;
    const auto handlers = handlers_;  // a handler may add or clear handlers
    for (const auto& handler : handlers) handler();
}

}  // namespace engine
