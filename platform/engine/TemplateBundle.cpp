/*
 * Reads JSON text into trees of object templates, writes them back, and builds live scene objects
 * from them. Parsing checks the tree's own keys but keeps component fields as raw JSON, which is
 * checked only when a builder reads it. Building takes two passes: the first creates the whole
 * object tree, the second looks up each component type in a shared registry and runs its builder,
 * followed by the steps that builders put off. Errors in the data travel as InvalidDataError,
 * which parsing turns into nullptr and building passes on after destroying the tree.
 */
#include "platform/engine/TemplateBundle.h"

#include "platform/base/Errors.h"
#include "platform/engine/Console.h"
#include "platform/engine/Rendering.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Ui.h"

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <utility>

namespace engine {
namespace {

using nlohmann::json;

// Parse accepts exactly this number and ToText writes it, so changing it makes bundles saved with
// the old number unreadable.
constexpr int kFormatVersion = 1;

// The shape completes the sentence, as in "The field 'pivot' must be a list of two numbers."
// Because it never returns, callers can use it as their last statement without a return value.
[[noreturn]] void badField(const char* key, const char* shape) {
    throw InvalidDataError(std::string("The field '") + key + "' must be " + shape + ".");
}

// A number a float can hold: beyond its range it would read as an infinity,
// which the text form cannot carry back.
bool isFloat(const json& value) {
    // The value is read as a double so the range is tested before any narrowing: 1e39 is rejected
    // here instead of becoming an infinity. A NaN fails the comparison too.
    return value.is_number() && std::fabs(value.get<double>()) <= std::numeric_limits<float>::max();
}

// The result points into `fields` and is valid only as long as that is. Only an absent key gives
// nullptr; a key holding JSON null is present, is no array, and so throws.
const json* numbers(const json& fields, const char* key, size_t count, const char* shape) {
    if (!fields.is_object() || !fields.contains(key)) return nullptr;
    const json& value = fields.at(key);
    if (!value.is_array() || value.size() != count) badField(key, shape);
    for (const auto& n : value)
        if (!isFloat(n)) badField(key, shape);
    return &value;
}

// Each float is widened to a double, so 0.1f is written as 0.10000000149011612 and reads back as
// the same float.
json vec3Json(Vec3 v) { return json::array({v.x, v.y, v.z}); }

// Wraps a bare value, such as one entry of a list, in a one-key object so that ReadVec3 can check
// it and name the key in its error. The key is then always present, so the fallback goes unused.
Vec3 vec3From(const json& value, const char* key, Vec3 fallback) {
    json holder = json::object();
    holder[key] = value;
    return ReadVec3(holder, key, fallback);
}

// Checks the depth before anything else, which bounds the recursion: with a limit of 256, level
// 256 is read and level 257 throws. Keys it does not know are ignored.
ObjectTemplate objectFrom(const json& value, int depth = 1) {
    if (depth > TemplateBundle::kMaxTreeDepth) throw InvalidDataError("The object tree nests too deep.");
    if (!value.is_object() || !value.contains("name") || !value.at("name").is_string())
        throw InvalidDataError("An object template needs a name.");
    ObjectTemplate t;
    t.name = value.at("name").get<std::string>();
    if (value.contains("active")) {
        if (!value.at("active").is_boolean()) badField("active", "true or false");
        t.active = value.at("active").get<bool>();
    }
    t.tag = ReadText(value, "tag", "");
    t.position = ReadVec3(value, "position", Vec3::Zero());
    t.rotation = ReadVec3(value, "rotation", Vec3::Zero());
    t.scale = ReadVec3(value, "scale", Vec3::One());
    if (value.contains("components")) {
        const json& list = value.at("components");
        if (!list.is_array()) badField("components", "a list");
        for (const auto& c : list) {
            if (!c.is_object() || !c.contains("type") || !c.at("type").is_string())
                throw InvalidDataError("A component template needs a type name.");
            // The type name need not be registered here. An unknown one is kept with its fields,
            // so it survives being written out again, and a builder registered later can still
            // serve it.
            ComponentTemplate component{c.at("type").get<std::string>(), json::object()};
            if (c.contains("fields")) {
                if (!c.at("fields").is_object()) badField("fields", "an object");
                component.fields = c.at("fields");
            }
            t.components.push_back(std::move(component));
        }
    }
    if (value.contains("children")) {
        const json& list = value.at("children");
        if (!list.is_array()) badField("children", "a list");
        for (const auto& child : list) t.children.push_back(objectFrom(child, depth + 1));
    }
    return t;
}

// Writes every key, even those at their defaults, so the text does not depend on what the defaults
// are when it is read.
json objectJson(const ObjectTemplate& t) {
    json value = {{"name", t.name}, {"active", t.active}, {"tag", t.tag}, {"position", vec3Json(t.position)},
                  {"rotation", vec3Json(t.rotation)}, {"scale", vec3Json(t.scale)}};
    json components = json::array();
    for (const auto& c : t.components) components.push_back({{"type", c.type}, {"fields", c.fields}});
    value["components"] = std::move(components);
    json children = json::array();
    for (const auto& child : t.children) children.push_back(objectJson(child));
    value["children"] = std::move(children);
    return value;
}

CameraRole renderTypeFrom(const std::string& text) {
    if (text == "base") return CameraRole::Base;
    if (text == "overlay") return CameraRole::Overlay;
    badField("role", "\"base\" or \"overlay\"");
}

// The first call fills the map with the engine's own types, and every call returns the same map,
// so registrations made later are seen by all builds. Most builders pass a component's current
// value as the fallback, so a field left out keeps what the new component started with.
std::map<std::string, ComponentBuilder>& builders() {
    static std::map<std::string, ComponentBuilder> registry = [] {
        std::map<std::string, ComponentBuilder> r;
        r["RectLayout"] = [](SceneObject& object, const json& fields, const TemplateContext&) {
            // An existing layout is reused, so a second RectLayout entry on one object adjusts the
            // first instead of adding another.
            auto* layout = object.FindComponent<RectLayout>();
            if (!layout) layout = object.AttachComponent<RectLayout>();
            layout->SetAnchorLow(ReadVec2(fields, "anchorLow", layout->AnchorLow()));
            layout->SetAnchorHigh(ReadVec2(fields, "anchorHigh", layout->AnchorHigh()));
            layout->SetPivot(ReadVec2(fields, "pivot", layout->Pivot()));
            layout->SetSizeOffset(ReadVec2(fields, "sizeOffset", layout->SizeOffset()));
            layout->SetOffsetFromAnchors(ReadVec2(fields, "offsetFromAnchors", layout->OffsetFromAnchors()));
        };
        r["UiImage"] = [](SceneObject& object, const json& fields, const TemplateContext&) {
            auto* image = object.AttachComponent<UiImage>();
            image->SetColour(ReadRgba(fields, "colour", image->Colour()));
            image->SetTakesPointer(ReadBool(fields, "takesPointer", image->TakesPointer()));
        };
        r["UiButton"] = [](SceneObject& object, const json& fields, const TemplateContext&) {
            auto* button = object.AttachComponent<UiButton>();
            button->SetTakesPointer(ReadBool(fields, "takesPointer", button->TakesPointer()));
        };
        r["CameraView"] = [](SceneObject& object, const json& fields, const TemplateContext&) {
            auto* camera = object.AttachComponent<CameraView>();
            camera->SetRole(renderTypeFrom(ReadText(fields, "role", "base")));
        };
        r["LineStrip"] = [](SceneObject& object, const json& fields, const TemplateContext&) {
            auto* line = object.AttachComponent<LineStrip>();
            if (!fields.contains("points")) return;
            const json& points = fields.at("points");
            if (!points.is_array()) badField("points", "a list of [x, y, z]");
            // The count is set first so that every index written below lies within it. A malformed
            // point throws midway, and CreateFromTemplate then destroys the whole tree.
            line->SetPointCount(static_cast<int>(points.size()));
            for (size_t i = 0; i < points.size(); ++i)
                line->SetPoint(static_cast<int>(i), vec3From(points[i], "points", Vec3::Zero()));
        };
        r["ParticleEffect"] = [](SceneObject& object, const json& fields, const TemplateContext&) {
            auto* effect = object.AttachComponent<ParticleEffect>();
            effect->SetDuration(ReadFloat(fields, "duration", ParticleEffect::kDefaultDuration));
        };
        return r;
    }();
    return registry;
}

// Appends each object before its children: a root with children "arm" (holding "hand") and "leg"
// gives root, arm, hand, leg. The entries point into the template, which must therefore outlive
// `built`.
SceneObject* buildTree(const ObjectTemplate& t, SceneObject* parent,
                       std::vector<std::pair<SceneObject*, const ObjectTemplate*>>& built) {
    SceneObject* object = Scene::CreateObject(t.name, parent);
    object->SetTag(t.tag);
    object->SetPositionInParent(t.position);
    object->SetRotationInParent(Quat::FromEuler(t.rotation));
    object->SetScaleInParent(t.scale);
    object->SetActiveFlag(t.active);
    built.emplace_back(object, &t);
    for (const auto& child : t.children) buildTree(child, object, built);
    return object;
}

}  // namespace

// Whole numbers are accepted, so [1, 2] reads as 1.0 and 2.0, while [1] or [1, "2"] throws.
Vec2 ReadVec2(const json& fields, const char* key, Vec2 fallback) {
    const json* v = numbers(fields, key, 2, "a list of two numbers");
    return v ? Vec2{(*v)[0].get<float>(), (*v)[1].get<float>()} : fallback;
}

Vec3 ReadVec3(const json& fields, const char* key, Vec3 fallback) {
    const json* v = numbers(fields, key, 3, "a list of three numbers");
    return v ? Vec3{(*v)[0].get<float>(), (*v)[1].get<float>(), (*v)[2].get<float>()} : fallback;
}

// The four values are taken in list order and are not clamped to a colour range.
Rgba ReadRgba(const json& fields, const char* key, Rgba fallback) {
    const json* v = numbers(fields, key, 4, "a list of four numbers");
    return v ? Rgba{(*v)[0].get<float>(), (*v)[1].get<float>(), (*v)[2].get<float>(), (*v)[3].get<float>()}
             : fallback;
}

float ReadFloat(const json& fields, const char* key, float fallback) {
    if (!fields.is_object() || !fields.contains(key)) return fallback;
    if (!isFloat(fields.at(key))) badField(key, "a number");
    return fields.at(key).get<float>();
}

bool ReadBool(const json& fields, const char* key, bool fallback) {
    if (!fields.is_object() || !fields.contains(key)) return fallback;
    if (!fields.at(key).is_boolean()) badField(key, "true or false");
    return fields.at(key).get<bool>();
}

std::string ReadText(const json& fields, const char* key, std::string fallback) {
    if (!fields.is_object() || !fields.contains(key)) return fallback;
    if (!fields.at(key).is_string()) badField(key, "a text");
    return fields.at(key).get<std::string>();
}

// All objects exist before the first builder runs, so a path may lead to an object whose own
// components are not attached yet. Without a root, any path but the empty one throws.
SceneObject* TemplateContext::Resolve(std::string_view path) const {
    if (path.empty()) return root_;
    SceneObject* found = root_ ? root_->FindDescendant(path) : nullptr;
    if (!found) throw InvalidDataError("The template has no object at '" + std::string(path) + "'.");
    return found;
}

void TemplateContext::RunAfterBuiltSteps() const {
    // A step may add steps of its own; they run after it.
    for (size_t i = 0; i < pending_.size(); ++i) {
        // The step is copied and the loop goes by index because a step may call AfterBuilt, which
        // can reallocate `pending_`; a reference or iterator into it would then dangle.
        const std::function<void()> step = pending_[i];
        step();
    }
    pending_.clear();
}

std::shared_ptr<TemplateBundle> TemplateBundle::Parse(std::string_view text) {
    // With exceptions turned off, malformed text gives a discarded value, which the next test
    // turns into nullptr.
    const json document = json::parse(text, nullptr, false);
    if (document.is_discarded() || !document.is_object() || !document.contains("bundle") ||
        document.at("bundle") != kFormatVersion)
        return nullptr;
    auto bundle = std::make_shared<TemplateBundle>();
    try {
        // Either list may be missing, so a document with only the version is a valid, empty
        // bundle. Of templates sharing a name the last one wins, whereas scene objects are all
        // kept in order.
        for (const char* key : {"templates", "scene"}) {
            if (!document.contains(key)) continue;
            const json& list = document.at(key);
            if (!list.is_array()) return nullptr;
            for (const auto& value : list) {
                ObjectTemplate t = objectFrom(value);
                if (std::string_view(key) == "scene")
                    bundle->scene_.push_back(std::move(t));
                else
                    bundle->AddTemplate(std::move(t));
            }
        }
    } catch (const InvalidDataError&) {
        // One malformed object rejects the entire bundle; what was read before it is dropped.
        return nullptr;
    }
    return bundle;
}

std::shared_ptr<TemplateBundle> TemplateBundle::LoadFromFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return nullptr;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return nullptr;
    return Parse(text.str());
}

// Templates come out sorted by name, the order of their map, and scene objects in their stored
// order. Names and texts must be valid UTF-8, or dump throws.
std::string TemplateBundle::ToText() const {
    json templates = json::array();
    for (const auto& [name, t] : templates_) templates.push_back(objectJson(*t));
    json scene = json::array();
    for (const auto& t : scene_) scene.push_back(objectJson(t));
    return json{{"bundle", kFormatVersion}, {"templates", std::move(templates)}, {"scene", std::move(scene)}}.dump(2);
}

bool TemplateBundle::SaveToFile(const std::string& path) const {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << ToText();
    // A failed open leaves the stream in a failed state, so the write does nothing and this gives
    // false. Flushing first lets an error in writing the buffered bytes show in the result.
    return static_cast<bool>(out.flush());
}

void TemplateBundle::AddTemplate(ObjectTemplate objectTemplate) {
    // The name is copied out first because the right side of the assignment below is evaluated
    // before the key, and by then the template has been moved from. Anyone still holding a
    // replaced template keeps the old one alive.
    std::string name = objectTemplate.name;
    templates_[std::move(name)] = std::make_shared<const ObjectTemplate>(std::move(objectTemplate));
}

std::shared_ptr<const ObjectTemplate> TemplateBundle::LoadTemplate(std::string_view name) const {
    auto it = templates_.find(name);
    return it == templates_.end() ? nullptr : it->second;
}

std::vector<std::string> TemplateBundle::TemplateNames() const {
    std::vector<std::string> names;
    for (const auto& [name, t] : templates_) names.push_back(name);
    return names;
}

// Each object is built on its own, so an error stops the loop but leaves the trees built before it
// in place.
void TemplateBundle::BuildScene() const {
    for (const auto& t : scene_) CreateFromTemplate(t);
}

SceneObject* TemplateBundle::CreateFromTemplate(const ObjectTemplate& objectTemplate, SceneObject* parent) {
    SceneObject* root = nullptr;
    Scene::BuildBatch([&] {
        std::vector<std::pair<SceneObject*, const ObjectTemplate*>> built;
        root = buildTree(objectTemplate, parent, built);
        const TemplateContext context(root);
        try {
            // Components are attached object by object, parents before children, each object's in
            // template order. A builder that needs a component from further on must use
            // AfterBuilt.
            for (const auto& [object, t] : built)
                for (const auto& component : t->components) {
                    auto it = builders().find(component.type);
                    if (it == builders().end()) {
                        Console::Warning("The component type '" + component.type + "' of the object '" + t->name +
                                         "' is unknown; it is skipped.");
                        continue;
                    }
                    it->second(*object, component.fields, context);
                }
            context.RunAfterBuiltSteps();
        } catch (...) {
            // Covers errors from builders and from the deferred steps alike. The destruction
            // happens inside the batch, before the original error is thrown on.
            Scene::DestroyNow(root);
            root = nullptr;
            throw;
        }
    });
    return root;
}

// Reaching the map through builders() ensures the engine's types are already in it, so registering
// one of their names replaces the built-in builder. Trees already built are not changed.
void TemplateBundle::RegisterComponent(std::string type, ComponentBuilder builder) {
    builders()[std::move(type)] = std::move(builder);
}

bool TemplateBundle::IsRegistered(const std::string& type) { return builders().count(type) > 0; }

}  // namespace engine
