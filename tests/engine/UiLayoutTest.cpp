#include "EngineFixture.h"

#include "platform/engine/Scene.h"
#include "platform/engine/Ui.h"

#include <functional>
#include <string>
#include <vector>

using namespace engine;

namespace {

class UiLayoutTest : public EngineTest {
protected:
    // A 400 x 300 frame at the origin; inside it a panel stretched to the
    // frame less 10 pixels each side; on the panel a badge pinned by its own
    // top-right corner to the panel's: at (190, 140) to begin with.
    void SetUp() override {
        EngineTest::SetUp();
        frame = Scene::CreateObject("Frame");
        frameLayout = frame->AttachComponent<RectLayout>();
        frameLayout->SetSize({400, 300});
        panel = Scene::CreateObject("Panel", frame);
        panelLayout = panel->AttachComponent<RectLayout>();
        panelLayout->SetAnchorLow({0, 0});
        panelLayout->SetAnchorHigh({1, 1});
        panelLayout->SetSizeOffset({-20, -20});
        badge = Scene::CreateObject("Badge", panel);
        badge->AttachComponent<UiImage>();
        auto* layout = Layout(badge);
        layout->SetAnchorLow({1, 1});
        layout->SetAnchorHigh({1, 1});
        layout->SetPivot({1, 1});
        layout->SetOffsetFromAnchors({0, 0});
        layout->SetSize({30, 30});
    }
    static RectLayout* Layout(SceneObject* object) { return object->FindComponent<RectLayout>(); }

public:  // for the cases' changes
    SceneObject* frame = nullptr;
    SceneObject* panel = nullptr;
    SceneObject* badge = nullptr;
    RectLayout* frameLayout = nullptr;
    RectLayout* panelLayout = nullptr;
};

TEST_F(UiLayoutTest, AGrandchildFollowsEveryChangeAboveIt) {
    struct Case {
        const char* change;
        std::function<void(UiLayoutTest&)> apply;
        Vec2 badgeAt;  // world x, y
    };
    const Case cases[] = {
        {"nothing", [](UiLayoutTest&) {}, {190, 140}},
        {"frame moved by its offset", [](UiLayoutTest& t) { t.frameLayout->SetOffsetFromAnchors({50, -10}); },
         {240, 130}},
        {"frame moved by hand", [](UiLayoutTest& t) { t.frame->SetPositionInParent({100, 100, 0}); }, {290, 240}},
        {"frame resized", [](UiLayoutTest& t) { t.frameLayout->SetSize({200, 100}); }, {90, 40}},
        {"frame pivot at its lower left", [](UiLayoutTest& t) { t.frameLayout->SetPivot({0, 0}); }, {390, 290}},
        {"frame scaled", [](UiLayoutTest& t) { t.frame->SetScaleInParent({2, 2, 1}); }, {380, 280}},
        {"panel anchored to the frame's left half",
         [](UiLayoutTest& t) { t.panelLayout->SetAnchorHigh({0.5f, 1}); }, {-10, 140}},
        {"badge pivot at its centre", [](UiLayoutTest& t) { Layout(t.badge)->SetPivot({0.5f, 0.5f}); }, {190, 140}},
        {"badge anchored to the panel's centre",
         [](UiLayoutTest& t) {
             Layout(t.badge)->SetAnchorLow({0.5f, 0.5f});
             Layout(t.badge)->SetAnchorHigh({0.5f, 0.5f});
         },
         {0, 0}},
        {"frame resized, then moved, then its pivot changed",
         [](UiLayoutTest& t) {
             t.frameLayout->SetSize({200, 100});
             t.frameLayout->SetOffsetFromAnchors({5, 5});
             t.frameLayout->SetPivot({1, 1});
         },
         {-5, -5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        TearDown();
        SetUp();
        c.apply(*this);
        const Vec3 at = badge->WorldPosition();
        EXPECT_EQ((Vec2{at.x, at.y}), c.badgeAt);
    }
}

TEST_F(UiLayoutTest, AMovedObjectIsPlacedInItsNewParentsRectangle) {
    SceneObject* holder = Scene::CreateObject("Holder");
    holder->SetPositionInParent({1000, 0, 0});
    RectLayout* holderLayout = holder->AttachComponent<RectLayout>();  // 100 x 100, centred

    // Keeping its place in the world, the badge takes the offset that keeps
    // it there; from then on it follows the holder's top-right corner.
    badge->MoveUnder(holder, true);
    EXPECT_EQ(badge->WorldPosition(), (Vec3{190, 140, 0}));
    holderLayout->SetSize({200, 200});
    EXPECT_EQ(badge->WorldPosition(), (Vec3{240, 190, 0}));

    // Keeping its layout, the panel stretches over the holder at once.
    panel->MoveUnder(holder, false);
    EXPECT_EQ(panelLayout->Size(), (Vec2{180, 180}));
    EXPECT_EQ(panel->WorldPosition(), (Vec3{1000, 0, 0}));
    // Out of any rectangle, the anchors refer to the parent's origin.
    panel->MoveUnder(nullptr, false);
    EXPECT_EQ(panelLayout->Size(), (Vec2{-20, -20}));
    EXPECT_EQ(panel->WorldPosition(), (Vec3{0, 0, 0}));
}

TEST_F(UiLayoutTest, ThePlaceInTheParentAndTheOffsetAreOneValue) {
    badge->SetPositionInParent({100, 50, 7});
    EXPECT_EQ(Layout(badge)->OffsetFromAnchors(), (Vec2{-90, -90}));
    EXPECT_EQ(badge->PositionInParent(), (Vec3{100, 50, 7}));  // depth is the object's own
    badge->SetWorldPosition({0, 0, 7});
    EXPECT_EQ(Layout(badge)->OffsetFromAnchors(), (Vec2{-190, -140}));
    panelLayout->SetSizeOffset({0, 0});
    EXPECT_EQ(badge->WorldPosition(), (Vec3{10, 10, 7}));
}

}  // namespace
