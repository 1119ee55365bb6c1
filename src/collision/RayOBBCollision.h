#pragma once

#include "platform/engine/Math.h"

class OBB;

// A ray against a float oriented box by the slab method on the box's own
// axes. Distances count in multiples of rayDir: the point at t is
// raySource + rayDir * t. The box must carry its corners (0 and 5 are read).
class RayOBBCollision {
public:
    RayOBBCollision() = default;

    // True when the ray enters the box; length then holds the entry distance
    // (0 from inside). Stopped at a slab the ray misses, length is not written.
    static bool IsCollision(const engine::Vec3& raySource, const engine::Vec3& rayDir, const OBB& obb, float& length);
    // The same test; point is always written: raySource when a slab is
    // missed, otherwise the point at the entry distance, hit or not.
    static bool IsCollision(const engine::Vec3& raySource, const engine::Vec3& rayDir, const OBB& obb,
                            engine::Vec3& point);

private:
    static bool Calculate(const engine::Vec3& raySource, const engine::Vec3& rayDir, const OBB& obb3D,
                          const engine::Vec3& normal, float& t1, float& t2);
    static bool CheckValue(float& value1, float& value2) noexcept;
};
