// The game scene: its build, row generation, the scroll, the score and the first tap.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <map>
#include <set>

#include "GameHarness.h"
#include "engine/render/Renderer.h"
#include "engine/storage/Settings.h"

namespace {

struct Screen {
    const char* name;
    eng::Size frame;
};
const Screen kScreens[] = {
    {"640 x 1136 (W = 640)", eng::Size(640, 1136)},
    {"1080 x 2340 fixed height (W ~ 524.3)", eng::Size(1080, 2340)},
    {"1440 x 2560 fixed height (W = 639)", eng::Size(1440, 2560)},
};

// Checks one row: from the left wall margin to the right one, segments at least 100 wide, gaps of
// exactly 100 (plus less than one point where the visible width is not whole), at least one gap.
void expectRowSpansWallToWall(const std::vector<Line*>& segs, float W, bool wholeWidth, int& leftGap,
                              int& rightGap, int& count) {
    ASSERT_FALSE(segs.empty());
    ASSERT_LE(segs.size(), 3u);
    const float slack = wholeWidth ? 0.0f : 1.0f;
    auto gapOk = [&](float gap) { return gap >= 100.0f - 1e-3f && gap < 100.0f + slack + 1e-3f; };
    auto flushOk = [&](float gap) { return gap >= -1e-3f && gap < slack + 1e-3f; };
    int gaps = 0;
    const float first = segs.front()->getPositionX() - 17.0f;
    if (gapOk(first)) {
        ++gaps;
        ++leftGap;
    } else {
        EXPECT_TRUE(flushOk(first)) << "left wall gap " << first;
    }
    for (std::size_t i = 0; i < segs.size(); ++i) {
        const eng::Rect box = segs[i]->getBoundingBox();
        EXPECT_GE(box.size.width, 100.0f);
        EXPECT_EQ(segs[i]->getPositionY(), segs.front()->getPositionY());
        if (i + 1 < segs.size()) {
            const float gap = segs[i + 1]->getPositionX() - box.getMaxX();
            EXPECT_TRUE(gapOk(gap)) << "inner gap " << gap;
            ++gaps;
        }
    }
    const float last = (W - 17.0f) - segs.back()->getBoundingBox().getMaxX();
    if (gapOk(last)) {
        ++gaps;
        ++rightGap;
    } else {
        EXPECT_TRUE(flushOk(last)) << "right wall gap " << last;
    }
    EXPECT_GE(gaps, 1);
    count = static_cast<int>(segs.size());
}

TEST(GameScene, RowsSpanWallToWallWithHundredPointGaps) {
    for (const Screen& screen : kScreens) {
        SCOPED_TRACE(screen.name);
        GameHarness run(5, screen.frame);
        const float W = run.W();
        const bool whole = W == std::floor(W);
        Scene_MainGame* layer = run.layer();
        for (int i = 0; i < 400; ++i) layer->addLines(false);
        int leftGaps = 0, rightGaps = 0;
        std::map<int, int> bySegmentCount;
        std::set<std::pair<bool, bool>> shapes;  // (left wall gap, right wall gap)
        const bool failedBefore = ::testing::Test::HasFailure();
        for (int row = 0; row < layer->rowIndex; ++row) {
            int l0 = leftGaps, r0 = rightGaps, count = 0;
            expectRowSpansWallToWall(run.rowSegments(row), W, whole, leftGaps, rightGaps, count);
            bySegmentCount[count] += 1;
            shapes.insert({leftGaps > l0, rightGaps > r0});
            if (!failedBefore && ::testing::Test::HasFailure()) {
                ADD_FAILURE() << "row " << row;
                break;
            }
        }
        // Every row shape appears: one, two and (where the width leaves room for two gaps and
        // three 100-point segments) three segments; gaps at the left wall, at the right wall, at
        // both and at neither.
        EXPECT_GT(bySegmentCount[1], 0);
        EXPECT_GT(bySegmentCount[2], 0);
        if (static_cast<int>(W) - 234 - 200 > 99) {
            EXPECT_GT(bySegmentCount[3], 0);
        } else {
            EXPECT_EQ(bySegmentCount[3], 0);
        }
        EXPECT_EQ(shapes.size(), 4u);
        layer->releaseGame();
    }
}

// The application object given a landscape surface as it stands (ratio 2: a visible canvas 2272
// points wide, wider than the 2048-pixel floor strip) draws every row: a segment's floor reaching
// past the strip shows the strip's edge, and the rows beside it are drawn too.
TEST(GameScene, RowsReachingPastTheFloorStripAreDrawnOnAVeryWideCanvas) {
    GameHarness run(1, eng::Size(1200, 600), eng::ResolutionPolicy::FixedHeight);
    ASSERT_GT(run.W(), 2200.0f);
    std::unique_ptr<eng::Renderer> renderer = eng::Renderer::createSoftware(1200, 600);
    ASSERT_TRUE(renderer);
    eng::View& view = *run.world().director()->getView();
    const float scale = view.getScale();
    // The pixel on the middle of a segment's floor strip at canvas x.
    auto floorPixel = [&](const Line* segment, float x) {
        const eng::Rect box = segment->getBoundingBox();
        SDL_Rect r{int(x * scale), int(600 - (box.getMidY()) * scale), 1, 1};
        uint32_t value = 0;
        EXPECT_EQ(0, SDL_RenderReadPixels(renderer->sdlRenderer(), &r, SDL_PIXELFORMAT_RGBA32, &value, 4));
        return value;
    };
    // The first row with a segment against the right wall reaching past 2100 points.
    const Line* far = nullptr;
    const Line* near = nullptr;
    for (int row = 0; row < 6 && !far; ++row) {
        for (const Line* s : run.rowSegments(row)) {
            if (s->getBoundingBox().getMaxX() > 2200 && s->getBoundingBox().getMinX() < 2100) far = s;
            if (s->getBoundingBox().getMinX() < 300) near = s;
        }
    }
    ASSERT_TRUE(far && near);
    renderer->draw(run.world().director()->getRunningScene(), view);
    const uint32_t farDrawn = floorPixel(far, 2150), nearDrawn = floorPixel(near, near->getBoundingBox().getMinX() + 40);
    const_cast<Line*>(far)->setVisible(false);
    const_cast<Line*>(near)->setVisible(false);
    renderer->draw(run.world().director()->getRunningScene(), view);
    EXPECT_NE(farDrawn, floorPixel(far, 2150)) << "the floor past the strip's end was not drawn";
    EXPECT_NE(nearDrawn, floorPixel(near, near->getBoundingBox().getMinX() + 40)) << "a row within the strip was not drawn";
}

TEST(GameScene, EndPiecesFollowWhereTheSegmentLies) {
    for (const Screen& screen : kScreens) {
        SCOPED_TRACE(screen.name);
        GameHarness run(8, screen.frame);
        for (int i = 0; i < 60; ++i) run.layer()->addLines(false);
        const float W = run.W();
        for (Line* l : run.layer()->lines) {
            const float x = l->getPositionX();
            const float width = l->getContentSize().width;
            const bool atLeft = x == 17.0f;
            const bool atRight = !atLeft && x + width == W - 17.0f;
            EXPECT_EQ(l->leftBorderEdge->isVisible(), atLeft);
            EXPECT_EQ(l->leftFloorEdge->isVisible(), atLeft);
            EXPECT_EQ(l->rightBorderEdge->isVisible(), atRight);
            EXPECT_EQ(l->rightFloorEdge->isVisible(), atRight);
            EXPECT_EQ(l->leftCenterEdge->isVisible(), !atLeft && !atRight);
            EXPECT_EQ(l->rightCenterEdge->isVisible(), !atLeft && !atRight);
            if (atLeft) {
                EXPECT_EQ(l->leftBorderEdge->getPositionX(), 0.0f);
                EXPECT_EQ(l->leftFloorEdge->getPositionX(), width);
            } else if (atRight) {
                EXPECT_EQ(l->rightBorderEdge->getPositionX(), width);
                EXPECT_EQ(l->rightFloorEdge->getPositionX(), 0.0f);
            } else {
                EXPECT_EQ(l->leftCenterEdge->getPositionX(), width);
                EXPECT_EQ(l->rightCenterEdge->getPositionX(), 0.0f);
            }
            // Neighbouring segments show neighbouring parts of one strip.
            EXPECT_EQ(l->getTextureRect().origin.x, x);
            EXPECT_EQ(l->getTextureRect().size.width, width);
        }
        run.layer()->releaseGame();
    }
}

TEST(GameScene, LineSetupChoosesPiecesByExactComparison) {
    GameHarness run;
    Line* l = Object_Pool<Line>::getInstance()->addAChildFromPool(run.layer(), 0);
    struct Case {
        float x;
        int width;
        const char* expect;  // "left", "right" or "centre"
    };
    const Case cases[] = {
        {17.0f, 606, "left"},     // full width: the left wall wins
        {17.0f, 200, "left"},
        {323.0f, 300, "right"},   // ends at 623 = 640 - 17
        {323.5f, 300, "centre"},  // half a point off the right wall
        {16.5f, 200, "centre"},
        {117.0f, 200, "centre"},
        {17.0f, 120, "left"},     // reused after a centre segment: nothing of before stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " + " << c.width);
        l->setup(eng::Vec2(c.x, 100), c.width, 3);
        const std::string e = c.expect;
        EXPECT_EQ(l->leftBorderEdge->isVisible(), e == "left");
        EXPECT_EQ(l->leftFloorEdge->isVisible(), e == "left");
        EXPECT_EQ(l->rightBorderEdge->isVisible(), e == "right");
        EXPECT_EQ(l->rightFloorEdge->isVisible(), e == "right");
        EXPECT_EQ(l->leftCenterEdge->isVisible(), e == "centre");
        EXPECT_EQ(l->rightCenterEdge->isVisible(), e == "centre");
        EXPECT_EQ(l->getContentSize().width, static_cast<float>(c.width));
        EXPECT_EQ(l->getBoundingBox().getMinX(), c.x);
        EXPECT_EQ(l->row, 3);
    }
    l->pushBackToPool();
}

TEST(GameScene, BuildPlacesSixRowsTheWaitingBallAndTheHiddenPanel) {
    GameHarness run;
    Scene_MainGame* layer = run.layer();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->rowIndex, 6);
    const float expectedY[] = {500, 380, 260, 140, 20, -100};
    for (int row = 0; row < 6; ++row) {
        for (Line* l : run.rowSegments(row)) EXPECT_EQ(l->getPositionY(), expectedY[row]);
    }
    EXPECT_EQ(layer->nextRowY, -100);
    EXPECT_EQ(layer->ball->getPosition(), eng::Vec2(320, 1136 + 50));
    EXPECT_EQ(layer->ball->lastRow, -1);
    EXPECT_EQ(layer->ball->getParent(), layer);
    EXPECT_NE(layer->ball->getActionByTag(Ball::kSpinClockwiseTag), nullptr);
    EXPECT_TRUE(layer->tapLabel->isVisible());
    EXPECT_FALSE(layer->scoreLabel->isVisible());
    EXPECT_EQ(layer->gameOverNodes.size(), 14u);
    EXPECT_EQ(layer->moreCandyNodes.size(), 4u);
    for (eng::Node* n : layer->gameOverNodes) EXPECT_FALSE(n->isVisible());
    // The entry transition started the music and asked for the bottom StartApp banner.
    bool music = false;
    for (const std::string& e : run.world().eventBodies("sound")) music |= e.find(" loop ") != std::string::npos;
    EXPECT_TRUE(music);
    bool banner = false;
    for (const std::string& e : run.world().eventBodies("java")) banner |= e.find("StartApp") != std::string::npos;
    EXPECT_TRUE(banner);
    EXPECT_EQ(run.world().eventBodies("scene"), std::vector<std::string>{"scene Scene_MainGame"});

    // Nothing moves before the first tap.
    const float y0 = layer->lines.front()->getPositionY();
    run.seconds(1.0);
    EXPECT_EQ(layer->lines.front()->getPositionY(), y0);
    EXPECT_EQ(layer->ball->getPositionY(), 1136 + 50);
}

TEST(GameScene, CandiesLieOnTheirSegments) {
    GameHarness run(21);
    Scene_MainGame* layer = run.layer();
    for (int i = 0; i < 300; ++i) layer->addLines(false);
    int withCandy = 0;
    for (Line* l : layer->lines) {
        if (!l->candy) continue;
        ++withCandy;
        Candy* c = l->candy;
        const int width = static_cast<int>(l->getContentSize().width);
        EXPECT_EQ(c->getPositionX(), l->getPositionX() + static_cast<float>(width / 2));
        EXPECT_EQ(c->getPositionY(), l->getPositionY() + 20 + c->getContentSize().height / 2);
        EXPECT_EQ(c->getParent(), layer);
        EXPECT_EQ(c->getLocalZOrder(), 1);
        EXPECT_TRUE(layer->candies.contains(c));
    }
    EXPECT_EQ(static_cast<std::size_t>(withCandy), layer->candies.size());
    // One segment in four on average.
    const double share = double(withCandy) / double(layer->lines.size());
    EXPECT_GT(share, 0.18);
    EXPECT_LT(share, 0.32);
    layer->releaseGame();
}

TEST(GameScene, FirstTapStartsTheRunAndLaterTapsDoNothing) {
    GameHarness run;
    Scene_MainGame* layer = run.layer();
    run.tapToStart(eng::Vec2(600, 50));  // anywhere
    EXPECT_TRUE(layer->isStarted);
    EXPECT_FALSE(layer->tapLabel->isVisible());
    EXPECT_TRUE(layer->scoreLabel->isVisible());
    EXPECT_TRUE(layer->ball->isFalling);
    EXPECT_TRUE(layer->isScheduled("autoScroll"));

    run.frame();
    const float y = layer->ball->getPositionY();
    run.tapToStart(eng::Vec2(320, 600));
    run.frame();
    EXPECT_TRUE(layer->isStarted);
    EXPECT_LT(layer->ball->getPositionY(), y);
}

TEST(GameScene, ScrollsTwoHundredPointsPerSecondAndScoresFourPerSecond) {
    for (float fps : {60.0f, 30.0f, 144.0f}) {
        SCOPED_TRACE(testing::Message() << fps << " fps");
        GameHarness run;
        run.setFrameRate(fps);
        Scene_MainGame* layer = run.layer();
        Line* first = layer->lines.front();
        const float y0 = first->getPositionY();
        run.tapToStart();
        // Whole numbers of frames at each rate, away from step boundaries: 1/6 s is 66 2/3 steps.
        run.seconds(1.0 / 6);
        EXPECT_NEAR(first->getPositionY() - y0, 200.0f / 6, 0.5f + 1e-3f);
        EXPECT_EQ(layer->score, 0);
        run.seconds(0.5);  // 2/3 s in all: 266 steps, two points
        EXPECT_NEAR(first->getPositionY() - y0, 400.0f / 3, 0.5f + 1e-3f);
        EXPECT_EQ(layer->score, 2);
        EXPECT_EQ(layer->scrollTicks, 66);
    }
}

TEST(GameScene, RowsComeEveryHundredTwentyPointsAtMinusHundred) {
    GameHarness run;
    Scene_MainGame* layer = run.layer();
    run.tapToStart();
    run.tilt(0);
    // 0.6 s of scroll makes one new row at y = -100 (then lifted by what remains of the frame).
    run.seconds(0.55);
    EXPECT_EQ(layer->rowIndex, 6);
    run.seconds(0.1);
    ASSERT_EQ(layer->rowIndex, 7);
    for (Line* l : run.rowSegments(6)) {
        EXPECT_GE(l->getPositionY(), -100.0f);
        EXPECT_LT(l->getPositionY(), -100.0f + 0.05f * 200 + 0.5f);
        EXPECT_EQ(std::fmod(l->getPositionY() + 100.0f, 0.5f), 0.0f);
    }
    // A segment leaves only once its y is above H; a candy once its centre is more than half
    // its height above H.
    for (int i = 0; i < 600; ++i) {
        run.frame();
        for (Line* l : layer->lines) ASSERT_LE(l->getPositionY(), run.H());
        for (Candy* c : layer->candies) ASSERT_LE(c->getPositionY(), run.H() + c->getContentSize().height / 2);
        if (layer->isGameOver) break;
    }
}

TEST(GameScene, TiltSetsTheBallSpeedWithoutFiltering) {
    GameHarness run;
    const double tilts[] = {0.0, 0.25, -0.5, 1.7, -3.0};
    for (double t : tilts) {
        run.tilt(t);
        EXPECT_FLOAT_EQ(run.ball()->speedX, static_cast<float>(t * 1000));
    }
    EXPECT_TRUE(eng::Device::isAccelerometerEnabled());
}

}  // namespace
