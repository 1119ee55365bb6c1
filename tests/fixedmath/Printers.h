/*
 * PrintTo overloads that write a value's components to a stream; GoogleTest finds them through the
 * argument's namespace, so each must stay in the namespace of its type.
 */
#pragma once

// Failure messages show the components of the fixed-point and engine values.

#include "fixedmath/QuaternionD4.h"
#include "platform/engine/Math.h"

#include <ostream>

namespace MOBA {
inline void PrintTo(const LogicVector3& v, std::ostream* os) { *os << "(" << v.x << ", " << v.y << ", " << v.z << ")"; }
// Labels the components because this field order differs from the constructor's, which takes w
// first.
inline void PrintTo(const QuaternionD4& q, std::ostream* os) {
    *os << "(x " << q.x << ", y " << q.y << ", z " << q.z << ", w " << q.w << ")";
}
}  // namespace MOBA

namespace engine {
inline void PrintTo(const Vec3& v, std::ostream* os) { *os << "(" << v.x << ", " << v.y << ", " << v.z << ")"; }
inline void PrintTo(const Vec3Int& v, std::ostream* os) { *os << "(" << v.x << ", " << v.y << ", " << v.z << ")"; }
inline void PrintTo(const Quat& q, std::ostream* os) {
    *os << "(x " << q.x << ", y " << q.y << ", z " << q.z << ", w " << q.w << ")";
}
}  // namespace engine
