/*
 * Runs camera nodes through simulated frames and checks which cameras become base, which become
 * overlays and in what order the overlays are drawn. A node joins the stack when a frame runs, so
 * a test attaches its objects, calls FrameLoop::RunFrame and then reads roles and overlay lists
 * off the CameraView components. The list behind CameraNodeMgr is static state shared by the whole
 * process, and an engine reset empties it between scenarios. Cameras are looked up again by object
 * name, so names have to be unique within a scenario.
 */
#include "PresentationFixture.h"

#include "platform/base/Errors.h"
#include "platform/engine/Rendering.h"
#include "platform/engine/Scene.h"
#include "platform/engine/TemplateBundle.h"
#include "presentation/CameraNode.h"
#include "presentation/CameraNodeMgr.h"

#include <gmock/gmock.h>

#include <initializer_list>
#include <string>
#include <vector>

using engine::CameraRole;
using engine::CameraView;
using engine::ConsoleKind;
using engine::FrameLoop;
using engine::Ref;
using engine::Scene;
using engine::SceneObject;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

constexpr auto kScene = CameraCustomType::SceneCamera;
constexpr auto kSceneUi = CameraCustomType::SceneUICamera;
constexpr auto kUi = CameraCustomType::UICamera;

class CameraStackTest : public PresentationTest {
protected:
    // A camera object with a node of that kind; it joins at the next frame.
    static CameraNode* AddCamera(const std::string& name, CameraCustomType type) {
        SceneObject* object = Scene::CreateObject(name);
        object->AttachComponent<CameraView>();
        CameraNode* node = object->AttachComponent<CameraNode>();
        // Setting the kind after attaching is early enough, because the node does not join before
        // the next frame runs.
        node->customType = type;
        return node;
    }
    // The lookup result is dereferenced directly, so the named object has to exist. After
    // destroying an object, a test must not ask for it by name.
    static CameraView* CameraOf(const std::string& name) {
        return Scene::FindByName(name)->FindComponent<CameraView>();
    }
    // The names of the cameras in a base camera's stack, in drawing order.
    static std::vector<std::string> StackOf(const std::string& name) {
        std::vector<std::string> names;
        // An overlay list can still hold a reference to a destroyed camera. Such a Ref tests
        // false, and the placeholder text makes the stale entry visible in a comparison instead of
        // following it.
        for (const Ref<CameraView>& overlay : CameraOf(name)->Overlays())
            names.push_back(overlay ? overlay->Owner()->Name() : std::string("<destroyed>"));
        return names;
    }
    static CameraRole RoleOf(const std::string& name) { return CameraOf(name)->Role(); }
};

// One row of the table. Cameras not named in bases are expected to be overlays with empty stacks
// of their own, so a row needs to list only the bases and the one stack of interest.
struct StackCase {
    const char* title;
    std::vector<std::pair<const char*, CameraCustomType>> cameras;  // in the order they join
    std::vector<const char*> bases;
    const char* stackHolder;  // the base whose stack is checked, or nullptr
    std::vector<std::string> stack;
};

// With scene cameras present, they are the bases and the last one to join holds the overlays:
// scene UI cameras first, then UI cameras. Joining Ui, SceneUi, Scene therefore gives Scene the
// stack SceneUi, Ui. Without a scene camera, a single node becomes the base, but two UI cameras
// leave no base at all.
TEST_F(CameraStackTest, BuildsTheStackFromTheNodesThatJoined) {
    const std::vector<StackCase> cases = {
        {"one scene camera, two UI cameras", {{"Scene", kScene}, {"UiA", kUi}, {"UiB", kUi}}, {"Scene"}, "Scene",
         {"UiA", "UiB"}},
        {"scene UI overlays go under the UI overlays", {{"Scene", kScene}, {"Ui", kUi}, {"SceneUi", kSceneUi}},
         {"Scene"}, "Scene", {"SceneUi", "Ui"}},
        {"the scene camera need not join first", {{"Ui", kUi}, {"SceneUi", kSceneUi}, {"Scene", kScene}}, {"Scene"},
         "Scene", {"SceneUi", "Ui"}},
        {"two UI cameras and no scene camera", {{"UiA", kUi}, {"UiB", kUi}}, {}, nullptr, {}},
        {"a lone UI camera is the base", {{"Ui", kUi}}, {"Ui"}, "Ui", {}},
        {"a lone scene UI camera is the base", {{"SceneUi", kSceneUi}}, {"SceneUi"}, "SceneUi", {}},
        {"two scene cameras: the later one holds the stack",
         {{"SceneA", kScene}, {"Ui", kUi}, {"SceneB", kScene}}, {"SceneA", "SceneB"}, "SceneB", {"Ui"}},
    };
    for (const StackCase& c : cases) {
        SCOPED_TRACE(c.title);
        // The rows reuse names such as Scene and Ui, so the objects of the previous row have to be
        // gone before the next ones are created.
        FrameLoop::Reset();
        for (const auto& [name, type] : c.cameras) AddCamera(name, type);
        FrameLoop::RunFrame();

        for (const auto& [name, type] : c.cameras) {
            bool base = false;
            // Both names are char pointers; wrapping one in std::string compares their text and
            // not their addresses.
            for (const char* b : c.bases) base = base || std::string(b) == name;
            EXPECT_EQ(RoleOf(name), base ? CameraRole::Base : CameraRole::Overlay) << name;
            if (!base) {
                EXPECT_THAT(StackOf(name), IsEmpty()) << name;
            }
        }
        // The row with two UI cameras and no base has no holder to check. With two scene cameras
        // only the later one's stack is compared; SceneA is checked for its role alone.
        if (c.stackHolder) {
            EXPECT_EQ(StackOf(c.stackHolder), c.stack);
        }
    }
}

// Takes one stack through arrivals, a destruction, deactivation and the loss of its base, so each
// step builds on the state left by the one before.
TEST_F(CameraStackTest, TheStackFollowsCamerasThatComeAndGo) {
    CameraNode* scene = AddCamera("Scene", kScene);
    AddCamera("Ui", kUi);
    FrameLoop::RunFrame();
    EXPECT_THAT(StackOf("Scene"), ElementsAre("Ui"));

    // A later arrival is appended, and the rebuild sorts it in under the UI.
    AddCamera("SceneUi", kSceneUi);
    FrameLoop::RunFrame();
    EXPECT_THAT(StackOf("Scene"), ElementsAre("SceneUi", "Ui"));

    // Destruction takes the node out and rebuilds at once, so no frame is run before the check.
    // Two nodes remain here, Scene and SceneUi, which is why the list is built anew without the
    // destroyed camera.
    Scene::DestroyNow(Scene::FindByName("Ui"));
    EXPECT_THAT(StackOf("Scene"), ElementsAre("SceneUi"));

    // Disabled nodes and nodes on inactive objects stay in the stack.
    CameraView* sceneUi = CameraOf("SceneUi");
    sceneUi->Owner()->SetActiveFlag(false);
    scene->SetEnabled(false);
    // The new camera forces a rebuild. Only then does the check show that the inactive SceneUi and
    // the disabled scene node still count.
    AddCamera("Ui2", kUi);
    FrameLoop::RunFrame();
    EXPECT_THAT(StackOf("Scene"), ElementsAre("SceneUi", "Ui2"));
    EXPECT_EQ(RoleOf("Scene"), CameraRole::Base);

    // Left alone, the inactive scene UI camera becomes the base.
    Scene::DestroyNow(Scene::FindByName("Scene"));
    // After Scene goes, two overlay kinds remain without a base; after Ui2 goes, one node is left
    // and the single-node rule makes it the base. The pointer taken earlier is used for the
    // checks, with no further lookup by name.
    Scene::DestroyNow(Scene::FindByName("Ui2"));
    EXPECT_EQ(sceneUi->Role(), CameraRole::Base);
    EXPECT_THAT(sceneUi->Overlays(), IsEmpty());
}

// When one node of a pair goes, the survivor is made base but its overlay list is not rebuilt.
// That is harmless to see for a UI camera, whose list was empty, and visible for a scene camera,
// whose list still names the other.
TEST_F(CameraStackTest, TheRemainingCameraOfAPairBecomesBaseAndKeepsItsStack) {
    AddCamera("Scene", kScene);
    AddCamera("Ui", kUi);
    FrameLoop::RunFrame();
    ASSERT_THAT(StackOf("Scene"), ElementsAre("Ui"));

    Scene::DestroyNow(Scene::FindByName("Scene"));
    EXPECT_EQ(RoleOf("Ui"), CameraRole::Base);

    // And the other way round: the scene camera keeps the stale entry of the UI camera.
    FrameLoop::Reset();
    AddCamera("Scene", kScene);
    AddCamera("Ui", kUi);
    FrameLoop::RunFrame();
    Scene::DestroyNow(Scene::FindByName("Ui"));
    EXPECT_EQ(RoleOf("Scene"), CameraRole::Base);
    // Compare the destruction of Ui with two nodes left over, where the list was rebuilt and the
    // entry vanished.
    EXPECT_THAT(StackOf("Scene"), ElementsAre("<destroyed>"));
}

TEST_F(CameraStackTest, OnlyUiCameraNodesTagTheirObject) {
    // The names carry the numeric value of the kind, so the lookups below also pin the values 1 to
    // 3, with 3 being the UI camera.
    for (auto type : {kScene, kSceneUi, kUi}) AddCamera("Camera" + std::to_string(static_cast<int>(type)), type);
    // A tag set before the nodes start tells "left alone" apart from "never had a tag".
    for (SceneObject* object : Scene::Roots()) object->SetTag("Untouched");
    FrameLoop::RunFrame();
    EXPECT_EQ(Scene::FindByName("Camera1")->Tag(), "Untouched");
    EXPECT_EQ(Scene::FindByName("Camera2")->Tag(), "Untouched");
    EXPECT_EQ(Scene::FindByName("Camera3")->Tag(), "UICamera");
    EXPECT_EQ(Scene::FindByTag("UICamera"), Scene::FindByName("Camera3"));
    // A node is a UI camera unless told otherwise.
    EXPECT_EQ(CameraNode().customType, kUi);
}

TEST_F(CameraStackTest, ANodeWithoutACameraSaysSoDisablesItselfAndStaysOut) {
    AddCamera("Scene", kScene);
    AddCamera("Ui", kUi);
    SceneObject* bare = Scene::CreateObject("Bare");
    CameraNode* lonely = bare->AttachComponent<CameraNode>();
    lonely->customType = kSceneUi;
    EXPECT_EQ(lonely->GetCamera(), nullptr);

    // Three frames but one message: the node disables itself when it finds no camera, so the
    // complaint is not repeated each frame.
    FrameLoop::RunFrames(3);
    EXPECT_THAT(Texts(ConsoleKind::Info), ElementsAre("CameraNode only attach to camera."));
    EXPECT_FALSE(lonely->Enabled());
    EXPECT_NE(bare->Tag(), "UICamera");
    EXPECT_THAT(StackOf("Scene"), ElementsAre("Ui"));
    EXPECT_EQ(Scene::FindByName("Scene")->FindComponent<CameraNode>()->GetCamera(), CameraOf("Scene"));

    // Its destruction leaves the stack as it was.
    Scene::DestroyNow(bare);
    EXPECT_THAT(StackOf("Scene"), ElementsAre("Ui"));
}

TEST_F(CameraStackTest, AddingTwiceListsTwiceAndRemovingTakesOneListingAway) {
    CameraNode* scene = AddCamera("Scene", kScene);
    CameraNode* ui = AddCamera("Ui", kUi);
    FrameLoop::RunFrame();

    // The node already joined during the frame, and adding does not look for duplicates. Each
    // listing produces its own overlay entry.
    CameraNodeMgr::AddToCameraStack(ui);
    EXPECT_THAT(StackOf("Scene"), ElementsAre("Ui", "Ui"));
    ui->RemoveFromCameraStack();
    EXPECT_THAT(StackOf("Scene"), ElementsAre("Ui"));
    // This takes the last listing of Ui away and leaves one scene camera. As with a destroyed
    // partner, the single-node case does not touch the overlay list, so Ui still appears in it and
    // keeps its role.
    CameraNodeMgr::RemoveFromCameraStack(ui);
    EXPECT_EQ(RoleOf("Ui"), CameraRole::Overlay);  // the lone scene camera keeps its stack
    EXPECT_THAT(StackOf("Scene"), ElementsAre("Ui"));
    EXPECT_EQ(RoleOf("Scene"), CameraRole::Base);

    // Removing a node that is not listed, or nothing, only rebuilds.
    CameraNodeMgr::RemoveFromCameraStack(ui);
    CameraNodeMgr::RemoveFromCameraStack(nullptr);
    CameraNodeMgr::AddToCameraStack(nullptr);
    // Listed twice and alone, the scene camera is the base of an empty stack.
    scene->AddToCameraStack();
    EXPECT_EQ(RoleOf("Scene"), CameraRole::Base);
    EXPECT_THAT(StackOf("Scene"), IsEmpty());
}

TEST_F(CameraStackTest, ANodeListedBeforeItStartedTakesNoPartUntilItHasACamera) {
    CameraNode* scene = AddCamera("Scene", kScene);
    CameraNode* early = AddCamera("Early", kUi);
    CameraNodeMgr::AddToCameraStack(early);  // no camera looked up yet
    CameraNodeMgr::AddToCameraStack(scene);
    EXPECT_EQ(early->GetCamera(), nullptr);
    EXPECT_THAT(StackOf("Scene"), IsEmpty());

    // Starting looks up the camera and adds the node again on top of the listing made by hand.
    // Early thus has two listings and two overlay entries, while Scene, also listed twice, never
    // appears in its own stack.
    FrameLoop::RunFrame();  // both start and join once more
    EXPECT_THAT(StackOf("Scene"), ElementsAre("Early", "Early"));
}

TEST_F(CameraStackTest, ScenesFromTemplatesCarryTheNodeKind) {
    // Hud gives no customType and so gets the default UI kind. It stands before World in the text,
    // yet World is drawn first because scene UI sorts under UI.
    auto bundle = engine::TemplateBundle::Parse(R"({"bundle": 1, "scene": [
        {"name": "Main", "components": [{"type": "CameraView"},
                                        {"type": "CameraNode", "fields": {"customType": "SceneCamera"}}]},
        {"name": "Hud", "components": [{"type": "CameraView"}, {"type": "CameraNode"}]},
        {"name": "World", "components": [{"type": "CameraView"},
                                         {"type": "CameraNode", "fields": {"customType": "SceneUICamera"}}]}]})");
    ASSERT_NE(bundle, nullptr);
    FrameLoop::LoadFirstScene([&] { bundle->BuildScene(); });
    FrameLoop::RunFrame();
    EXPECT_THAT(StackOf("Main"), ElementsAre("World", "Hud"));
    EXPECT_EQ(Scene::FindByTag("UICamera"), Scene::FindByName("Hud"));

    // SideCamera names no camera kind, and the error comes when the object is created from the
    // template.
    engine::ObjectTemplate odd = Node("Odd", {{"CameraNode", {{"customType", "SideCamera"}}}});
    EXPECT_THROW(engine::TemplateBundle::CreateFromTemplate(odd), InvalidDataError);
}

}  // namespace
