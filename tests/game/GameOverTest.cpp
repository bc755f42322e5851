// The end of a run: bottom and top deaths, the best score, the panel and its buttons, leaving the
// scene with every object back in its pool, and the rewards.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "GameHarness.h"
#include "bridge/AdEvents.h"
#include "bridge/Module.h"
#include "engine/storage/Settings.h"
#include "support/ScopedServices.h"
#include "ui/CustomButton.h"

namespace {

// Searches the events of one kind for the fragment as a plain substring, so a match anywhere in
// the body counts and the arguments around it go unchecked. An empty fragment matches whenever
// there is an event of that kind at all.
bool hasEvent(const GameWorld& world, const std::string& kind, const std::string& fragment) {
    for (const std::string& e : world.eventBodies(kind)) {
        if (e.find(fragment) != std::string::npos) return true;
    }
    return false;
}

// True only if each node of the panel is visible. A panel shown in part fails both this and
// panelHidden, so neither test can stand in for the negation of the other. An empty node list
// passes both.
bool panelShown(Scene_MainGame* layer) {
    bool all = true;
    for (eng::Node* n : layer->gameOverNodes) all = all && n->isVisible();
    return all;
}

bool panelHidden(Scene_MainGame* layer) {
    for (eng::Node* n : layer->gameOverNodes) {
        if (n->isVisible()) return false;
    }
    return true;
}

// Started, then the falling ball is moved to half a point above leaving the bottom edge.
void dieAtTheBottom(GameHarness& run) {
    // The ASSERT macros need a function that returns void, and a failure in here leaves only this
    // helper: the calling test carries on after the call.
    run.tapToStart();
    run.frame();
    Ball* ball = run.ball();
    ASSERT_TRUE(ball->isFalling);
    // The position is the ball's centre. For a ball 40 points high this gives y = -19.5, which
    // puts its top edge at 0.5, so the fall of a single frame takes it wholly below the screen and
    // the death comes in that frame.
    run.ball()->setPosition(run.W() / 2, -run.ballH() / 2 + 0.5f);
    run.frame();
    ASSERT_TRUE(run.layer()->isGameOver);
}

// Started with no tilt: the ball lands somewhere below the centre and rides up to the top edge.
// Returns false if this seed lets it fall through instead.
bool rideToTheTop(GameHarness& run) {
    run.tapToStart();
    // At the harness's default 1/60 s per frame this is 1200 frames, or 20 s of game time, so a
    // seed that never ends its run still ends the loop.
    for (int i = 0; i < 60 * 20 && !run.layer()->isGameOver; ++i) run.frame();
    // A fall through the bottom sets isGameOver as well; the sound is what tells the two deaths
    // apart.
    return run.layer()->isGameOver && hasEvent(run.world(), "sound", "Sound/dead_top.mp3");
}

// The node's own position is passed on as the touch point without any conversion between
// coordinate systems. The index is one of the enum values below, which must follow the order of
// gameOverNodes.
eng::Vec2 buttonAt(Scene_MainGame* layer, int index) {
    return layer->gameOverNodes[static_cast<std::size_t>(index)]->getPosition();
}
// Indices of the panel's nodes in gameOverNodes.
enum { kShare = 7, kHome = 8, kRetry = 9, kMovie = 11, kVideo = 12, kInterstitial = 13 };

// The helper stops in the very frame of the death, so the checks up to the half-second wait see
// the panel with no time passed. The ball must already be off the layer and back in its pool by
// then.
TEST(GameOver, AtTheBottomShowsThePanelAtOnce) {
    GameHarness run;
    dieAtTheBottom(run);
    Scene_MainGame* layer = run.layer();
    EXPECT_TRUE(panelShown(layer));
    EXPECT_FALSE(layer->scoreLabel->isVisible());
    EXPECT_FALSE(layer->isScheduled("autoScroll"));
    EXPECT_EQ(layer->ball->getParent(), nullptr);
    EXPECT_TRUE(Object_Pool<Ball>::pool.contains(layer->ball));
    EXPECT_TRUE(hasEvent(run.world(), "sound", "Sound/dead_bottom.mp3"));
    EXPECT_FALSE(layer->getCanTouch());
    // The field stands still.
    const float y = layer->lines.front()->getPositionY();
    run.seconds(0.5);
    // Exact equality is meant: with the scroll timer gone the segment must not move by even a
    // rounding error in these 30 frames.
    EXPECT_EQ(layer->lines.front()->getPositionY(), y);
}

TEST(GameOver, AtTheTopShowsThePanelAfterTwoSecondsOfSlowScroll) {
    GameHarness run(2);
    ASSERT_TRUE(rideToTheTop(run)) << "this seed does not carry the ball to the top";
    Scene_MainGame* layer = run.layer();
    Ball* ball = layer->ball;
    const int score = layer->score;
    EXPECT_TRUE(panelHidden(layer));
    // With the anchor at the middle of the top edge and y equal to the screen height, the squashed
    // ball hangs from the top edge of the screen.
    EXPECT_EQ(ball->getAnchorPoint(), eng::Vec2(0.5f, 1.0f));
    EXPECT_EQ(ball->getPositionY(), run.H());

    Line* probe = layer->lines.back();
    const float y0 = probe->getPositionY();
    const int rows0 = layer->rowIndex;
    // The waits bracket the two seconds: 1.0 s and 1.0 + 0.9 = 1.9 s must still find the panel
    // hidden, and 1.9 + 0.15 = 2.05 s must find it shown. Changing one of them shifts all the
    // later checks.
    run.seconds(1.0);
    // The tolerance is about one frame of movement, 35 / 60 = 0.58 points, so it does not matter
    // whether a frame more or less falls into the second.
    EXPECT_NEAR(probe->getPositionY() - y0, 35.0f, 0.6f);  // 35 points per second
    EXPECT_TRUE(panelHidden(layer));
    EXPECT_EQ(layer->score, score);  // no points after the death
    run.seconds(0.9);
    EXPECT_TRUE(panelHidden(layer));
    run.seconds(0.15);
    EXPECT_TRUE(panelShown(layer));
    EXPECT_FALSE(layer->isScheduled("autoScroll"));
    EXPECT_EQ(ball->getParent(), nullptr);
    EXPECT_EQ(layer->score, score);
    EXPECT_GE(layer->rowIndex, rows0);  // rows still came while the field rose
    const float y1 = probe->getPositionY();
    run.seconds(0.5);
    EXPECT_EQ(probe->getPositionY(), y1);
    EXPECT_EQ(layer->scoreValueLabel->getString(), std::to_string(score));
}

// Each case plays a fresh run to a bottom death with a chosen score and stored best. A tie must
// not write, and an absent best counts as 0: a score of 0 leaves the store alone, while 3 is
// written.
TEST(GameOver, BestScoreIsWrittenOnlyWhenBeaten) {
    struct Case {
        const char* name;
        int stored;  // -1: absent
        int score;
        bool written;
        const char* best;
    };
    const Case cases[] = {
        {"score 0, nothing stored", -1, 0, false, "0"},
        {"equal to the best", 7, 7, false, "7"},
        {"beats the best", 7, 12, true, "12"},
        {"below the best", 20, 12, false, "20"},
        {"first best", -1, 3, true, "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameHarness run;
        // The scene is already running when the best is stored, so the panel can only show it if
        // the game reads the setting after this point.
        if (c.stored >= 0) eng::Settings::setInt("Hi_Score_1", c.stored);
        // Drops the record of the test's own write above, which the search for a "set" event would
        // otherwise take for one made by the game.
        run.world().clearEvents();
        run.tapToStart();
        run.frame();
        run.layer()->score = c.score;
        // The same placing as in dieAtTheBottom, written out here because the score has to be set
        // between the start and the death.
        run.ball()->setPosition(run.ball()->getPositionX(), -run.ballH() / 2 + 0.5f);
        run.frame();
        ASSERT_TRUE(run.layer()->isGameOver);
        EXPECT_EQ(hasEvent(run.world(), "set", "Hi_Score_1"), c.written);
        if (c.written) {
            EXPECT_EQ(eng::Settings::getInt("Hi_Score_1"), c.score);
        }
        EXPECT_EQ(run.layer()->scoreValueLabel->getString(), std::to_string(c.score));
        EXPECT_EQ(run.layer()->bestValueLabel->getString(), c.best);
    }
}

TEST(GameOver, PanelButtonsAreDeadWhileHidden) {
    GameHarness run;
    Scene_MainGame* layer = run.layer();
    eng::Scene* scene = run.world().director()->getRunningScene();
    const int buttons[] = {kShare, kHome, kRetry, kMovie, kVideo, kInterstitial};
    // The first press, on the retry button's place, starts the run instead.
    run.pressButton(buttonAt(layer, kRetry));
    EXPECT_TRUE(layer->isStarted);
    // Keep the ball out of play (neither falling nor standing), so the run cannot end meanwhile.
    run.ball()->fall(false);
    // Each press steps 0.05 s with the touch down and 0.15 s after it, long enough for a live
    // button's release animation and callback. A button that reacted would therefore have left its
    // event by the checks below.
    for (int b : buttons) run.pressButton(buttonAt(layer, b));
    // The other tests allow the same 0.6 s for a change of scene, so one started by the home or
    // retry button would show here.
    run.seconds(0.6);
    EXPECT_EQ(run.world().director()->getRunningScene(), scene);
    EXPECT_FALSE(hasEvent(run.world(), "sound", "Sound/button.mp3"));
    EXPECT_FALSE(hasEvent(run.world(), "java", "showAwardedVideo"));
    EXPECT_FALSE(hasEvent(run.world(), "java", "showInterstitial"));
    EXPECT_FALSE(hasEvent(run.world(), "java", "shareFacebook"));
    for (int b : buttons) EXPECT_FLOAT_EQ(layer->gameOverNodes[b]->getScale(), 1.0f);
}

TEST(GameOver, AdButtonsAskForTheirAdsAndShareSendsTheScore) {
    GameHarness run;
    eng::PlatformServices services;
    services.isInternetAvailable = [] { return true; };
    ScopedServices online(std::move(services));
    dieAtTheBottom(run);
    Scene_MainGame* layer = run.layer();
    // Set after the run has ended, so the 12 in the shared text shows that the score is read from
    // the layer when the button is pressed.
    layer->score = 12;
    run.world().clearEvents();

    run.pressButton(buttonAt(layer, kMovie));
    run.pressButton(buttonAt(layer, kVideo));
    run.pressButton(buttonAt(layer, kInterstitial));
    run.pressButton(buttonAt(layer, kShare));
    const std::vector<std::string> java = run.world().eventBodies("java");
    auto find = [&](const std::string& what) {
        return std::find_if(java.begin(), java.end(), [&](const std::string& e) { return e.find(what) != std::string::npos; });
    };
    EXPECT_NE(find("module/NativeX showAwardedVideo"), java.end());
    EXPECT_NE(find("module/FyberAd showAwardedVideo"), java.end());
    EXPECT_NE(find("module/FyberAd showInterstitial"), java.end());
    auto share = find("module/Module shareFacebook_Link");
    // An ASSERT rather than an EXPECT, since the iterator is dereferenced right below.
    ASSERT_NE(share, java.end());
    EXPECT_NE(share->find("\"Tavrilo Candy\" \"I have just scored 12 points in Tavrilo Candy. Download and play "
                          "with me!\""),
              std::string::npos)
        << *share;
    int clicks = 0;
    for (const std::string& e : run.world().eventBodies("sound")) clicks += e.find("Sound/button.mp3") != std::string::npos;
    // One click for each of the four presses, so a button that sounds twice fails as much as a
    // silent one.
    EXPECT_EQ(clicks, 4);
}

// Pins the pools' order, first in and first out, since a run repeats only if objects are handed
// out the same way. The old layer is read only before the 0.6 s wait, because it may go with its
// scene once the change is done.
TEST(GameOver, RetryReturnsEveryObjectAndTheNextRunReusesThemInOrder) {
    GameHarness run;
    Scene_MainGame* old = run.layer();
    dieAtTheBottom(run);
    Ball* ball = old->ball;

    // What the next run must take, in order: what was free before, then what this run returns
    // (segments and candies from the last of each list to the first).
    std::vector<Line*> expectedLines(Object_Pool<Line>::pool.begin(), Object_Pool<Line>::pool.end());
    // Both lists must be copied before the press, which empties the layer's own. With a and b free
    // and c, d, e in play, the next run has to take a, b, e, d, c.
    expectedLines.insert(expectedLines.end(), old->lines.raw().rbegin(), old->lines.raw().rend());
    std::vector<Candy*> expectedCandies(Object_Pool<Candy>::pool.begin(), Object_Pool<Candy>::pool.end());
    expectedCandies.insert(expectedCandies.end(), old->candies.raw().rbegin(), old->candies.raw().rend());

    run.tilt(0.7);  // the dead run's tilt must not carry over to the next run's ball
    EXPECT_EQ(ball->speedX, 0.0f);
    run.world().clearEvents();
    run.pressButton(buttonAt(old, kRetry));
    Scene_MainGame* next = Scene_MainGame::instance;
    ASSERT_NE(next, old);
    EXPECT_TRUE(old->lines.empty());
    EXPECT_TRUE(old->candies.empty());
    EXPECT_EQ(next->ball, ball);
    EXPECT_EQ(ball->speedX, 0.0f);

    // Objects beyond those are fresh ones, made once the free list ran dry.
    auto expectTakenInOrder = [](const auto& taken, const auto& expected, const char* what) {
        // Only what the next run took is compared; expected objects it had no need of are left
        // unchecked.
        for (std::size_t i = 0; i < taken.size(); ++i) {
            if (i < expected.size()) {
                EXPECT_EQ(taken[i], expected[i]) << what << " " << i;
            } else {
                EXPECT_EQ(std::count(expected.begin(), expected.end(), taken[i]), 0) << what << " " << i;
            }
        }
    };
    expectTakenInOrder(next->lines, expectedLines, "segment");
    expectTakenInOrder(next->candies, expectedCandies, "candy");
    // Keeps the comparison above from passing on an empty or nearly empty field: the new run must
    // hold at least 12 segments, or as many as were expected if that is fewer.
    EXPECT_GE(next->lines.size(), std::min<std::size_t>(expectedLines.size(), 12));

    EXPECT_TRUE(hasEvent(run.world(), "sound", "Sound/button.mp3"));
    run.seconds(0.6);
    EXPECT_EQ(run.world().eventBodies("scene"), std::vector<std::string>{"scene Scene_MainGame"});
    EXPECT_EQ(LayerAll::getRunningLayer(), next);
    EXPECT_EQ(next->score, 0);
    EXPECT_FALSE(next->isStarted);

    // The new run plays: a tap, and the reused ball falls again.
    run.tapToStart();
    run.frames(10);
    EXPECT_TRUE(ball->isFalling);
    EXPECT_LT(ball->getPositionY(), run.H() + 50);
}

TEST(GameOver, HomeReturnsEveryObjectAndGoesToTheMenu) {
    GameHarness run;
    Scene_MainGame* old = run.layer();
    dieAtTheBottom(run);
    // Copies, because going home empties the layer's lists and the objects have to be looked up in
    // the pools afterwards.
    std::vector<Line*> lines(old->lines.begin(), old->lines.end());
    std::vector<Candy*> candies(old->candies.begin(), old->candies.end());
    run.world().clearEvents();
    run.pressButton(buttonAt(old, kHome));
    EXPECT_TRUE(old->lines.empty());
    EXPECT_TRUE(old->candies.empty());
    for (Line* l : lines) {
        EXPECT_EQ(l->getParent(), nullptr);
        EXPECT_TRUE(Object_Pool<Line>::pool.contains(l));
    }
    for (Candy* c : candies) EXPECT_TRUE(Object_Pool<Candy>::pool.contains(c));
    EXPECT_TRUE(Object_Pool<Ball>::pool.contains(old->ball));
    run.seconds(0.6);
    EXPECT_EQ(run.world().eventBodies("scene"), std::vector<std::string>{"scene Scene_MainMenu"});
}

// The table fixes the rates: the offer wall pays five candies per unit (absent counts as 0, so 3
// gives 15), a video pays the amount itself, and an interstitial pays a flat 5. Sums beyond the
// int range stop at its ends: INT_MIN + 1 with -5 units would be 25 lower and stays at INT_MIN.
TEST(GameOver, RewardsAddCandiesAndSaturate) {
    GameHarness run;
    Scene_MainGame* layer = run.layer();
    struct Case {
        const char* name;
        int before;  // INT_MIN + 7 stands for "absent"
        int kind;    // 0 offer wall, 1 rewarded video, 2 interstitial
        int amount;
        int after;
    };
    // A marker outside the values the cases store, so that 0 and the int limits remain usable as
    // real purses.
    const int kAbsent = INT_MIN + 7;
    const Case cases[] = {
        {"offer wall 3 from absent", kAbsent, 0, 3, 15},
        {"rewarded video 3", 10, 1, 3, 13},
        {"interstitial", 10, 2, 0, 15},
        {"video past the top", INT_MAX - 2, 1, 100, INT_MAX},
        {"offer wall whose 5x overflows", 0, 0, INT_MAX, INT_MAX},
        {"interstitial at the top", INT_MAX, 2, 0, INT_MAX},
        {"negative amount as given", 10, 1, -3, 7},
        {"negative past the bottom", INT_MIN + 1, 0, -5, INT_MIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new store for each case keeps "absent" truly absent and stops one case's purse from
        // reaching the next.
        TempDir store;
        eng::Settings::open(store.path());
        if (c.before != kAbsent) eng::Settings::setInt("Gun", c.before);
        if (c.kind == 0) layer->update_OfferWall_Reward(AD_TRIALPAY, c.amount);
        if (c.kind == 1) layer->update_AwardedVideo_Reward(AD_FYBER, c.amount);
        if (c.kind == 2) layer->update_Interstitial_Reward(AD_FYBER);
        EXPECT_EQ(eng::Settings::getInt("Gun"), c.after);
    }
    // The last case's directory went out of scope with the loop, so the settings return to the
    // world's own store before anything else is written.
    eng::Settings::open(run.world().dataDir().path());

    // From the Java side's event, through the layer on screen: a rewarded video pays 100.
    eng::Settings::setInt("Gun", 1);
    // This is the free function, not the layer's method, and it takes no amount. A frame is
    // stepped before the purse is read, and 1 + 100 gives 101.
    update_AwardedVideo_Reward(AD_FYBER);
    run.frame();
    EXPECT_EQ(eng::Settings::getInt("Gun"), 101);
}

}  // namespace
