// Lookups from several threads at once, as the main thread and the I/O worker
// make them, over one zip archive and the asset store.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "archives/ZipSystemArchive.h"
#include "tests/archives/ResourceFixture.h"

using testfiles::TextOf;
using testfiles::ZipMethod;
using Velmora::ZipResourcesManager;

namespace {

class ConcurrentLookupTest : public testfiles::ResourceFixture {};

// Lengths differ between neighbours so that mixed-up or cut reads show: entry 7 has no padding,
// entry 8 has 300 x's and entry 13 has 1800.
std::string contentOf(int i) { return "entry " + std::to_string(i) + " " + std::string(static_cast<size_t>(i % 7) * 300, 'x'); }

TEST_F(ConcurrentLookupTest, ThreadsLoadFromOneZipWhileAnotherReadsItDirectly) {
    constexpr int kEntries = 40;
    std::vector<testfiles::ZipEntrySpec> entries;
    for (int i = 0; i < kEntries; ++i)
        entries.push_back({"Media/e" + std::to_string(i) + ".txt", contentOf(i), i % 2 ? ZipMethod::Stored : ZipMethod::Deflated});
    testfiles::MakeZip(files / "game.zip", entries);
    testfiles::WriteFile(files / "assets/Android/Main.dll.bytes", "module");
    ASSERT_EQ(AssetHelperSetAssetStore((files / "assets").c_str()), 0);
    Registry().Init("/r/", "");
    Registry().AddArchive(ZipResourcesManager::GAME_ZIP_ARCHIVE_NAME, files / "game.zip", "");
    Lookup().Init("/r/", "/r/game/", "/r/map/");
    // Switched off before the first thread starts, so the flag does not change while the threads
    // read resources.
    AppLog::isWrite = false;

    // Threads only count mismatches; the main thread checks the total once all of them have ended.
    std::atomic<int> wrong{0};
    std::atomic<bool> loadersDone{false};
    std::vector<std::thread> loaders;
    for (int t = 0; t < 4; ++t) {
        loaders.emplace_back([&, t] {
            for (int round = 0; round < 5; ++round) {
                // Steps of two make threads overlap: 0 and 2 share the even, deflated entries,
                // while 1 and 3 share the odd, stored ones.
                for (int i = t; i < kEntries; i += 2) {
                    if (TextOf(Lookup().LoadAsset("/r/Media/e" + std::to_string(i) + ".txt")) != contentOf(i)) ++wrong;
                }
                if (TextOf(Lookup().LoadAsset("Android/Main.dll.bytes")) != "module") ++wrong;
                if (!Lookup().CheckFileExists("e3.txt")) ++wrong;
            }
        });
    }
    std::thread reader([&] {
        int i = 0;
        while (!loadersDone) {
            const int n = i++ % kEntries;
            // Uses the bare name, so the index is consulted at the same time as the loaders read
            // by full path.
            if (TextOf(Registry().ReadAsBinaryInGameZip("e" + std::to_string(n) + ".txt")) != contentOf(n)) ++wrong;
            if (!Registry().CheckResourceExists("Media/")) ++wrong;
        }
    });
    for (auto& t : loaders) t.join();
    // Set only after the loaders are joined, which keeps the direct reader running for as long as
    // they do.
    loadersDone = true;
    reader.join();
    EXPECT_EQ(wrong.load(), 0);
}

// Reads of one archive never see it half-disposed: a read either finishes or
// finds the file closed.
TEST_F(ConcurrentLookupTest, DisposingWhileOthersReadIsSafe) {
    testfiles::MakeZip(files / "game.zip", {{"a.txt", std::string(200000, 'a')}});
    Velmora::ZipSystemArchive zip("GameZipArchive", files / "game.zip", "");
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t) {
        readers.emplace_back([&] {
            for (int i = 0; i < 20; ++i) {
                const auto bytes = zip.ReadAsBinary("a.txt");
                // Finding nothing is a valid result once the archive is disposed; a partial read
                // is not.
                if (bytes && bytes->size() != 200000u) ++wrong;
                // The index outlives Dispose, so this must hold before and after it.
                if (!zip.CheckFileExist("a.txt")) ++wrong;
            }
        });
    }
    // Gives the readers a chance to be in the middle of their loops, though the checks hold for
    // any timing.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    zip.Dispose();
    for (auto& t : readers) t.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(zip.ReadAsBinary("a.txt"), std::nullopt);
}

}  // namespace
