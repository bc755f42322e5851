#pragma once
// The stand-in for the system message box where the platform has none (window, browser): a modal
// panel drawn by the engine inside the game's frame, over the running scene (dimmed background, a
// panel with the title, the text and an OK button). The game keeps running underneath; while the
// panel is open every new touch goes to it alone. Messages that arrive while one is open wait
// their turn. Game thread only.
#include <deque>
#include <string>
#include <utility>

#include "engine/base/Geometry.h"
#include "engine/input/Events.h"
#include "host/FramePanel.h"
#include "host/PanelNodes.h"

namespace eng {
class Label;
class Node;
class Renderer;
class Sprite;
class View;
}  // namespace eng

namespace host {

class MessageOverlay : public FramePanel {
public:
    MessageOverlay();
    ~MessageOverlay() override;
    MessageOverlay(const MessageOverlay&) = delete;
    MessageOverlay& operator=(const MessageOverlay&) = delete;

    // Opens the panel, or queues the message behind the one on show.
    void show(const std::string& title, const std::string& text);
    bool isOpen() const override { return open_; }
    // Closes the panel on show; the next queued message, if any, opens at once.
    void close();
    std::size_t queuedCount() const { return queue_.size(); }
    const std::string& title() const { return title_; }
    const std::string& text() const { return text_; }

    // A touch in canvas points. A touch that begins while the panel is open belongs to the panel;
    // releasing it over the OK button closes it. Returns true when the panel took the event.
    bool touch(eng::EventDispatcher::TouchPhase phase, int touchId, const eng::Vec2& canvasPoint) override;
    // Enter, Space or the back key (Escape) close the panel. Returns true when the panel used the key
    // (the matching release is swallowed as well).
    bool key(eng::KeyCode code, bool pressed) override;

    // Lays the panel out for the view's visible canvas (again whenever that size changes) and
    // draws it over the frame already drawn. Nothing when closed.
    void draw(eng::Renderer& renderer, const eng::View& view) override;
    // Lays the panel out for a visible canvas size without drawing (draw does it too).
    void layout(eng::Size visible);
    // The OK button in canvas points, as last laid out.
    eng::Rect okButtonRect() const { return okRect_; }
    // The panel's node tree (null until first shown); for tests and drawing.
    eng::Node* root() const { return nodes_.root(); }

private:
    void build();
    void open(const std::string& title, const std::string& text);
    void setPressed(bool pressed);

    std::deque<std::pair<std::string, std::string>> queue_;  // (title, text) waiting
    std::string title_, text_;
    bool open_ = false;
    bool dirty_ = true;          // layout must be redone before drawing
    eng::Size laidOutFor_;       // visible canvas size of the last layout, points
    eng::Rect okRect_;           // canvas points
    int ownTouch_ = -1;          // id of the touch that began on the panel, -1 when none
    bool pressed_ = false;       // that touch is over the OK button
    ModalKeys keys_;

    PanelNodes nodes_;  // the nodes below belong to its tree
    eng::Sprite* dim_ = nullptr;
    eng::Sprite* panel_ = nullptr;
    eng::Sprite* border_ = nullptr;
    eng::Sprite* button_ = nullptr;
    eng::Label* titleLabel_ = nullptr;
    eng::Label* textLabel_ = nullptr;
    eng::Label* okLabel_ = nullptr;
};

}  // namespace host
