/*
 * Holds the registered listeners and passes touches, keys and tilt readings to them in order. A
 * dispatch raises dispatching_, takes the scratch list for that depth, fills it from orderedFor
 * or, for later touch phases, from the touch's claimants, and then calls the handlers. Removal at
 * any time clears registered_, but the release waits in purgeRemoved until no dispatch is running,
 * so pointers in the lists being walked stay valid. A touch's record lives in touches_ from its
 * begin to its end and is then kept for reuse.
 */
#include "engine/input/Events.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"

namespace eng {

// The record of one touch. It sits behind a unique_ptr, so its address survives the map node
// moving to spareTouches_ and back, and a dispatch can hold a pointer to it across callbacks.
// Afterwards id and active show whether the touch was forgotten or the record passed to another
// id.
struct EventDispatcher::TouchState {
    int id = 0;
    bool active = false;
    Touch touch;
    std::vector<EventListener*> claimants;  // in the order they claimed it
};

EventListenerTouchOneByOne* EventListenerTouchOneByOne::create() {
    auto* listener = new EventListenerTouchOneByOne();
    // The creation reference goes to the pool, so the listener outlives the next drain only if
    // something retains it, as registering does.
    listener->autorelease();
    return listener;
}

EventListenerKeyboard* EventListenerKeyboard::create() {
    auto* listener = new EventListenerKeyboard();
    listener->autorelease();
    return listener;
}

EventListenerAcceleration* EventListenerAcceleration::create(std::function<void(Acceleration*, Event*)> callback) {
    auto* listener = new EventListenerAcceleration();
    listener->onAcceleration = std::move(callback);
    listener->autorelease();
    return listener;
}

EventDispatcher::EventDispatcher() = default;

EventDispatcher::~EventDispatcher() {
    std::vector<EventListener*> listeners;
    // Taken out first: a release may destroy callbacks whose cleanup removes further listeners,
    // and the purge this triggers must find an empty list rather than release an entry a second
    // time.
    listeners.swap(listeners_);
    for (EventListener* l : listeners) {
        l->registered_ = false;
        l->release();
    }
}

// ---- registration ----------------------------------------------------------------------------

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node) {
    if (!listener || !node) {
        ENG_LOGW("input", "scene-graph listener needs a listener and a node");
        return;
    }
    if (listener->registered_) {
        ENG_LOGW("input", "listener registered twice; ignored");
        return;
    }
    // A plain pointer, not retained. Ordering and dispatch both call through it, so the listener
    // has to be removed before its node is destroyed.
    listener->node_ = node;
    listener->fixedPriority_ = 0;
    listener->registered_ = true;
    listener->order_ = nextOrder_++;
    // Removed during this dispatch and added back: it is still in the list (and still retained).
    if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end()) {
        listener->retain();
        listeners_.push_back(listener);
    }
}

void EventDispatcher::addEventListenerWithFixedPriority(EventListener* listener, int priority) {
    if (!listener) return;
    if (listener->registered_) {
        ENG_LOGW("input", "listener registered twice; ignored");
        return;
    }
    listener->node_ = nullptr;
    listener->fixedPriority_ = priority;
    listener->registered_ = true;
    // Settles ties between equal priorities. A listener removed and added back gets a new number
    // and so is asked last among its equals, even when its old slot in listeners_ is still there.
    listener->order_ = nextOrder_++;
    if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end()) {
        listener->retain();
        listeners_.push_back(listener);
    }
}

namespace {
// A claim is recorded twice: in the listener's claimedTouches and in the touch's claimants. This
// clears the first; callers must clear the second as well, because claimants are unretained
// pointers that forgetTouch follows.
void dropClaims(EventListener* listener) {
    if (listener->getType() == EventListener::Type::TouchOneByOne) {
        static_cast<EventListenerTouchOneByOne*>(listener)->claimedTouches.clear();
    }
}
}  // namespace

void EventDispatcher::removeEventListener(EventListener* listener) {
    if (!listener || !listener->registered_) return;
    listener->registered_ = false;
    hasRemoved_ = true;
    dropClaims(listener);
    for (auto& [id, state] : touches_) {
        auto& c = state->claimants;
        c.erase(std::remove(c.begin(), c.end(), listener), c.end());
    }
    // During a dispatch the listener stays retained in listeners_, since a scratch list may still
    // point to it; endDispatch purges it later.
    if (!dispatching_) purgeRemoved();
}

void EventDispatcher::removeEventListenersForTarget(Node* node) {
    if (!node) return;
    bool any = false;
    for (EventListener* l : listeners_) {
        if (l->registered_ && l->node_ == node) {
            l->registered_ = false;
            dropClaims(l);
            any = true;
        }
    }
    if (!any) return;
    hasRemoved_ = true;
    for (auto& [id, state] : touches_) {
        auto& c = state->claimants;
        // Testing registered_ rather than one pointer drops all the listeners flagged above in a
        // single pass.
        c.erase(std::remove_if(c.begin(), c.end(), [](EventListener* l) { return !l->registered_; }), c.end());
    }
    if (!dispatching_) purgeRemoved();
}

void EventDispatcher::removeAllEventListeners() {
    for (EventListener* l : listeners_) {
        if (l->registered_) {
            l->registered_ = false;
            dropClaims(l);
            hasRemoved_ = true;
        }
    }
    // The touches themselves stay in touches_; their later phases find no claimants, and the end
    // still recycles the record.
    for (auto& [id, state] : touches_) state->claimants.clear();
    if (!dispatching_ && hasRemoved_) purgeRemoved();
}

std::size_t EventDispatcher::listenerCount() const {
    std::size_t n = 0;
    for (const EventListener* l : listeners_) {
        // Removed listeners can linger in listeners_ until the purge, so its size would count too
        // many.
        if (l->registered_) ++n;
    }
    return n;
}

void EventDispatcher::purgeRemoved() {
    // Releasing a listener destroys its callbacks, which may release nodes that remove their own
    // listeners: the list is made consistent before anything is released, and the loop repeats.
    while (hasRemoved_) {
        hasRemoved_ = false;
        // Local to this call: a release below may remove more listeners and re-enter here. The
        // inner call then works on the compacted list with its own batch, so nothing is released
        // twice.
        std::vector<EventListener*> gone;
        std::size_t w = 0;
        for (std::size_t r = 0; r < listeners_.size(); ++r) {
            EventListener* l = listeners_[r];
            if (l->registered_) {
                // Compacts in place and keeps the order: with A, B, C and B removed, A stays at 0,
                // C moves to 1, and the list shrinks to 2.
                listeners_[w++] = l;
            } else {
                gone.push_back(l);
            }
        }
        listeners_.resize(w);
        for (EventListener* l : gone) l->release();
    }
}

// ---- ordering --------------------------------------------------------------------------------

namespace {
// Nodes in drawing order: negative z children, the node, then the other children.
void walkDrawingOrder(Node* node, std::vector<Node*>& out) {
    // Relies on ascending z, since the first loop stops at the first child that is not negative.
    // Children with z -1, 0 and 2 give: child -1, the node, child 0, child 2.
    const std::vector<Node*>& children = node->sortedChildren();
    std::size_t i = 0;
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i) walkDrawingOrder(children[i], out);
    out.push_back(node);
    for (; i < children.size(); ++i) walkDrawingOrder(children[i], out);
}
}  // namespace

// Fixed-priority listeners go straight into out and are sorted; node listeners gather in
// candidates_ and are appended as the walk meets their nodes; a final rotate puts them between the
// two fixed groups. Nested dispatches share candidates_ and walk_, which works because no listener
// is called in here.
void EventDispatcher::orderedFor(EventListener::Type type, bool withUnreached, std::vector<EventListener*>& out) {
    out.clear();
    candidates_.clear();
    for (EventListener* l : listeners_) {
        if (!l->registered_ || !l->enabled_ || l->type_ != type) continue;
        if (l->node_) {
            if (l->node_->isEntered()) candidates_.push_back(l);
        } else {
            out.push_back(l);  // fixed priorities, sorted below
        }
    }
    std::sort(out.begin(), out.end(), [](const EventListener* a, const EventListener* b) {
        if (a->fixedPriority_ != b->fixedPriority_) return a->fixedPriority_ < b->fixedPriority_;
        return a->order_ < b->order_;
    });
    // Marks where the node listeners start. With fixed priorities -5, 0, 3 and node listeners n1,
    // n2, fixedCount is 3 and negatives becomes 1, so the rotate turns [-5, 0, 3, n1, n2] into
    // [-5, n1, n2, 0, 3].
    const std::size_t fixedCount = out.size();
    std::size_t negatives = 0;
    while (negatives < fixedCount && out[negatives]->fixedPriority_ < 0) ++negatives;
    std::size_t remaining = candidates_.size();
    if (remaining == 1 && withUnreached) {
        // One listener needs no ordering, and it hears the event wherever its node hangs: the
        // tree walk below would be spent on the accelerometer's every-frame readings for nothing.
        out.push_back(candidates_.front());
        remaining = 0;
    }
    if (remaining > 0) {
        Director* director = Director::getInstanceIfExists();
        Scene* root = director ? director->getRunningScene() : nullptr;
        walk_.clear();
        if (root) walkDrawingOrder(root, walk_);
        // Runs backwards, so the node drawn last is asked first, and stops once every candidate is
        // placed. The test comes before the decrement: for a size of 3 the body sees 2, 1, 0, and
        // the unsigned index is never used after wrapping.
        for (std::size_t i = walk_.size(); i-- > 0 && remaining > 0;) {
            Node* node = walk_[i];
            for (EventListener*& l : candidates_) {
                if (l && l->node_ == node) {
                    out.push_back(l);
                    // Set to null rather than erased, so the loop can go on to other listeners of
                    // the same node and the pass below can tell which were not placed.
                    l = nullptr;
                    --remaining;
                }
            }
        }
        if (withUnreached && remaining > 0) {
            for (EventListener* l : candidates_) {
                if (l) out.push_back(l);
            }
        }
    }
    // out = [fixed < 0][fixed >= 0][scene graph]  ->  [fixed < 0][scene graph][fixed >= 0]
    std::rotate(out.begin() + std::ptrdiff_t(negatives), out.begin() + std::ptrdiff_t(fixedCount), out.end());
}

std::vector<EventListener*>& EventDispatcher::scratchList() {
    // dispatching_ must be raised before this call. The outermost dispatch then gets list 0 and
    // one nested in it list 1, so the inner one cannot overwrite a list still being walked. The
    // unique_ptr keeps earlier references valid when scratch_ grows.
    const std::size_t depth = std::size_t(std::max(1, dispatching_));
    while (scratch_.size() < depth) scratch_.emplace_back(new std::vector<EventListener*>());
    return *scratch_[depth - 1];
}

void EventDispatcher::endDispatch() {
    --dispatching_;
    // Only the outermost dispatch purges, because outer loops may still hold removed listeners.
    // Each raise of dispatching_ needs its matching call here, or the count never returns to zero
    // and removed listeners are never released.
    if (dispatching_ == 0 && hasRemoved_) purgeRemoved();
}

// ---- touches ---------------------------------------------------------------------------------

EventDispatcher::TouchState* EventDispatcher::stateFor(int id) {
    const auto it = touches_.find(id);
    return it == touches_.end() ? nullptr : it->second.get();
}

Touch* EventDispatcher::touchFor(int id, bool create) {
    if (TouchState* state = stateFor(id)) return &state->touch;
    if (!create) return nullptr;
    TouchState* state = nullptr;
    if (!spareTouches_.empty()) {
        TouchMap::node_type node = std::move(spareTouches_.back());
        spareTouches_.pop_back();
        node.key() = id;
        // Read before the insert, which empties the node handle.
        state = node.mapped().get();
        touches_.insert(std::move(node));
    } else {
        state = touches_.emplace(id, std::make_unique<TouchState>()).first->second.get();
    }
    state->id = id;
    state->active = true;
    state->claimants.clear();
    return &state->touch;
}

void EventDispatcher::forgetTouch(int id) {
    const auto it = touches_.find(id);
    if (it == touches_.end()) return;
    TouchState* state = it->second.get();
    for (EventListener* l : state->claimants) {
        // The cast holds because claimants are added only in the Began branch, which handles touch
        // listeners alone.
        static_cast<EventListenerTouchOneByOne*>(l)->claimedTouches.erase(id);
    }
    state->claimants.clear();
    // Tells a dispatch that still holds this state that its touch is over.
    state->active = false;
    // The state stays where it is (a dispatch under way may still hold it); only its node moves.
    spareTouches_.push_back(touches_.extract(it));
}

void EventDispatcher::dispatchTouch(TouchPhase phase, int touchId, const Vec2& location) {
    if (!enabled_) return;
    Event event;
    if (phase == TouchPhase::Began) {
        forgetTouch(touchId);  // a begin for an id still down abandons the old sequence
        Touch* touch = touchFor(touchId, true);
        touch->begin(touchId, location);
        TouchState* state = stateFor(touchId);
        ++dispatching_;
        std::vector<EventListener*>& list = scratchList();
        orderedFor(EventListener::Type::TouchOneByOne, false, list);
        for (EventListener* l : list) {
            // The list was built before the first callback ran, so each entry is checked again: an
            // earlier listener may have removed or disabled this one, or taken its node out of the
            // scene.
            if (!l->registered_ || !l->enabled_) continue;
            if (l->node_ && !l->node_->isEntered()) continue;
            auto* listener = static_cast<EventListenerTouchOneByOne*>(l);
            if (!listener->onTouchBegan) continue;
            event.setCurrentTarget(l->node_);
            const bool claimed = listener->onTouchBegan(touch, &event);
            // The callback may have removed its own listener or ended this very touch. A claim
            // recorded then would outlast the cleanup that has already run.
            if (claimed && l->registered_ && state->active && state->id == touchId) {
                listener->claimedTouches.insert(touchId);
                state->claimants.push_back(l);
                // Without swallowing, several listeners can claim one touch. If A claims without
                // it and B claims with it, C is never asked, and later phases go to A, then B.
                if (listener->isSwallowTouches()) break;
            }
            if (event.isStopped()) break;
        }
        endDispatch();
        return;
    }

    TouchState* state = stateFor(touchId);
    if (!state) return;  // never began (or already ended): nobody claimed it
    // Moves the old location to the previous one: a touch begun at (10, 10) and moved to (14, 10)
    // has previous (10, 10), and its start is unchanged.
    state->touch.setTouchInfo(touchId, location);
    ++dispatching_;
    std::vector<EventListener*>& list = scratchList();
    // It has to be a copy, since a handler that removes a listener edits claimants while this loop
    // runs.
    list = state->claimants;  // keeps the scratch capacity
    const bool last = phase == TouchPhase::Ended || phase == TouchPhase::Cancelled;
    for (EventListener* l : list) {
        if (!l->registered_ || !l->enabled_) continue;
        if (l->node_ && !l->node_->isEntered()) continue;
        auto* listener = static_cast<EventListenerTouchOneByOne*>(l);
        const auto& handler = phase == TouchPhase::Moved   ? listener->onTouchMoved
                              : phase == TouchPhase::Ended ? listener->onTouchEnded
                                                           : listener->onTouchCancelled;
        if (!handler) continue;
        event.setCurrentTarget(l->node_);
        handler(&state->touch, &event);
        if (event.isStopped()) break;
    }
    // Comes after the handlers, so they can still read the touch and their claim. Skipped when a
    // handler has already ended the touch or the record now serves another id.
    if (last && state->active && state->id == touchId) forgetTouch(touchId);
    endDispatch();
}

// ---- keys and tilt ---------------------------------------------------------------------------

void EventDispatcher::dispatchKey(KeyCode code, bool pressed) {
    if (!enabled_) return;
    Event event;
    ++dispatching_;
    std::vector<EventListener*>& list = scratchList();
    // Built afresh for each press and release, with no claim linking the two, so a listener can
    // hear a release without having heard the press.
    orderedFor(EventListener::Type::Keyboard, true, list);
    for (EventListener* l : list) {
        if (!l->registered_ || !l->enabled_) continue;
        if (l->node_ && !l->node_->isEntered()) continue;
        auto* listener = static_cast<EventListenerKeyboard*>(l);
        const auto& handler = pressed ? listener->onKeyPressed : listener->onKeyReleased;
        if (!handler) continue;
        event.setCurrentTarget(l->node_);
        handler(code, &event);
        if (event.isStopped()) break;
    }
    endDispatch();
}

void EventDispatcher::dispatchAcceleration(const Acceleration& acceleration) {
    if (!enabled_) return;
    // A reading with a NaN or infinite axis is no measurement (a broken sensor or driver): it is
    // dropped, so listeners keep acting on the last good one. Logged once per stretch of such
    // readings, which may come every frame. Game thread only, like the rest of the dispatcher.
    static bool inBadStretch = false;
    if (!std::isfinite(acceleration.x) || !std::isfinite(acceleration.y) || !std::isfinite(acceleration.z)) {
        if (!inBadStretch) {
            ENG_LOGW("input", "accelerometer reading (%g, %g, %g) g is not finite: dropped", acceleration.x,
                     acceleration.y, acceleration.z);
        }
        inBadStretch = true;
        return;
    }
    // A finite reading ends the stretch: bad, bad, good, bad logs two warnings.
    inBadStretch = false;
    Event event;
    // Listeners get a mutable pointer. A change made by one is seen by those asked after it, but
    // does not reach the caller's reading.
    Acceleration value = acceleration;
    ++dispatching_;
    std::vector<EventListener*>& list = scratchList();
    orderedFor(EventListener::Type::Acceleration, true, list);
    for (EventListener* l : list) {
        if (!l->registered_ || !l->enabled_) continue;
        if (l->node_ && !l->node_->isEntered()) continue;
        auto* listener = static_cast<EventListenerAcceleration*>(l);
        if (!listener->onAcceleration) continue;
        event.setCurrentTarget(l->node_);
        listener->onAcceleration(&value, &event);
        if (event.isStopped()) break;
    }
    endDispatch();
}

}  // namespace eng
