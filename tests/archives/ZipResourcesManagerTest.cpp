/*
 * Mounts small real zips and a folder that plays the asset store in the one shared registry, then
 * checks which bytes a path yields and which log lines it leaves. Init has to come before mounting
 * and reading, and Dispose before another Init can take effect. A read first rewrites the path
 * with the root folder and the archive's prefix, then asks the archive's index, and only then logs
 * and reads. The entry name in the start-up log therefore shows how a path was rewritten, which
 * the bytes alone would not.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "archives/ZipResourcesManager.h"
#include "platform/base/Errors.h"
#include "tests/archives/ResourceFixture.h"

using engine::Console;
using engine::ConsoleKind;
using testfiles::TextOf;
using testfiles::ZipMethod;
using Velmora::ZipResourcesManager;

namespace {

const std::string& MAP = ZipResourcesManager::MAP_ZIP_ARCHIVE_NAME;
const std::string& GAME = ZipResourcesManager::GAME_ZIP_ARCHIVE_NAME;
const std::string& COMMON = ZipResourcesManager::COMMON_ZIP_ARCHIVE_NAME;
const std::string& APK = ZipResourcesManager::APK_ZIP_ARCHIVE_NAME;
const std::string& ASSETS = ZipResourcesManager::ANDROID_ASSETS_ARCHIVE_NAME;

class RegistryTest : public testfiles::ResourceFixture {
protected:
    // A zip of that name holding the entries, mounted with an empty prefix.
    void Mount(const std::string& name, const std::vector<testfiles::ZipEntrySpec>& entries) {
        // The file is named after the archive, so a test can reach it again as files /
        // "GameZipArchive.zip"; mounting the same name twice would write to the same path.
        const std::string path = files / (name + ".zip");
        testfiles::MakeZip(path, entries);
        Registry().AddArchive(name, path, "");
    }
    // Each pair is a path below the store's folder and its text. The ASSERT leaves only this
    // helper when it fails, and the calling test goes on.
    void UseAssetStore(const std::vector<std::pair<std::string, std::string>>& assets) {
        for (const auto& [path, bytes] : assets) testfiles::WriteFile(files / ("assets/" + path), bytes);
        // Needed for an empty list, where no WriteFile call has made the folder.
        std::filesystem::create_directories(files / "assets");
        ASSERT_EQ(AssetHelperSetAssetStore((files / "assets").c_str()), 0);
    }
};

TEST_F(RegistryTest, ArchiveNamesAreFixed) {
    EXPECT_EQ(MAP, "MapZipArchive");
    EXPECT_EQ(GAME, "GameZipArchive");
    EXPECT_EQ(COMMON, "CommonZipArchive");
    EXPECT_EQ(APK, "ApkZipArchive");
    EXPECT_EQ(ASSETS, "AndroidAssetsArchive");
}

// The root folder /storage/game/res/, a zip of empty prefix holding
// Media/ui/a.png and cfg/x.json, and the asset store under the prefix pre/.
TEST_F(RegistryTest, PathsAreRewrittenPerArchive) {
    // The second argument is the prefix for the asset store only; Mount gives its zip an empty
    // one. One path thus asks the zip for cfg/x.json and the store for pre/cfg/x.json.
    Registry().Init("/storage/game/res/", "pre/");
    Mount(COMMON, {{"old/x.json", "old"}, {"Media/ui/a.png", "zip png"}, {"cfg/x.json", "zip json"}});
    // The bare x.json and pre/cfg/x.json hold different texts, so a prefix wrongly added to a bare
    // name would show up in the bytes.
    UseAssetStore({{"pre/Media/ui/a.png", "asset png"}, {"x.json", "asset json"}, {"pre/cfg/x.json", "asset cfg"}});
    ForgetLogs();

    const struct {
        const std::string& archive;
        const char* path;
        const char* entry;  // what the archive is asked for
        const char* bytes;
    } cases[] = {
        {COMMON, "/storage/game/res/Media/ui/a.png", "Media/ui/a.png", "zip png"},
        {COMMON, "/storage/game/res/cfg/x.json", "cfg/x.json", "zip json"},
        {COMMON, "x.json", "cfg/x.json", "zip json"},  // the last entry of that bare name
        {COMMON, "elsewhere/Media/ui/a.png", "Media/ui/a.png", "zip png"},
        {ASSETS, "/storage/game/res/Media/ui/a.png", "pre/Media/ui/a.png", "asset png"},
        {ASSETS, "/storage/game/res/cfg/x.json", "pre/cfg/x.json", "asset cfg"},
        {ASSETS, "x.json", "x.json", "asset json"},  // neither marker: unchanged, no prefix
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.archive) + " " + c.path);
        EXPECT_EQ(TextOf(Registry().ReadAsBinaryInZip(c.archive, c.path)), c.bytes);
        // Taking the log also deletes it, so each case sees only its own line, such as
        // "CommonZipArchive : /storage/game/res/ : cfg/x.json" for the bare x.json.
        EXPECT_EQ(TakeAppLog(), std::vector<std::string>{c.archive + " : /storage/game/res/ : " + c.entry});
    }
}

// In the first case both markers occur: cutting at the root would leave cfg/a.txt, while cutting
// at Media/ keeps Media/res/cfg/a.txt. An empty root is found at position 0, so the whole path
// stays and still gets the prefix. In /r/r/a.txt the root occurs at 0 and again at 2; cutting at
// the later one would leave a.txt instead of r/a.txt.
TEST_F(RegistryTest, MediaIsFoundBeforeTheRootAndAnEmptyRootStandsAtTheStart) {
    const struct {
        const char* root;
        const char* path;
        const char* entry;
    } cases[] = {
        {"/x/Media/res/", "/x/Media/res/cfg/a.txt", "pre/Media/res/cfg/a.txt"},
        {"", "cfg/a.txt", "pre/cfg/a.txt"},
        {"/r/", "/r/Media/a.txt/r/b", "pre/Media/a.txt/r/b"},
        {"/r/", "/r/r/a.txt", "pre/r/a.txt"},  // after the first occurrence
        {"/r/", "q/a.txt", "q/a.txt"},  // neither marker: no prefix either
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.root) + " " + c.path);
        // Without this the Init below would be ignored and every case would run with the first
        // root.
        Registry().Dispose();
        Registry().Init(c.root, "pre/");
        UseAssetStore({{c.entry, "found"}});
        ForgetLogs();
        EXPECT_EQ(TextOf(Registry().ReadAsBinaryInZip(ASSETS, c.path)), "found");
        // The files of earlier cases stay in the store with the same text, so it is this line, not
        // the bytes, that tells which entry was read.
        EXPECT_EQ(TakeAppLog(), std::vector<std::string>{"AndroidAssetsArchive : " + std::string(c.root) + " : " + c.entry});
    }
}

TEST_F(RegistryTest, OnlyTheFirstInitHasAnEffect) {
    Registry().Init("/first/", "one/");
    Registry().Init("/second/", "two/");
    // Both prefixes have a file. Had the second Init counted, /first/a.txt would hold neither
    // marker and nothing would be found.
    UseAssetStore({{"one/a.txt", "1"}, {"two/a.txt", "2"}});
    ForgetLogs();
    EXPECT_EQ(TextOf(Registry().ReadAsBinaryInZip(ASSETS, "/first/a.txt")), "1");
    EXPECT_EQ(TakeAppLog(), std::vector<std::string>{"AndroidAssetsArchive : /first/ : one/a.txt"});
}

TEST_F(RegistryTest, AddArchiveLogsWhetherThePathNamesAFile) {
    Registry().Init("/r/", "");
    testfiles::MakeZip(files / "game.zip", {{"a.txt", "a"}});
    // A folder exists at its path, yet counts as "not exists": the test is for a file, not for
    // anything of that name.
    std::filesystem::create_directories(files / "folder.zip");
    // A FIFO there would hold the zip reader's open until something wrote.
    testfiles::MakeNotAFile(testfiles::NotAFile::Fifo, files / "fifo.zip");
    // The zip that mounts must come last. All cases share one archive name, so after it a.txt
    // would be found for every later case too.
    const struct {
        std::string path;
        const char* ending;
        bool mounted;
    } cases[] = {
        {"", "not exists", false},
        {files / "missing.zip", "not exists", false},
        {files / "folder.zip", "not exists", false},
        {files / "fifo.zip", "not exists", false},
        {files / "game.zip", "exists", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        platform.Clear();
        Registry().AddArchive(GAME, c.path, "");
        EXPECT_EQ(platform.Texts(),
                  std::vector<std::string>{"ZipResourcesManager AddArchive name: [GameZipArchive] path: [" + c.path + "] " + c.ending});
        EXPECT_EQ(Registry().ResourceExistsInZipArchive(GAME, "a.txt"), c.mounted);
    }
}

TEST_F(RegistryTest, TheFirstArchiveMountedUnderANameStays) {
    Registry().Init("/r/", "");
    Mount(GAME, {{"a.txt", "first"}});
    // Written under its own name and added directly, since Mount would overwrite
    // GameZipArchive.zip, which is still mounted.
    testfiles::MakeZip(files / "second.zip", {{"a.txt", "second"}, {"b.txt", "b"}});
    Registry().AddArchive(GAME, files / "second.zip", "");
    EXPECT_EQ(TextOf(Registry().ReadAsBinaryInGameZip("a.txt")), "first");
    // An entry found only in the second zip shows that the two are not merged either.
    EXPECT_FALSE(Registry().ResourceExistsInZipArchive(GAME, "b.txt"));
}

TEST_F(RegistryTest, AFileThatIsNoZipRaisesTheReadersErrorAndMountsNothing) {
    Registry().Init("/r/", "");
    testfiles::WriteFile(files / "broken.zip", "no zip here");
    EXPECT_THROW(Registry().AddArchive(COMMON, files / "broken.zip", ""), InvalidDataError);
    // The message tells only that the path names a file, so it ends in "exists" although the mount
    // failed.
    EXPECT_EQ(platform.Texts().back(), "ZipResourcesManager AddArchive name: [CommonZipArchive] path: [" + (files / "broken.zip") + "] exists");
    // The name is still free.
    Mount(COMMON, {{"a.txt", "a"}});
    EXPECT_EQ(TextOf(Registry().ReadAsBinaryInCommonZip("a.txt")), "a");
}

TEST_F(RegistryTest, AReadLogsOnlyWhenTheArchiveHoldsTheEntryEvenIfTheReadFails) {
    Registry().Init("/r/", "");
    // Stored keeps the text as it is in the zip. Of its 20 bytes the one at 10 is changed, "y"
    // (0x79) to "," (0x2c), so the checksum no longer fits while the index still lists the entry.
    Mount(GAME, {{"good.txt", "good"}, {"bad.txt", "damaged payload here", ZipMethod::Stored}});
    // The archive is let go before its file is changed on disk, and mounted anew afterwards.
    Registry().Dispose();
    testfiles::CorruptEntryData(files / "GameZipArchive.zip", "bad.txt");
    Registry().Init("/r/", "");
    // Not through Mount, which would write a fresh, undamaged zip over this one.
    Registry().AddArchive(GAME, files / "GameZipArchive.zip", "");
    ForgetLogs();

    EXPECT_EQ(Registry().ReadAsBinaryInGameZip("missing.txt"), std::nullopt);
    EXPECT_EQ(Registry().ReadAsBinaryInZip("NoSuchArchive", "good.txt"), std::nullopt);
    EXPECT_TRUE(TakeAppLog().empty());
    EXPECT_TRUE(Console::Lines().empty());

    // The index knows bad.txt, so the log line is written; the read then fails with one console
    // warning and gives no bytes instead of raising.
    EXPECT_EQ(Registry().ReadAsBinaryInGameZip("bad.txt"), std::nullopt);
    EXPECT_EQ(TakeAppLog(), std::vector<std::string>{"GameZipArchive : /r/ : bad.txt"});
    EXPECT_EQ(Console::Texts(ConsoleKind::Warning).size(), 1u);
}

TEST_F(RegistryTest, TheCommonChainTriesCommonThenApkThenTheAssetStore) {
    const struct {
        const char* name;
        std::vector<testfiles::ZipEntrySpec> common;
        std::vector<testfiles::ZipEntrySpec> apk;
        bool inAssets;
        bool commonDamaged;
        std::optional<std::string> bytes;
        std::vector<std::string> appLog;
    } cases[] = {
        {"common first", {{"f.txt", "common"}}, {{"f.txt", "apk"}}, true, false, "common",
         {"CommonZipArchive : /r/ : f.txt"}},
        {"then the APK zip", {{"g.txt", "-"}}, {{"f.txt", "apk"}}, true, false, "apk", {"ApkZipArchive : /r/ : f.txt"}},
        {"the asset store last", {{"g.txt", "-"}}, {{"g.txt", "-"}}, true, false, "asset",
         {"AndroidAssetsArchive : /r/ : f.txt"}},
        {"a failed read goes on", {{"f.txt", "damaged common", ZipMethod::Stored}}, {}, true, true, "asset",
         {"CommonZipArchive : /r/ : f.txt", "AndroidAssetsArchive : /r/ : f.txt"}},
        {"nowhere", {{"g.txt", "-"}}, {{"g.txt", "-"}}, false, false, std::nullopt, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Registry().Dispose();
        // A new folder for each case: an f.txt left in the asset store by an earlier case would be
        // found in the "nowhere" case.
        testfiles::TempFolder zips;
        testfiles::MakeZip(zips / "common.zip", c.common);
        if (c.commonDamaged) testfiles::CorruptEntryData(zips / "common.zip", "f.txt");
        Registry().Init("/r/", "");
        Registry().AddArchive(COMMON, zips / "common.zip", "");
        // An empty list means that no archive is mounted under the APK name at all, and the chain
        // has to pass over it without a log line.
        if (!c.apk.empty()) {
            testfiles::MakeZip(zips / "apk.zip", c.apk);
            Registry().AddArchive(APK, zips / "apk.zip", "");
        }
        // other.txt makes the folder exist, so that the store can be set even when it lacks f.txt.
        testfiles::WriteFile(zips / (c.inAssets ? "assets/f.txt" : "assets/other.txt"), "asset");
        ASSERT_EQ(AssetHelperSetAssetStore((zips / "assets").c_str()), 0);
        ForgetLogs();
        EXPECT_EQ(TextOf(Registry().ReadAsBinaryInCommonZip("f.txt")), c.bytes);
        // An archive whose index lacks f.txt leaves no line. The damaged common zip leaves one and
        // so does the asset store after it, which makes two lines for one read.
        EXPECT_EQ(TakeAppLog(), c.appLog);
    }
}

TEST_F(RegistryTest, ExistenceIsAnsweredByAnyArchiveByIndexOrAssetStore) {
    Registry().Init("/r/", "");
    Mount(MAP, {{"Media/map/m.txt", "m"}});
    Mount(GAME, {{"cfg/g.json", "g"}});
    Mount(COMMON, {{"c.txt", "c"}});
    Mount(APK, {{"apk/p.txt", "p"}});
    UseAssetStore({{"Android/Main.dll.bytes", "module"}});
    // The zips answer for folders as well as files, though they hold no entry for the folder
    // itself: Media/map/ exists because of Media/map/m.txt. The asset store answers for files
    // only, so Android/ is not found while the file in it is. The bare g.json is found as
    // cfg/g.json.
    const struct {
        const char* path;
        bool exists;
    } cases[] = {
        {"/r/Media/map/m.txt", true}, {"Media/map/", true},   {"g.json", true},  {"/r/c.txt", true},
        {"apk/", true},               {"Android/Main.dll.bytes", true}, {"Android/", false}, {"none.txt", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(Registry().CheckResourceExists(c.path), c.exists);
    }
    EXPECT_TRUE(Registry().ResourceExistsInZipArchive(GAME, "g.json"));
    EXPECT_FALSE(Registry().ResourceExistsInZipArchive(MAP, "g.json"));
    EXPECT_FALSE(Registry().ResourceExistsInZipArchive("NoSuchArchive", "g.json"));
    EXPECT_TRUE(TakeAppLog().empty()) << "existence tests write no start-up log";
}

TEST_F(RegistryTest, AfterDisposeNothingIsFoundAndInitWorksAgain) {
    Registry().Init("/r/", "");
    Mount(GAME, {{"a.txt", "a"}});
    Mount(COMMON, {{"a.txt", "a"}});
    UseAssetStore({{"a.txt", "asset"}});
    Registry().Dispose();
    // The host still has the asset store set, so finding nothing here is the registry's doing.
    EXPECT_EQ(Registry().ReadAsBinaryInGameZip("a.txt"), std::nullopt);
    EXPECT_EQ(Registry().ReadAsBinaryInCommonZip("a.txt"), std::nullopt);
    EXPECT_FALSE(Registry().CheckResourceExists("a.txt"));
    EXPECT_FALSE(Registry().ResourceExistsInZipArchive(ASSETS, "a.txt"));

    Registry().Init("/new/", "");
    // "asset" and not "a" shows that the common zip did not come back, while Init alone was enough
    // to reach the asset store again.
    EXPECT_EQ(TextOf(Registry().ReadAsBinaryInCommonZip("/new/a.txt")), "asset");
}

}  // namespace
