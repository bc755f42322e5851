#include "engine/scene/Director.h"

#include <atomic>
#include <mutex>
#include <thread>

#include "engine/assets/Texture.h"
#include "engine/base/Log.h"
#include "engine/platform/AppIdentity.h"
#include "engine/scene/Transition.h"

namespace eng {

namespace {

// The director; set from the end of its construction until the end of its destruction (so nodes
// dying in the destructor still find it). Written under g_lifeMutex, read by anyone; other
// threads never use the director itself, only the gate below.
std::atomic<Director*> g_director{nullptr};
// Creation and destruction of the director, so two first callers of getInstance make one.
std::mutex g_lifeMutex;

// The doorway between other threads and the director: it holds the work posted for the game
// thread and the id of the thread that steps frames. It outlives every director (never
// destroyed) and takes work from the start of the process, so what is posted before the first
// director exists (a Java callback while the app is starting) waits for that director's first
// frame. It is shut only while a director is torn down: a thread posting then is refused instead
// of reaching into a dying director.
struct GameThreadGate {
    std::mutex mutex;  // shut, queue
    bool shut = false;
    std::vector<std::function<void()>> queue;
    // The default id (no thread's) until the director's first frame, and again once it is gone.
    std::atomic<std::thread::id> frameThread{std::thread::id()};
};

GameThreadGate& gate() {
    static GameThreadGate* g = new GameThreadGate;  // never destroyed: threads may post at exit
    return *g;
}

}  // namespace

Director* Director::getInstance() {
    if (Director* d = g_director.load(std::memory_order_acquire)) return d;
    std::lock_guard<std::mutex> lock(g_lifeMutex);
    Director* d = g_director.load(std::memory_order_relaxed);
    if (!d) {
        d = new Director();
        g_director.store(d, std::memory_order_release);
    }
    return d;
}

Director* Director::getInstanceIfExists() { return g_director.load(std::memory_order_acquire); }

void Director::reset() {
    // No lock is held while tearing down: what dies here may call getInstance, which takes the
    // lock when no director exists.
    if (Director* d = g_director.load(std::memory_order_acquire)) {
        delete d;  // the destructor still finds itself through g_director while tearing down
        std::lock_guard<std::mutex> lock(g_lifeMutex);
        g_director.store(nullptr, std::memory_order_release);
    } else {
        std::vector<std::function<void()>> unrun;  // work waiting for a director: released unrun
        {
            GameThreadGate& g = gate();
            std::lock_guard<std::mutex> lock(g.mutex);
            unrun.swap(g.queue);
        }
        unrun.clear();
        AutoreleasePool::drain();
        SpriteFrameCache::getInstance()->removeAll();
        TextureCache::getInstance()->removeAllTextures();
    }
}

bool Director::isGameThread() { return gate().frameThread.load() == std::this_thread::get_id(); }

bool Director::runOnGameThread(std::function<void()> fn) {
    if (!fn) return false;
    GameThreadGate& g = gate();
    {
        std::lock_guard<std::mutex> lock(g.mutex);
        if (!g.shut) {
            g.queue.push_back(std::move(fn));
            return true;
        }
    }
    return false;  // fn dies here, outside the lock
}

namespace {
// The event log's time stamps: the living director's game time, 0 while there is none.
double gameTimeForLog() {
    const Director* d = Director::getInstanceIfExists();
    return d ? d->getTotalTime() : 0.0;
}
}  // namespace

Director::Director() {
    EventLog::setClock(&gameTimeForLog);
    scheduler_ = new Scheduler();
    actionManager_ = new ActionManager();
    dispatcher_.reset(new EventDispatcher());
    ActionManager* actions = actionManager_;
    scheduler_->scheduleUpdate(actionManager_, kActionManagerPriority, false,
                               [actions](float dt) { actions->update(dt); });
    // Work already waiting stays: it runs at this director's first frame.
    GameThreadGate& g = gate();
    std::lock_guard<std::mutex> lock(g.mutex);
    g.frameThread.store(std::thread::id());
}

Director::~Director() {
    // Shut the door first: until the end of the teardown posts are refused, and no thread is the
    // game thread.
    std::vector<std::function<void()>> unrun;
    {
        GameThreadGate& g = gate();
        std::lock_guard<std::mutex> lock(g.mutex);
        g.shut = true;
        g.frameThread.store(std::thread::id());
        unrun.swap(g.queue);
    }
    unrun.clear();  // what the work held (downloads' results, say) is released here, unrun
    draining_.clear();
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
    // Torn down: work posted from here on waits for the next director's first frame.
    GameThreadGate& g = gate();
    std::lock_guard<std::mutex> lock(g.mutex);
    g.shut = false;
}

// ---- view ------------------------------------------------------------------------------------

void Director::setView(std::unique_ptr<View> view) { view_ = std::move(view); }

Size Director::getVisibleSize() const { return view_ ? view_->getVisibleSize() : appIdentity().canvas; }

Vec2 Director::getVisibleOrigin() const { return view_ ? view_->getVisibleOrigin() : Vec2(0, 0); }

Size Director::getWinSize() const {
    if (view_) {
        const Size design = view_->getDesignResolutionSize();
        if (design.width > 0 && design.height > 0) return design;
        return view_->getVisibleSize();
    }
    return appIdentity().canvas;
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

void Director::stepFrame(float dt) {
    GameThreadGate& g = gate();
    const std::thread::id self = std::this_thread::get_id();
    const std::thread::id previous = g.frameThread.load();
    if (previous != self) {
        if (previous != std::thread::id()) {
            ENG_LOGW("director", "a frame stepped on a new thread: it is the game thread from now on");
        }
        g.frameThread.store(self);
    }
    if (!animating_) return;
    if (dt < 0) dt = 0;
    {
        std::lock_guard<std::mutex> lock(g.mutex);
        draining_.swap(g.queue);  // work posted while draining waits for the next frame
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
