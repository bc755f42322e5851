#include "host/TestAdCard.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "engine/base/Log.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/Node.h"
#include "engine/scene/Sprite.h"
#include "host/PanelNodes.h"

namespace host {

namespace {

constexpr const char* kTag = "TestAds";
constexpr const char* kTitle = "Test ad";
constexpr const char* kDefaultFooter = "Not a real ad.\nStart with --ads none to switch test ads off.";

// Sizes in canvas points: the card at its full size; smaller canvases shrink it.
constexpr float kCardWidth = 560, kCardHeight = 820;
constexpr float kMarginX = 40, kMarginY = 60;  // least space left around the card
constexpr float kBorder = 6;
constexpr float kInnerPadding = 30;
constexpr int kTitleSize = 64, kNetworkSize = 84, kKindSize = 44, kOutcomeSize = 30, kCountdownSize = 56,
              kFooterSize = 24;  // font sizes, points

constexpr eng::Color3B kCardColour{28, 36, 70};
constexpr eng::Color3B kBorderColour{255, 220, 120};
constexpr eng::Color3B kBandColour{230, 70, 140};
constexpr eng::Color3B kGold{255, 220, 120};
constexpr eng::Color3B kFooterColour{190, 190, 210};
constexpr uint8_t kDimOpacity = 215;

const char* kindText(TestAdCard::Kind kind) {
    switch (kind) {
        case TestAdCard::Kind::Video: return "Rewarded video";
        case TestAdCard::Kind::OfferWall: return "Offer wall";
        case TestAdCard::Kind::Interstitial: return "Interstitial";
    }
    return "";
}

// A card's lines joined for one log line.
std::string oneLine(std::string text) {
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at)) text.replace(at, 1, " / ");
    return text;
}

// Centres a label at (x, y), shrunk by `scale` and further to fit `width`.
void placeLabel(eng::Label* l, float x, float y, float scale, float width) {
    if (!l) return;
    const float natural = l->getContentSize().width * scale;
    l->setScale(natural > width && natural > 0 ? scale * width / natural : scale);
    l->setPosition(x, y);
}

}  // namespace

TestAdCard::TestAdCard() : footer_(kDefaultFooter), nodes_("host:test-ad-white", "test ad card") {}

void TestAdCard::setFooter(std::string text) {
    footer_ = std::move(text);
    if (footerLabel_) {
        footerLabel_->setString(footer_);
        dirty_ = true;
    }
}

TestAdCard::~TestAdCard() = default;

bool TestAdCard::open(Ad ad, OnClose onClose) {
    if (open_) return false;
    build();
    ad_ = std::move(ad);
    onClose_ = std::move(onClose);
    open_ = true;
    tapped_ = false;
    ownTouch_ = -1;
    secondsLeft_ = kShowSeconds;
    refreshTexts();
    // Laid out at once for the screen the game has now, so a tap can be placed before the first
    // draw (headless draws only for screenshots).
    if (eng::Director* director = eng::Director::getInstanceIfExists()) layout(director->getVisibleSize());
    ENG_LOGI(kTag, "showing a test %s of %s: %s", kindText(ad_.kind), ad_.network.c_str(),
             oneLine(ad_.outcome).c_str());
    return true;
}

void TestAdCard::advance(double seconds) {
    if (!open_ || !(seconds > 0)) return;
    secondsLeft_ -= seconds;
    if (secondsLeft_ <= 1e-9) {
        close();
        return;
    }
    refreshTexts();
}

void TestAdCard::close() {
    open_ = false;
    ownTouch_ = -1;
    secondsLeft_ = 0;
    ENG_LOGI(kTag, "the test %s of %s closed%s", kindText(ad_.kind), ad_.network.c_str(),
             tapped_ ? " (tapped)" : "");
    // Moved out first: the callback may open the next card.
    OnClose done = std::move(onClose_);
    onClose_ = nullptr;
    if (done) done(tapped_);
}

std::string TestAdCard::shownText() const {
    std::string text;
    for (const eng::Label* l : {titleLabel_, networkLabel_, kindLabel_, outcomeLabel_, countdownLabel_}) {
        if (!l) continue;
        if (!text.empty()) text += '\n';
        text += l->getString();
    }
    return text;
}

void TestAdCard::refreshTexts() {
    auto set = [this](eng::Label* l, const std::string& text) {
        if (l && l->getString() != text) {
            l->setString(text);
            dirty_ = true;
        }
    };
    set(networkLabel_, ad_.network);
    set(kindLabel_, kindText(ad_.kind));
    set(outcomeLabel_, tapped_ && !ad_.tappedOutcome.empty() ? ad_.tappedOutcome : ad_.outcome);
    const int whole = std::max(1, int(std::ceil(secondsLeft_ - 1e-9)));
    set(countdownLabel_, "Closes in " + std::to_string(whole));
}

void TestAdCard::build() {
    if (!nodes_.build()) return;
    dim_ = nodes_.addRect(eng::Color3B::BLACK, kDimOpacity);
    border_ = nodes_.addRect(kBorderColour);
    card_ = nodes_.addRect(kCardColour);
    band_ = nodes_.addRect(kBandColour);
    titleLabel_ = nodes_.addLabel(kTitle, kTitleSize, eng::Color3B::WHITE);
    networkLabel_ = nodes_.addLabel("", kNetworkSize, eng::Color3B::WHITE);
    kindLabel_ = nodes_.addLabel("", kKindSize, kGold);
    outcomeLabel_ = nodes_.addLabel("", kOutcomeSize, eng::Color3B::WHITE);
    countdownLabel_ = nodes_.addLabel("", kCountdownSize, kGold);
    footerLabel_ = nodes_.addLabel(footer_, kFooterSize, kFooterColour);
}

void TestAdCard::layout(eng::Size visible) {
    build();
    laidOutFor_ = visible;
    dirty_ = false;
    nodes_.root()->setContentSize(visible);

    const float width = std::max(120.0f, std::min(kCardWidth, visible.width - 2 * kMarginX));
    const float height = std::max(200.0f, std::min(kCardHeight, visible.height - 2 * kMarginY));
    const float scale = std::min(width / kCardWidth, height / kCardHeight);
    const eng::Rect card(visible.width * 0.5f - width * 0.5f, visible.height * 0.5f - height * 0.5f, width, height);
    cardRect_ = card;
    const float bandHeight = height * 0.16f;
    const float top = card.getMaxY(), bottom = card.getMinY(), cx = card.getMidX();
    const float textWidth = width - 2 * kInnerPadding;

    placeRect(dim_, eng::Rect(0, 0, visible.width, visible.height));
    placeRect(border_, eng::Rect(card.origin.x - kBorder, card.origin.y - kBorder, width + 2 * kBorder,
                                 height + 2 * kBorder));
    placeRect(card_, card);
    placeRect(band_, eng::Rect(card.origin.x, top - bandHeight, width, bandHeight));

    placeLabel(titleLabel_, cx, top - bandHeight * 0.5f, scale, textWidth);
    placeLabel(networkLabel_, cx, top - height * 0.31f, scale, textWidth);
    placeLabel(kindLabel_, cx, top - height * 0.43f, scale, textWidth);
    placeLabel(outcomeLabel_, cx, top - height * 0.57f, scale, textWidth);
    placeLabel(countdownLabel_, cx, bottom + height * 0.24f, scale, textWidth);
    placeLabel(footerLabel_, cx, bottom + height * 0.08f, scale, textWidth);
}

bool TestAdCard::touch(eng::EventDispatcher::TouchPhase phase, int touchId, const eng::Vec2& canvasPoint) {
    using Phase = eng::EventDispatcher::TouchPhase;
    if (phase == Phase::Began) {
        if (!open_) return false;
        if (ownTouch_ < 0 && cardRect_.containsPoint(canvasPoint)) ownTouch_ = touchId;
        return true;  // modal: touches beside the card and further fingers are swallowed too
    }
    if (ownTouch_ < 0 || touchId != ownTouch_) return open_;
    if (phase == Phase::Moved) return true;
    ownTouch_ = -1;
    if (phase == Phase::Ended && cardRect_.containsPoint(canvasPoint) && !tapped_) {
        tapped_ = true;
        ENG_LOGI(kTag, "the test %s of %s was tapped: %s", kindText(ad_.kind), ad_.network.c_str(),
                 oneLine(ad_.tappedOutcome.empty() ? ad_.outcome : ad_.tappedOutcome).c_str());
        refreshTexts();
    }
    return true;
}

bool TestAdCard::key(eng::KeyCode code, bool pressed) { return keys_.take(code, pressed, open_); }

void TestAdCard::draw(eng::Renderer& renderer, const eng::View& view) {
    if (!open_) return;
    const eng::Size visible = view.getVisibleSize();
    if (dirty_ || visible != laidOutFor_) layout(visible);
    renderer.drawOverlay(nodes_.root(), view);
}

}  // namespace host
