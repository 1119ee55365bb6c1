#pragma once

#include "platform/base/Errors.h"
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace engine {

class RectLayout;

// An object of the scene: a name, a place in the object tree (parent and
// ordered children), an active flag, a tag, a transform relative to its parent
// and its components in the order attached. Objects are made, destroyed and
// found through Scene; the scene tree owns them. Main thread only.
class SceneObject : public std::enable_shared_from_this<SceneObject> {
public:
    explicit SceneObject(std::string name);
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;
    ~SceneObject();

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    const std::string& Tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }

    // Active flag of this object alone, and whether it and all its ancestors
    // are active. Activating an object gives its not yet created components
    // their creation call.
    bool ActiveFlag() const { return active_; }
    bool ActiveInTree() const;
    void SetActiveFlag(bool active);

    bool IsDestroyed() const { return destroyed_; }
    bool KeptAcrossScenes() const { return kept_; }

    // Tree.
    SceneObject* Parent() const { return parent_; }
    int CountChildren() const { return static_cast<int>(children_.size()); }
    SceneObject* Child(int index) const;  // nullptr outside 0..CountChildren()-1
    std::vector<SceneObject*> Children() const;
    // Moves the object under `parent` (nullptr: to the scene's roots), as its
    // last child. keepWorld keeps its world position, rotation and scale; else
    // its local values stay (for an object with a rectangle layout, its layout
    // values: it is placed afresh in the new parent's rectangle). A parent
    // that is the object itself or one of its descendants is an invalid
    // argument.
    void MoveUnder(SceneObject* parent, bool keepWorld = true);
    // The descendant at a relative path of child names ("Loading/RawImage"),
    // inactive ones included; nullptr when there is none.
    SceneObject* FindDescendant(std::string_view path) const;
    bool IsDescendantOf(const SceneObject* ancestor) const;

    // Transform. World values follow the parents: position through their
    // rotation and scale, rotation by composition, scale per component. An
    // object with a rectangle layout is placed by it: its x and y in the
    // parent are worked out from the layout and the parent's rectangle at
    // every read, and setting them moves its offset from the anchors.
    Vec3 PositionInParent() const;
    void SetPositionInParent(Vec3 position);
    // The rectangle layout that places the object, or nullptr.
    const RectLayout* Layout() const { return layout_; }
    Quat RotationInParent() const { return localRotation_; }
    void SetRotationInParent(Quat rotation) { localRotation_ = rotation; }
    Vec3 ScaleInParent() const { return localScale_; }
    void SetScaleInParent(Vec3 scale) { localScale_ = scale; }
    Vec3 WorldPosition() const;
    void SetWorldPosition(Vec3 position);
    Quat WorldRotation() const;
    void SetWorldRotation(Quat rotation);
    Vec3 WorldScale() const;
    // Turns the object in its own space by Euler angles in degrees.
    void TurnLocal(Vec3 eulerDegrees);

    // Components.
    template <typename T, typename... Args>
    T* AttachComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>, "components derive from engine::Component");
        auto component = std::make_shared<T>(std::forward<Args>(args)...);
        T* raw = component.get();
        Adopt(std::move(component));
        return raw;
    }
    // The first component of type T (or derived from it), or nullptr.
    template <typename T>
    T* FindComponent() const {
        for (const auto& component : components_)
            if (auto* found = dynamic_cast<T*>(component.get())) return found;
        return nullptr;
    }
    // The first component of type T; none is the engine's error for a missing
    // object (an invalid operation naming this object).
    template <typename T>
    T& RequireComponent() const {
        if (T* found = FindComponent<T>()) return *found;
        throw InvalidOperationError("The object '" + name_ + "' has no component of the kind asked for.");
    }
    // The first T on this object or, failing that, on its nearest ancestor that has one.
    template <typename T>
    T* FindComponentUpward() const {
        for (const SceneObject* object = this; object; object = object->parent_)
            if (T* found = object->FindComponent<T>()) return found;
        return nullptr;
    }
    std::vector<Component*> Components() const;

private:
    // The world position, rotation and scale together, from one walk up the
    // parents: reading them one by one would work out each ancestor's
    // rotation and scale again for every level below it.
    struct WorldPlacement {
        Vec3 position;
        Quat rotation;
        Vec3 scale;
    };
    WorldPlacement Placement() const;

    friend class Scene;
    friend class RectLayout;

    void Adopt(std::shared_ptr<Component> component);

    std::string name_;
    std::string tag_;
    bool active_ = true;
    bool destroyed_ = false;
    bool kept_ = false;
    SceneObject* parent_ = nullptr;
    std::vector<std::shared_ptr<SceneObject>> children_;
    std::vector<std::shared_ptr<Component>> components_;
    Vec3 localPosition_;
    Quat localRotation_;
    Vec3 localScale_ = Vec3::One();
    // The layout that places this object, if any (a component of its own).
    RectLayout* layout_ = nullptr;
};

}  // namespace engine
