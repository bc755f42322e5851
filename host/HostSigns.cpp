#include "host/HostSigns.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/platform/Application.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Label.h"
#include "engine/scene/Node.h"
#include "engine/scene/Sprite.h"
#include "framework/LayerAll.h"
#include "host/PanelNodes.h"
#include "menu/Scene_MainMenu.h"

namespace host {

namespace {

// Canvas points, unless said otherwise.
constexpr int kHintSize = 22, kBadgeSize = 22;  // font sizes at the least
constexpr float kHintPadding = 9;               // above and below the hint's lines
constexpr float kHintMargin = 12;               // least space beside the hint
constexpr float kBadgeInsetX = 18;              // clear of the side stripes
constexpr float kBadgeInsetY = 3;               // from the top edge, above every screen's title
constexpr float kBadgePadding = 4;
constexpr uint8_t kBandOpacity = 150;
constexpr eng::Color3B kHintColour{255, 255, 255};
constexpr eng::Color3B kBadgeColour{255, 220, 120};
const char* const kSeparator = "  \xc2\xb7  ";

// Surface pixels per canvas point as the frame is shown now.
float pixelsPerPoint(const eng::View& view) {
    const eng::Size frame = view.getFrameSize();
    if (!(frame.width > 0)) return view.getScale();
    return view.getScale() * view.getFrameOnSurface().size.width / frame.width;
}

// The font size (points) whose letters are at least `pixels` high on the surface.
int fontSizeFor(const eng::View& view, int least, float pixels) {
    const float ppp = pixelsPerPoint(view);
    if (!(ppp > 0)) return least;
    return std::max(least, int(std::ceil(pixels / ppp)));
}

// The items joined into `lines` lines of about the same length.
std::string joined(const std::vector<std::string>& items, std::size_t lines) {
    std::size_t total = 0;
    for (const std::string& i : items) total += i.size();
    const double perLine = double(total) / double(lines);
    std::string text;
    std::size_t onLine = 0, line = 1;
    for (std::size_t k = 0; k < items.size(); ++k) {
        if (k > 0) {
            // A new line once this one holds its share (and lines are left to fill).
            if (line < lines && double(onLine) + items[k].size() / 2.0 > perLine * double(line)) {
                text += '\n';
                ++line;
            } else {
                text += kSeparator;
            }
        }
        text += items[k];
        onLine += items[k].size();
    }
    return text;
}

std::vector<std::string> split(const std::string& text) {
    std::vector<std::string> items;
    const std::string sep = kSeparator;
    std::size_t from = 0;
    while (true) {
        const std::size_t at = text.find(sep, from);
        items.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) break;
        from = at + sep.size();
    }
    return items;
}

}  // namespace

std::string controlsHintText(bool windowKeys) {
    auto* menu = dynamic_cast<Scene_MainMenu*>(LayerAll::getRunningLayer());
    if (!menu) return "";
    std::string rest = std::string(kSeparator) + "P pause" + kSeparator + "M mute";
    if (windowKeys) rest += std::string(kSeparator) + "F11 full screen" + kSeparator + "Ctrl+Q quit";
    if (menu->isHeroShown() || menu->isGunShown()) return std::string("Enter or Esc close") + rest;
    return std::string("Enter play") + kSeparator + "Arrows or A/D steer" + rest;
}

struct HostSigns::Sign {
    Sign(const char* key, const char* what, const std::string& text, int size, eng::Color3B colour)
        : nodes(key, what), fontSize(size) {
        nodes.build();
        band = nodes.addRect(eng::Color3B::BLACK, kBandOpacity);
        label = nodes.addLabel(text, size, colour);
    }
    PanelNodes nodes;
    eng::Sprite* band = nullptr;
    eng::Label* label = nullptr;
    int fontSize;
    std::string laidOutText;
    eng::Size laidOutFor;
};

HostSigns::HostSigns() = default;
HostSigns::~HostSigns() = default;

void HostSigns::draw(eng::Renderer& renderer, const eng::View& view, const std::string& hint, bool muted,
                     float density) {
    const eng::Size visible = view.getVisibleSize();
    if (!hint.empty()) {
        const int size = fontSizeFor(view, kHintSize, kMinHintPixels * density);
        if (!hint_ || hint_->fontSize != size)
            hint_ = std::make_unique<Sign>("host:hint-white", "controls hint", hint, size, kHintColour);
        if (hint_->laidOutText != hint || hint_->laidOutFor != visible) {
            hint_->laidOutText = hint;
            hint_->laidOutFor = visible;
            float height = 2 * kHintPadding;
            if (eng::Label* l = hint_->label) {
                // As few lines as fit the frame's width at the least size; a shrink only when even
                // one item a line would not.
                const std::vector<std::string> items = split(hint);
                const float room = visible.width - 2 * kHintMargin;
                for (std::size_t lines = 1; lines <= items.size(); ++lines) {
                    l->setString(joined(items, lines));
                    if (l->getContentSize().width <= room) break;
                }
                const eng::Size text = l->getContentSize();
                l->setScale(text.width > room && text.width > 0 ? room / text.width : 1.0f);
                height += text.height * l->getScale();
                l->setAnchorPoint(eng::Vec2(0.5f, 0.5f));
                l->setPosition(visible.width / 2, height / 2);
            }
            placeRect(hint_->band, eng::Rect(0, 0, visible.width, height));
        }
        renderer.drawOverlay(hint_->nodes.root(), view);
    }
    if (muted) {
        const int size = fontSizeFor(view, kBadgeSize, kMinBadgePixels * density);
        if (!badge_ || badge_->fontSize != size)
            badge_ = std::make_unique<Sign>("host:badge-white", "mute badge", kMutedBadge, size, kBadgeColour);
        if (badge_->laidOutFor != visible) {
            badge_->laidOutFor = visible;
            const eng::Size text = badge_->label ? badge_->label->getContentSize() : eng::Size(80, 30);
            const eng::Rect box(kBadgeInsetX, visible.height - kBadgeInsetY - text.height - 2 * kBadgePadding,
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
