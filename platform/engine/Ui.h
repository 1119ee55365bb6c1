#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Graphics.h"
#include "platform/engine/Math.h"

#include <functional>
#include <memory>
#include <vector>

namespace engine {

// Rectangle layout of a UI object inside its parent's rectangle. The low and
// high anchors and the pivot are fractions of a rectangle (0,0 its lower
// left, 1,1 its upper right); the offset from the anchors is where the pivot
// sits relative to the anchors' reference point; the size offset is what the
// size adds to the anchors' spread. Each setter places the object: its x and
// y in the parent become the reference point in the parent's rectangle (the
// parent's origin when it has no layout) plus the offset from the anchors.
class RectLayout : public Component {
public:
    Vec2 AnchorLow() const { return anchorLow_; }
    void SetAnchorLow(Vec2 value);
    Vec2 AnchorHigh() const { return anchorHigh_; }
    void SetAnchorHigh(Vec2 value);
    Vec2 Pivot() const { return pivot_; }
    void SetPivot(Vec2 value);
    Vec2 OffsetFromAnchors() const { return offsetFromAnchors_; }
    void SetOffsetFromAnchors(Vec2 value);
    Vec2 SizeOffset() const { return sizeOffset_; }
    void SetSizeOffset(Vec2 value);

    // Width and height of the rectangle, in pixels.
    Vec2 Size() const;
    // Sets the size offset so that Size() becomes `size`.
    void SetSize(Vec2 size);

    // Takes the object's current place as its offset from the anchors.
    void OnAttached() override;

private:
    Vec2 ReferencePoint() const;
    void Place();
    Vec2 anchorLow_{0.5f, 0.5f};
    Vec2 anchorHigh_{0.5f, 0.5f};
    Vec2 pivot_{0.5f, 0.5f};
    Vec2 offsetFromAnchors_;
    Vec2 sizeOffset_{100.0f, 100.0f};
};

// A UI picture: a sprite drawn with a material and a colour. Attaching it
// gives its object a RectLayout when it has none.
class UiImage : public Component {
public:
    const std::shared_ptr<SpriteRegion>& Picture() const { return sprite_; }
    void SetPicture(std::shared_ptr<SpriteRegion> sprite) { sprite_ = std::move(sprite); }
    // None until set: there is no shared default material to write into.
    const std::shared_ptr<SurfaceMaterial>& Surface() const { return material_; }
    void SetSurface(std::shared_ptr<SurfaceMaterial> material) { material_ = std::move(material); }
    Rgba Colour() const { return colour_; }
    void SetColour(Rgba colour) { colour_ = colour; }

    void OnAttached() override;

private:
    std::shared_ptr<SpriteRegion> sprite_;
    std::shared_ptr<SurfaceMaterial> material_;
    Rgba colour_;
};

// A UI button: a press calls its click handlers in the order added. The host
// program or a test presses it.
class UiButton : public Component {
public:
    using ClickHandler = std::function<void()>;
    void AddClickHandler(ClickHandler handler) { handlers_.push_back(std::move(handler)); }
    void ClearClickHandlers() { handlers_.clear(); }
    // Does nothing while the button is disabled or its object inactive.
    void Press();

    void OnAttached() override;

private:
    std::vector<ClickHandler> handlers_;
};

}  // namespace engine
