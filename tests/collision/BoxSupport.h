#pragma once

// Failure messages and small constructors for the box and octree tests.

#include "collision/BoundingBoxD4.h"
#include "tests/fixedmath/Printers.h"

#include <ostream>

namespace MOBA {
inline void PrintTo(const BoundingBoxD4& b, std::ostream* os) { *os << b.ToString(); }
}  // namespace MOBA

namespace box_support {

inline MOBA::BoundingBoxD4 FromCenterExtents(MOBA::LogicVector3 center, MOBA::LogicVector3 extents) {
    MOBA::BoundingBoxD4 box;
    box.Center(center);
    box.Extents(extents);
    return box;
}

// Corners are kept exactly when every span is even.
inline MOBA::BoundingBoxD4 FromMinMax(MOBA::LogicVector3 min, MOBA::LogicVector3 max) {
    MOBA::BoundingBoxD4 box;
    box.SetMinMax(min, max);
    return box;
}

}  // namespace box_support
