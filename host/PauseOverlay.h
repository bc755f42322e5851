#pragma once
// The pause panel: while the player has paused the game (the desktop's P key), a plain "Paused"
// card over the frozen frame that says how to go on. It lies above every other panel. Any touch
// that begins while it is open belongs to it, and lifting that touch resumes the game, as Enter
// and Space do; every other key is swallowed while it is open (the host's own pause key is not a
// game key and never reaches it). Its nodes are built on the first draw, so a host that never draws (headless) never makes
// them. Game thread only.
#include <functional>
#include <memory>

#include "engine/base/Geometry.h"
#include "engine/input/Events.h"
#include "host/FramePanel.h"

namespace eng {
class Label;
class Sprite;
}  // namespace eng

namespace host {

class PanelNodes;

class PauseOverlay : public FramePanel {
public:
    static constexpr const char* kTitle = "Paused";
    static constexpr const char* kHint = "Press P, Enter or click to resume";

    // onResume: called when a touch on the panel ends or Enter or Space is pressed (the owner
    // then resumes and closes it).
    explicit PauseOverlay(std::function<void()> onResume);
    ~PauseOverlay() override;
    PauseOverlay(const PauseOverlay&) = delete;
    PauseOverlay& operator=(const PauseOverlay&) = delete;

    void open();
    void close();
    bool isOpen() const override { return open_; }
    bool touch(eng::EventDispatcher::TouchPhase phase, int touchId, const eng::Vec2& canvasPoint) override;
    bool key(eng::KeyCode code, bool pressed) override;
    void draw(eng::Renderer& renderer, const eng::View& view) override;
    // Frees the nodes (and their textures' GPU copies) before the renderer goes; they are built
    // again by a later draw.
    void dropNodes();

private:
    void build();
    void layout(eng::Size visible);

    std::function<void()> onResume_;
    bool open_ = false;
    int ownTouch_ = -1;   // the touch that began on the panel, -1 when none
    ModalKeys keys_;
    eng::Size laidOutFor_;

    std::unique_ptr<PanelNodes> nodes_;  // null until drawn; the nodes below belong to its tree
    eng::Sprite* dim_ = nullptr;
    eng::Sprite* band_ = nullptr;
    eng::Label* title_ = nullptr;
    eng::Label* hint_ = nullptr;
};

}  // namespace host
