#include "host/Autoplay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/base/Log.h"
#include "engine/input/Events.h"
#include "engine/os/Os.h"
#include "engine/scene/Director.h"
#include "engine/scene/Transition.h"
#include "engine/storage/Settings.h"
#include "host/HostCore.h"
#include "host/ScreenActions.h"
#include "framework/LayerAll.h"
#include "game/Ball.h"
#include "game/Candy.h"
#include "game/Line.h"
#include "game/Object_Pool.h"
#include "game/Scene_MainGame.h"
#include "menu/Scene_MainMenu.h"
#include "sound/SE_Manager.h"
#include "ui/CustomButton.h"
#include "ui/TextHelpers.h"

namespace host {

namespace {

const char* const kTag = "autoplay";

// Steering. The ball moves at tilt x 1000 points per second; the bot tilts in proportion to the
// distance to its target (full 1 g at kSteerSpan points) and never further than kMaxTilt.
constexpr float kSteerSpan = 60.0f;    // points
constexpr double kMaxTilt = 1.5;       // g
constexpr float kSegmentInset = 25.0f; // points kept from a segment's end when aiming to stay on it
constexpr float kMinGap = 50.0f;       // points: narrower openings are not aimed at
// Height bands, as fractions of the visible height: above kDropBand a standing ball heads for a
// gap; below kLandBand a falling ball heads for a segment to land on.
constexpr float kDropBand = 0.55f;
constexpr float kLandBand = 0.45f;

// Per run, the bot steers for kAttentionMin plus an exponentially distributed time of mean
// kAttentionMean (at most kAttentionMax). Then it lapses until the run ends: it either holds the
// phone flat (the ball rides up to the top edge) or dives through every gap (off the bottom).
constexpr double kAttentionMin = 20.0;
constexpr double kAttentionMean = 60.0;
constexpr double kAttentionMax = 400.0;

// While the same screen shows and a tap had no visible effect, the bot tries again this late.
constexpr double kRetryAfter = 3.0;

std::string unlockKey(int i) {
    char key[32];
    std::snprintf(key, sizeof key, "Hero_Unlock_%02d", i);
    return key;
}

// The centre of a node's bounding box in canvas points (the box is in its parent's space).
eng::Vec2 worldCentre(const eng::Node* node) {
    const eng::Rect box = node->getBoundingBox();
    const eng::Vec2 centre(box.origin.x + box.size.width / 2, box.origin.y + box.size.height / 2);
    return node->getParent() ? node->getParent()->convertToWorldSpace(centre) : centre;
}

// Canvas-point rectangle of a node's bounding box.
eng::Rect worldBox(const eng::Node* node) {
    const eng::Rect box = node->getBoundingBox();
    if (!node->getParent()) return box;
    const eng::Vec2 a = node->getParent()->convertToWorldSpace(box.origin);
    const eng::Vec2 b = node->getParent()->convertToWorldSpace(
        eng::Vec2(box.origin.x + box.size.width, box.origin.y + box.size.height));
    return eng::Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y));
}

void countTree(const eng::Node* node, Autoplay::Census& c) {
    if (!node) return;
    ++c.nodes;
    for (const eng::Node* child : node->getChildren()) countTree(child, c);
}

// The segments of one row in the field, sorted by x.
std::vector<const Line*> rowSegments(const Scene_MainGame* game, int row) {
    std::vector<const Line*> out;
    for (const Line* l : game->lines) {
        if (l->row == row) out.push_back(l);
    }
    std::sort(out.begin(), out.end(),
              [](const Line* a, const Line* b) { return a->getPositionX() < b->getPositionX(); });
    return out;
}

// Centre of the opening of the row nearest to x (wall to wall), or x when the row has none.
float nearestGapCentre(const Scene_MainGame* game, int row, float x, float width) {
    const float right = width - Line::kWallMargin;
    float cursor = Line::kWallMargin;
    float best = x, bestDistance = 1e9f;
    auto consider = [&](float from, float to) {
        if (to - from <= kMinGap) return;
        const float centre = (from + to) / 2;
        if (std::fabs(centre - x) < bestDistance) {
            bestDistance = std::fabs(centre - x);
            best = centre;
        }
    };
    for (const Line* s : rowSegments(game, row)) {
        const eng::Rect box = s->getBoundingBox();
        consider(cursor, box.getMinX());
        cursor = std::max(cursor, box.getMaxX());
    }
    consider(cursor, right);
    return best;
}

// The point of the row's segments nearest to x, kept kSegmentInset inside their ends.
float nearestSegmentPoint(const Scene_MainGame* game, int row, float x) {
    float best = x, bestDistance = 1e9f;
    for (const Line* s : rowSegments(game, row)) {
        const eng::Rect box = s->getBoundingBox();
        const float low = box.getMinX() + kSegmentInset;
        const float high = std::max(low, box.getMaxX() - kSegmentInset);
        const float p = std::clamp(x, low, high);
        if (std::fabs(p - x) < bestDistance) {
            bestDistance = std::fabs(p - x);
            best = p;
        }
    }
    return best;
}

}  // namespace

Autoplay::Autoplay(std::uint64_t seed, HostCore& host) : host_(host), state_(seed ^ 0x6175746f706c6179ULL) {}  // "autoplay"

std::uint64_t Autoplay::next() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

double Autoplay::uniform(double low, double high) {
    return low + (high - low) * (static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0));
}

int Autoplay::pick(int low, int high) {
    if (high <= low) return low;
    return low + static_cast<int>(next() % static_cast<std::uint64_t>(high - low + 1));
}

Autoplay::Census Autoplay::takeCensus() {
    Census c;
    if (eng::Director* director = eng::Director::getInstanceIfExists()) {
        eng::Scene* running = director->getRunningScene();
        if (auto* transition = dynamic_cast<eng::TransitionScene*>(running)) {
            // The two scenes of a transition are not its children.
            countTree(transition->getOutScene(), c);
            if (transition->getInScene() != transition->getOutScene()) countTree(transition->getInScene(), c);
        } else {
            countTree(running, c);
        }
        c.listeners = director->getEventDispatcher()->listenerCount();
    }
    // Pooled objects are never destroyed, so those ever made are those alive.
    c.balls = Object_Pool<Ball>::everMade.size();
    c.lines = Object_Pool<Line>::everMade.size();
    c.candies = Object_Pool<Candy>::everMade.size();
    c.ballsFree = Object_Pool<Ball>::pool.size();
    c.linesFree = Object_Pool<Line>::pool.size();
    c.candiesFree = Object_Pool<Candy>::pool.size();
    c.effectIds = SE_Manager::v_Effect.size();
    eng::os::memoryUse(c.rssKb, c.hwmKb);
    return c;
}

void Autoplay::report(const char* what) {
    const Census c = takeCensus();
    std::fprintf(stderr,
                 "autoplay: %s%st=%.3f runs=%d best=%d purchase_taps=%d pool Ball=%zu Line=%zu Candy=%zu"
                 " free_Ball=%zu free_Line=%zu free_Candy=%zu nodes=%zu listeners=%zu effect_ids=%zu"
                 " rss_kb=%ld hwm_kb=%ld\n",
                 what, *what ? " " : "", now_, runs_, best_, purchases_, c.balls, c.lines, c.candies, c.ballsFree, c.linesFree,
                 c.candiesFree, c.nodes, c.listeners, c.effectIds, c.rssKb, c.hwmKb);
    std::fflush(stderr);
}

void Autoplay::finish(double now) {
    now_ = now;
    if (touching_) {
        // Leave no touch half-made: the up goes where the down went.
        host_.touch(eng::EventDispatcher::TouchPhase::Ended, touchId_, touchAt_);
        touching_ = false;
    }
    report("");
}

void Autoplay::tap(eng::Vec2 at) {
    if (touching_) return;
    touching_ = true;
    touchId_ = nextTouchId_++;
    touchAt_ = at;
    upAt_ = now_ + kTapLength;
    host_.touch(eng::EventDispatcher::TouchPhase::Began, touchId_, at);
}

void Autoplay::backKey() {
    host_.key(eng::KeyCode::Back, true);
    host_.key(eng::KeyCode::Back, false);
}

bool Autoplay::canAffordACandy() const {
    const int gun = eng::Settings::getInt("Gun");
    const std::vector<int> prices = parseStringToIntArrayWithSplash(Scene_MainMenu::PRICES_TEXT, ";");
    for (int i = 0; i < Scene_MainMenu::HERO_COUNT && i < static_cast<int>(prices.size()); ++i) {
        if (!eng::Settings::getBool(unlockKey(i)) && gun >= prices[i]) return true;
    }
    return false;
}

void Autoplay::step(double now) {
    now_ = now;
    if (!started_) {
        started_ = true;
        std::string unlocked;
        for (int i = 0; i < Scene_MainMenu::HERO_COUNT; ++i) unlocked += eng::Settings::getBool(unlockKey(i)) ? '1' : '0';
        std::fprintf(stderr, "autoplay: start Gun=%d Hi_Score_1=%d Hero_Select=%d Hero_Unlock=%s store=%s\n",
                     eng::Settings::getInt("Gun"), eng::Settings::getInt("Hi_Score_1"),
                     eng::Settings::getInt("Hero_Select"), unlocked.c_str(), eng::Settings::path().c_str());
        std::fflush(stderr);
    }
    eng::Director* director = eng::Director::getInstance();
    if (touching_ && now_ + 1e-9 >= upAt_) {
        host_.touch(eng::EventDispatcher::TouchPhase::Ended, touchId_, touchAt_);
        touching_ = false;
    }
    if (now_ + 1e-9 >= nextReport_) {
        nextReport_ += kReportInterval;
        report("progress");
    }

    tilt_ = 0;
    if (director->isInTransition()) return;
    LayerAll* layer = LayerAll::getRunningLayer();
    if (!layer) return;
    if (layer != layer_) onNewLayer(layer);
    if (auto* game = dynamic_cast<Scene_MainGame*>(layer)) {
        stepGame(game);
    } else if (auto* menu = dynamic_cast<Scene_MainMenu*>(layer)) {
        stepMenu(menu);
    }
    // Any other screen (the intro) takes no input.
}

void Autoplay::onNewLayer(LayerAll* layer) {
    // The previous layer may be gone by now: only what was noted about it is used.
    const bool leftHome = layerIsGame_ && goHome_;
    layer_ = layer;
    layerIsGame_ = dynamic_cast<Scene_MainGame*>(layer) != nullptr;
    think(0.4, 1.5);
    if (layerIsGame_) {
        runCounted_ = overSeen_ = panelSeen_ = goHome_ = false;
        attention_ = std::min(kAttentionMax, kAttentionMin - kAttentionMean * std::log(1.0 - uniform(0, 1)));
        aimOffset_ = static_cast<float>(uniform(-8, 8));
        diveWhenLapsed_ = chance(0.5);
    } else if (dynamic_cast<Scene_MainMenu*>(layer)) {
        cameHome_ = leftHome;
        if (cameHome_) shopVisitsLeft_ = pick(1, 3);
        else shopVisitsLeft_ = canAffordACandy() || chance(0.3) ? 1 : 0;
    }
}

void Autoplay::stepGame(Scene_MainGame* game) {
    if (!game->isRunning()) return;
    if (!game->isStarted) {
        // The hint shows: a tap anywhere starts the run.
        if (!game->getCanTouch() || touching_ || now_ < nextActionAt_) return;
        const eng::Size size = eng::Director::getInstance()->getVisibleSize();
        tap(eng::Vec2(static_cast<float>(uniform(0.15, 0.85) * size.width),
                      static_cast<float>(uniform(0.2, 0.8) * size.height)));
        think(kRetryAfter, kRetryAfter);
        return;
    }
    if (!runCounted_) {
        runCounted_ = true;
        ++runs_;
        runStart_ = now_;
    }
    if (!game->isGameOver) {
        if (now_ - runStart_ < attention_) tilt_ = steer(game, false);
        else if (diveWhenLapsed_) tilt_ = steer(game, true);
        // The back key does nothing during a run; pressing it now and then proves that.
        if (now_ >= nextActionAt_) {
            if (chance(0.05)) backKey();
            think(5, 15);
        }
        return;
    }
    if (!overSeen_) {
        overSeen_ = true;
        best_ = std::max(best_, game->score);
        goHome_ = chance(0.15) || (canAffordACandy() && chance(0.6));
    }
    if (!gameOverPanelShown(*game)) return;
    if (!panelSeen_) {
        panelSeen_ = true;
        think(0.5, 2.0);
    }
    if (touching_ || now_ < nextActionAt_) return;
    const std::vector<CustomButton*> buttons = gameOverButtons(*game);
    const std::size_t index = goHome_ ? kHomeButton : kRetryButton;
    if (buttons.size() > index && buttons[index]->getNormalSprite()) {
        tap(buttonCentre(*buttons[index]));
    } else {
        ENG_LOGW(kTag, "game-over panel without its %s button", goHome_ ? "home" : "retry");
    }
    think(kRetryAfter, kRetryAfter);
}

double Autoplay::steer(const Scene_MainGame* game, bool dive) const {
    const Ball* ball = game->ball;
    if (!ball || ball->getParent() != game) return 0;
    const eng::Size size = eng::Director::getInstance()->getVisibleSize();
    const float x = ball->getPositionX();
    const float y = ball->getPositionY();
    const float bottom = y - ball->getContentSize().height / 2;
    float target = x;
    if (const Line* standing = ball->line) {
        if (dive || y > size.height * kDropBand) {
            target = nearestGapCentre(game, standing->row, x, size.width);
        } else {
            const eng::Rect box = standing->getBoundingBox();
            target = std::clamp(x, box.getMinX() + kSegmentInset, std::max(box.getMinX() + kSegmentInset, box.getMaxX() - kSegmentInset));
        }
    } else {
        // The nearest row below the ball that it may still land on.
        int below = -1;
        float belowY = -1e9f;
        for (const Line* l : game->lines) {
            if (l->row == ball->lastRow) continue;
            const float ly = l->getPositionY();
            if (ly + Ball::kLandLow < bottom && ly > belowY) {
                belowY = ly;
                below = l->row;
            }
        }
        if (below >= 0) {
            target = !dive && y < size.height * kLandBand ? nearestSegmentPoint(game, below, x)
                                                 : nearestGapCentre(game, below, x, size.width);
        }
    }
    target += aimOffset_;
    return std::clamp(static_cast<double>((target - x) / kSteerSpan), -kMaxTilt, kMaxTilt);
}

void Autoplay::stepMenu(Scene_MainMenu* menu) {
    if (!menu->isRunning() || !menu->getCanTouch() || touching_ || now_ < nextActionAt_) return;
    const eng::Size size = eng::Director::getInstance()->getVisibleSize();
    if (menu->isGunShown()) {
        // Nothing is bought here headless: close the offers again.
        if (chance(0.7) || !menu->getGunPanel()) {
            backKey();
        } else {
            const eng::Rect panel = worldBox(menu->getGunPanel());
            tap(eng::Vec2(size.width / 2, panel.getMinY() / 2));
        }
        think(0.4, 1.2);
        return;
    }
    if (menu->isHeroShown()) {
        heroPanelAction(menu);
        think(0.4, 1.2);
        return;
    }
    if (shopVisitsLeft_ > 0 && menu->getMoreCandyLabel()) {
        --shopVisitsLeft_;
        tap(worldCentre(menu->getMoreCandyLabel()));
        think(0.4, 1.2);
        return;
    }
    if (chance(0.1)) {
        // The back key on the bare screen does nothing: the menu stays.
        backKey();
        think(0.3, 0.8);
        return;
    }
    if (CustomButton* play = menu->getPlayButton(); play && play->getNormalSprite()) {
        tap(buttonCentre(*play));
    } else {
        ENG_LOGW(kTag, "main menu without a play button");
    }
    think(kRetryAfter, kRetryAfter);
}

void Autoplay::heroPanelAction(Scene_MainMenu* menu) {
    const auto& rows = menu->getHeroRows();
    const auto& pictures = menu->getHeroCandySprites();
    const std::vector<int>& prices = menu->getHeroPrices();
    const int gun = eng::Settings::getInt("Gun");
    const int candyRows = std::min<int>({Scene_MainMenu::HERO_COUNT, static_cast<int>(rows.size()),
                                         static_cast<int>(pictures.size()), static_cast<int>(prices.size())});
    // With the panel open, an owned candy shows its picture on its row, a locked one its price.
    std::vector<int> owned, affordable, tooDear;
    for (int i = 0; i < candyRows; ++i) {
        if (pictures.at(i)->isVisible()) owned.push_back(i);
        else if (gun >= prices[i]) affordable.push_back(i);
        else tooDear.push_back(i);
    }
    auto tapRow = [&](int i) { tap(worldCentre(rows.at(i))); };
    if (!affordable.empty()) {
        // The cheapest candy within reach is bought.
        int cheapest = affordable.front();
        for (int i : affordable) {
            if (prices[i] < prices[cheapest]) cheapest = i;
        }
        ++purchases_;
        tapRow(cheapest);
        return;
    }
    const double r = uniform(0, 1);
    if (r < 0.45 && !owned.empty()) {
        tapRow(owned[pick(0, static_cast<int>(owned.size()) - 1)]);  // select, free of charge
    } else if (r < 0.65 && !tooDear.empty()) {
        tapRow(tooDear[pick(0, static_cast<int>(tooDear.size()) - 1)]);  // hands over to the offers
    } else if (r < 0.75 && static_cast<int>(rows.size()) > candyRows) {
        tapRow(static_cast<int>(rows.size()) - 1);  // "FREE CANDY"
    } else if (r < 0.88 || !menu->getHeroPanel()) {
        backKey();
    } else {
        // On the dimmed area below the panel.
        const eng::Rect panel = worldBox(menu->getHeroPanel());
        tap(eng::Vec2(eng::Director::getInstance()->getVisibleSize().width / 2, panel.getMinY() / 2));
    }
}

}  // namespace host
