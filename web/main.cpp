// The browser page's main: the game in a canvas, its frames on the browser's animation frame,
// the SDL driver over the shared front end (host/sdl/).
//
// Start: the address's query string gives the options (the window's flags); the canvas, the
// renderer (WebGL, else software) and the mixer are made; the store is loaded from IndexedDB once
// this tab may play on it (web/page/tabs.js), or made in memory for a page in test mode; then, at
// the first animation frame after that, the host core launches the game. The media the first
// frame does not need arrive after it (web/Streaming.h). Each frame: the front
// end reads SDL's queued events (touches, mouse, keys) and steps one frame of real time. The
// page's own quirks: the canvas follows the viewport, device motion is the device's
// accelerometer, a hidden tab is the phone's background, the controls hint shows where there is
// a fine pointer (a desktop browser, not a touch device), and the host's preferences live in the
// page's local storage.
//
// Lifetime: the page object is made by main() and lives as long as the page (the browser keeps
// calling it after main returns). Thread: the page's only thread, which is the game thread.
#include <SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "engine/base/Log.h"
#include "engine/platform/Application.h"
#include "engine/scene/Director.h"
#include "engine/storage/BrowserStorage.h"
#include "engine/storage/Settings.h"
#include "framework/LayerAll.h"
#include "game/Ball.h"
#include "game/Scene_MainGame.h"
#include "host/Autoplay.h"
#include "host/HostCore.h"
#include "host/SharerLink.h"
#include "host/TestAdNetworks.h"
#include "host/sdl/SdlFrontEnd.h"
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

double secondsNow() { return emscripten_get_now() / 1000.0; }

// The host's preferences in the page's local storage (kept per site, as the store is).
EM_JS(char*, tc_js_read_host_preferences, (), {
    try {
        var text = window.localStorage.getItem('tavrilo-candy-host-preferences');
        return text === null ? 0 : allocateUTF8(text);
    } catch (e) {
        return 0;
    }
});
EM_JS(int, tc_js_write_host_preferences, (const char* text), {
    try {
        window.localStorage.setItem('tavrilo-candy-host-preferences', UTF8ToString(text));
        return 1;
    } catch (e) {
        return 0;
    }
});
// A desktop browser: its main pointer is fine (a mouse), so there is a keyboard to hint at.
EM_JS(int, tc_js_fine_pointer, (), {
    return (window.matchMedia && window.matchMedia('(pointer: fine)').matches) ? 1 : 0;
});

host::HostPreferences::Store pageStore() {
    host::HostPreferences::Store store;
    store.read = [](std::string& text) {
        char* stored = tc_js_read_host_preferences();
        if (!stored) return false;
        text = stored;
        std::free(stored);
        return true;
    };
    store.write = [](const std::string& text) { return tc_js_write_host_preferences(text.c_str()) != 0; };
    return store;
}

class Page {
public:
    explicit Page(const host::Options& options) : options_(options), core_(options_), frontEnd_(core_, quirks()) {}

    bool open() {
        if (!frontEnd_.startVideo()) return false;
        frontEnd_.prepareFrameBuffer();
        // The canvas fills the viewport (or takes window=WxH, in CSS pixels), drawn at the
        // device's pixel density up to a cap (web/CanvasSize.h: one for WebGL, a lower one for
        // the software renderer). SDL's window units are the drawing buffer's pixels, for the
        // WebGL and the software renderer alike (so the software path draws the whole canvas and
        // taps map as on the GL path); the page sets the canvas's CSS size itself.
        const eng::Size css = canvasCssSize();
        const web::Backing backing = backingFor(css);
        SDL_Window* window = SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, backing.width,
                                              backing.height, 0);
        if (!window) {
            ENG_LOGE(kTag, "cannot make a %dx%d canvas: %s", backing.width, backing.height, SDL_GetError());
            return false;
        }
        emscripten_set_element_css_size("#canvas", css.width, css.height);
        cssSize_ = css;
        if (!frontEnd_.attach(window)) return false;
        // Without WebGL the buffer is sized for the software renderer before the game's frame is
        // fixed at launch (its size then stays the frame's for good).
        SDL_RendererInfo info;
        software_ = SDL_GetRendererInfo(frontEnd_.sdlRenderer(), &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
        followViewport();
        frontEnd_.installAudio(web::streamingAudio);
        web::announceStreamedFiles(kMediaDir);
        core_.setPreferenceStore(pageStore());
        core_.showControlsHint(tc_js_fine_pointer() != 0, false);  // F11 and Ctrl+Q are the browser's
        motionSign_ = web::iosMotionSign() ? web::MotionSign::IosSafari : web::MotionSign::W3C;
        web::installPageListeners();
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
        if (launched_) frontEnd_.enterBackground();
        eng::BrowserStorage::stop();
        wakeLock_.follow(false, true);
    }

    void tick() {
        if (!storageLoaded_ || stopped_) return;
        if (!launched_ && !launch()) {
            emscripten_cancel_main_loop();
            return;
        }
        host::AppResult result = frontEnd_.pumpEvents();
        wakeLock_.follow(!hidden_, core_.paused());
        followViewport();
        if (result == host::AppResult::Continue) result = frontEnd_.frame(secondsNow());
        if (!firstFrameShown_ && eng::Director::getInstance()->getFrameCount() > 0) {
            firstFrameShown_ = true;
            web::firstFrameDrawn();
        }
        // A page cannot close itself (Ctrl+Q is the browser's own key and never reaches it);
        // --quit-after ends the frames and the page stays as it is.
        if (result != host::AppResult::Continue) {
            eng::Director* director = eng::Director::getInstance();
            if (host::Autoplay* bot = core_.autoplay()) bot->finish(director->getTotalTime());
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
        core_.setDeviceTilt(a);
    }

    void visibility(bool hidden) {
        hidden_ = hidden;
        if (!launched_ || stopped_) return;
        wakeLock_.follow(!hidden, core_.paused());
        if (hidden) frontEnd_.enterBackground();
        else frontEnd_.enterForeground();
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
        const host::Autoplay* bot = core_.autoplay();
        std::snprintf(text, sizeof text,
                      "{\"launched\":%s,\"persistent\":%s,\"frames\":%u,\"time\":%.3f,\"background\":%s,"
                      "\"tilt\":%.4f,\"ballX\":%s,\"runs\":%d,\"best\":%d,\"syncs\":%d,\"heapBytes\":%u,"
                      "\"testMode\":%s,\"stopped\":%s,\"awake\":%s,\"backing\":[%d,%d],\"music\":%s}",
                      launched_ ? "true" : "false", persistent_ && eng::BrowserStorage::persistent() ? "true" : "false",
                      director ? director->getFrameCount() : 0u, director ? director->getTotalTime() : 0.0,
                      core_.inBackground() ? "true" : "false", core_.lastTilt().x, ball, bot ? bot->runs() : 0,
                      bot ? bot->best() : 0, eng::BrowserStorage::completedWrites(),
                      unsigned(EM_ASM_INT({ return HEAP8.length; })), testMode() ? "true" : "false",
                      stopped_ ? "true" : "false", wakeLock_.wanted() ? "true" : "false", frontEnd_.output().width(),
                      frontEnd_.output().height(), launched_ && SE_Manager::isBackgroundMusicPlaying() ? "true" : "false");
        return text;
    }

private:
    host::SdlFrontEnd::Quirks quirks() {
        host::SdlFrontEnd::Quirks q;
        q.tag = kTag;
        q.focusCounts = false;  // a page in another window plays on; a hidden tab is the background
        q.quits = false;
        return q;
    }

    bool launch() {
        launched_ = true;
        if (frontEnd_.launch(services()) != host::AppResult::Continue) return false;
        if (persistent_) eng::BrowserStorage::keepSynced();
        // The browser's switch for test ads is the query item, not the command line's flag.
        if (host::TestAdNetworks* ads = core_.testAds()) {
            ads->card().setFooter("Not a real ad.\nOpen the page with ?ads=none to switch test ads off.");
        }
        return true;
    }

    // The platform's services in a browser: connectivity from the browser, links in a new tab,
    // sharing through the web sharer in a new tab.
    static eng::PlatformServices services() {
        eng::PlatformServices services;
        services.isInternetAvailable = [] { return web::browserOnline(); };
        services.openLink = [](const std::string& url) { return web::openInNewTab(url); };
        services.shareLink = [](const std::string&, const std::string&, const std::string& link) {
            eng::Device::openURL(host::facebookSharerUrl(link));
        };
        return services;
    }

    // The canvas's size in CSS pixels: the viewport, or window=WxH.
    eng::Size canvasCssSize() const {
        if (options_.windowWidth > 0) return eng::Size(float(options_.windowWidth), float(options_.windowHeight));
        const eng::Size css = web::viewportCssPixels();
        return eng::Size(std::max(1.0f, std::floor(css.width)), std::max(1.0f, std::floor(css.height)));
    }

    web::Backing backingFor(eng::Size css) const {
        const eng::Size design(AppDelegate::DESIGN_WIDTH, AppDelegate::DESIGN_HEIGHT);
        if (software_)
            return web::softwareBackingSize(css, web::devicePixelRatio(), design, AppDelegate::policyForFrame(css));
        return web::backingSize(css, web::devicePixelRatio(), design);
    }

    // The canvas keeps filling the viewport when it changes (a rotation, a resized window, the
    // address bar sliding away, a zoom that changes the pixel ratio); with window=WxH it keeps
    // that size.
    void followViewport() {
        const eng::Size css = canvasCssSize();
        const web::Backing backing = backingFor(css);
        int cw = 0, ch = 0;
        SDL_GetWindowSize(frontEnd_.window(), &cw, &ch);
        if (backing.width != cw || backing.height != ch) SDL_SetWindowSize(frontEnd_.window(), backing.width, backing.height);
        if (css.width != cssSize_.width || css.height != cssSize_.height) {
            emscripten_set_element_css_size("#canvas", css.width, css.height);
            cssSize_ = css;
        }
    }

    bool testMode() const { return web::playsOnTemporaryStore(options_); }

    host::Options options_;
    host::HostCore core_;
    host::SdlFrontEnd frontEnd_;
    bool storageLoaded_ = false, persistent_ = false, launched_ = false;
    bool firstFrameShown_ = false;
    bool stopped_ = false, hidden_ = false;
    bool software_ = false;  // SDL draws in software (no WebGL): the buffer follows web/CanvasSize.h's rule for it
    web::WakeLock wakeLock_;
    eng::Size cssSize_;  // the canvas's CSS size as last set
    web::MotionSign motionSign_ = web::MotionSign::W3C;
    bool motionDropLogged_ = false;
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
