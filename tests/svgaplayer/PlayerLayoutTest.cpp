#include "PlayerFixture.h"

#include <functional>
#include <vector>

namespace {

// A movie of one frame on a stage of `width` x `height`: one sprite entry
// whose frame doubles the picture about the sprite's place, so that the
// matrix the driver builds depends on where the child is.
std::shared_ptr<Svga::MovieEntity> DoublingMovie(float width, float height) {
    auto movie = playertest::Movie(1, width, height);
    playertest::AddImage(*movie, "pic", playertest::Png(4, 3));
    auto sprite = std::make_shared<Svga::SpriteEntity>();
    sprite->ImageKey("pic");
    sprite->Frames().Add(playertest::Frame(1.0f, playertest::MakeTransform(2, 0, 0, 2, 0, 0)));
    movie->Sprites().Add(sprite);
    return movie;
}

// The children stay pinned to the stage's top-left corner whatever happens to
// the stage after they were built, and the matrix drawn from their place
// follows: for the doubling frame at world (x, y) its last column is
// (-100 x, -100 y).
TEST_F(PlayerTest, ChildrenStayOnTheStagesTopLeftCornerAfterAReloadResizeOrPivotChange) {
    struct Case {
        const char* change;
        std::function<void(engine::RectLayout&)> apply;
        engine::Vec2 corner;  // where every child is then, in the world
    };
    const Case cases[] = {
        {"nothing", [](engine::RectLayout&) {}, {-150, 100}},
        {"a second, smaller movie loaded",
         [this](engine::RectLayout&) { Load(*DoublingMovie(50, 40)); }, {-25, 20}},
        {"the stage resized", [](engine::RectLayout& rect) { rect.SetSize({100, 60}); }, {-50, 30}},
        {"the stage's pivot moved to its lower left",
         [](engine::RectLayout& rect) { rect.SetPivot({0, 0}); }, {0, 200}},
        {"the pivot moved, then a second movie loaded",
         [this](engine::RectLayout& rect) {
             rect.SetPivot({0, 0});
             Load(*DoublingMovie(50, 40));
         },
         {0, 40}},
        {"the stage moved and scaled",
         [this](engine::RectLayout& rect) {
             rect.SetOffsetFromAnchors({10, 20});
             stage->SetScaleInParent({2, 2, 1});
         },
         {10 - 300, 20 + 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        TearDown();
        SetUp();
        Load(*DoublingMovie(300, 200));
        auto& layout = *stage->FindComponent<engine::RectLayout>();
        c.apply(layout);

        player->Play(1, {});
        ASSERT_GE(stage->CountChildren(), 1);
        for (engine::SceneObject* child : stage->Children()) {
            const engine::Vec3 at = child->WorldPosition();
            EXPECT_EQ((engine::Vec2{at.x, at.y}), c.corner) << child->Name();
            const auto matrix = child->FindComponent<engine::UiImage>()->Surface()->FindMatrix("_Matrix32");
            ASSERT_TRUE(matrix.has_value());
            EXPECT_EQ(matrix->At(0, 3), -100.0f * c.corner.x);
            EXPECT_EQ(matrix->At(1, 3), -100.0f * c.corner.y);
        }
    }
}

}  // namespace
