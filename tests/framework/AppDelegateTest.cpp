#include <gtest/gtest.h>

#include "app/AppDelegate.h"
#include "support/GameWorld.h"

TEST(AppDelegate, PicksTheFitPolicyByAspectRatio) {
    using P = eng::ResolutionPolicy;
    struct Case {
        eng::Size frame;
        P policy;
    };
    const Case cases[] = {
        {{1536, 2048}, P::ShowAll},      // 4:3 tablet, ratio 1.33
        {{2048, 1536}, P::ShowAll},      // the same tablet reported in landscape
        {{720, 1080}, P::FixedHeight},   // exactly 3:2 is fixed height
        {{1080, 720}, P::FixedHeight},
        {{1080, 1920}, P::FixedHeight},  // 16:9, ratio 1.78
        {{1920, 1080}, P::FixedHeight},
        {{700, 1049}, P::ShowAll},       // just under 1.5
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AppDelegate::policyForFrame(c.frame), c.policy) << c.frame.width << "x" << c.frame.height;
    }
}

TEST(AppDelegate, LaunchKeepsAnExistingViewAndSetsTheCanvas) {
    GameWorld world(eng::Size(1080, 1920));
    eng::View* before = world.director()->getView();
    AppDelegate app;
    app.initGLContextAttrs();
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    EXPECT_EQ(world.director()->getView(), before);
    EXPECT_EQ(before->getViewName(), "Tavrilo Candy");
    EXPECT_EQ(before->getResolutionPolicy(), eng::ResolutionPolicy::FixedHeight);
    EXPECT_FLOAT_EQ(world.director()->getVisibleSize().height, 1136.0f);
    EXPECT_NEAR(world.director()->getVisibleSize().width, 1136.0f * 1080 / 1920, 0.01);
    const eng::FrameBufferAttributes fb = eng::Application::getFrameBufferAttributes();
    EXPECT_EQ(fb.depth, 24);
    EXPECT_EQ(fb.stencil, 8);
}

TEST(AppDelegate, BackgroundStopsFramesAndForegroundResumes) {
    GameWorld world;
    AppDelegate app;
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    world.frame();
    app.applicationDidEnterBackground();
    EXPECT_FALSE(world.director()->isAnimating());
    const double before = world.director()->getTotalTime();
    world.frames(10);
    EXPECT_EQ(world.director()->getTotalTime(), before);
    app.applicationWillEnterForeground();
    world.frame();
    EXPECT_GT(world.director()->getTotalTime(), before);
}
