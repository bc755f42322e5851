// Once warmed up, the per-frame paths allocate nothing: timers with catch-up, updates, actions
// restarting forever, pooled nodes leaving and re-joining the tree, tilt every frame.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "CoreFixture.h"
#include "engine/action/Action.h"
#include "engine/input/Events.h"
#include "engine/scene/Label.h"
#include "engine/scene/Scene.h"

namespace {
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};
// Called through a pointer: the replaced operators below pair malloc with free, which the
// compiler cannot tell from the outside.
void (*volatile g_free)(void*) = std::free;
}  // namespace

// Counts every allocation of this test program while counting is on.
void* operator new(std::size_t size) {
    if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p, const std::nothrow_t&) noexcept { g_free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { g_free(p); }
void operator delete(void* p) noexcept { g_free(p); }
void operator delete[](void* p) noexcept { g_free(p); }
void operator delete(void* p, std::size_t) noexcept { g_free(p); }
void operator delete[](void* p, std::size_t) noexcept { g_free(p); }

using namespace eng;

class SteadyStateTest : public CoreTest {};

TEST_F(SteadyStateTest, FramesOfPlayAllocateNothing) {
    Scene* scene = Scene::create();
    director()->runWithScene(scene);
    Node* layer = Node::create();
    scene->addChild(layer);

    // Turning decorations and a ticking sequence.
    for (int i = 0; i < 50; ++i) {
        Node* n = Node::create();
        layer->addChild(n, i % 3);
        n->runAction(RepeatForever::create(RotateBy::create(0.5f + 0.01f * float(i), 360)));
    }
    int ticks = 0;
    layer->runAction(RepeatForever::create(Sequence::create(DelayTime::create(0.1f), CallFunc::create([&ticks] { ++ticks; }))));

    // Fixed-step timers, a per-frame update and a timer that re-arms itself under its own name.
    long steps = 0;
    layer->schedule([&steps](float) { ++steps; }, 0.00125f, "autoFall");
    layer->schedule([&steps](float) { ++steps; }, 0.0025f, "autoScroll");
    std::function<void(float)> rearm;
    rearm = [&](float) { layer->scheduleOnce(rearm, 0.05f, "rearm"); };
    layer->scheduleOnce(rearm, 0.05f, "rearm");

    // Pooled objects: every frame one leaves the tree (with cleanup) and comes back, and an
    // action kept by the pool runs on it again.
    std::vector<Node*> pool;
    std::vector<Action*> turns;
    for (int i = 0; i < 10; ++i) {
        Node* n = Node::create();
        n->retain();
        pool.push_back(n);
        layer->addChild(n, 1);
        n->addChild(Node::create());
        turns.push_back(RotateBy::create(0.1f, 90));
        turns.back()->retain();
    }
    int frame = 0;
    scene->schedule([&](float) {
        const std::size_t k = std::size_t(frame % 10);
        Node* n = pool[k];
        n->removeFromParentAndCleanup(true);
        layer->addChild(n, 1);
        n->runAction(turns[k]);
    }, 0.0f, "recycle");

    // A score label re-measured every frame (the font's own C allocations are not counted here).
    Label* score = Label::createWithTTF("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", " 0 ", 24);
    score->enableOutline(Color3B::BLACK, 3);
    layer->addChild(score, 1000);
    char text[32];
    scene->schedule([&](float) {
        std::snprintf(text, sizeof text, " %d ", frame);
        score->setString(text);
    }, 0.0f, "score");

    double tilt = 0;
    director()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(
        EventListenerAcceleration::create([&tilt](Acceleration* a, Event*) { tilt += a->x; }), layer);
    Acceleration acc;
    acc.x = 0.1;

    auto oneFrame = [&] {
        director()->getEventDispatcher()->dispatchAcceleration(acc);
        director()->stepFrame(1.0f / 60);
        ++frame;
    };
    for (int i = 0; i < 120; ++i) oneFrame();  // warm-up: lists reach their working sizes

    g_allocations = 0;
    g_counting = true;
    for (int i = 0; i < 10000; ++i) oneFrame();
    g_counting = false;
    EXPECT_EQ(g_allocations.load(), 0);
    EXPECT_GT(score->getContentSize().width, 0);
    EXPECT_GT(ticks, 1000);
    EXPECT_GT(steps, 10000 * 20);
    EXPECT_GT(tilt, 1000);
    for (Node* n : pool) n->release();
    for (Action* a : turns) a->release();
}
