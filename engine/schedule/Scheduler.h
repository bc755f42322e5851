#pragma once
// Timers and per-frame updates. A Scheduler is ticked once per frame with the frame's dt (seconds),
// scaled by its time scale. Private schedulers are ticked by a parent through scheduleUpdate.
// Game thread only.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Ref.h"

namespace eng {

class Scheduler : public Ref {
public:
    using Callback = std::function<void(float)>;
    static constexpr unsigned kRepeatForever = 0xffffffffu;

    Scheduler();
    ~Scheduler() override;
    bool init() { return true; }

    // Runs callback every `interval` seconds of scaled time (0 = every frame), after `delay`,
    // `repeat` further times after the first (kRepeatForever = endless). A timer whose interval is
    // shorter than a frame runs once for every whole interval elapsed (catch-up within the frame),
    // and each call receives the interval as its dt. (target, key) names the timer: scheduling an
    // existing name again updates it in place, also from inside its own callback.
    void schedule(Callback callback, void* target, float interval, unsigned repeat, float delay,
                  bool paused, const std::string& key);
    void schedule(Callback callback, void* target, float interval, bool paused, const std::string& key) {
        schedule(std::move(callback), target, interval, kRepeatForever, 0.0f, paused, key);
    }
    // Stops it at once: no further call, not even a catch-up call later in the same frame.
    void unschedule(const std::string& key, void* target);
    bool isScheduled(const std::string& key, void* target) const;

    // Per-frame update, called with the scaled dt; lower priority runs first, equal priorities in
    // order of registration. One update per target.
    void scheduleUpdate(void* target, int priority, bool paused, Callback callback);
    void unscheduleUpdate(void* target);
    bool hasUpdate(void* target) const;

    // Timers and update of one target.
    void unscheduleAllForTarget(void* target);
    void pauseTarget(void* target);
    void resumeTarget(void* target);

    void setTimeScale(float scale) { timeScale_ = scale; }
    float getTimeScale() const { return timeScale_; }

    // Advances everything by dt * timeScale: first the per-frame updates in priority order, then
    // the timers in order of scheduling (each timer makes all its catch-up calls before the next).
    // Callbacks may schedule and unschedule anything; a timer or update added during update()
    // first runs in the next update(). Time is accumulated in double precision, so a fixed-step
    // timer keeps its exact call rate over long runs.
    void update(float dt);

    // Timers currently scheduled (unscheduled ones no longer count).
    std::size_t timerCount() const;

private:
    struct Timer;
    struct Update;
    std::vector<std::unique_ptr<Update>> updates_;         // sorted by priority, stable
    std::vector<std::unique_ptr<Update>> pendingUpdates_;  // added during update(): join after it
    std::vector<std::unique_ptr<Timer>> timers_;           // in order of scheduling
    std::vector<std::unique_ptr<Timer>> spareTimers_;      // recycled, so re-scheduling is cheap
    std::vector<void*> pausedTargets_;                     // targets whose new timers start paused
    float timeScale_ = 1.0f;
    int updating_ = 0;  // depth of update() calls on this scheduler
    bool garbage_ = false;     // something was unscheduled and waits for collectGarbage
    bool collecting_ = false;
    std::vector<std::unique_ptr<Update>> graveUpdates_;  // scratch of collectGarbage
    std::vector<std::unique_ptr<Timer>> graveTimers_;
    Timer* findTimer(const std::string& key, void* target) const;
    Update* findUpdate(void* target) const;
    bool isTargetPaused(void* target) const;
    void insertUpdate(std::unique_ptr<Update> update);
    void collectGarbage();
};

}  // namespace eng
