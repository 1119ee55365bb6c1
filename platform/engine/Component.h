#pragma once

#include "platform/base/Errors.h"
#include "platform/engine/Task.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace engine {

class SceneObject;

// Handler of a named one-text method that a component exposes to the
// message call (Scene::DeliverMessage).
using MessageHandler = std::function<void(const std::optional<std::string>& text)>;

// A behaviour attached to a scene object. The engine calls, on the main thread:
//   OnAttached       right after it is attached, before anything else; for
//                    components that bring companions (a UI image its layout);
//   OnCreated        once, when the component is on an object active in the
//                    scene: at once when attached, after the whole scene is
//                    built when attached while a scene or template is being
//                    built, or when its object first becomes active;
//   OnStart          once, at the first frame that finds it enabled and active,
//                    before that frame's OnFrame calls;
//   OnFrame          every frame while it is enabled and its object active;
//   OnDestroyed      once, when its object is destroyed, if OnCreated ran.
// An exception leaving one of these calls is written to the console as an
// error and the engine goes on with the next component.
class Component : public std::enable_shared_from_this<Component> {
public:
    Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
    virtual ~Component();

    virtual void OnAttached() {}
    virtual void OnCreated() {}
    virtual void OnStart() {}
    virtual void OnFrame() {}
    virtual void OnDestroyed() {}

    SceneObject* Owner() const { return owner_; }

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled) { enabled_ = enabled; }

    // True once the object carrying it has been destroyed.
    bool IsDestroyed() const { return destroyed_; }
    bool WasCreated() const { return created_; }
    bool WasStarted() const { return started_; }

    // Message call: exposes `method` (replacing an earlier handler of that name).
    void ExposeMessage(std::string method, MessageHandler handler);
    const MessageHandler* FindMessage(const std::string& method) const;

    // Starts a routine owned by this component: its first step runs inside
    // this call, later steps when their waits are due.
    void StartRoutine(Routine routine);
    // Stops every routine of this component; a routine that stops its own
    // component ends at its next wait.
    void StopRoutines();

private:
    friend class SceneObject;
    friend class Scene;
    friend class FrameLoop;

    SceneObject* owner_ = nullptr;
    bool enabled_ = true;
    bool created_ = false;
    bool started_ = false;
    bool destroyed_ = false;
    std::vector<std::pair<std::string, MessageHandler>> messages_;
};

inline constexpr const char* kMissingObjectMessage =
    "The object asked for is missing or has been destroyed.";

// A non-owning handle to a scene object or component that can tell whether
// the thing it names has been destroyed. Main thread only.
template <typename T>
class Ref {
public:
    Ref() = default;
    Ref(T* target) {  // NOLINT: implicit from a pointer, like a pointer
        if (target) target_ = std::static_pointer_cast<T>(target->shared_from_this());
    }

    // The target, or nullptr when it is destroyed (or the handle is empty).
    T* Get() const {
        auto locked = target_.lock();
        return locked && !locked->IsDestroyed() ? locked.get() : nullptr;
    }
    bool Destroyed() const { return Get() == nullptr; }
    // The target; an empty or destroyed handle is the engine's error for a
    // missing object (an invalid operation).
    T& Require() const {
        T* target = Get();
        if (!target) throw InvalidOperationError(kMissingObjectMessage);
        return *target;
    }
    explicit operator bool() const { return Get() != nullptr; }
    T* operator->() const { return Get(); }
    bool operator==(const Ref& other) const { return !target_.owner_before(other.target_) && !other.target_.owner_before(target_); }

private:
    std::weak_ptr<T> target_;
};

}  // namespace engine
