#pragma once

#include <functional>

namespace engine {

// Runs the engine: the first scene with its hooks, then frames. Each frame:
//   1. the clock advances by one frame step (scaled by the time scale for
//      game time);
//   2. fire-and-forget tasks whose delays are due resume;
//   3. components that have not started yet and are enabled on active objects
//      get OnStart;
//   4. every started, enabled component on an active object gets OnFrame, in
//      scene-tree order;
//   5. component routines whose waits are due take their next step;
//   6. delayed destructions that are due run, and the memory of destroyed
//      objects is freed.
// By default every frame takes a fixed step (0.02 s), so runs are
// deterministic; the host program may measure real frame time instead.
// Main thread only.
class FrameLoop {
public:
    using Hook = std::function<void()>;

    // Hooks run once around the loading of the first scene.
    static void AddBeforeFirstSceneHook(Hook hook);
    static void AddAfterFirstSceneHook(Hook hook);

    // Runs the before-first-scene hooks; then `build`, which creates the first
    // scene's objects; then the creation calls of their components; then the
    // after-first-scene hooks. Only the first call after a reset does this;
    // a later call is an invalid operation.
    static void LoadFirstScene(const std::function<void()>& build);
    static bool FirstSceneLoaded();

    static void RunFrame();
    static void RunFrames(int count);
    // Runs frames until `done` holds after a frame (tested before the first
    // frame too), Stop is called, or `maxFrames` have run; true when `done` held.
    static bool RunUntil(const std::function<bool()>& done, int maxFrames);
    // Runs frames until Stop is called (from a component, a task or a hook).
    static void RunUntilStopped();
    static void Stop();
    // True while a frame runs (inside component calls, task and routine steps).
    static bool InFrame();

    // Every frame takes exactly `seconds` of real time (default 0.02).
    static void SetFixedStep(double seconds);
    static double FixedStep();
    // Frames take the real time measured between them; with a positive
    // `targetFrameSeconds` the loop sleeps to keep frames at least that long.
    static void UseMeasuredTime(double targetFrameSeconds);

    // A clean engine for the next test or the end of the program: destroys
    // every object (their destruction calls run), destroys suspended tasks and
    // routines, forgets hooks and the first scene, resets the clock and time
    // scale, the fixed step and the pointer input.
    // Console and Environment have their own resets. Called from inside the
    // engine (a frame, a routine step, a routine being stopped, a destruction
    // call of the reset itself) it is an invalid operation and changes nothing.
    static void Reset();
};

}  // namespace engine
