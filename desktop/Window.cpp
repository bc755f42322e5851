#include "desktop/Window.h"

#include <SDL.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/audio/SdlMixerAudio.h"
#include "engine/base/Log.h"
#include "engine/input/Events.h"
#include "engine/os/Os.h"
#include "engine/platform/Application.h"
#include "engine/render/Renderer.h"
#include "desktop/SystemLibraries.h"
#include "engine/scene/Director.h"
#include "host/Autoplay.h"
#include "host/KeyTilt.h"
#include "host/MessageOverlay.h"
#include "host/RealClock.h"
#include "host/SdlInput.h"
#include "host/SdlRenderer.h"

namespace desktop {

namespace {

constexpr const char* kTag = "window";
constexpr double kFallbackFrameSeconds = 1.0 / 60;        // when the display's rate is unknown
constexpr float kMaxTiltG = 2.0f;
constexpr int kBackgroundWaitMs = 250;
// How long a new window waits at most for its window manager to report the decorations it added
// (only when a window manager runs; it usually answers within a few milliseconds, but a busy
// machine can take far longer, and a default window placed without them may hang off screen).
constexpr Uint32 kBordersWaitMs = 2000;

using Phase = eng::EventDispatcher::TouchPhase;

class WindowRunner {
public:
    WindowRunner(host::HostCore& host, const host::Options& options) : host_(host), options_(options) {}
    ~WindowRunner() { shutdown(); }

    int run() {
        if (!open()) return 1;
        // With --autoplay the bot plays in the window too, on the window's real-time game clock.
        if (options_.autoplay) autoplay_ = std::make_unique<host::Autoplay>(options_.seed, host_);
        const double frequency = double(SDL_GetPerformanceFrequency());
        startCounter_ = SDL_GetPerformanceCounter();
        clock_.restart(secondsNow());
        running_ = true;
        while (running_) {
            if (host_.inBackground()) {
                if (redrawFrozen_) showFrozenFrame();
                SDL_Event e;
                if (SDL_WaitEventTimeout(&e, kBackgroundWaitMs)) handle(e);
                pumpEvents();
                clock_.restart(secondsNow());  // the pause is not game time
                continue;
            }
            pumpEvents();
            if (!running_) break;
            if (host_.inBackground()) continue;

            const Uint64 now = SDL_GetPerformanceCounter();
            const double dt = clock_.step(double(now) / frequency);

            followOutputSize();
            if (autoplay_) autoplay_->step(eng::Director::getInstance()->getTotalTime());
            sendTilt(float(dt), double(now - startCounter_) / frequency);
            drewFrame_ = false;
            host_.frame(dt);
            if (drewFrame_) renderer_->present();

            if (options_.quitAfter > 0 &&
                eng::Director::getInstance()->getTotalTime() >= options_.quitAfter)
                running_ = false;
            // With working vsync the present already waited; otherwise (software renderer,
            // vsync switched off by the driver) sleep out the rest of a display refresh.
            pace(now, frequency);
        }
        if (autoplay_) autoplay_->finish(eng::Director::getInstance()->getTotalTime());
        return 0;
    }

private:
    // ---- set-up and tear-down ---------------------------------------------------------------

    bool open() {
        SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");  // the mouse is touch id 0 already
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            ENG_LOGE(kTag, "cannot start video: %s", SDL_GetError());
            return false;
        }
        videoStarted_ = true;
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_SENSOR) == 0) {
            padsStarted_ = true;
        } else {
            ENG_LOGI(kTag, "no gamepad support: %s", SDL_GetError());
        }

        if (!createWindow()) return false;
        sdlRenderer_ = host::makeWindowRenderer(window_, kTag);
        if (!sdlRenderer_) return false;
        SDL_RendererInfo info;
        if (SDL_GetRendererInfo(sdlRenderer_, &info) == 0) {
            vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
            ENG_LOGI(kTag, "renderer %s%s", info.name, vsync_ ? " (vsync)" : "");
        }
        renderer_ = eng::Renderer::createForWindow(sdlRenderer_);
        if (!renderer_) return false;
        showWindow();

        installAudio();
        host_.useMessageOverlay();
        eng::Device::setOpenURLHandler([this](const std::string& url) { return openWithSystem(url); });
        hooksInstalled_ = true;

        output_.follow(sdlRenderer_);
        if (!host_.launch(eng::Size(float(output_.width()), float(output_.height())))) {
            ENG_LOGE(kTag, "the game did not launch");
            return false;
        }
        if (eng::View* view = eng::Director::getInstance()->getView())
            SDL_SetWindowTitle(window_, view->getViewName().c_str());
        eng::Director::getInstance()->setDrawHook([this](eng::Scene* scene) { drawFrame(scene); });
        return true;
    }

    void installAudio() {
        std::string whyNot;
        std::unique_ptr<eng::AudioBackend> backend;
        {
            QuietAlsa quiet;
            backend = eng::makeSdlMixerAudioBackend(&whyNot);
        }
        if (backend) {
            eng::Audio::setBackend(std::move(backend));
            audioInstalled_ = true;
        } else {
            ENG_LOGI(kTag, "no audio device (%s): the game plays silently", whyNot.c_str());
        }
    }

    // The window, hidden until it has its size and place: --window WxH as given (centred), else
    // the largest window of the default shape that fits the display's usable area with its
    // decorations, fully on screen (see showWindow).
    bool createWindow() {
        ScreenRect place{int(SDL_WINDOWPOS_CENTERED), int(SDL_WINDOWPOS_CENTERED), options_.windowWidth,
                         options_.windowHeight};
        SDL_Rect bounds;
        if (options_.windowWidth <= 0) {
            place.w = kDefaultWindowWidth;
            place.h = kDefaultWindowHeight;
            if (SDL_GetDisplayUsableBounds(0, &bounds) == 0 && bounds.w > 0 && bounds.h > 0) {
                usable_ = ScreenRect{bounds.x, bounds.y, bounds.w, bounds.h};
                place = fitDefaultWindow(usable_, WindowBorders());
            }
        }
        window_ = SDL_CreateWindow("", place.x, place.y, place.w, place.h,
                                   SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
        if (!window_) {
            ENG_LOGE(kTag, "cannot open a %dx%d window: %s", place.w, place.h, SDL_GetError());
            return false;
        }
        return true;
    }

    // Shows the window, after its renderer exists (an OpenGL renderer may make the window anew).
    // With a window manager the decorations are known once it has framed the window; the default
    // window then shrinks or moves so that, framed, it still fits.
    void showWindow() {
        managedFullscreen_ = windowManagerDoesFullscreen(window_);
        SDL_ShowWindow(window_);
        if (usable_.w <= 0 || !managedFullscreen_) return;
        WindowBorders borders;
        const Uint32 until = SDL_GetTicks() + kBordersWaitMs;
        while (SDL_GetWindowBordersSize(window_, &borders.top, &borders.left, &borders.bottom, &borders.right) == 0 &&
               borders.top + borders.left + borders.bottom + borders.right == 0 && SDL_GetTicks() < until) {
            SDL_PumpEvents();
            SDL_Delay(5);
        }
        const ScreenRect framed = fitDefaultWindow(usable_, borders);
        SDL_SetWindowSize(window_, framed.w, framed.h);
        SDL_SetWindowPosition(window_, framed.x, framed.y);
    }

    void shutdown() {
        if (hooksInstalled_) {
            eng::Device::setOpenURLHandler(nullptr);
            eng::Director::getInstance()->setDrawHook(nullptr);
            hooksInstalled_ = false;
        }
        host_.dropOverlays();  // before the renderer, so the panels' nodes free their GPU copies first
        renderer_.reset();
        // Close the mixer device now, while SDL is fully up; later calls play silently.
        if (audioInstalled_) eng::Audio::setBackend(eng::makeSilentAudioBackend());
        audioInstalled_ = false;
        closePad();
        if (sdlRenderer_) SDL_DestroyRenderer(sdlRenderer_);
        sdlRenderer_ = nullptr;
        if (window_) SDL_DestroyWindow(window_);
        window_ = nullptr;
        if (padsStarted_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_SENSOR);
        padsStarted_ = false;
        if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        videoStarted_ = false;
    }

    // ---- frames -----------------------------------------------------------------------------

    void drawFrame(eng::Scene* scene) {
        if (renderer_ && host_.drawFrame(*renderer_, scene)) drewFrame_ = true;
    }

    // The frame as it stood when frames stopped, with the open panels (the pause panel) over it.
    void showFrozenFrame() {
        redrawFrozen_ = false;
        if (!renderer_ || (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED)) return;
        followOutputSize();
        host_.drawFrozenFrame(*renderer_);
        renderer_->present();
    }

    void followOutputSize() {
        if (output_.follow(sdlRenderer_)) host_.resize(eng::Size(float(output_.width()), float(output_.height())));
    }

    static double secondsNow() {
        return double(SDL_GetPerformanceCounter()) / double(SDL_GetPerformanceFrequency());
    }

    // Sleeps out what is left of one display refresh since frameStart.
    void pace(Uint64 frameStart, double frequency) {
        double spent = double(SDL_GetPerformanceCounter() - frameStart) / frequency;
        double left = refreshSeconds() - spent;
        if (left > 0.002) SDL_Delay(Uint32((left - 0.001) * 1000));
    }

    double refreshSeconds() const {
        SDL_DisplayMode mode;
        int display = SDL_GetWindowDisplayIndex(window_);
        if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0)
            return 1.0 / mode.refresh_rate;
        return kFallbackFrameSeconds;
    }

    // ---- events -----------------------------------------------------------------------------

    void pumpEvents() {
        SDL_Event e;
        while (SDL_PollEvent(&e)) handle(e);
    }

    void handle(const SDL_Event& e) {
        switch (e.type) {
            case SDL_QUIT: running_ = false; break;
            case SDL_WINDOWEVENT: windowEvent(e.window); break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: keyEvent(e.key); break;
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
                mouseHeld_ = true;
                beginTouch(0, windowToCanvas(float(e.button.x), float(e.button.y)));
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which == SDL_TOUCH_MOUSEID || !mouseHeld_) break;
                continueTouch(Phase::Moved, 0, windowToCanvas(float(e.motion.x), float(e.motion.y)));
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
                if (!mouseHeld_) break;
                mouseHeld_ = false;
                continueTouch(Phase::Ended, 0, windowToCanvas(float(e.button.x), float(e.button.y)));
                break;
            case SDL_FINGERDOWN: {
                int id = fingers_.id(e.tfinger.fingerId, true);
                beginTouch(id, fingerToCanvas(e.tfinger.x, e.tfinger.y));
                break;
            }
            case SDL_FINGERMOTION: {
                int id = fingers_.id(e.tfinger.fingerId, false);
                if (id > 0) continueTouch(Phase::Moved, id, fingerToCanvas(e.tfinger.x, e.tfinger.y));
                break;
            }
            case SDL_FINGERUP: {
                int id = fingers_.id(e.tfinger.fingerId, false);
                if (id <= 0) break;
                fingers_.lift(e.tfinger.fingerId);
                continueTouch(Phase::Ended, id, fingerToCanvas(e.tfinger.x, e.tfinger.y));
                break;
            }
            case SDL_CONTROLLERDEVICEADDED:
                if (!pad_) openPad(e.cdevice.which);
                break;
            case SDL_CONTROLLERDEVICEREMOVED:
                if (pad_ && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad_)) == e.cdevice.which) {
                    closePad();
                    for (int i = 0; i < SDL_NumJoysticks() && !pad_; ++i) {
                        if (SDL_IsGameController(i)) openPad(i);
                    }
                }
                break;
            default: break;
        }
    }

    void windowEvent(const SDL_WindowEvent& w) {
        switch (w.event) {
            case SDL_WINDOWEVENT_MINIMIZED:
            case SDL_WINDOWEVENT_HIDDEN:
            case SDL_WINDOWEVENT_FOCUS_LOST:
                goBackground();
                break;
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_SHOWN:
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                if (!(SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED)) goForeground();
                break;
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                followOutputSize();
                if (host_.inBackground()) redrawFrozen_ = true;
                break;
            case SDL_WINDOWEVENT_EXPOSED:
                if (host_.inBackground()) redrawFrozen_ = true;
                break;
            default: break;
        }
    }

    void goBackground() {
        mouseHeld_ = false;
        fingers_.clear();
        leftHeld_ = rightHeld_ = false;  // key releases may never arrive while unfocused
        host_.enterBackground();
    }

    void goForeground() {
        host_.enterForeground();
        clock_.restart(secondsNow());
    }

    // F11. A window manager makes the window fullscreen; without one nobody would, so the window
    // covers its display itself (no decorations to hide there) and goes back where it was.
    void toggleFullscreen() {
        if (managedFullscreen_) {
            const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
            SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
            return;
        }
        if (coversScreen_) {
            SDL_SetWindowSize(window_, restore_.w, restore_.h);
            SDL_SetWindowPosition(window_, restore_.x, restore_.y);
            coversScreen_ = false;
            return;
        }
        SDL_Rect display;
        const int index = SDL_GetWindowDisplayIndex(window_);
        if (index < 0 || SDL_GetDisplayBounds(index, &display) != 0) return;
        SDL_GetWindowPosition(window_, &restore_.x, &restore_.y);
        SDL_GetWindowSize(window_, &restore_.w, &restore_.h);
        SDL_SetWindowPosition(window_, display.x, display.y);
        SDL_SetWindowSize(window_, display.w, display.h);
        coversScreen_ = true;
    }

    void keyEvent(const SDL_KeyboardEvent& k) {
        if (k.repeat) return;
        const bool down = k.type == SDL_KEYDOWN;
        const SDL_Keycode sym = k.keysym.sym;
        if (sym == SDLK_F11) {
            if (down) toggleFullscreen();
            return;
        }
        if (sym == SDLK_p) {
            if (down) {
                host_.togglePause();
                if (host_.paused()) redrawFrozen_ = true;
                else clock_.restart(secondsNow());
            }
            return;
        }
        if (sym == SDLK_LEFT || sym == SDLK_a) leftHeld_ = down;
        if (sym == SDLK_RIGHT || sym == SDLK_d) rightHeld_ = down;
        const eng::KeyCode code = host::keyFromSdl(sym);
        if (code == eng::KeyCode::None) return;
        host_.key(code, down);
    }

    // ---- touches ----------------------------------------------------------------------------

    // Window coordinates (screen units, origin top-left) -> drawable pixels -> canvas points.
    eng::Vec2 windowToCanvas(float x, float y) const {
        output_.fromWindow(window_, x, y);
        return pixelsToCanvas(x, y);
    }

    // Finger positions come normalised to the window (0..1).
    eng::Vec2 fingerToCanvas(float nx, float ny) const {
        return pixelsToCanvas(nx * float(output_.width()), ny * float(output_.height()));
    }

    eng::Vec2 pixelsToCanvas(float px, float py) const { return host_.surfaceToCanvas(eng::Vec2(px, py)); }

    void beginTouch(int id, eng::Vec2 canvas) { host_.touch(Phase::Began, id, canvas); }
    void continueTouch(Phase phase, int id, eng::Vec2 canvas) { host_.touch(phase, id, canvas); }

    // ---- tilt -------------------------------------------------------------------------------

    void openPad(int deviceIndex) {
        if (!padsStarted_ || !SDL_IsGameController(deviceIndex)) return;
        pad_ = SDL_GameControllerOpen(deviceIndex);
        if (!pad_) return;
        padHasAccel_ = SDL_GameControllerHasSensor(pad_, SDL_SENSOR_ACCEL) &&
                       SDL_GameControllerSetSensorEnabled(pad_, SDL_SENSOR_ACCEL, SDL_TRUE) == 0;
        ENG_LOGI(kTag, "gamepad %s%s", SDL_GameControllerName(pad_) ? SDL_GameControllerName(pad_) : "?",
                 padHasAccel_ ? " (steering by its tilt)" : "");
    }

    void closePad() {
        if (pad_) SDL_GameControllerClose(pad_);
        pad_ = nullptr;
        padHasAccel_ = false;
    }

    float padTiltG() const {
        if (!pad_) return 0;
        if (padHasAccel_) {
            float data[3] = {0, 0, 0};
            if (SDL_GameControllerGetSensorData(pad_, SDL_SENSOR_ACCEL, data, 3) == 0)
                return padAccelToG(data[0]);
        }
        return stickToG(SDL_GameControllerGetAxis(pad_, SDL_CONTROLLER_AXIS_LEFTX));
    }

    void sendTilt(float dt, double timestamp) {
        keyTilt_ = host::easeTowards(keyTilt_, host::keyTiltTarget(leftHeld_, rightHeld_), dt);
        eng::Acceleration a;
        a.x = autoplay_ ? float(autoplay_->tilt()) : std::clamp(keyTilt_ + padTiltG(), -kMaxTiltG, kMaxTiltG);
        a.y = 0;
        a.z = -1;  // lying flat, face up
        a.timestamp = timestamp;
        host_.tilt(a);
    }

    // ---- links ------------------------------------------------------------------------------

    // Only reached through Device::openURL, which hands over plain web links alone.
    bool openWithSystem(const std::string& url) {
        if (eng::os::openWithSystem(url)) return true;
        ENG_LOGW(kTag, "cannot hand the link to the system's opener");
        return false;
    }

    host::HostCore& host_;
    const host::Options& options_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* sdlRenderer_ = nullptr;
    std::unique_ptr<eng::Renderer> renderer_;  // destroyed before sdlRenderer_
    bool videoStarted_ = false, padsStarted_ = false, hooksInstalled_ = false, audioInstalled_ = false;
    bool running_ = false, vsync_ = false, drewFrame_ = false;
    bool redrawFrozen_ = false;       // the frozen frame must be shown again (paused, exposed, resized)
    bool managedFullscreen_ = true;   // a window manager carries out fullscreen requests
    bool coversScreen_ = false;       // without one: the window covers its display (F11)
    ScreenRect restore_;              // where it was before, screen points
    ScreenRect usable_;               // the display's usable area, when the default size is fitted to it
    host::RendererOutput output_;  // renderer output, pixels
    Uint64 startCounter_ = 0;
    host::RealClock clock_;
    bool mouseHeld_ = false;
    host::FingerIds fingers_;
    bool leftHeld_ = false, rightHeld_ = false;
    float keyTilt_ = 0;                      // g
    SDL_GameController* pad_ = nullptr;
    bool padHasAccel_ = false;
    std::unique_ptr<host::Autoplay> autoplay_;     // with --autoplay: steers instead of keys and pad
};

}  // namespace

ScreenRect fitDefaultWindow(const ScreenRect& usable, const WindowBorders& borders) {
    // 540 x 960 is 60 steps of 9 x 16.
    constexpr int kStepW = 9, kStepH = 16, kMaxSteps = kDefaultWindowWidth / kStepW;
    const int availW = usable.w - borders.left - borders.right;
    const int availH = usable.h - borders.top - borders.bottom;
    const int steps = std::max(1, std::min({kMaxSteps, availW / kStepW, availH / kStepH}));
    ScreenRect r;
    r.w = steps * kStepW;
    r.h = steps * kStepH;
    r.x = usable.x + borders.left + std::max(0, (availW - r.w) / 2);
    r.y = usable.y + borders.top + std::max(0, (availH - r.h) / 2);
    return r;
}

int runWindowed(host::HostCore& host, const host::Options& options) {
    WindowRunner runner(host, options);
    return runner.run();
}

}  // namespace desktop
