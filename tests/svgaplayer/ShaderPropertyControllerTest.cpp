/*
 * Drives a ShaderPropertyController by hand, with frame records and calls to DrawFrame, and checks
 * what ends up on the sprite's image: the _Matrix32 property of its material and its colour. The
 * parameterised cases fix the matrix arithmetic, and the single tests cover parent offsets, alpha,
 * failing calls and the search for a player at start-up. Drawing needs records in frameEntities
 * first, but no engine frame. Only the last two tests run the frame loop, because what they check
 * happens when the driver starts.
 */
#include "PlayerFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <ostream>

using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

// A sprite object as the player builds it: a UI image with its own material
// and a driver, here at a world position of the test's choosing.
class DriverTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        object = engine::Scene::CreateObject("sprite");
        image = object->AttachComponent<engine::UiImage>();
        image->SetSurface(std::make_shared<engine::SurfaceMaterial>("svga/sprite"));
        driver = object->AttachComponent<ShaderPropertyController>();
    }

    // Reads the property back from the image's material. The result is empty when no matrix is
    // found there, so a test that may meet that case checks has_value() before dereferencing.
    std::optional<engine::Matrix4> Matrix() const { return image->Surface()->FindMatrix("_Matrix32"); }

    engine::SceneObject* object = nullptr;
    engine::UiImage* image = nullptr;
    ShaderPropertyController* driver = nullptr;
};

// Builds a matrix from literals written row by row, so the offsets of a frame stand in the last
// column, At(0, 3) and At(1, 3).
engine::Matrix4 Rows(std::array<std::array<float, 4>, 4> rows) {
    engine::Matrix4 matrix;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) matrix.At(r, c) = rows[r][c];
    return matrix;
}

struct MatrixCase {
    // Becomes part of the test name through PrintTo, so it must be unique and hold only letters,
    // digits and underscores.
    const char* name;
    // Empty means the record carries a null transform, which is expected to draw like an identity.
    std::optional<std::array<float, 6>> transform;  // a, b, c, d, tx, ty
    engine::Vec3 position;
    // With (px, py) as the world position times 100, the last column holds px + tx - (a*px + b*py)
    // and py - ty - (c*px + d*py). For GeneralFrame, (0.5, -0.25) gives (50, -25), so x is 50 + 5
    // - (50 - 50) = 55 and y is -25 - 6 - (150 - 100) = -81. The third row and column stay zero,
    // even for the identity.
    engine::Matrix4 expected;
};

// Each case goes by its name, in test names and in failure messages.
void PrintTo(const MatrixCase& c, std::ostream* os) { *os << c.name; }

class DriverMatrixTest : public DriverTest, public ::testing::WithParamInterface<MatrixCase> {};

}  // namespace

TEST_P(DriverMatrixTest, StoresTheFrameTransformTakenAboutTheWorldPosition) {
    const MatrixCase& c = GetParam();
    object->SetPositionInParent(c.position);
    std::shared_ptr<Svga::Transform> transform;
    if (c.transform) {
        // The third coefficient is called cc because c already names the case.
        const auto [a, b, cc, d, tx, ty] = *c.transform;
        transform = playertest::MakeTransform(a, b, cc, d, tx, ty);
    }
    driver->frameEntities = {playertest::Frame(1.0f, transform)};
    driver->DrawFrame(0);
    ASSERT_TRUE(Matrix().has_value());
    // Exact comparison works because the cases use values that floats hold exactly, such as 0.5
    // and 0.25. A new case with 0.1 could fail by rounding.
    EXPECT_EQ(*Matrix(), c.expected);
}

// The world position's depth never enters the matrix: every case puts the
// object at some depth.
INSTANTIATE_TEST_SUITE_P(
    Frames, DriverMatrixTest,
    ::testing::Values(
        MatrixCase{"NoTransformIsTheIdentityAnywhere", std::nullopt, {3.0f, 4.0f, 5.0f},
                   Rows({{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 1}}})},
        MatrixCase{"TranslationTurnsTyDownward", std::array<float, 6>{1, 0, 0, 1, 7, 9}, {0.5f, 0.25f, -2.0f},
                   Rows({{{1, 0, 0, 7}, {0, 1, 0, -9}, {0, 0, 0, 0}, {0, 0, 0, 1}}})},
        // (100, 100) is the position in sprite pixels: it stays where it is.
        MatrixCase{"ScaleActsAboutThePosition", std::array<float, 6>{2, 0, 0, 2, 0, 0}, {1.0f, 1.0f, 8.0f},
                   Rows({{{2, 0, 0, -100}, {0, 2, 0, -100}, {0, 0, 0, 0}, {0, 0, 0, 1}}})},
        // a and b act on x, c and d on y.
        MatrixCase{"GeneralFrame", std::array<float, 6>{1, 2, 3, 4, 5, 6}, {0.5f, -0.25f, 9.0f},
                   Rows({{{1, 2, 0, 55}, {3, 4, 0, -81}, {0, 0, 0, 0}, {0, 0, 0, 1}}})}),
    ::testing::PrintToStringParamName());

TEST_F(DriverTest, TheMatrixFollowsTheObjectsWorldPositionThroughItsParents) {
    engine::SceneObject* parent = engine::Scene::CreateObject("parent");
    parent->SetPositionInParent({1.0f, 2.0f, 0.0f});
    object->MoveUnder(parent, false);
    // Set after the move, so it counts relative to the parent: (1, 2) + (0.5, 0.5).
    object->SetPositionInParent({0.5f, 0.5f, 0.0f});
    driver->frameEntities = {playertest::Frame(1.0f, playertest::MakeTransform(2, 0, 0, 2, 0, 0))};
    driver->DrawFrame(0);
    // World position (1.5, 2.5): 150 - 300 and 250 - 500.
    EXPECT_EQ(Matrix()->At(0, 3), -150.0f);
    EXPECT_EQ(Matrix()->At(1, 3), -250.0f);
}

TEST_F(DriverTest, TheAlphaBecomesTheColoursAlphaUnclamped) {
    // The last two values lie outside 0 to 1 on purpose, so a clamp would fail the test.
    for (const float alpha : {0.0f, 0.25f, 1.5f, -0.5f}) {
        driver->frameEntities = {playertest::Frame(alpha)};
        driver->DrawFrame(0);
        EXPECT_EQ(image->Colour(), (engine::Rgba{1.0f, 1.0f, 1.0f, alpha}));
    }
}

TEST_F(DriverTest, AnIndexOutsideTheRecordsFailsAndChangesNothing) {
    driver->frameEntities = {playertest::Frame(0.3f, playertest::MakeTransform(1, 0, 0, 1, 4, 4)),
                             playertest::Frame(0.6f, playertest::MakeTransform(3, 0, 0, 3, 8, 8))};
    // Drawing the second record first leaves a state that differs from the first record's, so a
    // failed call that fell back to index 0 would show up below.
    driver->DrawFrame(1);
    const auto matrix = Matrix();
    const auto colour = image->Colour();
    // With two records, 2 is the first index past the end.
    for (const int index : {2, -1, 1000}) {
        SCOPED_TRACE(index);
        EXPECT_THROW(driver->DrawFrame(index), OutOfRangeError);
        EXPECT_EQ(Matrix(), matrix);
        EXPECT_EQ(image->Colour(), colour);
    }
    // And the state is still that of the frame last drawn.
    driver->DrawFrame(0);
    EXPECT_EQ(image->Colour().a, 0.3f);
}

TEST_F(DriverTest, ADriverWithoutRecordsOrWithoutAnImageFails) {
    EXPECT_THROW(driver->DrawFrame(0), OutOfRangeError);

    engine::SceneObject* plain = engine::Scene::CreateObject("plain");
    auto* loose = plain->AttachComponent<ShaderPropertyController>();
    // The record makes index 0 valid, so the missing image is what causes the failure.
    loose->frameEntities = {playertest::Frame(1.0f)};
    EXPECT_THROW(loose->DrawFrame(0), InvalidOperationError);
}

TEST_F(DriverTest, StartingWithoutAPlayerAboveIsAnErrorOnTheConsole) {
    engine::FrameLoop::RunFrame();
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_THAT(Errors()[0], HasSubstr("No SvgaPlayer"));
}

TEST_F(DriverTest, StartingUnderAPlayerFindsItQuietly) {
    engine::SceneObject* stage = engine::Scene::CreateObject("Stage");
    stage->AttachComponent<engine::RectLayout>();
    stage->AttachComponent<Svga::SvgaPlayer>();
    // The extra level puts the player two steps above the sprite, so looking only at the direct
    // parent would not find it.
    engine::SceneObject* middle = engine::Scene::CreateObject("middle", stage);
    object->MoveUnder(middle);
    engine::FrameLoop::RunFrame();
    // Without this check the empty error list would prove nothing, as a driver that never started
    // reports no error either.
    EXPECT_TRUE(driver->WasStarted());
    EXPECT_THAT(Errors(), IsEmpty());
}
