/*
 * Drives the engine through one process-wide state that holds the hooks, the timing mode and the
 * flags. Loading the first scene wraps the build in two sets of hooks, and each frame then picks a
 * time step, advances the clock and passes control through tasks, components, routines and the
 * scene's clean-up. The multi-frame runners repeat that single frame and share one stop flag,
 * which they clear on a normal return. Reset puts the state back to its defaults and is refused
 * while engine code is running.
 */
#include "platform/engine/FrameLoop.h"

#include "platform/base/Errors.h"
#include "platform/engine/Clock.h"
#include "platform/engine/PointerInput.h"
#include "platform/engine/Scene.h"
#include "platform/engine/TaskScheduler.h"

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace engine {
namespace {

constexpr double kDefaultStep = 0.02;

struct State {
    std::vector<FrameLoop::Hook> before;
    std::vector<FrameLoop::Hook> after;
    bool firstSceneLoaded = false;
    bool stopRequested = false;
    bool inFrame = false;
    bool resetting = false;
    double fixedStep = kDefaultStep;
    bool measured = false;
    double targetFrame = 0.0;
    std::chrono::steady_clock::time_point lastFrame{};
};

// Allocated once and never deleted, so hooks can be added during static initialisation and the
// state outlives static destructors.
State& state() {
    static State* s = new State;
    return *s;
}

// In measured mode a zero lastFrame means no frame has been timed yet, so the first step is
// targetFrame itself (0 without a target). Later, with a target of 0.05 and 0.03 s gone, it sleeps
// about 0.02 s and returns at least 0.05.
double nextFrameSeconds() {
    auto& s = state();
    if (!s.measured) return s.fixedStep;
    auto now = std::chrono::steady_clock::now();
    if (s.targetFrame > 0.0 && s.lastFrame.time_since_epoch().count() != 0) {
        const auto target = s.lastFrame + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                              std::chrono::duration<double>(s.targetFrame));
        if (now < target) {
            std::this_thread::sleep_until(target);
            now = std::chrono::steady_clock::now();
        }
    }
    const double elapsed = s.lastFrame.time_since_epoch().count() == 0
                               ? s.targetFrame
                               : std::chrono::duration<double>(now - s.lastFrame).count();
    s.lastFrame = now;
    return elapsed;
}

}  // namespace

void FrameLoop::AddBeforeFirstSceneHook(Hook hook) { state().before.push_back(std::move(hook)); }
void FrameLoop::AddAfterFirstSceneHook(Hook hook) { state().after.push_back(std::move(hook)); }

void FrameLoop::LoadFirstScene(const std::function<void()>& build) {
    auto& s = state();
    if (s.firstSceneLoaded) throw InvalidOperationError("The first scene has already been loaded.");
    // Set before the hooks run, so a hook that calls this again is refused.
    s.firstSceneLoaded = true;
    for (const auto& hook : s.before) hook();
    Scene::BuildBatch(build);
    for (const auto& hook : s.after) hook();
}

bool FrameLoop::FirstSceneLoaded() { return state().firstSceneLoaded; }

void FrameLoop::RunFrame() {
    auto& s = state();
    if (s.inFrame) throw InvalidOperationError("A frame cannot be run from inside a frame.");
    s.inFrame = true;
    // Clears the flag even when an exception leaves the frame. It is declared after the check, so
    // a refused nested call leaves the outer frame's flag set.
    struct Leave {
        ~Leave() { state().inFrame = false; }
    } leave;

    Clock::Advance(nextFrameSeconds());
    detail::ResumeDueTasks();

    // Taken after tasks resume, so components they attach can join this frame; those attached by
    // the calls below wait for the next.
    const auto components = Scene::ActiveComponents();
    // Tested again before each call, because an earlier component may have destroyed or disabled
    // this one.
    auto live = [](const std::shared_ptr<Component>& c) {
        return c && !c->IsDestroyed() && c->Enabled() && c->WasCreated() && c->Owner()->ActiveInTree();
    };
    for (const auto& weak : components) {
        auto component = weak.lock();
        if (!live(component) || component->WasStarted()) continue;
        component->started_ = true;
        Scene::RunLifecycleCall(component.get(), "OnStart", &Component::OnStart);
    }
    for (const auto& weak : components) {
        auto component = weak.lock();
        // A component enabled after the start pass went by it is still unstarted, so it waits a
        // frame.
        if (!live(component) || !component->WasStarted()) continue;
        Scene::RunLifecycleCall(component.get(), "OnFrame", &Component::OnFrame);
    }

    detail::ResumeDueRoutines();
    Scene::EndFrame();
}

void FrameLoop::RunFrames(int count) {
    // A stop lets the current frame finish; one requested beforehand means no frames run.
    for (int i = 0; i < count && !state().stopRequested; ++i) RunFrame();
    state().stopRequested = false;
}

bool FrameLoop::RunUntil(const std::function<bool()>& done, int maxFrames) {
    auto& s = state();
    bool held = done();
    for (int i = 0; !held && i < maxFrames && !s.stopRequested; ++i) {
        RunFrame();
        held = done();
    }
    s.stopRequested = false;
    return held;
}

void FrameLoop::RunUntilStopped() {
    auto& s = state();
    while (!s.stopRequested) RunFrame();
    s.stopRequested = false;
}

void FrameLoop::Stop() { state().stopRequested = true; }

bool FrameLoop::InFrame() { return state().inFrame; }

void FrameLoop::SetFixedStep(double seconds) {
    // Written as a negation so that NaN is refused too.
    if (!(seconds > 0.0)) throw InvalidArgumentError("seconds", "A frame step must be positive.");
    auto& s = state();
    s.fixedStep = seconds;
    s.measured = false;
}

double FrameLoop::FixedStep() { return state().fixedStep; }

void FrameLoop::UseMeasuredTime(double targetFrameSeconds) {
    auto& s = state();
    s.measured = true;
    s.targetFrame = targetFrameSeconds > 0.0 ? targetFrameSeconds : 0.0;
    // Keeps time spent before the switch out of the first measured step.
    s.lastFrame = {};
}

void FrameLoop::Reset() {
    auto& s = state();
    // From inside, the reset would destroy the frame or the objects that the
    // running code is still using.
    if (s.inFrame || s.resetting || detail::SchedulerBusy()) throw InvalidOperationError(detail::kResetInsideMessage);
    s.resetting = true;
    struct Leave {
        ~Leave() { state().resetting = false; }
    } leave;
    // Destruction calls run here, so a stop they request is cleared below.
    Scene::Reset();
    ResetTasks();
    s.before.clear();
    s.after.clear();
    s.firstSceneLoaded = false;
    s.stopRequested = false;
    s.fixedStep = kDefaultStep;
    s.measured = false;
    s.targetFrame = 0.0;
    s.lastFrame = {};
    Clock::Reset();
    PointerInput::Reset();
}

}  // namespace engine
