#pragma once
// The size of the platform's drawing surface in pixels, as the platform reports it before any
// design canvas is set (the desktop window, the headless screen, the phone's screen). Until a
// host reports one it is the application's canvas (AppIdentity).
#include "engine/base/Geometry.h"

namespace eng {

class Screen {
public:
    static void setSizePixels(Size pixels);
    static Size getSizePixels();
};

}  // namespace eng
