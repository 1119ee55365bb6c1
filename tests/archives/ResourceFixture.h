#pragma once

// A clean resource lookup for each test: an empty registry, the start-up log
// on and written into a temporary persistent data folder, the console and the
// platform log captured, and no asset store.

#include <gtest/gtest.h>

#include <sstream>

#include "AssetHelperHost.h"
#include "archives/FileSystemManager.h"
#include "archives/ZipResourcesManager.h"
#include "platform/engine/Console.h"
#include "platform/engine/Environment.h"
#include "shell/AppLog.h"
#include "tests/archives/TestFiles.h"
#include "tests/shell/PlatformLog.h"

namespace testfiles {

class ResourceFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Velmora::FileSystemManager::Instance().Dispose();
        engine::Environment::SetPersistentDataFolder(data.Path());
        engine::Console::SetPrinter({});
        engine::Console::Clear();
        AppLog::isWrite = true;
        AssetHelperSetAssetStore(nullptr);
    }
    void TearDown() override {
        Velmora::FileSystemManager::Instance().Dispose();
        AssetHelperSetAssetStore(nullptr);
        AppLog::isWrite = true;
        engine::Console::SetPrinter(&engine::Console::PrintToStandardError);
        engine::Environment::Reset();
    }

    // The lines of "app.log" so far, and forgets them.
    std::vector<std::string> TakeAppLog() {
        std::vector<std::string> lines;
        const std::string file = data / "app.log";
        if (!std::filesystem::exists(file)) return lines;
        std::istringstream in(ReadFile(file));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        std::filesystem::remove(file);
        return lines;
    }

    // Forgets what was logged so far.
    void ForgetLogs() {
        TakeAppLog();
        platform.Clear();
        engine::Console::Clear();
    }

    static Velmora::ZipResourcesManager& Registry() { return Velmora::ZipResourcesManager::Instance(); }
    static Velmora::FileSystemManager& Lookup() { return Velmora::FileSystemManager::Instance(); }

    TempFolder data;
    TempFolder files;
    PlatformLogCapture platform;
};

inline std::optional<std::string> TextOf(const std::optional<std::vector<uint8_t>>& bytes) {
    if (!bytes) return std::nullopt;
    return Text(*bytes);
}

}  // namespace testfiles
