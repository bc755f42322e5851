// SDL's events as the host reads them, fed as synthetic SDL events (no window, no device): what
// each means (host/sdl/SdlInput.h), and the tilt rule every host reports once a frame.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <string>
#include <vector>

#include "host/Tilt.h"
#include "host/sdl/SdlInput.h"

namespace {

using Kind = host::HostInput::Kind;
using Phase = eng::EventDispatcher::TouchPhase;

// Positions are in window units, as SDL gives them for a mouse, not in pixels. The default device
// 0 stands for a real mouse; SDL_TOUCH_MOUSEID marks the events SDL makes up from a finger.
SDL_Event mouseButton(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    e.button.x = x;
    e.button.y = y;
    e.button.button = button;
    e.button.which = which;
    return e;
}
SDL_Event mouseMotion(int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.which = which;
    return e;
}
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}
SDL_Event keyEvent(Uint32 type, SDL_Keycode sym, Uint16 mod = KMOD_NONE, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    e.key.repeat = repeat;
    return e;
}
SDL_Event windowEvent(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    e.window.windowID = 0;  // no such window
    return e;
}
SDL_Event plain(Uint32 type) {
    SDL_Event e{};
    e.type = type;
    return e;
}

// Turns an input into one line of text, so that a test can compare a whole sequence at once and a
// failure reads plainly. Only the fields that matter for the kind are printed. Touches are rounded
// to a tenth of a pixel and readings to a thousandth of a g, which keeps float noise out of the
// comparison.
std::string describe(const host::HostInput& in) {
    switch (in.kind) {
        case Kind::None: return "none";
        case Kind::Touch: {
            const char* phase = in.phase == Phase::Began ? "began" : in.phase == Phase::Moved ? "moved" : in.phase == Phase::Ended ? "ended" : "cancelled";
            char text[96];
            std::snprintf(text, sizeof text, "touch %s %d %.1f,%.1f", phase, in.touchId, in.pixel.x, in.pixel.y);
            return text;
        }
        case Kind::Key: return std::string("key ") + std::to_string(int(in.key)) + (in.pressed ? " down" : " up");
        case Kind::Pause: return "pause";
        case Kind::Mute: return "mute";
        case Kind::Fullscreen: return "fullscreen";
        case Kind::Quit: return "quit";
        case Kind::Background: return "background";
        case Kind::Foreground: return "foreground";
        case Kind::SurfaceChanged: return "surface";
        case Kind::Exposed: return "exposed";
        case Kind::PadAdded: return "pad+ " + std::to_string(in.device);
        case Kind::PadRemoved: return "pad- " + std::to_string(in.device);
        case Kind::Accelerometer: {
            char text[96];
            std::snprintf(text, sizeof text, "accel %.3f,%.3f,%.3f", in.reading.x, in.reading.y, in.reading.z);
            return text;
        }
    }
    // Reached only by a value outside the cases above. With no default in the switch, a compiler
    // can still warn when a new kind is not handled.
    return "?";
}

// Feeds the events in order to the same input, so what an earlier event left behind (a held
// button, a finger's number) shapes the later results. Each event gives exactly one entry, "none"
// included, which keeps the two lists of a test in step.
std::vector<std::string> run(host::SdlInput& input, const std::vector<SDL_Event>& events) {
    std::vector<std::string> out;
    for (const SDL_Event& e : events) out.push_back(describe(input.translate(e)));
    return out;
}

// Has to build the same text as describe() does for Kind::Key, since the two are compared as
// strings.
std::string key(eng::KeyCode code, bool down) { return "key " + std::to_string(int(code)) + (down ? " down" : " up"); }

// A high-density window: 400 x 300 units drawn at 800 x 600 pixels.
host::SdlInput inputOnADenseWindow(bool focusCounts = true) {
    host::SdlInput input(focusCounts);
    // Pixels come first, then window units. Their ratio, 800 / 400 = 2, scales the mouse: a press
    // at 100, 50 is reported at 200, 100.
    input.setSurface(eng::Size(800, 600), eng::Size(400, 300));
    return input;
}

TEST(SdlInput, TheMouseIsTouchZeroInSurfacePixelsAndOnlyItsLeftButtonCounts) {
    host::SdlInput input = inputOnADenseWindow();
    // The right button is pressed and released in the middle of a left drag and must not end it:
    // the left release after it still reports "ended". The second left release finds no touch in
    // progress and gives nothing, so a touch ends only once.
    EXPECT_EQ(run(input, {mouseMotion(10, 10),  // no button held: nothing
                          mouseButton(SDL_MOUSEBUTTONDOWN, 100, 50), mouseMotion(110, 60),
                          mouseButton(SDL_MOUSEBUTTONDOWN, 5, 5, SDL_BUTTON_RIGHT),
                          mouseButton(SDL_MOUSEBUTTONUP, 5, 5, SDL_BUTTON_RIGHT),
                          mouseButton(SDL_MOUSEBUTTONUP, 120, 70), mouseButton(SDL_MOUSEBUTTONUP, 120, 70),
                          // SDL's mouse made from a finger is no mouse: the finger itself is the touch.
                          mouseButton(SDL_MOUSEBUTTONDOWN, 1, 1, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID)}),
              (std::vector<std::string>{"none", "touch began 0 200.0,100.0", "touch moved 0 220.0,120.0", "none", "none",
                                        "touch ended 0 240.0,140.0", "none", "none"}));
}

TEST(SdlInput, FingersAreNumberedAsAPhoneNumbersThemAndIdsAreReused) {
    host::SdlInput input = inputOnADenseWindow();
    // Numbers start at 1, which leaves 0 to the mouse. Finger 77 becomes 1 and finger 12 becomes
    // 2; once 77 is lifted, finger 5 gets the 1 while 12 still holds the 2. Positions are
    // fractions of the pixel size: 0.25 of 800 is 200, with no further scaling by the window's
    // density.
    EXPECT_EQ(run(input, {finger(SDL_FINGERDOWN, 77, 0.5f, 0.5f), finger(SDL_FINGERDOWN, 12, 0.25f, 0.0f),
                          finger(SDL_FINGERMOTION, 77, 1.0f, 1.0f), finger(SDL_FINGERUP, 77, 1.0f, 1.0f),
                          finger(SDL_FINGERMOTION, 77, 0.1f, 0.1f),  // lifted: unknown now
                          finger(SDL_FINGERDOWN, 5, 0.0f, 0.0f),     // takes the free id 1
                          finger(SDL_FINGERUP, 99, 0.0f, 0.0f)}),    // never down
              (std::vector<std::string>{"touch began 1 400.0,300.0", "touch began 2 200.0,0.0",
                                        "touch moved 1 800.0,600.0", "touch ended 1 800.0,600.0", "none",
                                        "touch began 1 0.0,0.0", "none"}));
}

TEST(SdlInput, KeysReachTheGameOrTheHostAndRepeatsAreIgnored) {
    host::SdlInput input = inputOnADenseWindow();
    using eng::KeyCode;
    struct Case {
        SDL_Event event;
        std::string expected;
    };
    // One input serves all the cases, so none may depend on what an earlier one left behind. Game
    // keys report both press and release, and a release counts even without its press. The host's
    // own keys act on the press alone, and modifiers decide: M works only without Ctrl, Q only
    // with Ctrl and without Alt.
    const Case cases[] = {
        {keyEvent(SDL_KEYDOWN, SDLK_ESCAPE), key(KeyCode::Back, true)},
        {keyEvent(SDL_KEYUP, SDLK_BACKSPACE), key(KeyCode::Back, false)},
        {keyEvent(SDL_KEYDOWN, SDLK_AC_BACK), key(KeyCode::Back, true)},
        {keyEvent(SDL_KEYDOWN, SDLK_RETURN), key(KeyCode::Enter, true)},
        {keyEvent(SDL_KEYDOWN, SDLK_KP_ENTER), key(KeyCode::Enter, true)},
        {keyEvent(SDL_KEYUP, SDLK_SPACE), key(KeyCode::Space, false)},
        {keyEvent(SDL_KEYDOWN, SDLK_LEFT), key(KeyCode::Left, true)},
        {keyEvent(SDL_KEYDOWN, SDLK_z), "none"},
        {keyEvent(SDL_KEYDOWN, SDLK_RETURN, KMOD_NONE, 1), "none"},  // a repeat
        {keyEvent(SDL_KEYDOWN, SDLK_p), "pause"},
        {keyEvent(SDL_KEYUP, SDLK_p), "none"},
        {keyEvent(SDL_KEYDOWN, SDLK_m), "mute"},
        {keyEvent(SDL_KEYDOWN, SDLK_m, KMOD_LCTRL), "none"},
        {keyEvent(SDL_KEYDOWN, SDLK_F11), "fullscreen"},
        {keyEvent(SDL_KEYDOWN, SDLK_q), "none"},
        {keyEvent(SDL_KEYDOWN, SDLK_q, KMOD_LCTRL), "quit"},
        {keyEvent(SDL_KEYDOWN, SDLK_q, KMOD_RCTRL), "quit"},
        {keyEvent(SDL_KEYDOWN, SDLK_q, KMOD_LCTRL | KMOD_LALT), "none"},
        {keyEvent(SDL_KEYUP, SDLK_q, KMOD_LCTRL), "none"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, describe(input.translate(c.event))) << c.expected;
}

TEST(SdlInput, ArrowsAndADAreHeldForTheKeyboardsTiltUntilReleasedOrTheAppGoesAway) {
    host::SdlInput input = inputOnADenseWindow();
    input.translate(keyEvent(SDL_KEYDOWN, SDLK_a));
    input.translate(keyEvent(SDL_KEYDOWN, SDLK_RIGHT));
    EXPECT_TRUE(input.leftHeld());
    EXPECT_TRUE(input.rightHeld());
    input.translate(keyEvent(SDL_KEYUP, SDLK_LEFT));  // either key of a side lets it go
    EXPECT_FALSE(input.leftHeld());
    // Puts a finger down before the focus goes, so that there is a touch for the background event
    // to forget.
    input.translate(finger(SDL_FINGERDOWN, 3, 0.5f, 0.5f));
    EXPECT_EQ("background", describe(input.translate(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST))));
    EXPECT_FALSE(input.rightHeld()) << "its release may never come";
    EXPECT_EQ("none", describe(input.translate(finger(SDL_FINGERUP, 3, 0.5f, 0.5f)))) << "the finger was forgotten";
}

TEST(SdlInput, TheWindowAndTheSystemSayQuitBackgroundAndForeground) {
    struct Case {
        SDL_Event event;
        std::string onDesktop, onPage;  // focus counts, or not
    };
    const Case cases[] = {
        {plain(SDL_QUIT), "quit", "quit"},
        {plain(SDL_APP_TERMINATING), "quit", "quit"},
        {windowEvent(SDL_WINDOWEVENT_CLOSE), "quit", "quit"},
        {windowEvent(SDL_WINDOWEVENT_MINIMIZED), "background", "background"},
        {windowEvent(SDL_WINDOWEVENT_HIDDEN), "background", "background"},
        {windowEvent(SDL_WINDOWEVENT_FOCUS_LOST), "background", "none"},
        {windowEvent(SDL_WINDOWEVENT_RESTORED), "foreground", "foreground"},
        {windowEvent(SDL_WINDOWEVENT_SHOWN), "foreground", "foreground"},
        {windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), "foreground", "none"},
        {plain(SDL_APP_WILLENTERBACKGROUND), "background", "background"},
        {plain(SDL_APP_DIDENTERFOREGROUND), "foreground", "foreground"},
        {windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED), "surface", "surface"},
        {windowEvent(SDL_WINDOWEVENT_EXPOSED), "exposed", "exposed"},
        {windowEvent(SDL_WINDOWEVENT_MOVED), "none", "none"},
    };
    // Both inputs get the same events, and only the two focus rows differ between them. Repeats
    // are not merged: minimized, hidden and focus lost each give the desktop a "background" of its
    // own, so whoever receives them has to bear several in a row.
    host::SdlInput desktop(true), page(false);
    for (const Case& c : cases) {
        EXPECT_EQ(c.onDesktop, describe(desktop.translate(c.event))) << c.onDesktop;
        EXPECT_EQ(c.onPage, describe(page.translate(c.event))) << c.onPage;
    }
}

TEST(SdlInput, AnAccelerometersReadingIsTheDevicesTiltInG) {
    host::SdlInput input(false);
    SDL_Event e{};
    e.type = SDL_SENSORUPDATE;
    e.sensor.which = 12345;  // no sensor SDL has open: a reading the platform queued itself
    // Lying flat face up, the right edge lowered by 30 degrees: SDL reports the reading away from
    // the ground, the game wants x > 0 and z = -1 flat.
    e.sensor.data[0] = float(-9.80665 * 0.5);
    e.sensor.data[1] = 0;
    e.sensor.data[2] = float(9.80665 * std::sqrt(0.75));
    // Each axis is divided by standard gravity and its sign turned: -4.903 on x becomes 0.5, and
    // 8.493 on z becomes -0.866. The zero on y turns into a negative zero, which is why the text
    // expects "-0.000".
    EXPECT_EQ("accel 0.500,-0.000,-0.866", describe(input.translate(e)));
    SDL_Event pad{};
    pad.type = SDL_CONTROLLERDEVICEADDED;
    pad.cdevice.which = 2;
    EXPECT_EQ("pad+ 2", describe(input.translate(pad)));
}

TEST(Tilt, TheKeyboardsTiltEasesInAndOutWithoutJumping) {
    float x = 0;
    x = host::easeTowards(x, host::keyTiltTarget(false, true), 1.0f / 60);
    EXPECT_GT(x, 0);
    // With a time constant of 0.15 s, one frame covers 1 - exp(-0.111), about 10.5 % of the way to
    // 0.5, which is about 0.053.
    EXPECT_LT(x, 0.1f) << "one frame moves only part of the way";
    for (int i = 0; i < 60; ++i) x = host::easeTowards(x, host::keyTiltTarget(false, true), 1.0f / 60);
    // After 61 frames, nearly seven time constants, about 0.0006 of the way is left, just inside
    // the tolerance.
    EXPECT_NEAR(0.5f, x, 1e-3f);
    const float held = x;
    x = host::easeTowards(x, host::keyTiltTarget(false, false), 0.15f);  // one time constant
    EXPECT_NEAR(held * std::exp(-1.0f), x, 1e-3f);
    for (int i = 0; i < 120; ++i) x = host::easeTowards(x, 0, 1.0f / 60);
    // An exact comparison on purpose. Two seconds of pure exponential decay would still leave
    // about 3e-7, so the easing has to settle on its target once it is close; otherwise a released
    // key would leave a trace of tilt.
    EXPECT_EQ(0, x);
    EXPECT_EQ(-0.5f, host::keyTiltTarget(true, false));
    EXPECT_EQ(0.0f, host::keyTiltTarget(true, true));
    EXPECT_EQ(0.25f, host::easeTowards(0.25f, 0.5f, 0)) << "no time, no change";
}

TEST(Tilt, AGamepadsStickMapsToOneGWithADeadZone) {
    struct Case { int16_t axis; float g; };
    // The travel beyond the 8 % dead zone is stretched over the whole range, so 54 % of the stick
    // gives (0.54 - 0.08) / 0.92 = 0.5 g. An axis of 2000 is about 6 % and counts as rest. Both
    // ends have to reach a full g, though the negative side has one step more.
    const Case cases[] = {
        {0, 0}, {2000, 0}, {-2000, 0}, {32767, 1}, {-32768, -1},
        {int16_t(32767 * 0.54), 0.5f}, {int16_t(-32768 * 0.54), -0.5f},
    };
    for (const Case& c : cases) EXPECT_NEAR(c.g, host::stickToG(c.axis), 2e-3f) << c.axis;
    // Just past the dead zone the value starts near zero, not at 8 %.
    EXPECT_LT(host::stickToG(int16_t(32767 * 0.085)), 0.01f);
    // Right side lowered: SDL's up-pointing reading goes negative on x; the game wants positive.
    EXPECT_NEAR(0.5f, float(host::accelerationFromSensor(-host::kStandardGravity / 2, 0, 0).x), 1e-4f);
}

// One rule for every host: the bot's x, else the device's reading as it is plus the desktop's
// stand-ins on x (held within 2 g), lying flat where there is no device reading.
TEST(Tilt, TheFramesReadingComesFromTheBotOrTheDevicePlusTheStandIns) {
    eng::Acceleration device;
    device.x = 3.0;  // a shaken phone: more than the stand-ins' bound, passed on as it is
    device.y = 0.2;
    device.z = -0.9;
    const double bot = -0.7;
    struct Case {
        const char* what;
        bool right;
        float pad;
        const eng::Acceleration* device;
        const double* bot;
        double x, y, z;
    };
    const Case cases[] = {
        {"nothing: flat", false, 0, nullptr, nullptr, 0, 0, -1},
        {"the pad alone", false, 0.6f, nullptr, nullptr, 0.6, 0, -1},
        {"a pad tilted hard, held within 2 g", false, 5.0f, nullptr, nullptr, 2.0, 0, -1},
        {"the device as it is", false, 0, &device, nullptr, 3.0, 0.2, -0.9},
        {"the device plus the pad", false, 0.5f, &device, nullptr, 3.5, 0.2, -0.9},
        {"the bot over everything", true, 0.5f, &device, &bot, -0.7, 0, -1},
    };
    for (const Case& c : cases) {
        // A new rule for each case, because a rule carries the keys' eased tilt from one frame to
        // the next. A null device or bot means that there is no such source.
        host::TiltRule rule;
        host::TiltRule::Sources in;
        in.rightHeld = c.right;
        in.padG = c.pad;
        in.device = c.device;
        in.botX = c.bot;
        // The step of 0 seconds keeps the keys' easing out of these cases; 4.5 is the time that
        // has to come back as the reading's timestamp.
        const eng::Acceleration a = rule.next(in, 0, 4.5);
        EXPECT_NEAR(c.x, a.x, 1e-6) << c.what;
        EXPECT_NEAR(c.y, a.y, 1e-6) << c.what;
        EXPECT_NEAR(c.z, a.z, 1e-6) << c.what;
        EXPECT_EQ(4.5, a.timestamp) << c.what;
    }
    // The keys ease in over frames.
    host::TiltRule rule;
    host::TiltRule::Sources in;
    in.rightHeld = true;
    double x = 0;
    // The same rule has to serve all 120 frames, since the progress lives in it and x only takes
    // the latest reading. Two seconds are ample for the tilt to reach its full value.
    for (int i = 0; i < 120; ++i) x = rule.next(in, 1.0f / 60, 0).x;
    EXPECT_NEAR(host::kKeyTiltG, x, 1e-3);
}

}  // namespace
