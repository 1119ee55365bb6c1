// Removals that meet a listener already gone from the set: each must still
// wait for a call of it running on another thread, because its owner frees
// it as soon as the removal returns. Under AddressSanitizer a call of a freed
// listener is reported; without it the listener's "returned" flag, read right
// after the removal, shows a removal that came back too early.
#include "shell/ListenerSet.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "platform/base/Errors.h"

namespace {

struct IProbe {
    virtual ~IProbe() = default;
    virtual void Hear() = 0;
};

using Set = ListenerSet<IProbe>;

// A listener that stays inside its call until released, then lingers a
// little, so a removal that does not wait for it returns before it does.
struct Lingering : IProbe {
    std::function<void()> during = [] {};
    std::atomic<bool> inside{false};
    std::atomic<bool> release{false};
    std::atomic<bool> returned{false};
    void Hear() override {
        inside = true;
        during();
        while (!release) std::this_thread::yield();
        for (int i = 0; i < 200; ++i) std::this_thread::yield();
        returned = true;
    }
};

void AwaitTrue(const std::atomic<bool>& flag) {
    while (!flag) std::this_thread::yield();
}

// A walk on a thread of its own; a change the listeners make on it fails it,
// as a change during a walk does.
std::thread Walking(Set& set) {
    return std::thread([&set] {
        try {
            set.Walk([](IProbe& probe) { probe.Hear(); });
        } catch (const InvalidOperationError&) {
        }
    });
}

constexpr int kRounds = 200;

TEST(ListenerSetTest, AnOwnersRemovalWaitsForAListenerThatRemovedItselfDuringItsCall) {
    for (int round = 0; round < kRounds; ++round) {
        Set set;
        auto* listener = new Lingering;
        listener->during = [&] { set.Remove(listener); };  // never waits for its own call
        set.Add(listener);
        std::thread host = Walking(set);
        AwaitTrue(listener->inside);
        while (set.Contains(listener)) std::this_thread::yield();
        listener->release = true;
        set.Remove(listener);
        EXPECT_TRUE(listener->returned) << "round " << round;
        delete listener;
        host.join();
    }
}

TEST(ListenerSetTest, BothOfTwoRemovalsOfOneListenerWaitForItsCall) {
    for (int round = 0; round < kRounds; ++round) {
        Set set;
        auto* listener = new Lingering;
        set.Add(listener);
        std::thread host = Walking(set);
        AwaitTrue(listener->inside);
        std::atomic<int> removing{0};
        std::atomic<int> early{0};
        std::vector<std::thread> owners;
        for (int i = 0; i < 2; ++i) {
            owners.emplace_back([&] {
                if (++removing == 2) listener->release = true;
                set.Remove(listener);
                if (!listener->returned) ++early;
            });
        }
        for (auto& owner : owners) owner.join();
        EXPECT_EQ(early.load(), 0) << "round " << round;
        delete listener;
        host.join();
    }
}

// Counts the calls it gets once its owner has retired it, which is when the
// owner would free it.
struct Retired : IProbe {
    std::atomic<bool> retired{false};
    std::atomic<int> late{0};
    void Hear() override {
        if (retired) ++late;
    }
};

// A walk is inside the first listener while the set is cleared; the second,
// already out of the set, is removed by its owner meanwhile. The walk must
// pass it by.
TEST(ListenerSetTest, ARemovalDuringAClearThatWaitsKeepsTheWalkFromTheRemovedListener) {
    for (int round = 0; round < kRounds; ++round) {
        Set set;
        Lingering first;
        Retired second;
        set.Add(&first);
        set.Add(&second);
        std::thread host = Walking(set);
        AwaitTrue(first.inside);
        std::thread clearing([&] { set.Clear(); });
        while (set.Contains(&second)) std::this_thread::yield();
        set.Remove(&second);
        second.retired = true;
        first.release = true;
        clearing.join();
        EXPECT_TRUE(first.returned) << "the clear waited for the call in progress";
        host.join();
        EXPECT_EQ(second.late.load(), 0) << "round " << round;
    }
}

// Two threads, each inside a listener of one set, each removing the listener
// the other is in from the other set: the second to wait sees the circle and
// raises, which ends its call and lets the first removal return.
TEST(ListenerSetTest, RemovalsThatWouldWaitForEachOtherRaiseInsteadOfHanging) {
    for (int round = 0; round < 50; ++round) {
        Set one, other;
        Lingering inOne, inOther;
        std::atomic<int> inside{0};
        std::atomic<int> raised{0};
        const auto crossing = [&](Set& set, Lingering& removed) {
            return [&] {
                if (++inside == 2) {
                    inOne.release = true;
                    inOther.release = true;
                }
                while (inside < 2) std::this_thread::yield();
                try {
                    set.Remove(&removed);
                } catch (const InvalidOperationError&) {
                    ++raised;
                    throw;
                }
            };
        };
        inOne.during = crossing(other, inOther);
        inOther.during = crossing(one, inOne);
        one.Add(&inOne);
        other.Add(&inOther);
        std::thread a = Walking(one);
        std::thread b = Walking(other);
        a.join();
        b.join();
        EXPECT_EQ(raised.load(), 1);
        EXPECT_FALSE(one.Contains(&inOne));
        EXPECT_FALSE(other.Contains(&inOther));
    }
}

}  // namespace
