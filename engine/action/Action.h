#pragma once
// Actions change a node over time; an ActionManager advances them. Game thread only.
#include <functional>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"

namespace eng {

class Node;

class Action : public Ref {
public:
    static constexpr int kInvalidTag = -1;
    bool init() { return true; }
    // Called when the action starts on target (again for every repeat).
    virtual void startWithTarget(Node* target) { target_ = target; }
    virtual void stop() { target_ = nullptr; }
    virtual bool isDone() const = 0;
    // Advances by dt seconds.
    virtual void step(float dt) = 0;
    // Degrees (clockwise positive) this action turns its target by in its first `seconds` seconds,
    // reckoned from its definition rather than from the steps it has made: the turn of an action
    // stepped once per frame is known at any moment between frames. 0 for actions that do not
    // turn their target.
    virtual double turnAfter(double seconds) const {
        (void)seconds;
        return 0;
    }
    Node* getTarget() const { return target_; }
    int getTag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

protected:
    Node* target_ = nullptr;  // not owned
    int tag_ = kInvalidTag;
};

// An action with a fixed duration in seconds (0 = instant).
class FiniteTimeAction : public Action {
public:
    float getDuration() const { return duration_; }
    void startWithTarget(Node* target) override;
    // Done once the elapsed time reaches the duration (a microsecond short counts: frame times
    // are floats, and 60 steps of 1/60 s must finish a 1 s action).
    bool isDone() const override { return started_ && elapsed_ + kDoneTolerance >= double(duration_); }
    void step(float dt) override;
    // t in [0, 1]: fraction of the duration.
    virtual void update(float t) = 0;
    // Seconds stepped past the end once done (what a sequence hands to its next action).
    float leftoverTime() const { return elapsed_ > duration_ ? float(elapsed_ - duration_) : 0.0f; }
    static constexpr double kDoneTolerance = 1e-6;

protected:
    explicit FiniteTimeAction(float duration) : duration_(duration) {}
    float duration_ = 0;
    double elapsed_ = 0;  // seconds; double so long runs of small steps stay exact
    bool started_ = false;
};

class RotateBy : public FiniteTimeAction {
public:
    // degrees, clockwise positive.
    static RotateBy* create(float duration, float deltaAngle);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    double turnAfter(double seconds) const override;  // at a steady rate, then the whole delta
    RotateBy(float duration, float delta) : FiniteTimeAction(duration), delta_(delta) {}

private:
    float delta_, start_ = 0;
};

class ScaleTo : public FiniteTimeAction {
public:
    static ScaleTo* create(float duration, float scale);
    static ScaleTo* create(float duration, float scaleX, float scaleY);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    ScaleTo(float duration, float sx, float sy) : FiniteTimeAction(duration), endX_(sx), endY_(sy) {}

private:
    float endX_, endY_, startX_ = 1, startY_ = 1;
};

class MoveTo : public FiniteTimeAction {
public:
    static MoveTo* create(float duration, const Vec2& position);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    MoveTo(float duration, Vec2 end) : FiniteTimeAction(duration), end_(end) {}

private:
    Vec2 end_, start_;
};

class FadeTo : public FiniteTimeAction {
public:
    static FadeTo* create(float duration, uint8_t opacity);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    FadeTo(float duration, uint8_t opacity) : FiniteTimeAction(duration), end_(opacity) {}

private:
    uint8_t end_, start_ = 255;
};

class DelayTime : public FiniteTimeAction {
public:
    static DelayTime* create(float duration);
    void update(float) override {}
    explicit DelayTime(float duration) : FiniteTimeAction(duration) {}
};

// Instant: calls the function once, on its first step.
class CallFunc : public FiniteTimeAction {
public:
    static CallFunc* create(std::function<void()> fn);
    void startWithTarget(Node* target) override;  // re-arms the call (repeats call again)
    void update(float t) override;
    explicit CallFunc(std::function<void()> fn) : FiniteTimeAction(0), fn_(std::move(fn)) {}

private:
    std::function<void()> fn_;
    bool called_ = false;
};

// Runs its actions one after another; time left over by one goes to the next in the same step,
// so an instant action after a timed one runs in the step in which the timed one finishes.
class Sequence : public FiniteTimeAction {
public:
    static Sequence* create(std::vector<FiniteTimeAction*> actions);
    template <typename... A>
    static Sequence* create(A*... actions) { return create(std::vector<FiniteTimeAction*>{actions...}); }
    ~Sequence() override;
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    bool isDone() const override { return started_ && index_ >= actions_.size(); }
    void update(float) override {}
    void stop() override;
    double turnAfter(double seconds) const override;  // its actions' turns, one after another
    explicit Sequence(std::vector<FiniteTimeAction*> actions);

private:
    std::vector<FiniteTimeAction*> actions_;  // retained
    std::size_t index_ = 0;
};

// Restarts its action whenever it finishes, handing it the time left over.
class RepeatForever : public Action {
public:
    static RepeatForever* create(FiniteTimeAction* action);
    ~RepeatForever() override;
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    bool isDone() const override { return false; }
    void stop() override;
    // Each round turns by what one run of its action does (an instant action: no turn).
    double turnAfter(double seconds) const override;
    explicit RepeatForever(FiniteTimeAction* action);

private:
    FiniteTimeAction* inner_;  // retained
};

// Advances the actions of many targets. A node uses the director's unless it is given its own.
class ActionManager : public Ref {
public:
    ActionManager() = default;
    ~ActionManager() override;
    bool init() { return true; }
    void addAction(Action* action, Node* target, bool paused);
    void removeAllActionsFromTarget(Node* target);
    void removeActionByTag(int tag, Node* target);      // the first with that tag
    void removeAllActionsByTag(int tag, Node* target);
    void removeAction(Action* action);
    Action* getActionByTag(int tag, Node* target) const;
    std::size_t getNumberOfRunningActionsInTarget(Node* target) const;
    std::size_t getNumberOfRunningActions() const;
    void pauseTarget(Node* target);
    void resumeTarget(Node* target);
    // Steps every action once; finished ones are stopped and dropped. Actions may add or remove
    // actions (of any target), detach their target or replace the scene from their callbacks.
    // An action added during update() is started at once and first stepped by the next update();
    // a removed one is stopped at once and released after the update.
    void update(float dt);

private:
    struct Entry {
        Action* action;  // retained
        Node* target;    // retained while the action runs
        bool paused;
        bool removed;
    };
    std::vector<Entry> entries_;
    std::vector<Entry> added_;  // added while updating
    std::vector<Entry> garbage_;  // scratch of dropRemoved (keeps its capacity)
    bool updating_ = false;
    bool dropping_ = false;
    bool hasRemoved_ = false;
    void markRemoved(Entry& entry);
    void dropRemoved();
};

}  // namespace eng
