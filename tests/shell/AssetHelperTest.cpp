// The binding against the reference helper library, with its asset store a
// folder or a zip file.

#include "shell/AssetHelper.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <ostream>

#include "AssetHelperHost.h"
#include "tests/archives/RawZip.h"
#include "tests/archives/TestFiles.h"
#include "tests/shell/PlatformLog.h"

using Velmora::AssetHelper;
using testfiles::ZipMethod;

namespace {

// The asset's bytes read through the binding and released again, or nothing
// when the native side reports a failure (in which case it must hand out no buffer).
std::optional<std::string> readAsset(const std::string& path) {
    // Starts as null, so the check below can tell that a failed read left the pointer alone.
    void* buffer = nullptr;
    const int32_t length = AssetHelper::ReadAssetsBytes(path, buffer);
    if (length == 0) {
        EXPECT_EQ(buffer, nullptr) << path;
        return std::nullopt;
    }
    // The length is passed because the buffer carries no promise of a terminating NUL, and asset
    // bytes may hold NULs themselves. The copy must come before ReleaseBytes, after which the
    // buffer may no longer be read.
    std::string bytes(static_cast<const char*>(buffer), static_cast<size_t>(length));
    AssetHelper::ReleaseBytes(buffer);
    return bytes;
}

enum class StoreKind { Folder, Zip };

// Names the store in test names and in failure messages.
void PrintTo(StoreKind kind, std::ostream* os) { *os << (kind == StoreKind::Folder ? "Folder" : "Zip"); }

// Runs its tests once per store kind. Both kinds hold the same assets under the same paths, so one
// table of expected answers serves for the folder and the zip alike.
class AssetStoreTest : public ::testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override {
        if (GetParam() == StoreKind::Folder) {
            testfiles::WriteFile(folder / "store/Android/Main.dll.bytes", "module");
            testfiles::WriteFile(folder / "store/cfg/x.json", "{}");
            testfiles::WriteFile(folder / "store/empty.txt", "");
            // Lies beside the store, not in it. The cases that climb out with ".." therefore aim
            // at a file that really exists, and a false answer means the path was refused, not
            // that nothing was there.
            testfiles::WriteFile(folder / "outside.txt", "secret");
            ASSERT_EQ(AssetHelperSetAssetStore((folder / "store").c_str()), 0);
        } else {
            // The archive has an entry of its own for the directory, so the "Android/" case
            // matches a stored name and must still be answered with false. One asset is deflated
            // and the others stored, which takes reads through both methods.
            testfiles::MakeZip(folder / "store.zip", {{"Android/", "", ZipMethod::Directory},
                                                      {"Android/Main.dll.bytes", "module", ZipMethod::Deflated},
                                                      {"cfg/x.json", "{}", ZipMethod::Stored},
                                                      {"empty.txt", "", ZipMethod::Stored}});
            ASSERT_EQ(AssetHelperSetAssetStore((folder / "store.zip").c_str()), 0);
        }
    }
    // The chosen store is state of the helper that outlives a test. It is dropped here, before the
    // folder member is destroyed, so that no later test starts with a store whose files belonged
    // to this one.
    void TearDown() override { AssetHelperSetAssetStore(nullptr); }

    testfiles::TempFolder folder;
};

TEST_P(AssetStoreTest, AnswersForFilesOnly) {
    struct Case {
        const char* path;
        bool exists;
        std::optional<std::string> bytes;
    };
    // Paths are matched whole: "x.json" is missing although "cfg/x.json" exists. In
    // "cfg/../../outside.txt" the first ".." leads back to the store and the second to its parent,
    // where SetUp put outside.txt in the folder run.
    const Case cases[] = {
        {"Android/Main.dll.bytes", true, "module"},
        {"cfg/x.json", true, "{}"},
        {"empty.txt", true, std::nullopt},  // an empty file reads as a failure
        {"Android", false, std::nullopt},
        {"Android/", false, std::nullopt},
        {"missing.txt", false, std::nullopt},
        {"x.json", false, std::nullopt},
        {"", false, std::nullopt},
        {"../outside.txt", false, std::nullopt},
        {"cfg/../../outside.txt", false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(AssetHelper::Exists(c.path), c.exists);
        EXPECT_EQ(readAsset(c.path), c.bytes);
    }
}

// PrintToStringParamName builds the test name suffix with PrintTo above, giving "Folder" and
// "Zip", so what PrintTo writes must stay valid as part of a test name.
INSTANTIATE_TEST_SUITE_P(Stores, AssetStoreTest, ::testing::Values(StoreKind::Folder, StoreKind::Zip),
                         ::testing::PrintToStringParamName());

// Null leaves the choice to the environment variable, as the next test shows, so this one holds
// only while that variable is unset.
TEST(AssetStore, WithoutAStoreEveryAssetIsMissing) {
    AssetHelperSetAssetStore(nullptr);
    EXPECT_FALSE(AssetHelper::Exists("a.txt"));
    EXPECT_EQ(readAsset("a.txt"), std::nullopt);
}

TEST(AssetStore, TheEnvironmentNamesTheStoreUntilTheHostDoes) {
    testfiles::TempFolder folder;
    testfiles::WriteFile(folder / "from-environment/a.txt", "a");
    testfiles::WriteFile(folder / "from-host/b.txt", "b");
    setenv(ASSET_HELPER_STORE_VARIABLE, (folder / "from-environment").c_str(), 1);
    AssetHelperSetAssetStore(nullptr);
    EXPECT_TRUE(AssetHelper::Exists("a.txt"));
    AssetHelperSetAssetStore((folder / "from-host").c_str());
    // a.txt lies only in the environment's folder and b.txt only in the host's. This pair of
    // answers shows that the host's store replaces the other and is not searched in addition to
    // it.
    EXPECT_FALSE(AssetHelper::Exists("a.txt"));
    EXPECT_TRUE(AssetHelper::Exists("b.txt"));
    AssetHelperSetAssetStore("");
    EXPECT_FALSE(AssetHelper::Exists("a.txt")) << "an empty name means no store, whatever the environment says";
    // The variable goes first and the null follows, so the helper is left with neither source of a
    // store. Left set, it would name this test's folder to the tests that run later in the
    // process.
    unsetenv(ASSET_HELPER_STORE_VARIABLE);
    AssetHelperSetAssetStore(nullptr);
    EXPECT_FALSE(AssetHelper::Exists("a.txt"));
}

// A working store is set first, so the refused one has something to displace: a.txt could be found
// before the failed call and must be missing after it.
TEST(AssetStore, AFileThatIsNoZipIsRefusedAndLeavesNoStore) {
    testfiles::TempFolder folder;
    testfiles::WriteFile(folder / "store/a.txt", "a");
    testfiles::WriteFile(folder / "not.zip", "plain text, no archive");
    ASSERT_EQ(AssetHelperSetAssetStore((folder / "store").c_str()), 0);
    EXPECT_EQ(AssetHelperSetAssetStore((folder / "not.zip").c_str()), -1);
    EXPECT_FALSE(AssetHelper::Exists("a.txt"));
    AssetHelperSetAssetStore(nullptr);
}

// Exists and the read part ways here: the entry is still listed, so it exists, but its damaged
// data makes the read return length 0 and no buffer.
TEST(AssetStore, ACorruptZipEntryReadsAsAFailure) {
    testfiles::TempFolder folder;
    testfiles::MakeZip(folder / "store.zip", {{"bad.txt", "CORRUPTME payload", ZipMethod::Stored}});
    testfiles::CorruptEntryData(folder / "store.zip", "bad.txt");
    ASSERT_EQ(AssetHelperSetAssetStore((folder / "store.zip").c_str()), 0);
    EXPECT_TRUE(AssetHelper::Exists("bad.txt"));
    EXPECT_EQ(readAsset("bad.txt"), std::nullopt);
    AssetHelperSetAssetStore(nullptr);
}

// The host tells the helper the client's entry limit; an asset past it is
// refused from the size its store declares, before a buffer is made for it.
TEST(AssetStore, AnAssetPastTheLargestEntryIsRefusedFromItsDeclaredSize) {
    // The 1000 bytes are read under a bound of 1000 and then of 999, which pins the limit as
    // inclusive: a size equal to it passes and one byte more is refused.
    const std::string content(1000, 'b');
    struct Case {
        const char* name;
        unsigned long long bound;
        std::optional<std::string> bytes;  // none: refused
        const char* line;                  // what the refusal logs
    };
    const Case cases[] = {
        {"exactly the limit", 1000, content, nullptr},
        {"one byte past it", 999, std::nullopt,
         "Asset store entry 'big.bin' claims 1000 bytes, more than the limit largestEntryBytes of 999."},
        // Past the largest length the entry can return, the bound is that length.
        {"no limit told", ~0ULL, content, nullptr},
    };
    testfiles::TempFolder folder;
    testfiles::WriteFile(folder / "store/big.bin", content);
    testfiles::MakeZip(folder / "store.zip", {{"big.bin", content, ZipMethod::Deflated}});
    for (const char* store : {"store", "store.zip"}) {
        // The store is opened once and the bound changes afterwards, so a new bound must also hold
        // for a store that is already set.
        ASSERT_EQ(AssetHelperSetAssetStore((folder / store).c_str()), 0);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(store) + ": " + c.name);
            // A new capture for each case, made before the read, keeps the lines of one case out
            // of the next one's comparison.
            testfiles::PlatformLogCapture platform;
            AssetHelperSetLargestEntryBytes(c.bound);
            EXPECT_EQ(readAsset("big.bin"), c.bytes);
            // Built even when no line is expected, but compared only when there is one; otherwise
            // the log must be empty.
            const std::vector<testfiles::PlatformLine> refusal = {{6, c.line ? c.line : ""}};
            EXPECT_EQ(platform.Lines(), c.line ? refusal : std::vector<testfiles::PlatformLine>{});
        }
    }
    // Zip entries that declare gigabytes over a few bytes of data: the claim
    // alone is refused, with no gigabyte taken to find out that it is false.
    testfiles::WriteRawZip(folder / "claims.zip", {{"1g.bin", 8, testfiles::DeflateRaw("x"), 1u << 30, 0},
                                                   {"2g.bin", 8, testfiles::DeflateRaw("x"), 1u << 31, 0}});
    ASSERT_EQ(AssetHelperSetAssetStore((folder / "claims.zip").c_str()), 0);
    // 1u << 30 is 1073741824, above the told limit of 128u << 20, which is 134217728. 1u << 31 is
    // 2147483648, one more than an int32_t length can express, so it is refused even with the
    // bound at ~0ULL, and the message names the other limit.
    const struct {
        const char* path;
        unsigned long long bound;
        const char* line;
    } claims[] = {
        {"1g.bin", 128u << 20,
         "Asset store entry '1g.bin' claims 1073741824 bytes, more than the limit largestEntryBytes of 134217728."},
        {"2g.bin", ~0ULL, "Asset store entry '2g.bin' claims 2147483648 bytes, more than the 2147483647 an asset can have."},
    };
    for (const auto& c : claims) {
        SCOPED_TRACE(c.path);
        testfiles::PlatformLogCapture platform;
        AssetHelperSetLargestEntryBytes(c.bound);
        EXPECT_EQ(readAsset(c.path), std::nullopt);
        EXPECT_EQ(platform.Texts(), std::vector<std::string>{c.line});
    }
    // The bound also outlives the test. Putting it back to ~0ULL here keeps later reads unbounded
    // whatever the last row of the table was.
    AssetHelperSetLargestEntryBytes(~0ULL);
    AssetHelperSetAssetStore(nullptr);
}

TEST(PlatformLogFile, LinesGoToTheChosenFileWithTheirPriority) {
    testfiles::TempFolder folder;
    ASSERT_EQ(AssetHelperSetLogFile((folder / "platform.log").c_str()), 0);
    AssetHelper::Log(4, "started");
    AssetHelper::Log(6, "failed");
    // Logging is turned away from the file before it is read back, and before the folder holding
    // it is destroyed.
    AssetHelperSetLogFile(nullptr);
    EXPECT_EQ(testfiles::ReadFile(folder / "platform.log"), "[4 INFO] started\n[6 ERROR] failed\n");
}

}  // namespace
