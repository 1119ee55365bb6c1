/*
 * Drives the pointer by hand and checks which UI element it hits, when it counts as being over the
 * UI, and when a button is clicked. Tests place rectangles in screen coordinates, then set the
 * pointer's position and held buttons, which PointerInput keeps as static state. A click depends
 * on both ends of a press, so the order of position and button changes matters throughout.
 * Table-driven tests reset the frame loop between cases.
 */
#include "EngineFixture.h"

#include "platform/engine/PointerInput.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Ui.h"

#include <gmock/gmock.h>

#include <functional>
#include <string>
#include <vector>

using namespace engine;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

constexpr int kLeft = PointerInput::kLeftButton;

class UiPointerTest : public EngineTest {
protected:
    // A root UI object whose rectangle of `size` is centred on `centre`.
    template <typename Element = UiImage>
    static SceneObject* Place(const std::string& name, Vec2 centre, Vec2 size, SceneObject* parent = nullptr) {
        SceneObject* object = Scene::CreateObject(name, parent);
        // Attaching the element also brings the RectLayout that the next line looks up, so this
        // has to come first.
        object->AttachComponent<Element>();
        object->FindComponent<RectLayout>()->SetSize(size);
        // The position is set in world space, so `centre` means the same with or without a parent.
        object->SetWorldPosition({centre.x, centre.y, 0});
        return object;
    }
    // Turns a miss into "none", so hits and misses can share one table of expected names.
    static std::string TopAt(Vec2 point) {
        SceneObject* top = UiHitTest::TopObjectAt(point);
        return top ? top->Name() : "none";
    }
    static void Down(Vec2 at) {
        // The pointer moves before the button changes, so the press begins at `at` and not at the
        // previous position. Up keeps the same order for the release.
        PointerInput::SetPosition(at);
        PointerInput::SetHeld(kLeft, true);
    }
    static void Up(Vec2 at) {
        PointerInput::SetPosition(at);
        PointerInput::SetHeld(kLeft, false);
    }
};

TEST_F(UiPointerTest, TheTopMostLiveElementUnderThePointIsHit) {
    SceneObject* back = Place("Back", {100, 100}, {200, 200});        // 0..200 square
    Place("Badge", {20, 180}, {20, 20}, back);                       // a child draws above its parent
    // Covers 100..200 on both axes, so (200, 200) lies on the corner of both Front and Back, and
    // the later root wins.
    Place("Front", {150, 150}, {100, 100});                          // a later root draws above
    // Hidden, Inactive and Gone each lie over Back, and the points at their centres must fall
    // through to it.
    Place("Hidden", {50, 50}, {40, 40})->FindComponent<UiImage>()->SetEnabled(false);
    Place("Inactive", {170, 30}, {40, 40})->SetActiveFlag(false);
    SceneObject* gone = Place("Gone", {30, 100}, {20, 20});
    // Covers 0..300 and is drawn above all the earlier roots, but lets the pointer through: (150,
    // 150) still hits Front, and (250, 250), where nothing else lies, hits nothing.
    Place("Glass", {150, 150}, {300, 300})->FindComponent<UiImage>()->SetTakesPointer(false);
    SceneObject* scaled = Scene::CreateObject("Scaled");
    scaled->SetPositionInParent({400, 100, 5});
    scaled->SetScaleInParent({2, 2, 1});
    Place("Doubled", {400, 100}, {20, 20}, scaled);                  // 380..420 on screen
    SceneObject* bar = Place("Bar", {600, 100}, {40, 10});
    // Unturned, the bar would cover 580..620 by 95..105. The points (600, 118), a hit, and (615,
    // 100), a miss, would then swap results.
    bar->SetRotationInParent(Quat::FromAxisAngle({0, 0, 1}, 90));   // stands upright: 595..605, 80..120
    Place<UiButton>("Bare", {800, 100}, {20, 20});                   // a button without an image
    // Destroyed only after the later elements were placed, so the hit test has to cope with an
    // object removed from among the others.
    Scene::DestroyNow(gone);

    // Edges belong to the rectangle: (0, 0) hits Back, while (-1, 100) misses.
    const std::vector<std::pair<Vec2, std::string>> cases = {
        {{10, 10}, "Back"},      {{0, 0}, "Back"},      {{200, 200}, "Front"},  {{150, 150}, "Front"},
        {{20, 180}, "Badge"},    {{50, 50}, "Back"},    {{170, 30}, "Back"},    {{30, 100}, "Back"},
        {{250, 250}, "none"},    {{-1, 100}, "none"},   {{415, 100}, "Doubled"}, {{425, 100}, "none"},
        {{600, 118}, "Bar"},     {{615, 100}, "none"},  {{800, 109}, "Bare"},   {{811, 100}, "none"},
    };
    for (const auto& [point, expected] : cases) {
        EXPECT_EQ(TopAt(point), expected) << "at " << point.x << ", " << point.y;
        PointerInput::SetPosition(point);
        // No button is held in this test, so being over the UI must agree with the hit test at
        // each point.
        EXPECT_EQ(PointerInput::OverUi(), expected != "none") << "at " << point.x << ", " << point.y;
    }
}

TEST_F(UiPointerTest, APressThatBeganOverTheUiKeepsThePointerThereUntilRelease) {
    Place("Panel", {100, 100}, {100, 100});
    Down({100, 100});
    // Well outside the panel's 50..150, but the left button is still down from a press that began
    // on it.
    PointerInput::SetPosition({400, 400});
    EXPECT_TRUE(PointerInput::OverUi());
    Up({400, 400});
    EXPECT_FALSE(PointerInput::OverUi());

    // Pressed over the scene, the pointer is over the UI only while it is.
    Down({400, 400});
    EXPECT_FALSE(PointerInput::OverUi());
    PointerInput::SetPosition({100, 100});
    EXPECT_TRUE(PointerInput::OverUi());
    PointerInput::SetPosition({300, 100});
    EXPECT_FALSE(PointerInput::OverUi());

    // The right button is no press of the UI's.
    Up({300, 100});
    PointerInput::SetPosition({100, 100});
    PointerInput::SetHeld(PointerInput::kRightButton, true);
    PointerInput::SetPosition({400, 400});
    EXPECT_FALSE(PointerInput::OverUi());
}

TEST_F(UiPointerTest, AButtonIsClickedByGoingDownAndComingUpOverIt) {
    enum class Ev { Down, Move, Up, RightDown, RightUp };
    struct Case {
        const char* name;
        std::function<void(SceneObject* ok, SceneObject* other)> setUp;
        std::vector<std::pair<Ev, Vec2>> events;
        int okClicks;
        int otherClicks = 0;
    };
    // Ok covers 75..125 and Other 275..325 across, so x = 200 lies between them, and (120, 80) is
    // still inside Ok.
    const Vec2 onOk{100, 100}, onOther{300, 100}, offBoth{200, 100}, okEdge{120, 80};
    auto none = [](SceneObject*, SceneObject*) {};
    // Going down and coming up on the same button decides the click; what happens in between does
    // not, so dragging off and back still counts. An image drawn above blocks the button when it
    // is a separate root but not when it is the button's own child.
    const Case cases[] = {
        {"click", none, {{Ev::Down, onOk}, {Ev::Up, onOk}}, 1},
        {"moved within", none, {{Ev::Down, onOk}, {Ev::Move, okEdge}, {Ev::Up, okEdge}}, 1},
        {"dragged off", none, {{Ev::Down, onOk}, {Ev::Move, offBoth}, {Ev::Up, offBoth}}, 0},
        {"dragged off and back", none, {{Ev::Down, onOk}, {Ev::Move, offBoth}, {Ev::Move, onOk}, {Ev::Up, onOk}}, 1},
        {"released elsewhere", none, {{Ev::Down, offBoth}, {Ev::Move, onOk}, {Ev::Up, onOk}}, 0},
        {"pressed on one, released on another", none, {{Ev::Down, onOk}, {Ev::Up, onOther}}, 0, 0},
        {"three clicks on the two",
         none,
         {{Ev::Down, onOk}, {Ev::Up, onOk}, {Ev::Down, onOther}, {Ev::Up, onOther}, {Ev::Down, onOk}, {Ev::Up, onOk}},
         2,
         1},
        {"right button", none, {{Ev::RightDown, onOk}, {Ev::RightUp, onOk}}, 0},
        {"inactive", [](SceneObject* ok, SceneObject*) { ok->SetActiveFlag(false); },
         {{Ev::Down, onOk}, {Ev::Up, onOk}}, 0},
        {"inside an inactive parent",
         [](SceneObject* ok, SceneObject*) {
             SceneObject* holder = Scene::CreateObject("Holder");
             ok->MoveUnder(holder);
             holder->SetActiveFlag(false);
         },
         {{Ev::Down, onOk}, {Ev::Up, onOk}}, 0},
        {"disabled", [](SceneObject* ok, SceneObject*) { ok->FindComponent<UiButton>()->SetEnabled(false); },
         {{Ev::Down, onOk}, {Ev::Up, onOk}}, 0},
        {"covered by an image drawn above",
         [](SceneObject*, SceneObject*) { Place("Cover", {100, 100}, {10, 10}); },
         {{Ev::Down, onOk}, {Ev::Up, onOk}}, 0},
        {"through its own label",
         [](SceneObject* ok, SceneObject*) { Place("Label", {100, 100}, {10, 10}, ok); },
         {{Ev::Down, onOk}, {Ev::Up, onOk}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case's handlers refer to counters that ended with its iteration, so its
        // buttons must be gone before the pointer is used again.
        FrameLoop::Reset();
        SceneObject* ok = Place<UiButton>("Ok", {100, 100}, {50, 50});
        SceneObject* other = Place<UiButton>("Other", {300, 100}, {50, 50});
        int okClicks = 0, otherClicks = 0;
        ok->FindComponent<UiButton>()->AddClickHandler([&] { ++okClicks; });
        other->FindComponent<UiButton>()->AddClickHandler([&] { ++otherClicks; });
        // Runs once both buttons exist and have handlers, so a case can hide, cover or reparent
        // them.
        c.setUp(ok, other);
        for (const auto& [event, at] : c.events) {
            // Position goes first for each event. A Move matches none of the checks below and so
            // changes the position alone.
            PointerInput::SetPosition(at);
            if (event == Ev::Down) PointerInput::SetHeld(kLeft, true);
            if (event == Ev::Up) PointerInput::SetHeld(kLeft, false);
            if (event == Ev::RightDown) PointerInput::SetHeld(PointerInput::kRightButton, true);
            if (event == Ev::RightUp) PointerInput::SetHeld(PointerInput::kRightButton, false);
        }
        EXPECT_EQ(okClicks, c.okClicks);
        EXPECT_EQ(otherClicks, c.otherClicks);
    }
}

TEST_F(UiPointerTest, AButtonHiddenOrGoneBeforeTheReleaseIsNotClicked) {
    const std::vector<std::pair<const char*, std::function<void(SceneObject*)>>> cases = {
        {"deactivated", [](SceneObject* ok) { ok->SetActiveFlag(false); }},
        {"disabled", [](SceneObject* ok) { ok->FindComponent<UiButton>()->SetEnabled(false); }},
        {"destroyed", [](SceneObject* ok) { Scene::DestroyNow(ok); }},
    };
    for (const auto& [name, change] : cases) {
        SCOPED_TRACE(name);
        FrameLoop::Reset();
        SceneObject* ok = Place<UiButton>("Ok", {100, 100}, {50, 50});
        int clicks = 0;
        ok->FindComponent<UiButton>()->AddClickHandler([&] { ++clicks; });
        Down({100, 100});
        // The change falls between press and release, so the button was a valid target when
        // pressed. In the destroyed case `ok` must not be used after this.
        change(ok);
        Up({100, 100});
        EXPECT_EQ(clicks, 0);
    }
}

TEST_F(UiPointerTest, AClickHandlersErrorGoesToTheConsoleAndThePointerGoesOn) {
    SceneObject* ok = Place<UiButton>("Ok", {100, 100}, {50, 50});
    std::vector<int> calls;
    ok->FindComponent<UiButton>()->AddClickHandler([&] {
        // The size is read before the push, so the first call records 0 and throws, and the second
        // records 1 and returns normally.
        calls.push_back(static_cast<int>(calls.size()));
        if (calls.size() == 1) throw InvalidOperationError("the shop is closed");
    });
    Down({100, 100});
    // The handler's exception must not escape through the pointer call; it is logged once, with
    // the button's name in the text.
    EXPECT_NO_THROW(Up({100, 100}));
    EXPECT_THAT(Errors(), ElementsAre(HasSubstr("the shop is closed")));
    EXPECT_THAT(Errors()[0], HasSubstr("'Ok'"));
    // A second full click shows that the error removed neither the handler nor the pointer's
    // ability to press.
    Down({100, 100});
    Up({100, 100});
    EXPECT_THAT(calls, ElementsAre(0, 1));
}

}  // namespace
