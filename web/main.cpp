// The browser page's main: the game in a canvas, its frames on the browser's animation frame.
//
// Start: the address's query string gives the options (the window's flags); the canvas, the
// renderer (WebGL) and the mixer are made; the persistent folder is loaded from IndexedDB; then,
// at the first animation frame after that, the host core launches the game. Each frame: SDL's
// queued events (touches, mouse, keys) go to the host core, the tilt of the frame is reported
// (device motion, else the arrow keys' eased stand-in, or the bot's), and the core steps one frame
// of real time with the window's stall clamp. A hidden tab is the phone's background.
//
// Lifetime: the page object is made by main() and lives as long as the page (the browser keeps
// calling it after main returns). Thread: the page's only thread, which is the game thread.
#include <SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "bridge/Module.h"
#include "engine/audio/Audio.h"
#include "engine/audio/SdlMixerAudio.h"
#include "engine/base/Log.h"
#include "engine/platform/Application.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/storage/BrowserStorage.h"
#include "engine/storage/Settings.h"
#include "framework/LayerAll.h"
#include "game/Ball.h"
#include "game/Scene_MainGame.h"
#include "host/Autoplay.h"
#include "host/HostCore.h"
#include "host/KeyTilt.h"
#include "host/RealClock.h"
#include "host/SdlInput.h"
#include "host/SdlRenderer.h"
#include "host/SharerLink.h"
#include "host/TestAdNetworks.h"
#include "sound/SE_Manager.h"
#include "web/BrowserPage.h"
#include "web/CanvasSize.h"
#include "web/Motion.h"
#include "web/QueryOptions.h"
#include "web/Streaming.h"
#include "web/TestMode.h"
#include "web/WakeLock.h"

namespace {

constexpr const char* kTag = "page";
constexpr const char* kDataDir = "/data";    // the persistent folder (IndexedDB behind it)
constexpr const char* kMediaDir = "/media";  // the packaged media
constexpr float kMaxTiltG = 2.0f;

using Phase = eng::EventDispatcher::TouchPhase;

double secondsNow() { return emscripten_get_now() / 1000.0; }

class Page {
public:
    explicit Page(const host::Options& options) : options_(options), core_(options_) {}

    bool open() {
        SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");  // the mouse is touch id 0 already
        SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");  // fingers are touches, not a mouse too
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            ENG_LOGE(kTag, "cannot start video: %s", SDL_GetError());
            return false;
        }
        // The canvas fills the viewport (or takes window=WxH, in CSS pixels), drawn at the
        // device's pixel density up to a cap (web/CanvasSize.h). SDL's window units are the
        // drawing buffer's pixels, for the WebGL and the software renderer alike; the page sets
        // the canvas's CSS size itself.
        const eng::Size css = canvasCssSize();
        const web::Backing backing = backingFor(css);
        window_ = SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, backing.width,
                                   backing.height, 0);
        if (!window_) {
            ENG_LOGE(kTag, "cannot make a %dx%d canvas: %s", backing.width, backing.height, SDL_GetError());
            return false;
        }
        emscripten_set_element_css_size("#canvas", css.width, css.height);
        cssSize_ = css;
        sdlRenderer_ = host::makeWindowRenderer(window_, kTag);
        if (!sdlRenderer_) return false;
        renderer_ = eng::Renderer::createForWindow(sdlRenderer_);
        if (!renderer_) return false;

        if (auto backend = eng::makeSdlMixerAudioBackend()) {
            eng::Audio::setBackend(web::streamingAudio(std::move(backend)));
        } else {
            ENG_LOGI(kTag, "no audio: the game plays silently");
        }
        web::announceStreamedFiles(kMediaDir);
        core_.useMessageOverlay();
        eng::Device::setOpenURLHandler([](const std::string& url) { return web::openInNewTab(url); });
        installServices();
        motionSign_ = web::iosMotionSign() ? web::MotionSign::IosSafari : web::MotionSign::W3C;
        web::installPageListeners();
        if (options_.autoplay) autoplay_ = std::make_unique<host::Autoplay>(options_.seed, core_);
        return true;
    }

    // The persistent folder is loaded, with the settings stored there: the next animation
    // frame launches the game.
    void storageReady(bool persistent, std::vector<eng::Settings::Entry> stored) {
        storageLoaded_ = true;
        persistent_ = persistent;
        core_.presetSettings(std::move(stored));
    }

    // Another tab plays now: this one stops for good (its page shows why).
    void stop() {
        if (stopped_) return;
        stopped_ = true;
        if (launched_) core_.enterBackground();
        eng::BrowserStorage::stop();
        wakeLock_.follow(false, true);
    }

    void tick() {
        if (!storageLoaded_ || stopped_) return;
        if (!launched_ && !launch()) {
            emscripten_cancel_main_loop();
            return;
        }
        pumpEvents();
        wakeLock_.follow(!hidden_, core_.paused());
        if (core_.inBackground()) {
            clock_.restart(secondsNow());
            return;
        }
        const double now = secondsNow();
        const double dt = clock_.step(now);
        followViewport();
        followOutputSize();
        if (autoplay_) autoplay_->step(eng::Director::getInstance()->getTotalTime());
        sendTilt(float(dt), now);
        drewFrame_ = false;
        core_.frame(dt);
        if (drewFrame_) {
            renderer_->present();
            if (!firstFrameShown_) {
                firstFrameShown_ = true;
                web::firstFrameDrawn();
            }
        }
        if (options_.quitAfter > 0 && eng::Director::getInstance()->getTotalTime() >= options_.quitAfter) {
            if (autoplay_) autoplay_->finish(eng::Director::getInstance()->getTotalTime());
            emscripten_cancel_main_loop();
        }
    }

    // ---- from the page's listeners ----

    void motion(double x, double y, double z) {
        eng::Acceleration a;
        if (!web::motionToAcceleration(x, y, z, motionSign_, a)) {
            // A browser without a motion sensor reports once with every axis missing: not a fault.
            const bool noSensor = std::isnan(x) && std::isnan(y) && std::isnan(z);
            if (!motionDropLogged_ && !noSensor) {
                ENG_LOGW(kTag, "device motion (%g, %g, %g) m/s² has a missing axis: dropped", x, y, z);
                motionDropLogged_ = true;
            }
            return;
        }
        motionDropLogged_ = false;
        motion_ = a;
        haveMotion_ = true;
    }

    void visibility(bool hidden) {
        hidden_ = hidden;
        if (!launched_ || stopped_) return;
        wakeLock_.follow(!hidden, core_.paused());
        if (hidden) {
            mouseHeld_ = false;
            fingers_.clear();
            leftHeld_ = rightHeld_ = false;  // key releases never arrive in a hidden tab
            core_.enterBackground();
        } else {
            core_.enterForeground();
            clock_.restart(secondsNow());
        }
    }

    // The page's state as one JSON object: launch, storage, frames and game time, background, the
    // last tilt reported (g), the ball's x on a run (canvas points, null elsewhere), the bot's runs
    // and best score, finished writes to IndexedDB, the WebAssembly memory's size (bytes), test
    // mode, whether another tab took the game, whether the screen is wanted awake, the drawing
    // buffer (pixels) and whether music plays.
    std::string status() const {
        char ball[32] = "null";
        auto* game = dynamic_cast<Scene_MainGame*>(eng::Director::getInstanceIfExists() ? LayerAll::getRunningLayer() : nullptr);
        if (game && game->ball && game->ball->getParent() == game)
            std::snprintf(ball, sizeof ball, "%.2f", game->ball->getPositionX());
        char text[512];
        eng::Director* director = eng::Director::getInstanceIfExists();
        std::snprintf(text, sizeof text,
                      "{\"launched\":%s,\"persistent\":%s,\"frames\":%u,\"time\":%.3f,\"background\":%s,"
                      "\"tilt\":%.4f,\"ballX\":%s,\"runs\":%d,\"best\":%d,\"syncs\":%d,\"heapBytes\":%u,"
                      "\"testMode\":%s,\"stopped\":%s,\"awake\":%s,\"backing\":[%d,%d],\"music\":%s}",
                      launched_ ? "true" : "false", persistent_ && eng::BrowserStorage::persistent() ? "true" : "false",
                      director ? director->getFrameCount() : 0u, director ? director->getTotalTime() : 0.0,
                      core_.inBackground() ? "true" : "false", lastTiltX_, ball, autoplay_ ? autoplay_->runs() : 0,
                      autoplay_ ? autoplay_->best() : 0, eng::BrowserStorage::completedWrites(),
                      unsigned(EM_ASM_INT({ return HEAP8.length; })), testMode() ? "true" : "false",
                      stopped_ ? "true" : "false", wakeLock_.wanted() ? "true" : "false", output_.width(),
                      output_.height(), launched_ && SE_Manager::isBackgroundMusicPlaying() ? "true" : "false");
        return text;
    }

private:
    bool launch() {
        launched_ = true;
        output_.follow(sdlRenderer_);
        if (!core_.launch(eng::Size(float(output_.width()), float(output_.height())))) {
            ENG_LOGE(kTag, "the game did not launch");
            return false;
        }
        if (persistent_) eng::BrowserStorage::keepSynced();
        // The browser's switch for test ads is the query item, not the command line's flag.
        if (host::TestAdNetworks* ads = core_.testAds()) {
            ads->card().setFooter("Not a real ad.\nOpen the page with ?ads=none to switch test ads off.");
        }
        eng::Director::getInstance()->setDrawHook([this](eng::Scene* scene) { drawFrame(scene); });
        clock_.restart(secondsNow());
        return true;
    }

    // The bridge's stand-ins for the Java side: connectivity from the browser, sharing through
    // the web sharer in a new tab.
    void installServices() {
        PlatformFallbacks fallbacks;
        fallbacks.isInternetAvailable = [] { return web::browserOnline(); };
        fallbacks.shareLink = [](const std::string&, const std::string&, const std::string& link) {
            eng::Device::openURL(host::facebookSharerUrl(link));
        };
        setPlatformFallbacks(std::move(fallbacks));
    }

    void drawFrame(eng::Scene* scene) {
        if (renderer_ && core_.drawFrame(*renderer_, scene)) drewFrame_ = true;
    }

    // The canvas's size in CSS pixels: the viewport, or window=WxH.
    eng::Size canvasCssSize() const {
        if (options_.windowWidth > 0) return eng::Size(float(options_.windowWidth), float(options_.windowHeight));
        const eng::Size css = web::viewportCssPixels();
        return eng::Size(std::max(1.0f, std::floor(css.width)), std::max(1.0f, std::floor(css.height)));
    }

    static web::Backing backingFor(eng::Size css) {
        return web::backingSize(css, web::devicePixelRatio(),
                                eng::Size(AppDelegate::DESIGN_WIDTH, AppDelegate::DESIGN_HEIGHT));
    }

    // The canvas keeps filling the viewport when it changes (a rotation, a resized window, the
    // address bar sliding away, a zoom that changes the pixel ratio); with window=WxH it keeps
    // that size.
    void followViewport() {
        const eng::Size css = canvasCssSize();
        const web::Backing backing = backingFor(css);
        int cw = 0, ch = 0;
        SDL_GetWindowSize(window_, &cw, &ch);
        if (backing.width != cw || backing.height != ch) SDL_SetWindowSize(window_, backing.width, backing.height);
        if (css.width != cssSize_.width || css.height != cssSize_.height) {
            emscripten_set_element_css_size("#canvas", css.width, css.height);
            cssSize_ = css;
        }
    }

    bool testMode() const { return web::playsOnTemporaryStore(options_); }

    void followOutputSize() {
        if (output_.follow(sdlRenderer_)) core_.resize(eng::Size(float(output_.width()), float(output_.height())));
    }

    // ---- events -----------------------------------------------------------------------------

    void pumpEvents() {
        SDL_Event e;
        while (SDL_PollEvent(&e)) handle(e);
    }

    void handle(const SDL_Event& e) {
        switch (e.type) {
            case SDL_KEYDOWN:
            case SDL_KEYUP: keyEvent(e.key); break;
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
                mouseHeld_ = true;
                core_.touch(Phase::Began, 0, cssToCanvas(float(e.button.x), float(e.button.y)));
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which == SDL_TOUCH_MOUSEID || !mouseHeld_) break;
                core_.touch(Phase::Moved, 0, cssToCanvas(float(e.motion.x), float(e.motion.y)));
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || !mouseHeld_) break;
                mouseHeld_ = false;
                core_.touch(Phase::Ended, 0, cssToCanvas(float(e.button.x), float(e.button.y)));
                break;
            case SDL_FINGERDOWN:
                core_.touch(Phase::Began, fingers_.id(e.tfinger.fingerId, true), fingerToCanvas(e.tfinger));
                break;
            case SDL_FINGERMOTION: {
                const int id = fingers_.id(e.tfinger.fingerId, false);
                if (id > 0) core_.touch(Phase::Moved, id, fingerToCanvas(e.tfinger));
                break;
            }
            case SDL_FINGERUP: {
                const int id = fingers_.id(e.tfinger.fingerId, false);
                if (id <= 0) break;
                fingers_.lift(e.tfinger.fingerId);
                core_.touch(Phase::Ended, id, fingerToCanvas(e.tfinger));
                break;
            }
            default: break;
        }
    }

    void keyEvent(const SDL_KeyboardEvent& k) {
        if (k.repeat) return;
        const bool down = k.type == SDL_KEYDOWN;
        const SDL_Keycode sym = k.keysym.sym;
        if (sym == SDLK_LEFT || sym == SDLK_a) leftHeld_ = down;
        if (sym == SDLK_RIGHT || sym == SDLK_d) rightHeld_ = down;
        const eng::KeyCode code = host::keyFromSdl(sym);
        if (code != eng::KeyCode::None) core_.key(code, down);
    }

    // SDL reports mouse positions in CSS pixels of the canvas; the drawing surface is in device
    // pixels.
    eng::Vec2 cssToCanvas(float x, float y) const {
        output_.fromWindow(window_, x, y);
        return core_.surfaceToCanvas(eng::Vec2(x, y));
    }

    // Finger positions come normalised to the canvas (0..1).
    eng::Vec2 fingerToCanvas(const SDL_TouchFingerEvent& f) const {
        return core_.surfaceToCanvas(eng::Vec2(f.x * float(output_.width()), f.y * float(output_.height())));
    }

    // One reading per frame, as a phone's sensor reports: the device's own tilt where it has
    // one, plus the arrow keys' eased stand-in (or the bot's tilt with autoplay).
    void sendTilt(float dt, double timestamp) {
        keyTilt_ = host::easeTowards(keyTilt_, host::keyTiltTarget(leftHeld_, rightHeld_), dt);
        eng::Acceleration a;
        if (autoplay_) {
            a.x = autoplay_->tilt();
            a.z = -1;
        } else {
            const double device = haveMotion_ ? motion_.x : 0.0;
            a.x = std::clamp(double(keyTilt_) + device, double(-kMaxTiltG), double(kMaxTiltG));
            a.y = haveMotion_ ? motion_.y : 0.0;
            a.z = haveMotion_ ? motion_.z : -1.0;  // lying flat, face up
        }
        a.timestamp = timestamp;
        lastTiltX_ = a.x;
        core_.tilt(a);
    }

    host::Options options_;
    host::HostCore core_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* sdlRenderer_ = nullptr;
    std::unique_ptr<eng::Renderer> renderer_;
    host::RealClock clock_;
    std::unique_ptr<host::Autoplay> autoplay_;
    bool storageLoaded_ = false, persistent_ = false, launched_ = false;
    bool stopped_ = false, hidden_ = false;
    web::WakeLock wakeLock_;
    eng::Size cssSize_;  // the canvas's CSS size as last set
    bool drewFrame_ = false, firstFrameShown_ = false;
    host::RendererOutput output_;  // the drawing buffer, device pixels
    bool mouseHeld_ = false;
    host::FingerIds fingers_;
    bool leftHeld_ = false, rightHeld_ = false;
    float keyTilt_ = 0;  // g
    web::MotionSign motionSign_ = web::MotionSign::W3C;
    eng::Acceleration motion_;  // the latest good device reading, g
    bool haveMotion_ = false, motionDropLogged_ = false;
    double lastTiltX_ = 0;  // g, as last reported to the game
};

Page* g_page = nullptr;  // lives as long as the page

void tickPage() { g_page->tick(); }

// The store the game plays on: a temporary one for a page in test mode; else the site's, once
// no other tab plays on it.
void mountStore(const host::Options& options) {
    auto ready = [](bool persistent, std::vector<eng::Settings::Entry> stored) {
        g_page->storageReady(persistent, std::move(stored));
    };
    if (web::playsOnTemporaryStore(options)) {
        web::showTestMode();
        eng::BrowserStorage::mountInMemory(kDataDir, ready);
        return;
    }
    web::whenThisTabPlays([ready] { eng::BrowserStorage::mount(kDataDir, ready); });
}

}  // namespace

extern "C" {
void tc_page_link_js();  // web/library_page.js
EMSCRIPTEN_KEEPALIVE void tc_page_motion(double x, double y, double z) {
    if (g_page) g_page->motion(x, y, z);
}
EMSCRIPTEN_KEEPALIVE void tc_page_visibility(int hidden) {
    if (g_page) g_page->visibility(hidden != 0);
}
EMSCRIPTEN_KEEPALIVE void tc_page_stop() {
    if (g_page) g_page->stop();
}
// A JSON line of the page's state, for tests and benchmarks (Module.ccall('tc_page_status', ...)).
EMSCRIPTEN_KEEPALIVE const char* tc_page_status() {
    static std::string text;
    text = g_page ? g_page->status() : "{}";
    return text.c_str();
}
// A stored setting as text ("" when never written), for tests.
EMSCRIPTEN_KEEPALIVE const char* tc_page_setting(const char* key) {
    static std::string text;
    text = key && eng::Settings::hasKey(key) ? eng::Settings::getString(key) : "";
    return text.c_str();
}
}

int main() {
    tc_page_link_js();
    std::vector<std::string> warnings;
    host::Options options = web::optionsFromQuery(web::pageQuery(), warnings);
    for (const std::string& w : warnings) web::consoleWarn("page: " + w);
    options.dataDir = kDataDir;
    options.mediaDir = kMediaDir;

    g_page = new Page(options);
    if (!g_page->open()) {
        web::consoleWarn("page: the game cannot start in this browser");
        return 1;
    }
    mountStore(options);
    // The browser's animation frame drives the loop; main returns and the page lives on.
    emscripten_set_main_loop(tickPage, 0, 0);
    return 0;
}
