/*
 * Checks the scene tree, the lifecycle calls of components and the frame loop that drives them.
 * Recorder writes the calls it receives into the shared list events, and the tests compare that
 * list with the exact order expected. Objects are built through Scene, frames are run by hand
 * through FrameLoop, and time advances by a fixed step unless a test asks for measured time. The
 * remaining tests cover handles, parenting, messages, errors and required lookups.
 */
#include "EngineFixture.h"

#include "platform/base/Errors.h"
#include "platform/engine/Clock.h"
#include "platform/engine/Scene.h"

#include <gmock/gmock.h>

using engine::Component;
using engine::FrameLoop;
using engine::Ref;
using engine::Scene;
using engine::SceneObject;
using engine::Vec3;
using ::testing::ElementsAre;

namespace {

std::vector<std::string> events;

// Writes every lifecycle call it receives into `events` as "<call> <object>".
class Recorder : public Component {
public:
    void OnCreated() override { events.push_back("created " + Owner()->Name()); }
    void OnStart() override { events.push_back("start " + Owner()->Name()); }
    void OnFrame() override { events.push_back("frame " + Owner()->Name()); }
    void OnDestroyed() override { events.push_back("destroyed " + Owner()->Name()); }
};

class Marker : public Component {};

class SceneTest : public EngineTest {
protected:
    void SetUp() override {
        // The base SetUp resets the engine first. Clearing afterwards also removes the "destroyed"
        // lines that recorders left by an earlier test write when a reset destroys them.
        EngineTest::SetUp();
        events.clear();
    }
};

TEST_F(SceneTest, FirstSceneRunsHooksCreationStartFramesAndDestructionInOrder) {
    FrameLoop::AddBeforeFirstSceneHook([] { events.push_back("before"); });
    FrameLoop::AddAfterFirstSceneHook([] { events.push_back("after"); });
    // Creation calls run after the whole build function and before the after-hook, in the order
    // the objects were made. Start calls wait for the first frame, where all of them come before
    // the first frame call. Destroying A takes its child B along and leaves C.
    FrameLoop::LoadFirstScene([] {
        SceneObject* a = Scene::CreateObject("A");
        a->AttachComponent<Recorder>();
        events.push_back("built A");  // creation calls wait for the whole scene
        Scene::CreateObject("B", a)->AttachComponent<Recorder>();
        Scene::CreateObject("C")->AttachComponent<Recorder>();
    });
    events.push_back("loaded");
    FrameLoop::RunFrames(2);
    Scene::DestroyNow(Scene::FindPath("A"));

    EXPECT_THAT(events, ElementsAre("before", "built A", "created A", "created B", "created C", "after", "loaded",
                                    "start A", "start B", "start C", "frame A", "frame B", "frame C", "frame A",
                                    "frame B", "frame C", "destroyed A", "destroyed B"));
    EXPECT_THROW(FrameLoop::LoadFirstScene([] {}), InvalidOperationError);
}

TEST_F(SceneTest, CreationCallWaitsForAnActiveObjectAndStartForAnEnabledComponent) {
    SceneObject* hidden = Scene::CreateObject("Hidden");
    hidden->SetActiveFlag(false);
    auto* recorder = hidden->AttachComponent<Recorder>();
    SceneObject* shown = Scene::CreateObject("Shown");
    auto* idle = shown->AttachComponent<Recorder>();
    // The creation call has already run during AttachComponent, so disabling the component only
    // holds back its start. The hidden object's recorder gets neither call until the object is
    // active.
    idle->SetEnabled(false);
    EXPECT_THAT(events, ElementsAre("created Shown"));

    FrameLoop::RunFrame();
    EXPECT_THAT(events, ElementsAre("created Shown"));
    hidden->SetActiveFlag(true);
    idle->SetEnabled(true);
    FrameLoop::RunFrame();
    EXPECT_THAT(events, ElementsAre("created Shown", "created Hidden", "start Hidden", "start Shown", "frame Hidden",
                                    "frame Shown"));
    EXPECT_TRUE(recorder->WasStarted());
}

TEST_F(SceneTest, FindsByPathAndLooksUpComponentsInAncestors) {
    SceneObject* loading = Scene::CreateObject("Loading");
    SceneObject* image = Scene::CreateObject("RawImage", loading);
    SceneObject* leaf = Scene::CreateObject("Leaf", image);
    auto* marker = loading->AttachComponent<Marker>();

    EXPECT_EQ(Scene::FindPath("Loading/RawImage"), image);
    EXPECT_EQ(Scene::FindPath("Loading/RawImage/Leaf"), leaf);
    EXPECT_EQ(Scene::FindPath("Loading"), loading);
    EXPECT_EQ(Scene::FindPath("Loading/Missing"), nullptr);
    EXPECT_EQ(Scene::FindPath("RawImage"), nullptr);  // a path starts at a root
    EXPECT_EQ(Scene::FindPath(""), nullptr);
    EXPECT_EQ(leaf->FindComponent<Marker>(), nullptr);
    EXPECT_EQ(leaf->FindComponentUpward<Marker>(), marker);
    EXPECT_EQ(loading->FindComponentUpward<Marker>(), marker);
    EXPECT_EQ(Scene::CreateObject("Other")->FindComponentUpward<Marker>(), nullptr);
    leaf->SetTag("UICamera");
    EXPECT_EQ(Scene::FindByTag("UICamera"), leaf);

    // The leaf's own flag is still set; an inactive ancestor is enough to hide it from FindPath
    // and FindByTag.
    image->SetActiveFlag(false);
    EXPECT_EQ(Scene::FindPath("Loading/RawImage/Leaf"), nullptr);  // only active objects are found
    EXPECT_EQ(Scene::FindByTag("UICamera"), nullptr);
    EXPECT_EQ(loading->FindDescendant("RawImage/Leaf"), leaf);     // a child search sees inactive ones
}

TEST_F(SceneTest, DestroyedObjectsAndComponentsReadDestroyedThroughTheirHandles) {
    SceneObject* parent = Scene::CreateObject("Parent");
    SceneObject* child = Scene::CreateObject("Child", parent);
    auto* recorder = child->AttachComponent<Recorder>();
    Ref<SceneObject> parentRef = parent;
    Ref<SceneObject> childRef = child;
    Ref<Recorder> recorderRef = recorder;
    ASSERT_TRUE(childRef);

    // Parent, child and component read as destroyed at once, but their memory stays until the next
    // frame. That is why the raw pointer may be passed again below, and why only the Ref handles
    // are used after RunFrame.
    Scene::DestroyNow(parent);
    EXPECT_TRUE(parentRef.Destroyed());
    EXPECT_TRUE(childRef.Destroyed());
    EXPECT_TRUE(recorderRef.Destroyed());
    EXPECT_TRUE(Scene::Roots().empty());
    Scene::DestroyNow(parent);  // a second destruction does nothing
    FrameLoop::RunFrame();   // frees the memory
    EXPECT_TRUE(childRef.Destroyed());
    EXPECT_THAT(events, ElementsAre("created Child", "destroyed Child"));
    EXPECT_TRUE(Ref<SceneObject>().Destroyed());
}

TEST_F(SceneTest, AComponentMayDestroyItsOwnObjectDuringItsFrame) {
    struct SelfDestruct : Component {
        void OnFrame() override {
            // The object's memory outlasts the call, so Owner() and its name can still be read on
            // the next line. One event in three frames shows that no later frame reaches the
            // component.
            Scene::DestroyNow(Owner());
            events.push_back("still here " + Owner()->Name());
        }
    };
    Scene::CreateObject("Doomed")->AttachComponent<SelfDestruct>();
    FrameLoop::RunFrames(3);
    EXPECT_THAT(events, ElementsAre("still here Doomed"));
}

TEST_F(SceneTest, DelayedDestructionCountsGameTime) {
    engine::Clock::SetGameSpeed(0.5);
    Ref<SceneObject> doomed = Scene::CreateObject("Doomed");
    // Speed 0.5 times the step of 0.02 gives that 0.01, so four frames reach 0.04 and the fifth
    // reaches the delay.
    Scene::DestroyAfter(doomed.Get(), 0.05);  // 0.01 s of game time a frame at the default step
    FrameLoop::RunFrames(4);
    EXPECT_FALSE(doomed.Destroyed());
    FrameLoop::RunFrame();
    EXPECT_TRUE(doomed.Destroyed());
}

TEST_F(SceneTest, SceneChangeDestroysWhatIsNotKept) {
    SceneObject* entry = Scene::CreateObject("Entry");
    entry->AttachComponent<Recorder>();
    SceneObject* holder = Scene::CreateObject("Holder");
    SceneObject* keptChild = Scene::CreateObject("KeptChild", holder);
    keptChild->SetPositionInParent({1, 2, 3});
    holder->SetPositionInParent({10, 0, 0});
    Scene::CreateObject("Scenery")->AttachComponent<Recorder>();
    Scene::KeepAcrossScenes(entry);
    // Keeping a child detaches it from Holder, which is not kept. Its world position stays (10, 0,
    // 0) + (1, 2, 3) = (11, 2, 3). Change destroys the old objects before it builds the new ones,
    // as the order of Scenery and Next shows.
    Scene::KeepAcrossScenes(keptChild);  // becomes a root where it stands

    Scene::Change([] { Scene::CreateObject("Next")->AttachComponent<Recorder>(); });

    std::vector<std::string> roots;
    for (SceneObject* root : Scene::Roots()) roots.push_back(root->Name());
    EXPECT_THAT(roots, ElementsAre("Entry", "KeptChild", "Next"));
    EXPECT_EQ(Scene::FindPath("KeptChild")->WorldPosition(), (Vec3{11, 2, 3}));
    EXPECT_THAT(events, ElementsAre("created Entry", "created Scenery", "destroyed Scenery", "created Next"));
}

TEST_F(SceneTest, ParentingKeepsTheWorldTransformUnlessToldOtherwise) {
    SceneObject* parent = Scene::CreateObject("Parent");
    parent->SetPositionInParent({10, 0, 0});
    parent->SetRotationInParent(engine::Quat::FromEuler({0, 90, 0}));
    parent->SetScaleInParent({2, 2, 2});
    SceneObject* child = Scene::CreateObject("Child");
    child->SetPositionInParent({10, 0, 2});

    child->MoveUnder(parent);
    const Vec3 world = child->WorldPosition();
    EXPECT_NEAR(world.x, 10, 1e-4);
    EXPECT_NEAR(world.z, 2, 1e-4);
    EXPECT_NEAR(child->PositionInParent().x, -1, 1e-4);  // 2 forward of the parent is its local -x, halved
    EXPECT_NEAR(child->WorldRotation().EulerDegrees().y, 0, 1e-3);
    EXPECT_NEAR(child->WorldScale().x, 1, 1e-5);
    EXPECT_EQ(parent->Child(0), child);
    EXPECT_EQ(parent->Child(1), nullptr);

    SceneObject* other = Scene::CreateObject("Other");
    other->SetPositionInParent({0, 1, 0});
    // With false the local position is kept as it is, so the object moves in the world.
    other->MoveUnder(parent, false);
    EXPECT_EQ(other->PositionInParent(), (Vec3{0, 1, 0}));
    EXPECT_EQ(parent->CountChildren(), 2);
    // Moving an object under itself or its own descendant would close a loop in the tree.
    EXPECT_THROW(parent->MoveUnder(child), InvalidArgumentError);
    EXPECT_THROW(parent->MoveUnder(parent), InvalidArgumentError);
}

// A component exposing one named method, as the host addresses it.
class Receiver : public Component {
public:
    explicit Receiver(std::string prefix) {
        ExposeMessage("SetPath", [this, prefix](const std::optional<std::string>& text) {
            received.push_back(prefix + text.value_or("<none>"));
        });
        ExposeMessage("Fail", [](const std::optional<std::string>&) { throw InvalidDataError("bad record"); });
    }
    std::vector<std::string> received;
};

TEST_F(SceneTest, MessageCallReachesEveryComponentExposingTheMethod) {
    SceneObject* proxy = Scene::CreateObject("Proxy");
    auto* first = proxy->AttachComponent<Receiver>("1:");
    proxy->AttachComponent<Marker>();
    auto* second = proxy->AttachComponent<Receiver>("2:");

    Scene::DeliverMessage("Proxy", "SetPath", std::string("{}"));
    Scene::DeliverMessage("Proxy", "SetPath", std::nullopt);
    EXPECT_THAT(first->received, ElementsAre("1:{}", "1:<none>"));
    EXPECT_THAT(second->received, ElementsAre("2:{}", "2:<none>"));
    // An exception from a message handler goes on to the sender and leaves no console error,
    // unlike one thrown in a lifecycle call, which the frame loop catches and reports.
    EXPECT_THROW(Scene::DeliverMessage("Proxy", "Fail", std::string("x")), InvalidDataError);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(SceneTest, MessageCallWithoutReceiverIsAConsoleError) {
    struct Case {
        const char* object;
        const char* method;
    };
    SceneObject* asleep = Scene::CreateObject("Asleep");
    asleep->AttachComponent<Receiver>("");
    asleep->SetActiveFlag(false);
    Scene::CreateObject("Plain")->AttachComponent<Marker>();
    // The cases are an object that does not exist, one whose component does not expose the method,
    // and an inactive one that does. Clearing the console in each round ties the single error to
    // its case.
    const Case cases[] = {{"Nobody", "SetPath"}, {"Plain", "SetPath"}, {"Asleep", "SetPath"}};
    for (const auto& c : cases) {
        engine::Console::Clear();
        EXPECT_NO_THROW(Scene::DeliverMessage(c.object, c.method, std::string("x")));
        ASSERT_EQ(Errors().size(), 1u) << c.object;
        EXPECT_NE(Errors()[0].find(c.method), std::string::npos);
    }
}

TEST_F(SceneTest, ExceptionInALifecycleCallIsReportedAndTheFrameGoesOn) {
    struct Thrower : Component {
        void OnFrame() override { throw InvalidOperationError("pump broke"); }
    };
    // Bad is created before Good, so Good's calls show that the frame went on after the exception.
    Scene::CreateObject("Bad")->AttachComponent<Thrower>();
    Scene::CreateObject("Good")->AttachComponent<Recorder>();
    FrameLoop::RunFrame();
    EXPECT_THAT(events, ElementsAre("created Good", "start Good", "frame Good"));
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_NE(Errors()[0].find("pump broke"), std::string::npos);
    EXPECT_NE(Errors()[0].find("Bad"), std::string::npos);
}

TEST_F(SceneTest, ResetDestroysEverythingAndRestartsTheClock) {
    Scene::CreateObject("Left")->AttachComponent<Recorder>();
    engine::Clock::SetGameSpeed(2.0);
    FrameLoop::RunFrames(3);
    // Objects still alive get their destruction call during the reset, and the game speed returns
    // to 1, so neither leaks into the next test.
    FrameLoop::Reset();
    EXPECT_TRUE(Scene::Roots().empty());
    EXPECT_EQ(engine::Clock::FramesRun(), 0);
    EXPECT_EQ(engine::Clock::GameSeconds(), 0.0);
    EXPECT_EQ(engine::Clock::GameSpeed(), 1.0);
    EXPECT_EQ(events.back(), "destroyed Left");
    EXPECT_FALSE(FrameLoop::FirstSceneLoaded());
}

TEST_F(SceneTest, RunUntilStopsWhenThePredicateHoldsOrFramesRunOut) {
    EXPECT_TRUE(FrameLoop::RunUntil([] { return engine::Clock::FramesRun() == 5; }, 100));
    EXPECT_EQ(engine::Clock::FramesRun(), 5);
    EXPECT_FALSE(FrameLoop::RunUntil([] { return false; }, 3));
    EXPECT_EQ(engine::Clock::FramesRun(), 8);

    struct Stopper : Component {
        void OnFrame() override {
            // The count already includes the running frame: the component sees 12 during the frame
            // in which it stops the loop, and 12 is still the count afterwards.
            if (engine::Clock::FramesRun() == 12) FrameLoop::Stop();
        }
    };
    Scene::CreateObject("Stopper")->AttachComponent<Stopper>();
    FrameLoop::RunUntilStopped();
    EXPECT_EQ(engine::Clock::FramesRun(), 12);
    EXPECT_NEAR(engine::Clock::RealSeconds(), 12 * 0.02, 1e-9);
}

TEST_F(SceneTest, MeasuredFramesTakeAtLeastTheTargetTime) {
    FrameLoop::UseMeasuredTime(0.005);
    FrameLoop::RunFrames(3);
    // Three frames of 0.005 s give a lower bound only, since a busy machine may take longer. The
    // small tolerance absorbs rounding.
    EXPECT_GE(engine::Clock::RealSeconds(), 0.015 - 1e-6);
    EXPECT_GE(engine::Clock::RealFrameSeconds(), 0.005 - 1e-6);
    FrameLoop::SetFixedStep(0.02);  // back to fixed steps
    const double before = engine::Clock::RealSeconds();
    FrameLoop::RunFrame();
    EXPECT_NEAR(engine::Clock::RealSeconds() - before, 0.02, 1e-12);
    EXPECT_THROW(FrameLoop::SetFixedStep(0), InvalidArgumentError);
}

TEST_F(SceneTest, RequiredLookupsGiveTheTargetOrTheMissingObjectError) {
    SceneObject* object = Scene::CreateObject("Holder");
    Marker* marker = object->AttachComponent<Marker>();
    EXPECT_EQ(&object->RequireComponent<Marker>(), marker);
    EXPECT_EQ(&Ref<Marker>(marker).Require(), marker);
    // The message is checked as well as the type, which needs a catch block. FAIL covers the path
    // where nothing is thrown.
    try {
        object->RequireComponent<Recorder>();
        FAIL() << "a missing component must raise";
    } catch (const InvalidOperationError& error) {
        EXPECT_STREQ(error.what(), "The object 'Holder' has no component of the kind asked for.");
    }

    const Ref<SceneObject> held(object);
    Scene::DestroyNow(object);
    // A handle whose target was destroyed and one that had no target raise the same error.
    for (const Ref<SceneObject>& missing : {held, Ref<SceneObject>()})
        EXPECT_THROW(missing.Require(), InvalidOperationError);
}

}  // namespace
