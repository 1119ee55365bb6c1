#pragma once

#include <optional>
#include <string>

class App;

namespace shell_bridge {

// The path delivery every inbound bridge makes: raises the run-inside-host
// flag, stores the seven texts unchanged, and raises App.isUpdatePath last,
// with a release store, so a reader that sees the flag sees the paths.
void DeliverPaths(App& app, std::optional<std::string> rootResPaht, std::optional<std::string> commonZipPath,
                  std::optional<std::string> gameResPath, std::optional<std::string> gameZipPath,
                  std::optional<std::string> gameMapResPath, std::optional<std::string> gameMapZipPath,
                  std::optional<std::string> zipPrefix);

}  // namespace shell_bridge
