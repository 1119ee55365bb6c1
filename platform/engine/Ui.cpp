/*
 * Works out where UI rectangles lie, tests screen points against them and runs the handlers of a
 * pressed button. A layout's size and place are worked out on each read by climbing through the
 * parents' layouts, so nothing is cached and nothing needs refreshing. A hit test walks down from
 * the scene's roots, keeps the last object hit, and then looks upward from it for a button.
 */
#include "platform/engine/Ui.h"

#include "platform/engine/Scene.h"
#include "platform/engine/SceneObject.h"

namespace engine {
namespace {

Vec2 lerp(Vec2 a, Vec2 b, Vec2 t) { return {a.x + (b.x - a.x) * t.x, a.y + (b.y - a.y) * t.y}; }

void ensureLayout(SceneObject* object) {
    if (object && !object->FindComponent<RectLayout>()) object->AttachComponent<RectLayout>();
}

bool takesPointerAt(const SceneObject& object, Vec2 point) {
    if (!object.Layout()) return false;  // no UI element on it either
    bool takes = false;
    for (const Component* component : object.Components()) {
        const auto* element = dynamic_cast<const UiElement*>(component);
        if (element && element->Enabled() && element->TakesPointer()) takes = true;
    }
    return takes && object.Layout()->Contains(point);
}

// Walks in draw order, so the last object hit is the top-most.
void findTop(SceneObject* object, Vec2 point, SceneObject*& top) {
    // Returning here skips the whole subtree, so children of an inactive or destroyed object
    // cannot be hit.
    if (object->IsDestroyed() || !object->ActiveFlag()) return;
    if (takesPointerAt(*object, point)) top = object;
    // Children are tested even when the parent's own rectangle misses, since a child may lie
    // outside it.
    for (int i = 0; i < object->CountChildren(); ++i) findTop(object->Child(i), point, top);
}

}  // namespace

const RectLayout* RectLayout::ParentLayout() const {
    const SceneObject* parent = Owner() ? Owner()->Parent() : nullptr;
    return parent ? parent->Layout() : nullptr;
}

Vec2 RectLayout::Size() const {
    const RectLayout* parent = ParentLayout();
    const Vec2 parentSize = parent ? parent->Size() : Vec2{};
    // With x anchors 0 and 1, a parent 800 wide and a size offset of -20, the width is -20 + 1 *
    // 800 = 780.
    return {sizeOffset_.x + (anchorHigh_.x - anchorLow_.x) * parentSize.x,
            sizeOffset_.y + (anchorHigh_.y - anchorLow_.y) * parentSize.y};
}

void RectLayout::SetSize(Vec2 size) {
    const Vec2 current = Size();
    // The anchors' share is part of current, so it cancels out: going from 780 to 700 turns an
    // offset of -20 into -20 + 700 - 780 = -100.
    SetSizeOffset({sizeOffset_.x + size.x - current.x, sizeOffset_.y + size.y - current.y});
}

Vec2 RectLayout::ReferencePoint() const {
    const RectLayout* parent = ParentLayout();
    if (!parent) return {};
    const Vec2 size = parent->Size();
    // The parent's pivot is the origin of its space: with pivot 0.5 and width 800 the left edge is
    // at -400.
    const Vec2 lowerLeft{-parent->pivot_.x * size.x, -parent->pivot_.y * size.y};
    const Vec2 at = lerp(anchorLow_, anchorHigh_, pivot_);
    return {lowerLeft.x + at.x * size.x, lowerLeft.y + at.y * size.y};
}

Vec2 RectLayout::PlaceInParent() const { return ReferencePoint() + offsetFromAnchors_; }

void RectLayout::TakePlaceInParent(Vec2 at) { offsetFromAnchors_ = at - ReferencePoint(); }

void RectLayout::OnAttached() {
    SceneObject* object = Owner();
    if (object->layout_) return;
    // Read before layout_ is set, because from then on the position comes from the layout.
    const Vec3 local = object->PositionInParent();
    TakePlaceInParent({local.x, local.y});
    object->layout_ = this;
}

bool RectLayout::Contains(Vec2 point) const {
    const SceneObject* object = Owner();
    if (!object) return false;
    // The point taken into the object's own space, at the object's depth.
    const Vec3 origin = object->WorldPosition();
    const Vec3 turned = object->WorldRotation().Inverted() * Vec3{point.x - origin.x, point.y - origin.y, 0.0f};
    const Vec3 scale = object->WorldScale();
    // A zero scale leaves no area to hit and would divide by zero below.
    if (scale.x == 0.0f || scale.y == 0.0f) return false;
    const float x = turned.x / scale.x;
    const float y = turned.y / scale.y;
    const Vec2 size = Size();
    const float left = -pivot_.x * size.x;
    const float bottom = -pivot_.y * size.y;
    return x >= left && x <= left + size.x && y >= bottom && y <= bottom + size.y;
}

void UiElement::OnAttached() { ensureLayout(Owner()); }

void UiButton::Press() {
    if (!Enabled() || IsDestroyed() || !Owner() || !Owner()->ActiveInTree()) return;
    const auto handlers = handlers_;  // a handler may add or clear handlers
    for (const auto& handler : handlers) handler();
}

SceneObject* UiHitTest::TopObjectAt(Vec2 point) {
    SceneObject* top = nullptr;
    for (SceneObject* root : Scene::Roots()) findTop(root, point, top);
    return top;
}

UiButton* UiHitTest::ButtonAt(Vec2 point) {
    SceneObject* top = TopObjectAt(point);
    return top ? top->FindComponentUpward<UiButton>() : nullptr;
}

}  // namespace engine
