#pragma once

#include <cstdint>

namespace engine {

// The engine's time, advanced once at the start of every frame by the frame
// loop. Game time is real time multiplied by the time scale. Main thread only.
class Clock {
public:
    static double FrameSeconds();      // game time this frame took
    static double RealFrameSeconds();  // real time this frame took
    static double GameSeconds();       // game time since the engine was reset
    static double RealSeconds();       // real time since the engine was reset
    static int64_t FramesRun();        // frames run since the engine was reset

    // The time scale: game seconds per real second (1 by default).
    static double GameSpeed();
    static void SetGameSpeed(double scale);  // negative scales count as 0

    // Called by the frame loop; tests use the frame loop instead.
    static void Advance(double realSeconds);
    static void Reset();
};

}  // namespace engine
