/*
 * Scales the turn by frame time: at 10 degrees per second, a 0.5-second frame turns 5 degrees.
 */
#include "presentation/RotateObject.h"

#include "platform/engine/Clock.h"
#include "platform/engine/SceneObject.h"

void RotateObject::OnFrame() {
    const auto frameSeconds = static_cast<float>(engine::Clock::FrameSeconds());
    Owner()->TurnLocal(engine::Vec3::Up() * rotationSpeed * frameSeconds);
}
