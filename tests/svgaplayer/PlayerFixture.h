#pragma once

#include "MovieFiles.h"
#include "platform/engine/Clock.h"
#include "platform/engine/FrameLoop.h"
#include "platform/engine/Scene.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Ui.h"
#include "svga/ShaderPropertyController.h"
#include "svga/SvgaPlayer.h"
#include "tests/engine/EngineFixture.h"

#include <functional>
#include <string>
#include <vector>

// A player on a UI object "Stage", and a log of what playback did: which
// frame the first child showed at which frame of the loop ("draw 2 @4",
// "@0" being before the first frame) and when callbacks ran.
class PlayerTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        stage = engine::Scene::CreateObject("Stage");
        stage->AttachComponent<engine::RectLayout>();
        player = stage->AttachComponent<Svga::SvgaPlayer>();
        player->m = std::make_shared<engine::SurfaceMaterial>("svga/sprite");
    }

    void Load(const Svga::MovieEntity& movie) {
        player->LoadSvgaFileData(playertest::File(movie));
        ClearMarks();
    }

    // Marks every child as not drawn yet.
    void ClearMarks() {
        for (engine::SceneObject* child : stage->Children())
            if (auto* image = child->FindComponent<engine::UiImage>()) image->SetColour({1.0f, 1.0f, 1.0f, kUndrawn});
    }

    // A movie of `frames` frames with one sprite entry, on a 4 x 3 picture.
    static std::shared_ptr<Svga::MovieEntity> OneSprite(int frames, int records = -1) {
        auto movie = playertest::Movie(frames);
        playertest::AddImage(*movie, "pic", playertest::Png(4, 3));
        playertest::AddSprite(*movie, "pic", records < 0 ? frames : records, 0);
        return movie;
    }

    // After Load(*OneSprite(2)) and loads that failed: the one child is all
    // there is, and a play draws its two frames and calls back once.
    void ExpectOnlyTheTwoFrameMovie() {
        EXPECT_EQ(stage->CountChildren(), 1);
        int calls = 0;
        player->Play(1, [&] { ++calls; });
        engine::FrameLoop::RunFrames(2);
        EXPECT_EQ(Drawn(0), 1);
        engine::FrameLoop::RunFrames(2);
        EXPECT_EQ(calls, 1);
    }

    engine::UiImage* Image(int child) const { return stage->Child(child)->FindComponent<engine::UiImage>(); }

    // The frame that child `child` (sprite entry `entry`) drew since the last
    // look, or -1 when it drew none. Looking marks the colour, so that a
    // second draw of the same frame shows too.
    int Drawn(int child, int entry = -1) {
        engine::UiImage* image = Image(child);
        const float alpha = image->Colour().a;
        image->SetColour({1.0f, 1.0f, 1.0f, kUndrawn});
        if (alpha == kUndrawn) return -1;
        return static_cast<int>(alpha) - 1 - 100 * (entry < 0 ? child : entry);
    }

    static std::string At() { return "@" + std::to_string(engine::Clock::FramesRun()); }

    void Observe() {
        if (stage->CountChildren() == 0) return;
        if (const int frame = Drawn(0); frame >= 0) log.push_back("draw " + std::to_string(frame) + " " + At());
    }

    void RunFrames(int count) {
        for (int i = 0; i < count; ++i) {
            engine::FrameLoop::RunFrame();
            Observe();
        }
    }

    std::function<void()> Callback(std::string name = "callback") {
        return [this, name] { log.push_back(name + " " + At()); };
    }

    void PlayAndObserve(int32_t times, std::function<void()> callback = {}) {
        player->Play(times, std::move(callback));
        Observe();
    }

    static constexpr float kUndrawn = -1.0f;

    engine::SceneObject* stage = nullptr;
    Svga::SvgaPlayer* player = nullptr;
    std::vector<std::string> log;
};
