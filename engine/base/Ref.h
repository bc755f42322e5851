#pragma once
// Intrusive reference counting for every engine object that the node tree or a list may share.
// Game thread only: counts are not atomic.
#include <cstdint>
#include <vector>

namespace eng {

class Ref {
public:
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    virtual ~Ref();

    void retain();
    // Drops one reference; the object deletes itself when the count reaches 0.
    void release();
    // Hands one reference to the auto-release pool, which releases it when the current frame ends.
    Ref* autorelease();
    unsigned getReferenceCount() const { return refCount_; }

protected:
    Ref() = default;  // a new object starts with one reference, owned by its creator

private:
    unsigned refCount_ = 1;
};

// Objects handed to autorelease() are released once when the frame ends (Director drains it).
class AutoreleasePool {
public:
    static void add(Ref* object);
    // Releases every pending object; objects autoreleased while draining wait for the next drain.
    static void drain();
    static std::size_t pendingCount();
};

// Two-phase creation used throughout: allocate, init(); on failure delete and return null,
// on success hand back an autoreleased object (the caller attaches or retains it this frame).
template <typename T, typename... Args>
T* createAutoreleased(Args&&... args) {
    T* object = new (std::nothrow) T(static_cast<Args&&>(args)...);
    if (object && object->init()) {
        object->autorelease();
        return object;
    }
    delete object;
    return nullptr;
}

}  // namespace eng
