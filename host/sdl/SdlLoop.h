#pragma once
// The frame loop of the SDL hosts that own their thread (the desktop window, Android's SDL_main):
// SDL's events, one frame on the real clock, the presented frame, and, where the present did not
// wait for the display (no vsync: a software renderer, a driver that refused it), a sleep for the
// rest of one display refresh. While the app is in the background (paused, minimised, sent away)
// it waits for events instead, a quarter of a second at a time, and steps no frame.
//
// Thread: the game thread. Returns when the front end answers anything but Continue.
#include <functional>

#include "host/HostCore.h"
#include "host/sdl/SdlFrontEnd.h"

namespace host {

// betweenFrames: the driver's own chores once per pass (optional).
AppResult runSdlLoop(SdlFrontEnd& frontEnd, const std::function<void()>& betweenFrames = {});

}  // namespace host
