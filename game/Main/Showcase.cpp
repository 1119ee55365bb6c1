#include "Showcase.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archives/FileSystemManager.h"
#include "platform/engine/Clock.h"
#include "platform/engine/Component.h"
#include "platform/engine/Graphics.h"
#include "platform/engine/PointerInput.h"
#include "platform/engine/Rendering.h"
#include "platform/engine/Scene.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/TemplateBundle.h"
#include "platform/engine/Ui.h"
#include "shell/Log.h"
#include "svga/ShaderPropertyController.h"
#include "svga/SvgaPlayer.h"

namespace Showcase {

namespace {

using engine::Ref;
using engine::SceneObject;

constexpr const char* kBundle = "Config/showcase.json";
constexpr const char* kMovie = "Media/ui/banner.svga";
constexpr int32_t kPasses = 3;
// The player steps one movie frame per 0.04 s of game time.
constexpr int kPlayerFramesPerSecond = 25;
// When the turntable's angle is shown, in seconds after the showcase began.
constexpr double kTurntableMarks[] = {0.5, 1.5};

void Say(const std::string& text) { Velmora::Log::Debug("Showcase: " + text); }

std::string Number(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(value) == 0.0 ? 0.0 : static_cast<double>(value));
    return text;
}

std::string Point(engine::Vec3 p) { return "(" + Number(p.x) + ", " + Number(p.y) + ", " + Number(p.z) + ")"; }

float Yaw(const SceneObject& object) { return object.WorldRotation().EulerDegrees().y; }

// Watches the showcase from its last object, after every other part of it
// has taken its frame, and writes what changed.
class ShowcaseReport final : public engine::Component {
public:
    Ref<engine::UiImage> sun;  // its opacity rises through each pass of the banner
    Ref<engine::CameraView> worldCamera;
    Ref<engine::CameraView> hudCamera;
    std::vector<Ref<engine::LineStrip>> outline;
    Ref<SceneObject> turntable;
    Ref<SceneObject> model;
    Ref<SceneObject> spark;
    Ref<SceneObject> pages;

    void OnStart() override { startSeconds_ = engine::Clock::GameSeconds(); }

    void OnFrame() override {
        if (first_) {
            first_ = false;
            ReportCameraStack();
            ReportOutline("LineManager box outline corners");
        }
        ReportPage();
        ReportBannerPass();
        ReportDrag();
        ReportSpark();
        ReportTurntable();
    }

    // The end callback of the banner's play.
    void BannerEnded() {
        Say("banner pass " + std::to_string(kPasses) + " of " + std::to_string(kPasses) +
            " ended; end callback at frame " + std::to_string(engine::Clock::FramesRun()));
    }

private:
    void ReportCameraStack() {
        const engine::CameraView* base = nullptr;
        for (const auto& camera : {worldCamera, hudCamera})
            if (camera && camera->Role() == engine::CameraRole::Base) base = camera.Get();
        if (!base) {
            Say("camera stack: no base camera");
            return;
        }
        std::string overlays;
        for (const auto& overlay : base->Overlays()) {
            if (!overlay) continue;
            const SceneObject* owner = overlay->Owner();
            overlays += (overlays.empty() ? "" : ", ") + owner->Name() + " tagged \"" + owner->Tag() + "\"";
        }
        Say("camera stack: base " + base->Owner()->Name() + ", overlays [" + overlays + "]");
    }

    void ReportOutline(const std::string& what) {
        std::string corners;
        for (const auto& edge : outline)
            if (edge && edge->PointCount() > 0) corners += " " + Point(edge->Point(0));
        Say(what + corners);
    }

    void ReportPage() {
        if (!pages) return;
        for (int i = 0; i < pages->CountChildren(); ++i) {
            const SceneObject* page = pages->Child(i);
            if (!page->ActiveFlag() || i == shownPage_) continue;
            shownPage_ = i;
            Say("Shop shows page " + std::to_string(i) + " of " + std::to_string(pages->CountChildren()) + " (" +
                page->Name() + ")");
            return;
        }
    }

    void ReportBannerPass() {
        if (!sun) return;
        const float alpha = sun->Colour().a;
        if (alpha < lastSunAlpha_) {
            ++passesSeen_;
            Say("banner pass " + std::to_string(passesSeen_) + " of " + std::to_string(kPasses) + " ended at frame " +
                std::to_string(engine::Clock::FramesRun()));
        }
        lastSunAlpha_ = alpha;
    }

    // A drag ends: where it began tells whether RotateMySelf took it. Plain
    // clicks, which do not move, are the shop's.
    void ReportDrag() {
        const bool held = engine::PointerInput::Held(engine::PointerInput::kLeftButton);
        const engine::Vec2 at = engine::PointerInput::Position();
        if (held && !held_) {
            pressedAt_ = at;
            pressedOverUi_ = engine::PointerInput::OverUi();
        }
        if (held) moved_ = moved_ || at.x != pressedAt_.x || at.y != pressedAt_.y;
        if (!held && held_ && moved_ && model)
            Say(std::string("a drag ") + (pressedOverUi_ ? "over the UI" : "across the scene") + " ended at (" +
                Number(at.x) + ", " + Number(at.y) + "): RotateMySelf has Model at " + Number(Yaw(model.Require())) +
                " degrees");
        if (!held) moved_ = false;
        held_ = held;
    }

    void ReportSpark() {
        if (sparkGone_ || spark) return;
        sparkGone_ = true;
        Say("EffectSelfDestruct: Spark went away at frame " + std::to_string(engine::Clock::FramesRun()) + ", " +
            Number(static_cast<float>(engine::Clock::GameSeconds() - startSeconds_)) + " s after the showcase began");
    }

    // Counted from the first frame, whose turn covers however long the frame
    // before it took (start-up, for the showcase).
    void ReportTurntable() {
        if (nextMark_ >= std::size(kTurntableMarks) || !turntable) return;
        const double now = engine::Clock::GameSeconds();
        const float yaw = Yaw(turntable.Require());
        if (!turntableSeen_) {
            turntableSeen_ = true;
            turntableFrom_ = yaw;
            turntableSince_ = now;
        }
        const double elapsed = now - turntableSince_;
        if (elapsed < kTurntableMarks[nextMark_]) return;
        ++nextMark_;
        float turned = yaw - turntableFrom_;
        if (turned < 0.0f) turned += 360.0f;
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.3f", elapsed);
        Say("RotateObject turned Turntable " + Number(turned) + " degrees in " + seconds + " s, to " + Number(yaw));
        if (nextMark_ == std::size(kTurntableMarks)) ReportOutline("the outline follows the turntable:");
    }

    bool first_ = true;
    double startSeconds_ = 0.0;
    float lastSunAlpha_ = 0.0f;
    int passesSeen_ = 0;
    int shownPage_ = -1;
    bool held_ = false;
    bool moved_ = false;
    bool pressedOverUi_ = false;
    engine::Vec2 pressedAt_;
    bool sparkGone_ = false;
    size_t nextMark_ = 0;
    bool turntableSeen_ = false;
    float turntableFrom_ = 0.0f;
    double turntableSince_ = 0.0;
};

template <class T>
T* Find(SceneObject& root, const char* path) {
    SceneObject* object = root.FindDescendant(path);
    return object ? object->FindComponent<T>() : nullptr;
}

std::string MatrixText(const engine::Matrix4& m) {
    std::string text;
    for (int row = 0; row < 4; ++row) {
        text += row == 0 ? "[" : " | ";
        for (int column = 0; column < 4; ++column) text += (column == 0 ? "" : " ") + Number(m.At(row, column));
    }
    return text + "]";
}

// The movie's load as the player built it: its children, their frames and
// the stage the player sized itself to.
void ReportLoad(SceneObject& banner) {
    std::string names;
    size_t frames = 0;
    for (SceneObject* child : banner.Children()) {
        const auto* driver = child->FindComponent<ShaderPropertyController>();
        if (!driver) continue;
        names += (names.empty() ? "" : ", ") + child->Name();
        frames = driver->frameEntities.size();
    }
    const auto* layout = banner.FindComponent<engine::RectLayout>();
    const engine::Vec2 stage = layout ? layout->Size() : engine::Vec2{};
    Say("banner loaded: " + std::to_string(banner.CountChildren()) + " sprites (" + names + "), " +
        std::to_string(frames) + " frames played at " + std::to_string(kPlayerFramesPerSecond) + " a second, stage " +
        Number(stage.x) + " x " + Number(stage.y));
}

void ReportMatrix(SceneObject& banner, const char* sprite) {
    const SceneObject* child = banner.FindDescendant(sprite);
    const auto* image = child ? child->FindComponent<engine::UiImage>() : nullptr;
    const auto matrix = image && image->Surface()
                            ? image->Surface()->FindMatrix(ShaderPropertyController::kMatrixProperty)
                            : std::nullopt;
    if (matrix) Say(std::string(sprite) + " " + ShaderPropertyController::kMatrixProperty + " " + MatrixText(*matrix));
}

}  // namespace

void Start() {
    auto& files = Velmora::FileSystemManager::Instance();
    // The bundle and the movie come with the downloaded game: a damaged or
    // oversized one costs the showcase, never the game's start.
    const char* loading = kBundle;
    SceneObject* built = nullptr;
    SceneObject* bannerObject = nullptr;
    SceneObject* reportObject = nullptr;
    Svga::SvgaPlayer* player = nullptr;
    try {
        const auto bundleBytes = files.LoadAsset(kBundle);
        const auto bundle =
            bundleBytes ? engine::TemplateBundle::Parse(std::string(bundleBytes->begin(), bundleBytes->end())) : nullptr;
        const auto showcase = bundle ? bundle->LoadTemplate("Showcase") : nullptr;
        loading = kMovie;
        const auto movie = files.LoadAsset(kMovie);
        if (!showcase || !movie) {
            Velmora::Log::Warning(std::string("Showcase: ") + (showcase ? kMovie : kBundle) + " is missing; no showcase");
            return;
        }
        loading = kBundle;
        built = engine::TemplateBundle::CreateFromTemplate(*showcase);
        bannerObject = built->FindDescendant("Canvas/Banner");
        reportObject = built->FindDescendant("Report");
        if (!bannerObject || !reportObject) {
            Velmora::Log::Warning(std::string("Showcase: ") + kBundle + " lacks Canvas/Banner or Report; no showcase");
            engine::Scene::DestroyNow(built);
            return;
        }
        player = bannerObject->AttachComponent<Svga::SvgaPlayer>();
        player->m = std::make_shared<engine::SurfaceMaterial>("Showcase/SpriteByMatrix");
        loading = kMovie;
        player->LoadSvgaFileData(*movie);
    } catch (const std::exception& error) {
        Velmora::Log::Warning(std::string("Showcase: ") + loading + " does not load: " + error.what() + "; no showcase");
        // What was built of it goes too.
        engine::Scene::DestroyNow(built);
        return;
    }
    SceneObject& root = *built;
    SceneObject& banner = *bannerObject;
    ReportLoad(banner);

    auto* report = reportObject->AttachComponent<ShowcaseReport>();
    report->sun = Find<engine::UiImage>(banner, "sun");
    report->worldCamera = Find<engine::CameraView>(root, "Cameras/WorldCamera");
    report->hudCamera = Find<engine::CameraView>(root, "Cameras/HudCamera");
    for (const char* edge : {"Turntable/Outline/Edge0", "Turntable/Outline/Edge1", "Turntable/Outline/Edge2",
                             "Turntable/Outline/Edge3"})
        report->outline.emplace_back(Find<engine::LineStrip>(root, edge));
    report->turntable = root.FindDescendant("Turntable");
    report->model = root.FindDescendant("Model");
    report->spark = root.FindDescendant("Spark");
    report->pages = root.FindDescendant("Canvas/Shop/Pages");

    const Ref<ShowcaseReport> reportRef(report);
    player->Play(kPasses, [reportRef] {
        if (reportRef) reportRef->BannerEnded();
    });
    // Play draws the first frame at once; the drivers have set their matrices.
    ReportMatrix(banner, "bird");
}

}  // namespace Showcase
