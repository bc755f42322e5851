#include "game/Ball.h"

#include <cstdio>

#include "engine/assets/Texture.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "engine/storage/Settings.h"
#include "game/Candy.h"
#include "game/GunPurse.h"
#include "game/Line.h"
#include "game/Object_Pool.h"
#include "game/Scene_MainGame.h"
#include "sound/SE_Manager.h"

namespace {

const char* const kTag = "Ball";
const char* const kFallTimer = "autoFall";

// Counts ball updates across the process, so a segment's recorded sweep is known to be from the
// ball's previous update and not from an older one (or another run).
unsigned long long g_ballUpdateStamp = 1;

}  // namespace

Ball* Ball::create() { return eng::createAutoreleased<Ball>(); }

Ball::Ball() : fallCallback_([this](float) { fallStep(); }) {}

Ball::~Ball() {
    for (eng::RepeatForever*& spin : spins_) {
        if (spin) spin->release();
        spin = nullptr;
    }
}

void Ball::getDefaultVariable() {
    lastRow = -1;
    line = nullptr;
    speedX = 0.0f;
}

void Ball::pushToPool() { Object_Pool<Ball>::getInstance()->pushChild(this); }

void Ball::setup(eng::Vec2 position, int row, Line* segment) {
    lastRow = row;
    line = segment;
    int hero = eng::Settings::getInt("Hero_Select");
    char name[32];
    std::snprintf(name, sizeof name, "candy_%02d.png", hero);
    eng::SpriteFrame* frame = eng::SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
    if (!frame) {
        // A stored choice outside the five heroes (or a missing sheet) must not leave the ball
        // without a picture and a size: show the first hero instead.
        ENG_LOGW(kTag, "no sprite frame \"%s\" for Hero_Select %d: using candy_00.png", name, hero);
        frame = eng::SpriteFrameCache::getInstance()->getSpriteFrameByName("candy_00.png");
    }
    if (frame) setSpriteFrame(frame);
    setPosition(position);
    startSpin(kSpinClockwiseTag);
}

void Ball::startSpin(int tag) {
    const bool clockwise = tag == kSpinClockwiseTag;
    eng::RepeatForever*& spin = spins_[clockwise ? 0 : 1];
    if (!spin) {
        spin = eng::RepeatForever::create(eng::RotateBy::create(1.0f, clockwise ? 360.0f : -360.0f));
        if (!spin) return;
        spin->setTag(tag);
        spin->retain();
    }
    // A spin object runs at most once at a time; it restarts from the current rotation.
    if (getActionByTag(tag) == spin) return;
    runAction(spin);
}

void Ball::run() {
    fall(line == nullptr);
    scheduleUpdate();
}

void Ball::fall(bool falling) {
    isFalling = falling;
    if (falling) {
        schedule(fallCallback_, kFallInterval, kFallTimer);
    } else {
        unschedule(kFallTimer);
    }
}

void Ball::fallStep() {
    setPositionY(getPositionY() - 1.0f);
    if (getPositionY() < -getContentSize().height / 2) {
        if (Scene_MainGame* scene = Scene_MainGame::peekInstance()) {
            scene->gameOver_Bottom();
        } else {
            fall(false);
        }
    }
}

void Ball::update(float dt) {
    const eng::Size visible = eng::Director::getInstance()->getVisibleSize();
    const float w = getContentSize().width;
    const float h = getContentSize().height;

    // 1-2. Horizontal move, then keep the ball between the two wall margins.
    float x = getPositionX() + speedX * dt;
    const float leftmost = w / 2 + Line::kWallMargin;
    const float rightmost = visible.width - Line::kWallMargin - w / 2;
    if (x != x) {
        x = getPositionX();  // an infinite speed over a zero-length frame: stay where the ball is
    }
    if (x < leftmost) {
        x = leftmost;
    } else if (x > rightmost) {
        x = rightmost;
    }
    setPositionX(x);

    // 3. Spin the way the ball moves; a tilt of exactly 0 keeps the current spin.
    if (speedX < 0 && !getActionByTag(kSpinCounterClockwiseTag)) {
        stopActionByTag(kSpinClockwiseTag);
        startSpin(kSpinCounterClockwiseTag);
    } else if (speedX > 0 && !getActionByTag(kSpinClockwiseTag)) {
        stopActionByTag(kSpinCounterClockwiseTag);
        startSpin(kSpinClockwiseTag);
    }

    const unsigned long long stamp = ++g_ballUpdateStamp;
    Scene_MainGame* scene = Scene_MainGame::peekInstance();
    if (!scene) return;

    // 4. Landing.
    if (isFalling) {
        const float bottom = getPositionY() - h / 2;
        for (Line* segment : scene->lines) {
            // The ball's bottom relative to this segment now, and (if recorded at the previous
            // update) before. Recorded for every segment, so the next update can sweep.
            const float relNow = bottom - segment->getPositionY();
            const bool hadPrevious = segment->sweepStamp == stamp - 1;
            const float relBefore = segment->sweepBottom;
            segment->sweepBottom = relNow;
            segment->sweepStamp = stamp;
            if (segment->row == lastRow) continue;

            // In the window now, or crossed all of it since the previous update: the window is 18
            // points tall, and below about 55 frames per second the ball and the rising segment
            // close in by more than that in one frame. From 60 frames per second up a crossing
            // cannot skip the window, so there this is exactly the one-frame window test.
            const bool inWindow = kLandLow < relNow && relNow < kLandHigh;
            const bool crossed = hadPrevious && relBefore >= kLandHigh && relNow <= kLandLow;
            if (!inWindow && !crossed) continue;
            const eng::Rect box = segment->getBoundingBox();
            if (!(box.getMinX() - kEdgeMargin < x && x < box.getMaxX() + kEdgeMargin)) continue;

            SE_Manager::playSoundLand();
            setPositionY(segment->getPositionY() + kStandHeight + h / 2);
            lastRow = segment->row;
            line = segment;
            fall(false);
            return;
        }
        return;
    }

    // 5. Standing on a segment.
    if (!line) return;
    if (getPositionY() > visible.height - h / 2) {
        scene->gameOver_Top();
        return;
    }
    if (Candy* candy = line->candy) {
        if (getBoundingBox().intersectsRect(candy->getBoundingBox())) {
            SE_Manager::playSoundBonus();
            addToGun(1);
            candy->pushBackToPool();
            line->candy = nullptr;
        }
    }
    const eng::Rect box = line->getBoundingBox();
    if (x < box.getMinX() - kEdgeMargin || x > box.getMaxX() + kEdgeMargin) {
        line = nullptr;
        fall(true);
    }
}

void Ball::dead() {
    stopAllActions();
    unscheduleAllCallbacks();
    setRotation(0.0f);
    setAnchorPoint(eng::Vec2(0.5f, 1.0f));
    setPositionY(eng::Director::getInstance()->getVisibleSize().height);
    eng::Sequence* squash = eng::Sequence::create(eng::ScaleTo::create(2.0f, 10.0f, 0.0f),
                                                  eng::CallFunc::create([this] { pushBackToPool(); }));
    if (squash) runAction(squash);
}
