#pragma once
// The tilt a host reports to the game once a frame, one rule for every host (window, page,
// Android, headless):
//
// - With the bot playing (--autoplay): its x, lying flat otherwise (y 0, z -1).
// - Else the device's own accelerometer (a phone's sensor, a browser's device motion, a headless
//   script's `tilt`), its latest good reading as it is, plus on x the stand-ins a desktop has for
//   tilting: holding Left or Right (or A / D) eases towards -kKeyTiltG or +kKeyTiltG and back to 0
//   on release (an exponential approach with time constant kTiltTimeConstant seconds), and a
//   gamepad's stick or accelerometer; the stand-ins together are held within +-kMaxStandInG.
//   Without a device reading the device lies flat, face up: (0, 0, -1).
//
// Accelerations are in g, positive x when the right edge is lowered, z = -1 lying flat face up.
#include <algorithm>
#include <cmath>

#include "engine/input/Events.h"

namespace host {

constexpr float kKeyTiltG = 0.5f;
constexpr float kTiltTimeConstant = 0.15f;  // seconds
constexpr float kMaxStandInG = 2.0f;
constexpr double kStandardGravity = 9.80665;  // m/s² per g

inline float easeTowards(float current, float target, float dtSeconds) {
    if (dtSeconds <= 0) return current;
    const float k = 1.0f - std::exp(-dtSeconds / kTiltTimeConstant);
    float next = current + (target - current) * k;
    if (std::fabs(next - target) < 1e-4f) next = target;
    return next;
}

inline float keyTiltTarget(bool leftHeld, bool rightHeld) {
    return (rightHeld ? kKeyTiltG : 0.0f) - (leftHeld ? kKeyTiltG : 0.0f);
}

// A sensor's reading in m/s² as SDL, Android and the W3C report it (the reading points away from
// the ground: face up gives z = +9.81, the right edge lowered gives x < 0) in the game's terms.
inline eng::Acceleration accelerationFromSensor(double x, double y, double z) {
    eng::Acceleration a;
    a.x = -x / kStandardGravity;
    a.y = -y / kStandardGravity;
    a.z = -z / kStandardGravity;
    return a;
}

class TiltRule {
public:
    // What the host knows this frame.
    struct Sources {
        bool leftHeld = false, rightHeld = false;  // the keyboard's stand-in
        float padG = 0;                             // a gamepad's stand-in (stick or its tilt), g
        const eng::Acceleration* device = nullptr;  // the device's latest good reading, if any
        const double* botX = nullptr;               // the bot's x, when it plays
    };
    // The reading for a frame of dt seconds; timestamp in seconds.
    eng::Acceleration next(const Sources& in, float dt, double timestamp) {
        keyTilt_ = easeTowards(keyTilt_, keyTiltTarget(in.leftHeld, in.rightHeld), dt);
        eng::Acceleration a;
        if (in.botX) {
            a.x = *in.botX;
        } else {
            const double standIns = std::clamp(double(keyTilt_) + double(in.padG), double(-kMaxStandInG),
                                               double(kMaxStandInG));
            if (in.device) a = *in.device;
            a.x += standIns;
        }
        if (!in.device || in.botX) {
            a.y = 0;
            a.z = -1;
        }
        a.timestamp = timestamp;
        return a;
    }
    // The keys were let go behind the host's back (background): the eased tilt starts from 0.
    void reset() { keyTilt_ = 0; }

private:
    float keyTilt_ = 0;  // g
};

}  // namespace host
