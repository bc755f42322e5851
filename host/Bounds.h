#pragma once
// The sane range of each value that reaches the game from outside the player's hands: flags,
// headless scripts and recordings. Each reader refuses a value outside its range with a message
// naming the flag or line, so nothing the runner accepts can hang it, and anything it accepts
// can be recorded and read back by the replay.
#include "host/RealClock.h"

namespace host {

// A frame's step, seconds of game time: what the real clock can hand a frame at most.
constexpr double kMaxStepSeconds = kMaxFrameSeconds;
// --fps: whole frames per second of game time; the lowest keeps a headless step within
// kMaxStepSeconds.
constexpr int kMinFps = 4;
constexpr int kMaxFps = 1000;
static_assert(1.0 / kMinFps <= kMaxStepSeconds, "a headless step must replay");
// A script command's time, seconds of game time since launch: finite, below a day.
constexpr double kScriptTimeLimit = 24 * 60 * 60;
// A touch's point, canvas points, either axis: far outside any canvas, yet never near a float's
// limits (a touch may end well off the canvas after a drag).
constexpr float kMaxCanvasCoordinate = 1e6f;
// An accelerometer axis, g: a phone's sensor reads within ±16 g.
constexpr double kTiltLimitG = 100;
// An accelerometer reading's timestamp, seconds on the host's clock.
constexpr double kMaxTimestampSeconds = 1e9;
// A window or headless screen side, pixels.
constexpr int kMinWindowSide = 16;
constexpr int kMaxWindowSide = 8192;
// --seed, and a recording's seed.
constexpr long long kMaxSeed = 1LL << 62;

}  // namespace host
