#include "game/Ball.h"

#include <algorithm>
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

// Equal speeds, NaN counting as equal to NaN (so an odd reading is not taken for a new one at
// every look).
bool sameSpeed(float a, float b) { return a == b || (a != a && b != b); }

double timeOf(const eng::Node* node) {
    const eng::Scheduler* clock = node->getScheduler();
    return clock ? clock->getTime() : 0;
}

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
    const double now = timeOf(this);
    placeAcross(position.x, now);
    startSpin(kSpinClockwiseTag, now);
}

void Ball::placeAcross(float x, double moment) {
    driftX_ = x;
    driftTime_ = moment;
    driftSpeed_ = speedX;
    shownX_ = x;
    lastFrameEnd_ = moment;
}

void Ball::startSpin(int tag, double moment) {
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
    const double now = timeOf(this);
    moment = std::min(moment, now);
    spinStart_ = moment;
    spinFrom_ = getRotation();
    runActionSince(spin, static_cast<float>(now - moment));
}

const eng::Action* Ball::runningSpin() const {
    for (const eng::RepeatForever* spin : spins_) {
        if (spin && getActionByTag(spin->getTag()) == spin) return spin;
    }
    return nullptr;
}

float Ball::rotationAt(double moment) const {
    const eng::Action* spin = runningSpin();
    if (!spin) return getRotation();
    return static_cast<float>(double(spinFrom_) + spin->turnAfter(moment - spinStart_));
}

void Ball::turnTo(int tag, double moment) {
    // The old spin has carried the ball up to `moment`; the new one turns it from there.
    moment = std::max(moment, spinStart_);
    const float from = rotationAt(moment);
    stopActionByTag(tag == kSpinClockwiseTag ? kSpinCounterClockwiseTag : kSpinClockwiseTag);
    setRotation(from);
    startSpin(tag, moment);
}

void Ball::run() {
    placeAcross(getPositionX(), timeOf(this));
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
    const float x = moveAcrossTo(timeOf(this));  // first, so it also leaves play where it was then
    setPositionY(getPositionY() - 1.0f);
    if (getPositionY() < -getContentSize().height / 2) {
        if (Scene_MainGame* scene = Scene_MainGame::peekInstance()) {
            scene->gameOver_Bottom();
        } else {
            fall(false);
        }
        return;
    }
    testsAt(x);
}

float Ball::moveAcrossTo(double moment) {
    const float w = getContentSize().width;
    const float leftmost = w / 2 + Line::kWallMargin;
    const float rightmost = eng::Director::getInstance()->getVisibleSize().width - Line::kWallMargin - w / 2;
    auto clamp = [leftmost, rightmost](double x) {
        if (x < leftmost) return leftmost;
        if (x > rightmost) return rightmost;
        return static_cast<float>(x);
    };
    if (getPositionX() != shownX_) {
        placeAcross(getPositionX(), moment);  // placed from outside: it moves on from there, now
    } else if (!sameSpeed(speedX, driftSpeed_)) {
        // The new speed steers from the end of the last frame seen (the tilt arrives between
        // frames); up to then the old one carried the ball.
        const double since = std::max(driftTime_, std::min(lastFrameEnd_, moment));
        const double there = double(driftX_) + double(driftSpeed_) * (since - driftTime_);
        if (there == there) driftX_ = clamp(there);  // NaN: an infinite speed over no time
        driftTime_ = since;
        driftSpeed_ = speedX;
    }
    double x = double(driftX_) + double(driftSpeed_) * (moment - driftTime_);
    if (x != x) x = driftX_;  // an infinite speed at the very moment it began: still there
    const float placed = clamp(x);
    setPositionX(placed);
    shownX_ = placed;
    return placed;
}

void Ball::update(float dt) {
    // 1-2. Horizontal move and wall clamp: x + speedX * dt frame by frame, reckoned from the
    // moment the speed last changed (see moveAcrossTo) so that it comes out the same at every
    // frame rate.
    (void)dt;
    const double now = timeOf(this);
    const double frameStart = lastFrameEnd_;
    moveAcrossTo(now);
    lastFrameEnd_ = now;

    // 3. Spin the way the ball moves; a tilt of exactly 0 keeps the current spin. A new tilt
    // arrives between frames and steers from the start of the frame that first sees it: the new
    // spin turns from then too, so that its angle at each step of this frame is the same at
    // every frame rate.
    if (speedX < 0 && !getActionByTag(kSpinCounterClockwiseTag)) {
        turnTo(kSpinCounterClockwiseTag, frameStart);
    } else if (speedX > 0 && !getActionByTag(kSpinClockwiseTag)) {
        turnTo(kSpinClockwiseTag, frameStart);
    }
}

void Ball::stepTests() { testsAt(moveAcrossTo(timeOf(this))); }

void Ball::testsAt(float x) {
    Scene_MainGame* scene = Scene_MainGame::peekInstance();
    if (!scene) return;
    if (isFalling) {
        landingTest(x);
        return;
    }

    // Standing on a segment.
    if (!line) return;
    const float h = getContentSize().height;
    if (getPositionY() > eng::Director::getInstance()->getVisibleSize().height - h / 2) {
        scene->gameOver_Top();
        return;
    }
    if (Candy* candy = line->candy) {
        // The ball's bounding box turned as its spin has turned it by this step's moment (the
        // picture drawn is turned once per frame, at the frame's end).
        const eng::Rect reach = getBoundingBoxAtRotation(rotationAt(timeOf(this)));
        if (reach.intersectsRect(candy->getBoundingBox())) {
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

bool Ball::landingTest(float x) {
    Scene_MainGame* scene = Scene_MainGame::peekInstance();
    if (!scene) return false;
    const float h = getContentSize().height;
    const float bottom = getPositionY() - h / 2;
    // A step moves the ball by 1 point or the rows by 0.5 against an 18-point window, so every
    // approach is seen inside it.
    for (Line* segment : scene->lines) {
        if (segment->row == lastRow) continue;
        const float y = segment->getPositionY();
        if (!(y + kLandLow < bottom && bottom < y + kLandHigh)) continue;
        const eng::Rect box = segment->getBoundingBox();
        if (!(box.getMinX() - kEdgeMargin < x && x < box.getMaxX() + kEdgeMargin)) continue;
        SE_Manager::playSoundLand();
        setPositionY(y + kStandHeight + h / 2);
        lastRow = segment->row;
        line = segment;
        fall(false);
        return true;
    }
    return false;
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
