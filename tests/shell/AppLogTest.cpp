/*
 * Checks the application log against a real file in a temporary folder and against the engine's
 * console. AppLog::Debug sends a message both ways, and AppLog::Clear removes the file. The
 * folder, the console and the isWrite switch are shared state, so the fixture sets them before a
 * test and puts the folder and the switch back after it. The last tests cover whole lines from
 * several threads and the error raised when the disk is full.
 */
#include "shell/AppLog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/Errors.h"
#include "platform/engine/Console.h"
#include "platform/engine/Environment.h"
#include "tests/archives/TestFiles.h"

using engine::Console;
using engine::ConsoleKind;
using engine::ConsoleLine;
using testfiles::ReadFile;

namespace {

class AppLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Environment::SetPersistentDataFolder(folder.Path());
        Console::Clear();
        AppLog::isWrite = true;
    }
    // Puts the switch back for tests that turned it off. The environment is reset here, before the
    // fixture's members are destroyed, so it does not go on pointing at a folder that has ended.
    void TearDown() override {
        AppLog::isWrite = true;
        engine::Environment::Reset();
    }
    std::string logFile() const { return folder / "app.log"; }

    testfiles::TempFolder folder;
};

TEST_F(AppLogTest, EachLineIsEchoedAndAppendedWithOneLineFeed) {
    AppLog::Debug("a");
    AppLog::Debug("b");
    AppLog::Debug("ends in a break\n");
    AppLog::Debug("");
    // The line feed is added whatever the message ends in: "ends in a break\n" leaves a blank line
    // after it, and an empty message is a lone line feed.
    EXPECT_EQ(ReadFile(logFile()), "a\nb\nends in a break\n\n\n");
    EXPECT_EQ(Console::Lines(), (std::vector<ConsoleLine>{{ConsoleKind::Info, "a"},
                                                          {ConsoleKind::Info, "b"},
                                                          {ConsoleKind::Info, "ends in a break\n"},
                                                          {ConsoleKind::Info, ""}}));
}

TEST_F(AppLogTest, AppendsToAFileLeftFromBefore) {
    // The file exists before the first message, so opening it must append and not truncate.
    testfiles::WriteFile(logFile(), "old\n");
    AppLog::Debug("new");
    EXPECT_EQ(ReadFile(logFile()), "old\nnew\n");
}

TEST_F(AppLogTest, SwitchedOffItNeitherEchoesNorTouchesTheFile) {
    AppLog::isWrite = false;
    AppLog::Debug("quiet");
    EXPECT_TRUE(Console::Lines().empty());
    EXPECT_FALSE(std::filesystem::exists(logFile()));
}

TEST_F(AppLogTest, ClearDeletesTheFileAndDoesNothingWithoutOne) {
    AppLog::Debug("a");
    AppLog::Clear();
    EXPECT_FALSE(std::filesystem::exists(logFile()));
    EXPECT_NO_THROW(AppLog::Clear());
    // Clearing does not end logging; the next message creates the file again.
    AppLog::Debug("b");
    EXPECT_EQ(ReadFile(logFile()), "b\n");
}

TEST_F(AppLogTest, AFileErrorPassesToTheCaller) {
    // The folder does not exist and Debug does not create it, so the file cannot be opened.
    engine::Environment::SetPersistentDataFolder(folder / "no-such-folder");
    EXPECT_THROW(AppLog::Debug("a"), CoreError);
}

// Past stdio's buffer of 4096 bytes a line went out in two writes, and lines
// from other threads landed between them.
TEST_F(AppLogTest, LongLinesFromSeveralThreadsEachReachTheFileWhole) {
    constexpr int kThreads = 4, kEach = 25;
    // Keeps hundreds of long messages off standard error; the usual printer is put back at the
    // end.
    Console::SetPrinter({});
    // With its line feed the shortest line is 4097 bytes, one more than the buffer holds; the
    // others are well past it.
    for (const size_t length : {size_t{4096}, size_t{5000}, size_t{20000}}) {
        SCOPED_TRACE(length);
        AppLog::Clear();
        // Each message: the writer's letter, its number and padding of that
        // letter, `length` bytes before the line feed.
        auto lineOf = [&](int thread, int n) {
            std::string line = std::string(1, static_cast<char>('a' + thread)) + std::to_string(n) + " ";
            line.resize(length, static_cast<char>('a' + thread));
            return line;
        };
        std::vector<std::thread> writers;
        for (int t = 0; t < kThreads; ++t) {
            writers.emplace_back([&, t] {
                for (int n = 0; n < kEach; ++n) AppLog::Debug(lineOf(t, n));
            });
        }
        for (auto& w : writers) w.join();

        const std::string text = ReadFile(logFile());
        // For 4096 that is 4097 * 100 = 409700 bytes. The walk below steps by fixed offsets, so it
        // makes sense only if the size is right.
        ASSERT_EQ(text.size(), (length + 1) * kThreads * kEach);
        std::vector<int> next(kThreads, 0);  // each writer's lines come in its own order
        int broken = 0;
        for (size_t at = 0; at < text.size(); at += length + 1) {
            const int thread = text[at] - 'a';
            // The range check comes first: a stray byte must not be used as an index into next.
            const bool whole = thread >= 0 && thread < kThreads && text[at + length] == '\n' &&
                               text.compare(at, length, lineOf(thread, next[thread])) == 0;
            if (!whole) {
                ++broken;
                break;  // past a mixed line the offsets no longer say where lines begin
            }
            ++next[thread];
        }
        EXPECT_EQ(broken, 0);
    }
    Console::SetPrinter(&Console::PrintToStandardError);
}

// The device that is always full: every append fails as a full disk does.
TEST_F(AppLogTest, AFullDiskIsReportedWithTheSystemsReason) {
    // The log's name becomes a link to the device, so Debug opens it like any log file and only
    // the write fails.
    std::filesystem::create_symlink("/dev/full", logFile());
    try {
        AppLog::Debug(std::string(5000, 'x'));
        FAIL() << "no error for a full disk";
    } catch (const CoreError& e) {
        // The message names the log file itself, not the device behind the link.
        EXPECT_EQ(std::string(e.what()), "Could not append to '" + logFile() + "': " + std::strerror(ENOSPC));
    }
}

}  // namespace
