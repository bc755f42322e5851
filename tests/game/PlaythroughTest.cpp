// A whole run as a player plays it: the first tap, a long stretch of tilting through the gaps,
// the end, the panel, and home to the menu.
#include <gtest/gtest.h>

#include <set>

#include "GameHarness.h"
#include "engine/storage/Settings.h"

namespace {

TEST(Playthrough, FromTheFirstTapToThePanelAndHome) {
    GameHarness run(9);
    Scene_MainGame* layer = run.layer();
    run.tapToStart();

    // A careful player keeps the ball in the middle of the screen for a minute.
    std::set<Line*> segmentsSeen;
    int landings = 0;
    Line* standing = nullptr;
    const int minute = 60 * 60;
    for (int i = 0; i < minute && !layer->isGameOver; ++i) {
        run.tilt(run.autopilotTilt());
        run.frame();
        for (Line* l : layer->lines) segmentsSeen.insert(l);
        if (run.ball()->line && run.ball()->line != standing) ++landings;
        standing = run.ball()->line;
    }
    ASSERT_FALSE(layer->isGameOver) << "the autopilot lost the ball after " << layer->score << " points";
    EXPECT_GE(layer->score, 239);  // four points a second
    EXPECT_LE(layer->score, 240);
    EXPECT_GT(landings, 40);
    // A minute of rows (100 of them, up to three segments each) made of a handful of objects.
    EXPECT_LT(segmentsSeen.size(), 60u);
    EXPECT_GE(layer->rowIndex, 100);

    // Let go: the ball rides to the top or drops out at the bottom; either way the panel comes.
    run.tilt(0);
    for (int i = 0; i < 60 * 30 && !layer->isGameOver; ++i) run.frame();
    ASSERT_TRUE(layer->isGameOver);
    run.seconds(2.2);
    for (eng::Node* n : layer->gameOverNodes) EXPECT_TRUE(n->isVisible());
    EXPECT_EQ(layer->bestValueLabel->getString(), std::to_string(eng::Settings::getInt("Hi_Score_1")));
    EXPECT_EQ(eng::Settings::getInt("Hi_Score_1"), layer->score);

    // Home.
    Ball* ball = run.ball();
    run.world().clearEvents();
    run.pressButton(layer->gameOverNodes[8]->getPosition());
    run.seconds(0.6);
    EXPECT_EQ(run.world().eventBodies("scene"), std::vector<std::string>{"scene Scene_MainMenu"});
    EXPECT_TRUE(Object_Pool<Ball>::pool.contains(ball));
    EXPECT_EQ(Scene_MainGame::instance, nullptr);  // the game layer is gone with its scene
}

}  // namespace
