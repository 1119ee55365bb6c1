/*
 * Owns the process's object tree through shared pointers from the root list down, and decides when
 * components get their creation and destruction calls. Creation calls run at once outside a batch;
 * inside BuildBatch they queue until the outermost batch ends. DestroyNow marks and detaches
 * objects immediately but parks their memory until EndFrame, so raw pointers held by running code
 * stay readable for the rest of the frame. Component code may change the tree, so loops that call
 * it walk copied lists.
 */
#include "platform/engine/Scene.h"

#include "platform/base/Errors.h"
#include "platform/engine/Clock.h"
#include "platform/engine/Console.h"
#include "platform/engine/TaskScheduler.h"

#include <algorithm>

namespace engine {
namespace {

// Clock sums can land a hair below a due time that whole frames reach.
constexpr double kTimeSlack = 1e-9;

// The weak pointer lets the object go earlier by other means; its entry is then simply dropped.
// The due time is absolute game time, not a remaining count.
struct DelayedDestruction {
    std::weak_ptr<SceneObject> object;
    double due;
};

struct State {
    std::vector<std::shared_ptr<SceneObject>> roots;
    // Destroyed objects wait here until the end of the frame, so that code
    // running inside one of their calls never sees its memory go.
    std::vector<std::shared_ptr<SceneObject>> destroyed;
    // May hold the same component twice, once from being attached and once from its object being
    // activated; the created_ flag makes the second entry harmless.
    std::vector<std::weak_ptr<Component>> pendingCreation;
    int batchDepth = 0;
    std::vector<DelayedDestruction> delayed;
};

// Never freed: objects still alive at process exit are not destroyed by the
// static destructors, whose order would be arbitrary.
State& state() {
    static State* s = new State;
    return *s;
}

// Freeing may run component destructors that destroy further objects.
void freeDestroyed() {
    auto& s = state();
    // The list is moved out before it is freed, because a destructor may append to s.destroyed
    // while the batch is being cleared. The loop then picks up whatever was added.
    while (!s.destroyed.empty()) {
        auto batch = std::move(s.destroyed);
        s.destroyed.clear();
        batch.clear();
    }
}

// Parents go before their children, and this order becomes the order of the OnDestroyed calls.
void collectTree(SceneObject* object, std::vector<SceneObject*>& out) {
    out.push_back(object);
    for (SceneObject* child : object->Children()) collectTree(child, out);
}

SceneObject* findActive(const std::vector<SceneObject*>& objects, const std::function<bool(SceneObject*)>& match) {
    for (SceneObject* object : objects) {
        // An inactive object hides its whole subtree, so a match below it is skipped even if its
        // own flag is set.
        if (!object->ActiveFlag()) continue;
        if (match(object)) return object;
        if (SceneObject* found = findActive(object->Children(), match)) return found;
    }
    return nullptr;
}

}  // namespace

SceneObject* Scene::CreateObject(std::string name, SceneObject* parent) {
    if (parent && parent->IsDestroyed()) throw InvalidOperationError("A destroyed object cannot take children.");
    auto object = std::make_shared<SceneObject>(std::move(name));
    SceneObject* raw = object.get();
    Attach(raw, parent, std::move(object));
    return raw;
}

void Scene::Attach(SceneObject* object, SceneObject* parent, std::shared_ptr<SceneObject> holder) {
    object->parent_ = parent;
    if (parent)
        parent->children_.push_back(std::move(holder));
    else
        state().roots.push_back(std::move(holder));
}

// Hands the owning pointer to the caller, who must keep it: dropping it could free the object and
// its subtree. If the object is not in its sibling list, holder and parent_ stay as they were.
void Scene::Detach(SceneObject* object, std::shared_ptr<SceneObject>& holder) {
    auto& siblings = object->parent_ ? object->parent_->children_ : state().roots;
    auto it = std::find_if(siblings.begin(), siblings.end(), [&](const auto& s) { return s.get() == object; });
    if (it == siblings.end()) return;
    holder = std::move(*it);
    siblings.erase(it);
    object->parent_ = nullptr;
}

void Scene::RunLifecycleCall(Component* component, const char* call, void (Component::*method)()) {
    try {
        (component->*method)();
    } catch (const std::exception& error) {
        const std::string owner = component->Owner() ? component->Owner()->Name() : std::string();
        Console::Error(std::string("Exception in ") + call + " of '" + owner + "': " + error.what());
    } catch (...) {
        const std::string owner = component->Owner() ? component->Owner()->Name() : std::string();
        Console::Error(std::string("Exception in ") + call + " of '" + owner + "': unknown exception");
    }
}

void Scene::GiveCreationCall(Component* component) {
    if (component->created_ || component->destroyed_) return;
    // Set before the call, so that OnCreated runs at most once even if it throws or activates its
    // own object again. It also means a component whose OnCreated threw still gets OnDestroyed.
    component->created_ = true;
    RunLifecycleCall(component, "OnCreated", &Component::OnCreated);
}

void Scene::ComponentAttached(Component* component) {
    if (state().batchDepth > 0) {
        state().pendingCreation.push_back(component->weak_from_this());
        return;
    }
    // A component on an inactive object gets no call here; ActivateTree finds it later by its
    // unset created_ flag.
    if (component->Owner()->ActiveInTree()) GiveCreationCall(component);
}

// Gathers the components first and calls them afterwards, since a creation call may attach, move
// or destroy objects in the tree being walked. Under an inactive ancestor it does nothing, and the
// ancestor's own activation reaches these components later.
void Scene::ActivateTree(SceneObject* object) {
    if (!object->ActiveInTree()) return;
    std::vector<std::weak_ptr<Component>> components;
    std::vector<SceneObject*> stack{object};
    while (!stack.empty()) {
        SceneObject* current = stack.back();
        stack.pop_back();
        if (!current->ActiveFlag()) continue;
        for (const auto& component : current->components_)
            if (!component->created_) components.push_back(component);
        auto children = current->Children();
        // Pushed in reverse so the first child is popped first, which gives parent-first,
        // left-to-right order.
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
    }
    if (state().batchDepth > 0) {
        for (auto& c : components) state().pendingCreation.push_back(std::move(c));
        return;
    }
    for (const auto& weak : components)
        if (auto component = weak.lock(); component && component->Owner()->ActiveInTree()) GiveCreationCall(component.get());
}

void Scene::BuildBatch(const std::function<void()>& build) {
    auto& s = state();
    ++s.batchDepth;
    try {
        build();
    } catch (...) {
        // Only the outermost batch drops the queue. If an inner build throws and the outer one
        // catches it, the calls queued so far still run at the end.
        if (--s.batchDepth == 0) s.pendingCreation.clear();
        throw;
    }
    if (--s.batchDepth > 0) return;
    // The depth is already zero here, so components attached by a creation call get their own
    // calls at once. Moving the queue out keeps a nested batch from altering the list being
    // walked.
    auto pending = std::move(s.pendingCreation);
    s.pendingCreation.clear();
    for (const auto& weak : pending)
        if (auto component = weak.lock(); component && component->Owner()->ActiveInTree()) GiveCreationCall(component.get());
}

void Scene::DestroyNow(SceneObject* object) {
    if (!object || object->destroyed_) return;
    std::vector<SceneObject*> tree;
    collectTree(object, tree);
    std::vector<std::shared_ptr<Component>> components;
    for (SceneObject* member : tree) {
        // The whole tree is marked before any OnDestroyed runs, so each call sees all of it as
        // destroyed, and a nested DestroyNow on any member returns at once.
        member->destroyed_ = true;
        for (const auto& component : member->components_) {
            component->destroyed_ = true;
            components.push_back(component);
        }
    }
    std::shared_ptr<SceneObject> holder;
    // Detaching before the calls keeps searches from the roots from finding the object. Only the
    // top object is unlinked; its descendants stay attached to it and share its wait in the
    // destroyed list.
    Detach(object, holder);
    if (holder) state().destroyed.push_back(std::move(holder));
    for (const auto& component : components) {
        // Components that never had OnCreated get no OnDestroyed, but their routines and tasks are
        // still ended.
        if (component->created_) RunLifecycleCall(component.get(), "OnDestroyed", &Component::OnDestroyed);
        component->StopRoutines();
        detail::EndTasksOf(component.get());
    }
}

void Scene::DestroyAfter(SceneObject* object, double seconds) {
    if (!object || object->destroyed_) return;
    state().delayed.push_back({object->weak_from_this(), Clock::GameSeconds() + seconds});
}

void Scene::KeepAcrossScenes(SceneObject* object) {
    if (!object || object->destroyed_) return;
    if (object->parent_) object->MoveUnder(nullptr, true);
    object->kept_ = true;
}

void Scene::Change(const std::function<void()>& build) {
    // Only the flag on the root counts: a kept object that was later moved under an unkept root
    // goes with that root.
    for (SceneObject* root : Roots())
        if (!root->kept_) DestroyNow(root);
    BuildBatch(build);
}

SceneObject* Scene::FindPath(std::string_view path) {
    if (path.empty()) return nullptr;
    const size_t slash = path.find('/');
    const std::string_view first = path.substr(0, slash);
    for (SceneObject* root : Roots()) {
        if (root->name_ != first) continue;
        // For "Menu/Play", a root named Menu is asked for its descendant "Play". If that is
        // missing or inactive, the search goes on to the next root named Menu.
        SceneObject* found = slash == std::string_view::npos ? root : root->FindDescendant(path.substr(slash + 1));
        if (found && found->ActiveInTree()) return found;
    }
    return nullptr;
}

SceneObject* Scene::FindByName(std::string_view name) {
    return findActive(Roots(), [&](SceneObject* object) { return object->Name() == name; });
}

SceneObject* Scene::FindByTag(std::string_view tag) {
    return findActive(Roots(), [&](SceneObject* object) { return object->Tag() == tag; });
}

std::vector<SceneObject*> Scene::Roots() {
    std::vector<SceneObject*> roots;
    roots.reserve(state().roots.size());
    for (const auto& root : state().roots) roots.push_back(root.get());
    return roots;
}

void Scene::DeliverMessage(std::string_view objectName, std::string_view method, const std::optional<std::string>& text) {
    SceneObject* object = FindByName(objectName);
    if (!object) {
        Console::Error("Message " + std::string(method) + " finds no active object named '" + std::string(objectName) + "'");
        return;
    }
    // Handlers are copied out first, because one may attach components and so change the list they
    // were found in.
    std::vector<MessageHandler> handlers;
    const std::string name(method);
    for (const auto& component : object->components_)
        if (const MessageHandler* handler = component->FindMessage(name)) handlers.push_back(*handler);
    if (handlers.empty()) {
        Console::Error("Message " + name + " has no receiver on '" + object->Name() + "'");
        return;
    }
    for (const auto& handler : handlers) handler(text);
}

std::vector<std::weak_ptr<Component>> Scene::ActiveComponents() {
    std::vector<std::weak_ptr<Component>> out;
    std::vector<SceneObject*> stack;
    auto roots = Roots();
    for (auto it = roots.rbegin(); it != roots.rend(); ++it) stack.push_back(*it);
    while (!stack.empty()) {
        SceneObject* current = stack.back();
        stack.pop_back();
        if (!current->ActiveFlag()) continue;
        for (const auto& component : current->components_) out.push_back(component);
        auto children = current->Children();
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
    }
    return out;
}

void Scene::EndFrame() {
    auto& s = state();
    const double now = Clock::GameSeconds();
    std::vector<std::weak_ptr<SceneObject>> due;
    // Due objects are only collected here and destroyed after the erase, since an OnDestroyed may
    // call DestroyAfter and add to the list being filtered.
    std::erase_if(s.delayed, [&](const DelayedDestruction& d) {
        if (d.object.expired()) return true;
        // With a due time of 1.0, a clock at 0.9999999999999999 counts as reached rather than
        // costing another frame.
        if (now + kTimeSlack < d.due) return false;
        due.push_back(d.object);
        return true;
    });
    for (const auto& weak : due)
        if (auto object = weak.lock()) DestroyNow(object.get());
    freeDestroyed();
}

void Scene::Reset() {
    auto& s = state();
    s.delayed.clear();
    s.pendingCreation.clear();
    // Outside a batch again, components attached by the destruction calls below get their creation
    // calls at once if their object is active.
    s.batchDepth = 0;
    // Destruction calls may create objects of their own; a few rounds end it.
    for (int round = 0; round < 100 && !s.roots.empty(); ++round)
        for (SceneObject* root : Roots()) DestroyNow(root);
    s.roots.clear();
    freeDestroyed();
}

}  // namespace engine
