#include "game/Object_Game.h"

#include <new>

#include "engine/scene/Director.h"

Object_Game::~Object_Game() {
    if (mainScheduler_) {
        mainScheduler_->unscheduleUpdate(objectScheduler);
        mainScheduler_->release();
        mainScheduler_ = nullptr;
    }
    if (objectScheduler) {
        objectScheduler->unscheduleUpdate(objectActionManager);
        objectScheduler->release();
        objectScheduler = nullptr;
    }
    if (objectActionManager) {
        objectActionManager->release();
        objectActionManager = nullptr;
    }
}

bool Object_Game::init() {
    if (!eng::Sprite::init()) return false;
    speed = 1.0f;
    objectScheduler = new (std::nothrow) eng::Scheduler();
    objectActionManager = new (std::nothrow) eng::ActionManager();
    if (!objectScheduler || !objectActionManager) return false;
    objectScheduler->setTimeScale(speed);
    bindToMainClock();
    eng::ActionManager* actions = objectActionManager;
    objectScheduler->scheduleUpdate(objectActionManager, 0, false, [actions](float dt) { actions->update(dt); });
    setActionManager(objectActionManager);
    getDefaultVariable();
    initAllObject();
    return true;
}

void Object_Game::bindToMainClock() {
    eng::Scheduler* main = eng::Director::getInstance()->getScheduler();
    if (getScheduler() != main) setScheduler(main);
    if (main == mainScheduler_ || !objectScheduler) return;
    const bool rebuilt = mainScheduler_ != nullptr;
    if (mainScheduler_) {
        mainScheduler_->unscheduleUpdate(objectScheduler);
        mainScheduler_->release();
    }
    mainScheduler_ = main;
    mainScheduler_->retain();
    eng::Scheduler* own = objectScheduler;
    mainScheduler_->scheduleUpdate(objectScheduler, 0, false, [own](float dt) { own->update(dt); });
    if (rebuilt) directorRebuilt();
}

void Object_Game::setscheduler_Speed(float newSpeed) {
    speed = newSpeed;
    if (objectScheduler) objectScheduler->setTimeScale(newSpeed);
}

void Object_Game::changeToDefault() {
    setVisible(true);
    setOpacity(255);
    setscheduler_Speed(1.0f);
    setRotation(0.0f);
    setScale(1.0f);
    setAnchorPoint(eng::Vec2(0.5f, 0.5f));
    getDefaultVariable();
}

void Object_Game::pushBackToPool() {
    stopAllActions();
    unscheduleAllCallbacks();
    removeFromAnyArrayRelated();
    changeToDefault();
    pushToPool();
}
