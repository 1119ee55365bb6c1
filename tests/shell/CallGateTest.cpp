#include "shell/CallGate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/base/Errors.h"

namespace {

// Two threads, each inside the call of one gate, each closing the gate the
// other is inside: neither call can end before the other's close returns. The
// second close to start sees the circle and raises instead of waiting, which
// ends its call and lets the first close return.
TEST(CallGateTest, ClosesThatWouldWaitForEachOtherRaiseInsteadOfHanging) {
    for (int round = 0; round < 50; ++round) {
        CallGate first, second;
        std::atomic<int> inside{0};
        std::atomic<int> raised{0};
        auto crossing = [&](CallGate& own, CallGate& other) {
            own.Pass([&] {
                ++inside;
                while (inside < 2) std::this_thread::yield();
                try {
                    other.Close();
                } catch (const InvalidOperationError&) {
                    ++raised;
                }
            });
        };
        std::thread a(crossing, std::ref(first), std::ref(second));
        std::thread b(crossing, std::ref(second), std::ref(first));
        a.join();
        b.join();
        EXPECT_EQ(raised.load(), 1);
        bool called = false;
        EXPECT_FALSE(first.Pass([&] { called = true; }));
        EXPECT_FALSE(second.Pass([&] { called = true; }));
        EXPECT_FALSE(called) << "both gates are closed, also the one whose close raised";
    }
}

}  // namespace
