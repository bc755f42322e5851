#pragma once
// One process-wide free list per pooled game-object type (Ball, Line, Candy). Objects are taken
// from the front of the list (the one returned longest ago) and returned to its end, so a run
// recycles its segments and candies instead of creating and destroying them. The pool never lets
// an object be destroyed: every object ever created lives until the process ends. Game thread only.
#include <vector>

#include "engine/base/RefVector.h"
#include "engine/scene/Node.h"

template <typename T>
class Object_Pool {
public:
    // The free list; holds one reference to each object in it. Never destroyed, not even at
    // process exit, so pooled objects are not torn down after the engine they hang on.
    static eng::RefVector<T>& pool;
    // A stateless handle, made on the first getInstance and never freed; the operations work on
    // the static list.
    static Object_Pool* instance;
    // Every object of this type ever created (not owning; never destroyed). The objects live for
    // the process by the reference rule of pushChild; this keeps them reachable too, so one that
    // is in play when the process ends is not mistaken for a leak, and it counts them.
    static std::vector<T*>& everMade;

    static Object_Pool* getInstance() {
        if (!instance) instance = new Object_Pool();
        return instance;
    }

    // The earliest-returned free object (left in the list), or a fresh one (autoreleased).
    T* getAChild() {
        if (!pool.empty()) return pool.front();
        T* fresh = T::create();
        if (fresh) everMade.push_back(fresh);
        return fresh;
    }

    // Takes an object, attaches it to parent at zOrder and drops it from the free list.
    // Null only when a fresh object could not be made.
    T* addAChildFromPool(eng::Node* parent, int zOrder) {
        T* object = getAChild();
        if (!object) return nullptr;
        object->bindToMainClock();
        parent->addChild(object, zOrder);
        pool.eraseObject(object);
        return object;
    }

    // Detaches an object in play and appends it to the free list. An object without a parent is
    // already free (or was never in play) and is left alone, so a second return changes nothing.
    void pushChild(T* object) {
        if (!object || !object->getParent()) return;
        // Keeps the object alive even when the parent and the list held the only references.
        // This reference is deliberately never given back.
        if (object->getReferenceCount() <= 2) object->retain();
        object->removeFromParentAndCleanup(true);
        pool.pushBack(object);
    }

    std::size_t freeCount() const { return pool.size(); }
    std::size_t createdCount() const { return everMade.size(); }

private:
    Object_Pool() = default;
};

template <typename T>
eng::RefVector<T>& Object_Pool<T>::pool = *new eng::RefVector<T>();
template <typename T>
Object_Pool<T>* Object_Pool<T>::instance = nullptr;
template <typename T>
std::vector<T*>& Object_Pool<T>::everMade = *new std::vector<T*>();
