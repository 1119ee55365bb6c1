#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Graphics.h"
#include "platform/engine/Math.h"

#include <functional>
#include <memory>
#include <vector>

namespace engine {

class SceneObject;

// Rectangle layout of a UI object inside its parent's rectangle. The low and
// high anchors and the pivot are fractions of a rectangle (0,0 its lower
// left, 1,1 its upper right); the offset from the anchors is where the pivot
// sits relative to the anchors' reference point; the size offset is what the
// size adds to the anchors' spread. The layout places its object: the
// object's x and y in its parent are the reference point in the parent's
// rectangle (the parent's origin when it has no layout) plus the offset from
// the anchors, worked out whenever they are read, so they follow every change
// of this layout, of the parent's rectangle (its size, pivot, anchors, or
// those of its own ancestors that it stretches with) and of the parent
// itself. Setting the object's position in its parent sets the offset.
class RectLayout : public Component {
public:
    Vec2 AnchorLow() const { return anchorLow_; }
    void SetAnchorLow(Vec2 value) { anchorLow_ = value; }
    Vec2 AnchorHigh() const { return anchorHigh_; }
    void SetAnchorHigh(Vec2 value) { anchorHigh_ = value; }
    Vec2 Pivot() const { return pivot_; }
    void SetPivot(Vec2 value) { pivot_ = value; }
    Vec2 OffsetFromAnchors() const { return offsetFromAnchors_; }
    void SetOffsetFromAnchors(Vec2 value) { offsetFromAnchors_ = value; }
    Vec2 SizeOffset() const { return sizeOffset_; }
    void SetSizeOffset(Vec2 value) { sizeOffset_ = value; }

    // Width and height of the rectangle, in pixels.
    Vec2 Size() const;
    // Sets the size offset so that Size() becomes `size`.
    void SetSize(Vec2 size);

    // Whether a point of the UI's space lies on the rectangle as the object
    // is placed in the world (edges included).
    bool Contains(Vec2 point) const;

    // Places the object: takes its current place as its offset from the
    // anchors. The first layout of an object is the one that places it.
    void OnAttached() override;

private:
    friend class SceneObject;
    // The object's x and y in its parent, and the offset that puts it at `at`.
    Vec2 PlaceInParent() const;
    void TakePlaceInParent(Vec2 at);
    const RectLayout* ParentLayout() const;
    Vec2 ReferencePoint() const;

    Vec2 anchorLow_{0.5f, 0.5f};
    Vec2 anchorHigh_{0.5f, 0.5f};
    Vec2 pivot_{0.5f, 0.5f};
    Vec2 offsetFromAnchors_;
    Vec2 sizeOffset_{100.0f, 100.0f};
};

// What UI images and buttons share: attaching one gives its object a
// RectLayout when it has none, and it may take pointer input over that
// rectangle (it does unless told otherwise).
class UiElement : public Component {
public:
    bool TakesPointer() const { return takesPointer_; }
    void SetTakesPointer(bool takes) { takesPointer_ = takes; }

    void OnAttached() override;

private:
    bool takesPointer_ = true;
};

// A UI picture: a sprite drawn with a material and a colour.
class UiImage : public UiElement {
public:
    const std::shared_ptr<SpriteRegion>& Picture() const { return sprite_; }
    void SetPicture(std::shared_ptr<SpriteRegion> sprite) { sprite_ = std::move(sprite); }
    // None until set: there is no shared default material to write into.
    const std::shared_ptr<SurfaceMaterial>& Surface() const { return material_; }
    void SetSurface(std::shared_ptr<SurfaceMaterial> material) { material_ = std::move(material); }
    Rgba Colour() const { return colour_; }
    void SetColour(Rgba colour) { colour_ = colour; }

private:
    std::shared_ptr<SpriteRegion> sprite_;
    std::shared_ptr<SurfaceMaterial> material_;
    Rgba colour_;
};

// A UI button: a click calls its click handlers in the order added. The
// pointer clicks it (see PointerInput): it goes down over the button and
// comes up over the same button.
class UiButton : public UiElement {
public:
    using ClickHandler = std::function<void()>;
    void AddClickHandler(ClickHandler handler) { handlers_.push_back(std::move(handler)); }
    void ClearClickHandlers() { handlers_.clear(); }
    // Runs the click handlers; does nothing while the button is disabled or
    // its object inactive.
    void Press();

private:
    std::vector<ClickHandler> handlers_;
};

// Which UI element the pointer is over. The UI's space is the screen's: a UI
// object's world x and y are screen pixels, x to the right and y up from the
// lower-left corner. Elements draw in scene-tree order, depth first, so a
// later one draws above an earlier one and a child above its parent.
class UiHitTest {
public:
    // The top-most object carrying an enabled UI element that takes pointer
    // input, active in the scene, whose rectangle holds `point`; or nullptr.
    static SceneObject* TopObjectAt(Vec2 point);
    // The button that a pointer at `point` would press: the nearest one on
    // the top-most object or its ancestors. An element above a button that
    // is not part of it shields it. Disabled buttons are found too: they
    // take the press and do nothing with it.
    static UiButton* ButtonAt(Vec2 point);
};

}  // namespace engine
