#pragma once
// Draws the running scene's node tree with SDL_Renderer (SDL_RenderGeometry, consecutive quads of
// one texture batched into one call), into a window or, headless, into a software surface.
// Game thread only.
#include <memory>
#include <string>

#include "engine/base/Geometry.h"

struct SDL_Renderer;
struct SDL_Window;
struct SDL_Surface;

namespace eng {

class Node;
class Scene;
class View;

struct RenderStats {
    int drawCalls = 0;   // SDL_RenderGeometry calls in the last frame
    int quads = 0;       // quads submitted in the last frame
};

class Renderer {
public:
    // Draws into the window's renderer (created by the caller, owned by the caller).
    static std::unique_ptr<Renderer> createForWindow(SDL_Renderer* renderer);
    // Draws into an RGBA surface of the given pixel size (no display needed).
    static std::unique_ptr<Renderer> createSoftware(int widthPixels, int heightPixels);
    virtual ~Renderer();
    // Clears and draws the scene (a transition draws as it should) through the view's canvas
    // fitting and its presentation on the surface (View::canvasToSurface); letterbox strips and
    // bars are in the application's bar colour (eng::AppIdentity). The target is the view's
    // surface. Does not present.
    virtual void draw(Scene* scene, const View& view) = 0;
    // Draws another node tree over what draw() left (no clear), through the same view; used for
    // overlays that live outside the running scene (e.g. a modal message panel). Its calls and
    // quads add to the frame's stats.
    virtual void drawOverlay(Node* root, const View& view) = 0;
    // Shows the drawn frame (windowed: SDL_RenderPresent; software: nothing).
    virtual void present() = 0;
    // Writes the last drawn frame as a PNG file, whole or not at all (every write and the close
    // are checked; a regular file left half written is removed). Returns false, after a warning naming
    // the path and the reason, on failure (also, for a window, once the frame has been
    // presented: its back buffer is then undefined).
    virtual bool saveScreenshot(const std::string& path) = 0;
    // Resizes a software target (windowed renderers follow their window).
    virtual void resize(int widthPixels, int heightPixels) = 0;
    virtual RenderStats lastStats() const = 0;
    virtual SDL_Renderer* sdlRenderer() const = 0;
};

}  // namespace eng
