#pragma once

#include "fixedmath/Arithmetic.h"
#include "fixedmath/MathAcos.h"
#include "fixedmath/MathAsin.h"
#include "fixedmath/MathSqrt.h"
#include "fixedmath/TrigTables.h"
#include "platform/base/Errors.h"
#include "platform/engine/Math.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <vector>

namespace MOBA {

struct LogicVector3;
struct QuaternionD4;

// Deterministic scalar arithmetic in D4 (value x 10000) and D1 (value x 10)
// for the battle logic. Every operation is defined bit for bit for every
// input and raises nothing; they are defined here so the collision code
// inlines them into its inner loops.
class MathUtils {
public:
    MathUtils() = delete;

    static constexpr int32_t SCALE_10K = 10000;
    static constexpr int32_t SCALE_100K = 1000000;
    static constexpr int32_t iPointUnit = 10000;
    static constexpr int64_t lPointUnit = 10000;
    static constexpr float fPointUnit = 10000.0f;
    static constexpr float fAngleUnit = 10.0f;
    static constexpr int64_t iRad2Deg = 573;
    static constexpr int32_t iSqrtInit = SqrtD4Paths::kFirstGuess;
    static constexpr int32_t EpsilonD4 = 1;
    static constexpr float BLOCK_SIZE = 1.0f;
    static constexpr float HALF_BLOCK_SIZE = 0.5f;
    static constexpr float QUART_BLOCK_SIZE = 0.25f;
    static constexpr float ITEM_BLOCK_SIZE = 0.25f;
    static constexpr int32_t BLOCK_SIZE_D4 = 10000;
    static constexpr int32_t HALF_BLOCK_SIZE_D4 = 5000;
    static constexpr int32_t QUART_BLOCK_SIZE_D4 = 2500;
    static constexpr int32_t ITEM_BLOCK_SIZE_D4 = 2500;

    // One row of the sine table.
    struct SinTableElement {
        int32_t iAngleD1;
        int32_t iValueD4;

        constexpr SinTableElement(int32_t _iAngleD1, int32_t _iValueD4) noexcept
            : iAngleD1(_iAngleD1), iValueD4(_iValueD4) {}
    };

    // --- scaled products and quotients ---

    static constexpr int32_t Mul(int32_t iVal1, int32_t iVal2) noexcept {
        return Arith::Low32(static_cast<int64_t>(iVal1) * iVal2 / lPointUnit);
    }

    static constexpr int32_t Div(int32_t iVal1, int32_t iVal2) noexcept {
        if (iVal2 == 0) return 0;
        // |iVal1 x 10000| < 2^45, so the quotient cannot overflow.
        return Arith::Low32(static_cast<int64_t>(iVal1) * lPointUnit / iVal2);
    }

    static constexpr int64_t Product(int64_t a, int64_t b) noexcept { return Arith::Mul64(a, b) / lPointUnit; }

    static constexpr int64_t Divid(int64_t a, int64_t b) noexcept {
        return Arith::Div64(Arith::Mul64(a, lPointUnit), b);
    }

    static constexpr int32_t LerpD4(int32_t iNum1, int32_t iNum2, int32_t iBlendD4) noexcept {
        const int64_t d = Arith::Sub32(iNum2, iNum1);
        const int64_t sum = Arith::Add64(static_cast<int64_t>(iNum1) * lPointUnit, static_cast<int64_t>(iBlendD4) * d);
        return Arith::Low32(sum / lPointUnit);
    }

    // --- clamps, minimum, maximum, absolute value, sign ---

    static constexpr int64_t Clamp(int64_t a, int64_t from, int64_t to) noexcept {
        if (a < from) return from;
        if (to < a) return to;
        return a;
    }
    static constexpr int32_t Clamp(int32_t a, int32_t from, int32_t to) noexcept {
        if (a < from) return from;
        if (to < a) return to;
        return a;
    }

    static constexpr int32_t ClampD4(int32_t iValue, int32_t iMin, int32_t iMax) noexcept {
        const int32_t v = iValue < iMin ? iMin : iValue;
        return v > iMax ? iMax : v;
    }
    static constexpr int64_t ClampLongD4(int64_t iValue, int64_t iMin, int64_t iMax) noexcept {
        const int64_t v = iValue < iMin ? iMin : iValue;
        return v > iMax ? iMax : v;
    }

    static constexpr int32_t Max(int32_t a, int32_t b) noexcept { return a > b ? a : b; }
    static constexpr int64_t Max(int64_t a, int64_t b) noexcept { return a > b ? a : b; }
    static constexpr int32_t Min(int32_t a, int32_t b) noexcept { return a < b ? a : b; }
    static constexpr int64_t Min(int64_t a, int64_t b) noexcept { return a < b ? a : b; }

    // The absolute value of -2147483648 is -2147483648 (it wraps).
    static constexpr int32_t Abs(int32_t val) noexcept { return val < 0 ? Arith::Neg32(val) : val; }
    static constexpr int32_t AbsD4(int32_t iValue) noexcept { return Abs(iValue); }

    static constexpr int32_t SignD4(int32_t iValue) noexcept { return iValue > 0 ? 1 : (iValue < 0 ? -1 : 0); }

    // Adds 5000 then truncates: halves round up for non-negative values, but
    // every value from -14999 to 4999 gives 0.
    static constexpr int32_t RoundD4(int32_t iValue) noexcept {
        return Arith::Mul32(Logic3IntToVector3Int(iValue), iPointUnit);
    }

    // Whether the raw product of the two values leaves the 32-bit range.
    static constexpr bool multiplyExceedIntD4(int32_t iD4Value1, int32_t iD4Value2) noexcept {
        const int32_t a = Max(Abs(iD4Value1), 1);  // -2147483648 stays negative and counts as 1
        const int32_t b = Max(Abs(iD4Value2), 1);
        const int32_t lo = a < b ? a : b;
        const int32_t hi = a < b ? b : a;
        return hi > Arith::kInt32Max / lo;
    }

    // --- square root ---

    // D4 square root by at most ten Newton steps from a fixed first guess;
    // the cap and the guess are part of the result for inputs far from it.
    // Most inputs take the floor root instead, which gives the same bits.
    static constexpr int64_t SqrtD4(int64_t lNum) noexcept {
        if (!std::is_constant_evaluated() && SqrtD4Paths::InFloorRootRange(lNum)) {
            const int64_t root = SqrtD4Paths::FloorRoot(lNum);
            if (root != SqrtD4Paths::kStepsEndAbove) return root;
        }
        return SqrtD4Paths::NewtonSteps(lNum);
    }

    // --- angle wrapping (closed forms: constant time for every input) ---

    // Into 0..3600000: positive whole turns give 3600000, negative ones 0.
    static constexpr int64_t clampAngleD4(int64_t angle) noexcept { return WrapAngle(angle, 3600000); }
    // Into 0..3600: positive whole turns give 3600, negative ones 0.
    static constexpr int64_t clampAngleD1(int64_t angle) noexcept { return WrapAngle(angle, 3600); }

    // --- table trigonometry ---

    static constexpr int32_t SinD4(int32_t iAngleD1) noexcept {
        const int32_t r = iAngleD1 % 3600;  // sign of the angle, |r| < 3600
        const int32_t m = r < 0 ? -r : r;
        int32_t v;
        if (m < 900) {
            v = sinTable[static_cast<std::size_t>(m)].iValueD4;
        } else if (m < 1800) {
            v = sinTable[static_cast<std::size_t>(1800 - m)].iValueD4;
        } else if (m < 2700) {
            v = -sinTable[static_cast<std::size_t>(m - 1800)].iValueD4;
        } else {
            v = -sinTable[static_cast<std::size_t>(3600 - m)].iValueD4;
        }
        return r < 0 ? -v : v;
    }

    // The addition of a quarter turn wraps in 32 bits.
    static constexpr int32_t CosD4(int32_t iAngleD1) noexcept { return SinD4(Arith::Add32(iAngleD1, 900)); }

    // The tables cover inputs 0..1 only: a negative input reads entry 0.
    static int32_t AcosD4(int32_t iValD4) noexcept {
        return MathAcos::tables[static_cast<std::size_t>(ClampD4(iValD4, 0, 10000))];
    }
    static int32_t AsinD4(int32_t iValD4) noexcept {
        return MathAsin::tables[static_cast<std::size_t>(ClampD4(iValD4, 0, 10000))];
    }

    // D4 radians to D1 degrees at 57.3 degrees a radian, truncating.
    static constexpr int64_t Rad2Deg(int64_t rad) noexcept { return Arith::Mul64(rad, iRad2Deg) / lPointUnit; }

    // --- conversions between the engine's float world and D4 ---
    // (those that take or give a LogicVector3 are defined in MathUtilsConversions.h)

    static constexpr float Vector3IntToFloat(int32_t pos) noexcept { return Arith::Int32ToFloat(pos); }
    static constexpr engine::Vec3 Vector3IntToVector3(int32_t x, int32_t y, int32_t z) noexcept {
        return {Vector3IntToFloat(x), Vector3IntToFloat(y), Vector3IntToFloat(z)};
    }
    static constexpr engine::Vec3 Vector3IntToVector3(engine::Vec3Int pos) noexcept {
        return Vector3IntToVector3(pos.x, pos.y, pos.z);
    }

    // The engine's rounding: ties go to the even neighbour (2.5 gives 2).
    static engine::Vec3Int Vector3ToVector3Int(engine::Vec3 vec) {
        return {engine::RoundToEven(vec.x), engine::RoundToEven(vec.y), engine::RoundToEven(vec.z)};
    }

    // Adds 0.5 in single precision, then truncates: halves round up for
    // positive values, and negative ones move toward zero (-1.5 gives -1).
    static constexpr int32_t FloatToVector3Int(float f) noexcept {
        const float s = f + 0.5f;
        return Arith::FloatToInt32(s);
    }

    // A D4 coordinate to its block: adds 5000 then truncates (rule of RoundD4).
    static constexpr int32_t Logic3IntToVector3Int(int32_t f) noexcept {
        return Arith::Add32(f, 5000) / iPointUnit;
    }

    static constexpr LogicVector3 Vector3ToLogicVector3(engine::Vec3 vec) noexcept;
    static constexpr LogicVector3 Vector3IntToLogicVector3(engine::Vec3Int vPos) noexcept;
    static constexpr engine::Vec3Int LogicVector3ToVector3Int(LogicVector3 vec) noexcept;
    static constexpr engine::Vec3Int LogicVector3_D4_ToVector3Int(LogicVector3 vec) noexcept;
    static constexpr LogicVector3 LogicVector3ToLogicBlockPos(LogicVector3 vec) noexcept;
    static constexpr LogicVector3 FloorToLogicBlockPos(LogicVector3 vec) noexcept;

    // Three decimals: the added 0.0001 keeps values such as 1.234, stored
    // just below their decimal, from losing a unit, and moves negative values
    // toward zero (-1.0 gives -9990).
    static constexpr int32_t FloatD3ToIntD4(float fSrc) noexcept {
        const float s = fSrc + 0.0001f;
        const float p = s * 1000.0f;
        return Arith::Mul32(Arith::FloatToInt32(p), 10);
    }
    // The fourth decimal is dropped.
    static constexpr float IntD4ToFloatD3(int32_t iSrc) noexcept {
        const float q = Arith::Int32ToFloat(iSrc / 10);
        return q / 1000.0f;
    }

    // Facings: a LogicVector3 whose y is a yaw in D4 degrees; yaw 0 faces +z
    // and 900000 faces +x.
    static LogicVector3 LogicDirToFace(LogicVector3 dir);
    static LogicVector3 FaceToDir(LogicVector3 faceToD4);
    // (450 - yaw) modulo 360, not the engine's yaw: the identity gives 900000.
    static LogicVector3 RoationToFace(engine::Quat roation);

    // Per-component operations.
    static constexpr LogicVector3 Neg(LogicVector3 This) noexcept;
    static constexpr LogicVector3 AbsD4(LogicVector3 This) noexcept;
    static constexpr int32_t GetAt(LogicVector3 This, int32_t index) noexcept;
    static constexpr void SetAt(LogicVector3& This, int32_t index, int32_t value) noexcept;

    // Index 0, 1, 2 picks x, y, z; any other index reads 0 and writes nothing.
    static constexpr float GetAt(engine::Vec3 This, int32_t index) noexcept {
        switch (index) {
            case 0: return This.x;
            case 1: return This.y;
            case 2: return This.z;
            default: return 0.0f;
        }
    }
    static constexpr void SetAt(engine::Vec3& This, int32_t index, float value) noexcept {
        switch (index) {
            case 0: This.x = value; break;
            case 1: This.y = value; break;
            case 2: This.z = value; break;
            default: break;
        }
    }
    static engine::Vec3 Abs(engine::Vec3 This) noexcept {
        return {std::fabs(This.x), std::fabs(This.y), std::fabs(This.z)};
    }

    // The smallest box with whole-number corners that holds bounds.
    static engine::FloatBox ExtendToInt(engine::FloatBox bounds) {
        const engine::Vec3 min = bounds.Min();
        const engine::Vec3 max = bounds.Max();
        const engine::Vec3 lo = Vector3IntToVector3(engine::FloorToInt32(min.x), engine::FloorToInt32(min.y),
                                                    engine::FloorToInt32(min.z));
        const engine::Vec3 hi = Vector3IntToVector3(engine::CeilToInt32(max.x), engine::CeilToInt32(max.y),
                                                    engine::CeilToInt32(max.z));
        const engine::Vec3 center = (lo + hi) * 0.5f;
        const engine::Vec3 size = Abs(center - lo) * 2.0f;
        return engine::FloatBox::FromCenterSize(center, size);
    }

    // --- rotations (defined in QuaternionD4.h) ---

    // A yaw about up; the angle is wrapped first, so a full turn stays a full
    // turn and gives w = -10000.
    static constexpr QuaternionD4 AngleD4ToQuat(int32_t lAngle) noexcept;
    static constexpr LogicVector3 AngleD4ToDir(int32_t lAngle) noexcept;
    static constexpr LogicVector3 EulerToForward(LogicVector3 euler) noexcept;

    // --- area tests (defined in MathUtilsAreas.h) ---

    static constexpr bool InSector(LogicVector3 From, LogicVector3 To, LogicVector3 faceTo, int32_t radius,
                                   int32_t angle) noexcept;
    static constexpr bool InRect(LogicVector3 p1, LogicVector3 p2, LogicVector3 pos, int64_t radius) noexcept;
    static constexpr bool InRect(LogicVector3 target, LogicVector3 center, LogicVector3 faceTo, int32_t iLen,
                                 int32_t iHeight) noexcept;

    // --- sorting ---

    // Stable in-place insertion sort: each element moves in front of the first
    // earlier one that belongs after it. comp(left, right) > 0 when left
    // belongs after right; each element costs as many comparisons as it has
    // predecessors.
    template <class T>
    static void StableSort(std::vector<T>& list, const std::type_identity_t<std::function<int32_t(T, T)>>& comp) {
        const std::size_t n = list.size();
        if (n > 1 && !comp) throw NullReferenceError("The list was sorted without a comparer.");
        for (std::size_t i = 0; i < n; ++i) {
            for (std::size_t j = 0; j < i; ++j) {
                if (comp(list[j], list[i]) > 0) {
                    // Removing the element at i and inserting it at j.
                    std::rotate(list.begin() + static_cast<std::ptrdiff_t>(j),
                                list.begin() + static_cast<std::ptrdiff_t>(i),
                                list.begin() + static_cast<std::ptrdiff_t>(i + 1));
                }
            }
        }
    }

private:
    static constexpr int64_t WrapAngle(int64_t angle, int64_t turn) noexcept {
        if (angle > turn) return (angle - 1) % turn + 1;
        if (angle < 0) {
            const int64_t r = angle % turn;
            return r < 0 ? r + turn : r;
        }
        return angle;
    }

    static const std::array<SinTableElement, TrigTables::kSinRows> sinTable;
};

inline constexpr std::array<MathUtils::SinTableElement, TrigTables::kSinRows> MathUtils::sinTable =
    TrigTables::MakeSinTable<MathUtils::SinTableElement>();

}  // namespace MOBA
