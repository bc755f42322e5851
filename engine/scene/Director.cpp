#include "engine/scene/Director.h"

#include "engine/assets/Texture.h"
#include "engine/base/Log.h"
#include "engine/scene/Transition.h"

namespace eng {

namespace {
Director* g_director = nullptr;
constexpr Size kDesignCanvas(640, 1136);
}  // namespace

Director* Director::getInstance() {
    if (!g_director) g_director = new Director();
    return g_director;
}

Director* Director::getInstanceIfExists() { return g_director; }

void Director::reset() {
    if (g_director) {
        delete g_director;  // the destructor still finds itself through g_director while tearing down
        g_director = nullptr;
    } else {
        AutoreleasePool::drain();
        SpriteFrameCache::getInstance()->removeAll();
        TextureCache::getInstance()->removeAllTextures();
    }
}

Director::Director() {
    // Set before the members below exist, so a node made while constructing finds this director.
    g_director = this;
    scheduler_ = new Scheduler();
    actionManager_ = new ActionManager();
    dispatcher_.reset(new EventDispatcher());
    ActionManager* actions = actionManager_;
    scheduler_->scheduleUpdate(actionManager_, kActionManagerPriority, false,
                               [actions](float dt) { actions->update(dt); });
}

Director::~Director() {
    if (nextScene_) {
        Scene* pending = nextScene_;
        nextScene_ = nullptr;
        pending->release();
    }
    if (Scene* running = runningScene_) {
        runningScene_ = nullptr;
        if (auto* transition = dynamic_cast<TransitionScene*>(running)) {
            for (Scene* s : {transition->getOutScene(), transition->getInScene()}) {
                if (s && s->isEntered()) {
                    s->onExitTransitionDidStart();
                    s->onExit();
                }
                if (s) s->cleanup();
            }
        }
        if (running->isEntered()) {
            running->onExitTransitionDidStart();
            running->onExit();
        }
        running->cleanup();
        running->release();
    }
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        queue_.clear();
    }
    draining_.clear();
    // Objects made this frame and never attached; then the caches.
    AutoreleasePool::drain();
    SpriteFrameCache::getInstance()->removeAll();
    TextureCache::getInstance()->removeAllTextures();
    AutoreleasePool::drain();
    dispatcher_->removeAllEventListeners();
    // Nodes that die from here on (targets of remaining actions, say) find no action runner, and
    // then no scheduler, to leave.
    ActionManager* actions = actionManager_;
    actionManager_ = nullptr;
    scheduler_->unscheduleAllForTarget(actions);
    actions->release();
    Scheduler* scheduler = scheduler_;
    scheduler_ = nullptr;
    scheduler->release();
    dispatcher_.reset();
}

// ---- view ------------------------------------------------------------------------------------

void Director::setView(std::unique_ptr<View> view) { view_ = std::move(view); }

Size Director::getVisibleSize() const { return view_ ? view_->getVisibleSize() : kDesignCanvas; }

Vec2 Director::getVisibleOrigin() const { return view_ ? view_->getVisibleOrigin() : Vec2(0, 0); }

Size Director::getWinSize() const {
    if (view_) {
        const Size design = view_->getDesignResolutionSize();
        if (design.width > 0 && design.height > 0) return design;
        return view_->getVisibleSize();
    }
    return kDesignCanvas;
}

// ---- scenes ----------------------------------------------------------------------------------

void Director::runWithScene(Scene* scene) {
    if (runningScene_ || nextScene_) ENG_LOGW("director", "runWithScene while a scene runs: replacing it");
    replaceScene(scene);
}

void Director::replaceScene(Scene* scene) {
    if (!scene) {
        ENG_LOGW("director", "replaceScene: null scene ignored");
        return;
    }
    if (scene == nextScene_) return;
    scene->retain();
    if (nextScene_) nextScene_->release();  // an earlier request that never showed
    nextScene_ = scene;
}

bool Director::isInTransition() const { return dynamic_cast<TransitionScene*>(runningScene_) != nullptr; }

void Director::applyNextScene() {
    Scene* next = nextScene_;  // this function now owns the reference
    nextScene_ = nullptr;
    if (next == runningScene_) {
        next->release();
        return;
    }
    // A transition still running completes first, so its scenes are never left half-entered.
    if (auto* running = dynamic_cast<TransitionScene*>(runningScene_)) running->finish();

    Scene* out = runningScene_;
    if (auto* transition = dynamic_cast<TransitionScene*>(next)) {
        transition->setOutScene(out);  // the transition keeps the outgoing scene alive
        runningScene_ = transition;
        if (out) out->onExitTransitionDidStart();
        transition->onEnter();  // enters the incoming scene and starts the clock
        if (out) out->release();
        return;
    }
    if (out) {
        out->onExitTransitionDidStart();
        out->onExit();
        out->cleanup();
    }
    runningScene_ = next;
    next->onEnter();
    next->onEnterTransitionDidFinish();
    if (out) out->release();
}

void Director::finishTransition(Scene* incoming) {
    auto* transition = dynamic_cast<TransitionScene*>(runningScene_);
    if (!transition || !incoming || transition->getInScene() != incoming) {
        ENG_LOGW("director", "finishTransition from a transition that is not on screen; ignored");
        return;
    }
    if (Scene* out = transition->getOutScene()) {
        out->onExit();
        out->cleanup();
    }
    incoming->retain();
    runningScene_ = incoming;
    transition->onExit();
    transition->cleanup();
    incoming->onEnterTransitionDidFinish();
    transition->release();  // the director's reference; the transition may still be on the stack
}

// ---- frame loop ------------------------------------------------------------------------------

void Director::runOnGameThread(std::function<void()> fn) {
    if (!fn) return;
    std::lock_guard<std::mutex> lock(queueMutex_);
    queue_.push_back(std::move(fn));
}

void Director::stepFrame(float dt) {
    if (!animating_) return;
    if (dt < 0) dt = 0;
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        draining_.swap(queue_);  // work posted while draining waits for the next frame
    }
    for (std::size_t i = 0; i < draining_.size(); ++i) draining_[i]();
    draining_.clear();

    if (nextScene_) applyNextScene();
    // Game time advances before the timers run, so whatever they do is stamped with the time they
    // fire at (a 0.5 s timer logs t=0.500).
    totalTime_ += double(dt);
    scheduler_->update(dt);
    AutoreleasePool::drain();
    ++frames_;
    if (drawHook_ && runningScene_) drawHook_(runningScene_);
}

}  // namespace eng
