#pragma once

#include "platform/engine/SceneObject.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// The scene: the tree of live objects and the operations on it. One scene per
// process, reached through static calls on the main thread.
class Scene {
public:
    // A new active object named `name`, the last child of `parent` or, without
    // one, the last root.
    static SceneObject* CreateObject(std::string name, SceneObject* parent = nullptr);

    // Destroys the object and its descendants at once: each component that had
    // its creation call gets OnDestroyed (the object's own components first,
    // then the children's, in order), its routines stop, the tasks bound to it
    // end, and every Ref to them reads destroyed from then on. Their memory
    // lives until the end of the current frame, so a component may destroy its
    // own object. Destroying a destroyed object or nullptr does nothing.
    static void DestroyNow(SceneObject* object);
    // Destroys the object once `seconds` of game time have passed, at the end
    // of the first frame that reaches that time.
    static void DestroyAfter(SceneObject* object, double seconds);

    // Marks a root object (or makes the object a root, keeping its world
    // transform) to survive scene changes.
    static void KeepAcrossScenes(SceneObject* object);

    // Destroys every root object not kept, then builds the next scene: `build`
    // creates its objects, and the components attached meanwhile get their
    // creation calls after it returns, in the order they were attached.
    static void Change(const std::function<void()>& build);
    // Builds objects with the creation calls held back until `build` returns,
    // as a scene load does (used for the first scene and for templates).
    static void BuildBatch(const std::function<void()>& build);

    // The active object at a path of names from a root ("Loading/RawImage"),
    // or nullptr.
    static SceneObject* FindPath(std::string_view path);
    // The first active object with this name, searching the roots in order,
    // each depth first; or nullptr.
    static SceneObject* FindByName(std::string_view name);
    static std::vector<SceneObject*> Roots();
    // The first object carrying the tag, or nullptr.
    static SceneObject* FindByTag(std::string_view tag);

    // Message call: finds the active object named `objectName` and calls the
    // method `method` with `text` on each of its components that exposes it
    // (enabled or not), in component order. An exception from a handler passes to the caller.
    // No such object, or no component exposing the method, is written to the
    // console as an error and nothing is called.
    static void DeliverMessage(std::string_view objectName, std::string_view method,
                               const std::optional<std::string>& text);

    // Destroys every object (with their destruction calls) and forgets
    // pending delayed destructions; part of the engine reset.
    static void Reset();
    // Frees the memory of destroyed objects and runs delayed destructions
    // that are due; called by the frame loop at the end of a frame.
    static void EndFrame();
    // Every live component of active objects, in tree order (for the frame loop).
    static std::vector<std::weak_ptr<Component>> ActiveComponents();
    // Runs one lifecycle call; an exception leaving it goes to the console.
    static void RunLifecycleCall(Component* component, const char* call, void (Component::*method)());

private:
    friend class SceneObject;
    static void ComponentAttached(Component* component);
    static void GiveCreationCall(Component* component);
    static void ActivateTree(SceneObject* object);
    static void Detach(SceneObject* object, std::shared_ptr<SceneObject>& holder);
    static void Attach(SceneObject* object, SceneObject* parent, std::shared_ptr<SceneObject> holder);
};

}  // namespace engine
