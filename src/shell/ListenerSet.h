#pragma once

#include <algorithm>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/base/Errors.h"
#include "shell/CallGate.h"

// A set of listeners that the game registers on the main thread while a host
// thread may be delivering to it.
//
// Each walk reads an immutable snapshot and every change builds a new list
// (copy on write), so a change from another thread never disturbs the walk's
// order or makes it fail: the walk goes on over the listeners it started
// with, except that each listener stands behind a gate of its own. Removing a
// listener (or clearing the set) closes its gate and waits for a call of it
// still running on another thread; once Remove has returned, the listener is
// never called again and its owner may free it.
//
// A change made on the walking thread itself, by a listener during its own
// call, makes the walk fail once that listener returns, as the game expects
// of a set that is changed while it is being walked. That change never waits
// for the walk it is made from.
template <typename Listener>
class ListenerSet {
public:
    // Each listener is held once; adding one already present changes nothing.
    void Add(Listener* listener) {
        if (listener == nullptr) throw NullArgumentError("call");
        std::lock_guard lock(mutex_);
        if (Find(*items_, listener) != items_->end()) return;
        auto next = std::make_shared<Entries>(*items_);
        next->push_back(Entry{listener, std::make_shared<CallGate>()});
        Replace(std::move(next));
    }

    // Removing one that is absent changes nothing.
    void Remove(Listener* listener) {
        std::shared_ptr<CallGate> gate;
        {
            std::lock_guard lock(mutex_);
            auto it = Find(*items_, listener);
            if (it == items_->end()) return;
            gate = it->gate;
            auto next = std::make_shared<Entries>(items_->begin(), it);
            next->insert(next->end(), it + 1, items_->end());
            Replace(std::move(next));
        }
        gate->Close();
    }

    void Clear() {
        Snapshot old;
        {
            std::lock_guard lock(mutex_);
            if (items_->empty()) return;
            old = items_;
            Replace(std::make_shared<Entries>());
        }
        // Every gate closes even when waiting for one fails.
        std::exception_ptr failure;
        for (const Entry& entry : *old) {
            try {
                entry.gate->Close();
            } catch (...) {
                if (!failure) failure = std::current_exception();
            }
        }
        if (failure) std::rethrow_exception(failure);
    }

    bool Contains(Listener* listener) const {
        std::lock_guard lock(mutex_);
        return Find(*items_, listener) != items_->end();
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
        for (const Entry& entry : *snapshot) {
            entry.gate->Pass([&] { call(*entry.listener); });
            // Only this thread marks its own walks, so the flag needs no lock.
            if (state.changed) {
                throw InvalidOperationError("The listener set was changed while it was being walked.");
            }
        }
    }

private:
    struct Entry {
        Listener* listener;
        std::shared_ptr<CallGate> gate;
    };
    using Entries = std::vector<Entry>;
    using Snapshot = std::shared_ptr<const Entries>;

    static typename Entries::const_iterator Find(const Entries& entries, Listener* listener) {
        return std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.listener == listener; });
    }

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
    Snapshot items_ = std::make_shared<const Entries>();
    mutable std::vector<WalkState*> walks_;
};
