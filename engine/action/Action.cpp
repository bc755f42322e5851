/*
 * Runs timed actions on nodes. ActionManager holds pairs of action and target, keeps a reference
 * to both, and steps the unpaused ones on update() until they report done. Starting an action
 * captures the node's present state; stepping turns elapsed time into a fraction from 0 to 1, and
 * update(t) writes the node's property from it. Sequence and RepeatForever drive inner actions
 * themselves and pass unused time on, so a long frame loses none at a boundary. Callbacks may add
 * or remove actions during an update: additions wait in a second list and removals are marked,
 * then both are settled after the loop.
 */
#include "engine/action/Action.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/scene/Node.h"

namespace eng {

namespace {
// The caller of a create function owns no reference to the result: addAction, Sequence and
// RepeatForever retain what they keep, and anything else that stores an action must do the same.
template <typename T>
T* autoreleased(T* action) {
    if (action) action->autorelease();
    return action;
}
}  // namespace

// ---- FiniteTimeAction ------------------------------------------------------------------------

void FiniteTimeAction::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    elapsed_ = 0;
    started_ = true;
}

void FiniteTimeAction::step(float dt) {
    if (!started_) return;
    // A negative dt counts as zero, so time does not run backwards.
    elapsed_ += double(std::max(0.0f, dt));
    float t = 1.0f;
    // With a duration of 2 and 0.5 elapsed, t is 0.25. A zero duration skips the division and goes
    // straight to t = 1, as does an action that is already done.
    if (duration_ > 0 && !isDone()) t = float(std::min(1.0, elapsed_ / double(duration_)));
    if (target_) update(t);
}

// ---- interval actions ------------------------------------------------------------------------

RotateBy* RotateBy::create(float duration, float deltaAngle) {
    return autoreleased(new RotateBy(duration, deltaAngle));
}

void RotateBy::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    // Read again at each start, so a repeated turn adds up: 90 degrees from 0 ends at 90, and the
    // next round goes from 90 to 180.
    start_ = target ? target->getRotation() : 0.0f;
}

void RotateBy::update(float t) {
    if (target_) target_->setRotation(start_ + delta_ * t);
}

// Computes the turn from the clock alone, without touching the node. A turn of 90 over 2 seconds
// gives 22.5 after 0.5; past the end it stays at the full delta. The negated test also sends NaN
// to 0.
double RotateBy::turnAfter(double seconds) const {
    if (!(seconds > 0)) return 0;
    if (duration_ <= 0 || seconds >= double(duration_)) return double(delta_);
    return double(delta_) * (seconds / double(duration_));
}

ScaleTo* ScaleTo::create(float duration, float scale) { return autoreleased(new ScaleTo(duration, scale, scale)); }

ScaleTo* ScaleTo::create(float duration, float scaleX, float scaleY) {
    return autoreleased(new ScaleTo(duration, scaleX, scaleY));
}

void ScaleTo::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    if (target) {
        startX_ = target->getScaleX();
        startY_ = target->getScaleY();
    }
}

void ScaleTo::update(float t) {
    if (!target_) return;
    // The end values are set directly, because start + (end - start) can miss them by a rounding
    // error.
    if (t >= 1.0f) {
        target_->setScale(endX_, endY_);
    } else {
        target_->setScale(startX_ + (endX_ - startX_) * t, startY_ + (endY_ - startY_) * t);
    }
}

MoveTo* MoveTo::create(float duration, const Vec2& position) { return autoreleased(new MoveTo(duration, position)); }

void MoveTo::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    if (target) start_ = target->getPosition();
}

void MoveTo::update(float t) {
    if (!target_) return;
    target_->setPosition(t >= 1.0f ? end_ : start_ + (end_ - start_) * t);
}

FadeTo* FadeTo::create(float duration, uint8_t opacity) { return autoreleased(new FadeTo(duration, opacity)); }

void FadeTo::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    if (target) start_ = target->getOpacity();
}

void FadeTo::update(float t) {
    if (!target_) return;
    if (t >= 1.0f) {
        target_->setOpacity(end_);
        return;
    }
    // Worked out in float, since a fade down has a negative difference, then clamped and rounded
    // before the narrowing cast. From 255 to 0 at t = 0.5 the value is 127.5, which rounds to 128.
    const float value = float(start_) + (float(end_) - float(start_)) * t;
    target_->setOpacity(uint8_t(std::lround(std::min(255.0f, std::max(0.0f, value)))));
}

DelayTime* DelayTime::create(float duration) { return autoreleased(new DelayTime(duration)); }

CallFunc* CallFunc::create(std::function<void()> fn) { return autoreleased(new CallFunc(std::move(fn))); }

void CallFunc::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    // Cleared at each start so that the function fires again in every round of a repeat.
    called_ = false;
}

void CallFunc::update(float) {
    if (called_) return;
    // Set before the call, so a step re-entered from inside the function does not run it a second
    // time.
    called_ = true;
    if (fn_) fn_();
}

// ---- Sequence --------------------------------------------------------------------------------

namespace {
// Tolerates null entries because the Sequence constructor calls this before it filters them out.
float totalDuration(const std::vector<FiniteTimeAction*>& actions) {
    float sum = 0;
    for (const FiniteTimeAction* a : actions) {
        if (a) sum += a->getDuration();
    }
    return sum;
}
}  // namespace

Sequence::Sequence(std::vector<FiniteTimeAction*> actions) : FiniteTimeAction(totalDuration(actions)) {
    actions_.reserve(actions.size());
    for (FiniteTimeAction* a : actions) {
        if (!a) {
            ENG_LOGW("action", "sequence: a null action is skipped");
            continue;
        }
        a->retain();
        actions_.push_back(a);
    }
}

Sequence* Sequence::create(std::vector<FiniteTimeAction*> actions) {
    return autoreleased(new Sequence(std::move(actions)));
}

Sequence::~Sequence() {
    for (FiniteTimeAction* a : actions_) a->release();
}

void Sequence::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    index_ = 0;
    // The later actions start when their turn comes, so each captures the node as its predecessor
    // left it.
    if (!actions_.empty()) actions_[0]->startWithTarget(target);
}

// One step may finish several actions. With delays of 1 and 2 seconds, a step of 1.5 ends the
// first, which leaves 0.5, then starts the second and steps it by that 0.5. Instant actions in a
// row therefore all run within the same step.
void Sequence::step(float dt) {
    if (!started_ || !target_) return;
    dt = std::max(0.0f, dt);
    elapsed_ += double(dt);
    float remaining = dt;
    while (index_ < actions_.size()) {
        FiniteTimeAction* current = actions_[index_];
        current->step(remaining);
        if (!target_) return;  // stopped (removed) from inside a callback: go no further
        if (!current->isDone()) return;
        remaining = current->leftoverTime();
        current->stop();
        ++index_;
        if (index_ < actions_.size()) actions_[index_]->startWithTarget(target_);
    }
    elapsed_ = double(duration_) + double(remaining);  // exact hand-over to whatever runs this sequence
}

// Adds the full turn of the actions already passed to the partial turn of the current one. For 90
// over 1 second followed by 30 over 2, the turn after 2 seconds is 90 + 15 = 105.
double Sequence::turnAfter(double seconds) const {
    double turn = 0;
    for (const FiniteTimeAction* a : actions_) {
        const double d = double(a->getDuration());
        if (seconds < d) return turn + a->turnAfter(seconds);
        turn += a->turnAfter(d);
        seconds -= d;
    }
    return turn;
}

void Sequence::stop() {
    // The current action is the one that can be running: earlier ones were stopped as they
    // finished, later ones have not started.
    if (index_ < actions_.size()) actions_[index_]->stop();
    FiniteTimeAction::stop();
}

// ---- RepeatForever ---------------------------------------------------------------------------

RepeatForever::RepeatForever(FiniteTimeAction* action) : inner_(action) {
    if (inner_) inner_->retain();
}

RepeatForever* RepeatForever::create(FiniteTimeAction* action) {
    if (!action) {
        ENG_LOGW("action", "repeat-forever of a null action");
        return nullptr;
    }
    return autoreleased(new RepeatForever(action));
}

RepeatForever::~RepeatForever() {
    if (inner_) inner_->release();
}

void RepeatForever::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    if (inner_) inner_->startWithTarget(target);
}

void RepeatForever::step(float dt) {
    if (!target_ || !inner_) return;
    inner_->step(dt);
    // Restart as often as the time allows; an instant inner action runs once per step.
    for (int round = 0; target_ && inner_->isDone() && round < 10000; ++round) {
        // Read before the restart, which resets the elapsed time. An inner action of 1 second
        // stepped by 2.5 leaves 1.5, then 0.5, and ends halfway through its third round. The round
        // limit bounds the work of a single step when the action is tiny against dt.
        const float left = inner_->leftoverTime();
        inner_->stop();
        inner_->startWithTarget(target_);
        if (inner_->getDuration() <= 0 || left <= 0) break;
        inner_->step(left);
    }
}

double RepeatForever::turnAfter(double seconds) const {
    if (!inner_ || !(seconds > 0)) return 0;
    const double round = double(inner_->getDuration());
    if (round <= 0) return 0;
    const double rounds = std::floor(seconds / round);
    // Whole rounds plus the part of the current one: for 90 over 2 seconds, 5 seconds make 2
    // rounds (180) and 1 second more (45), 225 in total.
    return rounds * inner_->turnAfter(round) + inner_->turnAfter(seconds - rounds * round);
}

void RepeatForever::stop() {
    if (inner_) inner_->stop();
    Action::stop();
}

// ---- ActionManager ---------------------------------------------------------------------------

ActionManager::~ActionManager() {
    std::vector<Entry> entries, added;
    // The lists are emptied first, so a stop or a release that calls back into this manager finds
    // nothing to change under the loop.
    entries.swap(entries_);
    added.swap(added_);
    for (auto* list : {&entries, &added}) {
        for (Entry& e : *list) {
            if (!e.removed) e.action->stop();
            e.action->release();
            e.target->release();
        }
    }
}

void ActionManager::addAction(Action* action, Node* target, bool paused) {
    if (!action || !target) {
        ENG_LOGW("action", "addAction without %s", action ? "a target" : "an action");
        return;
    }
    action->retain();
    target->retain();
    // Started at once even when paused, so the start values are those at the time of adding, not
    // of resuming.
    action->startWithTarget(target);
    Entry entry{action, target, paused, false};
    // Growing entries_ here would disturb the loop in update(). A waiting action gets its first
    // step in the next update.
    if (updating_) {
        added_.push_back(entry);
    } else {
        entries_.push_back(entry);
    }
}

// Marks and stops, but keeps both references until dropRemoved(), so an action that removes itself
// from its own callback stays alive while its step unwinds.
void ActionManager::markRemoved(Entry& entry) {
    if (entry.removed) return;
    entry.removed = true;
    hasRemoved_ = true;
    entry.action->stop();
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    for (auto* list : {&entries_, &added_}) {
        for (Entry& e : *list) {
            if (e.target == target) markRemoved(e);
        }
    }
    // During an update the sweep is left to update(), which does it after its loop.
    if (!updating_) dropRemoved();
}

void ActionManager::removeActionByTag(int tag, Node* target) {
    for (auto* list : {&entries_, &added_}) {
        for (Entry& e : *list) {
            if (!e.removed && e.target == target && e.action->getTag() == tag) {
                markRemoved(e);
                // dropRemoved() compacts the lists being walked, so the method must return right
                // after it.
                if (!updating_) dropRemoved();
                return;
            }
        }
    }
}

void ActionManager::removeAllActionsByTag(int tag, Node* target) {
    for (auto* list : {&entries_, &added_}) {
        for (Entry& e : *list) {
            if (!e.removed && e.target == target && e.action->getTag() == tag) markRemoved(e);
        }
    }
    if (!updating_) dropRemoved();
}

void ActionManager::removeAction(Action* action) {
    for (auto* list : {&entries_, &added_}) {
        for (Entry& e : *list) {
            if (!e.removed && e.action == action) {
                markRemoved(e);
                if (!updating_) dropRemoved();
                return;
            }
        }
    }
}

// Paused actions and those still waiting in added_ are found too. The pointer is borrowed: the
// caller gets no reference.
Action* ActionManager::getActionByTag(int tag, Node* target) const {
    for (const auto* list : {&entries_, &added_}) {
        for (const Entry& e : *list) {
            if (!e.removed && e.target == target && e.action->getTag() == tag) return e.action;
        }
    }
    return nullptr;
}

std::size_t ActionManager::getNumberOfRunningActionsInTarget(Node* target) const {
    std::size_t n = 0;
    for (const auto* list : {&entries_, &added_}) {
        for (const Entry& e : *list) {
            if (!e.removed && e.target == target) ++n;
        }
    }
    return n;
}

std::size_t ActionManager::getNumberOfRunningActions() const {
    std::size_t n = 0;
    for (const auto* list : {&entries_, &added_}) {
        for (const Entry& e : *list) {
            if (!e.removed) ++n;
        }
    }
    return n;
}

// Affects the entries present now; an action added later follows the paused argument of its own
// addAction call.
void ActionManager::pauseTarget(Node* target) {
    for (auto* list : {&entries_, &added_}) {
        for (Entry& e : *list) {
            if (e.target == target) e.paused = true;
        }
    }
}

void ActionManager::resumeTarget(Node* target) {
    for (auto* list : {&entries_, &added_}) {
        for (Entry& e : *list) {
            if (e.target == target) e.paused = false;
        }
    }
}

void ActionManager::update(float dt) {
    if (updating_) {
        ENG_LOGW("action", "ActionManager::update re-entered; ignored");
        return;
    }
    retain();  // a callback may drop the last outside reference to this manager
    updating_ = true;
    // entries_ keeps its size during the loop: additions wait in added_, removals only mark.
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].removed || entries_[i].paused) continue;
        Action* action = entries_[i].action;
        action->step(dt);
        Entry& entry = entries_[i];
        // The callback may have removed this entry already. Its references are still held, so the
        // action can be asked safely.
        if (!entry.removed && action->isDone()) markRemoved(entry);
    }
    updating_ = false;
    if (!added_.empty()) {
        // Entries removed while they waited come along still marked, and the sweep below takes
        // them out.
        entries_.insert(entries_.end(), added_.begin(), added_.end());
        added_.clear();
    }
    dropRemoved();
    release();  // last: may delete this
}

void ActionManager::dropRemoved() {
    if (dropping_) return;  // the outer call loops until nothing is left
    dropping_ = true;
    while (hasRemoved_) {
        // Cleared before the sweep, so a removal made while releasing sets it again and brings
        // another round.
        hasRemoved_ = false;
        garbage_.clear();
        for (auto* list : {&entries_, &added_}) {
            // Survivors move down to w in their old order, which keeps the stepping order the
            // order of adding.
            std::size_t w = 0;
            for (std::size_t r = 0; r < list->size(); ++r) {
                if ((*list)[r].removed) {
                    garbage_.push_back((*list)[r]);
                } else {
                    (*list)[w++] = (*list)[r];
                }
            }
            list->resize(w);
        }
        // Releasing may destroy a target, whose destructor calls back in; the lists are
        // consistent by now, and what it removes is picked up by the next round.
        for (std::size_t i = 0; i < garbage_.size(); ++i) {
            Entry gone = garbage_[i];
            gone.action->release();
            gone.target->release();
        }
        garbage_.clear();
    }
    dropping_ = false;
}

}  // namespace eng
