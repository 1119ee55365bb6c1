/*
 * Checks how an archive turns its entries into an index and how it reads them, with real zip files
 * written to a scratch folder and with an asset store set up from a folder there. The zip tests
 * build an archive, construct a ZipSystemArchive on it, which fills the index at once, and then
 * compare two views: index lookups (CheckFileExist, ToRelativePath, GetFileList, List) and direct
 * entry access (Exists, GetEntry, ReadAsBinary). Those views differ for bare names, directories,
 * prefixes and disposed archives. The last two tests hold the base Archive and
 * AndroidAssetsArchive to the same calls. Captured platform and console lines show which calls log
 * and which stay silent.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string_view>
#include <unordered_set>

#include "archives/AndroidAssetsArchive.h"
#include "archives/Archive.h"
#include "archives/ZipSystemArchive.h"
#include "platform/base/Errors.h"
#include "tests/archives/ResourceFixture.h"

using engine::Console;
using engine::ConsoleKind;
using testfiles::TextOf;
using testfiles::ZipMethod;
using Velmora::AndroidAssetsArchive;
using Velmora::Archive;
using Velmora::ZipSystemArchive;

namespace {

using TextSet = std::unordered_set<std::string>;

// The names of a set the index hands out, held to its own size and lookup:
// each name once, and each found.
TextSet namesOf(const Velmora::NameSet& set) {
    // The names are copied into owned strings, so the result can be compared after the archive is
    // gone. The checks are EXPECTs, so a mismatch is reported and the names are still returned.
    TextSet names;
    size_t count = 0;
    for (const std::string_view name : set) {
        ++count;
        names.emplace(name);
        EXPECT_TRUE(set.contains(name)) << name;
    }
    EXPECT_EQ(count, names.size()) << "a name listed twice";
    EXPECT_EQ(set.size(), count);
    EXPECT_EQ(set.empty(), count == 0);
    return names;
}

// The entry order and names are part of what the tests expect: a/x.txt comes before b/x.txt and
// x/b/b before ab/b to show which duplicate bare name wins, and the two directory entries in front
// give Media/ui/a.png index 2. Eight of the ten entries are files, the count other tests rely on.
class ZipArchiveTest : public testfiles::ResourceFixture {
protected:
    void SetUp() override {
        ResourceFixture::SetUp();
        testfiles::MakeZip(zipPath, {
                                        {"Media/", "", ZipMethod::Directory},
                                        {"Media/ui/", "", ZipMethod::Directory},
                                        {"Media/ui/a.png", "png bytes", ZipMethod::Deflated},
                                        {"cfg/x.json", "{\"x\":1}", ZipMethod::Stored},
                                        {"a/x.txt", "first", ZipMethod::Deflated},
                                        {"b/x.txt", "second", ZipMethod::Stored},
                                        {"x/b/b", "twice", ZipMethod::Stored},
                                        {"ab/b", "ab", ZipMethod::Stored},
                                        {"root.txt", "at the root", ZipMethod::Deflated},
                                        {"empty.txt", "", ZipMethod::Stored},
                                    });
    }
    // Computed while the fixture is constructed, from the base's folder; the zip itself exists
    // once SetUp has run.
    std::string zipPath = files / "game.zip";
};

TEST_F(ZipArchiveTest, IndexAnswersFullNamesDirectoryKeysAndBareNames) {
    ZipSystemArchive zip("GameZipArchive", zipPath, "");
    // The two answers are independent: a bare name does not exist as a key yet resolves to a full
    // name, and a name that resolves to nothing comes back unchanged. A directory key is the full
    // name with its bare name taken out, so x/b/b without each "b" gives "x//".
    const struct {
        const char* key;
        bool exists;
        const char* relative;
    } cases[] = {
        {"Media/ui/a.png", true, "Media/ui/a.png"},
        {"Media/ui/", true, "Media/ui/"},
        {"a.png", false, "Media/ui/a.png"},
        {"x.txt", false, "b/x.txt"},  // the last entry of that bare name wins
        {"a/x.txt", true, "a/x.txt"},
        {"x//", true, "x//"},  // every occurrence of the bare name leaves the key
        {"b", false, "ab/b"},
        {"a/", true, "a/"},  // "ab/b" leaves "a/" too
        {"", true, ""},
        {"Media/", false, "Media/"},  // a directory entry itself is not indexed
        {"missing.txt", false, "missing.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(zip.CheckFileExist(c.key), c.exists);
        EXPECT_EQ(zip.ToRelativePath(c.key), c.relative);
    }
    EXPECT_TRUE(platform.Lines().empty()) << "the zip's existence check writes no line";
}

TEST_F(ZipArchiveTest, FileListsHoldTheBareNamesDirectlyUnderAKey) {
    ZipSystemArchive zip("GameZipArchive", zipPath, "");
    // A key lists its own files and not those deeper down, so "Media/" is empty although Media/ui/
    // holds a.png. "a/" collects from two entries, a/x.txt and ab/b. An unknown key gives an empty
    // set, not an error.
    const struct {
        const char* key;
        TextSet names;
    } cases[] = {
        {"", {"root.txt", "empty.txt"}},
        {"a/", {"x.txt", "b"}},
        {"b/", {"x.txt"}},
        {"Media/ui/", {"a.png"}},
        {"Media/", {}},
        {"x//", {"b"}},
        {"nowhere/", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(namesOf(zip.GetFileList(c.key)), c.names);
    }
    // Compares addresses: repeated calls return a reference to one set, not a fresh copy.
    EXPECT_EQ(&zip.GetFileList("a/"), &zip.GetFileList("a/")) << "the stored set itself";
}

TEST_F(ZipArchiveTest, ListsHoldFullNamesAndOptionallyTheKeys) {
    ZipSystemArchive zip("GameZipArchive", zipPath, "");
    const TextSet files = {"Media/ui/a.png", "cfg/x.json", "a/x.txt", "b/x.txt", "x/b/b", "ab/b", "root.txt", "empty.txt"};
    TextSet withDirs = files;
    // The eight files yield six distinct keys, the empty one coming from root.txt and empty.txt,
    // so the full list has 14 names.
    withDirs.insert({"Media/ui/", "cfg/", "a/", "b/", "x//", ""});
    EXPECT_EQ(namesOf(zip.List(false)), files);
    EXPECT_EQ(namesOf(zip.List(true)), withDirs);

    zip.Init();
    EXPECT_EQ(namesOf(zip.List(true)), withDirs) << "indexing again adds nothing";
    EXPECT_EQ(zip.ToRelativePath("x.txt"), "b/x.txt");
}

TEST_F(ZipArchiveTest, ReadingNeedsTheExactFullName) {
    ZipSystemArchive zip("GameZipArchive", zipPath, "");
    // No value means there is no such entry, while an empty string means the entry was found and
    // holds no bytes. Bare names are not resolved here and letter case counts.
    const struct {
        const char* entry;
        std::optional<std::string> bytes;
    } cases[] = {
        {"Media/ui/a.png", "png bytes"},  // deflated
        {"cfg/x.json", "{\"x\":1}"},      // stored
        {"empty.txt", ""},                // an empty entry is an empty array
        {"a.png", std::nullopt},
        {"Media/ui/", ""},  // a directory entry is an entry of its own
        {"media/ui/a.png", std::nullopt},
        {"missing", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        EXPECT_EQ(TextOf(zip.ReadAsBinary(c.entry)), c.bytes);
        EXPECT_EQ(zip.Exists(c.entry), c.bytes.has_value());
    }
    const auto entry = zip.GetEntry("Media/ui/a.png");
    // Stops the test here if the entry is missing, as the lines below dereference it.
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->fullName, "Media/ui/a.png");
    EXPECT_EQ(entry->name, "a.png");
    // The uncompressed length: "png bytes" has nine characters, though the entry is deflated.
    EXPECT_EQ(entry->size, 9u);
    EXPECT_EQ(entry->index, 2u);
    EXPECT_TRUE(Console::Lines().empty());
}

TEST_F(ZipArchiveTest, APrefixLimitsTheIndexButNotReading) {
    const std::string path = files / "prefixed.zip";
    // resources/c.txt shares the letters "res" but not the slash, so it shows that the whole
    // prefix "res/" must match.
    testfiles::MakeZip(path, {{"res/a.txt", "a"}, {"other/b.txt", "b"}, {"resources/c.txt", "c"}});
    ZipSystemArchive zip("CommonZipArchive", path, "res/");
    EXPECT_EQ(zip.GetPrefix(), "res/");
    EXPECT_EQ(namesOf(zip.List(false)), TextSet{"res/a.txt"});
    EXPECT_TRUE(zip.CheckFileExist("res/a.txt"));
    EXPECT_FALSE(zip.CheckFileExist("other/b.txt"));
    EXPECT_EQ(zip.ToRelativePath("b.txt"), "b.txt");
    EXPECT_EQ(zip.ToRelativePath("a.txt"), "res/a.txt");
    EXPECT_EQ(TextOf(zip.ReadAsBinary("other/b.txt")), "b");
}

TEST_F(ZipArchiveTest, AfterDisposeReadingStopsWhileTheIndexStillAnswers) {
    ZipSystemArchive zip("GameZipArchive", zipPath, "");
    zip.Dispose();
    // A second Dispose must be harmless.
    zip.Dispose();
    EXPECT_EQ(zip.ReadAsBinary("cfg/x.json"), std::nullopt);
    EXPECT_EQ(zip.GetEntry("cfg/x.json"), std::nullopt);
    EXPECT_FALSE(zip.Exists("cfg/x.json"));
    // Answered from the index in memory, which Dispose leaves in place; the reads above need the
    // open zip.
    EXPECT_TRUE(zip.CheckFileExist("cfg/x.json"));
    EXPECT_EQ(zip.ToRelativePath("x.json"), "cfg/x.json");
    EXPECT_EQ(namesOf(zip.GetFileList("cfg/")), TextSet{"x.json"});
    EXPECT_EQ(zip.List(false).size(), 8u);
    zip.Init();
    EXPECT_EQ(zip.List(false).size(), 8u);
}

TEST_F(ZipArchiveTest, ADamagedEntryWarnsAndGivesNothingWhileTheArchiveStaysUsable) {
    const std::string path = files / "damaged.zip";
    std::string big;
    // The numbers run 0, 919, 838 and so on, going through all values below 1000 twice, so the
    // deflated entry has a sizeable body to damage.
    for (int i = 0; i < 2000; ++i) big += "line " + std::to_string(i * 7919 % 1000) + "\n";
    testfiles::MakeZip(path, {{"bad/stored.bin", "stored payload that will be damaged", ZipMethod::Stored},
                              {"bad/deflated.txt", big, ZipMethod::Deflated},
                              {"good.txt", "fine", ZipMethod::Deflated}});
    testfiles::CorruptEntryData(path, "bad/stored.bin");
    testfiles::CorruptEntryData(path, "bad/deflated.txt");
    ZipSystemArchive zip("GameZipArchive", path, "");
    for (const std::string entry : {"bad/stored.bin", "bad/deflated.txt"}) {
        SCOPED_TRACE(entry);
        // Cleared on each pass so that the count of one warning below belongs to this read alone.
        Console::Clear();
        EXPECT_EQ(zip.ReadAsBinary(entry), std::nullopt);
        const auto warnings = Console::Texts(ConsoleKind::Warning);
        ASSERT_EQ(warnings.size(), 1u);
        const std::string start = "ReadAsBinary entryName [" + entry + "] error: ";
        EXPECT_EQ(warnings[0].substr(0, start.size()), start);
        EXPECT_GT(warnings[0].size(), start.size()) << "the error's text follows";
        // The entry is still listed in the zip; damage to its data shows up when it is read.
        EXPECT_TRUE(zip.Exists(entry));
    }
    EXPECT_EQ(TextOf(zip.ReadAsBinary("good.txt")), "fine");
}

TEST_F(ZipArchiveTest, AFileThatCannotBeOpenedAsAZipFailsConstruction) {
    testfiles::WriteFile(files / "plain.txt", "this is not a zip archive at all");
    testfiles::WriteFile(files / "empty.zip", "");
    const std::string whole = testfiles::ReadFile(zipPath);
    // A zip's end record takes 22 bytes when it has no comment, so cutting 30 removes it and part
    // of the directory before it.
    testfiles::WriteFile(files / "truncated.zip", whole.substr(0, whole.size() - 30));
    std::filesystem::create_directory(files / "folder.zip");

    // CoreError is caught last, so "other" stands for one that is neither of the two specific
    // kinds. An exception of another type escapes and fails the test.
    const auto kindOf = [](const std::string& path) -> std::string {
        try {
            ZipSystemArchive zip("GameZipArchive", path, "");
        } catch (const FileNotFoundError&) {
            return "file not found";
        } catch (const InvalidDataError&) {
            return "invalid data";
        } catch (const CoreError&) {
            return "other";
        }
        return "opened";
    };
    EXPECT_EQ(kindOf(files / "plain.txt"), "invalid data");
    EXPECT_EQ(kindOf(files / "empty.zip"), "invalid data");
    EXPECT_EQ(kindOf(files / "truncated.zip"), "invalid data");
    EXPECT_EQ(kindOf(files / "missing.zip"), "file not found");
    // Which error a folder gives is left open; it just must not open.
    EXPECT_NE(kindOf(files / "folder.zip"), "opened");
}

// The same index from an archive written by Info-ZIP from a folder tree, with
// its directory entries.
TEST_F(ZipArchiveTest, ReadsAnArchiveWrittenByTheZipTool) {
    testfiles::WriteFile(files / "tree/Media/ui/a.png", "png");
    testfiles::WriteFile(files / "tree/cfg/x.json", "{}");
    const std::string path = files / "tool.zip";
    // Changing into the tree first makes the entry names start at Media and cfg instead of
    // carrying the folder's path. The test needs a zip command on the machine.
    const std::string command = "cd '" + (files / "tree") + "' && zip -q -r '" + path + "' Media cfg";
    ASSERT_EQ(std::system(command.c_str()), 0);
    ZipSystemArchive zip("GameZipArchive", path, "");
    EXPECT_EQ(namesOf(zip.List(false)), (TextSet{"Media/ui/a.png", "cfg/x.json"}));
    EXPECT_TRUE(zip.Exists("Media/ui/"));
    // The zip has an entry for Media/, but no file lies directly in it, so the index has no such
    // key.
    EXPECT_FALSE(zip.CheckFileExist("Media/"));
    EXPECT_TRUE(zip.CheckFileExist("Media/ui/"));
    EXPECT_EQ(TextOf(zip.ReadAsBinary(zip.ToRelativePath("a.png"))), "png");
}

TEST_F(ZipArchiveTest, TheBaseArchiveHoldsNothingAndLogsItsExistenceCheck) {
    Archive base("Plain", "pre/");
    EXPECT_FALSE(base.CheckFileExist("Media/a.png"));
    // The logged text holds the prefix, the archive's name and the requested entry, in that order.
    EXPECT_EQ(platform.Lines(), (std::vector<testfiles::PlatformLine>{{4, " CheckFileExist:[pre/] [Plain] Media/a.png"}}));
    EXPECT_EQ(base.ToRelativePath("a.png"), "a.png");
    EXPECT_EQ(base.ReadAsBinary("a.png"), std::nullopt);
    EXPECT_EQ(base.GetEntry("a.png"), std::nullopt);
    EXPECT_FALSE(base.Exists("a.png"));
    EXPECT_TRUE(base.GetFileList("").empty());
    EXPECT_TRUE(base.List(true).empty());
    EXPECT_EQ(base.GetPrefix(), "pre/");
}

TEST_F(ZipArchiveTest, TheAssetStoreIsAskedEntryByEntry) {
    testfiles::WriteFile(files / "assets/Android/Main.dll.bytes", "module");
    testfiles::WriteFile(files / "assets/empty.txt", "");
    ASSERT_EQ(AssetHelperSetAssetStore((files / "assets").c_str()), 0);
    // The prefix is stored but not put in front of names: the lookups below find files that lie
    // outside any "pre/" folder.
    AndroidAssetsArchive assets("AndroidAssetsArchive", "pre/");
    EXPECT_TRUE(assets.Exists("Android/Main.dll.bytes"));
    EXPECT_TRUE(assets.CheckFileExist("Android/Main.dll.bytes"));
    EXPECT_FALSE(assets.CheckFileExist("Android/"));
    EXPECT_EQ(TextOf(assets.ReadAsBinary("Android/Main.dll.bytes")), "module");
    EXPECT_TRUE(Console::Lines().empty());

    // An empty asset is reported as a failed read just like a missing one, unlike an empty zip
    // entry, which reads as an empty array.
    for (const std::string entry : {"empty.txt", "missing.txt"}) {
        Console::Clear();
        EXPECT_EQ(assets.ReadAsBinary(entry), std::nullopt);
        EXPECT_EQ(Console::Texts(ConsoleKind::Error), std::vector<std::string>{"ReadAsBinary  failed, entryName :" + entry});
    }
    // There is no index here, so a bare name is not resolved and the list stays empty even though
    // the store has files.
    EXPECT_EQ(assets.ToRelativePath("Main.dll.bytes"), "Main.dll.bytes");
    EXPECT_TRUE(assets.List(true).empty());
    EXPECT_EQ(assets.GetEntry("Android/Main.dll.bytes"), std::nullopt);
    EXPECT_EQ(assets.GetPrefix(), "pre/");
    EXPECT_TRUE(platform.Lines().empty());
}

}  // namespace
