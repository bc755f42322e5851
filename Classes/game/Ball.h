#pragma once
// The player's candy ball. It falls at 800 points per second (one point per 0.00125 s step of the
// timer "autoFall") until it lands on a platform segment, rides the segment up with the scroll,
// and falls again once its centre is more than 15 points past an end of the segment. It is steered
// sideways by the scene (speedX from the tilt) and spins the way it moves. Leaving the bottom edge
// while falling, or touching the top edge while standing, ends the run. Anchor (0.5, 0.5) except
// during the death animation. Pooled in Object_Pool<Ball>. Game thread only.
//
// Landing, the top edge, candies and the ends of a segment are tested at every fall step and every
// scroll step (the moments the ball or the rows move), each at that step's moment within the
// frame, with the ball where the tilt has carried it by then and turned as far as its spin has
// turned it by then (the candy is reached with the ball's turned bounding box). A run is then
// decided by the order and moments of the steps alone, which do not depend on how time is cut
// into frames.
#include <functional>

#include "game/Object_Game.h"

class Line;

class Ball : public Object_Game {
public:
    static constexpr int kSpinClockwiseTag = 1001;
    static constexpr int kSpinCounterClockwiseTag = 1000;
    static constexpr float kFallInterval = 0.00125f;  // seconds per one-point fall step
    // Landing window: the ball's bottom must lie strictly between these heights above the
    // segment's y (points); a landing puts it kStandHeight above the segment's y.
    static constexpr float kLandLow = 12.0f;
    static constexpr float kLandHigh = 30.0f;
    static constexpr float kStandHeight = 20.0f;
    // How far the centre may pass a segment's end and still be on it (points).
    static constexpr float kEdgeMargin = 15.0f;

    static Ball* create();
    Ball();
    ~Ball() override;

    void getDefaultVariable() override;
    void pushToPool() override;

    // Places the ball (centre, canvas points) with the chosen hero's picture, remembering row as
    // the row last stood on and segment (may be null) as the one it stands on; starts the clockwise
    // spin. Does not start falling or updating.
    void setup(eng::Vec2 position, int row, Line* segment);
    // Falls when it stands on nothing, and starts the per-frame update.
    void run();
    void fall(bool falling);
    // Per frame: the horizontal move to the frame's end, the wall clamp, the spin.
    void update(float dt) override;
    // The ball's rotation at `moment` (seconds of its scheduler) by its spin: the rotation the
    // spin started from plus what the spin turns in the time since it started. Without a spin
    // running, the rotation it has.
    float rotationAt(double moment) const;
    // The tests of one fall or scroll step, at its moment (the main scheduler's time): the landing
    // while falling; while standing the top edge, the candy and the ends of the segment. Called by
    // the fall step and by the scene's scroll step.
    void stepTests();
    // Squashed flat against the top edge over 2 s, then back to the pool.
    void dead();

    bool isFalling = false;
    int lastRow = -1;
    Line* line = nullptr;  // not owned
    float speedX = 0.0f;   // points per second, positive to the right

private:
    void fallStep();
    // Starts the spin of `tag` from the ball's rotation now, as begun at `moment` (seconds of its
    // scheduler, not after now): a spin noticed at a frame's end may belong to its start.
    void startSpin(int tag, double moment);
    void turnTo(int tag, double moment);  // the other spin than the one running, from `moment` on
    // Puts the ball at x from `moment` on (seconds of its scheduler), moving at speedX.
    void placeAcross(float x, double moment);
    // Brings the ball's x to `moment` and returns it.
    float moveAcrossTo(double moment);
    void testsAt(float x);      // stepTests with the ball's x at the step's moment
    bool landingTest(float x);  // x: the ball's x now
    std::function<void(float)> fallCallback_;  // built once: starting a fall copies no new closure
    // The two endless spins, made on first use and reused for the ball's whole life, so turning
    // the other way allocates nothing. Retained; index 0 clockwise, 1 counter-clockwise.
    eng::RepeatForever* spins_[2] = {nullptr, nullptr};
    // The spin running: the moment it began (seconds of the ball's scheduler) and the rotation it
    // began from (degrees).
    double spinStart_ = 0;
    float spinFrom_ = 0.0f;
    const eng::Action* runningSpin() const;

    // Horizontal motion. Since the last change of speed the ball is at
    //   clamp(driftX_ + driftSpeed_ * (t - driftTime_))
    // at moment t (seconds of its scheduler, in double precision), the clamp keeping it between
    // the walls. Its x at a step thus depends only on the step's moment and the moments the tilt
    // changed, not on the frames in between: adding up speedX * dt frame by frame would round
    // differently at each frame rate. A new speedX comes from the accelerometer between frames
    // and steers from the start of the frame that first sees it.
    float driftX_ = 0.0f;
    double driftTime_ = 0;
    float driftSpeed_ = 0.0f;
    float shownX_ = 0.0f;       // the x this ball last gave itself: any other was set from outside
    double lastFrameEnd_ = 0;  // the moment of the last per-frame update
};
