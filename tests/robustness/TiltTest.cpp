// The accelerometer fed readings no phone should give (and a broken driver might): huge values,
// NaN and infinities, in a running game. The ball must stay between the walls with a finite
// position, and answer ordinary tilts again afterwards. Run under the sanitizer build too
// (build-*-asan), where any undefined arithmetic on the way fails the test.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/platform/Application.h"
#include "game/Ball.h"
#include "game/Line.h"
#include "game/Scene_MainGame.h"
#include "remote/RemoteEndpoints.h"
#include "remote/RemoteFlags.h"
#include "sound/SE_Manager.h"
#include "support/GameWorld.h"

namespace {

// A run of the game scene as the player starts it: the scene on screen, the first tap.
class GameRun {
public:
    GameRun() {
        SE_Manager::stopAllSound();
        g_is_Ad_Checked = true;  // no remote files in these runs
        world.loadSheets();
        world.director()->runWithScene(Scene_MainGame::createScene());
        world.frame();
        layer = Scene_MainGame::instance;
        world.down(eng::Vec2(320, 300));
        world.up(eng::Vec2(320, 300));
        world.frame();
    }
    Ball* ball() const { return layer->ball; }
    float leftmost() const { return ball()->getContentSize().width / 2 + Line::kWallMargin; }
    float rightmost() const {
        return world.director()->getVisibleSize().width - Line::kWallMargin - ball()->getContentSize().width / 2;
    }
    // One frame with the tilt reported first, as the platform delivers it.
    void frameWithTilt(double x, double y = 0, double z = -1) {
        eng::Acceleration a;
        a.x = x;
        a.y = y;
        a.z = z;
        world.director()->getEventDispatcher()->dispatchAcceleration(a);
        world.frame();
    }
    // Where the ball is, if it is still in play.
    bool inPlay() const { return ball() && ball()->getParent() == layer; }

    GameWorld world;
    Scene_MainGame* layer = nullptr;
};

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

TEST(Tilt, ExtremeReadingsKeepTheBallBetweenTheWallsAndOrdinaryTiltStillSteers) {
    struct Case {
        const char* what;
        double x, y, z;
    };
    const std::vector<Case> cases = {
        {"+1e9 g", 1e9, 0, -1},
        {"-1e9 g", -1e9, 0, -1},
        {"NaN", kNaN, 0, -1},
        {"NaN on the other axes only", 0.2, kNaN, kNaN},
        {"signalling NaN", std::numeric_limits<double>::signaling_NaN(), 0, -1},
        {"+inf", kInf, 0, -1},
        {"-inf", -kInf, 0, -1},
        {"largest double", DBL_MAX, 0, -1},
        {"most negative double", -DBL_MAX, 0, -1},
        {"smallest denormal", 4.9e-324, 0, -1},
        {"negative zero", -0.0, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameRun run;
        ASSERT_TRUE(run.inPlay());
        // Mixed with ordinary readings, then a stretch of the extreme one every frame.
        for (int i = 0; i < 90; ++i) {
            const bool extreme = i % 3 != 0 || i >= 45;
            run.frameWithTilt(extreme ? c.x : 0.4, extreme ? c.y : 0, extreme ? c.z : -1);
            if (!run.inPlay()) break;  // the run may end (it falls off the bottom): that is fine
            const float x = run.ball()->getPositionX();
            const float y = run.ball()->getPositionY();
            ASSERT_TRUE(std::isfinite(x) && std::isfinite(y)) << "frame " << i << ": (" << x << ", " << y << ")";
            ASSERT_GE(x, run.leftmost()) << "frame " << i;
            ASSERT_LE(x, run.rightmost()) << "frame " << i;
        }
        if (!run.inPlay()) continue;
        // An ordinary tilt to the left moves it left (or keeps it at the left wall).
        const float before = run.ball()->getPositionX();
        for (int i = 0; i < 20 && run.inPlay(); ++i) run.frameWithTilt(-0.8);
        if (run.inPlay()) {
            EXPECT_TRUE(run.ball()->getPositionX() < before || run.ball()->getPositionX() == run.leftmost())
                << before << " -> " << run.ball()->getPositionX();
        }
    }
}

}  // namespace
