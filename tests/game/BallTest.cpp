// The ball in a real game scene: landing, standing, riding, rolling off, walls, spin, candies.
#include <gtest/gtest.h>

#include <climits>

#include "GameHarness.h"
#include "engine/storage/Settings.h"

namespace {

// Puts the (not yet started) ball into the falling state at a chosen spot, without its timer,
// so the tests of one step can be looked at by themselves.
void placeFalling(Ball* ball, float x, float y) {
    ball->isFalling = true;
    ball->line = nullptr;
    ball->lastRow = -1;
    ball->setPosition(x, y);
}

// A segment of the first five rows whose left (or right) end faces a gap, not a wall.
Line* segmentWithOpenEnd(GameHarness& run, bool left) {
    for (int row = 0; row < 5; ++row) {
        for (Line* l : run.rowSegments(row)) {
            const eng::Rect box = l->getBoundingBox();
            if (left ? box.getMinX() > 100 : box.getMaxX() < run.W() - 100) return l;
        }
    }
    return nullptr;
}

TEST(Ball, LandsOnlyInsideTheWindowAboveTheSegment) {
    GameHarness run;
    Ball* ball = run.ball();
    const float h = run.ballH();
    Line* openLeft = segmentWithOpenEnd(run, true);
    Line* openRight = segmentWithOpenEnd(run, false);
    ASSERT_NE(openLeft, nullptr);
    ASSERT_NE(openRight, nullptr);

    struct Case {
        Line* segment;
        float bottomAbove;  // ball bottom minus the segment's y
        float x;            // relative to the segment: see below
        bool lands;
    };
    // x: 0 = the segment's middle; otherwise an offset from its left end (negative) or right end.
    const float kMid = 0.0f;
    const Case cases[] = {
        {openLeft, 12.0f, kMid, false},   {openLeft, 12.25f, kMid, true},  {openLeft, 20.0f, kMid, true},
        {openLeft, 29.75f, kMid, true},   {openLeft, 30.0f, kMid, false},  {openLeft, 45.0f, kMid, false},
        {openLeft, 0.0f, kMid, false},    {openLeft, -30.0f, kMid, false},
        {openLeft, 20.0f, -15.0f, false}, {openLeft, 20.0f, -14.75f, true},
        {openRight, 20.0f, 14.75f, true}, {openRight, 20.0f, 15.0f, false},
    };
    for (const Case& c : cases) {
        const eng::Rect box = c.segment->getBoundingBox();
        const float x = c.x == kMid ? box.getMidX() : (c.x < 0 ? box.getMinX() + c.x : box.getMaxX() + c.x);
        SCOPED_TRACE(testing::Message() << "bottom +" << c.bottomAbove << " x " << x << " of ["
                                        << box.getMinX() << ", " << box.getMaxX() << "]");
        placeFalling(ball, x, c.segment->getPositionY() + c.bottomAbove + h / 2);
        ball->stepTests();
        if (c.lands) {
            EXPECT_EQ(ball->line, c.segment);
            EXPECT_FALSE(ball->isFalling);
            EXPECT_EQ(ball->lastRow, c.segment->row);
            EXPECT_FLOAT_EQ(ball->getPositionY() - h / 2, c.segment->getPositionY() + 20.0f);
        } else {
            EXPECT_EQ(ball->line, nullptr);
            EXPECT_TRUE(ball->isFalling);
        }
    }
}

TEST(Ball, FirstSegmentInTheListWinsAndItsOwnRowIsSkipped) {
    GameHarness run;
    Ball* ball = run.ball();
    const float h = run.ballH();
    Line* segment = run.rowSegments(0).front();
    const float x = segment->getBoundingBox().getMidX();
    placeFalling(ball, x, segment->getPositionY() + 20 + h / 2);
    ball->lastRow = 0;  // the row it left: never again
    ball->stepTests();
    EXPECT_TRUE(ball->isFalling);
    EXPECT_EQ(ball->line, nullptr);
}

TEST(Ball, StandsTwentyPointsAboveItsSegmentAndRidesTheScroll) {
    GameHarness run;
    run.tapToStart();
    // Falls from above the top edge, lands on whatever lies below the centre line.
    for (int i = 0; i < 600 && !run.ball()->line; ++i) run.frame();
    Line* segment = run.ball()->line;
    ASSERT_NE(segment, nullptr);
    ASSERT_FALSE(run.world().eventBodies("sound").empty());
    EXPECT_NE(run.world().eventBodies("sound").back().find("Sound/land.mp3"), std::string::npos);
    for (int i = 0; i < 60; ++i) {
        run.frame();
        ASSERT_EQ(run.ball()->line, segment);
        EXPECT_FLOAT_EQ(run.ball()->getPositionY() - run.ballH() / 2, segment->getPositionY() + 20.0f);
    }
}

TEST(Ball, RollsOffOnlyPastFifteenPointsAndNeverLandsOnThatRowAgain) {
    GameHarness run;
    run.tapToStart();
    for (int i = 0; i < 600 && !run.ball()->line; ++i) run.frame();
    Ball* ball = run.ball();
    Line* segment = ball->line;
    ASSERT_NE(segment, nullptr);
    const int row = segment->row;
    const eng::Rect box = segment->getBoundingBox();
    const bool leftOpen = box.getMinX() > Line::kWallMargin + 1;

    // Right at 15 points past the end it still stands; a quarter point further it falls.
    const float edge = leftOpen ? box.getMinX() - 15.0f : box.getMaxX() + 15.0f;
    const float beyond = leftOpen ? edge - 0.25f : edge + 0.25f;
    ball->setPositionX(edge);
    ball->stepTests();
    EXPECT_EQ(ball->line, segment);
    ball->setPositionX(beyond);
    ball->stepTests();
    EXPECT_EQ(ball->line, nullptr);
    EXPECT_TRUE(ball->isFalling);
    EXPECT_EQ(ball->lastRow, row);

    // Over the neighbouring segment of the same row, at standing height: no landing there.
    std::vector<Line*> same = run.rowSegments(row);
    for (Line* other : same) {
        if (other == segment) continue;
        ball->setPositionX(other->getBoundingBox().getMidX());
        ball->stepTests();
        EXPECT_EQ(ball->line, nullptr);
    }
    // It does land on a later row.
    for (int i = 0; i < 600 && !ball->line && ball->getParent(); ++i) run.frame();
    if (ball->line) {
        EXPECT_NE(ball->line->row, row);
    }
}

TEST(Ball, IsClampedAtTheWallsAndSpinsByTheSignOfTheTilt) {
    for (eng::Size frame : {eng::Size(640, 1136), eng::Size(1080, 2340)}) {
        GameHarness run(3, frame);
        SCOPED_TRACE(testing::Message() << "W " << run.W());
        run.tapToStart();
        Ball* ball = run.ball();
        const float w = run.ballW();
        // The turn the tests use at a frame's end is the one drawn.
        auto expectDrawnTurn = [&] {
            EXPECT_NEAR(ball->getRotation(), ball->rotationAt(run.world().director()->getScheduler()->getTime()), 1e-3);
        };

        run.tilt(-3.0);
        run.frames(90);
        EXPECT_FLOAT_EQ(ball->getPositionX(), w / 2 + 17);
        EXPECT_NE(ball->getActionByTag(Ball::kSpinCounterClockwiseTag), nullptr);
        EXPECT_EQ(ball->getActionByTag(Ball::kSpinClockwiseTag), nullptr);
        expectDrawnTurn();
        const float r0 = ball->getRotation();
        run.frames(6);
        EXPECT_LT(ball->getRotation(), r0);  // still turning anticlockwise against the wall

        // Exactly 0 keeps the current spin.
        run.tilt(0.0);
        run.frames(3);
        EXPECT_NE(ball->getActionByTag(Ball::kSpinCounterClockwiseTag), nullptr);
        EXPECT_FLOAT_EQ(ball->speedX, 0.0f);

        run.tilt(2.5);
        run.frames(1);
        // The new spin turns from the start of the frame that first saw the tilt: 6 degrees
        // clockwise over this frame.
        EXPECT_NEAR(ball->getRotation() - ball->rotationAt(run.world().director()->getScheduler()->getTime() - 1.0 / 60),
                    6.0f, 1e-3);
        run.frames(89);
        EXPECT_FLOAT_EQ(ball->getPositionX(), run.W() - 17 - w / 2);
        EXPECT_NE(ball->getActionByTag(Ball::kSpinClockwiseTag), nullptr);
        EXPECT_EQ(ball->getActionByTag(Ball::kSpinCounterClockwiseTag), nullptr);
        EXPECT_FLOAT_EQ(ball->speedX, 2500.0f);
        expectDrawnTurn();
    }
}

TEST(Ball, PicksUpTheCandyOfItsSegmentOnlyWhenStanding) {
    GameHarness run;
    Scene_MainGame* layer = run.layer();
    Ball* ball = run.ball();
    const float h = run.ballH();
    Line* segment = run.rowSegments(0).front();
    // A candy of our own on this segment, placed as the scene places them.
    Candy* candy = segment->candy;
    if (!candy) {
        candy = Object_Pool<Candy>::getInstance()->addAChildFromPool(layer, 1);
        layer->candies.pushBack(candy);
        candy->setup(eng::Vec2(segment->getPositionX() + static_cast<int>(segment->getContentSize().width) / 2,
                               segment->getPositionY() + 20 + candy->getContentSize().height / 2));
        segment->candy = candy;
    }
    ASSERT_FALSE(eng::Settings::hasKey("Gun"));

    // Falling through the candy (below the landing window) collects nothing.
    placeFalling(ball, candy->getPositionX(), candy->getPositionY());
    ball->lastRow = segment->row;
    ball->stepTests();
    EXPECT_EQ(segment->candy, candy);
    EXPECT_FALSE(eng::Settings::hasKey("Gun"));

    // Standing on the segment beside the candy, far off: nothing either.
    ball->isFalling = false;
    ball->line = segment;
    ball->lastRow = segment->row;
    const eng::Rect box = segment->getBoundingBox();
    const float farX = candy->getPositionX() - box.getMinX() > box.getMaxX() - candy->getPositionX()
                           ? box.getMinX() + 5
                           : box.getMaxX() - 5;
    if (std::fabs(farX - candy->getPositionX()) > run.ballW() * 1.5f + candy->getContentSize().width) {
        ball->setPosition(farX, segment->getPositionY() + 20 + h / 2);
        ball->stepTests();
        EXPECT_EQ(segment->candy, candy);
    }

    // Standing on it and touching the candy: Gun was absent and becomes exactly 1.
    run.world().clearEvents();
    ball->setPosition(candy->getPositionX(), segment->getPositionY() + 20 + h / 2);
    ball->stepTests();
    EXPECT_EQ(segment->candy, nullptr);
    EXPECT_EQ(eng::Settings::getInt("Gun"), 1);
    EXPECT_EQ(candy->getParent(), nullptr);
    EXPECT_FALSE(layer->candies.contains(candy));
    EXPECT_EQ(run.world().eventBodies("set"), std::vector<std::string>{"set Gun 1"});
    bool bonusSound = false;
    for (const std::string& e : run.world().eventBodies("sound")) bonusSound |= e.find("Sound/bonus.mp3") != std::string::npos;
    EXPECT_TRUE(bonusSound);
    EXPECT_EQ(layer->score, 0);  // candies are not points
}

// A candy of our own on the first segment of row 0 (placed as the scene places them) and the
// ball standing on that segment `apart` points to the side of it (away from the nearer wall).
Candy* standBesideACandy(GameHarness& run, float apart) {
    Scene_MainGame* layer = run.layer();
    Line* segment = run.rowSegments(0).front();
    if (Candy* old = segment->candy) old->pushBackToPool();
    Candy* candy = Object_Pool<Candy>::getInstance()->addAChildFromPool(layer, 1);
    layer->candies.pushBack(candy);
    const int width = static_cast<int>(segment->getContentSize().width);
    candy->setup(eng::Vec2(segment->getPositionX() + static_cast<float>(width / 2),
                           segment->getPositionY() + 20 + candy->getContentSize().height / 2));
    segment->candy = candy;
    Ball* ball = run.ball();
    ball->isFalling = false;
    ball->line = segment;
    ball->lastRow = segment->row;
    const float side = candy->getPositionX() < run.W() / 2 ? 1.0f : -1.0f;
    ball->setPosition(candy->getPositionX() + side * apart, segment->getPositionY() + 20 + run.ballH() / 2);
    return candy;
}

// The ball (60 points square) spins clockwise at 360 degrees a second from its setup, at moment 0;
// the candy is 44 points square. Unturned, the two boxes meet up to 52 points between centres; at
// 45 degrees the ball's box is 84.9 points wide and they meet up to 64.4 points.
TEST(Ball, ReachesTheCandyWithItsBoxTurnedAsFarAsItsSpinHasTurnedIt) {
    struct Case {
        const char* what;
        float apart;     // points between the centres
        double moment;   // seconds since the spin began
        bool collects;
    };
    const Case cases[] = {
        {"touching, unturned (180 degrees)", 52.0f, 0.5, true},
        {"2 points clear, unturned (180 degrees)", 54.0f, 0.5, false},
        {"2 points clear, turned 45 degrees: only the turned box reaches", 54.0f, 0.125, true},
        {"2 points clear, turned 30 degrees", 54.0f, 1.0 / 12, true},
        {"2 points clear, turned 90 degrees", 54.0f, 0.25, false},
        {"13 points clear, turned 45 degrees", 65.0f, 0.125, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameHarness run;  // one frame of 1/60 s stepped
        eng::Scheduler* clock = run.world().director()->getScheduler();
        run.world().frame(static_cast<float>(c.moment - clock->getTime()));
        ASSERT_NEAR(clock->getTime(), c.moment, 1e-6);
        Candy* candy = standBesideACandy(run, c.apart);
        // What is drawn at this frame's end is what the tests use.
        EXPECT_NEAR(run.ball()->getRotation(), 360.0 * c.moment, 1e-3);
        EXPECT_NEAR(run.ball()->rotationAt(clock->getTime()), 360.0 * c.moment, 1e-3);
        run.ball()->stepTests();
        EXPECT_EQ(candy->getParent() == nullptr, c.collects);
        EXPECT_EQ(eng::Settings::getInt("Gun"), c.collects ? 1 : 0);
    }
}

// Within one long frame the candy is reached at the scroll step whose moment finds the turned box
// touching it: here the frame begins at 6 degrees, where the box already reaches 2 points clear,
// and ends at 90 degrees, where it does not; the drawn picture turns only at the frame's end.
TEST(Ball, ReachesTheCandyAtTheStepsMomentWithinAFrame) {
    GameHarness run;
    Candy* candy = standBesideACandy(run, 54.0f);
    run.layer()->autoScroll(true, 1.0f);  // the scroll steps make the ball's tests
    run.world().frame(0.25f - 1.0f / 60);
    EXPECT_EQ(candy->getParent(), nullptr);
    EXPECT_EQ(eng::Settings::getInt("Gun"), 1);
    EXPECT_NEAR(run.ball()->getRotation(), 90.0f, 1e-3);
}

TEST(Ball, CandyAtTheTopOfThePurseSaturates) {
    GameHarness run;
    eng::Settings::setInt("Gun", INT_MAX);
    Scene_MainGame* layer = run.layer();
    Ball* ball = run.ball();
    Line* segment = run.rowSegments(0).front();
    Candy* candy = Object_Pool<Candy>::getInstance()->addAChildFromPool(layer, 1);
    layer->candies.pushBack(candy);
    candy->setup(eng::Vec2(segment->getBoundingBox().getMidX(),
                           segment->getPositionY() + 20 + candy->getContentSize().height / 2));
    segment->candy = candy;
    ball->isFalling = false;
    ball->line = segment;
    ball->setPosition(candy->getPositionX(), segment->getPositionY() + 20 + run.ballH() / 2);
    ball->stepTests();
    EXPECT_EQ(segment->candy, nullptr);
    EXPECT_EQ(eng::Settings::getInt("Gun"), INT_MAX);
}

// Below about 55 frames per second the ball and a rising segment close in by more than the
// 18-point window in one frame; the landing still happens, on the same segment as at 60.
TEST(Ball, LandsAtLowFrameRatesOnTheSameSegmentAsAtSixty) {
    auto firstLanding = [](float fps, float& x, int& row) {
        GameHarness run(11);
        run.setFrameRate(fps);
        run.tapToStart();
        for (int i = 0; i < 20 * fps && !run.ball()->line && run.ball()->getParent(); ++i) run.frame();
        ASSERT_NE(run.ball()->line, nullptr) << fps << " fps: never landed";
        row = run.ball()->line->row;
        x = run.ball()->line->getPositionX();
        EXPECT_FLOAT_EQ(run.ball()->getPositionY() - run.ballH() / 2, run.ball()->line->getPositionY() + 20);
    };
    float x60 = 0, x = 0;
    int row60 = -1, row = -1;
    firstLanding(60, x60, row60);
    for (float fps : {40.0f, 30.0f, 20.0f, 12.0f}) {
        SCOPED_TRACE(testing::Message() << fps << " fps");
        firstLanding(fps, x, row);
        EXPECT_EQ(row, row60);
        EXPECT_EQ(x, x60);
    }
}

// Within one long frame the landing is judged at every fall step, with the ball where the tilt
// has carried it by that step's moment, not where it is when the frame ends.
TEST(Ball, LandingIsJudgedAtEachStepWithTheBallWhereTheTiltHasCarriedIt) {
    struct Case {
        const char* name;
        float fromEnd;  // start: centre minus (the segment's left end - 15)
        float speed;    // points per second
        float frame;    // seconds
        bool lands;
    };
    // A fall step is 1.25 ms: at 1000 points per second the ball moves 1.25 points per step, and
    // its bottom crosses the 18-point window in 18 steps (22.5 ms).
    const Case cases[] = {
        // Inside the range when the bottom enters the window, far outside by the frame's end.
        {"leaving the end", 2.0f, -1000.0f, 1.0f / 30, true},
        // Outside all the time the bottom is in the window; inside by the frame's end.
        {"reaching the end too late", -30.0f, 1000.0f, 1.0f / 10, false},
        // Outside when the bottom enters the window, inside a few steps later, still in it.
        {"reaching the end in time", -6.0f, 1000.0f, 1.0f / 10, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameHarness run;
        Ball* ball = run.ball();
        Line* segment = segmentWithOpenEnd(run, true);
        ASSERT_NE(segment, nullptr);
        const float rangeStart = segment->getBoundingBox().getMinX() - Ball::kEdgeMargin;
        // The bottom half a point above the window.
        placeFalling(ball, rangeStart + c.fromEnd, segment->getPositionY() + Ball::kLandHigh + 0.5f + run.ballH() / 2);
        ball->speedX = c.speed;
        ball->run();  // the fall step and the update; the field stays still (no tap)
        run.world().frame(c.frame);
        if (c.lands) {
            EXPECT_EQ(ball->line, segment);
            EXPECT_FALSE(ball->isFalling);
        } else {
            EXPECT_NE(ball->line, segment);
            EXPECT_GT(ball->getPositionX(), rangeStart);  // over the segment by the frame's end
        }
    }
}

TEST(Ball, WearsTheChosenHeroAndTheFirstForAChoiceOutOfRange) {
    struct Case {
        int stored;  // -1: never written
        const char* frame;
    };
    const Case cases[] = {{-1, "candy_00.png"}, {3, "candy_03.png"}, {4, "candy_04.png"}, {9, "candy_00.png"},
                          {-5, "candy_00.png"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        GameHarness run;  // a fresh store: Hero_Select absent
        if (c.stored != -1) eng::Settings::setInt("Hero_Select", c.stored);
        run.ball()->setup(eng::Vec2(100, 100), -1, nullptr);
        eng::SpriteFrame* expected = eng::SpriteFrameCache::getInstance()->getSpriteFrameByName(c.frame);
        ASSERT_NE(expected, nullptr);
        EXPECT_EQ(run.ball()->getTextureRect(), expected->getRect());
        EXPECT_GT(run.ballW(), 0.0f);
    }
}

TEST(Ball, TopEdgeOnlyKillsAStandingBall) {
    GameHarness run;
    Ball* ball = run.ball();
    // Waiting above the top edge (not falling, not standing): not dead.
    ball->stepTests();
    EXPECT_FALSE(run.layer()->isGameOver);
    // Falling above the top edge: not dead either.
    placeFalling(ball, run.W() / 2, run.H() + 20);
    ball->stepTests();
    EXPECT_FALSE(run.layer()->isGameOver);
}

}  // namespace
