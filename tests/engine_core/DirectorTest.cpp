// The frame loop: the game-thread queue, the pause switch, time and frame counts, the draw hook
// and the canvas size without a view; which thread is the game thread, and the director's making
// and resetting while other threads post to it.
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "CoreFixture.h"
#include "engine/scene/Scene.h"

using namespace eng;

class DirectorTest : public CoreTest {};

TEST_F(DirectorTest, WorkPostedFromOtherThreadsRunsOnTheNextFrame) {
    std::atomic<int> ran{0};
    Director* game = director();  // made on the game thread; workers only post
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&ran, game] {
            for (int i = 0; i < 100; ++i) game->runOnGameThread([&ran] { ++ran; });
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(ran.load(), 0);
    frames(1, 0.1f);
    EXPECT_EQ(ran.load(), 400);

    // Posted while the queue drains: waits for the following frame.
    bool second = false;
    director()->runOnGameThread([&] { director()->runOnGameThread([&] { second = true; }); });
    frames(1, 0.1f);
    EXPECT_FALSE(second);
    frames(1, 0.1f);
    EXPECT_TRUE(second);
}

TEST_F(DirectorTest, StoppedAnimationSkipsFramesEntirely) {
    int drawn = 0;
    Scene* drawnScene = nullptr;
    director()->setDrawHook([&](Scene* s) {
        ++drawn;
        drawnScene = s;
    });
    frames(1, 0.5f);
    EXPECT_EQ(drawn, 0);  // nothing to draw before a scene runs
    Scene* scene = Scene::create();
    director()->runWithScene(scene);
    bool ran = false;
    director()->runOnGameThread([&] { ran = true; });
    director()->stopAnimation();
    frames(3, 0.5f);
    EXPECT_FALSE(ran);
    EXPECT_EQ(director()->getRunningScene(), nullptr);
    EXPECT_EQ(director()->getFrameCount(), 1u);
    EXPECT_DOUBLE_EQ(director()->getTotalTime(), 0.5);
    director()->startAnimation();
    frames(1, 0.25f);
    EXPECT_TRUE(ran);
    EXPECT_EQ(drawn, 1);
    EXPECT_EQ(drawnScene, scene);
    EXPECT_EQ(director()->getFrameCount(), 2u);
    EXPECT_DOUBLE_EQ(director()->getTotalTime(), 0.75);
}

TEST_F(DirectorTest, CanvasWithoutAView) {
    EXPECT_EQ(director()->getVisibleSize(), Size(640, 1136));
    EXPECT_EQ(director()->getWinSize(), Size(640, 1136));
    EXPECT_EQ(Scene::create()->getContentSize(), Size(640, 1136));
    auto view = std::make_unique<View>("test", Size(1080, 1920));
    view->setDesignResolutionSize(640, 1136, ResolutionPolicy::FixedHeight);
    director()->setView(std::move(view));
    EXPECT_NEAR(director()->getVisibleSize().width, 1080 / (1920.0f / 1136), 1e-3);
    EXPECT_EQ(director()->getWinSize(), Size(640, 1136));
}

TEST_F(DirectorTest, TheGameThreadIsTheThreadThatStepsFrames) {
    Director* game = director();  // made here, but making it is not stepping it
    EXPECT_FALSE(Director::isGameThread()) << "no thread is the game thread before the first frame";
    bool renderIsGame = false;
    std::thread render([&] {
        game->stepFrame(0.1f);
        renderIsGame = Director::isGameThread();
    });
    render.join();
    EXPECT_TRUE(renderIsGame);
    EXPECT_FALSE(Director::isGameThread());

    // Frames stepped on another thread from then on: that thread takes over.
    frames(1, 0.1f);
    EXPECT_TRUE(Director::isGameThread());
    bool otherIsGame = true;
    std::thread([&] { otherIsGame = Director::isGameThread(); }).join();
    EXPECT_FALSE(otherIsGame);

    // A fresh director has no game thread until its own first frame.
    Director::reset();
    EXPECT_FALSE(Director::isGameThread());
    director();
    EXPECT_FALSE(Director::isGameThread());
    frames(1, 0.1f);
    EXPECT_TRUE(Director::isGameThread());
}

// Work posted before any director exists (the app is starting) waits, in the order it came, for
// the first frame of the director made next, and runs there on the game thread; posting makes no
// director. A reset before that director releases what waits, unrun.
TEST_F(DirectorTest, WithNoDirectorPostedWorkWaitsForTheNextDirectorsFirstFrame) {
    for (bool resetFirst : {false, true}) {
        SCOPED_TRACE(resetFirst ? "reset before the director is made" : "the director made next");
        Director::reset();
        auto held = std::make_shared<int>(0);
        std::weak_ptr<int> watch = held;
        std::vector<int> order;
        bool onGameThread = true;
        std::thread([&, held = std::move(held)]() mutable {
            for (int i = 0; i < 3; ++i) {
                EXPECT_TRUE(Director::runOnGameThread([held, i, &order, &onGameThread] {
                    order.push_back(i);
                    onGameThread = onGameThread && Director::isGameThread();
                }));
            }
            held.reset();
        }).join();
        EXPECT_EQ(Director::getInstanceIfExists(), nullptr);
        EXPECT_FALSE(watch.expired()) << "the work is kept";
        if (resetFirst) {
            Director::reset();
            EXPECT_TRUE(watch.expired()) << "released unrun by the reset";
        }
        Director* d = director();
        d->runOnGameThread([&order] { order.push_back(3); });
        EXPECT_TRUE(order.empty()) << "nothing runs before the first frame";
        frames(1, 0.1f);
        EXPECT_EQ(order, resetFirst ? std::vector<int>{3} : (std::vector<int>{0, 1, 2, 3}));
        EXPECT_TRUE(onGameThread);
        EXPECT_TRUE(watch.expired());
    }
}

TEST_F(DirectorTest, TwoThreadsAskingFirstGetTheSameDirector) {
    for (int round = 0; round < 20; ++round) {
        Director::reset();
        std::atomic<int> ready{0};
        Director* seen[4] = {};
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&, t] {
                ready.fetch_add(1);
                while (ready.load() < 4) {
                }
                seen[t] = Director::getInstance();
            });
        }
        for (auto& t : threads) t.join();
        for (Director* d : seen) EXPECT_EQ(d, Director::getInstanceIfExists());
    }
}

// Work posted from other threads while the game thread resets the director again and again: each
// piece either runs on the game thread or is released unrun; none reaches a destroyed director.
TEST_F(DirectorTest, WorkPostedWhileTheDirectorIsResetRunsOnTheGameThreadOrIsReleased) {
    struct Counts {
        std::atomic<int> accepted{0}, refused{0}, ran{0}, ranElsewhere{0}, released{0};
    } counts;
    struct Probe {
        explicit Probe(Counts* c) : counts(c) {}
        ~Probe() { counts->released.fetch_add(1); }
        Counts* counts;
    };
    std::atomic<bool> stop{false};
    std::atomic<int> started{0};
    std::vector<std::thread> posters;
    for (int t = 0; t < 3; ++t) {
        posters.emplace_back([&] {
            started.fetch_add(1);
            while (!stop.load()) {
                auto probe = std::make_shared<Probe>(&counts);
                const bool ok = Director::runOnGameThread([probe, &counts] {
                    counts.ran.fetch_add(1);
                    if (!Director::isGameThread()) counts.ranElsewhere.fetch_add(1);
                });
                (ok ? counts.accepted : counts.refused).fetch_add(1);
            }
        });
    }
    while (started.load() < 3) std::this_thread::yield();
    // At least 200 resets, and on until plenty of work has been taken (a loaded machine may run
    // the posters slowly), within a few seconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (int i = 0; i < 200 || (counts.ran.load() < 100 && std::chrono::steady_clock::now() < deadline); ++i) {
        frames(2, 0.01f);
        Director::reset();
    }
    stop.store(true);
    for (auto& t : posters) t.join();
    frames(1, 0.01f);
    Director::reset();
    EXPECT_GT(counts.accepted.load(), 0);
    EXPECT_GT(counts.ran.load(), 0);
    EXPECT_EQ(counts.ranElsewhere.load(), 0);
    EXPECT_EQ(counts.released.load(), counts.accepted.load() + counts.refused.load());
}
