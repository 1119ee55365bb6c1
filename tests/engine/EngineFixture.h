#pragma once

#include "platform/engine/Console.h"
#include "platform/engine/FrameLoop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Every engine test starts and ends with a clean engine and a quiet console.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::FrameLoop::Reset();
        engine::Console::SetPrinter({});
        engine::Console::Clear();
    }
    void TearDown() override {
        engine::FrameLoop::Reset();
        engine::Console::Clear();
        engine::Console::SetPrinter(&engine::Console::PrintToStandardError);
    }

    static std::vector<std::string> Errors() { return engine::Console::Texts(engine::ConsoleKind::Error); }
};
