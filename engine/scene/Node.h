#pragma once
// The node tree. Each node has a parent (not owned) and children (owned: one reference each).
// Children draw in order of (z-order, order of addition); negative z-orders draw before the
// parent itself. Positions are in the parent's space (canvas points, y up); rotation is in
// degrees, clockwise positive; the anchor is in unit coordinates of the content size.
// A node's timers, update and actions run whether or not it is entered, until they are stopped
// (cleanup, unschedule..., stopAction...) or the node is destroyed. Game thread only.
#include <functional>
#include <string>
#include <vector>

#include "engine/action/Action.h"
#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"
#include "engine/schedule/Scheduler.h"

namespace eng {

class Scene;

class Node : public Ref {
public:
    static constexpr int kInvalidTag = -1;
    static Node* create();
    Node();
    ~Node() override;
    virtual bool init() { return true; }

    // --- tree ---
    virtual void addChild(Node* child);
    virtual void addChild(Node* child, int localZOrder);
    virtual void addChild(Node* child, int localZOrder, int tag);
    virtual void addChild(Node* child, int localZOrder, const std::string& name);
    // Detaches; with cleanup the node's actions and timers (and its subtree's) are stopped.
    void removeFromParent() { removeFromParentAndCleanup(true); }
    void removeFromParentAndCleanup(bool cleanup);
    virtual void removeChild(Node* child, bool cleanup = true);
    void removeChildByTag(int tag, bool cleanup = true);
    void removeAllChildren() { removeAllChildrenWithCleanup(true); }
    void removeAllChildrenWithCleanup(bool cleanup);
    Node* getChildByTag(int tag) const;
    Node* getChildByName(const std::string& name) const;
    // In order of addition (not sorted); use sortedChildren() for drawing order.
    const std::vector<Node*>& getChildren() const { return children_; }
    // Children in drawing order: by z-order, then by order of addition. The reference stays valid
    // until the children change.
    const std::vector<Node*>& sortedChildren() const;
    std::size_t getChildrenCount() const { return children_.size(); }
    Node* getParent() const { return parent_; }
    // The scene this node hangs under (null while detached).
    Scene* getScene() const;

    // --- properties ---
    // The setters only store: inline and not virtual, so a caller's Vec2 goes straight into the
    // node. The scroll moves every row and candy some 20 times a frame; as calls through the
    // vtable that was over a quarter of the frame's logic in WebAssembly, where each callee read
    // the Vec2 back from the caller's stack.
    void setPosition(const Vec2& p) { position_ = p; }
    void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
    const Vec2& getPosition() const { return position_; }
    void setPositionX(float x) { setPosition(Vec2(x, position_.y)); }
    void setPositionY(float y) { setPosition(Vec2(position_.x, y)); }
    float getPositionX() const { return position_.x; }
    float getPositionY() const { return position_.y; }
    void setAnchorPoint(const Vec2& a) { anchor_ = a; }
    const Vec2& getAnchorPoint() const { return anchor_; }
    void setContentSize(const Size& s) { contentSize_ = s; }
    const Size& getContentSize() const { return contentSize_; }
    void setScale(float s) { setScaleX(s); setScaleY(s); }
    void setScale(float sx, float sy) { setScaleX(sx); setScaleY(sy); }
    void setScaleX(float s) { scaleX_ = s; }
    void setScaleY(float s) { scaleY_ = s; }
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }
    // Only meaningful when both axes agree; returns the x scale.
    float getScale() const { return scaleX_; }
    void setRotation(float degrees) { rotation_ = degrees; }
    float getRotation() const { return rotation_; }
    // Keeps the order of arrival: among equal z-orders the node stays where it was added.
    void setLocalZOrder(int z);
    int getLocalZOrder() const { return localZOrder_; }
    void setTag(int tag) { tag_ = tag; }
    int getTag() const { return tag_; }
    void setName(const std::string& name) { name_ = name; }
    const std::string& getName() const { return name_; }
    void setVisible(bool v) { visible_ = v; }
    bool isVisible() const { return visible_; }

    // Opacity 0..255. With cascading on, children's displayed opacity is multiplied by this
    // node's displayed opacity.
    void setOpacity(uint8_t opacity) { opacity_ = opacity; }
    uint8_t getOpacity() const { return opacity_; }
    uint8_t getDisplayedOpacity() const;
    void setCascadeOpacityEnabled(bool on) { cascadeOpacity_ = on; }
    bool isCascadeOpacityEnabled() const { return cascadeOpacity_; }
    // Tint colour, multiplied into the node's pixels (white = unchanged). Cascades like opacity.
    void setColor(const Color3B& color) { color_ = color; }
    const Color3B& getColor() const { return color_; }
    Color3B getDisplayedColor() const;
    void setCascadeColorEnabled(bool on) { cascadeColor_ = on; }

    // --- geometry ---
    // The content box (0,0)-(content size) transformed into the parent's space (axis-aligned).
    Rect getBoundingBox() const;
    // The bounding box the node would have turned to `degrees` (clockwise), all else as it is.
    Rect getBoundingBoxAtRotation(float degrees) const;
    Transform getNodeToParentTransform() const;
    Transform getNodeToWorldTransform() const;
    Transform getWorldToNodeTransform() const { return getNodeToWorldTransform().inverse(); }
    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpace(const Vec2& nodePoint) const;

    // --- life cycle (driven by the director and transitions) ---
    // Overrides must call the base: it propagates to the children. A child added to an entered
    // parent gets onEnter at once, and onEnterTransitionDidFinish at once too when the parent's
    // entering transition has already finished (otherwise together with the parent's).
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExitTransitionDidStart();
    virtual void onExit();
    // Stops all actions and timers of this node and its subtree.
    virtual void cleanup();
    // True between onEnter and onExit (the node is in the running scene's tree).
    bool isEntered() const { return entered_; }

    // --- timers (on the node's scheduler; default: the director's) ---
    virtual void update(float dt) { (void)dt; }
    void scheduleUpdate();                 // calls update(dt) every frame, priority 0
    void scheduleUpdateWithPriority(int priority);
    void unscheduleUpdate();
    void schedule(const std::function<void(float)>& callback, float interval, const std::string& key);
    void schedule(const std::function<void(float)>& callback, float interval, unsigned repeat,
                  float delay, const std::string& key);
    void scheduleOnce(const std::function<void(float)>& callback, float delay, const std::string& key);
    void unschedule(const std::string& key);
    bool isScheduled(const std::string& key) const;
    void unscheduleAllCallbacks();         // timers and update
    // Retained (null: back to the director's). Timers and update of this node on the previous
    // scheduler are unscheduled.
    void setScheduler(Scheduler* scheduler);
    // The node's own scheduler if one was set, else the current director's.
    Scheduler* getScheduler() const;

    // --- actions (on the node's action runner; default: the director's) ---
    Action* runAction(Action* action);
    // Runs the action as if it had started `seconds` ago: it starts from the node's state now
    // (which the caller has set to what it was then) and is advanced by that time at once. For
    // work that belongs to a moment earlier in the frame than the one it is noticed at.
    Action* runActionSince(Action* action, float seconds);
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    void stopAllActionsByTag(int tag);
    Action* getActionByTag(int tag) const;
    std::size_t getNumberOfRunningActions() const;
    // Retained (null: back to the director's); moves nothing already running: actions of this
    // node on the previous runner are stopped.
    void setActionManager(ActionManager* manager);
    // The node's own action runner if one was set, else the current director's.
    ActionManager* getActionManager() const;

    // Order of addition, used to keep equal z-orders stable.
    unsigned getOrderOfArrival() const { return orderOfArrival_; }

protected:
    Node* parent_ = nullptr;
    std::vector<Node*> children_;  // each retained
    mutable std::vector<Node*> sorted_;
    mutable bool sortDirty_ = true;
    Vec2 position_;
    Vec2 anchor_;
    Size contentSize_;
    float scaleX_ = 1, scaleY_ = 1, rotation_ = 0;
    int localZOrder_ = 0;
    unsigned orderOfArrival_ = 0;
    int tag_ = kInvalidTag;
    std::string name_;
    bool visible_ = true;
    uint8_t opacity_ = 255;
    bool cascadeOpacity_ = false;
    Color3B color_ = Color3B::WHITE;
    bool cascadeColor_ = false;
    bool entered_ = false;
    bool transitionDone_ = false;  // between onEnterTransitionDidFinish and onExit
    // Retained when set; null means "the director's", looked up at each use, so a node that
    // outlives Director::reset() uses the new director's clock and runner.
    Scheduler* scheduler_ = nullptr;
    ActionManager* actionManager_ = nullptr;
    void detachChild(Node* child, std::size_t index, bool cleanup);
    Transform transformAtRotation(float degrees) const;  // node to parent
};

}  // namespace eng
