#include "presentation/RotateMySelf.h"

#include "platform/engine/Clock.h"
#include "platform/engine/PointerInput.h"
#include "platform/engine/SceneObject.h"

#include <algorithm>

using engine::PointerInput;

void RotateMySelf::OnFrame() {
    if (PointerInput::OverUi()) return;
    if (PointerInput::WentDown(PointerInput::kLeftButton)) {
        // A drag starts where the button went down, so its first frame does
        // not turn the object by the pointer's distance from the screen edge.
        lastMousePos = PointerInput::Position();
        currentMousePos = lastMousePos;
    }
    if (!PointerInput::Held(PointerInput::kLeftButton)) return;

    currentMousePos = PointerInput::Position();
    // The engine's clamp: below the low bound gives it, otherwise above the
    // high bound gives that; unlike std::clamp it is defined for a negative
    // maxDelta set in the scene data.
    float delta = currentMousePos.x - lastMousePos.x;
    if (delta < -maxDelta) delta = -maxDelta;
    else if (delta > maxDelta) delta = maxDelta;
    const auto frameSeconds = static_cast<float>(engine::Clock::FrameSeconds());
    Owner()->TurnLocal(engine::Vec3::Up() * -delta * rotationSpeed * frameSeconds);
    lastMousePos = currentMousePos;
}
