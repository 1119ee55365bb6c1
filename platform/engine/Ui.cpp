/*
 * Works out UI rectangles from their parents' and writes the result into the objects' positions.
 * Sizes are computed afresh up the parent chain at each call, while a position is written only
 * when a setter of that same layout runs.
 */
#include "platform/engine/Ui.h"

#include "platform/engine/SceneObject.h"

namespace engine {
namespace {

Vec2 lerp(Vec2 a, Vec2 b, Vec2 t) { return {a.x + (b.x - a.x) * t.x, a.y + (b.y - a.y) * t.y}; }

// Only the direct parent counts; a layout further up is not searched for.
const RectLayout* parentLayout(const Component& component) {
    const SceneObject* parent = component.Owner() ? component.Owner()->Parent() : nullptr;
    return parent ? parent->FindComponent<RectLayout>() : nullptr;
}

void ensureLayout(SceneObject* object) {
    if (object && !object->FindComponent<RectLayout>()) object->AttachComponent<RectLayout>();
}

}  // namespace

void RectLayout::SetAnchorLow(Vec2 value) {
    anchorLow_ = value;
    Place();
}
void RectLayout::SetAnchorHigh(Vec2 value) {
    anchorHigh_ = value;
    Place();
}
void RectLayout::SetPivot(Vec2 value) {
    pivot_ = value;
    Place();
}
void RectLayout::SetOffsetFromAnchors(Vec2 value) {
    offsetFromAnchors_ = value;
    Place();
}
void RectLayout::SetSizeOffset(Vec2 value) {
    sizeOffset_ = value;
    Place();
}

// The recursion ends at a parent without a layout, which counts as size zero. With a parent 800
// wide, anchors 0 to 1 and a size offset of -20, the width is 780.
Vec2 RectLayout::Size() const {
    const RectLayout* parent = parentLayout(*this);
    const Vec2 parentSize = parent ? parent->Size() : Vec2{};
    return {sizeOffset_.x + (anchorHigh_.x - anchorLow_.x) * parentSize.x,
            sizeOffset_.y + (anchorHigh_.y - anchorLow_.y) * parentSize.y};
}

void RectLayout::SetSize(Vec2 size) {
    const Vec2 current = Size();
    SetSizeOffset({sizeOffset_.x + size.x - current.x, sizeOffset_.y + size.y - current.y});
}

Vec2 RectLayout::ReferencePoint() const {
    const RectLayout* parent = parentLayout(*this);
    if (!parent) return {};
    const Vec2 size = parent->Size();
    // Positions are relative to the parent's pivot. For an 800 by 600 parent with a centred pivot,
    // the lower left is (-400, -300), and anchors at (1, 1) give (400, 300).
    const Vec2 lowerLeft{-parent->pivot_.x * size.x, -parent->pivot_.y * size.y};
    const Vec2 at = lerp(anchorLow_, anchorHigh_, pivot_);
    return {lowerLeft.x + at.x * size.x, lowerLeft.y + at.y * size.y};
}

void RectLayout::OnAttached() {
    const Vec3 local = Owner()->PositionInParent();
    const Vec2 reference = ReferencePoint();
    // The field is written directly, so attaching does not move the object.
    offsetFromAnchors_ = {local.x - reference.x, local.y - reference.y};
}

void RectLayout::Place() {
    SceneObject* object = Owner();
    // Before attachment, setters only store their values.
    if (!object) return;
    const Vec2 reference = ReferencePoint();
    const Vec3 local = object->PositionInParent();
    object->SetPositionInParent({reference.x + offsetFromAnchors_.x, reference.y + offsetFromAnchors_.y, local.z});
}

void UiImage::OnAttached() { ensureLayout(Owner()); }

void UiButton::OnAttached() { ensureLayout(Owner()); }

void UiButton::Press() {
    if (!Enabled() || IsDestroyed() || !Owner() || !Owner()->ActiveInTree()) return;
    const auto handlers = handlers_;  // a handler may add or clear handlers
    for (const auto& handler : handlers) handler();
}

}  // namespace engine
