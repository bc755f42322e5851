#pragma once
// Input events and the dispatcher. Listeners registered with a node are ordered by the node tree
// (a node drawn above is asked first) and only hear events while their node is in the running
// scene (entered). Order of asking: fixed priorities below 0 (lowest first), then scene-graph
// listeners (reverse drawing order of the running scene's tree; listeners of one node in order of
// registration), then fixed priorities of 0 and above. Listeners added during a dispatch hear
// the next event; removed ones are skipped at once. Game thread only.
#include <functional>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"

namespace eng {

class Node;

// Key codes of the engine. The back key is 6; the desktop's Escape and Backspace report it too.
enum class KeyCode : int {
    None = 0,
    Back = 6,
    Enter = 7,
    Space = 8,
    Left = 10,
    Right = 11,
    Up = 12,
    Down = 13,
    Menu = 15,
    Other = 99,
};

class Touch {
public:
    int getId() const { return id_; }
    // Canvas points.
    Vec2 getLocation() const { return location_; }
    Vec2 getPreviousLocation() const { return previous_; }
    Vec2 getStartLocation() const { return start_; }
    // Engine-internal: set by the dispatcher's callers.
    void setTouchInfo(int id, Vec2 location) { id_ = id; previous_ = location_; location_ = location; }
    void begin(int id, Vec2 location) { id_ = id; start_ = previous_ = location_ = location; }

private:
    int id_ = 0;
    Vec2 location_, previous_, start_;
};

struct Acceleration {
    double x = 0, y = 0, z = 0;  // in units of g
    double timestamp = 0;        // seconds
};

class Event {
public:
    // A listener may stop the event from reaching further listeners.
    void stopPropagation() { stopped_ = true; }
    bool isStopped() const { return stopped_; }
    Node* getCurrentTarget() const { return target_; }
    void setCurrentTarget(Node* n) { target_ = n; }

private:
    bool stopped_ = false;
    Node* target_ = nullptr;
};

class EventListener : public Ref {
public:
    enum class Type { TouchOneByOne, Keyboard, Acceleration };
    Type getType() const { return type_; }
    Node* getNode() const { return node_; }  // null for fixed-priority listeners
    bool isRegistered() const { return registered_; }
    void setEnabled(bool on) { enabled_ = on; }
    bool isEnabled() const { return enabled_; }

protected:
    explicit EventListener(Type type) : type_(type) {}

private:
    friend class EventDispatcher;
    Type type_;
    Node* node_ = nullptr;
    int fixedPriority_ = 0;
    bool registered_ = false;
    bool enabled_ = true;
    unsigned order_ = 0;
};

// One touch at a time: a listener that returns true from onTouchBegan claims that touch, and its
// moves, end and cancel go to that listener alone. With swallowing on, a claimed touch reaches no
// listener after this one.
class EventListenerTouchOneByOne : public EventListener {
public:
    static EventListenerTouchOneByOne* create();
    void setSwallowTouches(bool on) { swallow_ = on; }
    bool isSwallowTouches() const { return swallow_; }
    std::function<bool(Touch*, Event*)> onTouchBegan;
    std::function<void(Touch*, Event*)> onTouchMoved;
    std::function<void(Touch*, Event*)> onTouchEnded;
    std::function<void(Touch*, Event*)> onTouchCancelled;
    std::set<int> claimedTouches;  // ids currently claimed by this listener

    EventListenerTouchOneByOne() : EventListener(Type::TouchOneByOne) {}

private:
    bool swallow_ = false;
};

class EventListenerKeyboard : public EventListener {
public:
    static EventListenerKeyboard* create();
    std::function<void(KeyCode, Event*)> onKeyPressed;
    std::function<void(KeyCode, Event*)> onKeyReleased;
    EventListenerKeyboard() : EventListener(Type::Keyboard) {}
};

class EventListenerAcceleration : public EventListener {
public:
    static EventListenerAcceleration* create(std::function<void(Acceleration*, Event*)> callback);
    std::function<void(Acceleration*, Event*)> onAcceleration;
    EventListenerAcceleration() : EventListener(Type::Acceleration) {}
};

class EventDispatcher {
public:
    EventDispatcher();
    ~EventDispatcher();
    // The listener is retained until removed.
    void addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node);
    // Fixed-priority listeners: negative priorities before scene-graph listeners, positive after.
    void addEventListenerWithFixedPriority(EventListener* listener, int priority);
    void removeEventListener(EventListener* listener);
    // Every listener registered with this node (not those of its children).
    void removeEventListenersForTarget(Node* node);
    void removeAllEventListeners();
    std::size_t listenerCount() const;

    enum class TouchPhase { Began, Moved, Ended, Cancelled };
    // location in canvas points.
    void dispatchTouch(TouchPhase phase, int touchId, const Vec2& location);
    void dispatchKey(KeyCode code, bool pressed);
    void dispatchAcceleration(const Acceleration& acceleration);
    // While disabled nothing is dispatched.
    void setEnabled(bool on) { enabled_ = on; }
    bool isEnabled() const { return enabled_; }

private:
    struct TouchState;
    std::vector<EventListener*> listeners_;  // retained; unregistered ones wait for purgeRemoved
    // The touches under way by id, so each dispatch finds its touch in constant time however many
    // never ended. An ended touch's node waits in spareTouches_ for the next one to begin, so
    // touches allocate nothing in steady state.
    using TouchMap = std::unordered_map<int, std::unique_ptr<TouchState>>;
    TouchMap touches_;
    std::vector<TouchMap::node_type> spareTouches_;
    // One ordered list per dispatch depth (a listener may dispatch again), kept for reuse so a
    // dispatch allocates nothing in steady state.
    std::vector<std::unique_ptr<std::vector<EventListener*>>> scratch_;
    std::vector<EventListener*> candidates_;  // scratch of orderedFor
    std::vector<Node*> walk_;                 // scratch of orderedFor
    unsigned nextOrder_ = 1;
    int dispatching_ = 0;
    bool enabled_ = true;
    bool hasRemoved_ = false;
    // Listeners of the type in the order they are asked. Scene-graph listeners come from a walk
    // of the running scene; withUnreached adds entered nodes' listeners the walk did not reach
    // (keyboard and acceleration, not touches).
    void orderedFor(EventListener::Type type, bool withUnreached, std::vector<EventListener*>& out);
    std::vector<EventListener*>& scratchList();
    void endDispatch();
    void purgeRemoved();
    Touch* touchFor(int id, bool create);
    TouchState* stateFor(int id);
    void forgetTouch(int id);
};

}  // namespace eng
