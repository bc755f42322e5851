#pragma once
// The one SDL front end over the host core, for every SDL host (the desktop window, the browser
// page, the Android entry), as an SDL backend serves an immediate-mode UI library: SDL's event
// queue read in one place and translated (host/sdl/SdlInput.h), the gamepad and the device's
// accelerometer, the frame's tilt sources, the real clock, the renderer and presenting, the
// surface in pixels against the window's units, the frozen frame while paused, the frame-buffer
// attributes the application asks for, and the mixer. A driver keeps only its platform's quirks
// (how its window is made and placed, fullscreen, its loop) and hands them in as Quirks.
//
// Lifetime: made by the driver after the host core, shut down (shutdown) before the core quits.
// Thread: the game thread (SDL's main thread on Android), which is the thread that steps frames.
#include <SDL.h>

#include <functional>
#include <memory>

#include "engine/audio/Audio.h"
#include "engine/platform/PlatformServices.h"
#include "host/HostCore.h"
#include "host/RealClock.h"
#include "host/sdl/SdlInput.h"
#include "host/sdl/SdlRenderer.h"

namespace eng {
class Renderer;
}

namespace host {

class SdlFrontEnd {
public:
    struct Quirks {
        const char* tag = "sdl";  // log tag of the driver
        // Losing the window's focus sends the app to the background (see SdlInput).
        bool focusCounts = false;
        // Ctrl+Q and the window's close end the run (a page cannot end itself: there they do
        // nothing).
        bool quits = true;
        // F11 (empty: the platform has no fullscreen to toggle).
        std::function<void()> toggleFullscreen;
        // The driver's own look at every event before the front end's (true: taken, the front end
        // does nothing more with it).
        std::function<bool(const SDL_Event&)> ownEvent;
    };

    SdlFrontEnd(HostCore& core, Quirks quirks);
    ~SdlFrontEnd();
    SdlFrontEnd(const SdlFrontEnd&) = delete;
    SdlFrontEnd& operator=(const SdlFrontEnd&) = delete;

    // ---- set-up, in this order ----
    // SDL's video and events (false, logged, when they cannot start), then gamepads and sensors
    // where the platform has them, and the device's accelerometer if it has one.
    bool startVideo();
    // The frame buffer is about to be made: the application sets its attributes, which become
    // SDL's OpenGL attributes for the window to come (what an OpenGL or GLES renderer reads).
    void prepareFrameBuffer();
    // Draws into the window from now on: its renderer (accelerated with vsync where the platform
    // has it, else software). The window is the front end's from now on (shutdown destroys it).
    // False, logged, when no renderer.
    bool attach(SDL_Window* window);
    // The mixer's device, or silence (said in one line) where there is none. `wrap`, if given,
    // puts a back end of the driver's in front of the mixer (the page's sounds on their way).
    using AudioWrap = std::function<std::unique_ptr<eng::AudioBackend>(std::unique_ptr<eng::AudioBackend>)>;
    void installAudio(const AudioWrap& wrap = {});
    // Launches the game on the window's drawable (HostCore::init) and draws every frame the
    // director steps. The window is titled with the view's name.
    AppResult launch(eng::PlatformServices services);

    // ---- the loop ----
    // Reads SDL's queue empty, handing each event on (event). Success when a quit was asked for.
    AppResult pumpEvents();
    // Waits up to `milliseconds` for one event (a paused or minimised app has nothing else to do),
    // then reads the queue empty. As pumpEvents.
    AppResult waitEvents(int milliseconds);
    // One SDL event: the driver's look first (Quirks::ownEvent), then its meaning to the host.
    AppResult event(const SDL_Event& e);
    // One frame at `now` (seconds on a monotonic clock): the game time since the last frame
    // (the stall clamp of host/RealClock.h; time away in the background is not game time), the
    // surface's size followed, the tilt sources handed over, HostCore::iterate, and the frame
    // presented when one was drawn. In the background: the frozen frame shown again when it must
    // be, nothing else. Success at a quit or once --quit-after's game time has passed.
    AppResult frame(double now);

    // The app's background and foreground as the platform reports them outside SDL's queue (the
    // page's visibility).
    void enterBackground();
    void enterForeground();

    // Everything the front end holds goes, in order: the core's drawn nodes, the renderer, the
    // mixer (later sound is silent), the gamepad and sensor, the window, SDL's subsystems. Safe
    // to call more than once.
    void shutdown();

    SDL_Window* window() const { return window_; }
    SDL_Renderer* sdlRenderer() const { return sdlRenderer_; }
    eng::Renderer* renderer() const { return renderer_.get(); }
    const RendererOutput& output() const { return output_; }
    HostCore& core() { return core_; }

    static double secondsNow();

private:
    void followOutputSize();
    void showFrozenFrame();
    void openPad(int deviceIndex);
    void closePad();
    float padTiltG() const;
    void openAccelerometer();

    HostCore& core_;
    Quirks quirks_;
    SdlInput input_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* sdlRenderer_ = nullptr;
    std::unique_ptr<eng::Renderer> renderer_;  // destroyed before sdlRenderer_
    RendererOutput output_;                    // the drawable, pixels
    RealClock clock_;
    bool restartClock_ = true;     // the next frame's time starts now (after launch, the background)
    bool drewFrame_ = false;
    bool redrawFrozen_ = false;    // the frozen frame must be shown again (paused, exposed, resized)
    bool videoStarted_ = false, padsStarted_ = false, audioInstalled_ = false, launched_ = false;
    SDL_GameController* pad_ = nullptr;
    bool padHasAccel_ = false;
    SDL_Sensor* accelerometer_ = nullptr;
};

}  // namespace host
