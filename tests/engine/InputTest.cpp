/*
 * Drives the pointer state and a line component through their public calls. A watcher component
 * records what it sees in each frame, because whether a button went down depends on when it was
 * set: between frames or inside one. The line test covers how points survive a change of count.
 */
#include "EngineFixture.h"

#include "platform/base/Errors.h"
#include "platform/engine/PointerInput.h"
#include "platform/engine/Rendering.h"
#include "platform/engine/Scene.h"

using namespace engine;

namespace {

class InputTest : public EngineTest {};

TEST_F(InputTest, AButtonGoesDownForExactlyOneFrame) {
    struct Watcher : Component {
        std::vector<std::pair<bool, bool>> frames;  // went down, held
        void OnFrame() override {
            frames.emplace_back(PointerInput::WentDown(PointerInput::kLeftButton),
                                PointerInput::Held(PointerInput::kLeftButton));
            // Set after this frame's record, so the release first shows in frame 4.
            if (frames.size() == 3) PointerInput::SetHeld(PointerInput::kLeftButton, false);
            if (frames.size() == 4) PointerInput::SetHeld(PointerInput::kLeftButton, true);  // inside a frame
        }
    };
    auto* watcher = Scene::CreateObject("W")->AttachComponent<Watcher>();
    PointerInput::SetHeld(PointerInput::kLeftButton, true);  // between frames: counts for the next one
    FrameLoop::RunFrames(5);
    // The press made inside frame 4 shows in frame 5 as held but not as going down.
    const std::vector<std::pair<bool, bool>> expected = {
        {true, true}, {false, true}, {false, true}, {false, false}, {false, true}};
    EXPECT_EQ(watcher->frames, expected);
    // A button that was never set reads as up.
    EXPECT_FALSE(PointerInput::Held(7));

    PointerInput::SetPosition({30, 4});
    EXPECT_EQ(PointerInput::Position(), (Vec2{30, 4}));
    FrameLoop::Reset();
    EXPECT_EQ(PointerInput::Position(), (Vec2{0, 0}));
    EXPECT_FALSE(PointerInput::Held(PointerInput::kLeftButton));
}

TEST_F(InputTest, ALineKeepsItsPointsWithinItsCount) {
    auto* line = Scene::CreateObject("Line")->AttachComponent<LineStrip>();
    line->SetPointCount(2);
    line->SetPoint(1, {1, 2, 3});
    // Growing keeps the points already set and fills the new one with zero.
    line->SetPointCount(3);
    EXPECT_EQ(line->Point(1), (Vec3{1, 2, 3}));
    EXPECT_EQ(line->Point(2), Vec3::Zero());
    // With three points the last valid index is 2.
    EXPECT_THROW(line->SetPoint(3, {}), OutOfRangeError);
    EXPECT_THROW(line->Point(-1), OutOfRangeError);
    EXPECT_THROW(line->SetPointCount(-1), InvalidArgumentError);
}

}  // namespace
