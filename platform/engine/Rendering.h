#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

#include <vector>

namespace engine {

enum class CameraRole { Base, Overlay };

// A camera of the render pipeline. A base camera draws first and then the
// overlay cameras of its stack, in order, each above the ones before.
class CameraView : public Component {
public:
    CameraRole Role() const { return role_; }
    void SetRole(CameraRole type) { role_ = type; }
    // The overlays a base camera draws after itself; entries may read destroyed.
    std::vector<Ref<CameraView>>& Overlays() { return overlays_; }
    const std::vector<Ref<CameraView>>& Overlays() const { return overlays_; }

private:
    CameraRole role_ = CameraRole::Base;
    std::vector<Ref<CameraView>> overlays_;
};

// A line through a list of world points.
class LineStrip : public Component {
public:
    int PointCount() const { return static_cast<int>(points_.size()); }
    // Keeps the points that remain; new ones start at the origin.
    void SetPointCount(int count);
    Vec3 Point(int index) const;  // out of range is an error
    void SetPoint(int index, Vec3 position);

    // How the line is drawn from its first point to its last.
    Rgba StartColour() const { return startColour_; }
    void SetStartColour(Rgba colour) { startColour_ = colour; }
    Rgba EndColour() const { return endColour_; }
    void SetEndColour(Rgba colour) { endColour_ = colour; }
    float StartWidth() const { return startWidth_; }
    void SetStartWidth(float width) { startWidth_ = width; }
    float EndWidth() const { return endWidth_; }
    void SetEndWidth(float width) { endWidth_ = width; }

private:
    std::vector<Vec3> points_;
    Rgba startColour_;
    Rgba endColour_;
    float startWidth_ = 1.0f;
    float endWidth_ = 1.0f;
};

// A particle effect; the engine only keeps how long one run of it lasts.
class ParticleEffect : public Component {
public:
    static constexpr float kDefaultDuration = 5.0f;
    float Duration() const { return duration_; }
    void SetDuration(float seconds) { duration_ = seconds; }

private:
    float duration_ = kDefaultDuration;
};

}  // namespace engine
