#include "collision/BoundsOctreeD4.h"

#include "fixedmath/Arithmetic.h"
#include "platform/base/Errors.h"

#include <string>
#include <utility>

namespace MOBA {

namespace {

// Per-axis signs of child i: bit 0 selects +x, bit 1 +z, bit 2 -y.
constexpr int32_t SignX(int32_t i) noexcept { return (i & 1) != 0 ? 1 : -1; }
constexpr int32_t SignY(int32_t i) noexcept { return (i & 4) != 0 ? -1 : 1; }
constexpr int32_t SignZ(int32_t i) noexcept { return (i & 2) != 0 ? 1 : -1; }

constexpr int32_t Half(int32_t v) noexcept { return Arith::Div32(v, 2); }

}  // namespace

// --- node ---

BoundsOctreeNodeD4::BoundsOctreeNodeD4(int32_t baseLengthVal, int32_t minSizeVal, const LogicVector3& centerVal) {
    SetValues(baseLengthVal, minSizeVal, centerVal);
}

void BoundsOctreeNodeD4::SetValues(int32_t baseLengthVal, int32_t minSizeVal, const LogicVector3& centerVal) noexcept {
    m_Center = centerVal;
    m_BaseLength = baseLengthVal;
    _minSize = minSizeVal;
    _adjLength = baseLengthVal;
    _use = 0;
    _bounds = BoundingBoxD4(centerVal, LogicVector3(baseLengthVal, baseLengthVal, baseLengthVal));
}

// The step is a quarter of the parent's length, which is half a child's: Split passes its quarter,
// Grow half the old root's length.
LogicVector3 BoundsOctreeNodeD4::ChildCenter(const LogicVector3& center, int32_t step, int32_t i) noexcept {
    return center + LogicVector3(Arith::Mul32(SignX(i), step), Arith::Mul32(SignY(i), step),
                                 Arith::Mul32(SignZ(i), step));
}

// For axis-aligned boxes two opposite corners are enough. Contains includes faces, so a box equal
// to the cell still fits.
bool BoundsOctreeNodeD4::Encapsulates(const BoundingBoxD4& outerBounds, const BoundingBoxD4& innerBounds) noexcept {
    return outerBounds.Contains(innerBounds.Min()) && outerBounds.Contains(innerBounds.Max());
}

bool BoundsOctreeNodeD4::Add(const BoundingBoxD4& objBounds) {
    if (!Encapsulates(_bounds, objBounds)) return false;
    SubAdd(objBounds);
    return true;
}

void BoundsOctreeNodeD4::SubAdd(const BoundingBoxD4& objBounds) {
    if (!HasChildren()) {
        // A cell whose half edge is not positive cannot split into anything
        // smaller: with a minimum size of 0 or less it would split forever.
        const int32_t half = Half(m_BaseLength);
        if (half < _minSize || half <= 0) {
            // With a minimum size of 2, cells of 8 and 4 split, while a cell of 2 would halve to 1
            // and is filled instead. A root this small is filled by whatever box it accepts, even
            // one much smaller than the cell.
            _use = kFull;
            return;
        }
        Split();
    }
    // The added box must contain a child's whole cell to mark it.
    for (int32_t i = 0; i < CHILD_NUMBER; ++i) {
        BoundsOctreeNodeD4& child = Child(i);
        if (Encapsulates(objBounds, child._bounds)) {
            // Only bits 0 to 7 are set here, so a split cell reaches at most 0xFF and is never
            // taken for a full leaf, even with all eight children marked.
            _use = static_cast<uint16_t>(_use | (1u << i));
            child.SubAdd(objBounds);
        }
    }
}

void BoundsOctreeNodeD4::Split() {
    // A cell of length 8 centred at 0 gets children of length 4 centred at -2 or +2 on each axis.
    const int32_t childLength = Half(m_BaseLength);
    const int32_t quarter = Arith::Div32(m_BaseLength, 4);
    auto children = std::make_unique<ChildArray>();
    children->reserve(CHILD_NUMBER);
    for (int32_t i = 0; i < CHILD_NUMBER; ++i)
        children->emplace_back(childLength, _minSize, ChildCenter(m_Center, quarter, i));
    // Attached only when all eight exist: HasChildren tests just the pointer, and Child indexes
    // without a check.
    _children = std::move(children);
}

bool BoundsOctreeNodeD4::HasAnyObjects() const noexcept {
    // A zero mask does not settle the answer, because a root made by Grow has mask 0 above marked
    // children; hence the descent below.
    if (_use != 0) return true;
    if (HasChildren()) {
        for (int32_t i = 0; i < CHILD_NUMBER; ++i) {
            if (Child(i).HasAnyObjects()) return true;
        }
    }
    return false;
}

int32_t BoundsOctreeNodeD4::BestFitChild(const LogicVector3& objBoundsCenter) const noexcept {
    // The sum is the child index in the same bit layout: around a centre of 0, the point (5, -1,
    // 3) gives 1 + 2 + 4 = 7.
    return (objBoundsCenter.x > m_Center.x ? 1 : 0) + (objBoundsCenter.z > m_Center.z ? 2 : 0) +
           (objBoundsCenter.y < m_Center.y ? 4 : 0);
}

void BoundsOctreeNodeD4::SetChildren(std::unique_ptr<ChildArray> childOctrees) {
    if (!childOctrees) throw NullReferenceError("The child octree array is none.");
    if (childOctrees->size() != static_cast<std::size_t>(CHILD_NUMBER)) {
        throw InvalidArgumentError("childOctrees",
                                   "Child octree array must be length 8. Was length: " +
                                       std::to_string(childOctrees->size()));
    }
    _children = std::move(childOctrees);
}

void BoundsOctreeNodeD4::GetChildBounds(TList<BoundingBoxD4>& bounds) const {
    if (!HasChildren()) {
        bounds.Add(_bounds);
        return;
    }
    for (int32_t i = 0; i < CHILD_NUMBER; ++i) Child(i).GetChildBounds(bounds);
}

bool BoundsOctreeNodeD4::IsContains(const LogicVector3& checkPoint) const noexcept {
    if (_use == 0) return false;
    if (!_bounds.Contains(checkPoint)) return false;
    // Must come before the children test, since a full cell is a leaf and would otherwise report
    // no hit.
    if (_use == kFull) return true;
    if (!HasChildren()) return false;
    // A point on the centre plane of y is asked of the upper children only.
    const int32_t first = checkPoint.y < m_Center.y ? 4 : 0;
    // Faces are inclusive, so a point on the centre plane of x or z can lie in more than one
    // child; the four are asked until one hits.
    for (int32_t i = first; i < first + 4; ++i) {
        if (Child(i).IsContains(checkPoint)) return true;
    }
    return false;
}

bool BoundsOctreeNodeD4::IsColliding(const BoundingBoxD4& checkBounds) const noexcept {
    if (_use == 0) return false;
    if (!_bounds.Intersects(checkBounds)) return false;
    if (_use == kFull) return true;
    if (!HasChildren()) return false;
    // Unlike a point, a box can straddle the centre planes, so neither half can be skipped.
    for (int32_t i = 0; i < CHILD_NUMBER; ++i) {
        if (Child(i).IsColliding(checkBounds)) return true;
    }
    return false;
}

void BoundsOctreeNodeD4::SetOffset(const LogicVector3& offset) noexcept {
    // Centre and bounds must shift together: queries use both, the bounds to reject and the centre
    // to choose the half.
    m_Center = m_Center + offset;
    _bounds.Move(offset);
    if (!HasChildren()) return;
    for (int32_t i = 0; i < CHILD_NUMBER; ++i) Child(i).SetOffset(offset);
}

// --- tree ---

namespace {

// The root has no default constructor and must be built in the initializer list, so the size check
// runs here, before it.
BoundsOctreeNodeD4 CheckedRoot(int32_t initialWorldSize, const LogicVector3& initialWorldPos, int32_t minNodeSize) {
    if (minNodeSize > initialWorldSize) {
        throw InvalidArgumentError("minNodeSize",
                                   "Minimum node size must be at least as big as the initial world size.");
    }
    return BoundsOctreeNodeD4(initialWorldSize, minNodeSize, initialWorldPos);
}

}  // namespace

BoundsOctreeD4::BoundsOctreeD4(int32_t initialWorldSize, const LogicVector3& initialWorldPos, int32_t minNodeSize)
    : _rootNode(CheckedRoot(initialWorldSize, initialWorldPos, minNodeSize)),
      _initialSize(initialWorldSize),
      _minSize(minNodeSize) {}

TList<BoundingBoxD4>::Array BoundsOctreeD4::GetChildBounds() const {
    TList<BoundingBoxD4> bounds;
    _rootNode.GetChildBounds(bounds);
    return bounds.ToArray();
}

void BoundsOctreeD4::Add(const BoundingBoxD4& objBounds) {
    int32_t growths = 0;
    // A refused Add leaves the root unchanged, so it can be retried after each growth. The
    // direction is taken afresh every round because the centre has moved.
    while (!_rootNode.Add(objBounds)) {
        Grow(objBounds.Center() - _rootNode.Center());
        ++growths;
        // The limit is tested before the box is offered again, so the 21st growth always ends in
        // the error, whose text reports 20.
        if (growths >= kMaxGrowths) {
            throw InvalidOperationError("Aborted Add operation as it seemed to be going on forever (" +
                                        std::to_string(growths - 1) + " attempts at growing the octree).");
        }
    }
    // Counts accepted boxes, including those that covered no whole cell and marked nothing.
    m_Count = Arith::Add32(m_Count, 1);
}

void BoundsOctreeD4::Grow(const LogicVector3& direction) {
    // A zero component grows toward plus, so there is a side to grow to even when the centres
    // coincide.
    const int32_t sx = direction.x < 0 ? -1 : 1;
    const int32_t sy = direction.y < 0 ? -1 : 1;
    const int32_t sz = direction.z < 0 ? -1 : 1;
    BoundsOctreeNodeD4 oldRoot = std::move(_rootNode);
    const int32_t half = Half(oldRoot.BaseLength());
    const int32_t newLength = Arith::Mul32(oldRoot.BaseLength(), 2);
    // Half the old length puts the old root exactly in one octant. A root of length 8 at (0, 0, 0)
    // growing toward (-1, 0, 0) becomes one of length 16 at (-4, 4, 4).
    const LogicVector3 newCenter =
        oldRoot.Center() + LogicVector3(Arith::Mul32(sx, half), Arith::Mul32(sy, half), Arith::Mul32(sz, half));
    _rootNode = BoundsOctreeNodeD4(newLength, _minSize, newCenter);

    // An unmarked old root is dropped with its subtree; a marked one becomes
    // the child on its own side, beside seven new cells of its size.
    if (!oldRoot.HasAnyObjects()) return;
    // In that example the old centre lies at +x, -z and lower y of the new one, giving 1 + 0 + 4 =
    // 5, and child 5's computed centre is (0, 0, 0) again.
    const int32_t rootPos = _rootNode.BestFitChild(oldRoot.Center());
    const int32_t oldLength = oldRoot.BaseLength();
    auto children = std::make_unique<BoundsOctreeNodeD4::ChildArray>();
    children->reserve(BoundsOctreeNodeD4::CHILD_NUMBER);
    for (int32_t i = 0; i < BoundsOctreeNodeD4::CHILD_NUMBER; ++i) {
        if (i == rootPos) {
            children->push_back(std::move(oldRoot));
        } else {
            children->emplace_back(oldLength, _minSize, BoundsOctreeNodeD4::ChildCenter(newCenter, half, i));
        }
    }
    _rootNode.SetChildren(std::move(children));
}

}  // namespace MOBA
