// The event dispatcher: order by the node tree, swallowing, claimed touch sequences, changes to the
// listener list during a dispatch, entered-only delivery, keys, tilt and fixed priorities.
#include <string>
#include <vector>

#include "CoreFixture.h"
#include "engine/input/Events.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transition.h"

using namespace eng;
using Phase = EventDispatcher::TouchPhase;

namespace {
// Runs a scene with a small tree and gathers what the listeners hear in one shared log. From the
// top down the nodes are button2 (2), button1 (1), the layer itself and below (-1), and the
// expected logs follow that order.
class EventsTest : public CoreTest {
protected:
    void SetUp() override {
        // First, because it resets the director; the scene must be handed to the fresh one.
        CoreTest::SetUp();
        scene = Scene::create();
        layer = Node::create();
        scene->addChild(layer, 0);
        below = Node::create();
        layer->addChild(below, -1);
        button1 = Node::create();
        layer->addChild(button1, 1);
        button2 = Node::create();
        layer->addChild(button2, 2);
        director()->runWithScene(scene);
        // The scene starts running on a stepped frame, not in runWithScene itself. Without this
        // frame the nodes would not be entered and their listeners would hear nothing.
        frames(1, 1.0f / 60);
    }
    EventDispatcher* dispatcher() { return director()->getEventDispatcher(); }

    // A touch listener that logs "<name>.<phase>" and claims when asked to.
    EventListenerTouchOneByOne* touchListener(Node* node, const std::string& name, bool claim, bool swallow) {
        auto* l = EventListenerTouchOneByOne::create();
        l->setSwallowTouches(swallow);
        // The name and the claim are captured by value because the callback runs long after this
        // call returns. The returned claim decides whether the listener gets the later phases of
        // that touch.
        l->onTouchBegan = [this, name, claim](Touch*, Event*) {
            log.push_back(name + ".began");
            return claim;
        };
        l->onTouchMoved = [this, name](Touch*, Event*) { log.push_back(name + ".moved"); };
        l->onTouchEnded = [this, name](Touch*, Event*) { log.push_back(name + ".ended"); };
        l->onTouchCancelled = [this, name](Touch*, Event*) { log.push_back(name + ".cancelled"); };
        // Without a node the listener is returned unregistered, so that the caller can add it with
        // a fixed priority.
        if (node) {
            dispatcher()->addEventListenerWithSceneGraphPriority(l, node);
        }
        return l;
    }
    // Each touch lands on the same point, as these listeners don't look at positions; the id tells
    // one finger's sequence from another's.
    void touch(Phase phase, int id = 0) { dispatcher()->dispatchTouch(phase, id, Vec2(10, 10)); }

    Scene* scene = nullptr;
    Node *layer = nullptr, *below = nullptr, *button1 = nullptr, *button2 = nullptr;
    std::vector<std::string> log;
};
using Log = std::vector<std::string>;
}  // namespace

TEST_F(EventsTest, NodesDrawnAboveAreAskedFirst) {
    // Registered in an order unrelated to the tree.
    touchListener(below, "below", false, false);
    touchListener(button1, "b1", false, false);
    touchListener(layer, "layer", false, false);
    touchListener(button2, "b2", false, false);
    touch(Phase::Began);
    EXPECT_EQ(log, (Log{"b2.began", "b1.began", "layer.began", "below.began"}));
}

TEST_F(EventsTest, FixedPrioritiesAroundTheSceneGraph) {
    touchListener(layer, "layer", false, false);
    auto* late = touchListener(nullptr, "after", false, false);
    dispatcher()->addEventListenerWithFixedPriority(late, 5);
    auto* early = touchListener(nullptr, "before", false, false);
    dispatcher()->addEventListenerWithFixedPriority(early, -5);
    auto* earliest = touchListener(nullptr, "first", false, false);
    dispatcher()->addEventListenerWithFixedPriority(earliest, -10);
    touch(Phase::Began);
    // Lower numbers come first: -10, then -5, then the scene graph's listeners, then 5. They were
    // added in another order, so the result comes from the priorities.
    EXPECT_EQ(log, (Log{"first.began", "before.began", "layer.began", "after.began"}));
}

TEST_F(EventsTest, SwallowingStopsTheBeganAndClaimedTouchesGoToClaimantsOnly) {
    struct Case {
        const char* what;
        bool b2Claims, b2Swallows, layerClaims;
        Log expected;
    };
    // A listener's later phases depend on its own claim, while swallowing decides whether those
    // below are asked at all. In the first row b2 claims and swallows, so the layer hears nothing
    // although it would claim; in the second it doesn't swallow, so both follow the touch to its
    // end.
    const Case cases[] = {
        {"swallowed by the top button", true, true, true,
         {"b2.began", "b2.moved", "b2.ended"}},
        {"claimed without swallowing: both follow", true, false, true,
         {"b2.began", "layer.began", "b2.moved", "layer.moved", "b2.ended", "layer.ended"}},
        {"refused above, claimed below", false, true, true,
         {"b2.began", "layer.began", "layer.moved", "layer.ended"}},
        {"nobody claims: no moves or ends", false, false, false, {"b2.began", "layer.began"}},
    };
    for (const Case& c : cases) {
        // Listeners of the previous case would otherwise still log into this one.
        dispatcher()->removeAllEventListeners();
        log.clear();
        touchListener(layer, "layer", c.layerClaims, true);
        touchListener(button2, "b2", c.b2Claims, c.b2Swallows);
        touch(Phase::Began);
        touch(Phase::Moved);
        touch(Phase::Ended);
        touch(Phase::Moved);  // after the end: nobody hears it
        EXPECT_EQ(log, c.expected) << c.what;
    }
}

TEST_F(EventsTest, TwoFingersAreIndependentSequences) {
    // b2 is asked first and swallows both fingers, so the layer's listener stays silent and no
    // "layer" line may appear in the log.
    auto* a = touchListener(button2, "b2", true, true);
    touchListener(layer, "layer", true, true);
    touch(Phase::Began, 1);
    EXPECT_EQ(a->claimedTouches.count(1), 1u);
    // The second finger: b2 claims it as well; a cancel of finger 2 leaves finger 1 claimed.
    touch(Phase::Began, 2);
    touch(Phase::Cancelled, 2);
    // Claims are kept per touch id: cancelling finger 2 takes out id 2 alone, and finger 1 can
    // still deliver its end to b2.
    EXPECT_EQ(a->claimedTouches.count(1), 1u);
    EXPECT_EQ(a->claimedTouches.count(2), 0u);
    touch(Phase::Ended, 1);
    EXPECT_EQ(log, (Log{"b2.began", "b2.began", "b2.cancelled", "b2.ended"}));
    EXPECT_TRUE(a->claimedTouches.empty());
}

TEST_F(EventsTest, RemovalDuringDispatchIsImmediateAndAdditionWaits) {
    // Sits between button2 and the layer in the order, so it is removed just before its turn would
    // come.
    EventListenerTouchOneByOne* victim = touchListener(button1, "b1", false, false);
    touchListener(layer, "layer", false, false);
    auto* remover = EventListenerTouchOneByOne::create();
    remover->onTouchBegan = [&](Touch*, Event*) {
        log.push_back("b2.began");
        dispatcher()->removeEventListener(victim);
        // The node below comes after the layer, so this listener's turn would still lie ahead in
        // the running dispatch. Its absence from the first log therefore shows that additions
        // wait, not that its place had passed.
        touchListener(below, "added", false, false);
        return false;
    };
    dispatcher()->addEventListenerWithSceneGraphPriority(remover, button2);
    touch(Phase::Began);
    EXPECT_EQ(log, (Log{"b2.began", "layer.began"}));
    EXPECT_FALSE(victim->isRegistered());
    log.clear();
    // Replaced so that the second touch doesn't remove and add again; it logs nothing, which
    // leaves the layer and the added listener.
    remover->onTouchBegan = [&](Touch*, Event*) { return false; };
    touch(Phase::Began);
    EXPECT_EQ(log, (Log{"layer.began", "added.began"}));
}

TEST_F(EventsTest, ListenerRemovingItselfWhileHandling) {
    auto* self = EventListenerTouchOneByOne::create();
    int calls = 0;
    self->onTouchBegan = [&](Touch*, Event*) {
        ++calls;
        dispatcher()->removeEventListener(self);  // its own callback stays alive until it returns
        // Claims the touch although it is no longer registered; the removal wins, so neither the
        // end nor the next touch reaches it and the count stays at 1.
        return true;
    };
    dispatcher()->addEventListenerWithSceneGraphPriority(self, layer);
    touch(Phase::Began);
    touch(Phase::Ended);
    touch(Phase::Began);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(dispatcher()->listenerCount(), 0u);
}

TEST_F(EventsTest, OnlyEnteredNodesHear) {
    Node* detached = Node::create();
    // Keeps the node alive while it has no parent; released at the end, when the layer holds it.
    detached->retain();
    touchListener(detached, "detached", true, true);
    auto* keys = EventListenerKeyboard::create();
    keys->onKeyPressed = [&](KeyCode, Event*) { log.push_back("detached.key"); };
    dispatcher()->addEventListenerWithSceneGraphPriority(keys, detached);
    touch(Phase::Began);
    dispatcher()->dispatchKey(KeyCode::Back, true);
    EXPECT_TRUE(log.empty());
    layer->addChild(detached, 5);  // now in the running scene
    // The same two inputs as before, so being entered is the one thing that makes the listeners
    // hear them.
    touch(Phase::Began, 1);
    dispatcher()->dispatchKey(KeyCode::Back, true);
    EXPECT_EQ(log, (Log{"detached.began", "detached.key"}));
    detached->release();
}

TEST_F(EventsTest, KeysAndTiltReachEveryEnteredListener) {
    std::vector<std::string> got;
    auto* k1 = EventListenerKeyboard::create();
    k1->onKeyReleased = [&](KeyCode code, Event*) { got.push_back("layer:" + std::to_string(int(code))); };
    dispatcher()->addEventListenerWithSceneGraphPriority(k1, layer);
    auto* k2 = EventListenerKeyboard::create();
    k2->onKeyReleased = [&](KeyCode code, Event*) { got.push_back("b1:" + std::to_string(int(code))); };
    dispatcher()->addEventListenerWithSceneGraphPriority(k2, button1);
    double tilt = 0;
    dispatcher()->addEventListenerWithSceneGraphPriority(
        EventListenerAcceleration::create([&](Acceleration* a, Event*) { tilt += a->x; }), layer);
    dispatcher()->dispatchKey(KeyCode::Back, false);
    // Both listeners have only a release handler, so a press must pass them by without calling an
    // empty function.
    dispatcher()->dispatchKey(KeyCode::Back, true);  // pressed: no handler set
    Acceleration a;
    a.x = 0.25;
    dispatcher()->dispatchAcceleration(a);
    dispatcher()->dispatchAcceleration(a);
    // Keys go to both listeners, the upper node's first, with no claiming or swallowing between
    // them. The tilt was sent twice, 0.25 each time, hence 0.5.
    EXPECT_EQ(got, (std::vector<std::string>{"b1:6", "layer:6"}));
    EXPECT_DOUBLE_EQ(tilt, 0.5);

    // A disabled dispatcher drops keys and tilt, so the two entries and the sum of 0.5 must stay
    // as they are.
    dispatcher()->setEnabled(false);
    dispatcher()->dispatchKey(KeyCode::Back, false);
    dispatcher()->dispatchAcceleration(a);
    EXPECT_EQ(got.size(), 2u);
    EXPECT_DOUBLE_EQ(tilt, 0.5);
}

TEST_F(EventsTest, RemovingATargetsListenersSparesItsChildren) {
    touchListener(layer, "layer", false, false);
    auto* keys = EventListenerKeyboard::create();
    dispatcher()->addEventListenerWithSceneGraphPriority(keys, layer);
    touchListener(button1, "b1", false, false);
    EXPECT_EQ(dispatcher()->listenerCount(), 3u);
    // Takes both the touch and the key listener of the layer, 3 down to 1. The one on button1
    // stays, though button1 is the layer's child.
    dispatcher()->removeEventListenersForTarget(layer);
    EXPECT_EQ(dispatcher()->listenerCount(), 1u);
    touch(Phase::Began);
    EXPECT_EQ(log, (Log{"b1.began"}));
}

TEST_F(EventsTest, DestroyedNodeTakesItsListenersAlong) {
    Node* temp = Node::create();
    layer->addChild(temp);
    touchListener(temp, "temp", true, true);
    frames(1, 0.1f);  // past the frame's auto-release: the layer holds the only reference
    EXPECT_EQ(dispatcher()->listenerCount(), 1u);
    temp->removeFromParent();  // the last reference: destroyed
    // Nobody removed the listener by hand: it went with its node. From here on temp points to a
    // destroyed object and must not be used.
    EXPECT_EQ(dispatcher()->listenerCount(), 0u);
    touch(Phase::Began);
    EXPECT_TRUE(log.empty());
}

TEST_F(EventsTest, TransitionsTakeNoTouches) {
    touchListener(layer, "layer", true, true);
    Scene* next = Scene::create();
    Node* nextLayer = Node::create();
    next->addChild(nextLayer);
    touchListener(nextLayer, "next", true, true);
    // The fade lasts 0.5 s. The first frame of 0.1 s puts it on, and the touch that follows falls
    // within it.
    director()->replaceScene(TransitionScene::create(TransitionScene::Kind::FadeColor, 0.5f, next));
    frames(1, 0.1f);
    touch(Phase::Began);
    // Both listeners would claim, so an empty log means that neither the old scene nor the new one
    // was asked.
    EXPECT_TRUE(log.empty());
    // Five more frames bring the total to 0.6 s, past the end of the fade, so the new scene is
    // running and hears the next touch.
    frames(5, 0.1f);
    touch(Phase::Began, 1);
    EXPECT_EQ(log, (Log{"next.began"}));
}
