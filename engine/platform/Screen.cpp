/*
 * Holds one process-wide surface size, which each new report overwrites.
 */
#include "engine/platform/Screen.h"

#include "engine/platform/AppIdentity.h"

namespace eng {

namespace {
// Kept apart from the size, so even a reported 0x0 ends the canvas fallback.
bool g_screenKnown = false;
Size g_screenPixels;
}  // namespace

void Screen::setSizePixels(Size pixels) {
    g_screenPixels = pixels;
    g_screenKnown = true;
}
Size Screen::getSizePixels() { return g_screenKnown ? g_screenPixels : appIdentity().canvas; }

}  // namespace eng
