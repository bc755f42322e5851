#pragma once
// What the window needs from the system libraries beneath SDL that SDL does not tell: whether a
// window manager will honour a fullscreen request (X11), a window mapped without waiting for the
// window manager (X11), and quiet from ALSA while the audio device is looked for. Each is a no-op where the library is not there. Game thread only.
struct SDL_Window;

namespace desktop {

// True unless the window is on an X display where no window manager announces fullscreen
// support (EWMH _NET_WM_STATE_FULLSCREEN): there a fullscreen request is never carried out, and
// the window must cover the screen itself. Other video drivers answer true.
bool windowManagerDoesFullscreen(SDL_Window* window);

// On X: asks for the hidden window to be mapped (raised, as SDL maps it) and returns at once,
// true. Under a window manager the map becomes the manager's to carry out, whenever it does;
// SDL learns of it from the server's MapNotify as of any map. False on other video drivers
// (nothing done: SDL_ShowWindow shows the window there).
bool requestMap(SDL_Window* window);
// On X: whether the server has the window mapped now (one round trip). True on other drivers.
bool windowMapped(SDL_Window* window);

// While alive, ALSA's own error lines (a machine without a sound card prints about ten on the
// first open) are not written to stderr; SDL's error text still says why the open failed.
class QuietAlsa {
public:
    QuietAlsa();
    ~QuietAlsa();
    QuietAlsa(const QuietAlsa&) = delete;
    QuietAlsa& operator=(const QuietAlsa&) = delete;
};

}  // namespace desktop
