#pragma once
// What the host itself writes over the game's frame, apart from its panels, taking no input:
// the one-line controls hint on the main menu (hosts with a keyboard) and a small "Muted" badge
// in a corner while the player has muted all sound (M). Their nodes are built on the first draw
// that needs them, so a host that never draws (headless) never makes them. Game thread only.
#include <memory>

#include "engine/base/Geometry.h"

namespace eng {
class Label;
class Renderer;
class Sprite;
class View;
}  // namespace eng

namespace host {

class PanelNodes;

class HostSigns {
public:
    static constexpr const char* kControlsHint =
        "Arrows or A/D tilt  \xc2\xb7  Enter play  \xc2\xb7  P pause  \xc2\xb7  M mute  \xc2\xb7  F11 full screen  \xc2\xb7  Ctrl+Q quit";
    static constexpr const char* kMutedBadge = "Muted";

    HostSigns();
    ~HostSigns();
    HostSigns(const HostSigns&) = delete;
    HostSigns& operator=(const HostSigns&) = delete;

    // Draws over the frame already drawn: the hint when `onMenu`, the badge when `muted`.
    void draw(eng::Renderer& renderer, const eng::View& view, bool onMenu, bool muted);
    // Frees the nodes (and their textures' GPU copies) before the renderer goes.
    void dropNodes();

private:
    struct Sign;
    std::unique_ptr<Sign> hint_, badge_;
};

}  // namespace host
