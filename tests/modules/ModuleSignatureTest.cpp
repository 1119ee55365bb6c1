/*
 * Checks that a module's signature is verified against the trusted key before its code can run,
 * which texts and byte strings are accepted as a key, and that the packed resource zip holds files
 * that verify as they are. The trusted key and the list of loaded modules belong to the whole
 * process, so each refusal case sets the key it needs, and the one successful load of "Logging"
 * comes after the refusals.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sodium.h>
#include <zip.h>

#include <algorithm>
#include <map>

#include "platform/base/Errors.h"
#include "tests/modules/ModuleTestSupport.h"
#include "tests/modules/fixtures/ModuleProbe.h"

using modules::ModuleRuntime;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

bool Listed(const std::string& name) {
    for (const auto* m : ModuleRuntime::Instance().LoadedModules()) {
        if (m->SimpleName() == name) return true;
    }
    return false;
}

// Reads the archive's files into a map, which sorts them by path, so the result does not depend on
// the order in which they were packed.
std::map<std::string, std::vector<uint8_t>> ZipEntries(const std::string& path) {
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
    EXPECT_NE(archive, nullptr) << path;
    std::map<std::string, std::vector<uint8_t>> entries;
    // The failure is already recorded above; the empty map lets the caller's own size assertion
    // end the test.
    if (archive == nullptr) return entries;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &st);
        std::string name = st.name;
        // Directories are stored as names ending in a slash and are left out, so the map counts
        // files alone.
        if (name.empty() || name.back() == '/') continue;
        // The size in the entry's record is the unpacked one, so the buffer holds the whole
        // content.
        std::vector<uint8_t> bytes(st.size);
        zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
        zip_fread(file, bytes.data(), bytes.size());
        zip_fclose(file);
        entries[name] = std::move(bytes);
    }
    zip_close(archive);
    return entries;
}

}  // namespace

// The logging fixture records when any of its code runs, so each refusal also
// proves that the module was never mapped.
TEST(ModuleSignature, AModuleWithoutAValidSignatureIsRefusedBeforeAnyOfItsCodeRuns) {
    ASSERT_GE(sodium_init(), 0);
    const auto bytes = moduletest::FixtureBytes("Logging");
    const auto signature = moduletest::FixtureSignature("Logging");
    auto tampered = bytes;
    // Flips a single bit in the middle of the module and keeps its length, the smallest change a
    // signature must catch.
    tampered[tampered.size() / 2] ^= 0x01;
    std::vector<uint8_t> otherPublic(crypto_sign_PUBLICKEYBYTES), otherSecret(crypto_sign_SECRETKEYBYTES);
    crypto_sign_keypair(otherPublic.data(), otherSecret.data());
    std::vector<uint8_t> shortSignature(signature.begin(), signature.end() - 1);

    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        std::optional<std::vector<uint8_t>> signature;
        bool trustOtherKey;
        const char* reason;
    } cases[] = {
        {"tampered module", tampered, signature, false, "signature does not match"},
        {"missing signature", bytes, std::nullopt, false, "has no signature"},
        {"wrong key", bytes, signature, true, "signature does not match"},
        {"signature cut short", bytes, shortSignature, false, "signature does not match"},
        {"signature of other bytes", bytes, moduletest::FixtureSignature("Good"), false, "signature does not match"},
    };
    for (const auto& c : cases) {
        ProbeClear();
        // The key is set anew for each case, because the wrong-key case leaves a foreign key
        // trusted for the one after it.
        if (c.trustOtherKey) {
            ModuleRuntime::Instance().TrustPublicKey(otherPublic);
        } else {
            moduletest::TrustBuildKey();
        }
        try {
            ModuleRuntime::Instance().LoadModule("Logging", c.bytes, c.signature);
            ADD_FAILURE() << c.what << ": loaded";
        } catch (const InvalidDataError& e) {
            EXPECT_THAT(e.what(), HasSubstr("Module \"Logging\" is not loaded")) << c.what;
            EXPECT_THAT(e.what(), HasSubstr(c.reason)) << c.what;
        }
        EXPECT_TRUE(ProbeEvents().empty()) << c.what;
        // This looks through the list of the whole process, so no test that runs earlier in it may
        // load "Logging" successfully.
        EXPECT_FALSE(Listed("Logging")) << c.what;
    }

    // The same module with its own signature and the build's key runs at once.
    ProbeClear();
    moduletest::TrustBuildKey();
    ModuleRuntime::Instance().LoadModule("Logging", bytes, signature);
    // No method is called here, so loading alone produces the event. That gives the empty logs
    // above their meaning: the probe does notice when this module's code runs.
    EXPECT_THAT(ProbeEvents(), ElementsAre("Logging module initialised"));
    EXPECT_TRUE(Listed("Logging"));
}

TEST(ModuleSignature, TheTrustedKeyIsThirtyTwoBytesOrSixtyFourHexDigits) {
    auto& runtime = ModuleRuntime::Instance();
    const std::string hex(64, 'a');
    // Empty, one digit short, one digit long, the right length with two characters that are no hex
    // digits, and two whole keys with a space between them.
    for (const std::string& text : {std::string(), std::string(63, 'a'), std::string(65, 'a'),
                                    std::string(62, 'a') + "zz", hex + " " + hex}) {
        EXPECT_THROW(runtime.TrustPublicKeyText(text), InvalidArgumentError) << '"' << text << '"';
    }
    EXPECT_THROW(runtime.TrustPublicKey(std::vector<uint8_t>(31)), InvalidArgumentError);
    // White space around the digits is accepted, so the text of a key file can be passed with its
    // line end.
    EXPECT_NO_THROW(runtime.TrustPublicKeyText("  " + hex + "\n"));
    EXPECT_NO_THROW(runtime.TrustPublicKey(std::vector<uint8_t>(32)));
}

TEST(ModuleSignature, TheResourceZipCarriesSignedModulesAndMetadataUnderThePlatformFolder) {
    const auto entries = ZipEntries(FIXTURE_ZIP);
    std::vector<std::string> names;
    for (const auto& [name, bytes] : entries) names.push_back(name);
    // An exact list: the modules come with a .sig file beside them, while the metadata under Aot
    // has none.
    EXPECT_THAT(names, ElementsAre("Android/Aot/Alpha.dll.bytes", "Android/FixtureGood.dll.bytes",
                                   "Android/FixtureGood.dll.bytes.sig", "Android/FixtureLogging.dll.bytes",
                                   "Android/FixtureLogging.dll.bytes.sig"));
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries.at("Android/FixtureGood.dll.bytes"), moduletest::FixtureBytes("Good"));
    EXPECT_EQ(entries.at("Android/Aot/Alpha.dll.bytes"), moduletest::MetadataBytes("Alpha"));

    // What the zip carries verifies against the build's key as it stands.
    const auto& good = entries.at("Android/FixtureGood.dll.bytes");
    const auto& sig = entries.at("Android/FixtureGood.dll.bytes.sig");
    const auto key = moduletest::ReadFile(MODULE_PUBLIC_KEY_FILE);
    std::vector<uint8_t> pk(32);
    // Decodes just the first 64 characters, so a line end after the key in the file plays no part.
    ASSERT_EQ(sodium_hex2bin(pk.data(), pk.size(), reinterpret_cast<const char*>(key.data()), 64, nullptr,
                             nullptr, nullptr),
              0);
    EXPECT_EQ(crypto_sign_verify_detached(sig.data(), good.data(), good.size(), pk.data()), 0);
}
