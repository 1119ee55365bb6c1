/*
 * Resizes a line's point list and guards indexed access to it, throwing on a negative count or an
 * index outside 0 to PointCount() - 1 before the vector is touched.
 */
#include "platform/engine/Rendering.h"

#include "platform/base/Errors.h"

namespace engine {

void LineStrip::SetPointCount(int count) {
    // Tested before the cast, since -1 as size_t would become a huge size.
    if (count < 0) throw InvalidArgumentError("count", "A line cannot have a negative number of points.");
    points_.resize(static_cast<size_t>(count));
}

Vec3 LineStrip::Point(int index) const {
    if (index < 0 || index >= PointCount()) throw OutOfRangeError("The line has no point at that index.");
    return points_[static_cast<size_t>(index)];
}

void LineStrip::SetPoint(int index, Vec3 position) {
    if (index < 0 || index >= PointCount()) throw OutOfRangeError("The line has no point at that index.");
    points_[static_cast<size_t>(index)] = position;
}

}  // namespace engine
