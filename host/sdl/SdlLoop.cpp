/*
 * Paces the front end on the calling thread: each pass takes events, runs one frame and sleeps off
 * what remains of the refresh.
 */
#include "host/sdl/SdlLoop.h"

#include <SDL.h>

namespace host {

namespace {

constexpr int kBackgroundWaitMs = 250;
constexpr double kFallbackFrameSeconds = 1.0 / 60;  // when the display's rate is unknown

double refreshSeconds(SDL_Window* window) {
    SDL_DisplayMode mode;
    const int display = window ? SDL_GetWindowDisplayIndex(window) : 0;
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0)
        return 1.0 / mode.refresh_rate;
    return kFallbackFrameSeconds;
}

}  // namespace

AppResult runSdlLoop(SdlFrontEnd& frontEnd, const std::function<void()>& betweenFrames) {
    HostCore& core = frontEnd.core();
    while (true) {
        // Read before the events, so a pass that began by waiting skips the sleep below even if
        // the app has just come back.
        const bool away = core.inBackground();
        AppResult result = away ? frontEnd.waitEvents(kBackgroundWaitMs) : frontEnd.pumpEvents();
        if (result != AppResult::Continue) return result;
        const double start = SdlFrontEnd::secondsNow();
        result = frontEnd.frame(start);
        // Also runs on the pass whose frame ends the loop, but not when the events end it.
        if (betweenFrames) betweenFrames();
        if (result != AppResult::Continue) return result;
        if (away || core.inBackground()) continue;
        // With working vsync the present already waited; otherwise sleep out the refresh.
        const double left = refreshSeconds(frontEnd.window()) - (SdlFrontEnd::secondsNow() - start);
        // At 60 Hz a 5 ms pass leaves 11.7 ms and sleeps 10; the spare millisecond allows for
        // SDL_Delay waking late.
        if (left > 0.002) SDL_Delay(Uint32((left - 0.001) * 1000));
    }
}

}  // namespace host
