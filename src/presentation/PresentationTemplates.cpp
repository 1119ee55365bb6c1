// The component types of this folder as scene and template data name them, so
// that scenes built from a template bundle carry their editor-set fields.
// Fields that name objects hold paths from the template's root ("" is the
// root itself); a field left out keeps the component's default.

#include "platform/base/Errors.h"
#include "platform/engine/Rendering.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/TemplateBundle.h"
#include "platform/engine/Ui.h"
#include "presentation/CameraNode.h"
#include "presentation/EffectSelfDestruct.h"
#include "presentation/LineManager.h"
#include "presentation/RotateMySelf.h"
#include "presentation/RotateObject.h"
#include "presentation/Shop.h"

#include <string>

using engine::Ref;
using engine::SceneObject;
using engine::TemplateBundle;
using engine::TemplateContext;
using json = nlohmann::json;

namespace {

CameraCustomType customTypeFrom(const json& fields) {
    const std::string name = engine::ReadText(fields, "customType", "UICamera");
    if (name == "SceneCamera") return CameraCustomType::SceneCamera;
    if (name == "SceneUICamera") return CameraCustomType::SceneUICamera;
    if (name == "UICamera") return CameraCustomType::UICamera;
    throw InvalidDataError("The field 'customType' names no camera kind: '" + name + "'.");
}

// The object a path field names, or nullptr when the field is left out.
SceneObject* objectField(const json& fields, const char* key, const TemplateContext& context) {
    if (!fields.is_object() || !fields.contains(key)) return nullptr;
    return context.Resolve(engine::ReadText(fields, key, ""));
}

// Points `target` at the T on the object a path field names, once the whole
// tree is built (the object's components may come later in the template).
template <typename T>
void componentField(const json& fields, const char* key, const TemplateContext& context, Ref<T>& target) {
    SceneObject* holder = objectField(fields, key, context);
    if (!holder) return;
    context.AfterBuilt([holder, &target, key] {
        T* found = holder->FindComponent<T>();
        if (!found)
            throw InvalidDataError("The field '" + std::string(key) + "' names the object '" + holder->Name() +
                                   "', which lacks the component it needs.");
        target = found;
    });
}

}  // namespace

struct PresentationTemplates {
    static void Register() {
        TemplateBundle::RegisterComponent("CameraNode", [](SceneObject& object, const json& fields,
                                                           const TemplateContext&) {
            object.AttachComponent<CameraNode>()->customType = customTypeFrom(fields);
        });
        TemplateBundle::RegisterComponent("LineManager", [](SceneObject& object, const json& fields,
                                                            const TemplateContext& context) {
            auto* manager = object.AttachComponent<LineManager>();
            componentField(fields, "line", context, manager->line);
            manager->pos1 = objectField(fields, "pos1", context);
            manager->pos2 = objectField(fields, "pos2", context);
        });
        TemplateBundle::RegisterComponent("RotateMySelf", [](SceneObject& object, const json& fields,
                                                             const TemplateContext&) {
            auto* rotate = object.AttachComponent<RotateMySelf>();
            rotate->rotationSpeed = engine::ReadFloat(fields, "rotationSpeed", rotate->rotationSpeed);
            rotate->maxDelta = engine::ReadFloat(fields, "maxDelta", rotate->maxDelta);
        });
        TemplateBundle::RegisterComponent("RotateObject", [](SceneObject& object, const json& fields,
                                                             const TemplateContext&) {
            auto* rotate = object.AttachComponent<RotateObject>();
            rotate->rotationSpeed = engine::ReadFloat(fields, "rotationSpeed", rotate->rotationSpeed);
        });
        TemplateBundle::RegisterComponent("Shop", [](SceneObject& object, const json& fields,
                                                     const TemplateContext& context) {
            auto* shop = object.AttachComponent<Shop>();
            componentField(fields, "prevBtn", context, shop->prevBtn);
            componentField(fields, "nextBtn", context, shop->nextBtn);
            shop->content = objectField(fields, "content", context);
        });
        TemplateBundle::RegisterComponent("EffectSelfDestruct",
                                          [](SceneObject& object, const json&, const TemplateContext&) {
                                              object.AttachComponent<EffectSelfDestruct>();
                                          });
    }
};

namespace {
// Registered when the library loads, before any scene can be built from data.
[[maybe_unused]] const bool registered = (PresentationTemplates::Register(), true);
}  // namespace
