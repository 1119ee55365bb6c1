#pragma once

#include "platform/base/Errors.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace MOBA {

// Growable array list of the battle logic. Its buffer is shared: ToArray hands
// out the buffer itself, so the array and the list see each other's writes
// until the next growth replaces the list's buffer. Slots between the count
// and the capacity keep whatever was last stored there (Clear leaves them).
//
// The element type needs a default value, copies and ==.
template <class T>
class TList {
public:
    // Greater than 0 when left belongs after right.
    using CompareFunc = std::function<int32_t(T left, T right)>;
    // The buffer as handed out; empty when there is none.
    using Array = std::shared_ptr<std::vector<T>>;

    class Enumerator;

    TList() = default;
    // Held by reference: a copy would silently share the buffer.
    TList(const TList&) = delete;
    TList& operator=(const TList&) = delete;

    // Reads or writes a buffer slot. The index is held against the capacity,
    // not the count: a slot past the count is a stale one.
    T& operator[](int32_t i) { return Slot(i); }
    const T& operator[](int32_t i) const { return const_cast<TList*>(this)->Slot(i); }

    int32_t Size() const noexcept { return size; }
    int32_t Count() const noexcept { return size; }

    void Add(T item) {
        if (!buffer || size == Capacity()) AllocateMore();
        (*buffer)[static_cast<std::size_t>(size)] = std::move(item);
        ++size;
    }

    // An index outside 0..count-1 appends.
    void Insert(int32_t index, T item) {
        if (!buffer || size == Capacity()) AllocateMore();
        std::vector<T>& b = *buffer;
        if (index >= 0 && index < size) {
            for (int32_t j = size; j > index; --j) b[Idx(j)] = std::move(b[Idx(j - 1)]);
            b[Idx(index)] = std::move(item);
            ++size;
        } else {
            b[Idx(size)] = std::move(item);
            ++size;
        }
    }

    bool Contains(const T& item) const { return IndexOf(item) >= 0; }

    int32_t IndexOf(const T& item) const {
        if (!buffer || size == 0) return -1;
        const std::vector<T>& b = *buffer;
        for (int32_t i = 0; i < size; ++i) {
            if (b[Idx(i)] == item) return i;
        }
        return -1;
    }

    bool Remove(const T& item) {
        if (!buffer) return false;
        const int32_t i = IndexOf(item);
        if (i < 0) return false;
        RemoveSlot(i);
        return true;
    }

    void RemoveAt(int32_t index) {
        if (index < 0 || !buffer || index >= size) return;
        RemoveSlot(index);
    }

    // The default value when the list is empty.
    T Pop() {
        if (!buffer || size == 0) return T{};
        --size;
        T& slot = (*buffer)[Idx(size)];
        T top = std::move(slot);
        slot = T{};
        return top;
    }

    // Keeps the buffer and its elements.
    void Clear() noexcept { size = 0; }

    void Release() noexcept {
        size = 0;
        buffer.reset();
    }

    // Trims the buffer to the count and returns it, not a copy; empty for an
    // empty list (which is then left without a buffer).
    Array ToArray() {
        Trim();
        return buffer;
    }

    // Stable in-place bubble sort. A pass that swaps is followed by one that
    // starts one before the last comparison that preceded its first swap
    // (the prefix up to there is known to be in order). Only neighbours are compared, left first, on
    // copies. A consistent comparer needs at most count passes; passes stop
    // there, so a comparer that orders some pair both ways cannot hang the
    // caller (the order it leaves is then unspecified).
    void Sort(const CompareFunc& comparer) {
        const int32_t last = size - 1;
        int32_t start = 0;
        if (start < last && !comparer) throw NullReferenceError("The list was sorted without a comparer.");
        for (int32_t pass = 0; start < last && pass < size; ++pass) {
            std::vector<T>& b = *buffer;
            bool changed = false;
            for (int32_t i = start; i < last; ++i) {
                if (comparer(b[Idx(i)], b[Idx(i + 1)]) > 0) {
                    std::swap(b[Idx(i)], b[Idx(i + 1)]);
                    changed = true;
                } else if (!changed) {
                    start = i == 0 ? 0 : i - 1;
                }
            }
            if (!changed) return;
        }
    }

    Enumerator GetEnumerator() const { return Enumerator(*this); }

    // A lazy walk: each step reads the count and the buffer anew, so elements
    // added during the walk are visited and Clear or Release ends it.
    class Enumerator {
    public:
        explicit Enumerator(const TList& list) noexcept : list_(&list) {}

        bool MoveNext() {
            if (ended_) return false;
            if (!started_) {
                started_ = true;
                if (!list_->buffer) {
                    ended_ = true;
                    return false;
                }
            }
            if (index_ >= list_->size) {
                ended_ = true;
                return false;
            }
            current_ = (*list_->buffer)[Idx(index_)];
            ++index_;
            return true;
        }

        const T& Current() const noexcept { return current_; }

        void Dispose() noexcept {}

        [[noreturn]] void Reset() { throw InvalidOperationError("Reset is not available on a list enumerator."); }

    private:
        const TList* list_;
        int32_t index_ = 0;
        bool started_ = false;
        bool ended_ = false;
        T current_{};
    };

    // Range-for over the same lazy walk; the end is a sentinel, so walking
    // allocates nothing.
    class iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = const T*;
        using reference = const T&;

        explicit iterator(const TList& list) : e_(list) { Step(); }

        reference operator*() const noexcept { return e_.Current(); }
        pointer operator->() const noexcept { return &e_.Current(); }
        iterator& operator++() {
            Step();
            return *this;
        }
        void operator++(int) { Step(); }
        friend bool operator==(const iterator& it, std::default_sentinel_t) noexcept { return it.done_; }

    private:
        void Step() { done_ = !e_.MoveNext(); }
        Enumerator e_;
        bool done_ = false;
    };

    iterator begin() const { return iterator(*this); }
    std::default_sentinel_t end() const noexcept { return std::default_sentinel; }

private:
    static std::size_t Idx(int32_t i) noexcept { return static_cast<std::size_t>(i); }

    int32_t Capacity() const noexcept { return buffer ? static_cast<int32_t>(buffer->size()) : 0; }

    T& Slot(int32_t i) {
        if (!buffer) throw OutOfRangeError("The list has no buffer.");
        if (i < 0 || i >= Capacity())
            throw OutOfRangeError("Index " + std::to_string(i) + " is outside the list's buffer.");
        return (*buffer)[Idx(i)];
    }

    void RemoveSlot(int32_t index) {
        std::vector<T>& b = *buffer;
        --size;
        b[Idx(index)] = T{};
        for (int32_t j = index; j < size; ++j) b[Idx(j)] = std::move(b[Idx(j + 1)]);
        b[Idx(size)] = T{};
    }

    // The whole old buffer moves over, stale slots included, unless the list
    // is empty.
    void AllocateMore() {
        const int32_t old = Capacity();
        const int32_t grown = old > 16 ? old * 2 : 32;
        auto next = std::make_shared<std::vector<T>>(Idx(grown));
        if (buffer && size > 0) std::copy(buffer->begin(), buffer->end(), next->begin());
        buffer = std::move(next);
    }

    void Trim() {
        if (size <= 0) {
            buffer.reset();
        } else if (size < Capacity()) {
            auto exact = std::make_shared<std::vector<T>>(buffer->begin(), buffer->begin() + size);
            buffer = std::move(exact);
        }
    }

    Array buffer;
    int32_t size = 0;
};

}  // namespace MOBA
