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

private:
    std::vector<Vec3> points_;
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
