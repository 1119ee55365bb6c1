/*
 * Schedules the object's destruction once, at start, with the particle effect's duration as the
 * delay.
 */
#include "presentation/EffectSelfDestruct.h"

#include "platform/engine/Rendering.h"
#include "platform/engine/Scene.h"
#include "platform/engine/SceneObject.h"

void EffectSelfDestruct::OnStart() {
    const engine::ParticleEffect& effect = Owner()->RequireComponent<engine::ParticleEffect>();
    engine::Scene::DestroyAfter(Owner(), effect.Duration());
}
