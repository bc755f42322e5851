/*
 * Runs the scene tree: child ownership, life cycle, drawing order, transforms, timers and actions.
 * Adding a child retains it and, under an entered parent, enters it at once; detaching runs the
 * exit callbacks and the optional cleanup first and unlinks afterwards. Life-cycle walks go over a
 * retained snapshot of the child list and test each child's state again just before calling it.
 * Timers and actions are passed on to the node's own scheduler and action manager, or to the
 * director's when none is set. Displayed opacity, colour and world transforms are worked out from
 * the parent chain on each call.
 */
#include "engine/scene/Node.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/input/Events.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

namespace eng {

namespace {
// Shared by all parents and counted up at each addition, so a child that is removed and added
// again gets a new number and draws after its equals in z-order.
unsigned g_nextArrival = 1;  // process-wide order of addition to a parent

// A retained copy of a child list, so life-cycle callbacks may add or remove children while the
// walk goes on. Copies live on one shared stack that keeps its capacity, so walking a tree
// allocates nothing once the stack has grown to the deepest walk.
std::vector<Node*>& snapshotStack() {
    static std::vector<Node*> stack;
    return stack;
}

// Holds a start index and a count instead of pointers or iterators, because a nested walk may grow
// the shared stack and move its storage. Snapshots must end in the reverse order of their
// creation, as local variables do: the destructor cuts the stack back to `base`, which drops
// everything above it. For example, an outer walk over 3 children has base 0, and a walk started
// inside it over 2 children has base 3 and leaves 3 entries behind when it ends.
struct ChildSnapshot {
    explicit ChildSnapshot(const std::vector<Node*>& children) : base(snapshotStack().size()), count(children.size()) {
        std::vector<Node*>& stack = snapshotStack();
        stack.insert(stack.end(), children.begin(), children.end());
        for (Node* n : children) n->retain();
    }
    ~ChildSnapshot() {
        std::vector<Node*>& stack = snapshotStack();
        for (std::size_t i = 0; i < count; ++i) stack[base + i]->release();
        stack.resize(base);
    }
    std::size_t size() const { return count; }
    // The stack is looked up at each access, so the index still works after a nested snapshot has
    // moved the storage.
    Node* operator[](std::size_t i) const { return snapshotStack()[base + i]; }
    std::size_t base, count;
};
}  // namespace

Node* Node::create() { return createAutoreleased<Node>(); }

Node::Node() = default;

namespace {
// The runners in use right now, without creating a director (nodes die during teardown too).
Scheduler* defaultScheduler() {
    Director* director = Director::getInstanceIfExists();
    return director ? director->getScheduler() : nullptr;
}
ActionManager* defaultActionManager() {
    Director* director = Director::getInstanceIfExists();
    return director ? director->getActionManager() : nullptr;
}
}  // namespace

// Null only while the director itself is being torn down.
Scheduler* Node::getScheduler() const {
    return scheduler_ ? scheduler_ : Director::getInstance()->getScheduler();
}

ActionManager* Node::getActionManager() const {
    return actionManager_ ? actionManager_ : Director::getInstance()->getActionManager();
}

Node::~Node() {
    // Children outlive this node only if someone else holds them; they become roots.
    std::vector<Node*> children;
    // Emptying the member first means nothing reached from the releases below finds a
    // half-released list. Each child also loses its parent pointer before its release, so one that
    // lives on does not point at a dead node.
    children.swap(children_);
    for (Node* child : children) {
        child->parent_ = nullptr;
        child->release();
    }
    // The update callback captures a raw `this`, so timers have to go before the memory does. The
    // node's own scheduler and action manager are released only after these calls, which still
    // need them.
    if (Scheduler* s = scheduler_ ? scheduler_ : defaultScheduler()) s->unscheduleAllForTarget(this);
    if (ActionManager* a = actionManager_ ? actionManager_ : defaultActionManager()) a->removeAllActionsFromTarget(this);
    if (scheduler_) scheduler_->release();
    if (actionManager_) actionManager_->release();
    scheduler_ = nullptr;
    actionManager_ = nullptr;
    if (Director* director = Director::getInstanceIfExists()) {
        if (EventDispatcher* dispatcher = director->getEventDispatcher()) dispatcher->removeEventListenersForTarget(this);
    }
}

// ---- tree ------------------------------------------------------------------------------------

void Node::addChild(Node* child) { addChild(child, child ? child->localZOrder_ : 0); }

// Goes through the two-argument overload, which is virtual, so an override of that one sees this
// addition too. The tag is set after it returns: an onEnter run by the addition still sees the old
// tag.
void Node::addChild(Node* child, int localZOrder, int tag) {
    addChild(child, localZOrder);
    if (child && child->parent_ == this) child->tag_ = tag;
}

void Node::addChild(Node* child, int localZOrder, const std::string& name) {
    addChild(child, localZOrder);
    if (child && child->parent_ == this) child->name_ = name;
}

void Node::addChild(Node* child, int localZOrder) {
    if (!child) {
        ENG_LOGW("node", "addChild: null child ignored");
        return;
    }
    if (child->parent_) {
        ENG_LOGW("node", "addChild: the node already has a parent; ignored");
        return;
    }
    if (child == this) {
        ENG_LOGW("node", "addChild: a node cannot be its own child");
        return;
    }
    // This is the reference that detachChild or the destructor gives back. The links, z-order and
    // arrival number are all in place before onEnter runs below, so the callback can already use
    // its parent.
    child->retain();
    children_.push_back(child);
    child->parent_ = this;
    child->localZOrder_ = localZOrder;
    child->orderOfArrival_ = g_nextArrival++;
    sortDirty_ = true;
    if (entered_) {
        child->onEnter();
        if (transitionDone_ && child->parent_ == this && child->entered_) child->onEnterTransitionDidFinish();
    }
}

void Node::removeFromParentAndCleanup(bool cleanup) {
    // Uses the parent's virtual removeChild, so a parent that overrides it also notices a child
    // removing itself.
    if (parent_) parent_->removeChild(this, cleanup);
}

void Node::removeChild(Node* child, bool cleanup) {
    if (!child || child->parent_ != this) return;
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it == children_.end()) return;
    detachChild(child, std::size_t(it - children_.begin()), cleanup);
}

// The exit callbacks and cleanup run while the child is still linked, so they can reach the parent
// and the scene. Any of them may remove the child itself; the parent is therefore tested again
// afterwards, and the list's reference is dropped only if the child is still here.
void Node::detachChild(Node* child, std::size_t index, bool cleanup) {
    (void)index;  // callbacks below may reorder the list; the child is looked up again
    child->retain();  // alive until the end of this function whatever the callbacks do
    if (child->entered_) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    if (cleanup) child->cleanup();
    if (child->parent_ == this) {
        auto it = std::find(children_.begin(), children_.end(), child);
        if (it != children_.end()) {
            children_.erase(it);
            sortDirty_ = true;
            child->parent_ = nullptr;
            child->release();  // the parent's reference
        }
    }
    child->release();
}

void Node::removeChildByTag(int tag, bool cleanup) {
    if (Node* child = getChildByTag(tag)) removeChild(child, cleanup);
}

// Only the children present at the start are removed; one added by a callback during the walk
// stays. The parent test skips a child that an earlier callback has already detached.
void Node::removeAllChildrenWithCleanup(bool cleanup) {
    ChildSnapshot snapshot(children_);
    for (std::size_t i = 0; i < snapshot.size(); ++i) {
        Node* child = snapshot[i];
        if (child->parent_ == this) removeChild(child, cleanup);
    }
}

// Looks at direct children only and returns the earliest added match. Tags need not be unique, so
// removeChildByTag removes one child per call. Asking for kInvalidTag finds the first child
// without a tag.
Node* Node::getChildByTag(int tag) const {
    for (Node* child : children_) {
        if (child->tag_ == tag) return child;
    }
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
    for (Node* child : children_) {
        if (child->name_ == name) return child;
    }
    return nullptr;
}

const std::vector<Node*>& Node::sortedChildren() const {
    if (sortDirty_) {
        sorted_ = children_;  // keeps its capacity: no allocation once the list has been this big
        // std::sort is not stable, so the arrival number has to break ties. Children with (z,
        // arrival) of (1, 5), (0, 7) and (1, 2) come out as (0, 7), (1, 2), (1, 5).
        std::sort(sorted_.begin(), sorted_.end(), [](const Node* a, const Node* b) {
            if (a->localZOrder_ != b->localZOrder_) return a->localZOrder_ < b->localZOrder_;
            return a->orderOfArrival_ < b->orderOfArrival_;
        });
        sortDirty_ = false;
    }
    return sorted_;
}

// The search starts at the node itself, so a Scene returns itself.
Scene* Node::getScene() const {
    for (const Node* n = this; n; n = n->parent_) {
        if (auto* scene = dynamic_cast<const Scene*>(n)) return const_cast<Scene*>(scene);
    }
    return nullptr;
}

// ---- properties ------------------------------------------------------------------------------

void Node::setLocalZOrder(int z) {
    if (localZOrder_ == z) return;
    localZOrder_ = z;
    // The cached order belongs to the parent, so the parent's list is marked and not this node's
    // own.
    if (parent_) parent_->sortDirty_ = true;
}

// Recursion climbs as long as each parent has cascading on and ends at the first one without it.
// The division rounds down: opacity 128 under a displayed 128 gives 16384 / 255 = 64, while 255
// leaves the other factor unchanged.
uint8_t Node::getDisplayedOpacity() const {
    if (parent_ && parent_->cascadeOpacity_) {
        return uint8_t(unsigned(opacity_) * unsigned(parent_->getDisplayedOpacity()) / 255u);
    }
    return opacity_;
}

// Works per channel like the opacity but follows its own cascade flag, so a parent may pass on one
// and not the other.
Color3B Node::getDisplayedColor() const {
    if (parent_ && parent_->cascadeColor_) {
        const Color3B p = parent_->getDisplayedColor();
        return Color3B(uint8_t(unsigned(color_.r) * p.r / 255u), uint8_t(unsigned(color_.g) * p.g / 255u),
                       uint8_t(unsigned(color_.b) * p.b / 255u));
    }
    return color_;
}

// ---- geometry --------------------------------------------------------------------------------

Transform Node::getNodeToParentTransform() const { return transformAtRotation(rotation_); }

// The offset is chosen so that the anchor point lands on the position. With position (200, 100),
// content size 100 x 40, anchor (0.5, 0.5), scale 2 and no rotation, the anchor is at (50, 20), tx
// = 200 - 100 = 100 and ty = 100 - 40 = 60, and the box runs from (100, 60) to (300, 140). At 90
// degrees and scale 1, b is -1, so the point (1, 0) turns to (0, -1): clockwise with y up.
Transform Node::transformAtRotation(float degrees) const {
    // parent <- translate(position) * rotate(clockwise) * scale * translate(-anchor in points)
    // Most nodes are not turned: skip the sine and cosine for them (the same numbers).
    const float radians = degrees * 3.14159265358979323846f / 180.0f;
    const float c = degrees == 0 ? 1.0f : std::cos(radians), s = degrees == 0 ? 0.0f : std::sin(radians);
    Transform t;
    t.a = c * scaleX_;
    t.b = -s * scaleX_;
    t.c = s * scaleY_;
    t.d = c * scaleY_;
    const float ax = anchor_.x * contentSize_.width, ay = anchor_.y * contentSize_.height;
    t.tx = position_.x - (t.a * ax + t.c * ay);
    t.ty = position_.y - (t.b * ax + t.d * ay);
    return t;
}

Transform Node::getNodeToWorldTransform() const {
    Transform t = getNodeToParentTransform();
    // Each ancestor is multiplied on the left, so the node's own transform applies first and the
    // root's last.
    for (const Node* p = parent_; p; p = p->parent_) t = p->getNodeToParentTransform() * t;
    return t;
}

Rect Node::getBoundingBox() const { return getBoundingBoxAtRotation(rotation_); }

Rect Node::getBoundingBoxAtRotation(float degrees) const {
    return transformAtRotation(degrees).applyToRect(Rect(0, 0, contentSize_.width, contentSize_.height));
}

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const { return getWorldToNodeTransform().apply(worldPoint); }

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const { return getNodeToWorldTransform().apply(nodePoint); }

// ---- life cycle ------------------------------------------------------------------------------

void Node::onEnter() {
    if (entered_) return;
    entered_ = true;  // first, so children added by the callbacks below are entered by addChild
    transitionDone_ = false;
    // Children added from here on are not in the snapshot; addChild enters them itself because
    // `entered_` is already set.
    ChildSnapshot snapshot(children_);
    for (std::size_t i = 0; i < snapshot.size(); ++i) {
        Node* child = snapshot[i];
        if (child->parent_ == this && !child->entered_) child->onEnter();
    }
}

void Node::onEnterTransitionDidFinish() {
    if (transitionDone_ || !entered_) return;
    // Set before the walk, so a child added by a callback is told by addChild; the test in the
    // loop keeps a child from being told twice.
    transitionDone_ = true;
    ChildSnapshot snapshot(children_);
    for (std::size_t i = 0; i < snapshot.size(); ++i) {
        Node* child = snapshot[i];
        if (child->parent_ == this && child->entered_ && !child->transitionDone_) child->onEnterTransitionDidFinish();
    }
}

// Changes no flag of its own: `entered_` and `transitionDone_` stay set until onExit, and a second
// call would notify the subtree again.
void Node::onExitTransitionDidStart() {
    ChildSnapshot snapshot(children_);
    for (std::size_t i = 0; i < snapshot.size(); ++i) {
        Node* child = snapshot[i];
        if (child->parent_ == this && child->entered_) child->onExitTransitionDidStart();
    }
}

void Node::onExit() {
    if (!entered_) return;
    // Cleared before the walk, so a child added by an exit callback is not entered under a node
    // that is leaving.
    entered_ = false;
    transitionDone_ = false;
    ChildSnapshot snapshot(children_);
    for (std::size_t i = 0; i < snapshot.size(); ++i) {
        Node* child = snapshot[i];
        if (child->parent_ == this && child->entered_) child->onExit();
    }
}

// Reaches the whole subtree whether or not it is entered, this node before its children. It
// detaches nothing.
void Node::cleanup() {
    stopAllActions();
    unscheduleAllCallbacks();
    ChildSnapshot snapshot(children_);
    for (std::size_t i = 0; i < snapshot.size(); ++i) {
        Node* child = snapshot[i];
        if (child->parent_ == this) child->cleanup();
    }
}

// ---- timers ----------------------------------------------------------------------------------

void Node::scheduleUpdate() { scheduleUpdateWithPriority(0); }

void Node::scheduleUpdateWithPriority(int priority) {
    if (Scheduler* s = getScheduler()) s->scheduleUpdate(this, priority, false, [this](float dt) { update(dt); });
}

void Node::unscheduleUpdate() {
    if (Scheduler* s = getScheduler()) s->unscheduleUpdate(this);
}

void Node::schedule(const std::function<void(float)>& callback, float interval, const std::string& key) {
    schedule(callback, interval, Scheduler::kRepeatForever, 0.0f, key);
}

void Node::schedule(const std::function<void(float)>& callback, float interval, unsigned repeat, float delay,
                    const std::string& key) {
    if (Scheduler* s = getScheduler()) s->schedule(callback, this, interval, repeat, delay, false, key);
}

void Node::scheduleOnce(const std::function<void(float)>& callback, float delay, const std::string& key) {
    // No repeats after the first call, in contrast to the kRepeatForever of the plain schedule.
    schedule(callback, 0.0f, 0, delay, key);
}

void Node::unschedule(const std::string& key) {
    if (Scheduler* s = getScheduler()) s->unschedule(key, this);
}

bool Node::isScheduled(const std::string& key) const {
    Scheduler* s = getScheduler();
    return s && s->isScheduled(key, const_cast<Node*>(this));
}

void Node::unscheduleAllCallbacks() {
    if (Scheduler* s = getScheduler()) s->unscheduleAllForTarget(this);
}

void Node::setScheduler(Scheduler* scheduler) {
    if (scheduler == scheduler_) return;
    // Retained before the old scheduler is released. Only this node's timers are dropped; its
    // children keep their own scheduler setting.
    if (scheduler) scheduler->retain();
    if (Scheduler* previous = scheduler_ ? scheduler_ : defaultScheduler()) previous->unscheduleAllForTarget(this);
    if (scheduler_) scheduler_->release();
    scheduler_ = scheduler;
}

// ---- actions ---------------------------------------------------------------------------------

Action* Node::runAction(Action* action) {
    if (!action) {
        ENG_LOGW("node", "runAction: null action ignored");
        return nullptr;
    }
    if (ActionManager* a = getActionManager()) a->addAction(action, this, false);
    return action;
}

// With `seconds` at 0.25, the action is added and then stepped by 0.25 at once. Zero or a negative
// time makes this a plain runAction.
Action* Node::runActionSince(Action* action, float seconds) {
    if (!runAction(action)) return nullptr;
    // Stepped only if it started (a node without an action runner runs nothing).
    if (seconds > 0 && action->getTarget() == this) action->step(seconds);
    return action;
}

void Node::stopAllActions() {
    if (ActionManager* a = getActionManager()) a->removeAllActionsFromTarget(this);
}

void Node::stopAction(Action* action) {
    ActionManager* a = getActionManager();
    if (a && action) a->removeAction(action);
}

void Node::stopActionByTag(int tag) {
    if (ActionManager* a = getActionManager()) a->removeActionByTag(tag, this);
}

void Node::stopAllActionsByTag(int tag) {
    if (ActionManager* a = getActionManager()) a->removeAllActionsByTag(tag, this);
}

Action* Node::getActionByTag(int tag) const {
    ActionManager* a = getActionManager();
    return a ? a->getActionByTag(tag, const_cast<Node*>(this)) : nullptr;
}

std::size_t Node::getNumberOfRunningActions() const {
    ActionManager* a = getActionManager();
    return a ? a->getNumberOfRunningActionsInTarget(const_cast<Node*>(this)) : 0;
}

void Node::setActionManager(ActionManager* manager) {
    if (manager == actionManager_) return;
    if (manager) manager->retain();
    retain();  // stopping the old actions releases this node's references from them
    if (ActionManager* previous = actionManager_ ? actionManager_ : defaultActionManager()) {
        previous->removeAllActionsFromTarget(this);
    }
    if (actionManager_) actionManager_->release();
    actionManager_ = manager;
    release();
}

}  // namespace eng
