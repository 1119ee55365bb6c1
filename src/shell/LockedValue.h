#pragma once

#include <mutex>
#include <utility>

// One stored value that one thread may write while another reads it. Readers
// get a copy, so a value is never seen half written.
template <typename T>
class LockedValue {
public:
    LockedValue() = default;
    explicit LockedValue(T value) : value_(std::move(value)) {}
    LockedValue(const LockedValue&) = delete;
    LockedValue& operator=(const LockedValue&) = delete;

    T Get() const {
        std::lock_guard lock(mutex_);
        return value_;
    }

    void Set(T value) {
        {
            std::lock_guard lock(mutex_);
            std::swap(value_, value);
        }
        // the old value is released here, outside the lock
    }

    operator T() const { return Get(); }
    LockedValue& operator=(T value) {
        Set(std::move(value));
        return *this;
    }

private:
    mutable std::mutex mutex_;
    T value_{};
};
