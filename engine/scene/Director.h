#pragma once
// The director: the running scene, scene replacement, the frame loop step, the game-thread work
// queue and the shared scheduler / action runner / event dispatcher.
//
// One frame (stepFrame), in this order: drain the game-thread queue -> switch to a pending scene
// -> (input was delivered by the platform before this call) -> scheduler (timers, updates,
// action runners) -> drain the auto-release pool -> draw through the installed draw hook.
//
// Threads: the game thread is the thread that steps frames. The director records it at every
// stepFrame; until the first frame of a director no thread is the game thread, so work from
// anywhere (even the thread that will step frames) waits in the queue for that first frame. The
// queue takes work before any director exists too (the app is still starting): it waits for the
// first frame of the director made next. Everything but getInstance, getInstanceIfExists,
// isGameThread and runOnGameThread is game thread only.
#include <functional>
#include <memory>
#include <vector>

#include "engine/action/Action.h"
#include "engine/input/Events.h"
#include "engine/platform/Application.h"
#include "engine/scene/Scene.h"
#include "engine/schedule/Scheduler.h"

namespace eng {

class Director {
public:
    // The director, created by the first call. Any thread: two threads calling it first at once
    // get the same director. Using it is game thread only.
    static Director* getInstance();
    // The director if one exists (never creates one): for code that may run during teardown.
    static Director* getInstanceIfExists();
    // Tears everything down (scenes, caches, queue: work waiting is released unrun, also when no
    // director exists); the next getInstance starts afresh. Game thread (or, before any frame, the
    // thread that made the director). Work posted from other threads while it runs is refused,
    // never handed to the dying director; work posted after it waits for the next director.
    static void reset();

    // True on the thread that stepped this director's latest frame; false everywhere before the
    // first frame of a director, and with no director. Any thread.
    static bool isGameThread();
    // Runs fn on the game thread at the start of the next frame, after the work posted before it
    // (one queue, first in first out). With no director yet, fn waits for the first frame of the
    // director made next (and is released unrun by a reset first); it never makes one. Returns
    // false, and drops fn on the calling thread, only while a director is being torn down
    // (reset). Any thread.
    static bool runOnGameThread(std::function<void()> fn);

    // --- view and canvas ---
    void setView(std::unique_ptr<View> view);
    View* getView() const { return view_.get(); }
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;
    Size getWinSize() const;  // the design canvas size
    // Without a view both are the application's design canvas (AppIdentity::canvas).

    // --- scenes ---
    // The first scene shows at the next frame, without a transition.
    void runWithScene(Scene* scene);
    // Replaces the running scene at the next frame; a TransitionScene animates the change.
    // Without a transition: the old scene gets onExitTransitionDidStart, onExit and cleanup, then
    // the new one onEnter and onEnterTransitionDidFinish. With one: the old scene gets
    // onExitTransitionDidStart and the incoming one onEnter; when the transition has run its
    // duration the old one gets onExit and cleanup, the incoming one onEnterTransitionDidFinish
    // and becomes the running scene. A replacement asked for while a transition runs first
    // completes that transition. The last request before a frame wins.
    void replaceScene(Scene* scene);
    Scene* getRunningScene() const { return runningScene_; }
    // True while a transition is the running scene.
    bool isInTransition() const;

    // --- frame loop ---
    // Advances one frame by dt seconds of game time, on the calling thread, which is the game
    // thread from then on. Frames belong on one thread: when a different thread steps a frame
    // (say the platform made a new render thread), the director logs a warning and that thread
    // becomes the game thread.
    void stepFrame(float dt);
    // Background: while paused stepFrame does nothing (the platform also stops calling it).
    void stopAnimation() { animating_ = false; }
    void startAnimation() { animating_ = true; }
    bool isAnimating() const { return animating_; }
    double getTotalTime() const { return totalTime_; }  // seconds of game time since start
    unsigned getFrameCount() const { return frames_; }
    void setDrawHook(std::function<void(Scene*)> draw) { drawHook_ = std::move(draw); }

    // The action runner is ticked by the scheduler as its first per-frame update (priority
    // kActionManagerPriority), so actions run before ordinary updates and timers.
    static constexpr int kActionManagerPriority = -0x40000000;
    Scheduler* getScheduler() const { return scheduler_; }
    ActionManager* getActionManager() const { return actionManager_; }
    EventDispatcher* getEventDispatcher() const { return dispatcher_.get(); }

    // Engine-internal: a transition hands over to its incoming scene.
    void finishTransition(Scene* incoming);

private:
    Director();
    ~Director();
    void applyNextScene();
    std::unique_ptr<View> view_;
    Scene* runningScene_ = nullptr;  // retained
    Scene* nextScene_ = nullptr;     // retained
    Scheduler* scheduler_ = nullptr;
    ActionManager* actionManager_ = nullptr;
    std::unique_ptr<EventDispatcher> dispatcher_;
    std::function<void(Scene*)> drawHook_;
    std::vector<std::function<void()>> draining_;  // this frame's share of the queue
    bool animating_ = true;
    double totalTime_ = 0;
    unsigned frames_ = 0;
};

}  // namespace eng
