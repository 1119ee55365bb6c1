#pragma once

#include "fixedmath/LogicVector3.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct SeparatingAxisProbe;

// The deterministic oriented box of the battle simulation, in D4 fixed point.
// Callers own and fill it and may write any field; the corners are derived
// data that only Set recomputes. Every sum and product wraps in 32 bits.
//
// Corner numbering (signs along _axisX, _axisY, _axisZ):
//   0 +++  1 +-+  2 +--  3 ++-  4 -+-  5 ---  6 --+  7 -++
class OBBD4 {
public:
    using Vector = MOBA::LogicVector3;

    Vector _axisX;
    Vector _axisY;
    Vector _axisZ;
    Vector _center;
    // Full edge lengths (not halves) along the three axes.
    Vector _size;
    Vector _centerOffset;
    std::vector<Vector> _vertexs;

    OBBD4();

    void Set(const Vector& axisX, const Vector& axisY, const Vector& axisZ, const Vector& center, const Vector& size,
             const Vector& centerOffset);
    // On the world axes.
    void Set(const Vector& center, const Vector& size, const Vector& centerOffset);

    Vector Center() const noexcept;

    // Corners 5 and 0: the extremes only for a box on the world axes.
    Vector GetMinPoint() const;
    Vector GetMaxPoint() const;
    // Copies of corners 0, 1, 6 and 7 (the +_axisZ face); moveDir is not used.
    std::vector<Vector> GetFrontPoints(const Vector& moveDir) const;

    // The projection of vector on the line of onNormal; zero for a normal
    // shorter than 100.
    static Vector Project(const Vector& vector, const Vector& onNormal) noexcept;

    // Separating-axis test on the corners; touching boxes intersect.
    bool Intersects(const OBBD4& obb) const;

    // Strict overlap of corners 5..0 of both boxes, taken as axis-aligned.
    bool AxisymmetricIntersects(const OBBD4& obb) const;
    // Against the box of this centre and size on the world axes, faces included.
    bool Contains(const Vector& point) const noexcept;

    // A horizontal circle against the box's footprint on the world axes
    // (height ignored); touching does not count.
    static bool AABBIntersectsCircle(const OBBD4& aabb, const Vector& circleCenter, int64_t radius) noexcept;
    // A sphere against the box on the world axes; gaps shorter than 100 read 0.
    static bool AABBIntersectsSphere(const OBBD4& aabb, const Vector& sphereCenter, int64_t radius) noexcept;

private:
    friend struct SeparatingAxisProbe;

    const Vector& Corner(std::size_t i) const;

    static int32_t ProjectPoint(const Vector& point, const Vector& axis) noexcept;
    static void GetInterval(const std::vector<Vector>& corners, const Vector& axis, int32_t& min, int32_t& max);
    static bool AxisProjection(const std::vector<Vector>& aCorners, const std::vector<Vector>& bCorners, Vector axis);
};
