#include "host/PauseOverlay.h"

#include <utility>

#include "engine/platform/Application.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Label.h"
#include "engine/scene/Node.h"
#include "engine/scene/Sprite.h"
#include "host/PanelNodes.h"

namespace host {

namespace {

constexpr int kTitleSize = 96, kHintSize = 34;  // font sizes, points
constexpr float kBandHeight = 300;              // canvas points
constexpr float kGap = 24;                      // between title and hint, points
constexpr float kMargin = 30;                   // least space beside the hint, points
constexpr uint8_t kDimOpacity = 150;
constexpr uint8_t kBandOpacity = 200;
constexpr eng::Color3B kBandColour{48, 24, 64};
constexpr eng::Color3B kHintColour{255, 220, 120};

}  // namespace

PauseOverlay::PauseOverlay(std::function<void()> onResume) : onResume_(std::move(onResume)) {}

PauseOverlay::~PauseOverlay() { dropNodes(); }

void PauseOverlay::open() {
    open_ = true;
    ownTouch_ = -1;
}

void PauseOverlay::close() {
    open_ = false;
    ownTouch_ = -1;
}

bool PauseOverlay::touch(eng::EventDispatcher::TouchPhase phase, int touchId, const eng::Vec2&) {
    using Phase = eng::EventDispatcher::TouchPhase;
    if (phase == Phase::Began) {
        if (!open_) return false;
        if (ownTouch_ < 0) ownTouch_ = touchId;
        return true;  // modal: a second finger is swallowed as well
    }
    if (ownTouch_ < 0 || touchId != ownTouch_) return open_;
    ownTouch_ = -1;
    if (phase == Phase::Ended && open_ && onResume_) onResume_();
    return true;
}

// Enter and Space are the panel's close, as a touch on it is; every other key is swallowed.
bool PauseOverlay::key(eng::KeyCode code, bool pressed) {
    if (!keys_.take(code, pressed, open_)) return false;
    if (pressed && (code == eng::KeyCode::Enter || code == eng::KeyCode::Space) && onResume_) onResume_();
    return true;
}

void PauseOverlay::build() {
    if (nodes_) return;
    nodes_ = std::make_unique<PanelNodes>("host:pause-white", "pause panel");
    nodes_->build();
    dim_ = nodes_->addRect(eng::Color3B::BLACK, kDimOpacity);
    band_ = nodes_->addRect(kBandColour, kBandOpacity);
    title_ = nodes_->addLabel(kTitle, kTitleSize, eng::Color3B::WHITE);
    hint_ = nodes_->addLabel(kHint, kHintSize, kHintColour);
    laidOutFor_ = eng::Size();
}

void PauseOverlay::layout(eng::Size visible) {
    laidOutFor_ = visible;
    nodes_->root()->setContentSize(visible);
    const float cx = visible.width * 0.5f, cy = visible.height * 0.5f;
    placeRect(dim_, eng::Rect(0, 0, visible.width, visible.height));
    placeRect(band_, eng::Rect(0, cy - kBandHeight * 0.5f, visible.width, kBandHeight));
    if (title_) {
        title_->setAnchorPoint(eng::Vec2(0.5f, 0));
        title_->setPosition(cx, cy);
    }
    if (hint_) {
        const float w = hint_->getContentSize().width;
        hint_->setScale(w > visible.width - 2 * kMargin && w > 0 ? (visible.width - 2 * kMargin) / w : 1.0f);
        hint_->setAnchorPoint(eng::Vec2(0.5f, 1));
        hint_->setPosition(cx, cy - kGap);
    }
}

void PauseOverlay::draw(eng::Renderer& renderer, const eng::View& view) {
    if (!open_) return;
    build();
    if (view.getVisibleSize() != laidOutFor_) layout(view.getVisibleSize());
    renderer.drawOverlay(nodes_->root(), view);
}

void PauseOverlay::dropNodes() {
    nodes_.reset();
    dim_ = band_ = nullptr;
    title_ = hint_ = nullptr;
    laidOutFor_ = eng::Size();
}

}  // namespace host
