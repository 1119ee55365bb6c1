// A zip's directory is held to the resource limits by what its end record
// claims, before libzip reads a record of it: the entry count and the bytes
// of names (with extra fields and comments) past the fixed records.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "archives/ZipSystemArchive.h"
#include "platform/base/Errors.h"
#include "platform/base/ResourceLimits.h"
#include "tests/archives/RawZip.h"
#include "tests/archives/ResourceFixture.h"

using testfiles::RawZipEntry;
using Velmora::ResourceLimits;
using Velmora::ZipSystemArchive;

namespace {

void putLittleEndian(std::string& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xff);
}

uint64_t readLittleEndian(const std::string& bytes, size_t at, int count) {
    uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i) value = (value << 8) | static_cast<uint8_t>(bytes[at + i]);
    return value;
}

// The same zip with the 64-bit end record and its locator before the classic
// record, whose fields all point to them, as a zip of more than 65,535
// entries is written.
void MakeZip64(const std::string& path) {
    std::string bytes = testfiles::ReadFile(path);
    const size_t end = bytes.size() - 22;
    const uint64_t entries = readLittleEndian(bytes, end + 10, 2);
    const uint64_t size = readLittleEndian(bytes, end + 12, 4);
    const uint64_t offset = readLittleEndian(bytes, end + 16, 4);
    std::string tail;
    putLittleEndian(tail, 0x06064b50, 4);
    putLittleEndian(tail, 44, 8);  // the rest of the record
    putLittleEndian(tail, 45, 2);  // made by
    putLittleEndian(tail, 45, 2);  // needed
    putLittleEndian(tail, 0, 4);
    putLittleEndian(tail, 0, 4);
    putLittleEndian(tail, entries, 8);
    putLittleEndian(tail, entries, 8);
    putLittleEndian(tail, size, 8);
    putLittleEndian(tail, offset, 8);
    putLittleEndian(tail, 0x07064b50, 4);
    putLittleEndian(tail, 0, 4);
    putLittleEndian(tail, end, 8);  // where the 64-bit record starts
    putLittleEndian(tail, 1, 4);
    putLittleEndian(tail, 0x06054b50, 4);
    putLittleEndian(tail, 0, 4);
    putLittleEndian(tail, 0xffff, 2);
    putLittleEndian(tail, 0xffff, 2);
    putLittleEndian(tail, 0xffffffff, 4);
    putLittleEndian(tail, 0xffffffff, 4);
    putLittleEndian(tail, 0, 2);
    bytes.replace(end, 22, tail);
    testfiles::WriteFile(path, bytes);
}

class DirectoryLimitsTest : public testfiles::ResourceFixture {
protected:
    void TearDown() override {
        ResourceLimits::Set(saved);
        ResourceFixture::TearDown();
    }
    const ResourceLimits saved = ResourceLimits::Current();
};

// Three entries, a folder among them, with 20 bytes of names and no extra
// fields or comments: each limit at that value mounts, one below refuses.
TEST_F(DirectoryLimitsTest, EachDirectoryLimitHoldsAtItsValue) {
    const std::vector<RawZipEntry> entries = {
        testfiles::Deflated("a.txt", "a"), {"b/", 0, "", 0, 0}, testfiles::Deflated("b/c.txt", "c")};
    const struct {
        const char* name;
        bool zip64;
        uint64_t ResourceLimits::*limit;
        uint64_t value;
        const char* error;  // none: mounts
    } cases[] = {
        {"entries at the limit", false, &ResourceLimits::zipEntries, 3, nullptr},
        {"entries past the limit", false, &ResourceLimits::zipEntries, 2,
         "' claims 3 entries, more than the limit zipEntries of 2."},
        {"64-bit record, entries at the limit", true, &ResourceLimits::zipEntries, 3, nullptr},
        {"64-bit record, entries past the limit", true, &ResourceLimits::zipEntries, 2,
         "' claims 3 entries, more than the limit zipEntries of 2."},
        {"names at the limit", false, &ResourceLimits::zipNameBytes, 14, nullptr},
        {"names past the limit", false, &ResourceLimits::zipNameBytes, 13,
         "' claims 14 name bytes (names, extra fields and comments), more than the limit zipNameBytes of 13."},
        {"64-bit record, names past the limit", true, &ResourceLimits::zipNameBytes, 13,
         "' claims 14 name bytes (names, extra fields and comments), more than the limit zipNameBytes of 13."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = files / "limits.zip";
        testfiles::WriteRawZip(path, entries);
        if (c.zip64) MakeZip64(path);
        ResourceLimits limits = saved;
        limits.*c.limit = c.value;
        ResourceLimits::Set(limits);
        if (!c.error) {
            ZipSystemArchive zip("GameZipArchive", path, "");
            EXPECT_EQ(zip.List(false).size(), 2u);
            EXPECT_EQ(testfiles::TextOf(zip.ReadAsBinary("b/c.txt")), "c");
            continue;
        }
        try {
            ZipSystemArchive zip("GameZipArchive", path, "");
            ADD_FAILURE() << "mounted";
        } catch (const InvalidDataError& e) {
            EXPECT_EQ(std::string(e.what()), "Zip archive '" + path + c.error);
        }
    }
}

// libzip reads the directory of every end record near the end of the file
// whose directory lies before it, so a second record hidden in the comment
// is held to the limits as well.
TEST_F(DirectoryLimitsTest, EveryEndRecordLibzipMayReadIsHeldToTheLimits) {
    const std::string path = files / "two.zip";
    testfiles::WriteRawZip(path, {testfiles::Deflated("a.txt", "a"), testfiles::Deflated("b.txt", "b")});
    std::string bytes = testfiles::ReadFile(path);
    // A record claiming 40 entries in a directory of the whole file before it.
    std::string hidden;
    putLittleEndian(hidden, 0x06054b50, 4);
    putLittleEndian(hidden, 0, 4);
    putLittleEndian(hidden, 40, 2);
    putLittleEndian(hidden, 40, 2);
    putLittleEndian(hidden, bytes.size(), 4);
    putLittleEndian(hidden, 0, 4);
    putLittleEndian(hidden, 0, 2);
    bytes.replace(bytes.size() - 2, 2, std::string("\x16\x00", 2) + hidden);  // the comment's length, then it
    testfiles::WriteFile(path, bytes);

    ResourceLimits limits = saved;
    limits.zipEntries = 39;
    ResourceLimits::Set(limits);
    EXPECT_THROW(ZipSystemArchive("GameZipArchive", path, ""), InvalidDataError);
    limits.zipEntries = 40;
    ResourceLimits::Set(limits);
    try {
        ZipSystemArchive zip("GameZipArchive", path, "");
        EXPECT_EQ(testfiles::TextOf(zip.ReadAsBinary("b.txt")), "b");
    } catch (const InvalidDataError& e) {
        // libzip may still find the hidden record inconsistent; then it says so itself.
        EXPECT_THAT(e.what(), testing::Not(testing::HasSubstr("zipEntries")));
    }
}

}  // namespace
