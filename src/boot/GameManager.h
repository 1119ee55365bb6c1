#pragma once

// The system's entry point: the component on the first scene's entry object,
// and the two hooks the engine runs around the loading of that scene. It
// binds the system to the host, waits for the host's resource paths, mounts
// the resources, loads the game's modules and starts "GameHotfix"; then it
// pumps the host callbacks and the I/O worker once a frame, and shuts them
// down when the entry object goes.

#include <memory>
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Task.h"

namespace engine {
struct ObjectTemplate;
class TemplateBundle;
}  // namespace engine

class GameManager : public engine::Component {
public:
    // Nothing in the system reads or writes it.
    bool isAssetBundleLoad = false;

    // Before the first scene: the culture and the optional loading bundle.
    static void BeforeSceneLoad();
    // After the first scene's creation calls: the loading-screen background.
    static void Run();

    // The engine's lifecycle calls of the entry object.
    void OnCreated() override;
    void OnFrame() override;
    void OnDestroyed() override;

    // Registers both hooks with the frame loop; the host program calls it
    // before it loads the first scene.
    static void InstallHooks();

private:
    // The start-up sequence: runs inside the creation call up to its first
    // wait and resumes on the main thread.
    static engine::Task StartUp(engine::Ref<engine::SceneObject> entry, std::string entryName);
    static void StartGame();
    static void ApplyLoadingBackground();
    static void PlaceKeptTemplate();

    // Process-wide: the bundle stays loaded and the template kept for the
    // rest of the process.
    static std::shared_ptr<engine::TemplateBundle>& loadingBundle();
    static std::shared_ptr<const engine::ObjectTemplate>& keptTemplate();
};
