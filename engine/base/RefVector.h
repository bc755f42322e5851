/*
 * Keeps a vector of raw pointers in step with their reference counts: whatever fills a slot
 * retains the object, and whatever drops a slot releases it. Removal takes the pointer out of the
 * vector before releasing it, because the release may delete the object and run a destructor that
 * comes back to this list. Moves and swaps pass slots on with their references, so those counts do
 * not change.
 */
#pragma once
// An ordered list that holds one reference to each element (a "retaining list").
// Game thread only.
#include <algorithm>
#include <cstddef>
#include <vector>

#include "engine/base/Ref.h"

namespace eng {

template <typename T>
class RefVector {
public:
    RefVector() = default;
    RefVector(const RefVector& other) : items_(other.items_) { retainAll(); }
    RefVector& operator=(const RefVector& other) {
        if (this != &other) {
            // The copy retains the new elements before it releases the old ones on leaving this
            // block, so an object in both lists never reaches zero in between.
            RefVector copy(other);
            swap(copy);
        }
        return *this;
    }
    RefVector(RefVector&& other) noexcept : items_(std::move(other.items_)) { other.items_.clear(); }
    RefVector& operator=(RefVector&& other) noexcept {
        if (this != &other) {
            clear();
            items_ = std::move(other.items_);
            other.items_.clear();
        }
        return *this;
    }
    ~RefVector() { clear(); }

    void reserve(std::size_t n) { items_.reserve(n); }
    void pushBack(T* object) {
        if (!object) return;
        object->retain();
        items_.push_back(object);
    }
    void insert(std::size_t index, T* object) {
        if (!object) return;
        object->retain();
        // index may equal size(), which appends; a larger one is undefined behaviour.
        items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(index), object);
    }
    // Removes the first occurrence of object (if any) and releases it. Returns whether it was found.
    bool eraseObject(T* object) {
        auto it = std::find(items_.begin(), items_.end(), object);
        if (it == items_.end()) return false;
        items_.erase(it);
        object->release();
        return true;
    }
    void erase(std::size_t index) {
        T* object = items_[index];
        items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
        object->release();
    }
    void popBack() {
        T* object = items_.back();
        items_.pop_back();
        object->release();
    }
    void clear() {
        std::vector<T*> old;
        // Emptied first, so a destructor run by a release below finds an empty list and cannot
        // disturb this loop.
        old.swap(items_);
        for (T* object : old) object->release();
    }
    bool contains(const T* object) const {
        return std::find(items_.begin(), items_.end(), object) != items_.end();
    }
    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    T* at(std::size_t index) const { return items_.at(index); }
    T* operator[](std::size_t index) const { return items_[index]; }
    T* front() const { return items_.front(); }
    T* back() const { return items_.back(); }
    typename std::vector<T*>::const_iterator begin() const { return items_.begin(); }
    typename std::vector<T*>::const_iterator end() const { return items_.end(); }
    const std::vector<T*>& raw() const { return items_; }
    void swap(RefVector& other) { items_.swap(other.items_); }

private:
    void retainAll() {
        for (T* object : items_) object->retain();
    }
    // One reference per slot, so an object listed twice is retained twice. Null is refused on
    // entry, which lets the loops call through each pointer unchecked.
    std::vector<T*> items_;
};

}  // namespace eng
