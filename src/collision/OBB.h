#pragma once

#include "platform/engine/Math.h"
#include "platform/engine/Rendering.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class OBBD4;
struct SeparatingAxisProbe;

// The single-precision twin of OBBD4, with the same fields and the same
// corner numbering. Callers own and fill it and may write any field; only Set
// recomputes the corners. Each float operation rounds on its own.
class OBB {
public:
    using Vector = engine::Vec3;

    Vector _axisX;
    Vector _axisY;
    Vector _axisZ;
    Vector _center;
    // Full edge lengths (not halves) along the three axes.
    Vector _size;
    Vector _centerOffset;
    std::vector<Vector> _vertexs;

    // One shared box of zero centre and size; as writable as any other box.
    static OBB Zero;

    OBB();
    // On the world axes, with no centre offset.
    OBB(const Vector& center, const Vector& size);

    void Set(const Vector& axisX, const Vector& axisY, const Vector& axisZ, const Vector& center, const Vector& size,
             const Vector& centerOffset);
    // The fields of obbd4 in float; its corners are not read but recomputed.
    void Set(const OBBD4& obbd4);

    Vector Center() const noexcept;

    // Componentwise extremes over the eight corners.
    Vector GetMinPoint() const;
    Vector GetMaxPoint() const;

    // The fields in D4, truncated toward zero; the D4 corners are computed
    // from them, not converted.
    OBBD4 ToObbD4() const;

    // Separating-axis test on the corners; touching boxes intersect.
    bool Intersects(const OBB& aabb) const;

    // A horizontal circle against the box's footprint on the world axes
    // (height ignored); touching does not count.
    static bool AABBIntersectsCircle(const OBB& aabb, const Vector& circleCenter, float radius) noexcept;

    // Shows the twelve edges as one strip of 18 points, or only hides the line.
    void DrawLine_LineRender(engine::LineStrip& lineRender, bool bRender, float lineWidth) const;

    // Mixes the bits of centre and size only; no equality goes with it.
    int32_t GetHashCode() const noexcept;

private:
    friend struct SeparatingAxisProbe;

    const Vector& Corner(std::size_t i) const;

    static float ProjectPoint(const Vector& point, const Vector& axis) noexcept;
    static void GetInterval(const std::vector<Vector>& corners, const Vector& axis, float& min, float& max);
    static bool AxisProjection(const std::vector<Vector>& aCorners, const std::vector<Vector>& bCorners,
                               const Vector& axis);
};
