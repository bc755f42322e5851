#pragma once
// The canvas's drawing buffer: how many pixels the page draws for a canvas of a given CSS size.
// Pure; the page's one thread.
#include "engine/base/Geometry.h"
#include "engine/platform/Application.h"

namespace web {

struct Backing {
    int width = 1, height = 1;  // drawing-buffer pixels
};

// At most this many pixels: twice the design canvas's area. The game's pictures are drawn for
// the design canvas, so a buffer past this shows no more of them, only costs fill time (a
// 390 x 844 phone at 3x has 3.0 Mpx, half again as many).
constexpr double kMaxBackingPixelsPerDesignPixel = 2.0;

// The buffer for WebGL. css: the canvas's size in CSS pixels; pixelRatio: device pixels per CSS
// pixel; design: the game's design canvas, points. The device's own pixels, scaled down uniformly
// where they pass the cap (never below one CSS pixel each); at least 1 x 1.
Backing backingSize(eng::Size css, double pixelRatio, eng::Size design);

// The buffer for SDL's software renderer: the device's own pixels, but never more than one per
// design point as the game fits its canvas to this shape (policy), so a picture drawn at its own
// size lands pixel for pixel. The software renderer copies such a picture with one blending pass;
// any other size it first stretches (bilinear, into a temporary copy) and then blends, which at
// 3x cost most of a frame. The browser scales the canvas up to the screen by itself, and the
// pictures hold no more detail than one pixel a point anyway. At least 1 x 1.
Backing softwareBackingSize(eng::Size css, double pixelRatio, eng::Size design, eng::ResolutionPolicy policy);

}  // namespace web
