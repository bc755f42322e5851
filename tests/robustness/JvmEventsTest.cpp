// Ad events from the Java side at odd moments, fired from Java on a real JVM into the real game:
// during each half of a scene change's fade, before the first frame (or any director), twice in
// one frame, and from a Java thread that is not the game thread. An event that finds no scene
// layer on screen writes its availability flag and is dropped: no later scene is credited.
// Events from before the first frame wait for it, in the order they came.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameFlow.h"
#include "JvmFixture.h"
#include "bridge/AdEvents.h"
#include "bridge/AdFlags.h"
#include "engine/storage/Settings.h"

namespace {

eng::TransitionScene* runningFade() {
    return dynamic_cast<eng::TransitionScene*>(eng::Director::getInstance()->getRunningScene());
}

// Steps frames until the fade on screen is in the wanted half (the outgoing scene shows in the
// first, the incoming one in the second).
bool stepIntoHalf(GameFlow& f, bool secondHalf) {
    return f.stepUntil([&] {
        eng::TransitionScene* fade = runningFade();
        return fade && fade->showsInScene() == secondHalf;
    }, 2.0);
}

TEST_F(JvmTest, RewardsDuringEitherHalfOfEverySceneChangeAreDroppedAndFlagsStay) {
    enum class Change { IntroToMenu, MenuToGame, GameToMenu };
    struct Case {
        const char* what;
        Change change;
        bool secondHalf;
    };
    const Case cases[] = {
        {"intro -> menu, first half", Change::IntroToMenu, false},
        {"intro -> menu, second half", Change::IntroToMenu, true},
        {"menu -> game, first half", Change::MenuToGame, false},
        {"menu -> game, second half", Change::MenuToGame, true},
        {"game -> menu, first half", Change::GameToMenu, false},
        {"game -> menu, second half", Change::GameToMenu, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameFlow f;
        eng::Settings::setInt("Gun", 10);
        g_is_awarded_video_Fyber_init_success = false;
        g_is_offer_wall_NativeX_init_success = false;
        std::string arriving = "Scene_MainMenu";
        if (c.change == Change::IntroToMenu) {
            f.startIntro();
            ASSERT_TRUE(f.stepUntil([&] { return f.inTransition(); }));
        } else {
            f.reachMenu();
            if (c.change == Change::MenuToGame) {
                f.tap(Scene_MainMenu::instance->getPlayButton()->getPosition());
                arriving = "Scene_MainGame";
            } else {
                f.reachGame();
                f.endRunAtTheBottom();
                f.tap(GameFlow::homeButton());
            }
            ASSERT_TRUE(f.inTransition());
        }
        ASSERT_TRUE(stepIntoHalf(f, c.secondHalf));
        const int arrivedBefore = f.scenes(arriving);

        jvm->fire("JNIFyberOnRewardedVideoAdRewarded");
        jvm->fire("JNINativeXAdCredited", 50);
        jvm->fire("JNISuperSonicOnOfferwallAdCredited", 7, 0, true);
        jvm->fire("JNIFyberOnInterstitialAdClicked");
        jvm->fire("JNIFyberOnVideoAvailabilityChanged", 0, 0, true);
        jvm->fire("JNINativeXOnOfferwallInitSuccess");
        EXPECT_TRUE(f.inTransition());
        EXPECT_EQ(eng::Settings::getInt("Gun"), 10);
        EXPECT_TRUE(g_is_awarded_video_Fyber_init_success);
        EXPECT_TRUE(g_is_offer_wall_NativeX_init_success);

        ASSERT_TRUE(f.stepUntilScene(arriving, arrivedBefore + 1));
        f.seconds(0.5);
        EXPECT_EQ(eng::Settings::getInt("Gun"), 10) << "a later scene was credited";
        if (arriving == "Scene_MainMenu") {
            // The flags written during the fade show on the menu that arrives.
            const auto& status = Scene_MainMenu::instance->getGunStatusLabels();
            EXPECT_EQ(status.at(0)->getString(), "Offer Wall is ready");
            EXPECT_EQ(status.at(3)->getString(), "Video is ready");
        }
    }
    g_is_awarded_video_Fyber_init_success = false;
    g_is_offer_wall_NativeX_init_success = false;
}

TEST_F(JvmTest, EventsBeforeTheFirstFrameOrAnyDirectorWaitForTheFirstFrameInOrder) {
    // No director yet (the library is loaded, the game not launched), or a director whose first
    // scene is asked for but whose first frame has not run: no thread is the game thread yet, so
    // the events wait for that frame, which runs them in the order they came before the scene
    // shows: flags written, no scene credited, and no director made by an event.
    for (bool withDirector : {false, true}) {
        SCOPED_TRACE(withDirector ? "first frame not stepped yet" : "no director");
        GameFlow f;
        eng::Settings::setInt("Gun", 3);
        eng::Director::reset();
        if (withDirector) {
            f.director()->runWithScene(Scene_Intro::createScene());
        }
        g_is_offer_wall_Fyber_init_success = false;
        g_is_awarded_video_Adxmi_init_success = true;
        g_is_interstitial_SuperSonic_init_success = false;
        for (const JvmHost::NativeEntry& native : JvmHost::natives()) {
            SCOPED_TRACE(native.name);
            jvm->fire(native.name, 5, 1, true);
            jvm->fire(native.name, 5, 1, false);  // availability: the later report wins
        }
        jvm->fireOnNewThread("JNISuperSonicOnInterstitialAvailability", 0, 0, true);  // after them all
        EXPECT_FALSE(g_is_offer_wall_Fyber_init_success) << "touched before the game thread is known";
        EXPECT_TRUE(g_is_awarded_video_Adxmi_init_success);
        EXPECT_EQ(eng::Director::getInstanceIfExists() != nullptr, withDirector);
        if (!withDirector) f.director()->runWithScene(Scene_Intro::createScene());
        f.frame();
        EXPECT_TRUE(g_is_offer_wall_Fyber_init_success);
        EXPECT_FALSE(g_is_awarded_video_Adxmi_init_success);
        EXPECT_TRUE(g_is_interstitial_SuperSonic_init_success);
        // The game starts normally afterwards, and nobody was credited.
        ASSERT_TRUE(f.stepUntilScene("Scene_MainMenu"));
        f.seconds(0.2);
        EXPECT_EQ(eng::Settings::getInt("Gun"), 3);
        // The one-off "offer wall ready" shows on the menu's free-candy row.
        EXPECT_EQ(Scene_MainMenu::instance->getGunStatusLabels().at(2)->getString(), "Offer Wall is ready");
    }
    g_is_offer_wall_Fyber_init_success = false;
    g_is_awarded_video_Adxmi_init_success = false;
    g_is_interstitial_SuperSonic_init_success = false;
}

TEST_F(JvmTest, AnEventFromAnotherThreadWithNoDirectorCreatesNone) {
    GameFlow f;
    eng::Director::reset();
    jvm->fireOnNewThread("JNIFyberOnRewardedVideoAdRewarded");
    jvm->fireOnNewThread("JNINativeXOnOfferwallInitSuccess");
    EXPECT_EQ(eng::Director::getInstanceIfExists(), nullptr) << "the Java thread made a director of its own";
    f.startIntro();
    ASSERT_TRUE(f.stepUntilScene("Scene_MainMenu"));
}

TEST_F(JvmTest, TwoEventsInOneFrameAreBothDelivered) {
    GameFlow f;
    Scene_MainMenu* menu = f.reachMenu();
    eng::Settings::setInt("Gun", 0);
    {
        SCOPED_TRACE("menu, on the game thread");
        jvm->fire("JNIFyberOnRewardedVideoAdRewarded");
        jvm->fire("JNIFyberOnRewardedVideoAdRewarded");
        EXPECT_EQ(eng::Settings::getInt("Gun"), 200);
        f.frame();
        EXPECT_EQ(menu->getGunCountLabel()->getString(), "200");
        EXPECT_EQ(menu->getHeroCountLabel()->getString(), "200");
    }
    {
        SCOPED_TRACE("menu, availability up and down again");
        jvm->fire("JNIFyberOnVideoAvailabilityChanged", 0, 0, true);
        jvm->fire("JNIFyberOnVideoAvailabilityChanged", 0, 0, false);
        f.frame();
        EXPECT_FALSE(g_is_awarded_video_Fyber_init_success);
        EXPECT_EQ(menu->getGunStatusLabels().at(3)->getString(), "Video is loading...");
    }
    {
        SCOPED_TRACE("menu, from two other threads");
        jvm->fireOnNewThread("JNITrialPayOnOfferwallAdCredited", 30);
        jvm->fireOnNewThread("JNINativeXAdCredited", 12);
        EXPECT_EQ(eng::Settings::getInt("Gun"), 200) << "nothing is touched off the game thread";
        f.frame();
        EXPECT_EQ(eng::Settings::getInt("Gun"), 242);
        f.frame();
        EXPECT_EQ(menu->getGunCountLabel()->getString(), "242");
    }
    {
        SCOPED_TRACE("game-over panel");
        f.reachGame();
        f.endRunAtTheBottom();
        eng::Settings::setInt("Gun", 0);
        jvm->fire("JNINativeXAdCredited", 3);  // offer walls pay five candies per credit here
        jvm->fire("JNINativeXAdCredited", 4);
        jvm->fireOnNewThread("JNIFyberOnRewardedVideoAdRewarded");
        jvm->fireOnNewThread("JNIFyberOnInterstitialAdClicked");
        EXPECT_EQ(eng::Settings::getInt("Gun"), 35);
        f.frame();
        EXPECT_EQ(eng::Settings::getInt("Gun"), 35 + 100 + 5);
    }
    g_is_awarded_video_Fyber_init_success = false;
}

// Posted from a Java thread while the fade runs: delivered at the start of the next frame, which
// still belongs to the fade, so it is dropped like an event made on the game thread then.
TEST_F(JvmTest, AnEventPostedFromAnotherThreadDuringAFadeIsDropped) {
    GameFlow f;
    f.reachMenu();
    eng::Settings::setInt("Gun", 1);
    f.tap(Scene_MainMenu::instance->getPlayButton()->getPosition());
    ASSERT_TRUE(f.inTransition());
    jvm->fireOnNewThread("JNIFyberOnRewardedVideoAdRewarded");
    jvm->fireOnNewThread("JNIAdxmiOnOfferwallAdCredited", 9, 0, true);
    f.frame();
    EXPECT_TRUE(f.inTransition());
    ASSERT_TRUE(f.stepUntilScene("Scene_MainGame"));
    f.seconds(0.3);
    EXPECT_EQ(eng::Settings::getInt("Gun"), 1);
}

}  // namespace
