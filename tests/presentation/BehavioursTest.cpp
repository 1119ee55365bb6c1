/*
 * Drives the presentation components through the frame loop and checks what they leave in the
 * scene: a line's points, an object's yaw, the pages shown, whether an object still exists.
 * Objects are built by hand or from templates, then FrameLoop::RunFrame lets the components start
 * and update, so an expectation holds only after the frames it depends on. Pointer input, game
 * speed, the scene and the console are state shared through static calls. Tests that loop over
 * several cases therefore either reset the frame loop or put the object's rotation and the button
 * back themselves. Expected turns are worked out as pixels or speed times the fixed step.
 */
#include "PresentationFixture.h"

#include "platform/engine/Clock.h"
#include "platform/engine/PointerInput.h"
#include "platform/engine/Rendering.h"
#include "platform/engine/Scene.h"
#include "platform/engine/TemplateBundle.h"
#include "platform/engine/Ui.h"
#include "presentation/EffectSelfDestruct.h"
#include "presentation/LineManager.h"
#include "presentation/RotateMySelf.h"
#include "presentation/RotateObject.h"
#include "presentation/Shop.h"

#include <gmock/gmock.h>

#include <cmath>
#include <string>
#include <vector>

using engine::Clock;
using engine::ConsoleKind;
using engine::FrameLoop;
using engine::LineStrip;
using engine::ParticleEffect;
using engine::PointerInput;
using engine::Quat;
using engine::Ref;
using engine::Scene;
using engine::SceneObject;
using engine::Vec2;
using engine::Vec3;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

constexpr double kStep = 0.02;  // the frame loop's default fixed step
constexpr int kLeft = PointerInput::kLeftButton;

// The object's turn about its up axis, in degrees within -180..180: where its
// forward axis points in its parent.
float YawOf(const SceneObject* object) {
    // With the object unturned, forward lies along z and the angle is 0; a forward axis along +x
    // gives 90. Whole turns are lost, so the cases keep their expected yaw within half a turn: the
    // largest clamped drag at the default speed is 10 * 360 * 0.02 = 72 degrees.
    const Vec3 forward = object->RotationInParent() * Vec3::Forward();
    return static_cast<float>(std::atan2(forward.x, forward.z) * 180.0 / M_PI);
}

// Yaw alone would not notice a tilt, so this checks separately that the turn left the up axis
// alone. The y part of the turned up axis is the cosine of the tilt, 1 when there is none.
void ExpectUpright(const SceneObject* object) {
    const Vec3 up = object->RotationInParent() * Vec3::Up();
    EXPECT_NEAR(up.y, 1.0f, 1e-5f);
}

using BehavioursTest = PresentationTest;

// --- the line between two objects

TEST_F(BehavioursTest, LineFollowsItsTwoEndsEveryFrame) {
    SceneObject* holder = Scene::CreateObject("Line");
    LineStrip* strip = holder->AttachComponent<LineStrip>();
    // Five points to begin with, so the later count of 2 shows that the manager sets the count
    // itself.
    strip->SetPointCount(5);
    SceneObject* parent = Scene::CreateObject("Parent");
    // The offset parent makes A's scene position (11, 2, 3) differ from its position in the parent
    // (1, 2, 3); a line that used the latter would fail on the first point.
    parent->SetPositionInParent({10, 0, 0});
    SceneObject* a = Scene::CreateObject("A", parent);
    a->SetPositionInParent({1, 2, 3});
    SceneObject* b = Scene::CreateObject("B");
    b->SetPositionInParent({-4, 5, 6});
    LineManager* manager = holder->AttachComponent<LineManager>();
    manager->line = strip;
    manager->pos1 = a;
    manager->pos2 = b;

    FrameLoop::RunFrame();
    ASSERT_EQ(strip->PointCount(), 2);
    EXPECT_EQ(strip->Point(0), (Vec3{11, 2, 3}));
    EXPECT_EQ(strip->Point(1), (Vec3{-4, 5, 6}));

    // Only the parent moves here, not A itself, so the first point is right only if the scene
    // position is worked out anew in this frame.
    parent->SetPositionInParent({0, 0, 0});
    b->SetPositionInParent({7, 7, 7});
    FrameLoop::RunFrame();
    EXPECT_EQ(strip->Point(0), (Vec3{1, 2, 3}));
    EXPECT_EQ(strip->Point(1), (Vec3{7, 7, 7}));
    EXPECT_THAT(Texts(ConsoleKind::Error), IsEmpty());
}

TEST_F(BehavioursTest, LineWithAMissingEndReportsTheMissingObjectEachFrame) {
    SceneObject* holder = Scene::CreateObject("Line");
    LineManager* manager = holder->AttachComponent<LineManager>();
    manager->line = holder->AttachComponent<LineStrip>();
    manager->pos1 = Scene::CreateObject("A");
    SceneObject* b = Scene::CreateObject("B");
    manager->pos2 = b;
    // One frame with both ends present. It must log nothing, since the count of errors below
    // includes it.
    FrameLoop::RunFrame();
    Scene::DestroyNow(b);

    // Two frames give exactly two errors: the failure neither stops the component from being
    // called again nor is reported more than once a frame.
    FrameLoop::RunFrames(2);
    const auto errors = Texts(ConsoleKind::Error);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_THAT(errors[0], HasSubstr("OnFrame of 'Line'"));
    EXPECT_THAT(errors[0], HasSubstr(engine::kMissingObjectMessage));
}

TEST_F(BehavioursTest, LineEndsAndTheLineComeFromTemplateFields) {
    // The fields hold names of nodes in the same template. "Strip" names an object, and the field
    // ends up with the LineStrip on it.
    engine::ObjectTemplate root =
        Node("Link", {{"LineManager", {{"line", "Strip"}, {"pos1", "End1"}, {"pos2", "End2"}}}},
             {Placed(Node("End1"), {1, 0, 0}), Placed(Node("End2"), {0, 0, 2}), Node("Strip", {{"LineStrip", {}}})});
    SceneObject* made = engine::TemplateBundle::CreateFromTemplate(root);
    ASSERT_NE(made, nullptr);
    FrameLoop::RunFrame();
    const LineStrip* strip = made->FindDescendant("Strip")->FindComponent<LineStrip>();
    ASSERT_EQ(strip->PointCount(), 2);
    EXPECT_EQ(strip->Point(0), (Vec3{1, 0, 0}));
    EXPECT_EQ(strip->Point(1), (Vec3{0, 0, 2}));

    root.name = "Broken";
    // The name still resolves, but to an object with no LineStrip. That is refused while the
    // template is being created, not logged later in a frame.
    root.components[0].fields["line"] = "End1";  // an object without a line
    EXPECT_THROW(engine::TemplateBundle::CreateFromTemplate(root), InvalidDataError);
}

// --- turning by dragging

class DragTest : public BehavioursTest {
protected:
    void SetUp() override {
        BehavioursTest::SetUp();
        object_ = Scene::CreateObject("Model");
        rotate_ = object_->AttachComponent<RotateMySelf>();
        // Lets the component start before the first press, so that the frame run by Press is an
        // ordinary update.
        FrameLoop::RunFrame();
    }
    // Presses the left button at x, then runs the frame in which it went down.
    void Press(float x) {
        // The position is set before the button, so the frame that sees the press already has the
        // pointer at x. Otherwise the jump to x could count as part of the drag.
        PointerInput::SetPosition({x, 300});
        PointerInput::SetHeld(kLeft, true);
        FrameLoop::RunFrame();
    }
    // Leaves the button as it is: a drag step while it is held, a plain pointer move while it is
    // not.
    void MoveTo(float x) {
        PointerInput::SetPosition({x, 300});
        FrameLoop::RunFrame();
    }
    SceneObject* object_ = nullptr;
    RotateMySelf* rotate_ = nullptr;
};

TEST_F(DragTest, HorizontalDragTurnsTheOtherWayClampedPerFrame) {
    // countedPixels is the move after clamping to the default maxDelta of 10. A move of 30 counts
    // as 10 and turns the object by -10 * 360 * 0.02 = -72 degrees; a move of 4 passes unclamped
    // and gives -28.8.
    struct Case {
        float move;
        float countedPixels;
    };
    const Case cases[] = {{30, 10}, {-30, -10}, {4, 4}, {-10, -10}, {0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.move);
        // Each case measures its yaw from zero, so the turn of the case before has to be undone
        // first.
        object_->SetRotationInParent(Quat::Identity());
        Press(500);
        EXPECT_NEAR(YawOf(object_), 0.0f, 1e-4f);  // the drag starts where the button went down
        MoveTo(500 + c.move);
        EXPECT_NEAR(YawOf(object_), -c.countedPixels * 360.0f * kStep, 1e-3f);
        ExpectUpright(object_);
        // The release needs a frame of its own; without it the next Press would carry on the old
        // drag instead of beginning a new one.
        PointerInput::SetHeld(kLeft, false);
        FrameLoop::RunFrame();
    }
}

TEST_F(DragTest, LaterFramesMeasureTheMoveSinceThePreviousFrame) {
    // With speed 100 a counted pixel is worth 100 * 0.02 = 2 degrees. The moves below count 20 + 5
    // - 50 = -25 pixels, so the object ends at +50 degrees.
    rotate_->rotationSpeed = 100.0f;
    rotate_->maxDelta = 50.0f;
    Press(0);
    MoveTo(20);   // +20
    MoveTo(25);   // +5
    MoveTo(-60);  // -85, counted as -50
    MoveTo(-60);  // still: no turn
    EXPECT_NEAR(YawOf(object_), -(20 + 5 - 50) * 100.0f * kStep, 1e-3f);

    // Releasing ends the drag; moving without the button turns nothing.
    PointerInput::SetHeld(kLeft, false);
    const float yaw = YawOf(object_);
    MoveTo(400);
    MoveTo(0);
    EXPECT_NEAR(YawOf(object_), yaw, 1e-4f);
}

TEST_F(DragTest, ANegativeMaximumClampsEveryMoveToItsNegation) {
    // Below -maxDelta (here +3) gives +3, otherwise above maxDelta (-3)
    // gives -3: standing still counts +3, any move to the right -3.
    rotate_->maxDelta = -3.0f;
    // The pointer has not moved, yet the press frame itself turns: a move of 0 is below +3 and
    // counts as +3, which gives -21.6 degrees.
    Press(0);
    EXPECT_NEAR(YawOf(object_), -3 * 360.0f * kStep, 1e-3f);
    // A move of +20 is not below +3 but is above -3, so it counts as -3 and turns back the same
    // 21.6 degrees to zero.
    MoveTo(20);
    EXPECT_NEAR(YawOf(object_), 0.0f, 1e-3f);
}

TEST_F(DragTest, ADragThatBeginsOverTheUiTurnsNothing) {
    // A panel on the screen from (50, 250) to (150, 350).
    SceneObject* panel = Scene::CreateObject("Panel");
    panel->AttachComponent<engine::UiImage>();
    panel->SetPositionInParent({100, 300, 0});
    // Goes down in the middle of the panel. What lies under the pointer at this moment decides for
    // the whole press.
    Press(100);
    MoveTo(130);
    MoveTo(90);
    MoveTo(400);  // off the panel, still in the same press
    // Five pixels over the open scene would turn an ordinary drag by 36 degrees; here they must
    // turn nothing, since the press began on the panel.
    MoveTo(405);
    EXPECT_NEAR(YawOf(object_), 0.0f, 1e-4f);

    // Released there and pressed again over the scene: an ordinary drag.
    PointerInput::SetHeld(kLeft, false);
    // Lets the release be seen before the button goes down again, which is what ends the blocked
    // press.
    FrameLoop::RunFrame();
    Press(200);
    MoveTo(205);
    EXPECT_NEAR(YawOf(object_), -5 * 360.0f * kStep, 1e-3f);
    // Crossing the panel, the frames over it do not turn; the drag goes on beyond it.
    MoveTo(149);
    // Both 149 and 145 lie inside the panel, whose right edge is at 150, so the yaw stays at the
    // -36 degrees reached at 205.
    MoveTo(145);
    EXPECT_NEAR(YawOf(object_), -5 * 360.0f * kStep, 1e-3f);
    // The last frame that turned was at 205, so this move is 160 - 205 = -45, clamped to -10, and
    // the sum is 5 - 10 = -5 pixels. Measured from 145 it would be +15, clamped to +10, and the
    // turn would go the other way.
    MoveTo(160);  // measured from the last frame that turned
    EXPECT_NEAR(YawOf(object_), -(5 - 10) * 360.0f * kStep, 1e-3f);

    // A panel that takes no pointer input is no UI in the way.
    PointerInput::SetHeld(kLeft, false);
    FrameLoop::RunFrame();
    object_->SetRotationInParent(Quat::Identity());
    // The panel stays in place and only stops taking the pointer, so the press at 100 that was
    // blocked before now starts a drag.
    panel->FindComponent<engine::UiImage>()->SetTakesPointer(false);
    Press(100);
    MoveTo(103);
    EXPECT_NEAR(YawOf(object_), -3 * 360.0f * kStep, 1e-3f);
}

TEST_F(DragTest, TurnFollowsGameTime) {
    Clock::SetGameSpeed(0.5);
    Press(0);
    MoveTo(2);
    EXPECT_NEAR(YawOf(object_), -2 * 360.0f * kStep * 0.5f, 1e-3f);
}

// --- turning at a constant speed

TEST_F(BehavioursTest, ConstantTurnFollowsSpeedAndGameTime) {
    // The expected angle is speed times game speed for one real second: 90 at half speed gives 45,
    // and a game speed of 0 holds the object still.
    struct Case {
        float speed;  // 0 keeps the default
        double gameSpeed;
        float degreesAfterOneSecond;
    };
    const Case cases[] = {{0, 1.0, 10}, {-45, 1.0, -45}, {90, 0.5, 45}, {90, 0.0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        // Clears away the previous case's spinner. The game speed is set after the reset, so that
        // the reset cannot undo it.
        FrameLoop::Reset();
        Clock::SetGameSpeed(c.gameSpeed);
        SceneObject* object = Scene::CreateObject("Spinner");
        auto* rotate = object->AttachComponent<RotateObject>();
        // Left unassigned for 0, so the first case measures the component's own default of 10
        // degrees a second.
        if (c.speed != 0) rotate->rotationSpeed = c.speed;
        FrameLoop::RunFrames(50);  // one second of real time
        EXPECT_NEAR(YawOf(object), c.degreesAfterOneSecond, 1e-2f);
        ExpectUpright(object);
    }
}

TEST_F(BehavioursTest, ConstantTurnIsAboutTheObjectsOwnUpAxis) {
    SceneObject* object = Scene::CreateObject("Tilted");
    // Tilts the object by a quarter turn so that its own up axis and its parent's no longer agree;
    // on an upright object both readings of "up" would give the same result.
    const Quat tilt = Quat::FromAxisAngle(Vec3::Right(), 90);
    object->SetRotationInParent(tilt);
    object->AttachComponent<RotateObject>()->rotationSpeed = 90.0f;
    // A quarter turn in all. About the parent's up axis it would swing the object's up axis a
    // quarter of the way round; about its own, that axis does not move.
    FrameLoop::RunFrames(50);
    // Its own up axis (the parent's -z after the tilt) stays where it was.
    const Vec3 up = object->RotationInParent() * Vec3::Up();
    const Vec3 expected = tilt * Vec3::Up();
    EXPECT_NEAR(up.x, expected.x, 1e-4f);
    EXPECT_NEAR(up.y, expected.y, 1e-4f);
    EXPECT_NEAR(up.z, expected.z, 1e-4f);
}

// --- paging through a shop

class ShopTest : public BehavioursTest {
protected:
    // Where the buttons lie on the screen: the shop stands at (400, 300) and
    // its buttons, 100 pixels square, 200 pixels to either side.
    static constexpr Vec2 kPrev{200, 300};
    // 400 + 200 across and the shop's own height of 300, matching the placement of "Next" in
    // MakeShop. Moving a button there means changing these points too.
    static constexpr Vec2 kNext{600, 300};

    // A shop with its buttons and `pages` pages, page 0 shown alone, as the
    // scene would set it up.
    SceneObject* MakeShop(int pages) {
        engine::ObjectTemplate content = Node("Content");
        for (int i = 0; i < pages; ++i) {
            engine::ObjectTemplate page = Node("Page" + std::to_string(i));
            // Only page 0 starts shown. With no pages the loop adds nothing and the shop gets an
            // empty "Content".
            content.children.push_back(i == 0 ? page : Hidden(page));
        }
        engine::ObjectTemplate root =
            Placed(Node("Shop", {{"Shop", {{"prevBtn", "Prev"}, {"nextBtn", "Next"}, {"content", "Content"}}}},
                        {Placed(Node("Prev", {{"UiButton", {}}}), {-200, 0, 0}),
                         Placed(Node("Next", {{"UiButton", {}}}), {200, 0, 0}), content}),
                   {400, 300, 0});
        SceneObject* shop = engine::TemplateBundle::CreateFromTemplate(root);
        // The shop starts in this frame: it counts its pages and connects its buttons. Clicks made
        // before it would reach no handler, as ButtonsAreWiredOnlyWhenTheShopStarts shows.
        FrameLoop::RunFrame();
        return shop;
    }
    // A click of the pointer, between two frames.
    static void Click(Vec2 at) {
        // Press and release each get a frame at the same spot, so the button sees both halves of
        // the click.
        PointerInput::SetPosition(at);
        PointerInput::SetHeld(kLeft, true);
        FrameLoop::RunFrame();
        PointerInput::SetHeld(kLeft, false);
        FrameLoop::RunFrame();
    }
    // Any name other than "Prev" clicks the next button.
    static void Click(const char* button) { Click(std::string(button) == "Prev" ? kPrev : kNext); }
    // The names of the pages shown.
    static std::vector<std::string> Shown() {
        // Looked up by path on each call, so it also works after a reset has replaced the shop.
        // Names come in child order; with no content the list is empty.
        std::vector<std::string> names;
        SceneObject* content = Scene::FindPath("Shop/Content");
        if (!content) return names;
        for (SceneObject* page : content->Children())
            if (page->ActiveFlag()) names.push_back(page->Name());
        return names;
    }
};

TEST_F(ShopTest, PagesWrapAtBothEndsShowingOneAtATime) {
    MakeShop(3);
    ASSERT_THAT(Shown(), ElementsAre("Page0"));
    // The steps run on from one another, starting at page 0. The third wraps forward from page 2
    // to page 0, the fourth wraps back from page 0 to page 2.
    const std::vector<std::pair<const char*, const char*>> steps = {
        {"Next", "Page1"}, {"Next", "Page2"}, {"Next", "Page0"}, {"Prev", "Page2"},
        {"Prev", "Page1"}, {"Prev", "Page0"}, {"Prev", "Page2"}, {"Next", "Page0"},
    };
    for (const auto& [button, page] : steps) {
        Click(button);
        // Compares the whole list, so a page left shown beside the new one fails as well as a
        // wrong page.
        EXPECT_THAT(Shown(), ElementsAre(page)) << "after " << button;
    }
}

TEST_F(ShopTest, OnePageStaysShownAndNoPagesChangeNothing) {
    // With one page both directions wrap onto the page already shown, which must not end up hidden
    // by its own replacement.
    MakeShop(1);
    Click("Next");
    Click("Prev");
    Click("Prev");
    EXPECT_THAT(Shown(), ElementsAre("Page0"));

    FrameLoop::Reset();
    // Nothing to step to: the clicks must log no error, and the buttons stay active.
    SceneObject* shop = MakeShop(0);
    Click("Next");
    Click("Prev");
    Click("Prev");
    EXPECT_THAT(Shown(), IsEmpty());
    EXPECT_TRUE(shop->FindDescendant("Prev")->ActiveFlag());
    EXPECT_TRUE(shop->FindDescendant("Next")->ActiveFlag());
    EXPECT_THAT(Texts(ConsoleKind::Error), IsEmpty());
}

TEST_F(ShopTest, PagesAreCountedOnceAtStart) {
    SceneObject* shop = MakeShop(2);
    // Added after the frame in which the shop started, so the count stays 2 although "Content" now
    // has three children.
    SceneObject* late = Scene::CreateObject("Late", shop->FindDescendant("Content"));
    late->SetActiveFlag(false);
    Click("Next");
    Click("Next");  // wraps after the two pages counted
    EXPECT_THAT(Shown(), ElementsAre("Page0"));
    // Back from page 0 leads to page 1, the last one counted, not to the late page behind it.
    Click("Prev");
    EXPECT_THAT(Shown(), ElementsAre("Page1"));

    // A counted page that went away is not there to show; the others still are.
    Scene::DestroyNow(shop->FindDescendant("Content/Page1"));
    // The count is still 2 and the current number 1, so this step wraps to 0. The children are now
    // "Page0" and "Late", which is why number 1 means the late page on the click after.
    Click("Next");
    EXPECT_THAT(Shown(), ElementsAre("Page0"));
    Click("Next");  // page number 1 is now the late page
    EXPECT_THAT(Shown(), ElementsAre("Late"));
    EXPECT_THAT(Texts(ConsoleKind::Error), IsEmpty());
}

TEST_F(ShopTest, ButtonsDoNothingOnceTheContentOrTheShopIsGone) {
    SceneObject* shop = MakeShop(3);
    Click("Next");
    SceneObject* content = shop->FindDescendant("Content");
    // Takes the content out of the shop before destroying it, so the shop and its buttons remain
    // and the clicks below do reach the handlers.
    content->MoveUnder(nullptr);
    Scene::DestroyNow(content);
    Click("Next");
    Click("Prev");

    FrameLoop::Reset();
    shop = MakeShop(3);
    shop->FindDescendant("Next")->MoveUnder(nullptr);  // stays where it was on the screen
    // Moved out as well, so that the pages outlive the shop and can be looked at after the click.
    shop->FindDescendant("Content")->MoveUnder(nullptr);
    Scene::DestroyNow(shop);
    Click(kNext);  // a button that outlived its shop: its handler finds the shop gone
    // Page 0 shown and page 1 hidden is the starting state: the handler ran without turning a
    // page.
    EXPECT_TRUE(Scene::FindPath("Content/Page0")->ActiveFlag());
    EXPECT_FALSE(Scene::FindByName("Content")->FindDescendant("Page1")->ActiveFlag());
    EXPECT_THAT(Texts(ConsoleKind::Error), IsEmpty());
}

TEST_F(ShopTest, ButtonsAreWiredOnlyWhenTheShopStarts) {
    engine::ObjectTemplate root =
        Placed(Node("Shop", {{"Shop", {{"nextBtn", "Next"}, {"content", "Content"}}}},
                    {Placed(Node("Next", {{"UiButton", {}}}), {200, 0, 0}),
                     Node("Content", {}, {Node("Page0"), Hidden(Node("Page1"))})}),
               {400, 300, 0});
    SceneObject* shop = engine::TemplateBundle::CreateFromTemplate(root);
    // Disabled before its first frame, which holds back the start and with it the wiring of the
    // button.
    shop->FindComponent<Shop>()->SetEnabled(false);
    FrameLoop::RunFrame();
    Click("Next");  // not started: the click reaches nobody
    EXPECT_THAT(Shown(), ElementsAre("Page0"));

    shop->FindComponent<Shop>()->SetEnabled(true);
    FrameLoop::RunFrame();
    // One page on from page 0. Had the earlier click been kept and replayed, two steps through two
    // pages would have led back to page 0.
    Click("Next");
    EXPECT_THAT(Shown(), ElementsAre("Page1"));
}

// --- effects that remove themselves

TEST_F(BehavioursTest, EffectObjectGoesOnceItsDurationOfGameTimeHasPassed) {
    struct Case {
        float duration;
        double gameSpeed;
    };
    // The second case tells game time from real time: at double speed a frame is worth 0.04 game
    // seconds, so half a second passes in half as many frames. A duration of 0 must still let the
    // object start and then go.
    const Case cases[] = {{0.5f, 1.0}, {0.5f, 2.0}, {0.0f, 1.0}, {ParticleEffect::kDefaultDuration, 1.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.duration);
        FrameLoop::Reset();
        Clock::SetGameSpeed(c.gameSpeed);
        SceneObject* object = Scene::CreateObject("Burst");
        // A child, to show that the whole object goes and not just the component or the effect.
        Scene::CreateObject("Spark", object);
        // The duration is set before the first frame, because the self-destruct needs it when it
        // starts.
        object->AttachComponent<ParticleEffect>()->SetDuration(c.duration);
        object->AttachComponent<EffectSelfDestruct>();
        // Turns false once the object is destroyed, where the plain pointer could no longer be
        // used.
        const Ref<SceneObject> burst(object);

        FrameLoop::RunFrame();  // starts here
        const double deadline = Clock::GameSeconds() + c.duration;
        // Runs on while the next frame would still end before the deadline. For 0.5 seconds at
        // normal speed that is 24 frames of 0.02, with the object checked before each. The 1e-9
        // keeps rounding from adding a frame that lands on the deadline.
        while (Clock::GameSeconds() + kStep * c.gameSpeed < deadline - 1e-9) {
            ASSERT_TRUE(burst) << "gone early at " << Clock::GameSeconds();
            FrameLoop::RunFrame();
        }
        // The first of these reaches the deadline, the second allows the removal one frame more.
        FrameLoop::RunFrames(2);
        EXPECT_FALSE(burst) << "still there at " << Clock::GameSeconds();
        EXPECT_EQ(Scene::FindByName("Spark"), nullptr);
    }
}

TEST_F(BehavioursTest, EffectWithoutAParticleEffectFailsAtStartAndStays) {
    SceneObject* object = Scene::CreateObject("Dud");
    object->AttachComponent<EffectSelfDestruct>();
    // Ten frames past the default duration, so an object still there was really left alone and is
    // not merely waiting.
    FrameLoop::RunFrames(int(ParticleEffect::kDefaultDuration / kStep) + 10);
    EXPECT_NE(Scene::FindByName("Dud"), nullptr);
    // The list must hold just this one message: the failed start is not tried again in later
    // frames.
    EXPECT_THAT(Texts(ConsoleKind::Error),
                ElementsAre(std::string("Exception in OnStart of 'Dud': ") + engine::kMissingObjectMessage));

    // From template data, too.
    engine::ObjectTemplate effect =
        Node("Smoke", {{"ParticleEffect", {{"duration", 0.1}}}, {"EffectSelfDestruct", {}}});
    const Ref<SceneObject> smoke(engine::TemplateBundle::CreateFromTemplate(effect));
    // The duration of 0.1 is five frames; ten leave room for the start and the removal.
    FrameLoop::RunFrames(10);
    EXPECT_FALSE(smoke);
}

// --- the turners from template data

TEST_F(BehavioursTest, TurnersTakeTheirSpeedsFromTemplateFields) {
    // The numbers are written as integers in the fields and must arrive as floats.
    engine::ObjectTemplate spinner = Node("Spinner", {{"RotateObject", {{"rotationSpeed", 30}}}});
    engine::ObjectTemplate model = Node("Model", {{"RotateMySelf", {{"rotationSpeed", 50}, {"maxDelta", 3}}}});
    SceneObject* spin = engine::TemplateBundle::CreateFromTemplate(spinner);
    SceneObject* drag = engine::TemplateBundle::CreateFromTemplate(model);
    EXPECT_EQ(spin->FindComponent<RotateObject>()->rotationSpeed, 30.0f);
    EXPECT_EQ(drag->FindComponent<RotateMySelf>()->rotationSpeed, 50.0f);
    EXPECT_EQ(drag->FindComponent<RotateMySelf>()->maxDelta, 3.0f);

    // Empty field lists must leave the built-in values alone. The drag and constant-turn tests
    // above count on these same defaults of 360, 10 and 10.
    engine::ObjectTemplate plain = Node("Plain", {{"RotateMySelf", {}}, {"RotateObject", {}}});
    SceneObject* defaults = engine::TemplateBundle::CreateFromTemplate(plain);
    EXPECT_EQ(defaults->FindComponent<RotateMySelf>()->rotationSpeed, 360.0f);
    EXPECT_EQ(defaults->FindComponent<RotateMySelf>()->maxDelta, 10.0f);
    EXPECT_EQ(defaults->FindComponent<RotateObject>()->rotationSpeed, 10.0f);
}

}  // namespace
