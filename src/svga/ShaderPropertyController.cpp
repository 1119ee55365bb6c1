/*
 * Turns a frame record into what the sprite's material and image show. DrawFrame copies the
 * record's alpha and transform into _alpha and _matrix32, and UpdateMatrix32 builds the matrix
 * from them and writes both out. OnStart separately looks up the player and the size of its
 * rectangle.
 */
#include "svga/ShaderPropertyController.h"

#include "platform/base/Errors.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Ui.h"
#include "svga/SvgaPlayer.h"

namespace {

// A matrix whose element at row 3, column 3 stays 0: the sprite's depth
// collapses to 0.
engine::Matrix4 Flat(float a, float b, float tx, float c, float d, float ty) {
    engine::Matrix4 matrix;
    matrix.At(0, 0) = a;
    matrix.At(0, 1) = b;
    matrix.At(0, 3) = tx;
    matrix.At(1, 0) = c;
    matrix.At(1, 1) = d;
    matrix.At(1, 3) = ty;
    // Keeps the fourth coordinate at 1, so the translations in column 3 survive when these
    // matrices are multiplied.
    matrix.At(3, 3) = 1.0f;
    return matrix;
}

}  // namespace

void ShaderPropertyController::DrawFrame(int32_t currentFrame) {
    if (currentFrame < 0 || static_cast<size_t>(currentFrame) >= frameEntities.size()) {
        throw OutOfRangeError("Index was out of range. Must be non-negative and less than the size of the collection.");
    }
    const Svga::FrameEntity& record = *frameEntities[static_cast<size_t>(currentFrame)];
    _alpha = record.Alpha();
    if (const auto& t = record.Transform()) {
        _matrix32 = {t->A(), t->B(), t->C(), t->D(), t->Tx(), t->Ty()};
    } else {
        // Identity, written out because _matrix32 still holds the previous frame's transform.
        _matrix32 = {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
    }
    UpdateMatrix32();
}

// Every check comes before the first write, so a throw leaves the material and the colour as they
// were.
void ShaderPropertyController::UpdateMatrix32() {
    // The object's memory may already be gone once it has been destroyed.
    if (IsDestroyed()) throw InvalidOperationError("The sprite's object has been destroyed.");
    auto* image = Owner()->FindComponent<engine::UiImage>();
    if (image == nullptr) throw InvalidOperationError("The sprite's object has no UI image.");
    const auto& material = image->Surface();
    if (!material) throw InvalidOperationError("The sprite's UI image has no material.");

    const engine::Vec3 position = Owner()->WorldPosition();
    const float px = position.x;
    const float py = position.y;
    const auto [a, b, c, d, tx, ty] = _matrix32;

    // Sprites have 100 pixels per unit, so 100 * (px, py) is the object's
    // place counted in sprite pixels: the frame's linear part acts about it.
    const engine::Matrix4 frame = Flat(a, b, tx, c, d, ty);
    const engine::Matrix4 toPivot = Flat(1.0f, 0.0f, -100.0f * px, 0.0f, 1.0f, -100.0f * py);
    // Mirrors nothing: it shifts by -2 * ty, which turns the frame's +ty into -ty. With an
    // identity linear part, tx 10, ty 30 and the object at (2, 0), the point (200, 0) goes to (0,
    // 0), (10, 30), (10, -30) and ends at (210, -30).
    const engine::Matrix4 flipY = Flat(1.0f, 0.0f, 0.0f, 0.0f, 1.0f, -2.0f * ty);
    const engine::Matrix4 fromPivot = Flat(1.0f, 0.0f, 100.0f * px, 0.0f, 1.0f, 100.0f * py);
    const engine::Matrix4 placed = ((fromPivot * flipY) * frame) * toPivot;

    material->PutMatrix(kMatrixProperty, placed);
    // White leaves only alpha to vary, and replaces any tint the image had.
    image->SetColour({1.0f, 1.0f, 1.0f, _alpha});
}

void ShaderPropertyController::OnStart() {
    auto* player = Owner()->FindComponentUpward<Svga::SvgaPlayer>();
    if (player == nullptr) throw InvalidOperationError("No SvgaPlayer on the sprite's object or above it.");
    const auto* layout = player->Owner()->FindComponent<engine::RectLayout>();
    if (layout == nullptr) throw InvalidOperationError("The SvgaPlayer's object has no rectangle layout.");
    // Stored only after both lookups succeed, so a failed start changes neither field.
    _svgaPlayer = player;
    _viewBoxRect = layout->Size();
}
