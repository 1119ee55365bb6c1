#pragma once

#include "collision/BoundingBoxD4.h"
#include "fixedmath/LogicVector3.h"
#include "fixedmath/TList.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace MOBA {

// One cubic cell of the occupancy octree. It keeps no objects: an added box
// marks cells in a 16-bit mask, and 0xFFFF makes the cell a fully occupied
// leaf. Children are laid out by index bits: bit 0 selects +x, bit 1 +z and
// bit 2 -y, so children 0 to 3 are the upper half.
class BoundsOctreeNodeD4 {
public:
    static constexpr int32_t CHILD_NUMBER = 8;

    // The node owns its children; SetChildren keeps the array it is given.
    using ChildArray = std::vector<BoundsOctreeNodeD4>;

    BoundsOctreeNodeD4(int32_t baseLengthVal, int32_t minSizeVal, const LogicVector3& centerVal);

    // Nodes belong to their parent or to the tree: they move, never copy.
    BoundsOctreeNodeD4(BoundsOctreeNodeD4&&) noexcept = default;
    BoundsOctreeNodeD4& operator=(BoundsOctreeNodeD4&&) noexcept = default;
    BoundsOctreeNodeD4(const BoundsOctreeNodeD4&) = delete;
    BoundsOctreeNodeD4& operator=(const BoundsOctreeNodeD4&) = delete;

    LogicVector3 Center() const noexcept { return m_Center; }
    int32_t BaseLength() const noexcept { return m_BaseLength; }
    BoundingBoxD4 Bounds() const noexcept { return _bounds; }

    // True and marked when this cell contains the whole box (faces included);
    // false and unchanged otherwise.
    bool Add(const BoundingBoxD4& objBounds);

    bool HasAnyObjects() const noexcept;

    // A point on a centre plane goes to the -x, -z and upper side.
    int32_t BestFitChild(const LogicVector3& objBoundsCenter) const noexcept;

    // Exactly eight nodes; the mask is left as it is.
    void SetChildren(std::unique_ptr<ChildArray> childOctrees);

    // Appends the cells of this node's leaves, depth first, children in index order.
    void GetChildBounds(TList<BoundingBoxD4>& bounds) const;

    // A hit only inside a full leaf reached through non-zero masks.
    bool IsContains(const LogicVector3& checkPoint) const noexcept;

    // A strict overlap with a full leaf reached through non-zero masks.
    bool IsColliding(const BoundingBoxD4& checkBounds) const noexcept;

    // Moves this node and every node below it, marked or not.
    void SetOffset(const LogicVector3& offset) noexcept;

private:
    static constexpr uint16_t kFull = 0xFFFF;

    void SetValues(int32_t baseLengthVal, int32_t minSizeVal, const LogicVector3& centerVal) noexcept;
    bool HasChildren() const noexcept { return _children != nullptr; }
    void SubAdd(const BoundingBoxD4& objBounds);
    void Split();
    static bool Encapsulates(const BoundingBoxD4& outerBounds, const BoundingBoxD4& innerBounds) noexcept;
    BoundsOctreeNodeD4& Child(int32_t i) noexcept { return (*_children)[static_cast<std::size_t>(i)]; }
    const BoundsOctreeNodeD4& Child(int32_t i) const noexcept { return (*_children)[static_cast<std::size_t>(i)]; }

    friend class BoundsOctreeD4;
    // Centre of child i of a cell centred at `center`, `step` from it on each axis.
    static LogicVector3 ChildCenter(const LogicVector3& center, int32_t step, int32_t i) noexcept;

    LogicVector3 m_Center;
    int32_t m_BaseLength = 0;
    int32_t _minSize = 0;
    int32_t _adjLength = 0;
    uint16_t _use = 0;
    BoundingBoxD4 _bounds;
    std::unique_ptr<ChildArray> _children;
};

// Occupancy octree in D4. The root grows toward boxes outside it; nothing
// ever clears a mark, removes a child or shrinks the root. Cells marked before
// a growth sit below a new root whose mask is 0, so the point and box queries
// do not reach them until a later Add marks the new root.
class BoundsOctreeD4 {
public:
    // Fails when minNodeSize exceeds initialWorldSize; equal sizes are accepted.
    BoundsOctreeD4(int32_t initialWorldSize, const LogicVector3& initialWorldPos, int32_t minNodeSize);

    int32_t Count() const noexcept { return m_Count; }
    BoundingBoxD4 MaxBounds() const noexcept { return _rootNode.Bounds(); }

    // The cells of all leaves; never empty, since there is always the root.
    TList<BoundingBoxD4>::Array GetChildBounds() const;

    // Grows the root toward the box until it fits, at most 21 times; after the
    // 21st growth it fails and the growths stay.
    void Add(const BoundingBoxD4& objBounds);

    bool IsContains(const LogicVector3& checkPoint) const noexcept { return _rootNode.IsContains(checkPoint); }
    bool IsColliding(const BoundingBoxD4& checkBounds) const noexcept { return _rootNode.IsColliding(checkBounds); }
    void SetOffset(const LogicVector3& offset) noexcept { _rootNode.SetOffset(offset); }

private:
    static constexpr int32_t kMaxGrowths = 21;

    void Grow(const LogicVector3& direction);

    BoundsOctreeNodeD4 _rootNode;
    // Kept as given; no operation reads it.
    [[maybe_unused]] int32_t _initialSize;
    int32_t _minSize;
    int32_t m_Count = 0;
};

}  // namespace MOBA
