/*
 * Cuts a ray against the three pairs of opposite box faces and keeps the stretch common to all
 * three. For each axis, Calculate gives the distances to both face planes, and CheckValue orders
 * them and removes the part behind the source. The hit is then decided by the latest entry and the
 * earliest exit.
 */
#include "collision/RayOBBCollision.h"

#include "collision/CornerTable.h"
#include "collision/FloatSteps.h"
#include "collision/OBB.h"

#include <cmath>
#include <limits>
#include <utility>

using engine::Vec3;

namespace {

// A not-a-number operand always wins.
float MaxNaN(float a, float b) noexcept { return a > b || std::isnan(a) ? a : b; }
float MinNaN(float a, float b) noexcept { return a < b || std::isnan(a) ? a : b; }

const Vec3& CornerOf(const OBB& box, std::size_t i) {
    if (i >= box._vertexs.size()) collision_detail::ThrowMissingCorner();
    return box._vertexs[i];
}

}  // namespace

bool RayOBBCollision::Calculate(const Vec3& raySource, const Vec3& rayDir, const OBB& obb3D, const Vec3& normal,
                                float& t1, float& t2) {
    const float den = collision_detail::Dot(normal, rayDir);
    // Corners 0 and 5 are diagonal opposites, so between them they touch both faces on each axis.
    const float d1 = collision_detail::Dot(normal, CornerOf(obb3D, collision_detail::kMaxCorner) - raySource);
    const float d2 = collision_detail::Dot(normal, CornerOf(obb3D, collision_detail::kMinCorner) - raySource);
    // Parallel to the slab and outside it. Only a zero or the smallest
    // subnormal counts as parallel; any other denominator divides.
    if (std::fabs(den) <= std::numeric_limits<float>::denorm_min() && d1 * d2 > 0.0f) return false;
    // The order depends on the ray's direction: planes at x = 4 and 6 with rayDir.x = 2 give 3 and
    // 2. Parallel and strictly between the planes, the division yields opposite infinities, which
    // end up as 0 to infinity and so set no limit.
    t1 = d1 / den;
    t2 = d2 / den;
    return true;
}

bool RayOBBCollision::CheckValue(float& value1, float& value2) noexcept {
    if (value1 < 0.0f && value2 < 0.0f) return false;
    // Clipped at the source; NaN stays.
    value1 = collision_detail::Clamp(value1, 0.0f, value1);
    // A slab around the source, such as -1 and 3, becomes 0 and 3.
    value2 = collision_detail::Clamp(value2, 0.0f, value2);
    if (value1 > value2) std::swap(value1, value2);
    return true;
}

bool RayOBBCollision::IsCollision(const Vec3& raySource, const Vec3& rayDir, const OBB& obb, float& length) {
    const Vec3 axes[3] = {obb._axisX, obb._axisY, obb._axisZ};
    float entry[3], exit[3];
    for (int k = 0; k < 3; ++k) {
        if (!Calculate(raySource, rayDir, obb, axes[k], entry[k], exit[k])) return false;
        if (!CheckValue(entry[k], exit[k])) return false;
    }
    const float tmin = MaxNaN(MaxNaN(entry[0], entry[1]), entry[2]);
    const float tmax = MinNaN(MinNaN(exit[0], exit[1]), exit[2]);
    length = tmin;
    // Touching an edge or a corner (tmin == tmax) is no collision.
    return tmin < tmax;
}

bool RayOBBCollision::IsCollision(const Vec3& raySource, const Vec3& rayDir, const OBB& obb, Vec3& point) {
    // Needs its 0, since a missed slab leaves it unwritten and the point is computed regardless.
    float length = 0.0f;
    const bool hit = IsCollision(raySource, rayDir, obb, length);
    point = raySource + rayDir * length;
    return hit;
}
