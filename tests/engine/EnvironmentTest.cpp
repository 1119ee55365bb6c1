/*
 * Checks path joining, the culture setting that each thread holds for itself, and the console's
 * record of lines written from several threads. These tests use no fixture, so those that change
 * engine state put it back themselves at the end.
 */
#include "platform/engine/Console.h"
#include "platform/engine/Environment.h"

#include <gtest/gtest.h>

#include <thread>

using engine::Environment;

TEST(Environment, JoinPathFollowsTheSeparatorRules) {
    struct Case {
        const char* first;
        const char* second;
        const char* joined;
    };
    const Case cases[] = {
        {"/data/app", "app.log", "/data/app/app.log"},
        {"/data/app/", "app.log", "/data/app/app.log"},
        {"/data/app", "/abs/file", "/abs/file"},
        {"", "app.log", "app.log"},
        {"/data/app", "", "/data/app"},
    };
    for (const auto& c : cases) EXPECT_EQ(Environment::JoinPath(c.first, c.second), c.joined) << c.first << " + " << c.second;
}

TEST(Environment, CultureBelongsToTheCallingThread) {
    Environment::SetThreadCulture("en-US");
    std::string other = "unset";
    // join() comes before the read of other, so there is no race. Starting from "unset" shows that
    // the new thread really wrote the empty culture.
    std::thread([&] { other = Environment::ThreadCulture(); }).join();
    EXPECT_EQ(Environment::ThreadCulture(), "en-US");
    EXPECT_EQ(other, "");
    Environment::Reset();
}

TEST(Console, KeepsLinesFromManyThreadsWithTheirKinds) {
    engine::Console::SetPrinter({});
    engine::Console::Clear();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 100; ++i) engine::Console::Warning("w");
        });
    // Counting has to wait until the writers are done: 4 threads * 100 lines = 400.
    for (auto& t : threads) t.join();
    engine::Console::Error("boom");
    EXPECT_EQ(engine::Console::Texts(engine::ConsoleKind::Warning).size(), 400u);
    EXPECT_EQ(engine::Console::Texts(engine::ConsoleKind::Error), std::vector<std::string>{"boom"});
    engine::Console::Clear();
    engine::Console::SetPrinter(&engine::Console::PrintToStandardError);
}
