#pragma once
// The desktop game window: the SDL driver over the shared front end (host/sdl/) with the desktop's
// own quirks: the window's default size and place on the screen, fullscreen (F11) with and
// without a window manager, the machine's sound device, the desktop's services. Game thread only
// (the thread that calls runWindowed).
#include "host/HostCore.h"
#include "host/Options.h"

namespace desktop {

// Opens the window, launches the host with the drawable size in pixels and runs frames until the
// window is closed, Ctrl+Q, or --quit-after. Returns the process exit code: 0 after a normal end,
// 1 when the window or the launch failed.
int runWindowed(host::HostCore& host, const host::Options& options);

// ---- pieces of the window's handling, kept here so they can be checked on their own ----

// The default window's shape and largest size, screen points (the phone's portrait 9:16).
constexpr int kDefaultWindowWidth = 540, kDefaultWindowHeight = 960;

struct ScreenRect {
    int x = 0, y = 0, w = 0, h = 0;  // screen points
    bool operator==(const ScreenRect& o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
};
// A window manager's decorations around the client area, screen points.
struct WindowBorders {
    int top = 0, left = 0, bottom = 0, right = 0;
};

// The default window's client area: the largest of the 540 x 960 shape (exactly 9:16, at most
// 540 x 960) whose decorated size fits `usable` (the display's area outside panels and docks),
// centred in it, so the whole window, title bar included, is on screen.
ScreenRect fitDefaultWindow(const ScreenRect& usable, const WindowBorders& borders);

}  // namespace desktop
