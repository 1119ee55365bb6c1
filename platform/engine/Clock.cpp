/*
 * Keeps the engine's time in one shared record that Advance moves forward and Reset puts back to
 * its defaults, speed included.
 */
#include "platform/engine/Clock.h"

namespace engine {
namespace {

struct State {
    double frame = 0.0;
    double realFrame = 0.0;
    double game = 0.0;
    double real = 0.0;
    int64_t frames = 0;
    double scale = 1.0;
};

State& state() {
    static State s;
    return s;
}

}  // namespace

double Clock::FrameSeconds() { return state().frame; }
double Clock::RealFrameSeconds() { return state().realFrame; }
double Clock::GameSeconds() { return state().game; }
double Clock::RealSeconds() { return state().real; }
int64_t Clock::FramesRun() { return state().frames; }
double Clock::GameSpeed() { return state().scale; }
// Takes effect at the next Advance; time already added up is not rescaled.
void Clock::SetGameSpeed(double scale) { state().scale = scale < 0.0 ? 0.0 : scale; }

void Clock::Advance(double realSeconds) {
    auto& s = state();
    s.realFrame = realSeconds;
    // At speed 0.5, a real frame of 0.02 s adds 0.01 s of game time.
    s.frame = realSeconds * s.scale;
    s.real += realSeconds;
    s.game += s.frame;
    ++s.frames;
}

void Clock::Reset() { state() = State{}; }

}  // namespace engine
