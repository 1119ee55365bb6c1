#pragma once

#include <algorithm>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/base/Errors.h"

// A set of listeners that the game registers on the main thread while a host
// thread may be delivering to it.
//
// Each walk reads an immutable snapshot and every change builds a new list
// (copy on write), so a change from another thread can never disturb a walk in
// progress: that walk finishes over the listeners it started with. A change
// made on the walking thread itself, by a listener during its own call, makes
// the walk fail once that listener returns, as the game expects of a set that
// is changed while it is being walked.
template <typename Listener>
class ListenerSet {
public:
    // Each listener is held once; adding one already present changes nothing.
    void Add(Listener* listener) {
        if (listener == nullptr) throw NullArgumentError("call");
        std::lock_guard lock(mutex_);
        if (std::find(items_->begin(), items_->end(), listener) != items_->end()) return;
        auto next = std::make_shared<std::vector<Listener*>>(*items_);
        next->push_back(listener);
        Replace(std::move(next));
    }

    // Removing one that is absent changes nothing.
    void Remove(Listener* listener) {
        std::lock_guard lock(mutex_);
        auto it = std::find(items_->begin(), items_->end(), listener);
        if (it == items_->end()) return;
        auto next = std::make_shared<std::vector<Listener*>>(items_->begin(), it);
        next->insert(next->end(), it + 1, items_->end());
        Replace(std::move(next));
    }

    void Clear() {
        std::lock_guard lock(mutex_);
        if (items_->empty()) return;
        Replace(std::make_shared<std::vector<Listener*>>());
    }

    bool Contains(Listener* listener) const {
        std::lock_guard lock(mutex_);
        return std::find(items_->begin(), items_->end(), listener) != items_->end();
    }

    std::size_t Count() const {
        std::lock_guard lock(mutex_);
        return items_->size();
    }

    // Calls call(listener) for each listener, in the order they were added.
    template <typename Call>
    void Walk(Call&& call) const {
        WalkState state{std::this_thread::get_id()};
        Snapshot snapshot;
        {
            std::lock_guard lock(mutex_);
            snapshot = items_;
            walks_.push_back(&state);
        }
        WalkRegistration registration{*this, state};
        for (Listener* listener : *snapshot) {
            call(*listener);
            // Only this thread marks its own walks, so the flag needs no lock.
            if (state.changed) {
                throw InvalidOperationError("The listener set was changed while it was being walked.");
            }
        }
    }

private:
    using Snapshot = std::shared_ptr<const std::vector<Listener*>>;

    struct WalkState {
        std::thread::id thread;
        bool changed = false;
    };

    struct WalkRegistration {
        const ListenerSet& set;
        WalkState& state;
        WalkRegistration(const ListenerSet& owner, WalkState& walk) : set(owner), state(walk) {}
        WalkRegistration(const WalkRegistration&) = delete;
        WalkRegistration& operator=(const WalkRegistration&) = delete;
        ~WalkRegistration() {
            std::lock_guard lock(set.mutex_);
            auto& walks = set.walks_;
            walks.erase(std::find(walks.begin(), walks.end(), &state));
        }
    };

    // Called with the lock held.
    void Replace(Snapshot next) {
        items_ = std::move(next);
        auto self = std::this_thread::get_id();
        for (WalkState* walk : walks_) {
            if (walk->thread == self) walk->changed = true;
        }
    }

    mutable std::mutex mutex_;
    Snapshot items_ = std::make_shared<const std::vector<Listener*>>();
    mutable std::vector<WalkState*> walks_;
};
