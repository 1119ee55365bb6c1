/*
 * Checks that a tree of ObjectTemplate values survives being saved and loaded, that malformed text
 * yields null, and that building a tree in the scene follows a fixed order. The order under test
 * is objects first, then component fields, then the steps given to AfterBuilt, then the creation
 * calls. A test component logs its fields from OnCreated into a shared list, so the list shows
 * both when the call came and what was already set. The fixture clears that list and registers the
 * component's builder before each test.
 */
#include "EngineFixture.h"

#include "platform/base/Errors.h"
#include "platform/engine/Rendering.h"
#include "platform/engine/Scene.h"
#include "platform/engine/TemplateBundle.h"
#include "platform/engine/Ui.h"

#include <gmock/gmock.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <unistd.h>

using namespace engine;
using ::testing::ElementsAre;

namespace {

// Lives outside the fixture because OnCreated and the after-first-scene hook append to it without
// holding a fixture. Entries stay in call order, which the ElementsAre checks rely on.
std::vector<std::string> seen;

// Records, at its creation call, the field a template gave it and the object
// another field pointed at.
class Configured : public Component {
public:
    std::string label;
    // Stays null when the template has no "target" field, and OnCreated then logs "none", as in
    // "hidden->none".
    SceneObject* target = nullptr;
    void OnCreated() override { seen.push_back(label + "->" + (target ? target->Name() : std::string("none"))); }
};

ObjectTemplate named(const char* name) {
    ObjectTemplate t;
    t.name = name;
    return t;
}

// Builds a new value on each call, so the round-trip test compares the loaded tree with one that
// never went through the file. Fractions such as 0.5, 0.25 and 1.5 are exact in binary, which lets
// the tests compare them with EXPECT_EQ.
ObjectTemplate loadingTemplate() {
    ObjectTemplate image = named("RawImage");
    image.position = {1, 2, 3};
    // In an nlohmann initializer list, pairs that each start with a string make an object, while a
    // list of plain numbers such as the colour makes an array.
    image.components.push_back({"UiImage", {{"colour", {1, 0.5, 0.25, 1}}, {"takesPointer", false}}});
    image.components.push_back({"RectLayout", {{"sizeOffset", {640, 480}}, {"pivot", {0, 1}}}});
    ObjectTemplate hidden = named("Hidden");
    hidden.active = false;
    hidden.tag = "Spare";
    hidden.components.push_back({"Configured", {{"label", "hidden"}}});
    ObjectTemplate root = named("Loading");
    root.tag = "Screen";
    root.rotation = {0, 90, 0};
    root.scale = {2, 2, 2};
    // The target is a child of this same object, so it resolves only if the children exist before
    // the root's components are configured.
    root.components.push_back({"Configured", {{"label", "root"}, {"target", "RawImage"}}});
    root.components.push_back({"ParticleEffect", {{"duration", 1.5}}});
    // The list copies both children, so they have to be complete by this point.
    root.children = {image, hidden};
    return root;
}

class TemplateBundleTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        seen.clear();
        TemplateBundle::RegisterComponent(
            "Configured", [](SceneObject& object, const nlohmann::json& fields, const TemplateContext& context) {
                // The component is attached before its fields are filled in. If the creation call
                // ran during the attach, the log would show an empty label and "none".
                auto* c = object.AttachComponent<Configured>();
                c->label = ReadText(fields, "label", "");
                if (fields.contains("target")) c->target = context.Resolve(fields.at("target").get<std::string>());
            });
        // The process id keeps test processes running at the same time from sharing one file.
        path_ = (std::filesystem::temp_directory_path() / ("bundle-" + std::to_string(::getpid()) + ".json")).string();
    }
    void TearDown() override {
        // The result is ignored because several tests never write the file.
        std::remove(path_.c_str());
        EngineTest::TearDown();
    }
    std::string path_;
};

TEST_F(TemplateBundleTest, RoundTripsThroughAFile) {
    TemplateBundle bundle;
    bundle.AddTemplate(loadingTemplate());
    bundle.AddTemplate(named("Empty"));
    bundle.SceneObjects().push_back(named("Entry"));
    ASSERT_TRUE(bundle.SaveToFile(path_));

    auto loaded = TemplateBundle::LoadFromFile(path_);
    ASSERT_NE(loaded, nullptr);
    // "Loading" was added first, yet "Empty" is expected first, so the names do not come back in
    // order of insertion.
    EXPECT_THAT(loaded->TemplateNames(), ElementsAre("Empty", "Loading"));
    ASSERT_NE(loaded->LoadTemplate("Loading"), nullptr);
    EXPECT_EQ(*loaded->LoadTemplate("Loading"), loadingTemplate());
    EXPECT_EQ(loaded->LoadTemplate("Missing"), nullptr);
    ASSERT_EQ(loaded->SceneObjects().size(), 1u);
    EXPECT_EQ(loaded->SceneObjects()[0].name, "Entry");
}

TEST_F(TemplateBundleTest, WhatIsNoBundleLoadsAsNothing) {
    // Among these are a bundle number that is absent or 2, a list given as an object, a missing or
    // non-text name, a vector of two numbers and a component without a type. 1e39 fits a double
    // but exceeds the largest float, about 3.4e38, so it has to be caught when narrowed.
    const char* cases[] = {
        "",
        "not json at all",
        "[1, 2]",
        R"({"templates": []})",
        R"({"bundle": 2, "templates": []})",
        R"({"bundle": 1, "templates": {}})",
        R"({"bundle": 1, "templates": [{"active": true}]})",
        R"({"bundle": 1, "templates": [{"name": "A", "position": [1, 2]}]})",
        R"({"bundle": 1, "templates": [{"name": "A", "components": [{"fields": {}}]}]})",
        R"({"bundle": 1, "scene": [{"name": "A", "children": [{"name": 5}]}]})",
        R"({"bundle": 1, "scene": [{"name": "A", "rotation": [0, 1e39, 0]}]})",  // beyond a float
        R"({"bundle": 1, "scene": [{"name": "A", "scale": [1, 1, -1e300]}]})",
    };
    for (const char* text : cases) EXPECT_EQ(TemplateBundle::Parse(text), nullptr) << text;
    // The counterpart to the refusals: the number 1 alone is enough, and both lists may be left
    // out.
    EXPECT_NE(TemplateBundle::Parse(R"({"bundle": 1})"), nullptr);
    EXPECT_EQ(TemplateBundle::LoadFromFile(path_ + ".missing"), nullptr);
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before it is loaded.
    std::ofstream(path_) << "\x89PNG garbage";
    EXPECT_EQ(TemplateBundle::LoadFromFile(path_), nullptr);
}

TEST_F(TemplateBundleTest, InstantiatesTheTreeWithConfiguredComponentsBeforeTheirCreationCalls) {
    SceneObject* root = TemplateBundle::CreateFromTemplate(loadingTemplate());
    EXPECT_THAT(seen, ElementsAre("root->RawImage"));  // the inactive child waits
    EXPECT_EQ(Scene::FindPath("Loading/RawImage"), root->Child(0));
    EXPECT_EQ(Scene::FindPath("Loading/Hidden"), nullptr);
    EXPECT_EQ(root->Tag(), "Screen");
    EXPECT_EQ(root->FindComponent<ParticleEffect>()->Duration(), 1.5f);

    SceneObject* image = Scene::FindPath("Loading/RawImage");
    EXPECT_EQ(image->FindComponent<UiImage>()->Colour(), (Rgba{1, 0.5f, 0.25f, 1}));
    EXPECT_FALSE(image->FindComponent<UiImage>()->TakesPointer());
    EXPECT_EQ(image->FindComponent<RectLayout>()->SizeOffset(), (Vec2{640, 480}));
    EXPECT_EQ(image->Components().size(), 2u);  // the layout the image brought is the one configured
    const Vec3 world = image->WorldPosition();  // local (1, 2, 3) under a turned, doubled parent
    // The parent's scale turns (1, 2, 3) into (2, 4, 6), and 90 degrees about y takes (x, y, z) to
    // (z, y, -x), giving (6, 4, -2). The tolerance allows for rounding in the rotation.
    EXPECT_NEAR(world.x, 6, 1e-4);
    EXPECT_NEAR(world.y, 4, 1e-4);
    EXPECT_NEAR(world.z, -2, 1e-4);

    // FindDescendant reaches the inactive child that FindPath passed over. Activating it triggers
    // its creation call.
    root->FindDescendant("Hidden")->SetActiveFlag(true);
    EXPECT_THAT(seen, ElementsAre("root->RawImage", "hidden->none"));
}

TEST_F(TemplateBundleTest, UnknownTypesAreSkippedAndBuilderErrorsUndoTheTree) {
    ObjectTemplate odd = named("Odd");
    // An unknown type costs one warning, and the component after it is still built.
    odd.components.push_back({"NoSuchThing", {}});
    odd.components.push_back({"LineStrip", {{"points", {{0, 0, 0}, {1, 1, 1}}}}});
    SceneObject* made = TemplateBundle::CreateFromTemplate(odd);
    EXPECT_EQ(made->FindComponent<LineStrip>()->Point(1), (Vec3{1, 1, 1}));
    ASSERT_EQ(Console::Texts(ConsoleKind::Warning).size(), 1u);
    EXPECT_NE(Console::Texts(ConsoleKind::Warning)[0].find("NoSuchThing"), std::string::npos);

    ObjectTemplate broken = named("Broken");
    broken.components.push_back({"Configured", {{"label", "x"}, {"target", "Nowhere"}}});
    EXPECT_THROW(TemplateBundle::CreateFromTemplate(broken), InvalidDataError);
    ObjectTemplate badField = named("BadField");
    badField.components.push_back({"CameraView", {{"role", "sideways"}}});
    EXPECT_THROW(TemplateBundle::CreateFromTemplate(badField), InvalidDataError);
    ObjectTemplate endless = named("Endless");
    endless.components.push_back({"ParticleEffect", {{"duration", 1e39}}});  // beyond a float
    EXPECT_THROW(TemplateBundle::CreateFromTemplate(endless), InvalidDataError);
    ObjectTemplate vague = named("Vague");
    vague.components.push_back({"UiButton", {{"takesPointer", 1}}});  // a number, not true or false
    EXPECT_THROW(TemplateBundle::CreateFromTemplate(vague), InvalidDataError);
    EXPECT_EQ(Scene::FindByName("Broken"), nullptr);
    EXPECT_EQ(Scene::FindByName("BadField"), nullptr);
    EXPECT_EQ(Scene::FindByName("Endless"), nullptr);
    // "Broken" had its Configured attached before the target failed to resolve, yet no creation
    // call may run for a tree that is undone.
    EXPECT_TRUE(seen.empty());
}

TEST_F(TemplateBundleTest, DeeplyNestedTreesAreRefused) {
    // Writes `depth` objects, each inside the last one's children. The outermost object counts as
    // level one, so the limit itself must load and one more must not.
    auto nested = [](int depth) {
        std::string text = R"({"bundle": 1, "scene": [)";
        for (int i = 0; i < depth; ++i) text += R"({"name": "N", "children": [)";
        for (int i = 0; i < depth; ++i) text += "]}";
        return text + "]}";
    };
    EXPECT_NE(TemplateBundle::Parse(nested(TemplateBundle::kMaxTreeDepth)), nullptr);
    EXPECT_EQ(TemplateBundle::Parse(nested(TemplateBundle::kMaxTreeDepth + 1)), nullptr);
    // Far past the limit the answer must still be null, not a crash from running out of stack.
    EXPECT_EQ(TemplateBundle::Parse(nested(200000)), nullptr);
}

TEST_F(TemplateBundleTest, AfterBuiltStepsSeeComponentsOfLaterObjectsAndTheirErrorsUndoTheTree) {
    // The root's field names a line on a child, whose components are built
    // after the root's.
    TemplateBundle::RegisterComponent(
        "LineUser", [](SceneObject& object, const nlohmann::json& fields, const TemplateContext& context) {
            auto* c = object.AttachComponent<Configured>();
            // The child object can already be resolved here, although its LineStrip does not exist
            // yet.
            SceneObject* holder = context.Resolve(ReadText(fields, "line", ""));
            // The pointers are captured by value because the step runs after this builder has
            // returned and its locals are gone.
            context.AfterBuilt([c, holder] {
                if (!holder->FindComponent<LineStrip>()) throw InvalidDataError("no line");
                c->label = "line found";
            });
        });
    ObjectTemplate child = named("Child");
    child.components.push_back({"LineStrip", {}});
    ObjectTemplate root = named("Root");
    root.components.push_back({"LineUser", {{"line", "Child"}}});
    root.children = {child};
    ASSERT_NE(TemplateBundle::CreateFromTemplate(root), nullptr);
    EXPECT_THAT(seen, ElementsAre("line found->none"));  // the step ran before the creation call

    // This clears the copy held in the root; the new name below tells the second tree from the
    // first, which is still in the scene.
    root.children[0].components.clear();
    root.name = "NoLine";
    EXPECT_THROW(TemplateBundle::CreateFromTemplate(root), InvalidDataError);
    EXPECT_EQ(Scene::FindByName("NoLine"), nullptr);
    EXPECT_THAT(seen, ElementsAre("line found->none"));
}

TEST_F(TemplateBundleTest, AFirstSceneCanComeFromABundle) {
    auto bundle = TemplateBundle::Parse(R"({"bundle": 1, "scene": [
        {"name": "Entry", "components": [{"type": "Configured", "fields": {"label": "entry"}}]},
        {"name": "Loading", "children": [{"name": "RawImage", "components": [{"type": "UiImage"}]}]},
        {"name": "Camera", "components": [{"type": "CameraView", "fields": {"role": "overlay"}}]}]})");
    ASSERT_NE(bundle, nullptr);
    FrameLoop::AddAfterFirstSceneHook([] { seen.push_back("after"); });
    FrameLoop::LoadFirstScene([&] { bundle->BuildScene(); });
    // The scene's creation calls come before the hook, although the hook was added before the
    // scene was built.
    EXPECT_THAT(seen, ElementsAre("entry->none", "after"));
    ASSERT_NE(Scene::FindPath("Loading/RawImage"), nullptr);
    EXPECT_NE(Scene::FindPath("Loading/RawImage")->FindComponent<UiImage>(), nullptr);
    EXPECT_EQ(Scene::FindPath("Camera")->FindComponent<CameraView>()->Role(), CameraRole::Overlay);
}

}  // namespace
