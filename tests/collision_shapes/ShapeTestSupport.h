#pragma once

#include "collision/OBB.h"
#include "collision/OBBD4.h"
#include "fixedmath/LogicVector3.h"
#include "platform/engine/Math.h"

#include <ostream>

namespace MOBA {
// Failure messages show the components.
inline void PrintTo(const LogicVector3& v, std::ostream* os) { *os << "(" << v.x << ", " << v.y << ", " << v.z << ")"; }
}  // namespace MOBA

namespace engine {
inline void PrintTo(const Vec3& v, std::ostream* os) { *os << "(" << v.x << ", " << v.y << ", " << v.z << ")"; }
inline void PrintTo(const Vec3Int& v, std::ostream* os) { *os << "(" << v.x << ", " << v.y << ", " << v.z << ")"; }
}  // namespace engine

namespace shapes_test {

using MOBA::LogicVector3;
using V3 = engine::Vec3;

// A D4 box on the world axes with no centre offset.
inline OBBD4 WorldBoxD4(LogicVector3 center, LogicVector3 size) {
    OBBD4 box;
    box.Set(center, size, LogicVector3::zero);
    return box;
}

// A D4 box with the given axes and no centre offset.
inline OBBD4 TurnedBoxD4(LogicVector3 ax, LogicVector3 ay, LogicVector3 az, LogicVector3 center, LogicVector3 size) {
    OBBD4 box;
    box.Set(ax, ay, az, center, size, LogicVector3::zero);
    return box;
}

}  // namespace shapes_test

// Reaches the private steps of the separating-axis test.
struct SeparatingAxisProbe {
    static bool Separates(const OBBD4& a, const OBBD4& b, const MOBA::LogicVector3& axis) {
        return OBBD4::AxisProjection(a._vertexs, b._vertexs, axis);
    }
    static bool Separates(const OBB& a, const OBB& b, const engine::Vec3& axis) {
        return OBB::AxisProjection(a._vertexs, b._vertexs, axis);
    }
    static int32_t ProjectPoint(const MOBA::LogicVector3& point, const MOBA::LogicVector3& axis) {
        return OBBD4::ProjectPoint(point, axis);
    }
    static float ProjectPoint(const engine::Vec3& point, const engine::Vec3& axis) {
        return OBB::ProjectPoint(point, axis);
    }
};
