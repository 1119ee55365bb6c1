#pragma once

#include <deque>
#include <mutex>
#include <optional>
#include <utility>

// The one queue shared between threads: many producers, many consumers, no
// blocking wait. A mutex is enough here; every user moves a few items a frame.
template <typename T>
class ConcurrentQueue {
public:
    void Enqueue(T item) {
        std::lock_guard lock(mutex_);
        items_.push_back(std::move(item));
    }

    std::optional<T> TryDequeue() {
        std::lock_guard lock(mutex_);
        if (items_.empty()) return std::nullopt;
        T item = std::move(items_.front());
        items_.pop_front();
        return item;
    }

    bool Empty() const {
        std::lock_guard lock(mutex_);
        return items_.empty();
    }

    std::size_t Count() const {
        std::lock_guard lock(mutex_);
        return items_.size();
    }

    void Clear() {
        std::deque<T> dropped;
        {
            std::lock_guard lock(mutex_);
            dropped.swap(items_);
        }
        // dropped items are destroyed outside the lock
    }

private:
    mutable std::mutex mutex_;
    std::deque<T> items_;
};
