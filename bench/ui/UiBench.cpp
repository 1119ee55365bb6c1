// What the UI costs to read: a UI object's world place is worked out from the
// layouts above it at every read, and a hit test walks the whole scene.

#include <benchmark/benchmark.h>

#include "platform/engine/FrameLoop.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Ui.h"

using namespace engine;

namespace {

// A chain of `depth` objects, each stretched over its parent less 2 pixels a
// side when `laidOut`, or plain objects one pixel apart otherwise; the leaf.
SceneObject* Chain(int depth, bool laidOut) {
    FrameLoop::Reset();
    SceneObject* object = nullptr;
    for (int i = 0; i < depth; ++i) {
        object = Scene::CreateObject("Level", object);
        if (laidOut) {
            auto* layout = object->AttachComponent<RectLayout>();
            layout->SetAnchorLow({0, 0});
            layout->SetAnchorHigh({1, 1});
            layout->SetSizeOffset(i == 0 ? Vec2{1000, 800} : Vec2{-4, -4});
            layout->SetOffsetFromAnchors({1, 0});
        } else {
            object->SetPositionInParent({1, 0, 0});
        }
    }
    return object;
}

void WorldPositionOfTheLeaf(benchmark::State& state, bool laidOut) {
    const SceneObject* leaf = Chain(static_cast<int>(state.range(0)), laidOut);
    for (auto _ : state) benchmark::DoNotOptimize(leaf->WorldPosition());
    FrameLoop::Reset();
}

void BM_LeafWorldPosition_Plain(benchmark::State& state) { WorldPositionOfTheLeaf(state, false); }
void BM_LeafWorldPosition_LaidOut(benchmark::State& state) { WorldPositionOfTheLeaf(state, true); }
BENCHMARK(BM_LeafWorldPosition_Plain)->Arg(2)->Arg(4)->Arg(8)->Arg(16);
BENCHMARK(BM_LeafWorldPosition_LaidOut)->Arg(2)->Arg(4)->Arg(8)->Arg(16);

// A panel holding a grid of `count` 40-pixel images, each with a label child;
// the point lies on the last image drawn.
void BM_HitTest(benchmark::State& state) {
    FrameLoop::Reset();
    const int count = static_cast<int>(state.range(0));
    SceneObject* panel = Scene::CreateObject("Panel");
    panel->AttachComponent<RectLayout>()->SetSize({2000, 2000});
    for (int i = 0; i < count; ++i) {
        SceneObject* cell = Scene::CreateObject("Cell", panel);
        cell->AttachComponent<UiImage>()->Owner()->FindComponent<RectLayout>()->SetSize({40, 40});
        cell->SetPositionInParent({static_cast<float>(i % 40) * 50 - 975, static_cast<float>(i / 40) * 50 - 975, 0});
        Scene::CreateObject("Label", cell)->AttachComponent<UiImage>()->SetTakesPointer(false);
    }
    const Vec3 last = panel->Child(count - 1)->WorldPosition();
    for (auto _ : state) benchmark::DoNotOptimize(UiHitTest::TopObjectAt({last.x, last.y}));
    state.SetItemsProcessed(state.iterations() * count);
    FrameLoop::Reset();
}
BENCHMARK(BM_HitTest)->Arg(16)->Arg(64)->Arg(256);

}  // namespace

BENCHMARK_MAIN();
