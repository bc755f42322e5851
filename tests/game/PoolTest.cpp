// Object pools and the pooled objects' own action clock.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>

#include "GameHarness.h"
#include "engine/scene/Scene.h"

namespace {

// Empties a pool into a holder node, so a case can start from an empty free list; gives the
// objects back at the end.
template <typename T>
class DrainedPool {
public:
    explicit DrainedPool(eng::Node* holder) : holder_(holder) {
        while (!Object_Pool<T>::pool.empty()) taken_.push_back(Object_Pool<T>::getInstance()->addAChildFromPool(holder_, 0));
    }
    ~DrainedPool() {
        for (T* object : taken_) object->pushBackToPool();
    }

private:
    eng::Node* holder_;
    std::vector<T*> taken_;
};

TEST(Pools, FirstInFirstOutAndFreshObjectsWhenEmpty) {
    GameHarness run;
    eng::Node* holder = eng::Node::create();
    run.layer()->addChild(holder);
    DrainedPool<Candy> drained(holder);
    auto* pool = Object_Pool<Candy>::getInstance();
    ASSERT_EQ(pool->freeCount(), 0u);

    // Empty: each take is a fresh object.
    Candy* a = pool->addAChildFromPool(holder, 1);
    Candy* b = pool->addAChildFromPool(holder, 1);
    Candy* c = pool->addAChildFromPool(holder, 1);
    ASSERT_TRUE(a && b && c);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->getParent(), holder);
    EXPECT_EQ(a->getLocalZOrder(), 1);

    // Returned b, c, a: handed out again in that order.
    b->pushBackToPool();
    c->pushBackToPool();
    a->pushBackToPool();
    EXPECT_EQ(pool->freeCount(), 3u);
    EXPECT_EQ(pool->getAChild(), b);  // looks, leaves it in the list
    EXPECT_EQ(pool->freeCount(), 3u);
    EXPECT_EQ(pool->addAChildFromPool(holder, 1), b);
    EXPECT_EQ(pool->addAChildFromPool(holder, 1), c);
    EXPECT_EQ(pool->addAChildFromPool(holder, 1), a);
    EXPECT_EQ(pool->freeCount(), 0u);

    // A second return of the same object leaves the list as it was.
    a->pushBackToPool();
    a->pushBackToPool();
    EXPECT_EQ(pool->freeCount(), 1u);
    b->pushBackToPool();
    c->pushBackToPool();

    // Pooled objects outlive the frame's auto-release.
    run.frames(2);
    EXPECT_EQ(pool->addAChildFromPool(run.layer(), 1), a);
    a->pushBackToPool();
}

TEST(Pools, AReturnedObjectComesBackInItsDefaults) {
    GameHarness run;
    Ball* ball = run.ball();
    ball->setOpacity(10);
    ball->setVisible(false);
    ball->setRotation(33);
    ball->setScale(0.0f, 3.0f);
    ball->setAnchorPoint(eng::Vec2(0.5f, 1.0f));
    ball->setscheduler_Speed(4.0f);
    ball->speedX = 900;
    ball->lastRow = 4;
    ball->line = run.layer()->lines.front();
    ball->pushBackToPool();
    EXPECT_EQ(ball->getParent(), nullptr);
    EXPECT_TRUE(ball->isVisible());
    EXPECT_EQ(ball->getOpacity(), 255);
    EXPECT_EQ(ball->getRotation(), 0.0f);
    EXPECT_EQ(ball->getScaleX(), 1.0f);
    EXPECT_EQ(ball->getScaleY(), 1.0f);
    EXPECT_EQ(ball->getAnchorPoint(), eng::Vec2(0.5f, 0.5f));
    EXPECT_EQ(ball->getSpeed(), 1.0f);
    EXPECT_EQ(ball->getObjectScheduler()->getTimeScale(), 1.0f);
    EXPECT_EQ(ball->speedX, 0.0f);
    EXPECT_EQ(ball->lastRow, -1);
    EXPECT_EQ(ball->line, nullptr);
    EXPECT_EQ(ball->getNumberOfRunningActions(), 0u);

    // A segment keeps its bottom-left anchor and loses its candy link.
    Line* l = run.layer()->lines.back();
    l->candy = run.layer()->candies.empty() ? nullptr : run.layer()->candies.front();
    l->setAnchorPoint(eng::Vec2(0.3f, 0.3f));
    l->pushBackToPool();
    EXPECT_EQ(l->candy, nullptr);
    EXPECT_EQ(l->getAnchorPoint(), eng::Vec2(0, 0));
    EXPECT_FALSE(run.layer()->lines.contains(l));
}

TEST(Pools, SpeedScalesActionsOnlyNotTimers) {
    GameHarness run;
    Candy* candy = Object_Pool<Candy>::getInstance()->addAChildFromPool(run.layer(), 1);
    candy->setscheduler_Speed(2.0f);
    candy->runAction(eng::RotateBy::create(1.0f, 90.0f));
    int timerCalls = 0;
    candy->schedule([&](float) { ++timerCalls; }, 0.25f, "probe");
    run.seconds(0.25);
    EXPECT_NEAR(candy->getRotation(), 45.0f, 0.5f);  // twice as fast
    EXPECT_EQ(timerCalls, 1);                         // normal speed
    candy->setscheduler_Speed(1.0f);
    run.seconds(0.25);
    EXPECT_NEAR(candy->getRotation(), 67.5f, 0.5f);
    EXPECT_EQ(timerCalls, 2);
    candy->pushBackToPool();
    EXPECT_FALSE(candy->isScheduled("probe"));
}

TEST(Pools, TheSquashedBallReturnsWhole) {
    GameHarness run;
    Ball* ball = run.ball();
    ball->setPosition(200, 900);
    ball->dead();
    EXPECT_EQ(ball->getAnchorPoint(), eng::Vec2(0.5f, 1.0f));
    EXPECT_EQ(ball->getPositionY(), run.H());
    EXPECT_EQ(ball->getPositionX(), 200.0f);
    run.seconds(1.0);
    EXPECT_NEAR(ball->getScaleX(), 5.5f, 0.1f);
    EXPECT_NEAR(ball->getScaleY(), 0.5f, 0.02f);
    EXPECT_EQ(ball->getRotation(), 0.0f);
    run.seconds(1.05);
    EXPECT_EQ(ball->getParent(), nullptr);
    EXPECT_EQ(ball->getScaleY(), 1.0f);
    EXPECT_EQ(ball->getAnchorPoint(), eng::Vec2(0.5f, 0.5f));
    EXPECT_TRUE(Object_Pool<Ball>::pool.contains(ball));
}

// The bonus picture a candy shows, as the player sees it: the number of the "bonus (N).png" frame
// its texture rectangle is, or 0 for none.
int shownPicture(const Candy* candy) {
    for (int n = 1; n <= Candy::kPictureCount; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "bonus (%d).png", n);
        const eng::SpriteFrame* frame = eng::SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
        if (frame && candy->getTexture() == frame->getTexture() && candy->getTextureRect() == frame->getRect()) {
            return n;
        }
    }
    return 0;
}

// A candy's picture is drawn from the random source when it goes back to the pool, not when the
// scene lays it out again: the draw at the return is the next number the source gives, and the
// candy keeps that picture into its next use. Over many returns every picture comes up.
TEST(Pools, ACandyDrawsItsPictureWhenItReturnsNotWhenItIsLaidOut) {
    GameHarness run(3);
    Scene_MainGame* layer = run.layer();
    eng::Node* holder = eng::Node::create();
    layer->addChild(holder);
    DrainedPool<Candy> drained(holder);  // one candy goes round alone
    Candy* candy = Object_Pool<Candy>::getInstance()->addAChildFromPool(layer, 1);
    ASSERT_NE(candy, nullptr);
    layer->candies.pushBack(candy);

    std::map<int, int> seen;  // picture -> times
    for (unsigned long long seed = 1; seed <= 540; ++seed) {
        eng::Random::seed(seed);
        const int next = eng::Random::rangeInclusive(1, Candy::kPictureCount);
        eng::Random::seed(seed);
        candy->pushBackToPool();
        ASSERT_EQ(candy->getPictureNumber(), next);
        ASSERT_EQ(shownPicture(candy), next) << "the picture shown is the one drawn";
        ++seen[next];
        if (seed == 540) break;
        ASSERT_EQ(candy, Object_Pool<Candy>::getInstance()->addAChildFromPool(layer, 1));
        layer->candies.pushBack(candy);
    }
    EXPECT_EQ(seen.size(), std::size_t(Candy::kPictureCount));
    EXPECT_EQ(seen.begin()->first, 1);
    EXPECT_EQ(seen.rbegin()->first, Candy::kPictureCount);

    // Laid out by the scene: the candy waiting in the pool shows the picture it was given when it
    // came back.
    ASSERT_EQ(Object_Pool<Candy>::pool.size(), 1u);
    Candy* front = Object_Pool<Candy>::pool.front();
    const int waiting = front->getPictureNumber();
    const std::size_t before = layer->candies.size();
    for (int i = 0; i < 100 && layer->candies.size() == before; ++i) layer->addLines(false);
    ASSERT_GT(layer->candies.size(), before);
    EXPECT_EQ(layer->candies[before], front);
    EXPECT_EQ(front->getPictureNumber(), waiting);
    EXPECT_EQ(shownPicture(front), waiting);
}

// Runs of the real game, one after the other through the panel's retry button: candies scroll off
// the top or are left on the field when a run ends, go back to the pool, and are laid out again,
// in the same run or in the next one. Each time one comes back it shows a picture drawn anew, so
// it matches its last picture only by chance (1 in 27).
TEST(Pools, ACandyReusedFromThePoolShowsANewlyDrawnPicture) {
    const std::size_t kRetryButton = 9;  // its index in gameOverNodes
    GameHarness run(17);
    std::map<Candy*, int> pictureOfLastUse;
    std::map<Candy*, float> yLastFrame;  // candies in play at the last look
    Scene_MainGame* watched = nullptr;
    int reuses = 0, samePicture = 0;
    auto look = [&] {
        Scene_MainGame* layer = Scene_MainGame::instance;
        if (layer != watched) {  // a new run: everything on its field was just laid out
            yLastFrame.clear();
            watched = layer;
        }
        std::map<Candy*, float> now;
        for (Candy* candy : layer->candies) {
            const int shown = shownPicture(candy);
            ASSERT_NE(shown, 0) << "a candy shows none of the loaded bonus pictures";
            // Laid out since the last look: not in play then, or back below where it was (returned
            // and laid out again within one frame).
            auto last = yLastFrame.find(candy);
            if (last == yLastFrame.end() || candy->getPositionY() < last->second) {
                auto before = pictureOfLastUse.find(candy);
                if (before != pictureOfLastUse.end()) {
                    ++reuses;
                    if (before->second == shown) ++samePicture;
                }
                pictureOfLastUse[candy] = shown;
            }
            now[candy] = candy->getPositionY();
        }
        yLastFrame.swap(now);
    };

    look();
    int runs = 1;
    for (int frame = 0; frame < 60 * 600 && reuses < 60; ++frame) {
        Scene_MainGame* layer = Scene_MainGame::instance;
        if (!layer->isStarted) run.tapToStart();
        if (layer->isGameOver && layer->gameOverNodes[kRetryButton]->isVisible()) {
            run.pressButton(layer->gameOverNodes[kRetryButton]->getPosition());
            run.seconds(0.6);
            ASSERT_NE(Scene_MainGame::instance, layer);
            ++runs;
        }
        run.frame();
        look();
        if (::testing::Test::HasFatalFailure()) return;
    }
    ASSERT_GE(reuses, 60) << "in " << runs << " runs";
    EXPECT_LE(samePicture, reuses / 6) << samePicture << " of " << reuses << " reused candies kept their picture";
    EXPECT_GT(runs, 1);
}

}  // namespace
