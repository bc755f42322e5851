// The node tree: drawing order, geometry, opacity cascade, tags and names, and the life cycle as
// the director replaces scenes with and without a transition.
#include <cmath>
#include <string>
#include <vector>

#include "CoreFixture.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transition.h"

using namespace eng;

namespace {
// Keeps the given order, so an expected drawing order can be written as a plain list of strings
// and a mismatch prints names instead of addresses.
std::vector<std::string> names(const std::vector<Node*>& nodes) {
    std::vector<std::string> out;
    for (Node* n : nodes) out.push_back(n->getName());
    return out;
}

// The returned node is auto-released and nothing here holds it: the caller must add it to a parent
// or retain it before the next frame ends, or it is destroyed.
Node* named(const char* name) {
    Node* n = Node::create();
    n->setName(name);
    return n;
}

// The tolerance of 1e-3 absorbs float error from the sines and cosines of rotated boxes; the label
// says which row of a table failed.
void expectRect(const Rect& r, float x, float y, float w, float h, const char* what) {
    EXPECT_NEAR(r.origin.x, x, 1e-3) << what;
    EXPECT_NEAR(r.origin.y, y, 1e-3) << what;
    EXPECT_NEAR(r.size.width, w, 1e-3) << what;
    EXPECT_NEAR(r.size.height, h, 1e-3) << what;
}

// Records its life-cycle calls into a shared journal as "<name>.<event>".
class Recorder : public Scene {
public:
    // The name and journal are set before the scene is handed out, because each hook and the
    // destructor write through the journal without a null check. The creator's reference is given
    // up by autorelease, so the caller has to pass the scene on to the director or retain it.
    static Recorder* make(const std::string& name, std::vector<std::string>* journal) {
        auto* r = new Recorder();
        r->init();
        r->name = name;
        r->journal = journal;
        r->autorelease();
        return r;
    }
    // Runs whenever the last reference goes, which may be after the test body has ended. The
    // journal therefore has to outlive the scene, not just the test's locals.
    ~Recorder() override { journal->push_back(name + ".destroyed"); }
    // In each hook the base class runs first and the entry is written afterwards. Events that the
    // base passes on to children are thus recorded ahead of the scene's own, which is why
    // child.didFinish comes before B.didFinish in the test of added children.
    void onEnter() override {
        Scene::onEnter();
        journal->push_back(name + ".enter");
    }
    void onEnterTransitionDidFinish() override {
        Scene::onEnterTransitionDidFinish();
        journal->push_back(name + ".didFinish");
    }
    void onExitTransitionDidStart() override {
        Scene::onExitTransitionDidStart();
        journal->push_back(name + ".exitStart");
    }
    void onExit() override {
        Scene::onExit();
        journal->push_back(name + ".exit");
    }
    void cleanup() override {
        Scene::cleanup();
        journal->push_back(name + ".cleanup");
    }
    std::string name;
    std::vector<std::string>* journal = nullptr;
};

// A plain node that journals only its two entering events, under the fixed name "child". Its exit,
// cleanup and destruction leave no entry, so journals that include it list only the scenes' side
// of those steps.
class ChildRecorder : public Node {
public:
    static ChildRecorder* make(std::vector<std::string>* journal) {
        auto* r = new ChildRecorder();
        r->journal = journal;
        r->autorelease();
        return r;
    }
    void onEnter() override {
        Node::onEnter();
        journal->push_back("child.enter");
    }
    void onEnterTransitionDidFinish() override {
        Node::onEnterTransitionDidFinish();
        journal->push_back("child.didFinish");
    }
    std::vector<std::string>* journal = nullptr;
};

using Journal = std::vector<std::string>;

// Static: scenes still running at the end of a test are destroyed by the fixture's reset, after
// the test body's locals are gone.
Journal& freshJournal() {
    static Journal journal;
    // Entries such as "A.destroyed" can still arrive from the previous test's scenes while the
    // fixture resets, so the list is emptied on each request. All callers share this one object,
    // and a second call within a test would wipe what it had recorded.
    journal.clear();
    return journal;
}
}  // namespace

class NodeTest : public CoreTest {};

TEST_F(NodeTest, ChildrenSortByZThenArrival) {
    Node* parent = Node::create();
    parent->addChild(named("a"), 0);
    parent->addChild(named("b"), -1);
    parent->addChild(named("c"), 0);
    parent->addChild(named("d"), 1);
    parent->addChild(named("e"), -1);
    // Lowest z first, arrival order within a z: b and e at -1, then a and c at 0, then d at 1. The
    // child list itself stays in the order of adding, whatever the z values are.
    EXPECT_EQ(names(parent->sortedChildren()), (std::vector<std::string>{"b", "e", "a", "c", "d"}));
    EXPECT_EQ(names(parent->getChildren()), (std::vector<std::string>{"a", "b", "c", "d", "e"}));

    // Re-added: a new order of arrival, so it now draws after c.
    Node* a = parent->getChildByName("a");
    // Between removal and re-adding, the parent no longer holds a reference to the node. This one
    // bridges the gap, and the release below balances it once the parent holds the node again.
    a->retain();
    parent->removeChild(a);
    parent->addChild(a, 0);
    a->release();
    EXPECT_EQ(names(parent->sortedChildren()), (std::vector<std::string>{"b", "e", "c", "a", "d"}));

    // A changed z-order keeps the order of arrival among equals.
    parent->getChildByName("d")->setLocalZOrder(-1);
    // d was added fourth, between b (second) and e (fifth), and that rank survives the move to -1,
    // giving b, d, e. Had the change counted as a new arrival, d would come after e.
    EXPECT_EQ(names(parent->sortedChildren()), (std::vector<std::string>{"b", "d", "e", "c", "a"}));
}

TEST_F(NodeTest, TagsNamesAndRemoval) {
    Node* parent = Node::create();
    Node* tagged = Node::create();
    // The arguments after the node are z-order and tag. The overload used on the next line takes a
    // name in place of the tag, which is what getChildByName then looks up.
    parent->addChild(tagged, 3, 9999);
    parent->addChild(Node::create(), 0, std::string("label"));
    EXPECT_EQ(parent->getChildByTag(9999), tagged);
    EXPECT_EQ(tagged->getLocalZOrder(), 3);
    EXPECT_EQ(tagged->getParent(), parent);
    EXPECT_NE(parent->getChildByName("label"), nullptr);
    // An unknown tag yields null, not an error; the check after the removal relies on the same
    // answer.
    EXPECT_EQ(parent->getChildByTag(1), nullptr);
    parent->removeChildByTag(9999);
    EXPECT_EQ(parent->getChildByTag(9999), nullptr);
    EXPECT_EQ(parent->getChildrenCount(), 1u);
    parent->removeAllChildren();
    EXPECT_EQ(parent->getChildrenCount(), 0u);
}

TEST_F(NodeTest, BoundingBoxFollowsAnchorScaleAndRotation) {
    struct Case {
        const char* what;
        Vec2 position, anchor;
        float sx, sy, rotation;
        Rect expected;
    };
    // Expected boxes are in the parent's coordinates, y upwards. Centred and doubled: left = 200 -
    // 0.5 * 100 * 2 = 100, bottom = 300 - 0.5 * 50 * 2 = 250, size 200 x 100. A clockwise quarter
    // turn about the lower left corner sends (x, y) to (y, -x), so the 100 wide side hangs down
    // from 0 to -100. At 45 degrees both extents are (100 + 50) / sqrt(2), about 106.07, centred
    // on the origin.
    const Case cases[] = {
        {"plain", {10, 20}, {0, 0}, 1, 1, 0, Rect(10, 20, 100, 50)},
        {"centred anchor, scale 2", {200, 300}, {0.5f, 0.5f}, 2, 2, 0, Rect(100, 250, 200, 100)},
        {"separate axes", {0, 0}, {0, 1}, 0.5f, 3, 0, Rect(0, -150, 50, 150)},
        {"90 clockwise", {0, 0}, {0, 0}, 1, 1, 90, Rect(0, -100, 50, 100)},
        {"180 about the centre", {50, 25}, {0.5f, 0.5f}, 1, 1, 180, Rect(0, 0, 100, 50)},
        {"45 about the centre", {0, 0}, {0.5f, 0.5f}, 1, 1, 45,
         Rect(-75 / std::sqrt(2.0f), -75 / std::sqrt(2.0f), 150 / std::sqrt(2.0f), 150 / std::sqrt(2.0f))},
    };
    for (const Case& c : cases) {
        Node* n = Node::create();
        n->setContentSize(Size(100, 50));
        n->setPosition(c.position);
        n->setAnchorPoint(c.anchor);
        n->setScale(c.sx, c.sy);
        n->setRotation(c.rotation);
        const Rect r = n->getBoundingBox();
        expectRect(r, c.expected.origin.x, c.expected.origin.y, c.expected.size.width, c.expected.size.height, c.what);
        // The same box asked for at that rotation, of the node turned some other way.
        n->setRotation(c.rotation + 30);
        const Rect at = n->getBoundingBoxAtRotation(c.rotation);
        expectRect(at, c.expected.origin.x, c.expected.origin.y, c.expected.size.width, c.expected.size.height, c.what);
        // The query takes its angle as an argument and must leave the node's own rotation as it
        // was.
        EXPECT_EQ(n->getRotation(), c.rotation + 30);
    }
}

TEST_F(NodeTest, PointConversionRoundTrips) {
    Node* parent = Node::create();
    parent->setPosition(100, 100);
    parent->setScale(2);
    Node* child = Node::create();
    child->setContentSize(Size(20, 20));
    child->setAnchorPoint(Vec2(0.5f, 0.5f));
    child->setPosition(10, 10);
    child->setRotation(90);
    parent->addChild(child);
    // The child's centre (10, 10) sits at parent point (10, 10) = world (120, 120).
    const Vec2 centre = child->convertToWorldSpace(Vec2(10, 10));
    // This point coincides with the anchor, so the child's rotation doesn't move it. Only the
    // parent counts: 10 * 2 + 100 = 120 on both axes.
    EXPECT_NEAR(centre.x, 120, 1e-4);
    EXPECT_NEAR(centre.y, 120, 1e-4);
    // Its local x axis points down the screen after a clockwise quarter turn.
    const Vec2 right = child->convertToWorldSpace(Vec2(20, 10));
    // Local (20, 10) lies 10 to the right of the centre. The clockwise turn makes that offset (0,
    // -10), the parent's scale doubles it to (0, -20), and 120 - 20 = 100.
    EXPECT_NEAR(right.x, 120, 1e-4);
    EXPECT_NEAR(right.y, 100, 1e-4);
    // The inverse of the conversion above: the world point just found has to come back as local
    // (20, 10).
    const Vec2 back = child->convertToNodeSpace(Vec2(120, 100));
    EXPECT_NEAR(back.x, 20, 1e-4);
    EXPECT_NEAR(back.y, 10, 1e-4);
}

TEST_F(NodeTest, OpacityAndColourCascadeOnlyWhenEnabled) {
    Node* root = Node::create();
    Node* mid = Node::create();
    Node* leaf = Node::create();
    root->addChild(mid);
    mid->addChild(leaf);
    root->setOpacity(128);
    mid->setOpacity(128);
    leaf->setOpacity(255);
    // Cascading is off by default, so the leaf ignores the half-transparent nodes above it.
    EXPECT_EQ(leaf->getDisplayedOpacity(), 255);
    EXPECT_EQ(mid->getDisplayedOpacity(), 128);
    // The flag sits on the parent and governs what its children receive: the leaf now shows 255 *
    // 128 / 255 = 128, while mid itself still ignores root.
    mid->setCascadeOpacityEnabled(true);
    EXPECT_EQ(leaf->getDisplayedOpacity(), 128);
    root->setCascadeOpacityEnabled(true);
    // 128 * 128 / 255 = 64.25, shown as 64. The leaf gets mid's displayed value rather than its
    // own setting, so root's flag reaches it through mid, at once and without a frame in between.
    EXPECT_EQ(mid->getDisplayedOpacity(), 64);
    EXPECT_EQ(leaf->getDisplayedOpacity(), 64);
    mid->setOpacity(0);
    EXPECT_EQ(leaf->getDisplayedOpacity(), 0);

    mid->setColor(Color3B(255, 0, 128));
    leaf->setColor(Color3B(128, 255, 255));
    EXPECT_EQ(leaf->getDisplayedColor(), Color3B(128, 255, 255));
    mid->setCascadeColorEnabled(true);
    // Colour is multiplied per channel: red 128 * 255 / 255 = 128, green 255 * 0 = 0, blue 255 *
    // 128 / 255 = 128. It has its own flag, as the check before it shows with opacity cascading
    // already on.
    EXPECT_EQ(leaf->getDisplayedColor(), Color3B(128, 0, 128));
}

TEST_F(NodeTest, SceneChangeWithoutTransition) {
    Journal& j = freshJournal();
    director()->runWithScene(Recorder::make("A", &j));
    EXPECT_TRUE(j.empty());  // shows at the next frame
    frames(1, 1.0f / 60);
    EXPECT_EQ(j, (Journal{"A.enter", "A.didFinish"}));
    j.clear();
    Recorder* b = Recorder::make("B", &j);
    director()->replaceScene(b);
    frames(1, 1.0f / 60);
    // The old scene leaves completely before the new one enters, but its object is destroyed last,
    // after B has finished entering.
    EXPECT_EQ(j, (Journal{"A.exitStart", "A.exit", "A.cleanup", "B.enter", "B.didFinish", "A.destroyed"}));
    EXPECT_EQ(director()->getRunningScene(), b);
}

TEST_F(NodeTest, SceneChangeWithFadeTransition) {
    Journal& j = freshJournal();
    director()->runWithScene(Recorder::make("A", &j));
    frames(1, 1.0f / 60);
    j.clear();
    Recorder* b = Recorder::make("B", &j);
    // The transition is itself a scene that wraps the incoming one. The director is given the
    // wrapper, and B becomes the running scene only when the fade has ended.
    auto* fade = TransitionScene::create(TransitionScene::Kind::FadeColor, 0.5f, b, Color3B::WHITE);
    ASSERT_NE(fade, nullptr);
    director()->replaceScene(fade);
    frames(1, 1.0f / 60);
    // A has been told that its exit began but hasn't exited, and B has entered but not finished.
    // Both scenes are live until the transition ends.
    EXPECT_EQ(j, (Journal{"A.exitStart", "B.enter"}));
    EXPECT_TRUE(director()->isInTransition());
    EXPECT_EQ(fade->getOutScene()->isEntered(), true);
    EXPECT_FALSE(fade->showsInScene());

    // 14 of 30 frames is 0.47 of the way. If the overlay rises linearly to full at the middle, its
    // alpha is about 238 here and the same again at frame 16, so the bound of 200 leaves some
    // slack.
    frames(13, 1.0f / 60);  // 14 frames: a bit under half way
    EXPECT_FALSE(fade->showsInScene());
    EXPECT_GT(fade->overlayAlpha(), 200);
    frames(2, 1.0f / 60);  // past half way: the incoming scene under a fading overlay
    EXPECT_TRUE(fade->showsInScene());
    EXPECT_GT(fade->overlayAlpha(), 200);
    frames(13, 1.0f / 60);  // 29 frames: still fading
    EXPECT_EQ(j, (Journal{"A.exitStart", "B.enter"}));
    EXPECT_TRUE(director()->isInTransition());

    frames(1, 1.0f / 60);  // 30 frames = 0.5 s
    // The last frame does all the closing steps: A exits and is cleaned up, then B is told the
    // transition is over, and A is destroyed at the end.
    EXPECT_EQ(j, (Journal{"A.exitStart", "B.enter", "A.exit", "A.cleanup", "B.didFinish", "A.destroyed"}));
    EXPECT_EQ(director()->getRunningScene(), b);
    EXPECT_FALSE(director()->isInTransition());
}

TEST_F(NodeTest, SlideMovesBothScenesAndRestoresThem) {
    Journal& j = freshJournal();
    Recorder* a = Recorder::make("A", &j);
    director()->runWithScene(a);
    frames(1, 0.1f);
    Recorder* b = Recorder::make("B", &j);
    director()->replaceScene(TransitionScene::create(TransitionScene::Kind::SlideFromRight, 1.0f, b));
    frames(1, 0.25f);  // the clock starts with the frame the transition appears in
    const float w = director()->getVisibleSize().width;
    // After 0.25 s of 1 s both scenes have moved a quarter of the width to the left: for a width
    // of 640, B from 640 to 480 and A from 0 to -160.
    EXPECT_NEAR(b->getPositionX(), w * 0.75f, 1e-3);
    EXPECT_NEAR(a->getPositionX(), -w * 0.25f, 1e-3);
    frames(3, 0.25f);
    // 1 + 3 frames of 0.25 s complete the slide. Only B is read from here on, since a finished
    // transition lets go of the outgoing scene and the pointer to A may dangle.
    EXPECT_EQ(b->getPosition(), Vec2(0, 0));
    EXPECT_EQ(director()->getRunningScene(), b);
}

TEST_F(NodeTest, ReplacingDuringATransitionCompletesItFirst) {
    Journal& j = freshJournal();
    director()->runWithScene(Recorder::make("A", &j));
    frames(1, 0.1f);
    director()->replaceScene(TransitionScene::create(TransitionScene::Kind::CrossFade, 1.0f, Recorder::make("B", &j)));
    frames(1, 0.1f);
    // Drops the entries from the start of the cross-fade, leaving only what the second replacement
    // causes.
    j.clear();
    Recorder* c = Recorder::make("C", &j);
    director()->replaceScene(c);
    frames(1, 0.1f);
    // One frame holds two whole changes. The cross-fade, 0.1 s into its 1 s, is brought to its end
    // first, so B gets its didFinish before its exitStart, and C enters only after B is cleaned
    // up.
    EXPECT_EQ(j, (Journal{"A.exit", "A.cleanup", "B.didFinish", "A.destroyed", "B.exitStart", "B.exit", "B.cleanup",
                          "C.enter", "C.didFinish", "B.destroyed"}));
    EXPECT_EQ(director()->getRunningScene(), c);
}

TEST_F(NodeTest, ChildAddedToEnteredParentIsEnteredOnce) {
    Journal& j = freshJournal();
    Recorder* a = Recorder::make("A", &j);
    director()->runWithScene(a);
    frames(1, 0.1f);
    j.clear();
    a->addChild(ChildRecorder::make(&j));
    // The parent is already entered with no transition running, so addChild itself delivers both
    // events, without waiting for a frame.
    EXPECT_EQ(j, (Journal{"child.enter", "child.didFinish"}));

    // During an entering transition the child's didFinish waits for the scene's.
    j.clear();
    Recorder* b = Recorder::make("B", &j);
    director()->replaceScene(TransitionScene::create(TransitionScene::Kind::FadeColor, 0.2f, b));
    frames(1, 0.1f);
    j.clear();
    b->addChild(ChildRecorder::make(&j));
    EXPECT_EQ(j, (Journal{"child.enter"}));
    frames(1, 0.1f);
    // The second 0.1 s completes the 0.2 s fade. The child receives the didFinish it was still
    // owed, exactly once, along with its scene.
    EXPECT_EQ(j, (Journal{"child.enter", "A.exit", "A.cleanup", "child.didFinish", "B.didFinish", "A.destroyed"}));
}

TEST_F(NodeTest, CleanupStopsTimersAndActionsOfTheSubtree) {
    Scene* scene = Scene::create();
    director()->runWithScene(scene);
    Node* parent = Node::create();
    Node* child = Node::create();
    parent->addChild(child);
    scene->addChild(parent);
    int ticks = 0;
    // An interval of 0 means once per frame. The callback holds a reference to the local counter,
    // so the timer must be gone before the test returns.
    child->schedule([&](float) { ++ticks; }, 0.0f, "tick");
    // This action never ends by itself, so the count of zero at the end can only come from the
    // cleanup.
    child->runAction(RepeatForever::create(RotateBy::create(1, 90)));
    frames(2, 0.1f);
    EXPECT_EQ(ticks, 2);
    parent->removeFromParent();  // with cleanup; both nodes are destroyed
    frames(2, 0.1f);
    EXPECT_EQ(ticks, 2);
    // Counting the entries tells removed timers from merely paused ones, which would also stop
    // ticking. The child was never removed directly: cleanup has to reach it through its parent.
    EXPECT_EQ(director()->getScheduler()->timerCount(), 0u);
    EXPECT_EQ(director()->getActionManager()->getNumberOfRunningActions(), 0u);
}

TEST_F(NodeTest, DestroyedNodeLeavesNothingScheduled) {
    int ticks = 0;
    {
        Node* n = Node::create();
        n->retain();
        // The node has no parent and never enters a scene, yet its timer runs: the single tick
        // expected below comes from the one frame before the release.
        n->schedule([&](float) { ++ticks; }, 0.0f, "tick");
        n->scheduleUpdate();
        frames(1, 0.1f);
        n->release();  // the frame's auto-release already ran: this destroys it
    }
    frames(2, 0.1f);
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(director()->getScheduler()->timerCount(), 0u);
}

TEST_F(NodeTest, NodeTimersScheduleOnceAndReschedule) {
    Scene* scene = Scene::create();
    director()->runWithScene(scene);
    bool unlocked = false;
    auto lock = [&](float seconds) {
        unlocked = false;
        // Without this, the older timer would still unlock at its own time. On the first call
        // nothing is scheduled under the key, and unscheduling it is then a no-op.
        scene->unschedule("changeBoolCanTouch");
        scene->scheduleOnce([&](float) { unlocked = true; }, seconds, "changeBoolCanTouch");
    };
    frames(1, 0.1f);
    lock(1.0f);
    frames(5, 0.1f);  // 0.5 s later the lock is renewed
    lock(1.0f);
    // The first lock would have ended at 1.0 s; renewed at 0.5 s it ends at 1.5 s. Nine frames
    // reach 1.4 s, still locked, and the tenth unlocks.
    frames(9, 0.1f);
    EXPECT_FALSE(unlocked);
    frames(1, 0.1f);
    EXPECT_TRUE(unlocked);
    // A timer scheduled once takes itself off after firing.
    EXPECT_FALSE(scene->isScheduled("changeBoolCanTouch"));
}

TEST_F(NodeTest, NodeOutlivingAResetUsesTheNewDirector) {
    Node* survivor = Node::create();
    survivor->retain();
    // Lets the pending auto-release run, so the reference taken above is the only one left when
    // the director is reset.
    frames(1, 0.1f);
    eng::Director::reset();
    int ticks = 0;
    // The scheduler and action manager must be looked up at the time of the call: a pointer kept
    // since the node's creation would lead to the old director's.
    survivor->schedule([&](float) { ++ticks; }, 0.0f, "tick");
    survivor->runAction(RotateBy::create(1.0f, 90));
    frames(10, 0.1f);
    // Ten frames of 0.1 s give ten ticks and exactly the one second the rotation takes.
    EXPECT_EQ(ticks, 10);
    EXPECT_FLOAT_EQ(survivor->getRotation(), 90.0f);
    survivor->release();
}
