#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/base/Errors.h"
#include "shell/CallGate.h"

// A set of listeners that the game registers on the main thread while a host
// thread may be delivering to it.
//
// Each walk reads an immutable snapshot and every change builds a new list
// (copy on write), so a change from another thread never disturbs the walk's
// order or makes it fail: the walk goes on over the listeners it started
// with, except that it skips a listener that has been removed meanwhile.
// Removing a listener (or clearing the set) waits for a call of it still
// running on another thread; once Remove has returned, the listener is never
// called again and its owner may free it. That holds also when the listener
// had already left the set (another thread removed it, or it removed itself
// during its own call): a Remove looks at every snapshot a walk still holds.
//
// A change made on the walking thread itself, by a listener during its own
// call, makes the walk fail once that listener returns, as the game expects
// of a set that is changed while it is being walked. That change never waits
// for the walk it is made from.
//
// A walk takes the set's own lock once, to claim a record of its own and read
// the snapshot, and then, for each listener, shows in its record which one it
// calls (one atomic exchange) and looks whether that one was removed; a
// removal marks the listener first and then reads the records. Nothing shared
// between sets, nor any count per listener, stands on that path.
template <typename Listener>
class ListenerSet {
public:
    ListenerSet() = default;
    ListenerSet(const ListenerSet&) = delete;
    ListenerSet& operator=(const ListenerSet&) = delete;
    ~ListenerSet() {
        for (Record* record = records_.load(std::memory_order_acquire); record != nullptr;) {
            delete std::exchange(record, record->next);
        }
    }

    // Each listener is held once; adding one already present changes nothing.
    void Add(Listener* listener) {
        if (listener == nullptr) throw NullArgumentError("call");
        std::lock_guard lock(mutex_);
        if (Find(*items_, listener) != items_->end()) return;
        auto next = std::make_shared<Entries>(*items_);
        next->push_back(Entry{listener, std::make_shared<Callee>()});
        Replace(std::move(next));
    }

    // Removing one that is absent changes nothing, but still waits for a
    // call of it in progress on another thread.
    void Remove(Listener* listener) {
        std::vector<std::shared_ptr<Callee>> callees;
        {
            std::lock_guard lock(mutex_);
            auto it = Find(*items_, listener);
            if (it != items_->end()) {
                it->callee->removed.store(true, std::memory_order_seq_cst);
                auto next = std::make_shared<Entries>(items_->begin(), it);
                next->insert(next->end(), it + 1, items_->end());
                Replace(std::move(next));
            }
            callees = StillWalked(listener);
        }
        WaitOut(callees);
    }

    void Clear() {
        std::vector<std::shared_ptr<Callee>> callees;
        {
            std::lock_guard lock(mutex_);
            if (items_->empty()) return;
            for (const Entry& entry : *items_) {
                entry.callee->removed.store(true, std::memory_order_seq_cst);
                callees.push_back(entry.callee);
            }
            Replace(std::make_shared<Entries>());
        }
        WaitOut(callees);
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
        WalkInProgress walk{*this};
        const Entries& entries = *walk.snapshot;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const Entry& entry = entries[i];
            // Shown before the mark is read, and the mark set before a removal
            // reads the records: one of the two sees the other. The first is
            // shown under the set's lock, which does as much.
            if (i > 0) {
                walk.record.inside.exchange(entry.callee.get(), std::memory_order_seq_cst);
                if (waiting_.load(std::memory_order_seq_cst) != 0) CallGate::WakeWaiters();
            }
            if (entry.callee->removed.load(std::memory_order_seq_cst)) continue;
            walk.Enter(entry.callee.get());
            call(*entry.listener);
            walk.Leave();
            if (walk.disturbed) {
                throw InvalidOperationError("The listener set was changed while it was being walked.");
            }
        }
    }

private:
    // One listener's place in the set, shared by every snapshot it is in.
    struct Callee {
        std::atomic<bool> removed{false};
    };
    struct Entry {
        Listener* listener;
        std::shared_ptr<Callee> callee;
    };
    using Entries = std::vector<Entry>;
    using Snapshot = std::shared_ptr<const Entries>;

    // What one walk in progress shows. Records are made as walks need them,
    // one per walk at a time, and kept (linked, never unlinked) until the set
    // goes, so a removal reads them without the set's lock.
    struct alignas(64) Record {
        // The callee the walk calls, or is about to look at; none between walks.
        std::atomic<const Callee*> inside{nullptr};
        // Claimed and released by one walk; claimed under the set's lock.
        std::atomic<bool> busy{false};
        // Written under the set's lock when claimed, read under it.
        const Entries* snapshot = nullptr;
        Record* next = nullptr;
    };

    // A walk on this thread's chain of callers, with its record and snapshot.
    struct WalkInProgress : CallGate::Caller {
        const ListenerSet& set;
        Record& record;
        const Entries* snapshot;
        explicit WalkInProgress(const ListenerSet& walked)
            : CallGate::Caller(&walked), set(walked), record(walked.Claim()), snapshot(record.snapshot) {}
        WalkInProgress(const WalkInProgress&) = delete;
        WalkInProgress& operator=(const WalkInProgress&) = delete;
        ~WalkInProgress() {
            record.inside.exchange(nullptr, std::memory_order_seq_cst);
            if (set.waiting_.load(std::memory_order_seq_cst) != 0) CallGate::WakeWaiters();
            record.busy.store(false, std::memory_order_release);
        }
    };

    static typename Entries::const_iterator Find(const Entries& entries, Listener* listener) {
        return std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.listener == listener; });
    }

    Record& Claim() const {
        std::lock_guard lock(mutex_);
        Record* free = records_.load(std::memory_order_relaxed);
        while (free != nullptr && free->busy.load(std::memory_order_acquire)) free = free->next;
        if (free == nullptr) {
            free = new Record();
            free->next = records_.load(std::memory_order_relaxed);
            records_.store(free, std::memory_order_release);
        }
        free->busy.store(true, std::memory_order_relaxed);
        free->snapshot = items_.get();
        free->inside.store(items_->empty() ? nullptr : items_->front().callee.get(), std::memory_order_relaxed);
        return *free;
    }

    // Whether a walk still reads entries. Called with the lock held.
    bool Walked(const Entries* entries) const {
        for (Record* r = records_.load(std::memory_order_relaxed); r != nullptr; r = r->next) {
            if (r->busy.load(std::memory_order_acquire) && r->snapshot == entries) return true;
        }
        return false;
    }

    // Called with the lock held.
    void Replace(Snapshot next) {
        Snapshot old = std::exchange(items_, std::move(next));
        std::erase_if(walked_, [&](const Snapshot& s) { return !Walked(s.get()); });
        if (Walked(old.get())) walked_.push_back(std::move(old));
        for (auto* caller = CallGate::Caller::InnermostOnThisThread(); caller != nullptr; caller = caller->Outer()) {
            if (caller->Walked() == this) static_cast<WalkInProgress*>(caller)->disturbed = true;
        }
    }

    // The callees of listener in the snapshots that walks still hold but the
    // set has left behind. Called with the lock held.
    std::vector<std::shared_ptr<Callee>> StillWalked(Listener* listener) const {
        std::vector<std::shared_ptr<Callee>> callees;
        for (const Snapshot& snapshot : walked_) {
            auto it = Find(*snapshot, listener);
            if (it != snapshot->end() && std::find(callees.begin(), callees.end(), it->callee) == callees.end()) {
                callees.push_back(it->callee);
            }
        }
        return callees;
    }

    // Waits until no walk on another thread is in a call of these callees,
    // which are all marked removed, so no walk begins one any more.
    void WaitOut(const std::vector<std::shared_ptr<Callee>>& callees) {
        if (callees.empty()) return;
        std::vector<const Record*> own;
        for (auto* caller = CallGate::Caller::InnermostOnThisThread(); caller != nullptr; caller = caller->Outer()) {
            if (caller->Walked() == this) own.push_back(&static_cast<WalkInProgress*>(caller)->record);
        }
        waiting_.fetch_add(1, std::memory_order_seq_cst);
        struct Announcement {
            std::atomic<std::uint32_t>& waiting;
            ~Announcement() { waiting.fetch_sub(1, std::memory_order_relaxed); }
        } announcement{waiting_};
        for (const auto& callee : callees) {
            const auto inside = [&] {
                for (Record* r = records_.load(std::memory_order_acquire); r != nullptr; r = r->next) {
                    if (r->inside.load(std::memory_order_seq_cst) != callee.get()) continue;
                    if (std::find(own.begin(), own.end(), r) == own.end()) return true;
                }
                return false;
            };
            if (inside()) CallGate::WaitOut(callee.get(), inside);
        }
    }

    mutable std::mutex mutex_;
    Snapshot items_ = std::make_shared<const Entries>();
    // Snapshots the set has replaced that walks still hold.
    std::vector<Snapshot> walked_;
    mutable std::atomic<Record*> records_{nullptr};
    // Removals waiting for a walk to leave a call.
    mutable std::atomic<std::uint32_t> waiting_{0};
};
