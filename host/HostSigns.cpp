#include "host/HostSigns.h"

#include <string>

#include "engine/platform/Application.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Label.h"
#include "engine/scene/Node.h"
#include "engine/scene/Sprite.h"
#include "host/PanelNodes.h"

namespace host {

namespace {

// Canvas points.
constexpr int kHintSize = 22, kBadgeSize = 26;  // font sizes
constexpr float kHintBand = 40;                 // the hint's band along the bottom edge
constexpr float kHintMargin = 16;               // least space beside the hint
constexpr float kBadgeInset = 30;               // from the top-left corner (clear of the side stripes)
constexpr float kBadgePadding = 10;
constexpr uint8_t kBandOpacity = 150;
constexpr eng::Color3B kHintColour{255, 255, 255};
constexpr eng::Color3B kBadgeColour{255, 220, 120};

}  // namespace

struct HostSigns::Sign {
    Sign(const char* key, const char* what, const char* text, int fontSize, eng::Color3B colour) : nodes(key, what) {
        nodes.build();
        band = nodes.addRect(eng::Color3B::BLACK, kBandOpacity);
        label = nodes.addLabel(text, fontSize, colour);
    }
    PanelNodes nodes;
    eng::Sprite* band = nullptr;
    eng::Label* label = nullptr;
    eng::Size laidOutFor;
};

HostSigns::HostSigns() = default;
HostSigns::~HostSigns() = default;

void HostSigns::draw(eng::Renderer& renderer, const eng::View& view, bool onMenu, bool muted) {
    const eng::Size visible = view.getVisibleSize();
    if (onMenu) {
        if (!hint_) hint_ = std::make_unique<Sign>("host:hint-white", "controls hint", kControlsHint, kHintSize, kHintColour);
        if (hint_->laidOutFor != visible) {
            hint_->laidOutFor = visible;
            placeRect(hint_->band, eng::Rect(0, 0, visible.width, kHintBand));
            if (eng::Label* l = hint_->label) {
                const float w = l->getContentSize().width, room = visible.width - 2 * kHintMargin;
                l->setScale(w > room && w > 0 ? room / w : 1.0f);
                l->setAnchorPoint(eng::Vec2(0.5f, 0.5f));
                l->setPosition(visible.width / 2, kHintBand / 2);
            }
        }
        renderer.drawOverlay(hint_->nodes.root(), view);
    }
    if (muted) {
        if (!badge_) badge_ = std::make_unique<Sign>("host:badge-white", "mute badge", kMutedBadge, kBadgeSize, kBadgeColour);
        if (badge_->laidOutFor != visible) {
            badge_->laidOutFor = visible;
            const eng::Size text = badge_->label ? badge_->label->getContentSize() : eng::Size(80, 30);
            const eng::Rect box(kBadgeInset, visible.height - kBadgeInset - text.height - 2 * kBadgePadding,
                                text.width + 2 * kBadgePadding, text.height + 2 * kBadgePadding);
            placeRect(badge_->band, box);
            if (eng::Label* l = badge_->label) {
                l->setAnchorPoint(eng::Vec2(0.5f, 0.5f));
                l->setPosition(box.origin.x + box.size.width / 2, box.origin.y + box.size.height / 2);
            }
        }
        renderer.drawOverlay(badge_->nodes.root(), view);
    }
}

void HostSigns::dropNodes() {
    hint_.reset();
    badge_.reset();
}

}  // namespace host
