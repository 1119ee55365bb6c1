/*
 * Hands one set of paths to the App, moving each text into its setter between the platform-init
 * call and the final flag.
 */
#include "shell/PathDelivery.h"

#include "shell/App.h"

namespace shell_bridge {

void DeliverPaths(App& app, std::optional<std::string> rootResPaht, std::optional<std::string> commonZipPath,
                  std::optional<std::string> gameResPath, std::optional<std::string> gameZipPath,
                  std::optional<std::string> gameMapResPath, std::optional<std::string> gameMapZipPath,
                  std::optional<std::string> zipPrefix) {
    app.OnFromPlatformInit();
    app.RootResPath(std::move(rootResPaht));
    app.CommonZIpPath(std::move(commonZipPath));
    app.GameResPath(std::move(gameResPath));
    app.GameZipPath(std::move(gameZipPath));
    app.GameMapResPath(std::move(gameMapResPath));
    app.GameMapZipPath(std::move(gameMapZipPath));
    app.ZipPrefix(std::move(zipPrefix));
    // A reader needs an acquire load to pair with this store. If a call above throws, this
    // delivery does not raise the flag.
    app.isUpdatePath.store(true, std::memory_order_release);
}

}  // namespace shell_bridge
