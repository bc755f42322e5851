#pragma once
// Base of the pooled game sprites (ball, platform segments, bonus candies): a sprite with its own
// action clock and a fixed life cycle (defaults, build, reset, return to the pool).
//
// The clock: `objectScheduler` is ticked every frame by the director's scheduler and runs at time
// scale `speed`; it ticks `objectActionManager`, which is this sprite's action runner. So `speed`
// scales the object's actions only; its named timers and per-frame update stay on the director's
// scheduler at normal speed. Game thread only.
#include "engine/action/Action.h"
#include "engine/schedule/Scheduler.h"
#include "engine/scene/Sprite.h"

class Object_Game : public eng::Sprite {
public:
    Object_Game() = default;
    ~Object_Game() override;
    bool init() override;

    // Virtual hooks, in slot order. The base does nothing in each except changeToDefault.
    // Member defaults: at creation and on every return to the pool.
    virtual void getDefaultVariable() {}
    // Child nodes and picture: once, at creation.
    virtual void initAllObject() {}
    // Unlinks the object from the scene's lists while it leaves play.
    virtual void removeFromAnyArrayRelated() {}
    // Restores visible, opaque, speed 1, unrotated, scale 1, anchor centre, then the type's defaults.
    virtual void changeToDefault();
    // Hands the object to its type's pool.
    virtual void pushToPool() {}

    // Time scale of the object's actions (1 = normal).
    void setscheduler_Speed(float newSpeed);
    float getSpeed() const { return speed; }
    // Takes the object out of play: actions, timers and update stopped, unlinked, reset, pooled.
    void pushBackToPool();

    // Makes sure the object's private clock (and its own timers) run on the director's current
    // scheduler. Pooled objects live for the whole process, while the director can be torn down
    // and rebuilt (Director::reset, with its sprite-frame and texture caches); the pool calls this
    // whenever it hands an object out, and an object that outlived a director hears of it through
    // directorRebuilt.
    void bindToMainClock();

    eng::Scheduler* getObjectScheduler() const { return objectScheduler; }
    eng::ActionManager* getObjectActionManager() const { return objectActionManager; }

protected:
    // The director was rebuilt since this object last ran: a type whose picture can change after
    // its build shows the same picture again from the new director's caches. Nothing by default.
    virtual void directorRebuilt() {}

    float speed = 1.0f;
    eng::Scheduler* objectScheduler = nullptr;          // owned (one reference)
    eng::ActionManager* objectActionManager = nullptr;  // owned (one reference)

private:
    eng::Scheduler* mainScheduler_ = nullptr;  // retained: the scheduler that ticks objectScheduler
};
