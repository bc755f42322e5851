#include "desktop/SystemLibraries.h"

#include <SDL.h>
#include <SDL_syswm.h>

#ifdef TC_HAVE_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif
#ifdef TC_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif

namespace desktop {

bool windowManagerDoesFullscreen(SDL_Window* window) {
#if defined(TC_HAVE_X11) && defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
    Display* display = info.info.x11.display;
    const Window root = DefaultRootWindow(display);
    // A running EWMH window manager names its check window on the root and lists what it supports.
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    const Atom supported = XInternAtom(display, "_NET_SUPPORTED", True);
    const Atom fullscreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", True);
    if (check == None || supported == None || fullscreen == None) return false;

    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool managed = XGetWindowProperty(display, root, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                                      &data) == Success &&
                   type == XA_WINDOW && count == 1;
    if (data) XFree(data);
    if (!managed) return false;

    bool found = false;
    data = nullptr;
    if (XGetWindowProperty(display, root, supported, 0, 4096, False, XA_ATOM, &type, &format, &count, &after, &data) ==
            Success &&
        type == XA_ATOM && format == 32) {
        const Atom* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < count && !found; ++i) found = atoms[i] == fullscreen;
    }
    if (data) XFree(data);
    return found;
#else
    (void)window;
    return true;
#endif
}

#if defined(TC_HAVE_X11) && defined(SDL_VIDEO_DRIVER_X11)
namespace {
bool x11Window(SDL_Window* window, Display** display, Window* xwindow) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    *display = info.info.x11.display;
    *xwindow = info.info.x11.window;
    return true;
}
}  // namespace

bool requestMap(SDL_Window* window) {
    Display* display = nullptr;
    Window xwindow = 0;
    if (!x11Window(window, &display, &xwindow)) return false;
    XMapRaised(display, xwindow);
    XFlush(display);
    return true;
}

bool windowMapped(SDL_Window* window) {
    Display* display = nullptr;
    Window xwindow = 0;
    if (!x11Window(window, &display, &xwindow)) return true;
    XWindowAttributes attributes;
    // IsUnviewable (mapped inside a frame not yet mapped) counts as mapped, as it does for SDL.
    return XGetWindowAttributes(display, xwindow, &attributes) != 0 && attributes.map_state != IsUnmapped;
}
#else
bool requestMap(SDL_Window*) { return false; }
bool windowMapped(SDL_Window*) { return true; }
#endif

#ifdef TC_HAVE_ALSA
namespace {
void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}
}  // namespace
QuietAlsa::QuietAlsa() { snd_lib_error_set_handler(ignoreAlsaError); }
QuietAlsa::~QuietAlsa() { snd_lib_error_set_handler(nullptr); }
#else
QuietAlsa::QuietAlsa() = default;
QuietAlsa::~QuietAlsa() = default;
#endif

}  // namespace desktop
