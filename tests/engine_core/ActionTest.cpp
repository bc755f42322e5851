// Actions driven by director frames: timing of interval actions, sequences and repeats, tags, and
// callbacks that change the action list, the tree or the scene while the runner is stepping.
#include <string>
#include <vector>

#include "CoreFixture.h"
#include "engine/action/Action.h"
#include "engine/scene/Scene.h"

using namespace eng;

namespace {
class ActionTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        scene = Scene::create();
        director()->runWithScene(scene);
        node = Node::create();
        scene->addChild(node);
        frames(1, 0);  // shows the scene
    }
    Scene* scene = nullptr;
    Node* node = nullptr;
};
}  // namespace

TEST_F(ActionTest, RotateByAdvancesWithFramesAndFinishesExactly) {
    node->setRotation(10);
    node->runAction(RotateBy::create(1.0f, 90));
    frames(30, 1.0f / 60);
    EXPECT_NEAR(node->getRotation(), 55.0f, 0.01f);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    frames(30, 1.0f / 60);
    EXPECT_FLOAT_EQ(node->getRotation(), 100.0f);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionTest, ScaleToMovesAxesSeparately) {
    node->setScale(1.0f, 2.0f);
    node->runAction(ScaleTo::create(0.5f, 3.0f, 0.0f));
    frames(1, 0.25f);
    EXPECT_FLOAT_EQ(node->getScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(node->getScaleY(), 1.0f);
    frames(1, 0.25f);
    EXPECT_FLOAT_EQ(node->getScaleX(), 3.0f);
    EXPECT_FLOAT_EQ(node->getScaleY(), 0.0f);
}

TEST_F(ActionTest, MoveToAndFadeTo) {
    node->setPosition(0, 100);
    node->runAction(MoveTo::create(1.0f, Vec2(100, 0)));
    node->runAction(FadeTo::create(1.0f, 55));
    frames(1, 0.5f);
    EXPECT_FLOAT_EQ(node->getPositionX(), 50.0f);
    EXPECT_FLOAT_EQ(node->getPositionY(), 50.0f);
    EXPECT_EQ(node->getOpacity(), 155);
    frames(1, 0.75f);
    EXPECT_EQ(node->getPosition(), Vec2(100, 0));
    EXPECT_EQ(node->getOpacity(), 55);
}

TEST_F(ActionTest, SequenceCallsFunctionInTheFrameTheScaleEnds) {
    int calledAtFrame = -1;
    int frame = 0;
    node->runAction(Sequence::create(ScaleTo::create(0.1f, 1.1f), CallFunc::create([&] { calledAtFrame = frame; })));
    for (frame = 1; frame <= 10; ++frame) director()->stepFrame(1.0f / 60);
    EXPECT_EQ(calledAtFrame, 6);  // 6 frames of 1/60 s reach 0.1 s
    EXPECT_FLOAT_EQ(node->getScale(), 1.1f);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionTest, SequenceHandsLeftoverTimeToTheNextAction) {
    node->runAction(Sequence::create(DelayTime::create(0.25f), MoveTo::create(0.5f, Vec2(100, 0))));
    frames(3, 0.125f);  // 0.375 s: 0.125 s into the move
    EXPECT_FLOAT_EQ(node->getPositionX(), 25.0f);
    // Zero-duration actions in a row all run in one step.
    int calls = 0;
    Node* other = Node::create();
    scene->addChild(other);
    other->runAction(Sequence::create(CallFunc::create([&] { ++calls; }), DelayTime::create(0),
                                      CallFunc::create([&] { ++calls; })));
    frames(1, 0.01f);
    EXPECT_EQ(calls, 2);
}

TEST_F(ActionTest, RepeatForeverRestartsCarryingLeftover) {
    node->runAction(RepeatForever::create(RotateBy::create(1.0f, 360)));
    frames(5, 0.5f);
    EXPECT_FLOAT_EQ(node->getRotation(), 900.0f);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);

    int calls = 0;
    Node* ticker = Node::create();
    scene->addChild(ticker);
    ticker->runAction(RepeatForever::create(Sequence::create(DelayTime::create(0.25f), CallFunc::create([&] { ++calls; }))));
    frames(64, 1.0f / 64);  // exactly 1 s in binary-exact steps
    EXPECT_EQ(calls, 4);
    frames(1, 0.5f);  // one long frame catches up two rounds
    EXPECT_EQ(calls, 6);
}

// The turn an action makes by a moment is known from its definition, between frames too: the
// rotation its steps draw at each frame's end is that turn from where it began.
TEST_F(ActionTest, TheTurnAfterAnyTimeIsWhatItsStepsDraw) {
    struct Case {
        const char* what;
        Action* (*make)();
        std::vector<std::pair<double, double>> turns;  // (seconds, degrees)
    };
    const Case cases[] = {
        {"rotate-by: a steady rate, then the whole delta", [] { return static_cast<Action*>(RotateBy::create(2.0f, -90)); },
         {{0, 0}, {0.5, -22.5}, {2, -90}, {5, -90}, {-1, 0}}},
        {"instant rotate-by", [] { return static_cast<Action*>(RotateBy::create(0, 30)); }, {{0, 0}, {0.1, 30}}},
        {"repeat-forever of a rotation: round after round", [] {
             return static_cast<Action*>(RepeatForever::create(RotateBy::create(1.0f, 360)));
         },
         {{0.25, 90}, {1, 360}, {2.5, 900}, {900.125, 324045}}},
        {"sequence: the turns one after another", [] {
             return static_cast<Action*>(Sequence::create(RotateBy::create(1, 90), DelayTime::create(1),
                                                          ScaleTo::create(1, 2), RotateBy::create(1, -45)));
         },
         {{0.5, 45}, {1.5, 90}, {2.5, 90}, {3.5, 67.5}, {9, 45}}},
        {"actions that do not turn", [] { return static_cast<Action*>(ScaleTo::create(1, 2)); }, {{0.5, 0}, {3, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Action* action = c.make();
        action->retain();  // a finished action leaves its runner
        for (const auto& [seconds, degrees] : c.turns) EXPECT_NEAR(action->turnAfter(seconds), degrees, 1e-9) << seconds << " s";

        // Stepped by uneven frames, it draws that turn at every frame's end.
        node->stopAllActions();
        node->setRotation(17);
        node->runAction(action);
        double elapsed = 0;
        const float dts[] = {1.0f / 60, 0.1f, 1.0f / 144, 0.35f, 1.0f / 30, 0.7f};
        for (float dt : dts) {
            frames(1, dt);
            elapsed += dt;
            EXPECT_NEAR(node->getRotation(), 17 + action->turnAfter(elapsed), 1e-3) << elapsed << " s";
        }
        action->release();
    }
    node->stopAllActions();
}

// Started as of a moment earlier in the frame: from the node's state now, advanced at once by the
// time since, then stepped by the frames as usual.
TEST_F(ActionTest, AnActionRunSinceAnEarlierMomentIsAdvancedByTheTimeSince) {
    node->setRotation(10);
    Action* spin = node->runActionSince(RepeatForever::create(RotateBy::create(1.0f, 360)), 0.25f);
    EXPECT_FLOAT_EQ(node->getRotation(), 100.0f);
    EXPECT_EQ(node->getActionByTag(Action::kInvalidTag), spin);
    frames(1, 0.5f);
    EXPECT_FLOAT_EQ(node->getRotation(), 280.0f);
    // No time since: as runAction.
    node->stopAllActions();
    node->runActionSince(MoveTo::create(1, Vec2(100, 0)), 0);
    EXPECT_EQ(node->getPositionX(), 0.0f);
    frames(1, 0.5f);
    EXPECT_FLOAT_EQ(node->getPositionX(), 50.0f);
}

TEST_F(ActionTest, TagsFindAndStopActions) {
    Action* a = node->runAction(RotateBy::create(1, 10));
    a->setTag(1000);
    Action* b = node->runAction(RotateBy::create(1, 10));
    b->setTag(1000);
    Action* c = node->runAction(ScaleTo::create(1, 2));
    c->setTag(7);
    EXPECT_EQ(node->getActionByTag(1000), a);
    EXPECT_EQ(node->getActionByTag(7), c);
    EXPECT_EQ(node->getActionByTag(5), nullptr);
    node->stopActionByTag(1000);  // the first only
    EXPECT_EQ(node->getActionByTag(1000), b);
    EXPECT_EQ(node->getNumberOfRunningActions(), 2u);
    node->runAction(RotateBy::create(1, 10))->setTag(1000);
    node->stopAllActionsByTag(1000);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    node->stopAction(c);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(director()->getActionManager()->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionTest, CallbackStoppingItsOwnActionsEndsTheSequenceAtOnce) {
    bool after = false;
    node->runAction(RotateBy::create(10, 100));
    node->runAction(Sequence::create(CallFunc::create([&] { node->stopAllActions(); }),
                                     CallFunc::create([&] { after = true; })));
    frames(2, 0.1f);
    EXPECT_FALSE(after);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
    EXPECT_FLOAT_EQ(node->getRotation(), 1.0f);  // the rotation ran its one step before the stop
}

TEST_F(ActionTest, CallbackAddingAnActionStartsItNextFrame) {
    node->runAction(CallFunc::create([&] { node->runAction(MoveTo::create(0.1f, Vec2(10, 0))); }));
    frames(1, 0.05f);
    EXPECT_FLOAT_EQ(node->getPositionX(), 0.0f);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    frames(1, 0.05f);
    EXPECT_FLOAT_EQ(node->getPositionX(), 5.0f);
}

TEST_F(ActionTest, CallbackRemovingItsTargetFromTheTree) {
    // The runner holds the target while its actions run: removing (and so releasing) it from a
    // callback is safe, and cleanup stops the rest of the sequence.
    bool after = false;
    Node* doomed = Node::create();
    scene->addChild(doomed);
    doomed->runAction(Sequence::create(CallFunc::create([&] { doomed->removeFromParent(); }),
                                       CallFunc::create([&] { after = true; })));
    doomed->runAction(RepeatForever::create(RotateBy::create(1, 360)));
    frames(3, 0.1f);
    EXPECT_FALSE(after);
    EXPECT_EQ(scene->getChildrenCount(), 1u);
    EXPECT_EQ(director()->getActionManager()->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionTest, CallbackReplacingTheScene) {
    Scene* next = Scene::create();
    node->runAction(Sequence::create(CallFunc::create([&] { director()->replaceScene(next); }),
                                     DelayTime::create(1), CallFunc::create([] {})));
    frames(1, 0.1f);
    EXPECT_EQ(director()->getRunningScene(), scene);
    frames(1, 0.1f);
    EXPECT_EQ(director()->getRunningScene(), next);
    // The old scene was cleaned up: its node's remaining actions are gone.
    EXPECT_EQ(director()->getActionManager()->getNumberOfRunningActions(), 0u);
    frames(2, 0.1f);
}

TEST_F(ActionTest, PrivateActionManagerTickedByAPrivateScheduler) {
    // A node with its own action runner on its own time-scaled clock, ticked by the main one.
    Scheduler* clock = new Scheduler();
    ActionManager* runner = new ActionManager();
    director()->getScheduler()->scheduleUpdate(clock, 0, false, [clock](float dt) { clock->update(dt); });
    clock->scheduleUpdate(runner, 0, false, [runner](float dt) { runner->update(dt); });
    node->setActionManager(runner);
    clock->setTimeScale(0.5f);
    node->runAction(RotateBy::create(1.0f, 360));
    frames(60, 1.0f / 60);
    EXPECT_NEAR(node->getRotation(), 180.0f, 0.01f);
    EXPECT_EQ(director()->getActionManager()->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(runner->getNumberOfRunningActions(), 1u);
    node->stopAllActions();
    director()->getScheduler()->unscheduleUpdate(clock);
    node->setActionManager(director()->getActionManager());
    runner->release();
    clock->release();
}
