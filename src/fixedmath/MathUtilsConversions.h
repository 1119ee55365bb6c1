/*
 * Moves values between the engine's float or whole-number vectors and D4 integers, where one unit
 * is 10000. Whole-block conversions are per-component integer arithmetic, while the three facing
 * helpers pass through engine floats and carry only a yaw, held in y as D4 degrees. The functions
 * share no state, and only SetAt changes its argument. Entering through this header first also
 * works: QuaternionD4.h is then read in full before these bodies, and its own include of this one
 * is skipped.
 */
#pragma once

// The MathUtils conversions and per-component operations that take or give a
// LogicVector3. Included by QuaternionD4.h, so every holder of a LogicVector3
// has them.

#include "fixedmath/Arithmetic.h"
#include "fixedmath/LogicVector3.h"
#include "fixedmath/MathUtils.h"
#include "fixedmath/QuaternionD4.h"
#include "platform/engine/Math.h"

#include <cmath>

namespace MOBA {

constexpr LogicVector3 MathUtils::Vector3ToLogicVector3(engine::Vec3 vec) noexcept {
    return LogicVector3::FromFloat(vec);
}

constexpr LogicVector3 MathUtils::Vector3IntToLogicVector3(engine::Vec3Int vPos) noexcept {
    // A component beyond 214748 in magnitude no longer fits 32 bits once scaled.
    return {Arith::Mul32(vPos.x, iPointUnit), Arith::Mul32(vPos.y, iPointUnit), Arith::Mul32(vPos.z, iPointUnit)};
}

constexpr engine::Vec3Int MathUtils::LogicVector3ToVector3Int(LogicVector3 vec) noexcept {
    return {Logic3IntToVector3Int(vec.x), Logic3IntToVector3Int(vec.y), Logic3IntToVector3Int(vec.z)};
}

constexpr engine::Vec3Int MathUtils::LogicVector3_D4_ToVector3Int(LogicVector3 vec) noexcept {
    return LogicVector3ToVector3Int(vec);
}

// The D4 position of the block holding vec.
constexpr LogicVector3 MathUtils::LogicVector3ToLogicBlockPos(LogicVector3 vec) noexcept {
    return {RoundD4(vec.x), RoundD4(vec.y), RoundD4(vec.z)};
}

// Truncates toward zero: -1 gives 0, not -10000.
constexpr LogicVector3 MathUtils::FloorToLogicBlockPos(LogicVector3 vec) noexcept {
    auto floor = [](int32_t c) { return Arith::Mul32(c / iPointUnit, iPointUnit); };
    return {floor(vec.x), floor(vec.y), floor(vec.z)};
}

// Pitch is dropped: only the yaw of the look rotation is kept, scaled from degrees to D4.
inline LogicVector3 MathUtils::LogicDirToFace(LogicVector3 dir) {
    const engine::Vec3 direction = dir.ToFloat();
    const float yaw = engine::Quat::LookToward(direction, engine::Vec3::Up()).EulerDegrees().y;
    const float t = yaw * fPointUnit;
    return {0, Arith::FloatToInt32(t), 0};
}

// x is the sine of the yaw and z its cosine.
inline LogicVector3 MathUtils::FaceToDir(LogicVector3 faceToD4) {
    const float d = Arith::Int32ToFloat(faceToD4.y) / -fPointUnit;
    // Turns a yaw counted from +z into an angle counted from +x, 90 - yaw. For y = 900000, d is
    // -90, turned is 360 and a is 0, so the result points along +x.
    const float turned = (d + 360.0f) + 90.0f;
    const float a = std::fmod(turned, 360.0f);
    const float r = (a * 3.1415927f) / 180.0f;
    const engine::Vec3 v = engine::UnitLength(engine::Vec3{std::cos(r), 0.0f, std::sin(r)});
    return LogicVector3::FromFloat(v);
}

// Gives 90 - yaw within one turn, unlike LogicDirToFace, which stores the yaw itself: yaw 0 gives
// 900000 and yaw 90 gives 0.
inline LogicVector3 MathUtils::RoationToFace(engine::Quat roation) {
    const float yaw = roation.EulerDegrees().y;
    const float turned = (360.0f - yaw) + 90.0f;
    const float a = std::fmod(turned, 360.0f);
    const float t = a * fPointUnit;
    return {0, Arith::FloatToInt32(t), 0};
}

constexpr LogicVector3 MathUtils::Neg(LogicVector3 This) noexcept { return -This; }

constexpr LogicVector3 MathUtils::AbsD4(LogicVector3 This) noexcept {
    return {Abs(This.x), Abs(This.y), Abs(This.z)};
}

// An index outside 0..2 reads as 0, which a caller cannot tell from a zero component.
constexpr int32_t MathUtils::GetAt(LogicVector3 This, int32_t index) noexcept {
    switch (index) {
        case 0: return This.x;
        case 1: return This.y;
        case 2: return This.z;
        default: return 0;
    }
}

// An index outside 0..2 leaves the vector unchanged.
constexpr void MathUtils::SetAt(LogicVector3& This, int32_t index, int32_t value) noexcept {
    switch (index) {
        case 0: This.x = value; break;
        case 1: This.y = value; break;
        case 2: This.z = value; break;
        default: break;
    }
}

}  // namespace MOBA
