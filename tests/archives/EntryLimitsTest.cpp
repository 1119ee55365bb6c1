// What a tampered zip or an oversized file can make a read take: the
// directory's sizes are held to, and the resource limits refuse an entry
// before its memory is asked for.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "archives/AndroidAssetsArchive.h"
#include "archives/ZipSystemArchive.h"
#include "platform/base/Errors.h"
#include "platform/base/ResourceLimits.h"
#include "tests/archives/RawZip.h"
#include "tests/archives/ResourceFixture.h"
#include "tests/base/AllocationProbe.h"

using engine::Console;
using engine::ConsoleKind;
using testfiles::RawZipEntry;
using testfiles::ZipMethod;
using testing::HasSubstr;
using testing::StartsWith;
using Velmora::ResourceLimits;
using Velmora::ZipSystemArchive;

namespace {

constexpr size_t kMiB = size_t{1} << 20;
constexpr uint32_t kGiB = uint32_t{1} << 30;

class EntryLimitsTest : public testfiles::ResourceFixture {
protected:
    void TearDown() override {
        ResourceLimits::Set(saved);
        ResourceFixture::TearDown();
    }

    static void SetLargestEntry(uint64_t bytes) {
        ResourceLimits limits = ResourceLimits::Current();
        limits.largestEntryBytes = bytes;
        ResourceLimits::Set(limits);
    }

    // Reads the entry from the zip and expects the one warning a failed read
    // gives, holding `text`, with no request for memory near `notNear` bytes.
    void ExpectRefused(const std::string& zipPath, const std::string& entry, const std::string& text,
                       size_t notNear = kMiB) {
        ZipSystemArchive zip("GameZipArchive", zipPath, "");
        Console::Clear();
        testprobe::ResetLargestAllocation();
        EXPECT_EQ(zip.ReadAsBinary(entry), std::nullopt);
        EXPECT_LT(testprobe::LargestAllocation(), notNear);
        const auto warnings = Console::Texts(ConsoleKind::Warning);
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_THAT(warnings[0], StartsWith("ReadAsBinary entryName [" + entry + "] error: "));
        EXPECT_THAT(warnings[0], HasSubstr(text));
        // The archive stays usable.
        EXPECT_EQ(testfiles::TextOf(zip.ReadAsBinary("good.txt")), "good");
    }

    const ResourceLimits saved = ResourceLimits::Current();
};

// Every way the data can disagree with the directory is damaged data, like
// a bad checksum, however large the data would inflate.
TEST_F(EntryLimitsTest, AnEntryIsExactlyWhatItsDirectoryDeclares) {
    const std::string zeros(16 * kMiB, '\0');
    const std::string text = "twenty bytes of text";
    const struct {
        const char* name;
        RawZipEntry entry;
        const char* error;
    } cases[] = {
        {"inflates far past its declared 100 bytes",
         {"bomb.bin", 8, testfiles::DeflateRaw(zeros), 100, testfiles::Crc32(zeros)},
         "inflates to more than the 100 bytes its directory declares"},
        {"inflates to fewer bytes than declared",
         {"short.bin", 8, testfiles::DeflateRaw(text), 1000, testfiles::Crc32(text)},
         "inflates to 20 bytes, not the 1000 its directory declares"},
        {"stored with fewer bytes than declared",
         {"stored.bin", 0, text, 40, testfiles::Crc32(text)},
         "is stored with 20 bytes but declares 40"},
        {"a checksum that does not hold", {"crc.bin", 8, testfiles::DeflateRaw(text), 20, 12345}, "CRC-32"},
        {"a stored checksum that does not hold", {"crc0.bin", 0, text, 20, 12345}, "CRC-32"},
        {"no deflate data", {"junk.bin", 8, std::string(64, '\xff'), 20, testfiles::Crc32(text)},
         "holds no valid deflate data"},
        {"compressed data past the end of the file",
         {"past.bin", 8, testfiles::DeflateRaw(text), 20, testfiles::Crc32(text), 1 << 20},
         "more than the whole file holds"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = files / (c.entry.name + ".zip");
        testfiles::WriteRawZip(path, {c.entry, testfiles::Deflated("good.txt", "good")});
        ExpectRefused(path, c.entry.name, c.error);
    }
}

// Methods other than deflate are inflated by libzip, and held to the
// declared size and the limit all the same.
TEST_F(EntryLimitsTest, AnEntryOfAnotherMethodIsHeldToItsDeclaredSize) {
    const std::string content = "bzip2 content " + std::string(5000, 'q');
    const struct {
        const char* name;
        int64_t declared;  // -1: the true size
        uint64_t limit;
        const char* error;  // none: read whole
    } cases[] = {
        {"as written", -1, ResourceLimits{}.largestEntryBytes, nullptr},
        {"declared smaller", 100, ResourceLimits{}.largestEntryBytes,
         "inflates to more than the 100 bytes its directory declares"},
        {"declared larger", 6000, ResourceLimits{}.largestEntryBytes,
         "inflates to 5014 bytes, not the 6000 its directory declares"},
        {"past the limit", -1, 5000, "claims 5014 bytes, more than the limit largestEntryBytes of 5000."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = files / "bzip2.zip";
        testfiles::MakeZip(path, {{"b.bin", content, ZipMethod::Bzip2}, {"good.txt", "good", ZipMethod::Deflated}});
        if (c.declared >= 0) testfiles::SetDeclaredSize(path, "b.bin", static_cast<uint32_t>(c.declared));
        SetLargestEntry(c.limit);
        if (c.error == nullptr) {
            ZipSystemArchive zip("GameZipArchive", path, "");
            EXPECT_EQ(testfiles::TextOf(zip.ReadAsBinary("b.bin")), content);
        } else {
            ExpectRefused(path, "b.bin", c.error);
        }
    }
}

// A module, a metadata file or any resource that claims more than the limit
// is refused from its directory entry alone: no buffer is made for it, so
// a few bytes of zip cannot claim gigabytes.
TEST_F(EntryLimitsTest, AnEntryPastTheLimitIsRefusedBeforeItsMemoryIsTaken) {
    const std::string zeros(4 * kMiB, '\0');
    const struct {
        const char* name;
        uint64_t limit;
        RawZipEntry entry;
        const char* error;
    } cases[] = {
        {"a module declaring 1 GiB", ResourceLimits{}.largestEntryBytes,
         {"Android/Main.dll.bytes", 8, testfiles::DeflateRaw("x"), kGiB, 0},
         "claims 1073741824 bytes, more than the limit largestEntryBytes of 134217728."},
        {"a module declaring 2 GiB", ResourceLimits{}.largestEntryBytes,
         {"Android/Main.dll.bytes", 8, testfiles::DeflateRaw("x"), 2 * kGiB, 0},
         "claims 2147483648 bytes, more than the limit largestEntryBytes of 134217728."},
        {"compressed data declaring 1 GiB", ResourceLimits{}.largestEntryBytes,
         {"Android/Main.dll.bytes", 8, testfiles::DeflateRaw("x"), 1, 0, kGiB},
         "(compressed) claims 1073741824 bytes"},
        {"4 MiB of zeros under a 1 MiB limit", kMiB,
         {"Aot/Huge.dll.bytes", 8, testfiles::DeflateRaw(zeros), static_cast<uint32_t>(zeros.size()),
          testfiles::Crc32(zeros)},
         "claims 4194304 bytes, more than the limit largestEntryBytes of 1048576."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetLargestEntry(c.limit);
        const std::string path = files / "limits.zip";
        testfiles::WriteRawZip(path, {c.entry, testfiles::Deflated("good.txt", "good")});
        ExpectRefused(path, c.entry.name, c.error);
        ExpectRefused(path, c.entry.name, "Zip entry '" + c.entry.name + "' of '" + path + "'");
    }
}

TEST_F(EntryLimitsTest, AnEntryOfExactlyTheLimitIsRead) {
    const std::string content(1000, 'a');
    const std::string path = files / "edge.zip";
    testfiles::WriteRawZip(path, {testfiles::Deflated("a.bin", content),
                                  {"s.bin", 0, content, 1000, testfiles::Crc32(content)}});
    SetLargestEntry(1000);
    ZipSystemArchive zip("GameZipArchive", path, "");
    testprobe::ResetLargestAllocation();
    EXPECT_EQ(testfiles::TextOf(zip.ReadAsBinary("a.bin")), content);
    EXPECT_GE(testprobe::LargestAllocation(), content.size()) << "the probe sees the entry's buffer";
    EXPECT_EQ(testfiles::TextOf(zip.ReadAsBinary("s.bin")), content);
    SetLargestEntry(999);
    EXPECT_EQ(zip.ReadAsBinary("a.bin"), std::nullopt);
    EXPECT_EQ(zip.ReadAsBinary("s.bin"), std::nullopt);
}

// Start-up reads the modules from the game zip and the metadata files from
// the common zip through the lookup: an oversized one is a failed read there,
// and the search goes on to the places after it.
TEST_F(EntryLimitsTest, TheLookupPassesOverAnOversizedEntryAndRefusesAnOversizedLooseFile) {
    testfiles::WriteRawZip(files / "game.zip", {{"Android/Main.dll.bytes", 8, testfiles::DeflateRaw("x"), kGiB, 0}});
    testfiles::WriteRawZip(files / "common.zip",
                           {{"Aot/Core.dll.bytes", 8, testfiles::DeflateRaw("x"), kGiB, 0},
                            testfiles::Deflated("Android/Main.dll.bytes", "the common copy")});
    Registry().Init(files / "res/", "");
    Registry().AddArchive("GameZipArchive", files / "game.zip", "");
    Registry().AddArchive("CommonZipArchive", files / "common.zip", "");
    Lookup().Init(files / "res/", files / "game/", files / "map/");

    testprobe::ResetLargestAllocation();
    EXPECT_EQ(testfiles::TextOf(Lookup().LoadAsset("Android/Main.dll.bytes")), "the common copy");
    EXPECT_EQ(Lookup().LoadAsset("Aot/Core.dll.bytes"), std::nullopt);
    EXPECT_LT(testprobe::LargestAllocation(), kMiB);
    const auto warnings = Console::Texts(ConsoleKind::Warning);
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_THAT(warnings[0], HasSubstr("largestEntryBytes"));
    EXPECT_THAT(warnings[1], HasSubstr("'Aot/Core.dll.bytes'"));

    // A loose file is read unguarded, so its refusal reaches the caller.
    SetLargestEntry(100);
    testfiles::WriteFile(files / "game/big.bin", std::string(101, 'b'));
    testfiles::WriteFile(files / "game/fits.bin", std::string(100, 'f'));
    try {
        Lookup().LoadAsset("big.bin");
        FAIL() << "an oversized loose file was read";
    } catch (const InvalidDataError& error) {
        EXPECT_THAT(error.what(), HasSubstr("File '" + files / "game/big.bin" + "' claims 101 bytes"));
        EXPECT_THAT(error.what(), HasSubstr("largestEntryBytes of 100"));
    }
    EXPECT_EQ(testfiles::TextOf(Lookup().LoadAsset("fits.bin")), std::string(100, 'f'));
}

TEST_F(EntryLimitsTest, AnOversizedAssetStoreEntryIsAFailedRead) {
    testfiles::WriteFile(files / "assets/big.bin", std::string(101, 'b'));
    ASSERT_EQ(AssetHelperSetAssetStore((files / "assets").c_str()), 0);
    SetLargestEntry(100);
    Velmora::AndroidAssetsArchive assets("AndroidAssetsArchive", "");
    EXPECT_EQ(assets.ReadAsBinary("big.bin"), std::nullopt);
    const auto errors = Console::Texts(ConsoleKind::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_THAT(errors[0], StartsWith("ReadAsBinary  failed, entryName :big.bin"));
    EXPECT_THAT(errors[0], HasSubstr("largestEntryBytes of 100"));
    SetLargestEntry(101);
    EXPECT_EQ(testfiles::TextOf(assets.ReadAsBinary("big.bin")), std::string(101, 'b'));
}

// Told the limit, as a host tells it, the helper refuses the entry itself
// before it takes the entry's memory: the archive's fixed failure line, and
// the helper's reason on the platform log.
TEST_F(EntryLimitsTest, AHelperToldTheLimitRefusesTheEntryItself) {
    testfiles::WriteFile(files / "assets/big.bin", std::string(101, 'b'));
    ASSERT_EQ(AssetHelperSetAssetStore((files / "assets").c_str()), 0);
    AssetHelperSetLargestEntryBytes(100);
    Velmora::AndroidAssetsArchive assets("AndroidAssetsArchive", "");
    ForgetLogs();
    EXPECT_EQ(assets.ReadAsBinary("big.bin"), std::nullopt);
    AssetHelperSetLargestEntryBytes(~0ULL);
    EXPECT_EQ(Console::Texts(ConsoleKind::Error), std::vector<std::string>{"ReadAsBinary  failed, entryName :big.bin"});
    EXPECT_EQ(platform.Texts(), std::vector<std::string>{"Asset store entry 'big.bin' claims 101 bytes, more than the "
                                                         "limit largestEntryBytes of 100."});
}

}  // namespace
