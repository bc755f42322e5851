#pragma once
// What the host itself writes over the game's frame, apart from its panels, taking no input:
// the controls hint on the main menu (hosts with a keyboard) and a small "Muted" badge in the
// top-left corner while the player has muted all sound (M). Both keep a least size in window
// units, whatever the window's size: the hint breaks into lines to stay within the frame's width.
// Their nodes are built on the first draw that needs them, so a host that never draws (headless)
// never makes them. Game thread only.
#include <memory>
#include <string>

#include "engine/base/Geometry.h"

namespace eng {
class Label;
class Renderer;
class Sprite;
class View;
}  // namespace eng

namespace host {

class PanelNodes;

// What the keys do on the screen on show, as the hint says it: on the bare menu Enter plays; on
// one of its panels Enter and Esc close it. F11 and Ctrl+Q only with `windowKeys` (a browser
// page keeps them for itself). "" on any other screen (no hint there).
std::string controlsHintText(bool windowKeys = true);

class HostSigns {
public:
    static constexpr const char* kMutedBadge = "Muted";
    // Least font size of the signs, window units (surface pixels at a density of 1): readable on
    // a small laptop's window.
    static constexpr float kMinHintPixels = 14, kMinBadgePixels = 12;

    HostSigns();
    ~HostSigns();
    HostSigns(const HostSigns&) = delete;
    HostSigns& operator=(const HostSigns&) = delete;

    // Draws over the frame already drawn: the hint when `hint` is not empty, the badge when
    // `muted`. density: surface pixels per window unit.
    void draw(eng::Renderer& renderer, const eng::View& view, const std::string& hint, bool muted, float density = 1);
    // Frees the nodes (and their textures' GPU copies) before the renderer goes.
    void dropNodes();

private:
    struct Sign;
    std::unique_ptr<Sign> hint_, badge_;
};

}  // namespace host
