// Touches and the back key while the real scenes change (intro -> menu, menu -> game, game ->
// menu and game -> game): nothing given during a fade reaches the leaving or the arriving scene's
// hooks or buttons, a finger that went down before a change and lifts after it does nothing on
// the new scene, and the arriving scene answers normally once its fade has finished.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameFlow.h"

namespace {

// Every frame of the fade on screen: a tap between frames on each of the given points and the
// back key. Returns the number of frames the fade lasted.
int pokeThroughTheFade(GameFlow& f, const std::vector<eng::Vec2>& points) {
    int frames = 0;
    while (f.inTransition() && frames < 120) {
        for (const eng::Vec2& p : points) f.quickTap(p);
        f.back();
        f.frame();
        ++frames;
    }
    return frames;
}

bool menuIsBare(const Scene_MainMenu* menu) {
    if (menu->isHeroShown() || menu->isGunShown()) return false;
    for (eng::Node* n : menu->getHeroPanelNodes()) {
        if (n->isVisible()) return false;
    }
    for (eng::Node* n : menu->getGunPanelNodes()) {
        if (n->isVisible()) return false;
    }
    return true;
}

bool gameIsWaiting(const Scene_MainGame* game) {
    return !game->isStarted && !game->isGameOver && game->tapLabel->isVisible() && !game->isScheduled("autoScroll");
}

const eng::Vec2 kField(320, 300);

TEST(TransitionInput, NothingDuringTheIntroToMenuFadeReachesEitherScene) {
    GameFlow f;
    f.startIntro();
    ASSERT_TRUE(f.stepUntilScene("Scene_Intro"));
    ASSERT_TRUE(f.stepUntil([&] { return f.inTransition(); }));
    Scene_MainMenu* menu = Scene_MainMenu::instance;
    ASSERT_NE(menu, nullptr);
    const std::vector<eng::Vec2> points = {GameFlow::centre(menu->getMoreCandyLabel()),
                                           menu->getPlayButton()->getPosition(),
                                           GameFlow::centre(menu->getTitleLabel()), kField};
    EXPECT_GE(pokeThroughTheFade(f, points), 25);
    ASSERT_EQ(f.scenes("Scene_MainMenu"), 1);
    // Thirty title taps would have shown the information box; none was counted.
    EXPECT_TRUE(menuIsBare(menu));
    EXPECT_EQ(menu->getTitleTapCount(), 1);
    EXPECT_EQ(f.buttonSounds(), 0);
    EXPECT_TRUE(f.messages.empty());
    f.seconds(1.0);
    EXPECT_EQ(f.scenes("Scene_MainGame"), 0);
    // Once in, the menu answers.
    f.tap(GameFlow::centre(menu->getMoreCandyLabel()));
    EXPECT_TRUE(menu->isHeroShown());
}

TEST(TransitionInput, NothingDuringTheMenuToGameFadeReachesEitherScene) {
    GameFlow f;
    Scene_MainMenu* menu = f.reachMenu();
    const std::vector<eng::Vec2> points = {GameFlow::centre(menu->getMoreCandyLabel()),
                                           menu->getPlayButton()->getPosition(),
                                           GameFlow::centre(menu->getTitleLabel()), kField};
    f.tap(menu->getPlayButton()->getPosition());
    ASSERT_TRUE(f.inTransition());
    const int soundsAtPress = f.buttonSounds();
    EXPECT_GE(pokeThroughTheFade(f, points), 20);
    ASSERT_EQ(f.scenes("Scene_MainGame"), 1);
    Scene_MainGame* game = Scene_MainGame::instance;
    ASSERT_NE(game, nullptr);
    EXPECT_TRUE(gameIsWaiting(game)) << "a tap during the fade started the run";
    EXPECT_EQ(f.buttonSounds(), soundsAtPress);
    f.seconds(1.0);
    EXPECT_TRUE(gameIsWaiting(game));
    EXPECT_EQ(f.scenes("Scene_MainGame"), 1);
    EXPECT_EQ(f.scenes("Scene_MainMenu"), 1);
    // Once in, the first tap starts the run.
    f.quickTap(kField);
    f.frame();
    EXPECT_TRUE(game->isStarted);
}

TEST(TransitionInput, NothingDuringTheFadesFromTheGameOverPanelReachesEitherScene) {
    struct Case {
        const char* button;
        bool home;
    };
    for (const Case& c : {Case{"home", true}, Case{"retry", false}}) {
        SCOPED_TRACE(c.button);
        GameFlow f;
        f.reachMenu();
        f.reachGame();
        f.endRunAtTheBottom();
        const std::vector<eng::Vec2> points = {GameFlow::homeButton(), GameFlow::retryButton(), kField,
                                               eng::Vec2(320, 550), eng::Vec2(320, 170)};
        f.tap(c.home ? GameFlow::homeButton() : GameFlow::retryButton());
        ASSERT_TRUE(f.inTransition());
        const int soundsAtPress = f.buttonSounds();
        EXPECT_GE(pokeThroughTheFade(f, points), 20);
        f.seconds(1.0);
        EXPECT_EQ(f.buttonSounds(), soundsAtPress);
        if (c.home) {
            EXPECT_EQ(f.scenes("Scene_MainMenu"), 2);
            EXPECT_EQ(f.scenes("Scene_MainGame"), 1);
            ASSERT_NE(Scene_MainMenu::instance, nullptr);
            EXPECT_TRUE(menuIsBare(Scene_MainMenu::instance));
            EXPECT_EQ(Scene_MainMenu::instance->getTitleTapCount(), 1);
        } else {
            EXPECT_EQ(f.scenes("Scene_MainMenu"), 1);
            EXPECT_EQ(f.scenes("Scene_MainGame"), 2);
            ASSERT_NE(Scene_MainGame::instance, nullptr);
            EXPECT_TRUE(gameIsWaiting(Scene_MainGame::instance));
        }
        EXPECT_TRUE(f.messages.empty());
    }
}

// A finger that goes down on one scene (or during a fade) and lifts on the next one: the new
// scene never claimed it, so neither its hooks nor its buttons hear the end.
TEST(TransitionInput, ATouchSpanningASceneChangeDoesNothingOnTheNewScene) {
    enum class Lift { Up, Cancel };
    struct Case {
        const char* what;
        bool downDuringTheFade;  // else on the intro before its fade
        Lift lift;
    };
    const Case cases[] = {
        {"down on the intro, up over the play button", false, Lift::Up},
        {"down on the intro, cancelled over the play button", false, Lift::Cancel},
        {"down during the fade, up over the play button", true, Lift::Up},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameFlow f;
        f.startIntro();
        ASSERT_TRUE(f.stepUntilScene("Scene_Intro"));
        if (c.downDuringTheFade) {
            ASSERT_TRUE(f.stepUntil([&] { return f.inTransition(); }));
        }
        const eng::Vec2 play(320, 550);
        const int finger = f.touchDown(play);
        ASSERT_TRUE(f.stepUntilScene("Scene_MainMenu"));
        Scene_MainMenu* menu = Scene_MainMenu::instance;
        ASSERT_NEAR(menu->getPlayButton()->getPositionX(), play.x, 1.0f);
        f.frame();
        f.world.move(play + eng::Vec2(2, 2), finger);
        if (c.lift == Lift::Up) {
            f.world.up(play, finger);
        } else {
            f.world.cancel(play, finger);
        }
        f.seconds(1.0);
        EXPECT_EQ(f.scenes("Scene_MainGame"), 0);
        EXPECT_EQ(f.buttonSounds(), 0);
        EXPECT_FLOAT_EQ(menu->getPlayButton()->getScale(), 1.0f) << "the button shows pressed";
        EXPECT_EQ(menu->getPlayButton()->getTrackedTouchId(), -1);
        // The button is not stuck: a fresh tap starts a run.
        f.reachGame();
        EXPECT_EQ(f.scenes("Scene_MainGame"), 1);
    }

    // A finger claimed by the bare menu stays down while another one presses play; it moves and
    // lifts on the game scene, which must not take it for its first tap.
    for (Lift lift : {Lift::Up, Lift::Cancel}) {
        SCOPED_TRACE(lift == Lift::Up ? "menu finger lifted on the game" : "menu finger cancelled on the game");
        GameFlow f;
        Scene_MainMenu* menu = f.reachMenu();
        const int held = f.touchDown(eng::Vec2(120, 800));
        f.frame();
        f.tap(menu->getPlayButton()->getPosition());
        ASSERT_TRUE(f.stepUntilScene("Scene_MainGame"));
        Scene_MainGame* game = Scene_MainGame::instance;
        f.world.move(kField, held);
        f.frame();
        if (lift == Lift::Up) {
            f.world.up(kField, held);
        } else {
            f.world.cancel(kField, held);
        }
        f.seconds(0.5);
        EXPECT_TRUE(gameIsWaiting(game));
        f.quickTap(kField);
        f.frame();
        EXPECT_TRUE(game->isStarted);
    }
}

// The back key on every screen where the menu's panels are not involved (those are tried in
// tests/menu): it changes nothing, and the scene goes on as it would without it.
TEST(BackKey, DoesNothingOnTheIntroAndInEveryStateOfARun) {
    {
        SCOPED_TRACE("intro");
        GameFlow f;
        f.startIntro();
        ASSERT_TRUE(f.stepUntilScene("Scene_Intro"));
        for (int i = 0; i < 3; ++i) {
            f.back();
            f.seconds(0.5);
        }
        ASSERT_TRUE(f.stepUntilScene("Scene_MainMenu"));
        // The intro's own schedule: 0.5 s, 2.0 s, then the 0.5 s fade.
        EXPECT_NEAR(f.director()->getTotalTime(), 3.0, 0.05);
        EXPECT_EQ(f.scenes("Scene_"), 2);
        EXPECT_TRUE(f.messages.empty());
        EXPECT_TRUE(menuIsBare(Scene_MainMenu::instance));
    }
    {
        SCOPED_TRACE("game before the first tap");
        GameFlow f;
        f.reachMenu();
        Scene_MainGame* game = f.reachGame();
        f.back();
        f.seconds(1.0);
        f.back();
        f.frame();
        EXPECT_TRUE(gameIsWaiting(game));
        EXPECT_EQ(f.director()->getRunningScene(), game->getParent());
        EXPECT_EQ(f.scenes("Scene_"), 3);  // intro, menu, game
    }
    {
        SCOPED_TRACE("game running");
        GameFlow f;
        f.reachMenu();
        Scene_MainGame* game = f.reachGame();
        f.quickTap(kField);
        f.frame();
        ASSERT_TRUE(game->isStarted);
        Line* row = game->lines.back();
        const float rowY = row->getPositionY();
        f.back();
        f.frames(6);
        // Still scrolling at full speed (0.1 s: 20 points), not paused, not ended, not left.
        EXPECT_NEAR(row->getPositionY() - rowY, 20.0f, 1.0f);
        EXPECT_FALSE(game->isGameOver);
        EXPECT_TRUE(game->isScheduled("autoScroll"));
        EXPECT_EQ(f.director()->getRunningScene(), game->getParent());
    }
    {
        SCOPED_TRACE("game over");
        GameFlow f;
        f.reachMenu();
        Scene_MainGame* game = f.reachGame();
        f.endRunAtTheBottom();
        for (int i = 0; i < 3; ++i) {
            f.back();
            f.seconds(0.4);
        }
        for (eng::Node* n : game->gameOverNodes) EXPECT_TRUE(n->isVisible());
        EXPECT_FALSE(f.inTransition());
        EXPECT_EQ(f.director()->getRunningScene(), game->getParent());
        EXPECT_EQ(f.scenes("Scene_"), 3);
        // The panel still works afterwards.
        f.tap(GameFlow::homeButton());
        EXPECT_TRUE(f.stepUntilScene("Scene_MainMenu", 2));
    }
}

}  // namespace
