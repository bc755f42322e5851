#include "desktop/Window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>

#include "desktop/DesktopServices.h"
#include "desktop/SystemLibraries.h"
#include "engine/base/Log.h"
#include "host/sdl/SdlFrontEnd.h"
#include "host/sdl/SdlLoop.h"

namespace desktop {

namespace {

constexpr const char* kTag = "window";
// How long a new window waits at most for its window manager to report the decorations it added
// (only when a window manager runs; it usually answers within a few milliseconds, but a busy
// machine can take far longer, and a default window placed without them may hang off screen).
constexpr Uint32 kBordersWaitMs = 2000;
// How long the start waits at most for a window manager to map the new window. SDL 2.26's
// SDL_ShowWindow maps it and then waits for the server's MapNotify with no time limit; under a
// window manager that takes the map request and never carries it out, that wait never ends (and
// SIGTERM, which SDL turns into a quit event, is never read). openbox maps a window within
// milliseconds; the limit leaves a loaded machine a wide margin.
constexpr Uint32 kMapWaitMs = 5000;

class WindowDriver {
public:
    WindowDriver(host::HostCore& core, const host::Options& options)
        : options_(options), frontEnd_(core, quirks()) {}

    int run() {
        // Before any window: a second game on this data folder shows only its message.
        if (!frontEnd_.core().openStore()) {
            tellFolderInUse();
            return host::exitCode(host::AppResult::FolderInUse);
        }
        if (!frontEnd_.startVideo()) return 1;
        frontEnd_.prepareFrameBuffer();
        if (!createWindow()) return createExitCode_;
        if (!frontEnd_.attach(window_)) return 1;
        if (!showWindow()) return 0;  // a quit (SIGTERM) came while the window was not there yet
        {
            QuietAlsa quiet;
            frontEnd_.installAudio();
        }
        frontEnd_.core().showControlsHint(true);
        const host::AppResult launched = frontEnd_.launch(desktopServices());
        if (launched != host::AppResult::Continue) return host::exitCode(launched);
        return host::exitCode(host::runSdlLoop(frontEnd_));
    }

private:
    // Another game plays on this data folder: the player reads why in a box of its own (no game
    // window opens), and it is said on stderr too.
    void tellFolderInUse() {
        const host::HostMessage message = host::folderInUseMessage(frontEnd_.core().dataFolder());
        std::fprintf(stderr, "tavrilo-candy: %s: %s\n", message.title.c_str(), message.text.c_str());
        if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, message.title.c_str(), message.text.c_str(), nullptr) != 0) {
            ENG_LOGW(kTag, "no message box: %s", SDL_GetError());
        }
    }

    host::SdlFrontEnd::Quirks quirks() {
        host::SdlFrontEnd::Quirks q;
        q.tag = kTag;
        q.focusCounts = true;  // a desktop game pauses when the player turns to another window
        q.toggleFullscreen = [this] { toggleFullscreen(); };
        q.ownEvent = [this](const SDL_Event& e) {
            if (mapAskedAt_ != 0 && e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SHOWN) {
                ENG_LOGI(kTag, "the window manager showed the window %.1f s after it was asked to",
                         double(SDL_GetTicks() - mapAskedAt_) / 1000);
                mapAskedAt_ = 0;
            }
            return false;
        };
        return q;
    }

    // The window, hidden until it has its size and place: --window WxH as given (centred), else
    // the largest window of the default shape that fits the display's usable area with its
    // decorations, fully on screen (see showWindow).
    bool createWindow() {
        ScreenRect place{int(SDL_WINDOWPOS_CENTERED), int(SDL_WINDOWPOS_CENTERED), options_.windowWidth,
                         options_.windowHeight};
        SDL_Rect bounds;
        // --window names a size in pixels: one larger than the display it opens on (display 0,
        // where a centred window goes) would hang off screen and cost its pixels' memory for
        // nothing, so it is refused as a bad value is.
        if (options_.windowWidth > 0 && SDL_GetDisplayBounds(0, &bounds) == 0 && bounds.w > 0 && bounds.h > 0 &&
            (options_.windowWidth > bounds.w || options_.windowHeight > bounds.h)) {
            std::fprintf(stderr, "tavrilo-candy: --window %dx%d is larger than the display (%dx%d)\n",
                         options_.windowWidth, options_.windowHeight, bounds.w, bounds.h);
            createExitCode_ = 2;
            return false;
        }
        if (options_.windowWidth <= 0) {
            place.w = kDefaultWindowWidth;
            place.h = kDefaultWindowHeight;
            if (SDL_GetDisplayUsableBounds(0, &bounds) == 0 && bounds.w > 0 && bounds.h > 0) {
                usable_ = ScreenRect{bounds.x, bounds.y, bounds.w, bounds.h};
                place = fitDefaultWindow(usable_, WindowBorders());
            }
        }
        const Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
        window_ = SDL_CreateWindow("", place.x, place.y, place.w, place.h, flags);
        if (!window_) {
            // No visual with the frame buffer the application asked for: SDL's defaults.
            ENG_LOGW(kTag, "no %dx%d window with the requested frame buffer (%s); trying SDL's defaults", place.w,
                     place.h, SDL_GetError());
            SDL_GL_ResetAttributes();
            window_ = SDL_CreateWindow("", place.x, place.y, place.w, place.h, flags);
        }
        if (!window_) {
            ENG_LOGE(kTag, "cannot open a %dx%d window: %s", place.w, place.h, SDL_GetError());
            return false;
        }
        return true;
    }

    // Shows the window, after its renderer exists (an OpenGL renderer may make the window anew).
    // On X the window is mapped here and SDL_ShowWindow is called only once the server has it
    // mapped (SDL then skips its own map and its unbounded wait; without a window manager the map
    // is done at the first look, so SDL still gives the window the focus as before). A window
    // manager that has not mapped it within kMapWaitMs gets one warning and the game plays on:
    // SDL shows the window when the manager's map arrives (see quirks). False when a quit came
    // during the wait.
    // With a window manager the decorations are known once it has framed the window; the default
    // window then shrinks or moves so that, framed, it still fits.
    bool showWindow() {
        managedFullscreen_ = windowManagerDoesFullscreen(window_);
        if (requestMap(window_)) {
            const Uint32 asked = SDL_GetTicks();
            while (!windowMapped(window_)) {
                SDL_PumpEvents();  // also turns a SIGTERM into SDL_QUIT
                if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT) > 0) return false;
                if (SDL_GetTicks() - asked >= kMapWaitMs) {
                    ENG_LOGW(kTag, "the window manager has not shown the window %.0f s after it was asked to; "
                             "playing on, the window appears when it does", kMapWaitMs / 1000.0);
                    mapAskedAt_ = asked != 0 ? asked : 1;
                    return true;
                }
                SDL_Delay(5);
            }
        }
        SDL_ShowWindow(window_);
        if (usable_.w <= 0 || !managedFullscreen_) return true;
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
        return true;
    }

    // F11. A window manager makes the window fullscreen, and back; a window that was maximised
    // before is maximised again (leaving fullscreen restores the size from before maximising).
    // Without a window manager nobody would, so the window covers its display itself (no
    // decorations to hide there) and goes back where it was.
    void toggleFullscreen() {
        const Uint32 flags = SDL_GetWindowFlags(window_);
        if (managedFullscreen_) {
            if (flags & SDL_WINDOW_FULLSCREEN_DESKTOP) {
                SDL_SetWindowFullscreen(window_, 0);
                if (maximisedBefore_) SDL_MaximizeWindow(window_);
            } else {
                maximisedBefore_ = (flags & SDL_WINDOW_MAXIMIZED) != 0;
                SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
            }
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

    const host::Options& options_;
    host::SdlFrontEnd frontEnd_;
    SDL_Window* window_ = nullptr;    // the front end's once attached
    bool managedFullscreen_ = true;   // a window manager carries out fullscreen requests
    bool maximisedBefore_ = false;    // the window was maximised when it went fullscreen
    bool coversScreen_ = false;       // without one: the window covers its display (F11)
    int createExitCode_ = 1;          // when no window opens: 2 for a --window it refused
    Uint32 mapAskedAt_ = 0;           // SDL ticks of the map a window manager has not carried out yet
    ScreenRect restore_;              // where it was before, screen points
    ScreenRect usable_;               // the display's usable area, when the default size is fitted to it
};

}  // namespace

ScreenRect fitDefaultWindow(const ScreenRect& usable, const WindowBorders& borders) {
    // 540 x 960 is 60 steps of 9 x 16.
    constexpr int kStepW = host::kPhoneShapeWidth, kStepH = host::kPhoneShapeHeight;
    constexpr int kMaxSteps = kDefaultWindowWidth / kStepW;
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
    WindowDriver driver(host, options);
    return driver.run();
}

}  // namespace desktop
