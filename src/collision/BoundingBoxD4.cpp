/*
 * Builds the box's hash and text from its centre and extents, shifting the extents hash so the two
 * differ in weight.
 */
#include "collision/BoundingBoxD4.h"

namespace MOBA {

int32_t BoundingBoxD4::GetHashCode() const noexcept {
    const uint32_t extents = static_cast<uint32_t>(m_Extents.GetHashCode());
    return m_Center.GetHashCode() ^ static_cast<int32_t>(extents << 2);
}

std::string BoundingBoxD4::ToString() const {
    return "Center: " + m_Center.ToString() + ", Extents: " + m_Extents.ToString();
}

}  // namespace MOBA
