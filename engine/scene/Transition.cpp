#include "engine/scene/Transition.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/scene/Director.h"

namespace eng {

namespace {
// Sums of float frame times land a hair below the duration; this much short still counts.
constexpr float kFinishTolerance = 1e-5f;
}  // namespace

TransitionScene* TransitionScene::create(Kind kind, float duration, Scene* inScene, const Color3B& color) {
    if (!inScene) {
        ENG_LOGW("transition", "create: no incoming scene");
        return nullptr;
    }
    auto* t = new (std::nothrow) TransitionScene();
    if (!t || !t->init()) {
        delete t;
        return nullptr;
    }
    t->kind_ = kind;
    t->duration_ = std::max(0.0f, duration);
    t->color_ = color;
    inScene->retain();
    t->inScene_ = inScene;
    t->setOutScene(Director::getInstance()->getRunningScene());
    t->autorelease();
    return t;
}

TransitionScene::~TransitionScene() {
    if (inScene_) inScene_->release();
    if (outScene_) outScene_->release();
}

void TransitionScene::setOutScene(Scene* out) {
    if (out == outScene_ || out == this) return;
    if (out) out->retain();
    if (outScene_) outScene_->release();
    outScene_ = out;
}

void TransitionScene::onEnter() {
    Scene::onEnter();
    elapsed_ = 0;
    finished_ = false;
    if (inScene_) {
        inHome_ = inScene_->getPosition();
        if (!inScene_->isEntered()) inScene_->onEnter();
    }
    if (outScene_) outHome_ = outScene_->getPosition();
    applyProgress();
    // Ticked right after the action runners, before ordinary updates.
    if (Scheduler* s = getScheduler()) {
        s->scheduleUpdate(this, Director::kActionManagerPriority + 1, false, [this](float dt) { step(dt); });
    }
}

void TransitionScene::onExit() { Scene::onExit(); }

void TransitionScene::cleanup() {
    Scene::cleanup();
    if (Scheduler* s = getScheduler()) s->unscheduleUpdate(this);
}

float TransitionScene::getProgress() const {
    if (duration_ <= 0) return finished_ ? 1.0f : 0.0f;
    return std::min(1.0f, std::max(0.0f, elapsed_ / duration_));
}

bool TransitionScene::showsInScene() const {
    if (kind_ != Kind::FadeColor) return true;
    return getProgress() >= 0.5f;
}

uint8_t TransitionScene::overlayAlpha() const {
    if (kind_ != Kind::FadeColor) return 0;
    const float p = getProgress();
    const float a = p < 0.5f ? p * 2.0f : (1.0f - p) * 2.0f;
    return uint8_t(std::lround(std::min(1.0f, std::max(0.0f, a)) * 255.0f));
}

void TransitionScene::applyProgress() {
    const float p = getProgress();
    const Size visible = Director::getInstance()->getVisibleSize();
    const float w = visible.width, h = visible.height;
    Vec2 inOffset, outOffset;
    switch (kind_) {
        case Kind::SlideFromRight: inOffset = Vec2(w * (1 - p), 0); outOffset = Vec2(-w * p, 0); break;
        case Kind::SlideFromLeft: inOffset = Vec2(-w * (1 - p), 0); outOffset = Vec2(w * p, 0); break;
        case Kind::SlideFromTop: inOffset = Vec2(0, h * (1 - p)); outOffset = Vec2(0, -h * p); break;
        case Kind::SlideFromBottom: inOffset = Vec2(0, -h * (1 - p)); outOffset = Vec2(0, h * p); break;
        case Kind::FadeColor:
        case Kind::CrossFade: return;
    }
    if (inScene_) inScene_->setPosition(inHome_ + inOffset);
    if (outScene_) outScene_->setPosition(outHome_ + outOffset);
}

void TransitionScene::step(float dt) {
    if (finished_) return;
    elapsed_ += std::max(0.0f, dt);
    if (elapsed_ + kFinishTolerance >= duration_) {
        elapsed_ = duration_;
        finish();
        return;  // this transition may be gone now
    }
    applyProgress();
}

void TransitionScene::finish() {
    if (finished_) return;
    retain();  // the director drops its reference in finishTransition
    finished_ = true;
    elapsed_ = duration_;
    switch (kind_) {
        case Kind::SlideFromRight:
        case Kind::SlideFromLeft:
        case Kind::SlideFromTop:
        case Kind::SlideFromBottom:
            if (inScene_) inScene_->setPosition(inHome_);
            if (outScene_) outScene_->setPosition(outHome_);
            break;
        default: break;
    }
    if (Scheduler* s = getScheduler()) s->unscheduleUpdate(this);
    Director::getInstance()->finishTransition(inScene_);
    // The outgoing scene goes now, so it is destroyed as soon as nothing else holds it.
    if (Scene* out = outScene_) {
        outScene_ = nullptr;
        out->release();
    }
    release();  // last: may delete this
}

}  // namespace eng
