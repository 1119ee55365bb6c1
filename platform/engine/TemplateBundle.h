#pragma once

#include "platform/engine/Math.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class SceneObject;

// One component of an object template: its registered type name and fields.
struct ComponentTemplate {
    std::string type;
    nlohmann::json fields = nlohmann::json::object();
    bool operator==(const ComponentTemplate&) const = default;
};

// An object tree to instantiate: names, flags, local transform (rotation as
// Euler degrees), components in order, children in order.
struct ObjectTemplate {
    std::string name;
    bool active = true;
    std::string tag;
    Vec3 position;
    Vec3 rotation;
    Vec3 scale = Vec3::One();
    std::vector<ComponentTemplate> components;
    std::vector<ObjectTemplate> children;
    bool operator==(const ObjectTemplate&) const = default;
};

// Handed to component builders while a template is instantiated: finds the
// objects that fields name by their path from the template's root.
class TemplateContext {
public:
    explicit TemplateContext(SceneObject* root) : root_(root) {}
    SceneObject* Root() const { return root_; }
    // "" names the root itself; otherwise a path of child names below it.
    // A path that names nothing is invalid data.
    SceneObject* Resolve(std::string_view path) const;
    // Runs `step` once every component of the tree has been attached and
    // configured (before any creation call), for fields that name a component
    // on an object whose components come later in the template. An error of
    // a step counts as an error of the builder.
    void AfterBuilt(std::function<void()> step) const { pending_.push_back(std::move(step)); }
    void RunAfterBuiltSteps() const;

private:
    SceneObject* root_;
    mutable std::vector<std::function<void()>> pending_;
};

// Attaches and configures a component of one type from its template fields.
using ComponentBuilder =
    std::function<void(SceneObject& object, const nlohmann::json& fields, const TemplateContext& context)>;

// Readers of common field shapes for builders: a missing key gives the
// fallback; a value of the wrong shape is invalid data.
Vec2 ReadVec2(const nlohmann::json& fields, const char* key, Vec2 fallback);
Vec3 ReadVec3(const nlohmann::json& fields, const char* key, Vec3 fallback);
Rgba ReadRgba(const nlohmann::json& fields, const char* key, Rgba fallback);
float ReadFloat(const nlohmann::json& fields, const char* key, float fallback);
bool ReadBool(const nlohmann::json& fields, const char* key, bool fallback);
std::string ReadText(const nlohmann::json& fields, const char* key, std::string fallback);

// A file of named object templates, and optionally the objects of a scene,
// in a JSON format of this engine:
//   {"bundle": 1,
//    "templates": [object, ...],
//    "scene": [object, ...]}
// where an object is
//   {"name": text, "active": bool, "tag": text, "position": [x, y, z],
//    "rotation": [x, y, z], "scale": [x, y, z],
//    "components": [{"type": text, "fields": {...}}, ...],
//    "children": [object, ...]}
// and every key but "name" may be left out.
class TemplateBundle {
public:
    // Object trees nest at most this deep (the root is level 1); a deeper
    // one is no bundle, as building it would exhaust the stack.
    static constexpr int kMaxTreeDepth = 256;

    // nullptr when the file is missing or unreadable, or holds no bundle.
    static std::shared_ptr<TemplateBundle> LoadFromFile(const std::string& path);
    static std::shared_ptr<TemplateBundle> Parse(std::string_view text);
    std::string ToText() const;
    bool SaveToFile(const std::string& path) const;

    // Replaces a template of the same name.
    void AddTemplate(ObjectTemplate objectTemplate);
    // The template of that name, or nullptr.
    std::shared_ptr<const ObjectTemplate> LoadTemplate(std::string_view name) const;
    std::vector<std::string> TemplateNames() const;

    std::vector<ObjectTemplate>& SceneObjects() { return scene_; }
    const std::vector<ObjectTemplate>& SceneObjects() const { return scene_; }
    // Instantiates the scene objects as roots, in order; call it while a
    // scene loads (FrameLoop::LoadFirstScene, Scene::Change).
    void BuildScene() const;

    // Creates the template's object tree under `parent` (a root without one)
    // and returns its root. Components get their creation calls after the
    // whole tree is built and configured. An unknown component type is
    // skipped with a console warning; an error of a builder destroys the
    // partly built tree and passes to the caller.
    static SceneObject* CreateFromTemplate(const ObjectTemplate& objectTemplate, SceneObject* parent = nullptr);

    // Component types known to templates. The engine's own (RectLayout,
    // UiImage, UiButton, CameraView, LineStrip, ParticleEffect) are built in;
    // other libraries register theirs. Registering a name again replaces it.
    static void RegisterComponent(std::string type, ComponentBuilder builder);
    static bool IsRegistered(const std::string& type);

private:
    std::map<std::string, std::shared_ptr<const ObjectTemplate>, std::less<>> templates_;
    std::vector<ObjectTemplate> scene_;
};

}  // namespace engine
