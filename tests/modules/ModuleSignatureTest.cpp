#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sodium.h>
#include <zip.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "platform/base/Errors.h"
#include "platform/modules/ElfImage.h"
#include "platform/modules/ModuleSignature.h"
#include "tests/modules/ModuleTestSupport.h"
#include "tests/modules/TestSigner.h"
#include "tests/modules/fixtures/ModuleProbe.h"

namespace fs = std::filesystem;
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

std::map<std::string, std::vector<uint8_t>> ZipEntries(const std::string& path) {
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
    EXPECT_NE(archive, nullptr) << path;
    std::map<std::string, std::vector<uint8_t>> entries;
    if (archive == nullptr) return entries;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &st);
        std::string name = st.name;
        if (name.empty() || name.back() == '/') continue;
        std::vector<uint8_t> bytes(st.size);
        zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
        zip_fread(file, bytes.data(), bytes.size());
        zip_fclose(file);
        entries[name] = std::move(bytes);
    }
    zip_close(archive);
    return entries;
}

class ModuleSignature : public moduletest::KeepsRuntimeState {};

}  // namespace

// The logging fixture records when any of its code runs, so each refusal also
// proves that the module was never mapped.
TEST_F(ModuleSignature, AModuleWithoutAValidSignatureIsRefusedBeforeAnyOfItsCodeRuns) {
    ASSERT_GE(sodium_init(), 0);
    const auto bytes = moduletest::FixtureBytes("Logging");
    const auto signature = moduletest::FixtureSignature("Logging");
    auto tampered = bytes;
    tampered[tampered.size() / 2] ^= 0x01;
    const moduletest::TestSigner otherKey;
    std::vector<uint8_t> shortSignature(signature.begin(), signature.end() - 1);

    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        std::optional<std::vector<uint8_t>> signature;
        bool trustOtherKey;
        const char* reason;
    } cases[] = {
        {"tampered module", tampered, signature, false, "its signature does not match its bytes"},
        {"missing signature", bytes, std::nullopt, false, "has no signature"},
        {"wrong key", bytes, signature, true, "its signature does not match the trusted module key"},
        {"signature cut short", bytes, shortSignature, false, "its signature file is malformed"},
        {"signature of other bytes", bytes, moduletest::FixtureSignature("Good"), false,
         "its signature does not match its bytes"},
    };
    for (const auto& c : cases) {
        ProbeClear();
        if (c.trustOtherKey) {
            otherKey.Trust();
        } else {
            moduletest::TrustBuildKey();
        }
        try {
            ModuleRuntime::Instance().LoadModule("Logging", std::vector<uint8_t>(c.bytes), c.signature);
            ADD_FAILURE() << c.what << ": loaded";
        } catch (const InvalidDataError& e) {
            EXPECT_THAT(e.what(), HasSubstr("Module \"Logging\" is not loaded")) << c.what;
            EXPECT_THAT(e.what(), HasSubstr(c.reason)) << c.what;
        }
        EXPECT_TRUE(ProbeEvents().empty()) << c.what;
        EXPECT_FALSE(Listed("Logging")) << c.what;
    }

    // The same module with its own signature and the build's key runs at once.
    ProbeClear();
    moduletest::TrustBuildKey();
    ModuleRuntime::Instance().LoadModule("Logging", std::vector<uint8_t>(bytes), signature);
    EXPECT_THAT(ProbeEvents(), ElementsAre("Logging module initialised"));
    EXPECT_TRUE(Listed("Logging"));
}

// A genuine signature still says which module and build it is for: moved to
// another module's place, naming itself otherwise or signed for an older
// build than the host accepts, the module never runs.
TEST_F(ModuleSignature, AModuleInAnotherPlaceOrOfAnOlderBuildIsRefusedBeforeAnyOfItsCodeRuns) {
    auto& runtime = ModuleRuntime::Instance();
    const auto bytes = moduletest::FixtureBytes("Logging");  // names itself "Logging"
    const moduletest::TestSigner signer;
    signer.Trust();
    runtime.SetLowestModuleBuild(50);

    const struct {
        const char* what;
        const char* asked;
        const char* signedName;
        uint64_t build;
        const char* error;
    } cases[] = {
        {"signed for another module", "Logging", "Good", 50,
         "Module \"Logging\" is not loaded: its signature is for module \"Good\"."},
        {"placed as another module", "Main", "Logging", 50,
         "Module \"Main\" is not loaded: its signature is for module \"Logging\"."},
        {"names itself otherwise", "Main", "Main", 50, "Module \"Main\" is not loaded: it names itself \"Logging\"."},
        {"names itself in another case", "logging", "logging", 50,
         "Module \"logging\" is not loaded: it names itself \"Logging\"."},
        {"older build", "Logging", "Logging", 49,
         "Module \"Logging\" is not loaded: it is signed for build 49, older than build 50, the lowest the host "
         "accepts."},
        {"build 0", "Logging", "Logging", 0,
         "Module \"Logging\" is not loaded: it is signed for build 0, older than build 50, the lowest the host "
         "accepts."},
    };
    for (const auto& c : cases) {
        ProbeClear();
        const auto before = runtime.LoadedModules().size();
        try {
            runtime.LoadModule(c.asked, std::vector<uint8_t>(bytes), signer.Sign(bytes, c.signedName, c.build));
            ADD_FAILURE() << c.what << ": loaded";
        } catch (const InvalidDataError& e) {
            EXPECT_STREQ(e.what(), c.error) << c.what;
        }
        EXPECT_TRUE(ProbeEvents().empty()) << c.what;
        EXPECT_EQ(runtime.LoadedModules().size(), before) << c.what;
    }

    // Its own name and the lowest build accepted, or a later one, load.
    for (const uint64_t build : {uint64_t{50}, uint64_t{51}}) {
        ProbeClear();
        runtime.LoadModule("Logging", std::vector<uint8_t>(bytes), signer.Sign(bytes, "Logging", build));
        EXPECT_THAT(ProbeEvents(), ElementsAre("Logging module initialised")) << build;
    }
    runtime.SetLowestModuleBuild(0);
}

TEST_F(ModuleSignature, TheSignatureFileHoldsNameBuildAndDigestUnderTheSignature) {
    using modules::SignatureCheck;
    const auto bytes = moduletest::FixtureBytes("Good");
    const moduletest::TestSigner signer;
    const auto key = signer.PublicKey();
    const auto file = signer.Sign(bytes, "Good", 0x0102030405060708);

    // magic, version, name, build, digest, signature
    ASSERT_EQ(file.size(), 8u + 4 + 2 + 4 + 8 + 32 + 64);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 8), "VLMDSIGN");
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 8, file.begin() + 18),
              (std::vector<uint8_t>{1, 0, 0, 0, 4, 0, 'G', 'o', 'o', 'd'}));
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 18, file.begin() + 26),
              (std::vector<uint8_t>{8, 7, 6, 5, 4, 3, 2, 1}));
    const auto digest = modules::DigestOfModule(bytes);
    EXPECT_TRUE(std::equal(digest.begin(), digest.end(), file.begin() + 26));

    modules::ModuleStatement statement;
    ASSERT_EQ(modules::CheckSignatureFile(file, std::span<const uint8_t, 32>(key), statement), SignatureCheck::Ok);
    EXPECT_EQ(statement.moduleName, "Good");
    EXPECT_EQ(statement.build, 0x0102030405060708u);
    EXPECT_EQ(statement.digest, digest);

    auto changed = [&](size_t at, uint8_t value) {
        auto copy = file;
        copy[at] = value;
        return copy;
    };
    auto grown = file;
    grown.push_back(0);
    const struct {
        const char* what;
        std::vector<uint8_t> file;
        SignatureCheck expected;
    } cases[] = {
        {"empty", {}, SignatureCheck::Malformed},
        {"cut short", {file.begin(), file.end() - 1}, SignatureCheck::Malformed},
        {"a byte after the signature", grown, SignatureCheck::Malformed},
        {"other magic", changed(7, 'A'), SignatureCheck::Malformed},
        {"version 0", changed(8, 0), SignatureCheck::Malformed},
        {"a later version", changed(8, 2), SignatureCheck::LaterVersion},
        {"empty name", changed(12, 0), SignatureCheck::Malformed},
        {"name past the limit", changed(13, 1), SignatureCheck::Malformed},
        {"another name", changed(14, 'F'), SignatureCheck::Forged},
        {"another build", changed(18, 9), SignatureCheck::Forged},
        {"another digest", changed(26, static_cast<uint8_t>(file[26] ^ 1)), SignatureCheck::Forged},
        {"signature changed", changed(file.size() - 1, static_cast<uint8_t>(file.back() ^ 1)),
         SignatureCheck::Forged},
        {"signed by another key", moduletest::TestSigner().Sign(bytes, "Good", 1), SignatureCheck::Forged},
    };
    for (const auto& c : cases) {
        modules::ModuleStatement out;
        out.moduleName = "untouched";
        EXPECT_EQ(modules::CheckSignatureFile(c.file, std::span<const uint8_t, 32>(key), out), c.expected) << c.what;
        EXPECT_EQ(out.moduleName, "untouched") << c.what;
    }

    EXPECT_THROW(signer.Sign(bytes, "", 1), InvalidArgumentError);
    EXPECT_THROW(signer.Sign(bytes, std::string(256, 'n'), 1), InvalidArgumentError);
}

// The build signs each module for the name it declares, which need not be
// its file's, and for the build's own number.
TEST_F(ModuleSignature, TheBuildSignsEachModuleForItsDeclaredNameAndTheBuildNumber) {
    const auto text = moduletest::ReadFile(MODULE_PUBLIC_KEY_FILE);
    std::vector<uint8_t> key(32);
    ASSERT_EQ(sodium_hex2bin(key.data(), key.size(), reinterpret_cast<const char*>(text.data()), 64, nullptr,
                             nullptr, nullptr),
              0);
    for (const std::string name : {"Good", "Logging", "NoEntry"}) {
        const auto bytes = moduletest::FixtureBytes(name);
        modules::ModuleStatement statement;
        ASSERT_EQ(modules::CheckSignatureFile(moduletest::FixtureSignature(name), std::span<const uint8_t, 32>(key),
                                              statement),
                  modules::SignatureCheck::Ok)
            << name;
        EXPECT_EQ(statement.moduleName, name);
        EXPECT_EQ(statement.build, uint64_t{MODULE_BUILD});
        EXPECT_EQ(statement.digest, modules::DigestOfModule(bytes)) << name;
        EXPECT_EQ(modules::ModuleNameOfImageFile(bytes), name);
    }
    EXPECT_EQ(modules::ModuleNameOfImageFile(moduletest::ReadFile(ALPHA_LIBRARY)), std::nullopt);
}

// The tool signs only what the runtime could accept.
TEST_F(ModuleSignature, TheToolRefusesWhatItCannotSign) {
    const fs::path dir = fs::temp_directory_path() / ("module-tool-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string tool = MODULE_TOOL;
    const std::string secret = (dir / "key.secret").string();
    ASSERT_EQ(std::system((tool + " keygen " + secret + " " + (dir / "key.pub").string()).c_str()), 0);
    const std::string good = std::string(MODULE_FILES_DIR) + "/FixtureGood.dll.bytes";
    const struct {
        std::string module;
        std::string build;
        bool signs;
        const char* says;
    } cases[] = {
        {good, "12", true, ""},
        {good, "12x", false, "the build number '12x' is no whole number"},
        {good, "-1", false, "the build number '-1' is no whole number"},
        {good, "18446744073709551616", false, "is no whole number"},
        {ALPHA_LIBRARY, "12", false, "carries no module name"},
        {MODULE_PUBLIC_KEY_FILE, "12", false, "is no module image"},
    };
    for (const auto& c : cases) {
        const fs::path sig = dir / "out.sig";
        fs::remove(sig);
        const std::string command = tool + " sign " + secret + " " + c.module + " " + c.build + " " + sig.string() +
                                    " 2>" + (dir / "err.txt").string();
        const int status = std::system(command.c_str());
        const auto err = moduletest::ReadFile((dir / "err.txt").string());
        EXPECT_EQ(status == 0, c.signs) << c.module << " " << c.build;
        EXPECT_EQ(fs::exists(sig), c.signs) << c.module << " " << c.build;
        EXPECT_THAT(std::string(err.begin(), err.end()), HasSubstr(c.says)) << c.module << " " << c.build;
    }
    fs::remove_all(dir);
}

TEST_F(ModuleSignature, TheTrustedKeyIsThirtyTwoBytesOrSixtyFourHexDigits) {
    auto& runtime = ModuleRuntime::Instance();
    const std::string hex(64, 'a');
    for (const std::string& text : {std::string(), std::string(63, 'a'), std::string(65, 'a'),
                                    std::string(62, 'a') + "zz", hex + " " + hex}) {
        EXPECT_THROW(runtime.TrustPublicKeyText(text), InvalidArgumentError) << '"' << text << '"';
    }
    EXPECT_THROW(runtime.TrustPublicKey(std::vector<uint8_t>(31)), InvalidArgumentError);
    EXPECT_NO_THROW(runtime.TrustPublicKeyText("  " + hex + "\n"));
    EXPECT_NO_THROW(runtime.TrustPublicKey(std::vector<uint8_t>(32)));
}

TEST_F(ModuleSignature, TheResourceZipCarriesSignedModulesAndMetadataUnderThePlatformFolder) {
    const auto entries = ZipEntries(FIXTURE_ZIP);
    std::vector<std::string> names;
    for (const auto& [name, bytes] : entries) names.push_back(name);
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
    ASSERT_EQ(sodium_hex2bin(pk.data(), pk.size(), reinterpret_cast<const char*>(key.data()), 64, nullptr,
                             nullptr, nullptr),
              0);
    modules::ModuleStatement statement;
    ASSERT_EQ(modules::CheckSignatureFile(sig, std::span<const uint8_t, 32>(pk), statement),
              modules::SignatureCheck::Ok);
    EXPECT_EQ(statement.digest, modules::DigestOfModule(good));
}
