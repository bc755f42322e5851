// The game on a phone: the entry SDL's Java half calls. SDLActivity loads this library (its
// JNI_OnLoad keeps the VM and makes the application object, jni/NativeEntry.cpp), then starts its
// "SDLThread", which looks up SDL_main here and calls it with the activity's arguments. That thread
// is the game thread from then on: it runs the same SDL front end as the desktop window
// (host/sdl/), over the same host core, until the app is told to quit.
//
// On Android SDL_main.h turns this file's main into SDL_main itself; elsewhere (the desktop JVM
// tests load this library as a phone would) it is asked to, so the library exports the same entry.
#ifndef __ANDROID__
#define SDL_MAIN_NEEDED
#endif
#include <SDL.h>
#include <SDL_main.h>

#include <string>

#include "engine/base/Log.h"
#include "engine/platform/PlatformServices.h"
#include "host/HostCore.h"
#include "host/Options.h"
#include "host/sdl/SdlFrontEnd.h"
#include "host/sdl/SdlLoop.h"

namespace {

constexpr const char* kTag = "android";

// Before SDL starts: the phone's own ways, which SDL reads at start-up or on each event.
void setPhoneHints() {
    SDL_SetHint(SDL_HINT_ORIENTATIONS, "Portrait");
    // The accelerometer is the device's sensor (SDL_SENSORUPDATE), not a joystick too.
    SDL_SetHint(SDL_HINT_ACCELEROMETER_AS_JOYSTICK, "0");
    // The back key is the game's (the menu closes its panels with it), not the activity's, which
    // would finish.
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
}

// Where the platform keeps the settings and the media, unless the activity's arguments say.
void choosePlatformFolders(host::Options& options) {
#ifdef __ANDROID__
    // Internal storage: private to the app, kept across updates, removed with the app.
    const char* internal = SDL_AndroidGetInternalStoragePath();
    if (internal && options.dataDir.empty()) options.dataDir = internal;
    // The media as files: the activity unpacks the APK's assets there before SDL_main runs.
    if (internal && options.mediaDir.empty()) options.mediaDir = std::string(internal) + "/media";
#else
    (void)options;  // the desktop's defaults (host/HostCore.cpp, eng::Files)
#endif
}

// The phone's services: links through the system (an intent on Android). Connectivity and
// sharing are the Java side's; a message box would block this thread, so the core's in-frame
// panel shows messages.
eng::PlatformServices phoneServices() {
    eng::PlatformServices services;
    services.openLink = [](const std::string& url) {
        if (SDL_OpenURL(url.c_str()) == 0) return true;
        ENG_LOGW(kTag, "cannot open the link: %s", SDL_GetError());
        return false;
    };
    return services;
}

host::SdlFrontEnd::Quirks phoneQuirks() {
    host::SdlFrontEnd::Quirks q;
    q.tag = kTag;
    q.focusCounts = false;  // the system says when the app goes away (SDL_APP_WILLENTERBACKGROUND)
    q.quits = true;         // SDL_QUIT / SDL_APP_TERMINATING: the activity is going
    return q;                // no fullscreen to toggle: the window is the whole screen
}

// The screen's size in pixels (the window covers it).
SDL_Window* createScreenWindow() {
    SDL_DisplayMode mode;
    int w = 0, h = 0;
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
        w = mode.w;
        h = mode.h;
    }
    SDL_Window* window = SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, w, h,
                                          SDL_WINDOW_FULLSCREEN | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window) ENG_LOGE(kTag, "cannot open the screen's window (%dx%d): %s", w, h, SDL_GetError());
    return window;
}

int runGame(host::HostCore& core) {
    host::SdlFrontEnd frontEnd(core, phoneQuirks());
    if (!frontEnd.startVideo()) return 1;
    frontEnd.prepareFrameBuffer();
    SDL_Window* window = createScreenWindow();
    if (!window || !frontEnd.attach(window)) return 1;
    frontEnd.installAudio();
    const host::AppResult launched = frontEnd.launch(phoneServices());
    if (launched != host::AppResult::Continue) return host::exitCode(launched);
    return host::exitCode(host::runSdlLoop(frontEnd));
}

}  // namespace

// argv: SDL's "app_process", then SDLActivity.getArguments().
int main(int argc, char* argv[]) {
    setPhoneHints();
    host::Options options;
    std::string error;
    // A flag that means nothing on a phone is refused by name, never ignored.
    if (!host::parseOptionsFor(host::kPhone, argc, argv, options, error)) {
        ENG_LOGE(kTag, "%s", error.c_str());
        return 2;
    }
    // The ad SDKs are the Java side's own: no test-mode stand-in unless asked for.
    if (options.ads == host::Options::Ads::HostDefault) options.ads = host::Options::Ads::None;
    choosePlatformFolders(options);
    int code = 0;
    {
        // Adopts the application object JNI_OnLoad made.
        host::HostCore core(options);
        code = runGame(core);  // the front end is gone (window, renderer, mixer) before the core quits
        core.quit();           // scenes, downloads (cancelled), settings store
    }
    ENG_LOGI(kTag, "SDL_main returns %d", code);
    return code;
}
