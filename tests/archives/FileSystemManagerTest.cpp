/*
 * Checks the order in which the lookup searches folders, mounted archives and the asset store for
 * a resource, and what it logs on the way. The tests go through shared state: they fill temporary
 * folders, initialise the registry, mount zips, initialise the lookup, and forget the logs just
 * before the call under test so that whole logs can be compared. Three outputs are told apart: the
 * platform log, the start-up log and the console that echoes it. The last tests put FIFOs, sockets
 * and links where a file is expected, first through the lookup and then through the local file
 * read alone.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "archives/FileSystemManager.h"
#include "archives/LocalFiles.h"
#include "platform/base/Errors.h"
#include "tests/archives/ResourceFixture.h"

using engine::Console;
using engine::ConsoleKind;
using testfiles::TextOf;
using testfiles::ZipMethod;
using Velmora::ZipResourcesManager;

namespace {

// Some tests change the working folder, which belongs to the whole process, so this fixture saves
// it and puts it back. Without that, relative paths in later tests would resolve against a folder
// left by an earlier one.
class LookupTest : public testfiles::ResourceFixture {
protected:
    void SetUp() override {
        ResourceFixture::SetUp();
        previousFolder = std::filesystem::current_path();
    }
    void TearDown() override {
        // The saved path is absolute, so going back works from wherever the test ended. It comes
        // before the base class's TearDown, which then runs in the folder it started from.
        std::filesystem::current_path(previousFolder);
        ResourceFixture::TearDown();
    }

    // The platform-log lines after the first, which every search writes.
    std::vector<std::string> DebugLinesAfterStart(const std::string& path) {
        auto texts = platform.Texts();
        // EXPECT records the failure but does not return, and front() on an empty vector is
        // undefined, hence the early return below. ASSERT cannot stand here because it needs a
        // function returning void.
        EXPECT_FALSE(texts.empty());
        if (texts.empty()) return texts;
        EXPECT_EQ(texts.front(), "File is start search. path: " + path);
        texts.erase(texts.begin());
        return texts;
    }

    std::filesystem::path previousFolder;
};

// The seven places, each holding cfg/res.txt with its own bytes; a case keeps
// the places from its own on, so the first of them must win.
TEST_F(LookupTest, SearchesTheSevenPlacesInOrder) {
    // The declaration order is the expected search order, and the cases depend on it through a
    // numeric comparison. Nine values cover seven steps: the common zip, the APK zip and the asset
    // store all belong to the last step and share its "ReadAsBinaryInCommonZip" lines. Only the
    // archive name in the registry's line tells those three apart.
    enum Place { Working, MapFolder, MapZip, GameFolder, GameZip, RootFolder, CommonZip, ApkZip, AssetStore };
    const std::string path = "cfg/res.txt";
    const struct {
        // The earliest place that holds the file in this case; the places before it go without.
        Place first;
        const char* bytes;
        std::vector<std::string> appLog;  // with <T> for the temporary folder
        // The one platform-log line expected after the start line; <T> is replaced here as well.
        std::string debug;
    } cases[] = {
        {Working, "working", {"cfg/res.txt"}, "File is exists. path: cfg/res.txt"},
        {MapFolder, "map folder", {"<T>/map/cfg/res.txt"}, "File In gameMapPath is exists. value <T>/map/cfg/res.txt"},
        {MapZip, "map zip", {"MapZipArchive : <T>/root/ : cfg/res.txt", "<T>/map/->ReadAsBinaryInMapZip:cfg/res.txt"},
         "File In ReadAsBinaryInMapZip is exists. path: cfg/res.txt"},
        {GameFolder, "game folder", {"<T>/game/cfg/res.txt"}, "File In gameResPath is exists. value: <T>/game/cfg/res.txt"},
        {GameZip, "game zip", {"GameZipArchive : <T>/root/ : cfg/res.txt", "<T>/game/->ReadAsBinaryInGameZip:cfg/res.txt"},
         "File In ReadAsBinaryInGameZip is exists. path: cfg/res.txt"},
        {RootFolder, "root folder", {"<T>/root/cfg/res.txt"}, "File In rootResPath is exists. path: <T>/root/cfg/res.txt"},
        {CommonZip, "common zip", {"CommonZipArchive : <T>/root/ : cfg/res.txt", "ReadAsBinaryInCommonZip:cfg/res.txt"},
         "File In ReadAsBinaryInCommonZip is exists. path: cfg/res.txt"},
        {ApkZip, "apk zip", {"ApkZipArchive : <T>/root/ : cfg/res.txt", "ReadAsBinaryInCommonZip:cfg/res.txt"},
         "File In ReadAsBinaryInCommonZip is exists. path: cfg/res.txt"},
        {AssetStore, "asset store", {"AndroidAssetsArchive : <T>/root/ : cfg/res.txt", "ReadAsBinaryInCommonZip:cfg/res.txt"},
         "File In ReadAsBinaryInCommonZip is exists. path: cfg/res.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        testfiles::TempFolder t;
        // With first = GameZip (4), the places from 4 to 8 hold the file and 0 to 3 do not, so a
        // wrong order shows up as the bytes of a later place. AssetStore (8) holds it in every
        // case, as the last resort.
        const auto holds = [&](Place place) { return place >= c.first; };
        const auto zipWith = [&](const std::string& name, const char* bytes) {
            testfiles::MakeZip(t / name, {{"cfg/", "", ZipMethod::Directory}, {path, bytes}});
        };
        // Made even when no file goes into it, because changing to a missing folder throws.
        std::filesystem::create_directories(t / "work");
        std::filesystem::create_directories(t / "assets");
        if (holds(Working)) testfiles::WriteFile(t / "work/cfg/res.txt", "working");
        if (holds(MapFolder)) testfiles::WriteFile(t / "map/cfg/res.txt", "map folder");
        if (holds(GameFolder)) testfiles::WriteFile(t / "game/cfg/res.txt", "game folder");
        if (holds(RootFolder)) testfiles::WriteFile(t / "root/cfg/res.txt", "root folder");
        if (holds(AssetStore)) testfiles::WriteFile(t / "assets/cfg/res.txt", "asset store");
        // The first step tries the path as given, so the relative cfg/res.txt must resolve inside
        // this case's own folder.
        std::filesystem::current_path(t / "work");

        // The same registry serves every case, so each one starts it again and mounts only its own
        // zips.
        Registry().Dispose();
        Registry().Init(t / "root/", "");
        // The mounting order is not the search order: the APK zip goes in before the common zip,
        // yet the common zip must win where both hold the file. A lookup that took the first
        // archive mounted would fail here.
        const std::pair<const std::string*, std::pair<Place, const char*>> zips[] = {
            {&ZipResourcesManager::APK_ZIP_ARCHIVE_NAME, {ApkZip, "apk zip"}},
            {&ZipResourcesManager::COMMON_ZIP_ARCHIVE_NAME, {CommonZip, "common zip"}},
            {&ZipResourcesManager::GAME_ZIP_ARCHIVE_NAME, {GameZip, "game zip"}},
            {&ZipResourcesManager::MAP_ZIP_ARCHIVE_NAME, {MapZip, "map zip"}},
        };
        for (const auto& [name, place] : zips) {
            // An earlier place's archive is left unmounted altogether, rather than mounted without
            // the file.
            if (!holds(place.first)) continue;
            zipWith(*name + ".zip", place.second);
            Registry().AddArchive(*name, t / (*name + ".zip"), "");
        }
        ASSERT_EQ(AssetHelperSetAssetStore((t / "assets").c_str()), 0);
        Lookup().Init(t / "root/", t / "game/", t / "map/");
        // Drops whatever the set-up wrote, so the exact comparisons below see the lines of one
        // LoadAsset call only.
        ForgetLogs();

        EXPECT_EQ(TextOf(Lookup().LoadAsset(path)), c.bytes);
        const auto inFolder = [&](std::string line) {
            // The search resumes after the inserted path, so the replaced text is not scanned
            // again. "<T>/map/cfg/res.txt" matches at 0, and the next find starts at the length of
            // the folder's path.
            for (size_t at = line.find("<T>"); at != std::string::npos; at = line.find("<T>", at + t.Path().size()))
                line.replace(at, 3, t.Path());
            return line;
        };
        std::vector<std::string> expected;
        for (const auto& line : c.appLog) expected.push_back(inFolder(line));
        const std::string debug = inFolder(c.debug);
        EXPECT_EQ(TakeAppLog(), expected);
        EXPECT_EQ(DebugLinesAfterStart(path), std::vector<std::string>{debug});
        // All console lines are compared, not just the Info ones, so a stray warning or error
        // during a successful search fails the case too.
        std::vector<engine::ConsoleLine> echoed;
        for (const auto& line : expected) echoed.push_back({ConsoleKind::Info, line});
        EXPECT_EQ(Console::Lines(), echoed) << "each start-up log line is echoed, in order";
    }
}

// The host gave the root /data/res/, the game folder /data/res/game/ and the
// map folder /data/res/map/; a common zip and a game zip are mounted with an
// empty prefix and the asset store under pre/.
TEST_F(LookupTest, FollowsTheHostsFoldersAndArchives) {
    // The lookup is given these literal paths, and the expected hits are all in archives. A real
    // file under them could be found by a folder step first.
    ASSERT_FALSE(std::filesystem::exists("/data/res")) << "the example's folders must not exist here";
    testfiles::MakeZip(files / "game.zip", {{"Media/ui/a.png", "game png"}, {"cfg/x.json", "game json"}});
    testfiles::MakeZip(files / "common.zip", {{"Android/Other.dll.bytes", "common module"}});
    testfiles::WriteFile(files / "assets/Android/Main.dll.bytes", "asset module");
    // The same name also stands in the common zip with other bytes, so the third case proves that
    // the zip comes before the asset store.
    testfiles::WriteFile(files / "assets/Android/Other.dll.bytes", "asset copy");
    ASSERT_EQ(AssetHelperSetAssetStore((files / "assets").c_str()), 0);
    Registry().Init("/data/res/", "pre/");
    Registry().AddArchive(ZipResourcesManager::COMMON_ZIP_ARCHIVE_NAME, files / "common.zip", "");
    Registry().AddArchive(ZipResourcesManager::GAME_ZIP_ARCHIVE_NAME, files / "game.zip", "");
    Lookup().Init("/data/res/", "/data/res/game/", "/data/res/map/");

    // Each pair of app-log lines shows two names. The registry's line gives the entry it resolved,
    // the lookup's line the path as asked. So /data/res/Media/ui/a.png loses the root and becomes
    // Media/ui/a.png, and the bare x.json becomes cfg/x.json, while the second line keeps the
    // caller's spelling.
    const struct {
        const char* path;
        const char* bytes;
        std::vector<std::string> appLog;
        std::vector<std::string> debug;
    } cases[] = {
        {"/data/res/Media/ui/a.png",
         "game png",
         {"GameZipArchive : /data/res/ : Media/ui/a.png", "/data/res/game/->ReadAsBinaryInGameZip:/data/res/Media/ui/a.png"},
         {"File In ReadAsBinaryInGameZip is exists. path: /data/res/Media/ui/a.png"}},
        {"Android/Main.dll.bytes",
         "asset module",
         {"AndroidAssetsArchive : /data/res/ : Android/Main.dll.bytes", "ReadAsBinaryInCommonZip:Android/Main.dll.bytes"},
         {"File In ReadAsBinaryInCommonZip is exists. path: Android/Main.dll.bytes"}},
        {"Android/Other.dll.bytes",
         "common module",
         {"CommonZipArchive : /data/res/ : Android/Other.dll.bytes", "ReadAsBinaryInCommonZip:Android/Other.dll.bytes"},
         {"File In ReadAsBinaryInCommonZip is exists. path: Android/Other.dll.bytes"}},
        {"x.json",
         "game json",
         {"GameZipArchive : /data/res/ : cfg/x.json", "/data/res/game/->ReadAsBinaryInGameZip:x.json"},
         {"File In ReadAsBinaryInGameZip is exists. path: x.json"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        ForgetLogs();
        EXPECT_EQ(TextOf(Lookup().LoadAsset(c.path)), c.bytes);
        EXPECT_EQ(TakeAppLog(), c.appLog);
        EXPECT_EQ(DebugLinesAfterStart(c.path), c.debug);
    }
}

// No file is written and no zip mounted, so every step misses. The start-up log stays empty
// because a complete miss has no find to report; only the platform log tells of it.
TEST_F(LookupTest, AMissReturnsNothingAfterItsDebugLine) {
    Registry().Init(files / "root/", "");
    Lookup().Init(files / "root/", files / "game/", files / "map/");
    ForgetLogs();
    EXPECT_EQ(Lookup().LoadAsset("none.txt"), std::nullopt);
    EXPECT_EQ(DebugLinesAfterStart("none.txt"),
              std::vector<std::string>{"FileSystemManager LoadAsset path not exists : none.txt"});
    EXPECT_TRUE(TakeAppLog().empty());
}

TEST_F(LookupTest, UninitialisedItAnswersNothingAfterOneDebugLine) {
    testfiles::WriteFile(files / "root/a.txt", "a");
    // Asks for an existing file by its whole path, which an initialised lookup would find without
    // any archive. Getting nothing therefore shows that not even the path itself is tried.
    const auto expectSilentMiss = [&] {
        ForgetLogs();
        EXPECT_EQ(Lookup().LoadAsset(files / "root/a.txt"), std::nullopt);
        // The start line must stand alone: the "path not exists" line of an ordinary miss is
        // absent in this state.
        EXPECT_EQ(platform.Texts(), std::vector<std::string>{"File is start search. path: " + (files / "root/a.txt")});
        // Cleared so that the next check sees only what CheckFileExists writes. Uninitialised it
        // writes nothing, whereas an initialised miss gives a warning.
        platform.Clear();
        EXPECT_FALSE(Lookup().CheckFileExists("a.txt"));
        EXPECT_TRUE(platform.Lines().empty());
        EXPECT_TRUE(TakeAppLog().empty());
    };
    {
        SCOPED_TRACE("before Init");
        expectSilentMiss();
    }
    Registry().Init(files / "root/", "");
    Lookup().Init(files / "root/", files / "game/", files / "map/");
    // Proves that the file can be found between the two silent phases, so the misses come from the
    // lookup's state and not from a missing file.
    EXPECT_TRUE(Lookup().CheckFileExists("a.txt"));
    // Only the lookup is disposed. The registry stays initialised, so the silence that follows is
    // the lookup's own.
    Lookup().Dispose();
    {
        SCOPED_TRACE("after Dispose");
        expectSilentMiss();
    }
}

TEST_F(LookupTest, ADamagedZipEntryLeavesTheRegistrysLineAndTheSearchGoesOn) {
    testfiles::MakeZip(files / "game.zip", {{"cfg/a.txt", "damaged game entry", ZipMethod::Stored}});
    testfiles::CorruptEntryData(files / "game.zip", "cfg/a.txt");
    testfiles::MakeZip(files / "common.zip", {{"cfg/a.txt", "common"}});
    Registry().Init("/r/", "");
    Registry().AddArchive(ZipResourcesManager::COMMON_ZIP_ARCHIVE_NAME, files / "common.zip", "");
    Registry().AddArchive(ZipResourcesManager::GAME_ZIP_ARCHIVE_NAME, files / "game.zip", "");
    Lookup().Init("/r/", "/r/game/", "/r/map/");
    ForgetLogs();
    EXPECT_EQ(TextOf(Lookup().LoadAsset("cfg/a.txt")), "common");
    // The registry writes its line once it has matched an entry, before the read is known to
    // succeed. The game zip therefore leaves a line here but no "ReadAsBinaryInGameZip" line, and
    // the common zip leaves both of its lines.
    EXPECT_EQ(TakeAppLog(), (std::vector<std::string>{"GameZipArchive : /r/ : cfg/a.txt", "CommonZipArchive : /r/ : cfg/a.txt",
                                                      "ReadAsBinaryInCommonZip:cfg/a.txt"}));
    // The failed read of the damaged entry is the one warning; the successful read after it adds
    // none.
    EXPECT_EQ(Console::Texts(ConsoleKind::Warning).size(), 1u);
}

TEST_F(LookupTest, WithTheStartUpLogOffOnlyTheDebugLinesAreWritten) {
    testfiles::MakeZip(files / "game.zip", {{"cfg/a.txt", "a"}});
    Registry().Init("/r/", "");
    Registry().AddArchive(ZipResourcesManager::GAME_ZIP_ARCHIVE_NAME, files / "game.zip", "");
    Lookup().Init("/r/", "/r/game/", "/r/map/");
    ForgetLogs();
    AppLog::isWrite = false;
    EXPECT_EQ(TextOf(Lookup().LoadAsset("cfg/a.txt")), "a");
    EXPECT_TRUE(TakeAppLog().empty());
    // The console echo goes silent together with the start-up log, while the platform log does not
    // depend on the switch.
    EXPECT_TRUE(Console::Lines().empty());
    EXPECT_EQ(DebugLinesAfterStart("cfg/a.txt"),
              std::vector<std::string>{"File In ReadAsBinaryInGameZip is exists. path: cfg/a.txt"});
}

TEST_F(LookupTest, ExistenceLooksInTheFoldersAndArchivesButNotAtThePathItself) {
    testfiles::WriteFile(files / "work/here.txt", "in the working folder");
    testfiles::WriteFile(files / "map/m.txt", "m");
    testfiles::WriteFile(files / "game/g.txt", "g");
    testfiles::WriteFile(files / "root/r.txt", "r");
    // A folder with a file-like name: a test for mere existence would report it as found.
    std::filesystem::create_directories(files / "map/folder.txt");
    // Only the file's entry is given, none for its folder, so the "Media/ui/" case relies on a
    // directory key taken from the entry's name.
    testfiles::MakeZip(files / "game.zip", {{"Media/ui/a.png", "a"}});
    std::filesystem::current_path(files / "work");

    const struct {
        // Relative to the temporary folder, except that "" stands for a truly empty root. Then ""
        // + "here.txt" is a relative path, which resolves in the working folder and is found
        // there; with "root/" the same name is missed.
        const char* root;
        const char* path;
        bool exists;
    } cases[] = {
        {"root/", "m.txt", true},
        {"root/", "g.txt", true},
        {"root/", "r.txt", true},
        {"root/", "Media/ui/", true},       // a directory key of the game zip
        {"root/", "a.png", true},           // a bare name of the game zip
        {"root/", "folder.txt", false},     // a folder is no file
        {"root/", "here.txt", false},       // the path itself is not tried
        {"", "here.txt", true},             // but an empty root joins to the path alone
        {"root/", "nothing.txt", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.root) + c.path);
        Registry().Dispose();
        // The empty root is passed on as it is; joined to the temporary folder it would no longer
        // be empty and the "here.txt" case would lose its point.
        const std::string root = *c.root ? files / c.root : "";
        Registry().Init(root, "");
        Registry().AddArchive(ZipResourcesManager::GAME_ZIP_ARCHIVE_NAME, files / "game.zip", "");
        Lookup().Init(root, files / "game/", files / "map/");
        ForgetLogs();
        EXPECT_EQ(Lookup().CheckFileExists(c.path), c.exists);
        const std::vector<testfiles::PlatformLine> warning = {{5, "CheckFileExists file is not exists. path: " + std::string(c.path)}};
        // The whole log is compared: a hit writes nothing at all, not even the start line that
        // LoadAsset gives, and a miss writes this one warning.
        EXPECT_EQ(platform.Lines(), c.exists ? std::vector<testfiles::PlatformLine>{} : warning);
        EXPECT_TRUE(TakeAppLog().empty());
    }
}

// What stands at a resource path must be a regular file, links followed:
// anything else is absent, as a missing file is, and never opened to wait on
// a writer or read as an empty file.
struct StandIn {
    const char* name;
    // Puts the thing at `at`, whose parent folder must exist already; `t` gives room for a link's
    // target elsewhere.
    std::function<void(const std::string& at, const testfiles::TempFolder& t)> make;
    bool present;
};

std::vector<StandIn> StandIns() {
    using testfiles::NotAFile;
    // The target is captured by value because the returned function runs long after this call has
    // ended. A symbolic link may name a target that does not exist, which is how the link to
    // nothing is made.
    const auto linkTo = [](std::string target) {
        return [target](const std::string& at, const testfiles::TempFolder&) {
            std::filesystem::create_symlink(target, at);
        };
    };
    return {
        {"a FIFO", [](const std::string& at, const auto&) { MakeNotAFile(NotAFile::Fifo, at); }, false},
        {"a socket", [](const std::string& at, const auto&) { MakeNotAFile(NotAFile::Socket, at); }, false},
        {"a link to /dev/null", linkTo("/dev/null"), false},
        {"a link to /dev/zero", linkTo("/dev/zero"), false},
        {"a link to a FIFO",
         [](const std::string& at, const testfiles::TempFolder& t) {
             // The target lies outside the folders the lookup is given, so it can be reached only
             // through the link.
             MakeNotAFile(NotAFile::Fifo, t / "elsewhere/fifo");
             std::filesystem::create_symlink(t / "elsewhere/fifo", at);
         },
         false},
        {"a link to nothing", linkTo("/nonexistent/res.bin"), false},
        {"a link to a regular file",
         [](const std::string& at, const testfiles::TempFolder& t) {
             testfiles::WriteFile(t / "elsewhere/real.bin", "the real file");
             std::filesystem::create_symlink(t / "elsewhere/real.bin", at);
         },
         true},
    };
}

TEST_F(LookupTest, OnlyARegularFileIsThere) {
    for (const StandIn& c : StandIns()) {
        SCOPED_TRACE(c.name);
        testfiles::TempFolder t;
        std::filesystem::create_directories(t / "game");
        c.make(t / "game/res.bin", t);
        Registry().Dispose();
        Registry().Init(t / "root/", "");
        Lookup().Init(t / "root/", t / "game/", t / "map/");
        // By its name in the game folder, and by its whole path, which every
        // folder step and the path itself try.
        for (const std::string& path : {std::string("res.bin"), t / "game/res.bin"}) {
            SCOPED_TRACE(path);
            ForgetLogs();
            // Loaded before the existence check, so the lines of the load come first in the
            // platform log. A lookup that opened the FIFO to read it could block here and hang the
            // test instead of failing it.
            const auto bytes = Lookup().LoadAsset(path);
            EXPECT_EQ(Lookup().CheckFileExists(path), c.present);
            if (c.present) {
                EXPECT_EQ(TextOf(bytes), "the real file");
                continue;
            }
            EXPECT_EQ(bytes, std::nullopt);
            EXPECT_TRUE(TakeAppLog().empty());
            const auto lines = platform.Texts();
            // At least two, not exactly two: the start line and the miss line come from LoadAsset,
            // and CheckFileExists then adds its own warning after them.
            ASSERT_GE(lines.size(), 2u);
            EXPECT_EQ(lines[1], "FileSystemManager LoadAsset path not exists : " + path);
        }
    }
}

// The read looks again at what it opened: whatever has come to stand at the
// path since the lookup's test is absent, and a FIFO with no writer does not
// hold the reading thread.
TEST(LocalFileRead, ReadsARegularFileAndNothingElse) {
    // Calls the read directly, with no lookup to filter the path first, so the refusal tested here
    // is the read's own.
    for (const StandIn& c : StandIns()) {
        SCOPED_TRACE(c.name);
        testfiles::TempFolder t;
        const std::string path = t / "res.bin";
        c.make(path, t);
        if (c.present) {
            EXPECT_EQ(testfiles::Text(Velmora::ReadLocalFile(path)), "the real file");
            continue;
        }
        try {
            Velmora::ReadLocalFile(path);
            ADD_FAILURE() << "read as a file";
        } catch (const FileNotFoundError& error) {
            EXPECT_EQ(std::string(error.what()), "Could not find file '" + path + "'.");
        }
    }
}

}  // namespace
