#pragma once
// What SDL's events mean to the host, for every SDL host (the window, the browser page, the
// Android entry): one SDL event in, at most one host input out, with the little state that
// needs (which mouse button and fingers are down, which tilt keys are held). It calls nothing:
// the front end (host/sdl/SdlFrontEnd.h) hands the inputs on, and tests feed it synthetic events.
//
//   mouse, left button        touch 0 (down, move while held, up); touches SDL makes from fingers
//                             are not a mouse
//   fingers                   touches 1, 2, ... as a phone numbers them: the first finger down is
//                             touch 1 and an id is reused once its finger is lifted
//   Escape, Backspace, AC Back the back key; Enter, Space, the arrows, Menu: the game's keys
//   Left / Right, A / D       held for the keyboard's tilt (the arrows reach the game as keys too)
//   P, M, F11, Ctrl+Q         the host's own: pause, mute, fullscreen, quit (never the game's)
//   window closed, SDL_QUIT   quit
//   minimised, hidden, focus lost (where focus counts), the app sent to the background: background;
//                             restored, shown, focus gained, back to the foreground: foreground
//   gamepad added / removed   the pad to open or close
//   an accelerometer sensor   its reading in g
//
// Key repeats are ignored. Positions come out in surface pixels (the renderer's output): the
// mouse's window units and the fingers' 0..1 are scaled by setSurface. Game thread only.
#include <SDL.h>

#include <map>

#include "engine/base/Geometry.h"
#include "engine/input/Events.h"

namespace host {

struct HostInput {
    enum class Kind {
        None,
        Touch,          // phase, touchId, pixel
        Key,            // key, pressed
        Pause,          // P pressed
        Mute,           // M pressed
        Fullscreen,     // F11 pressed
        Quit,           // Ctrl+Q, the window closed, the app terminated
        Background,
        Foreground,
        SurfaceChanged, // resized: follow the renderer's output
        Exposed,        // the window must be drawn again
        PadAdded,       // device: SDL's device index
        PadRemoved,     // device: the joystick's instance id
        Accelerometer,  // reading (g)
    };
    Kind kind = Kind::None;
    eng::EventDispatcher::TouchPhase phase = eng::EventDispatcher::TouchPhase::Began;
    int touchId = 0;
    eng::Vec2 pixel;
    eng::KeyCode key = eng::KeyCode::None;
    bool pressed = false;
    int device = 0;
    eng::Acceleration reading;
};

// Escape and Backspace (and Android's back) are the back key; keys the game has no use for are None.
eng::KeyCode keyFromSdl(SDL_Keycode key);

// A gamepad stick axis (-32768..32767) as accelerometer x in g: ±1 g at full throw, 0 inside the
// dead zone, rising from 0 at its edge so there is no jump.
constexpr float kStickDeadZone = 0.08f;
float stickToG(Sint16 axis);

class SdlInput {
public:
    // focusCounts: losing the window's focus sends the app to the background (the desktop
    // window); where visibility is told apart (the page) or the system says so itself (a phone),
    // focus is no background.
    explicit SdlInput(bool focusCounts) : focusCounts_(focusCounts) {}

    // The surface in pixels and the window's size in its own units (the mouse's), whenever
    // either changes.
    void setSurface(eng::Size pixels, eng::Size windowUnits);

    HostInput translate(const SDL_Event& e);

    bool leftHeld() const { return leftHeld_; }
    bool rightHeld() const { return rightHeld_; }
    // The app went away: buttons, fingers and keys held count as released (their releases may
    // never come).
    void forgetHeld();

private:
    HostInput key(const SDL_KeyboardEvent& k);
    HostInput window(const SDL_WindowEvent& w);
    HostInput touch(eng::EventDispatcher::TouchPhase phase, int id, eng::Vec2 pixel);
    int fingerId(SDL_FingerID finger, bool create);
    eng::Vec2 mousePixel(int x, int y) const;
    eng::Vec2 fingerPixel(float x, float y) const;

    bool focusCounts_;
    eng::Size pixels_, units_;
    bool mouseHeld_ = false;
    std::map<SDL_FingerID, int> fingers_;
    bool leftHeld_ = false, rightHeld_ = false;
};

}  // namespace host
