#pragma once
// Starts and drives the game for the desktop window and the headless runner alike: media root,
// writable directory, settings store, random seed, event log, the application object and its
// launch, frames, background/foreground and shutdown. Game thread only.
#include <memory>

#include "desktop/Options.h"
#include "engine/base/Geometry.h"

namespace eng { class Application; }

namespace desktop {

class GameHost {
public:
    explicit GameHost(const Options& options);
    ~GameHost();
    // framePixels: the drawing surface's size in pixels at launch (window or headless screen).
    // Creates the application object and runs its launch sequence (which creates the view and runs
    // the first scene). Returns false when launching failed.
    bool launch(eng::Size framePixels);
    // The surface changed size (window resized): updates the view's frame, keeping the policy.
    void resize(eng::Size framePixels);
    // One frame of dt seconds of game time: audio bookkeeping, then the director's frame.
    void frame(float dt);
    void enterBackground();
    void enterForeground();
    bool inBackground() const { return background_; }
    const Options& options() const { return options_; }

private:
    Options options_;
    std::unique_ptr<eng::Application> app_;
    bool background_ = false;
};

}  // namespace desktop
