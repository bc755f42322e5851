// The frame loop: the game-thread queue, the pause switch, time and frame counts, the draw hook
// and the canvas size without a view.
#include <atomic>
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
