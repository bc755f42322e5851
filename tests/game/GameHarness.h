#pragma once
// A run of the game scene in-process: fresh director, settings and media (tests/support
// GameWorld), the sheets loaded, Scene_MainGame as the first scene, frames stepped with a virtual
// dt and input injected as the platform delivers it. Also an autopilot that tilts like a careful
// player (used by the long-run tests and the benchmark).
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "game/Ball.h"
#include "game/Candy.h"
#include "game/Line.h"
#include "game/Object_Pool.h"
#include "game/Scene_MainGame.h"
#include "remote/RemoteEndpoints.h"
#include "sound/SE_Manager.h"
#include "../support/GameWorld.h"

class GameHarness {
public:
    explicit GameHarness(unsigned long long seed = 1, eng::Size frame = eng::Size(640, 1136),
                         eng::ResolutionPolicy policy = eng::ResolutionPolicy::FixedHeight)
        : world_(std::make_unique<GameWorld>(frame, policy, seed)) {
        // Plays left over from an earlier case (the audio player lives for the whole process)
        // would keep this run's music from starting.
        SE_Manager::stopAllSound();
        // Every scene entry starts the remote checks; keep them on this machine (nothing listens
        // on the discard port, so they fail at once and count as done).
        setRemoteEndpoints("http://127.0.0.1:9/Game_Ad_Configure.xml", "http://127.0.0.1:9/Game_Ad.xml");
        world_->loadSheets();
        poolCandies();
        eng::Random::seed(seed);
        world_->director()->runWithScene(Scene_MainGame::createScene());
        world_->frame(dt_);
        layer_ = Scene_MainGame::instance;
    }

    // Leaves as the game leaves a scene: the run in play gives its objects back to the pools
    // (which keep them for the whole process) before the world is torn down.
    ~GameHarness() {
        if (Scene_MainGame::instance) Scene_MainGame::instance->releaseGame();
    }

    GameWorld& world() { return *world_; }
    // Candies in existence: in the pool or in play here.
    static std::size_t candiesMade(const Scene_MainGame* layer) {
        return Object_Pool<Candy>::pool.size() + (layer ? layer->candies.size() : 0);
    }
    Scene_MainGame* layer() const { return layer_; }
    Ball* ball() const { return layer_->ball; }
    float W() const { return world_->director()->getVisibleSize().width; }
    float H() const { return world_->director()->getVisibleSize().height; }
    float ballW() const { return ball()->getContentSize().width; }
    float ballH() const { return ball()->getContentSize().height; }

    void setFrameRate(float fps) { dt_ = 1.0f / fps; }
    float dt() const { return dt_; }
    void frame() { world_->frame(dt_); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    // Steps whole frames until at least `seconds` of game time have passed.
    void seconds(double s) {
        const int n = static_cast<int>(std::ceil(s / dt_ - 1e-6));
        frames(n);
    }
    // Touch down and up again on the same frame boundary (the first tap is not claimed by the game
    // layer, so the up goes nowhere).
    void tapToStart(eng::Vec2 at = eng::Vec2(320, 300)) {
        world_->down(at);
        world_->up(at);
    }
    // A press and release on a button: down, frames for 0.05 s, up, then the 0.1 s release
    // animation and its callback.
    void pressButton(eng::Vec2 at) {
        world_->down(at, 7);
        seconds(0.05);
        world_->up(at, 7);
        seconds(0.15);
    }
    void tilt(double x) { world_->tilt(x); }

    // The scene's segments of one row, sorted by x.
    std::vector<Line*> rowSegments(int row) const {
        std::vector<Line*> out;
        for (Line* l : layer_->lines) {
            if (l->row == row) out.push_back(l);
        }
        std::sort(out.begin(), out.end(), [](Line* a, Line* b) { return a->getPositionX() < b->getPositionX(); });
        return out;
    }

    // Tilt for the autopilot: keeps the ball in the middle band of the screen by falling through
    // gaps while high and landing on segments while low. Reads the field as a player sees it.
    double autopilotTilt() const {
        Ball* b = ball();
        if (!b || !b->getParent()) return 0.0;
        const float x = b->getPositionX();
        const float y = b->getPositionY();
        const float bottom = y - ballH() / 2;
        const bool high = y > H() * 0.45f;
        float target = x;
        if (Line* standing = b->line) {
            target = high ? nearestGapCentre(standing->row, x)
                          : std::clamp(x, standing->getBoundingBox().getMinX() + 25,
                                       standing->getBoundingBox().getMaxX() - 25);
        } else {
            int below = -1;
            float belowY = -1e9f;
            for (Line* l : layer_->lines) {
                if (l->row == b->lastRow) continue;
                if (l->getPositionY() + Ball::kLandLow < bottom && l->getPositionY() > belowY) {
                    belowY = l->getPositionY();
                    below = l->row;
                }
            }
            if (below >= 0) target = high ? nearestGapCentre(below, x) : nearestSegmentPoint(below, x);
        }
        return std::clamp((target - x) / 60.0, -1.5, 1.5);
    }

private:
    // A candy draws its picture from the one random source when it is made (and at each return),
    // so a run that has to make candies lays out other rows than one that finds them pooled. Every
    // harness starts with at least this many in the pool, more than a run has in play (an hour of
    // autoplay never had more than 11 at once), and the source seeded afresh: the same seed then
    // gives the same run however many harnesses ran before in the process. (Not more: every
    // pooled object's clock is ticked each frame, which the frame benchmark would count.)
    static constexpr int kPooledCandies = 16;
    static void poolCandies() {
        eng::Node* holder = eng::Node::create();
        holder->retain();
        std::vector<Candy*> taken;
        for (int i = 0; i < kPooledCandies; ++i) taken.push_back(Object_Pool<Candy>::getInstance()->addAChildFromPool(holder, 0));
        for (Candy* candy : taken) candy->pushBackToPool();
        holder->release();
    }

    float nearestGapCentre(int row, float x) const {
        std::vector<Line*> segs = rowSegments(row);
        const float left = Line::kWallMargin, right = W() - Line::kWallMargin;
        std::vector<float> centres;
        float cursor = left;
        for (Line* s : segs) {
            const eng::Rect box = s->getBoundingBox();
            if (box.getMinX() - cursor > 50) centres.push_back((cursor + box.getMinX()) / 2);
            cursor = box.getMaxX();
        }
        if (right - cursor > 50) centres.push_back((cursor + right) / 2);
        float best = x, bestD = 1e9f;
        for (float c : centres) {
            if (std::fabs(c - x) < bestD) {
                bestD = std::fabs(c - x);
                best = c;
            }
        }
        return best;
    }
    float nearestSegmentPoint(int row, float x) const {
        float best = x, bestD = 1e9f;
        for (Line* s : rowSegments(row)) {
            const eng::Rect box = s->getBoundingBox();
            const float p = std::clamp(x, box.getMinX() + 25, box.getMaxX() - 25);
            if (std::fabs(p - x) < bestD) {
                bestD = std::fabs(p - x);
                best = p;
            }
        }
        return best;
    }

    std::unique_ptr<GameWorld> world_;
    Scene_MainGame* layer_ = nullptr;
    float dt_ = 1.0f / 60;
};
