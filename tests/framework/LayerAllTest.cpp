#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/Transition.h"
#include "framework/LayerAll.h"
#include "support/GameWorld.h"

namespace {

// A scene layer that records which hooks reach it.
class ProbeLayer : public LayerAll {
public:
    static ProbeLayer* create(bool claimTouches = true, bool touchOnInBuild = false) {
        auto* layer = new ProbeLayer();
        layer->claim = claimTouches;
        layer->touchOnInBuild = touchOnInBuild;
        if (!layer->init()) {
            delete layer;
            return nullptr;
        }
        layer->autorelease();
        return layer;
    }
    static eng::Scene* scene(ProbeLayer** out, bool claimTouches = true, bool touchOnInBuild = false) {
        eng::Scene* s = eng::Scene::create();
        ProbeLayer* layer = create(claimTouches, touchOnInBuild);
        s->addChild(layer);
        *out = layer;
        return s;
    }

    void initAllObject() override {
        if (touchOnInBuild) enableTouch(true);
    }
    void customTransitionDidFinish() override { log.push_back("didFinish"); }
    void BackButtonClick() override { log.push_back("back"); }
    void onKey_Pressed(eng::KeyCode) override { log.push_back("keyPressed"); }
    void onKey_Released(eng::KeyCode) override { log.push_back("keyReleased"); }
    bool doTouchBegan(eng::Vec2) override {
        log.push_back("began");
        return claim;
    }
    void doTouchMoved(eng::Touch*) override { log.push_back("moved"); }
    void doTouchEnded(eng::Vec2) override { log.push_back("ended"); }
    void releaseGame() override { log.push_back("release"); }

    std::vector<std::string> log;
    bool claim = true;
    bool touchOnInBuild = false;
};

class LayerAllTest : public ::testing::Test {
protected:
    GameWorld world;
    ProbeLayer* start(bool claim = true, bool touchOnInBuild = false) {
        ProbeLayer* layer = nullptr;
        world.director()->runWithScene(ProbeLayer::scene(&layer, claim, touchOnInBuild));
        world.frame();
        return layer;
    }
};

const eng::Vec2 kCentre(320, 568);

}  // namespace

TEST_F(LayerAllTest, BuildLeavesTouchLockedWhateverTheSceneDid) {
    ProbeLayer* layer = nullptr;
    eng::Scene* scene = ProbeLayer::scene(&layer, true, /*touchOnInBuild=*/true);
    EXPECT_FALSE(layer->getCanTouch());
    EXPECT_FALSE(layer->isRunning());
    EXPECT_EQ(layer->getTag(), LayerAll::LAYER_TAG);
    world.director()->runWithScene(scene);
    world.frame();
    EXPECT_TRUE(layer->getCanTouch());
    EXPECT_TRUE(layer->isRunning());
    EXPECT_EQ(layer->log, std::vector<std::string>{"didFinish"});
    EXPECT_EQ(LayerAll::getRunningLayer(), layer);
}

TEST_F(LayerAllTest, UnclaimedTouchGetsNoMoveOrEnd) {
    ProbeLayer* layer = start(/*claim=*/false);
    world.down(kCentre);
    world.move(kCentre + eng::Vec2(5, 5));
    world.up(kCentre);
    world.down(kCentre, 2);
    world.cancel(kCentre, 2);
    EXPECT_EQ(layer->log, (std::vector<std::string>{"didFinish", "began", "began"}));
}

TEST_F(LayerAllTest, CancelledTouchReachesEndedByDefault) {
    ProbeLayer* layer = start();
    world.down(kCentre);
    world.move(kCentre + eng::Vec2(1, 0));
    world.cancel(kCentre);
    EXPECT_EQ(layer->log, (std::vector<std::string>{"didFinish", "began", "moved", "ended"}));
}

TEST_F(LayerAllTest, LockedLayerDropsTheEndOfAClaimedTouch) {
    ProbeLayer* layer = start();
    world.down(kCentre);
    layer->enableTouch(false);
    world.up(kCentre);
    EXPECT_EQ(layer->log, (std::vector<std::string>{"didFinish", "began"}));
}

TEST_F(LayerAllTest, TouchLockTimings) {
    ProbeLayer* layer = start();
    // Re-locking 0.5 s into a 1 s lock keeps touches locked until 1.5 s after the first call.
    layer->disableTouchAndEnableAgainAfter(1.0f);
    world.seconds(0.5);
    layer->disableTouchAndEnableAgainAfter(1.0f);
    world.seconds(0.95);
    EXPECT_FALSE(layer->getCanTouch());
    world.seconds(0.1);
    EXPECT_TRUE(layer->getCanTouch());

    // enableTouch(false) during a lock cancels the re-enable for good.
    layer->disableTouchAndEnableAgainAfter(1.0f);
    world.seconds(0.5);
    layer->enableTouch(false);
    world.seconds(2.0);
    EXPECT_FALSE(layer->getCanTouch());
}

TEST_F(LayerAllTest, BackKeyIgnoresTheTouchLockButKeyPressesDoNot) {
    ProbeLayer* layer = start();
    layer->enableTouch(false);
    world.key(eng::KeyCode::Back);
    world.key(eng::KeyCode::Enter);
    EXPECT_EQ(layer->log, (std::vector<std::string>{"didFinish", "back", "keyReleased"}));
}

TEST_F(LayerAllTest, NothingReachesTheSceneDuringItsEnteringTransition) {
    ProbeLayer* first = start();
    ProbeLayer* second = nullptr;
    first->replaceScene_Fade(ProbeLayer::scene(&second), eng::Color3B(255, 255, 255), 0.5f);
    world.frame();  // the transition starts
    world.down(kCentre);
    world.up(kCentre);
    world.key(eng::KeyCode::Back);
    EXPECT_TRUE(second->log.empty());
    EXPECT_FALSE(second->isRunning());
    EXPECT_EQ(first->log, (std::vector<std::string>{"didFinish", "release"}));
    world.seconds(0.6);
    ASSERT_EQ(second->log, std::vector<std::string>{"didFinish"});
    world.key(eng::KeyCode::Back);
    world.tap(kCentre);
    EXPECT_EQ(second->log, (std::vector<std::string>{"didFinish", "keyPressed", "back", "began", "ended"}));
    EXPECT_EQ(world.eventBodies("scene"), (std::vector<std::string>{"scene ProbeLayer", "scene ProbeLayer"}));
}

TEST_F(LayerAllTest, PreparedTwiceReleasesOnce) {
    ProbeLayer* first = start();
    first->prepareForChangeScene();
    ProbeLayer* second = nullptr;
    first->replaceScene_CrossFade(ProbeLayer::scene(&second), 0.2f);
    first->prepareForChangeScene();
    EXPECT_EQ(first->log, (std::vector<std::string>{"didFinish", "release"}));
    EXPECT_FALSE(first->getCanTouch());
    EXPECT_FALSE(first->getMenu()->isEnabled());
}

TEST_F(LayerAllTest, BackgroundRectangleFollowsColourAndOpacity) {
    ProbeLayer* layer = start();
    layer->setBackGroundOpacity(10);  // no rectangle yet: nothing happens
    layer->setBackGroundColor(eng::Color3B(1, 2, 3));
    layer->setBackGroundColor(eng::Color3B(4, 5, 6));
    layer->setBackGroundOpacity(0x1ff);
    int rects = 0;
    for (eng::Node* child : layer->getChildren()) {
        if (child->getLocalZOrder() == -1) {
            ++rects;
            EXPECT_EQ(child->getColor(), eng::Color3B(4, 5, 6));
            EXPECT_EQ(child->getOpacity(), 0xff);
            EXPECT_EQ(child->getBoundingBox().size, eng::Size(640, 1136));
        }
    }
    EXPECT_EQ(rects, 1);
}
