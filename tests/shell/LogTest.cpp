#include "shell/Log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/base/Errors.h"
#include "tests/shell/PlatformLog.h"

using Velmora::Log;
using testfiles::PlatformLine;
using testfiles::PlatformLogCapture;

namespace {

class LogTest : public ::testing::Test {
protected:
    // The lambdas from RecordHooks hold `this`, so a hook left set would write into a destroyed
    // fixture when the next test logs.
    void TearDown() override {
        Log::onDebug = nullptr;
        Log::onWarning = nullptr;
        Log::onError = nullptr;
    }

    // Sets all three hooks to write what they receive into `calls`.
    void RecordHooks() {
        Log::onDebug = [this](const std::string& data, bool bLogFile) {
            calls.push_back("debug:" + data + (bLogFile ? ":true" : ":false"));
        };
        Log::onWarning = [this](const std::string& data) { calls.push_back("warning:" + data); };
        Log::onError = [this](const std::string& data) { calls.push_back("error:" + data); };
    }

    PlatformLogCapture platform;
    std::vector<std::string> calls;
};

TEST_F(LogTest, EachOperationCallsOnlyItsOwnHookThenWritesOnePlatformLine) {
    // `hookCalls` is the exact list expected, so a call to a second hook fails the case too.
    struct Case {
        const char* name;
        std::function<void()> log;
        std::vector<std::string> hookCalls;
        PlatformLine line;
    };
    const InvalidDataError failure("bad header");
    // Error takes a text or an error object, whose message becomes the text. OnConsole calls no
    // hook and passes its priority through unchanged, even -7 with an empty text.
    const std::vector<Case> cases = {
        {"Debug", [] { Log::Debug("d"); }, {"debug:d:true"}, {4, "d"}},
        {"Warning", [] { Log::Warning("w"); }, {"warning:w"}, {5, "w"}},
        {"Error of a text", [] { Log::Error("e"); }, {"error:e"}, {6, "e"}},
        {"Error of an error", [&] { Log::Error(failure); }, {"error:bad header"}, {6, "bad header"}},
        {"OnConsole", [] { Log::OnConsole(3, "c"); }, {}, {3, "c"}},
        {"OnConsole, any priority", [] { Log::OnConsole(-7, ""); }, {}, {-7, ""}},
    };
    RecordHooks();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture; without clearing, the Warning case would still see
        // "debug:d:true".
        calls.clear();
        platform.Clear();
        c.log();
        EXPECT_EQ(calls, c.hookCalls);
        EXPECT_EQ(platform.Lines(), std::vector<PlatformLine>{c.line});
    }
}

TEST_F(LogTest, WithoutHooksOnlyThePlatformLineIsWritten) {
    Log::Debug("plain");
    Log::Warning("careful");
    Log::Error("broken");
    EXPECT_EQ(platform.Lines(), (std::vector<PlatformLine>{{4, "plain"}, {5, "careful"}, {6, "broken"}}));
}

TEST_F(LogTest, LevelsAreTheAndroidPriorities) {
    EXPECT_EQ(static_cast<int32_t>(Log::Level::None), 0);
    EXPECT_EQ(static_cast<int32_t>(Log::Level::INFO), 4);
    EXPECT_EQ(static_cast<int32_t>(Log::Level::WARN), 5);
    EXPECT_EQ(static_cast<int32_t>(Log::Level::ERROR), 6);
}

TEST_F(LogTest, AClearedHookIsNoLongerCalled) {
    RecordHooks();
    Log::onWarning = nullptr;
    Log::Warning("w");
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(static_cast<bool>(Log::onWarning));
    EXPECT_TRUE(static_cast<bool>(Log::onError));
}

TEST_F(LogTest, AnErrorFromAHookPassesToTheCallerAndThePlatformLineIsNotWritten) {
    Log::onError = [](const std::string&) { throw std::runtime_error("hook failed"); };
    EXPECT_THROW(Log::Error("e"), std::runtime_error);
    // The empty list shows the order: the hook runs before the platform write, so its exception
    // skips the write.
    EXPECT_TRUE(platform.Lines().empty());
}

TEST_F(LogTest, AHookMayLogAndReplaceHooksFromWithin) {
    // The hook clears itself while it runs and still uses `data` afterwards. Its inner line {4,
    // "inside w"} comes before the outer {5, "w"}; the second Warning finds no hook.
    Log::onWarning = [this](const std::string& data) {
        Log::onWarning = nullptr;
        Log::Debug("inside " + data);
    };
    Log::Warning("w");
    Log::Warning("again");
    EXPECT_EQ(platform.Lines(), (std::vector<PlatformLine>{{4, "inside w"}, {5, "w"}, {5, "again"}}));
}

// Modules may set and clear hooks on one thread while others log.
TEST_F(LogTest, HooksCanBeReplacedWhileOtherThreadsLog) {
    std::atomic<int> hookCalls{0};
    std::atomic<bool> stop{false};
    std::thread setter([&] {
        while (!stop) {
            Log::onDebug = [&](const std::string&, bool) { ++hookCalls; };
            Log::onDebug = nullptr;
        }
    });
    std::vector<std::thread> loggers;
    for (int t = 0; t < 4; ++t)
        loggers.emplace_back([] {
            for (int i = 0; i < 500; ++i) Log::Debug("line");
        });
    // The loggers are joined before `stop` is set, so the setter keeps swapping hooks for as long
    // as they log.
    for (auto& t : loggers) t.join();
    stop = true;
    setter.join();
    // Four threads with 500 calls each give 2000 lines whatever the hook's state. How many calls
    // meet a set hook depends on timing, so that count only has an upper bound.
    EXPECT_EQ(platform.Lines().size(), 2000u);
    EXPECT_LE(hookCalls.load(), 2000);
}

// A module frees what its hook uses right after clearing or replacing it,
// while other threads go on logging.
TEST_F(LogTest, ARetiredHookIsNeverCalledAgainSoWhatItUsesMayBeFreed) {
    struct Case {
        const char* name;
        std::function<void()> retire;
    };
    const Case cases[] = {
        {"cleared", [] { Log::onDebug = nullptr; }},
        {"replaced", [] { Log::onDebug = [](const std::string&, bool) {}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<int> retiredUpTo{0};
        std::atomic<int> lateCalls{0};
        std::atomic<bool> stop{false};
        std::vector<std::thread> loggers;
        for (int t = 0; t < 2; ++t)
            loggers.emplace_back([&] {
                while (!stop) Log::Debug("line");
            });
        for (int round = 1; round <= 200; ++round) {
            struct Sink {
                int number;
                std::atomic<int> calls{0};
            };
            auto* sink = new Sink{round};
            Log::onDebug = [sink, &retiredUpTo, &lateCalls](const std::string&, bool) {
                if (sink->number <= retiredUpTo) ++lateCalls;
                ++sink->calls;
                std::this_thread::yield();
                if (sink->number <= retiredUpTo) ++lateCalls;
            };
            while (sink->calls == 0) std::this_thread::yield();
            c.retire();
            retiredUpTo = round;
            delete sink;
        }
        stop = true;
        for (auto& t : loggers) t.join();
        EXPECT_EQ(lateCalls.load(), 0);
        platform.Clear();
    }
}

// Two owners, each with a hook of its own in the same slot. B's assignment
// displaces A's hook while a logging thread is inside it and waits for that
// call; A's own clear then meets B's hook, not its own, and must still wait
// for the call of A's hook before A frees what the hook uses.
TEST_F(LogTest, AClearWaitsForTheCallOfAnEarlierHookAnotherOwnerDisplaced) {
    for (int round = 0; round < 100; ++round) {
        std::atomic<bool> inside{false}, clearing{false}, returned{false};
        std::atomic<int> laterCalls{0};
        Log::onDebug = [&](const std::string&, bool) {  // owner A's
            if (inside.exchange(true)) return;  // only the logger's call stays
            while (!clearing) std::this_thread::yield();
            for (int i = 0; i < 200; ++i) std::this_thread::yield();
            returned = true;
        };
        std::thread logger([] { Log::Debug("line"); });
        while (!inside) std::this_thread::yield();
        std::thread ownerB([&] { Log::onDebug = [&](const std::string&, bool) { ++laterCalls; }; });
        // B's hook is in the slot once a call reaches it.
        while (laterCalls == 0) Log::onDebug.Call("probe", true);
        clearing = true;
        Log::onDebug = nullptr;  // owner A's clear
        EXPECT_TRUE(returned) << "round " << round;
        ownerB.join();
        logger.join();
    }
}

// Threads may still be logging while the process exits, and the slots and
// their hooks must outlive them: nothing in the slots is destroyed at exit.
TEST(LogExitTest, ThreadsLogThroughHooksWhileTheProcessExits) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Log::onDebug = [](const std::string&, bool) {};
            Log::onWarning = [](const std::string&) {};
            Log::onError = [](const std::string&) {};
            std::atomic<int> lines{0};
            for (int t = 0; t < 2; ++t) {
                std::thread([&lines] {
                    for (;;) {
                        Log::onDebug.Call("line", true);
                        Log::onWarning.Call("line");
                        Log::onError.Call("line");
                        ++lines;
                    }
                }).detach();
            }
            while (lines < 100) std::this_thread::yield();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
