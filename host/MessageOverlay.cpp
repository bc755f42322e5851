#include "host/MessageOverlay.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/platform/Application.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/Node.h"
#include "engine/scene/Sprite.h"
#include "host/PanelNodes.h"

namespace host {

namespace {


// Sizes in canvas points.
constexpr float kPanelMaxWidth = 560;
constexpr float kScreenMargin = 30;  // least space left around the panel
constexpr float kPadding = 30;       // inside the panel
constexpr float kGap = 22;           // between title, text and button
constexpr float kBorder = 4;
constexpr float kButtonWidth = 200, kButtonHeight = 80;
constexpr int kTitleSize = 40, kTextSize = 28, kButtonTextSize = 36;  // font sizes, points

constexpr eng::Color3B kPanelColour{48, 24, 64};
constexpr eng::Color3B kBorderColour{255, 170, 210};
constexpr eng::Color3B kTitleColour{255, 220, 120};
constexpr eng::Color3B kButtonColour{230, 70, 140};
constexpr eng::Color3B kButtonPressedColour{160, 40, 100};
constexpr uint8_t kDimOpacity = 160;

}  // namespace

MessageOverlay::MessageOverlay() : nodes_("host:overlay-white", "message panel") {}

MessageOverlay::~MessageOverlay() = default;

void MessageOverlay::show(const std::string& title, const std::string& text) {
    if (open_) {
        queue_.emplace_back(title, text);
        return;
    }
    open(title, text);
}

void MessageOverlay::open(const std::string& title, const std::string& text) {
    build();
    title_ = title;
    text_ = text;
    if (titleLabel_) titleLabel_->setString(title);
    if (textLabel_) textLabel_->setString(text);
    open_ = true;
    dirty_ = true;
    ownTouch_ = -1;
    setPressed(false);
}

void MessageOverlay::close() {
    if (!open_) return;
    open_ = false;
    ownTouch_ = -1;
    setPressed(false);
    if (!queue_.empty()) {
        auto next = std::move(queue_.front());
        queue_.pop_front();
        open(next.first, next.second);
    }
}

void MessageOverlay::build() {
    if (!nodes_.build()) return;
    dim_ = nodes_.addRect(eng::Color3B::BLACK, kDimOpacity);
    border_ = nodes_.addRect(kBorderColour);
    panel_ = nodes_.addRect(kPanelColour);
    button_ = nodes_.addRect(kButtonColour);
    titleLabel_ = nodes_.addLabel("", kTitleSize, kTitleColour);
    textLabel_ = nodes_.addLabel("", kTextSize, eng::Color3B::WHITE);
    okLabel_ = nodes_.addLabel("OK", kButtonTextSize, eng::Color3B::WHITE);
}

void MessageOverlay::layout(eng::Size visible) {
    build();
    laidOutFor_ = visible;
    dirty_ = false;
    nodes_.root()->setContentSize(visible);

    const float panelWidth =
        std::max(120.0f, std::min(kPanelMaxWidth, visible.width - 2 * kScreenMargin));
    const float innerWidth = panelWidth - 2 * kPadding;
    const float cx = visible.width * 0.5f;

    // Long lines shrink to the panel's width; a tall text shrinks to fit the screen's height.
    auto fitScale = [innerWidth](eng::Label* l) {
        if (!l) return 1.0f;
        float w = l->getContentSize().width;
        return w > innerWidth ? innerWidth / w : 1.0f;
    };
    const float titleScale = fitScale(titleLabel_);
    float textScale = fitScale(textLabel_);
    const float titleH = titleLabel_ ? titleLabel_->getContentSize().height * titleScale : 0;
    const float textNaturalH = textLabel_ ? textLabel_->getContentSize().height : 0;
    const float fixedH = 2 * kPadding + titleH + 2 * kGap + kButtonHeight;
    const float maxPanelH = std::max(fixedH, visible.height - 2 * kScreenMargin);
    if (textNaturalH > 0 && fixedH + textNaturalH * textScale > maxPanelH)
        textScale = std::max(0.05f, (maxPanelH - fixedH) / textNaturalH);
    const float textH = textNaturalH * textScale;
    const float panelH = fixedH + textH;

    const eng::Rect panel(cx - panelWidth * 0.5f, visible.height * 0.5f - panelH * 0.5f, panelWidth,
                          panelH);
    placeRect(dim_, eng::Rect(0, 0, visible.width, visible.height));
    placeRect(border_, eng::Rect(panel.origin.x - kBorder, panel.origin.y - kBorder,
                                 panel.size.width + 2 * kBorder, panel.size.height + 2 * kBorder));
    placeRect(panel_, panel);

    float y = panel.getMaxY() - kPadding;
    if (titleLabel_) {
        titleLabel_->setAnchorPoint(eng::Vec2(0.5f, 1));
        titleLabel_->setPosition(cx, y);
        titleLabel_->setScale(titleScale);
    }
    y -= titleH + kGap;
    if (textLabel_) {
        textLabel_->setAnchorPoint(eng::Vec2(0.5f, 1));
        textLabel_->setPosition(cx, y);
        textLabel_->setScale(textScale);
    }
    okRect_ = eng::Rect(cx - kButtonWidth * 0.5f, panel.origin.y + kPadding, kButtonWidth, kButtonHeight);
    placeRect(button_, okRect_);
    if (okLabel_) {
        okLabel_->setAnchorPoint(eng::Vec2(0.5f, 0.5f));
        okLabel_->setPosition(okRect_.getMidX(), okRect_.getMidY());
    }
}

void MessageOverlay::setPressed(bool pressed) {
    pressed_ = pressed;
    if (button_) button_->setColor(pressed ? kButtonPressedColour : kButtonColour);
}

bool MessageOverlay::touch(eng::EventDispatcher::TouchPhase phase, int touchId,
                           const eng::Vec2& canvasPoint) {
    using Phase = eng::EventDispatcher::TouchPhase;
    if (phase == Phase::Began) {
        if (!open_) return false;
        if (ownTouch_ < 0) {
            // Not drawn yet (or never, as in a replay): lay out for the canvas the game shows.
            if (laidOutFor_.width <= 0) layout(eng::Director::getInstance()->getVisibleSize());
            else if (dirty_) layout(laidOutFor_);
            ownTouch_ = touchId;
            setPressed(okRect_.containsPoint(canvasPoint));
        }
        return true;  // modal: a second finger is swallowed as well
    }
    if (touchId != ownTouch_ || ownTouch_ < 0) return open_;
    switch (phase) {
        case Phase::Moved:
            setPressed(okRect_.containsPoint(canvasPoint));
            break;
        case Phase::Ended: {
            bool over = okRect_.containsPoint(canvasPoint);
            ownTouch_ = -1;
            setPressed(false);
            if (over) close();
            break;
        }
        default:  // cancelled
            ownTouch_ = -1;
            setPressed(false);
            break;
    }
    return true;
}

bool MessageOverlay::key(eng::KeyCode code, bool pressed) {
    if (!keys_.take(code, pressed, open_)) return false;
    if (pressed && (code == eng::KeyCode::Enter || code == eng::KeyCode::Space || code == eng::KeyCode::Back)) close();
    return true;
}

void MessageOverlay::draw(eng::Renderer& renderer, const eng::View& view) {
    if (!open_) return;
    eng::Size visible = view.getVisibleSize();
    if (dirty_ || visible != laidOutFor_) layout(visible);
    renderer.drawOverlay(nodes_.root(), view);
}

}  // namespace host
