#pragma once

#include "platform/engine/Console.h"
#include "platform/engine/FrameLoop.h"
#include "platform/engine/Math.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace engine {
// Vectors in failure messages as numbers, not bytes.
inline void PrintTo(const Vec2& v, std::ostream* out) { *out << "(" << v.x << ", " << v.y << ")"; }
inline void PrintTo(const Vec3& v, std::ostream* out) { *out << "(" << v.x << ", " << v.y << ", " << v.z << ")"; }
}  // namespace engine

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
