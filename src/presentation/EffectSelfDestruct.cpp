#include "presentation/EffectSelfDestruct.h"

#include "platform/engine/Component.h"
#include "platform/engine/Rendering.h"
#include "platform/engine/Scene.h"
#include "platform/engine/SceneObject.h"

void EffectSelfDestruct::OnStart() {
    // An absent effect is used as an empty handle, so the failure is the
    // engine's own error for a missing object.
    const engine::Ref<engine::ParticleEffect> effect(Owner()->FindComponent<engine::ParticleEffect>());
    engine::Scene::DestroyAfter(Owner(), effect.Require().Duration());
}
