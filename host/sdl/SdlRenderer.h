#pragma once
// The drawing surface's SDL renderer for the hosts that open one (the window; the page, through
// WebGL): accelerated with vsync where the platform has it, else SDL's software renderer. Game
// thread only.
#include <SDL.h>

#include "engine/base/Log.h"

namespace host {

// Null, after an error line under `tag`, when neither kind can be made.
inline SDL_Renderer* makeWindowRenderer(SDL_Window* window, const char* tag) {
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!renderer) {
        ENG_LOGW(tag, "no accelerated renderer (%s); drawing in software", SDL_GetError());
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!renderer) ENG_LOGE(tag, "cannot create a renderer: %s", SDL_GetError());
    return renderer;
}

// The renderer's output size (drawing pixels: device pixels, which high-DPI screens make larger
// than the window's own units), as last seen. Game thread only.
class RendererOutput {
public:
    // Reads the current size; true when it differs from the last one seen (and is valid).
    bool follow(SDL_Renderer* renderer) {
        int w = 0, h = 0;
        if (SDL_GetRendererOutputSize(renderer, &w, &h) != 0 || w <= 0 || h <= 0) return false;
        if (w == width_ && h == height_) return false;
        width_ = w;
        height_ = h;
        return true;
    }
    int width() const { return width_; }
    int height() const { return height_; }
    // A point in the window's units (SDL's mouse coordinates) in drawing pixels.
    void fromWindow(SDL_Window* window, float& x, float& y) const {
        int ww = 0, wh = 0;
        SDL_GetWindowSize(window, &ww, &wh);
        if (ww > 0) x *= float(width_) / float(ww);
        if (wh > 0) y *= float(height_) / float(wh);
    }

private:
    int width_ = 0, height_ = 0;
};

}  // namespace host
