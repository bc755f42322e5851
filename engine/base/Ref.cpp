#include "engine/base/Ref.h"

#include <cassert>

namespace eng {

namespace {
// Objects waiting for the end of the frame, and the batch being released by the current drain.
// Both keep their capacity, so a steady frame rate of autoreleases allocates nothing.
// Both lists live for the whole process and are never destroyed, so objects still pending when
// the process exits stay reachable rather than turning into leaks behind a destroyed static.
std::vector<Ref*>& pendingList() {
    static std::vector<Ref*>& list = *new std::vector<Ref*>();
    return list;
}
std::vector<Ref*>& drainingList() {
    static std::vector<Ref*>& list = *new std::vector<Ref*>();
    return list;
}
bool g_draining = false;
}  // namespace

Ref::~Ref() = default;

void Ref::retain() {
    assert(refCount_ > 0 && "retain of a dead object");
    ++refCount_;
}

void Ref::release() {
    assert(refCount_ > 0 && "release of a dead object");
    if (--refCount_ == 0) delete this;
}

Ref* Ref::autorelease() {
    AutoreleasePool::add(this);
    return this;
}

void AutoreleasePool::add(Ref* object) {
    if (object) pendingList().push_back(object);
}

void AutoreleasePool::drain() {
    if (g_draining) return;  // a destructor that drains again would release the batch twice
    g_draining = true;
    std::vector<Ref*>& batch = drainingList();
    batch.swap(pendingList());
    // Objects autoreleased by the destructors below land in the (now empty) pending list and wait
    // for the next drain.
    for (Ref* object : batch) object->release();
    batch.clear();
    g_draining = false;
}

std::size_t AutoreleasePool::pendingCount() { return pendingList().size(); }

}  // namespace eng
