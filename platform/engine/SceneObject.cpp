/*
 * Implements one object's tree links, transform and component list. World values are not cached:
 * each read walks up the parents, so moving a parent needs no update of its children. Parents own
 * their children while parent_ is a plain back link, and Scene's Attach and Detach change both
 * sides together.
 */
#include "platform/engine/SceneObject.h"

#include "platform/base/Errors.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Ui.h"

namespace engine {

SceneObject::SceneObject(std::string name) : name_(std::move(name)) {}

SceneObject::~SceneObject() = default;

bool SceneObject::ActiveInTree() const {
    for (const SceneObject* object = this; object; object = object->parent_)
        if (!object->active_) return false;
    return true;
}

void SceneObject::SetActiveFlag(bool active) {
    active_ = active;
    // Clearing the flag makes no calls here; setting it again reaches only components that have
    // not been created yet.
    if (active && !destroyed_) Scene::ActivateTree(this);
}

SceneObject* SceneObject::Child(int index) const {
    if (index < 0 || index >= CountChildren()) return nullptr;
    return children_[static_cast<size_t>(index)].get();
}

std::vector<SceneObject*> SceneObject::Children() const {
    std::vector<SceneObject*> children;
    children.reserve(children_.size());
    for (const auto& child : children_) children.push_back(child.get());
    return children;
}

// The walk starts at the parent, so an object does not count as its own descendant; MoveUnder
// tests that case separately.
bool SceneObject::IsDescendantOf(const SceneObject* ancestor) const {
    for (const SceneObject* object = parent_; object; object = object->parent_)
        if (object == ancestor) return true;
    return false;
}

void SceneObject::MoveUnder(SceneObject* parent, bool keepWorld) {
    if (parent == this || (parent && parent->IsDescendantOf(this)))
        throw InvalidArgumentError("parent", "An object cannot be placed under itself or its own descendant.");
    if (destroyed_ || (parent && parent->destroyed_))
        throw InvalidOperationError("A destroyed object cannot be moved in the scene tree.");
    // Moving under the current parent changes nothing, not even the order among siblings.
    if (parent == parent_) return;
    // World values must be read before Detach, which clears parent_ and with it the chain they are
    // worked out from.
    const Vec3 position = WorldPosition();
    const Quat rotation = WorldRotation();
    const Vec3 scale = WorldScale();
    std::shared_ptr<SceneObject> holder;
    Scene::Detach(this, holder);
    Scene::Attach(this, parent, std::move(holder));
    if (keepWorld) {
        SetWorldRotation(rotation);
        // A world scale of 6 under a parent of world scale 2 becomes a local scale of 3.
        localScale_ = parent_ ? Vec3::Divided(scale, parent_->WorldScale()) : scale;
        SetWorldPosition(position);
    }
    // An object moved from an inactive branch to an active one may hold components still waiting
    // for their creation call.
    if (ActiveInTree()) Scene::ActivateTree(this);
}

SceneObject* SceneObject::FindDescendant(std::string_view path) const {
    const SceneObject* current = this;
    while (!path.empty()) {
        const size_t slash = path.find('/');
        const std::string_view name = path.substr(0, slash);
        const SceneObject* next = nullptr;
        // The first child with the name is taken with no backtracking: if "A/B" meets two children
        // named A and only the second has a B, the result is nullptr.
        for (const auto& child : current->children_)
            if (child->name_ == name) {
                next = child.get();
                break;
            }
        if (!next) return nullptr;
        current = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return current == this ? nullptr : const_cast<SceneObject*>(current);
}

Vec3 SceneObject::PositionInParent() const {
    if (!layout_) return localPosition_;
    const Vec2 placed = layout_->PlaceInParent();
    return {placed.x, placed.y, localPosition_.z};
}

// With a layout, x and y are read back from the layout and only z from localPosition_, so both
// must be given the new position.
void SceneObject::SetPositionInParent(Vec3 position) {
    localPosition_ = position;
    if (layout_) layout_->TakePlaceInParent({position.x, position.y});
}

SceneObject::WorldPlacement SceneObject::Placement() const {
    if (!parent_) return {PositionInParent(), localRotation_, localScale_};
    const WorldPlacement above = parent_->Placement();
    // Scale applies first, then rotation, then the offset: a child at x 3 under an unrotated
    // parent at x 10 with scale 2 lands at 16.
    return {above.rotation * Vec3::Scaled(above.scale, PositionInParent()) + above.position,
            above.rotation * localRotation_, Vec3::Scaled(above.scale, localScale_)};
}

Vec3 SceneObject::WorldPosition() const { return Placement().position; }

void SceneObject::SetWorldPosition(Vec3 position) {
    if (!parent_) {
        SetPositionInParent(position);
        return;
    }
    const WorldPlacement above = parent_->Placement();
    // Undoes Placement's steps in reverse order: for world x 16 in that example, 16 - 10 = 6, and
    // 6 / 2 gives back 3.
    const Vec3 relative = above.rotation.Inverted() * (position - above.position);
    SetPositionInParent(Vec3::Divided(relative, above.scale));
}

Quat SceneObject::WorldRotation() const {
    return parent_ ? parent_->WorldRotation() * localRotation_ : localRotation_;
}

void SceneObject::SetWorldRotation(Quat rotation) {
    // World rotation is parent times local, so the parent's inverse goes on the left; quaternion
    // products depend on order.
    localRotation_ = parent_ ? parent_->WorldRotation().Inverted() * rotation : rotation;
}

Vec3 SceneObject::WorldScale() const {
    return parent_ ? Vec3::Scaled(parent_->WorldScale(), localScale_) : localScale_;
}

void SceneObject::TurnLocal(Vec3 eulerDegrees) { localRotation_ = localRotation_ * Quat::FromEuler(eulerDegrees); }

std::vector<Component*> SceneObject::Components() const {
    std::vector<Component*> components;
    components.reserve(components_.size());
    for (const auto& component : components_) components.push_back(component.get());
    return components;
}

void SceneObject::Adopt(std::shared_ptr<Component> component) {
    if (destroyed_) throw InvalidOperationError("A component cannot be attached to a destroyed object.");
    // The owner and list entry are set before OnAttached, so it can already reach its object and
    // sibling components. It runs even on an inactive object, and before any creation call.
    component->owner_ = this;
    Component* raw = component.get();
    components_.push_back(std::move(component));
    raw->OnAttached();
    Scene::ComponentAttached(raw);
}

}  // namespace engine
