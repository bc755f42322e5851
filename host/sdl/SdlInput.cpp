/*
 * Turns one SDL event at a time into one host input, remembering between events just enough to
 * tell a drag from a hover and a held tilt key from a released one. translate is the way in: it
 * handles touches, pads and sensors itself and passes window and keyboard events to their own
 * methods. Whatever does not concern the host comes back as a default input of kind None.
 * Positions depend on the sizes last given to setSurface, and an input that sends the app to the
 * background first clears the held state.
 */
#include "host/sdl/SdlInput.h"

#include <algorithm>
#include <cmath>

#include "host/Tilt.h"

namespace host {

using Phase = eng::EventDispatcher::TouchPhase;

// Letters give None here, so A and D change only the tilt flags in key and never reach the game.
eng::KeyCode keyFromSdl(SDL_Keycode key) {
    switch (key) {
        case SDLK_ESCAPE:
        case SDLK_BACKSPACE:
        case SDLK_AC_BACK: return eng::KeyCode::Back;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return eng::KeyCode::Enter;
        case SDLK_SPACE: return eng::KeyCode::Space;
        case SDLK_LEFT: return eng::KeyCode::Left;
        case SDLK_RIGHT: return eng::KeyCode::Right;
        case SDLK_UP: return eng::KeyCode::Up;
        case SDLK_DOWN: return eng::KeyCode::Down;
        case SDLK_MENU: return eng::KeyCode::Menu;
        default: return eng::KeyCode::None;
    }
}

float stickToG(Sint16 axis) {
    // The negative side of a Sint16 is one step longer, so each side has its own divisor and both
    // ends come out at exactly 1 in size.
    const float v = axis < 0 ? float(axis) / 32768.0f : float(axis) / 32767.0f;
    const float m = std::fabs(v);
    if (m <= kStickDeadZone) return 0;
    // Rescales what lies beyond the dead zone to 0..1: an axis of 16384 is about 0.5, so (0.5 -
    // 0.08) / 0.92 gives about 0.46 g. The min keeps rounding from passing 1.
    const float g = std::min(1.0f, (m - kStickDeadZone) / (1.0f - kStickDeadZone));
    return v < 0 ? -g : g;
}

void SdlInput::setSurface(eng::Size pixels, eng::Size windowUnits) {
    pixels_ = pixels;
    units_ = windowUnits;
}

// After this, moves and releases of the old touches translate to None until a new press. A tilt
// key still down needs a fresh press too, since key drops repeats.
void SdlInput::forgetHeld() {
    mouseHeld_ = false;
    fingers_.clear();
    leftHeld_ = rightHeld_ = false;
}

// Scales each axis by pixels per window unit: with 1600 pixels over 800 units, x = 100 becomes
// 200. A unit size of zero leaves the coordinate unscaled instead of dividing by zero.
eng::Vec2 SdlInput::mousePixel(int x, int y) const {
    const float sx = units_.width > 0 ? pixels_.width / units_.width : 1.0f;
    const float sy = units_.height > 0 ? pixels_.height / units_.height : 1.0f;
    return eng::Vec2(float(x) * sx, float(y) * sy);
}

eng::Vec2 SdlInput::fingerPixel(float x, float y) const { return eng::Vec2(x * pixels_.width, y * pixels_.height); }

HostInput SdlInput::touch(Phase phase, int id, eng::Vec2 pixel) {
    HostInput in;
    in.kind = HostInput::Kind::Touch;
    in.phase = phase;
    in.touchId = id;
    in.pixel = pixel;
    return in;
}

// The finger's id; a new one for a finger not yet known when `create`, else 0.
int SdlInput::fingerId(SDL_FingerID finger, bool create) {
    auto it = fingers_.find(finger);
    if (it != fingers_.end()) return it->second;
    if (!create) return 0;
    int next = 1;
    // Finds the lowest free id, scanning the map again after each step because it is ordered by
    // SDL's finger, not by id. With ids 1 and 3 in use, 1 is taken, 2 is not, and 2 is given out.
    for (bool taken = true; taken;) {
        taken = false;
        for (const auto& f : fingers_) {
            if (f.second == next) {
                taken = true;
                ++next;
                break;
            }
        }
    }
    fingers_[finger] = next;
    return next;
}

HostInput SdlInput::translate(const SDL_Event& e) {
    HostInput none;
    switch (e.type) {
        case SDL_QUIT:
        case SDL_APP_TERMINATING: {
            HostInput in;
            in.kind = HostInput::Kind::Quit;
            return in;
        }
        case SDL_APP_WILLENTERBACKGROUND: {
            // Cleared before the input is returned, so no touch or tilt stays held while the app
            // is away.
            forgetHeld();
            HostInput in;
            in.kind = HostInput::Kind::Background;
            return in;
        }
        case SDL_APP_DIDENTERFOREGROUND: {
            HostInput in;
            in.kind = HostInput::Kind::Foreground;
            return in;
        }
        case SDL_WINDOWEVENT: return window(e.window);
        case SDL_KEYDOWN:
        case SDL_KEYUP: return key(e.key);
        case SDL_MOUSEBUTTONDOWN:
            // SDL also makes mouse events out of touches; without this test one finger would
            // arrive twice, as touch 0 and under its own id.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return none;
            mouseHeld_ = true;
            return touch(Phase::Began, 0, mousePixel(e.button.x, e.button.y));
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID || !mouseHeld_) return none;
            return touch(Phase::Moved, 0, mousePixel(e.motion.x, e.motion.y));
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || !mouseHeld_) return none;
            mouseHeld_ = false;
            return touch(Phase::Ended, 0, mousePixel(e.button.x, e.button.y));
        case SDL_FINGERDOWN:
            return touch(Phase::Began, fingerId(e.tfinger.fingerId, true), fingerPixel(e.tfinger.x, e.tfinger.y));
        case SDL_FINGERMOTION: {
            const int id = fingerId(e.tfinger.fingerId, false);
            // Finger ids start at 1, so 0 means a finger not known here, such as one forgotten on
            // the way to the background. Letting it through would pass it off as the mouse's touch
            // 0.
            if (id <= 0) return none;
            return touch(Phase::Moved, id, fingerPixel(e.tfinger.x, e.tfinger.y));
        }
        case SDL_FINGERUP: {
            const int id = fingerId(e.tfinger.fingerId, false);
            if (id <= 0) return none;
            // The id was read above, before the erase that frees it for the next finger down.
            fingers_.erase(e.tfinger.fingerId);
            return touch(Phase::Ended, id, fingerPixel(e.tfinger.x, e.tfinger.y));
        }
        case SDL_CONTROLLERDEVICEADDED:
        case SDL_CONTROLLERDEVICEREMOVED: {
            HostInput in;
            in.kind = e.type == SDL_CONTROLLERDEVICEADDED ? HostInput::Kind::PadAdded : HostInput::Kind::PadRemoved;
            in.device = e.cdevice.which;
            return in;
        }
        case SDL_SENSORUPDATE: {
            // A sensor SDL has open that is not an accelerometer (a gyroscope) is none of ours; a
            // reading of no open sensor was queued by the platform layer itself (a Java sensor
            // listener) and is the device's.
            if (SDL_Sensor* sensor = SDL_SensorFromInstanceID(e.sensor.which);
                sensor && SDL_SensorGetType(sensor) != SDL_SENSOR_ACCEL) {
                return none;
            }
            HostInput in;
            in.kind = HostInput::Kind::Accelerometer;
            in.reading = accelerationFromSensor(e.sensor.data[0], e.sensor.data[1], e.sensor.data[2]);
            // SDL stamps events in milliseconds; the reading carries seconds, so 1500 becomes 1.5.
            in.reading.timestamp = double(e.sensor.timestamp) / 1000.0;
            return in;
        }
        default: return none;
    }
}

HostInput SdlInput::window(const SDL_WindowEvent& w) {
    HostInput in;
    switch (w.event) {
        case SDL_WINDOWEVENT_CLOSE: in.kind = HostInput::Kind::Quit; break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            // Where focus does not count, the input stays None and the held state is kept.
            if (!focusCounts_) break;
            [[fallthrough]];
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
            forgetHeld();
            in.kind = HostInput::Kind::Background;
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            if (!focusCounts_) break;
            [[fallthrough]];
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN: {
            // Focus may come back to a window still minimised.
            SDL_Window* window = SDL_GetWindowFromID(w.windowID);
            // A window SDL no longer finds counts as not minimised, so the foreground is still
            // reported.
            if (!window || !(SDL_GetWindowFlags(window) & SDL_WINDOW_MINIMIZED)) in.kind = HostInput::Kind::Foreground;
            break;
        }
        case SDL_WINDOWEVENT_SIZE_CHANGED: in.kind = HostInput::Kind::SurfaceChanged; break;
        case SDL_WINDOWEVENT_EXPOSED: in.kind = HostInput::Kind::Exposed; break;
        default: break;
    }
    return in;
}

HostInput SdlInput::key(const SDL_KeyboardEvent& k) {
    HostInput in;
    // Tested before anything else, so holding P toggles once and a repeat cannot set a tilt flag
    // again after forgetHeld.
    if (k.repeat) return in;
    const bool down = k.type == SDL_KEYDOWN;
    const SDL_Keycode sym = k.keysym.sym;
    const Uint16 mods = k.keysym.mod;
    // Shift and the lock keys are not looked at, so P with Caps Lock on still pauses.
    const bool ctrl = (mods & KMOD_CTRL) != 0, otherModifier = (mods & (KMOD_ALT | KMOD_GUI)) != 0;
    // The host's keys act on their press; their releases reach nothing.
    auto hostKey = [&](HostInput::Kind kind) {
        if (down) in.kind = kind;
        return in;
    };
    if (sym == SDLK_q && ctrl && !otherModifier) return hostKey(HostInput::Kind::Quit);
    if (!ctrl && !otherModifier) {
        if (sym == SDLK_p) return hostKey(HostInput::Kind::Pause);
        if (sym == SDLK_m) return hostKey(HostInput::Kind::Mute);
        if (sym == SDLK_F11) return hostKey(HostInput::Kind::Fullscreen);
    }
    // Follows both press and release, whatever the modifiers, and comes before the None return
    // below, which A and D take.
    if (sym == SDLK_LEFT || sym == SDLK_a) leftHeld_ = down;
    if (sym == SDLK_RIGHT || sym == SDLK_d) rightHeld_ = down;
    const eng::KeyCode code = keyFromSdl(sym);
    if (code == eng::KeyCode::None) return in;
    in.kind = HostInput::Kind::Key;
    in.key = code;
    in.pressed = down;
    return in;
}

}  // namespace host
