/*
 * Checks that AppLog::Debug echoes a text to the engine console and appends it to app.log in the
 * persistent data folder, and how the isWrite switch and Clear affect that. The switch, the
 * console and the folder setting are static, so SetUp and TearDown put them into a known state
 * around each test, and a temporary folder holds the file.
 */
#include "shell/AppLog.h"

#include <gtest/gtest.h>

#include <filesystem>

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
    void TearDown() override {
        AppLog::isWrite = true;
        engine::Environment::Reset();
    }
    std::string logFile() const { return folder / "app.log"; }

    testfiles::TempFolder folder;
};

// The line feed is added whatever the text ends in: the third call leaves two feeds and the empty
// text leaves one, five in all for four calls. The console receives the text without the added
// feed.
TEST_F(AppLogTest, EachLineIsEchoedAndAppendedWithOneLineFeed) {
    AppLog::Debug("a");
    AppLog::Debug("b");
    AppLog::Debug("ends in a break\n");
    AppLog::Debug("");
    EXPECT_EQ(ReadFile(logFile()), "a\nb\nends in a break\n\n\n");
    EXPECT_EQ(Console::Lines(), (std::vector<ConsoleLine>{{ConsoleKind::Info, "a"},
                                                          {ConsoleKind::Info, "b"},
                                                          {ConsoleKind::Info, "ends in a break\n"},
                                                          {ConsoleKind::Info, ""}}));
}

TEST_F(AppLogTest, AppendsToAFileLeftFromBefore) {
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
    // Clear leaves the log usable; the next line creates the file again.
    AppLog::Debug("b");
    EXPECT_EQ(ReadFile(logFile()), "b\n");
}

TEST_F(AppLogTest, AFileErrorPassesToTheCaller) {
    // The missing folder is not created on the way, so the write fails and the error leaves Debug.
    engine::Environment::SetPersistentDataFolder(folder / "no-such-folder");
    EXPECT_THROW(AppLog::Debug("a"), CoreError);
}

}  // namespace
