#include "engine/platform/Screen.h"

namespace eng {

namespace {
Size g_screenPixels(640, 1136);
}

void Screen::setSizePixels(Size pixels) { g_screenPixels = pixels; }
Size Screen::getSizePixels() { return g_screenPixels; }

}  // namespace eng
