/*
 * Drives modules through the signature checks and expects either a loaded module or an
 * InvalidDataError with a known reason. The refusal tests share one pattern: clear the probe,
 * choose the trusted key, try to load, then check that the probe stayed empty and the module list
 * did not grow. Other tests check the signature file byte by byte, run the module tool as a
 * separate process and open the resource zip. Key, lowest build and module list live in the one
 * runtime of the process, so the tests depend on their fixture to put them back.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sodium.h>
#include <zip.h>

#include <elf.h>
#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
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

// Compares whole names and minds their case: a module listed as "Logging" is not found as
// "logging".
bool Listed(const std::string& name) {
    for (const auto* m : ModuleRuntime::Instance().LoadedModules()) {
        if (m->SimpleName() == name) return true;
    }
    return false;
}

// Reads the whole archive into memory, keyed by the full entry name. The map keeps the names
// sorted, which lets the zip test compare them in a fixed order however the archive stores them.
std::map<std::string, std::vector<uint8_t>> ZipEntries(const std::string& path) {
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
    EXPECT_NE(archive, nullptr) << path;
    std::map<std::string, std::vector<uint8_t>> entries;
    // ASSERT_NE cannot be used in a function that returns a value, so the failure is recorded
    // above and the function leaves here with an empty map before the null archive is used.
    if (archive == nullptr) return entries;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &st);
        std::string name = st.name;
        // A zip marks a folder by a trailing slash. Folders hold no bytes and would otherwise turn
        // up in the list of names the test compares.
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

// gtest builds a new fixture object for each test, so the base class saves the runtime's state
// before the test body starts and restores it in TearDown.
class ModuleSignature : public moduletest::KeepsRuntimeState {};

}  // namespace

// The logging fixture records when any of its code runs, so each refusal also
// proves that the module was never mapped.
TEST_F(ModuleSignature, AModuleWithoutAValidSignatureIsRefusedBeforeAnyOfItsCodeRuns) {
    // sodium_init returns 1 when the library is already started, for instance by an earlier test,
    // so only a negative result is a failure.
    ASSERT_GE(sodium_init(), 0);
    const auto bytes = moduletest::FixtureBytes("Logging");
    const auto signature = moduletest::FixtureSignature("Logging");
    auto tampered = bytes;
    // One flipped bit keeps the size the same, so nothing but the digest can tell the two modules
    // apart.
    tampered[tampered.size() / 2] ^= 0x01;
    const moduletest::TestSigner otherKey;
    std::vector<uint8_t> shortSignature(signature.begin(), signature.end() - 1);

    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        std::optional<std::vector<uint8_t>> signature;
        // When set, bytes and signature still belong together and only the trusted key differs.
        // This keeps "wrong key" apart from "wrong bytes", which must give another reason.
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
            // The trusted key outlives a turn of the loop. Without this call the cases after
            // "wrong key" would still be checked against the other signer's key.
            moduletest::TrustBuildKey();
        }
        try {
            ModuleRuntime::Instance().LoadModule("Logging", std::vector<uint8_t>(c.bytes), c.signature);
            // Reached only when the load did not throw. An exception of another type is not caught
            // here and fails the test too.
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
    // ElementsAre asks for exactly this one event, so an initialiser that ran twice would fail as
    // well. It also shows that the probe does record this module, without which the empty probes
    // above would prove nothing.
    EXPECT_THAT(ProbeEvents(), ElementsAre("Logging module initialised"));
    EXPECT_TRUE(Listed("Logging"));
}

// A genuine signature still says which module and build it is for: moved to
// another module's place, naming itself otherwise or signed for an older
// build than the host accepts, the module never runs.
TEST_F(ModuleSignature, AModuleInAnotherPlaceOrOfAnOlderBuildIsRefusedBeforeAnyOfItsCodeRuns) {
    auto& runtime = ModuleRuntime::Instance();
    const auto bytes = moduletest::FixtureBytes("Logging");  // names itself "Logging"
    // A signer of the test's own is needed because the build's ready-made signature file holds one
    // fixed name and build number, while these cases vary both.
    const moduletest::TestSigner signer;
    signer.Trust();
    runtime.SetLowestModuleBuild(50);

    const struct {
        const char* what;
        // Three names have to agree: the one asked for, the one signed and the one in the image.
        // Asked as "Main" but signed "Logging", the load fails on the signature's name; asked and
        // signed as "Main", it gets past that and fails on the name in the image.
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
        // The count is compared instead of looking for one name, since the cases ask for different
        // names and a refused load may add no record under any of them.
        const auto before = runtime.LoadedModules().size();
        try {
            // Every signature here is genuine, made over the real bytes with the trusted key, so a
            // refusal can only come from the name or the build number.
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
        // The second pass loads the same module after the first has already done so, and its
        // initialiser is expected to run again: the probe was cleared, yet must hold one event.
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
    // The eight bytes of this build number all differ, so a field written in the wrong byte order
    // or at the wrong offset cannot pass unnoticed.
    const auto file = signer.Sign(bytes, "Good", 0x0102030405060708);

    // magic, version, name, build, digest, signature
    ASSERT_EQ(file.size(), 8u + 4 + 2 + 4 + 8 + 32 + 64);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 8), "VLMDSIGN");
    // Numbers are stored lowest byte first: version 1 in four bytes, then the name's length 4 in
    // two bytes, then the name without a terminator.
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 8, file.begin() + 18),
              (std::vector<uint8_t>{1, 0, 0, 0, 4, 0, 'G', 'o', 'o', 'd'}));
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 18, file.begin() + 26),
              (std::vector<uint8_t>{8, 7, 6, 5, 4, 3, 2, 1}));
    const auto digest = modules::DigestOfModule(bytes);
    EXPECT_TRUE(std::equal(digest.begin(), digest.end(), file.begin() + 26));

    modules::ModuleStatement statement;
    // A span of fixed size 32 may only be made from a vector of exactly 32 bytes, which is what
    // PublicKey returns.
    ASSERT_EQ(modules::CheckSignatureFile(file, std::span<const uint8_t, 32>(key), statement), SignatureCheck::Ok);
    EXPECT_EQ(statement.moduleName, "Good");
    EXPECT_EQ(statement.build, 0x0102030405060708u);
    EXPECT_EQ(statement.digest, digest);

    // Overwrites one byte and leaves the signature as it was. A changed field that still reads as
    // well-formed must therefore come out as Forged.
    auto changed = [&](size_t at, uint8_t value) {
        auto copy = file;
        copy[at] = value;
        return copy;
    };
    auto grown = file;
    grown.push_back(0);
    // Damage to the form is reported as such although the signature no longer fits either. Setting
    // byte 13 to 1 makes the name length 4 + 256 = 260, past the limit of 255; byte 14 turns
    // "Good" into "Food", which is well-formed but not what was signed. The digest and signature
    // bytes are flipped with ^ 1 so that they differ from the old value whatever it was.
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
        // A marker that must survive each failed check: the output is written only on Ok, so a
        // caller cannot pick up a name from a file that did not verify.
        out.moduleName = "untouched";
        EXPECT_EQ(modules::CheckSignatureFile(c.file, std::span<const uint8_t, 32>(key), out), c.expected) << c.what;
        EXPECT_EQ(out.moduleName, "untouched") << c.what;
    }

    EXPECT_THROW(signer.Sign(bytes, "", 1), InvalidArgumentError);
    // 256 is one more than the longest name allowed. The writer refuses the same lengths that the
    // reader calls malformed, so it cannot produce a file that is unreadable for its name.
    EXPECT_THROW(signer.Sign(bytes, std::string(256, 'n'), 1), InvalidArgumentError);
}

// The build signs each module for the name it declares, which need not be
// its file's, and for the build's own number.
TEST_F(ModuleSignature, TheBuildSignsEachModuleForItsDeclaredNameAndTheBuildNumber) {
    const auto text = moduletest::ReadFile(MODULE_PUBLIC_KEY_FILE);
    std::vector<uint8_t> key(32);
    // Exactly 64 digits are read for the 32 bytes, so a line end after them does no harm. Without
    // an end pointer, sodium_hex2bin fails on any character that is not a hex digit.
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
        // The signed name must equal the one in the image, or a load under the signed name would
        // be refused because the module names itself otherwise. The file name plays no part:
        // FixtureGood.dll.bytes declares "Good".
        EXPECT_EQ(modules::ModuleNameOfImageFile(bytes), name);
    }
    // A shared library that declares no module name gives an empty result instead of an error. The
    // tool turns the same case into "carries no module name".
    EXPECT_EQ(modules::ModuleNameOfImageFile(moduletest::ReadFile(ALPHA_LIBRARY)), std::nullopt);
}

namespace {

// The module tool run in a folder of its own, with a key pair made there.
class ModuleToolRun {
public:
    // The process id keeps test programs that run at the same time apart. Within one process all
    // objects use the same folder, so only one may be alive at a time.
    ModuleToolRun() : dir_(fs::temp_directory_path() / ("module-tool-" + std::to_string(getpid()))) {
        fs::create_directories(dir_);
        const std::string command =
            std::string(MODULE_TOOL) + " keygen " + Secret() + " " + (dir_ / "key.pub").string();
        if (std::system(command.c_str()) != 0) throw std::runtime_error("the module tool made no key pair");
    }
    ~ModuleToolRun() { fs::remove_all(dir_); }
    // The object owns its folder: a copy would delete it on destruction while the original still
    // needs the key inside.
    ModuleToolRun(const ModuleToolRun&) = delete;
    ModuleToolRun& operator=(const ModuleToolRun&) = delete;

    struct Outcome {
        bool succeeded;
        // Kept apart from the exit status, so that a run which reports failure but leaves a
        // signature file behind is noticed.
        bool wroteSignature;
        std::string error;
    };
    Outcome Sign(const std::string& module, const std::string& build) const {
        const fs::path sig = dir_ / "out.sig";
        // A signature left by an earlier run would make the check for the file below succeed even
        // when this run wrote nothing.
        fs::remove(sig);
        // The error output goes to a file because std::system returns only a status. The shell
        // empties that file at each run, so the text read back belongs to this run alone.
        const std::string command = std::string(MODULE_TOOL) + " sign " + Secret() + " " + module + " " + build +
                                    " " + sig.string() + " 2>" + (dir_ / "err.txt").string();
        const int status = std::system(command.c_str());
        const auto err = moduletest::ReadFile((dir_ / "err.txt").string());
        return {status == 0, fs::exists(sig), std::string(err.begin(), err.end())};
    }
    // Writes bytes into the tool's folder to be signed.
    std::string Place(const std::string& name, const std::vector<uint8_t>& bytes) const {
        const fs::path path = dir_ / name;
        // The stream is a temporary that is flushed and closed at the end of this statement, so
        // the file is complete before its path is handed to the tool.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        return path.string();
    }

private:
    std::string Secret() const { return (dir_ / "key.secret").string(); }
    fs::path dir_;
};

}  // namespace

// The tool signs only what the runtime could accept.
TEST_F(ModuleSignature, TheToolRefusesWhatItCannotSign) {
    const ModuleToolRun tool;
    const std::string good = std::string(MODULE_FILES_DIR) + "/FixtureGood.dll.bytes";
    const struct {
        std::string module;
        // Kept as text because the tool's own parsing is under test: "12x" must not be read as 12,
        // "-1" must not wrap round to a huge number, and 18446744073709551616 is 2^64, one more
        // than 64 bits can hold.
        std::string build;
        bool signs;
        // The empty text of the first case matches any output. That case shows that key, folder
        // and module work, so the refusals after it come from the one argument that was changed.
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
        const auto run = tool.Sign(c.module, c.build);
        EXPECT_EQ(run.succeeded, c.signs) << c.module << " " << c.build;
        EXPECT_EQ(run.wroteSignature, c.signs) << c.module << " " << c.build;
        EXPECT_THAT(run.error, HasSubstr(c.says)) << c.module << " " << c.build;
    }
}

// The system loader maps every loadable segment's file range: one that lies
// past the end of the bytes would fault when touched and end the process. A
// correct signature on such bytes does not get them mapped, and the tool
// never signs them. The logging fixture shows that none of its code ran.
TEST_F(ModuleSignature, AnImageWhoseLoadableSegmentLiesOutsideItIsRefusedByTheLoaderAndTheTool) {
    const auto bytes = moduletest::FixtureBytes("Logging");
    ElfW(Ehdr) header{};
    // The bytes are copied into a header of the proper type, since a byte vector promises neither
    // its alignment nor an object of that type to point at.
    std::memcpy(&header, bytes.data(), sizeof header);
    std::vector<size_t> loads;  // program header indices of the loadable segments
    uint64_t dynamicEnd = 0;
    // Takes the table's position from the header read above, so it suits the original and copies
    // that keep that header, but not an unrelated image.
    auto phdrAt = [&](const std::vector<uint8_t>& image, size_t i) {
        ElfW(Phdr) ph{};
        std::memcpy(&ph, image.data() + header.e_phoff + i * sizeof ph, sizeof ph);
        return ph;
    };
    for (size_t i = 0; i < header.e_phnum; ++i) {
        const ElfW(Phdr) ph = phdrAt(bytes, i);
        if (ph.p_type == PT_LOAD) loads.push_back(i);
        if (ph.p_type == PT_DYNAMIC) dynamicEnd = ph.p_offset + ph.p_filesz;
    }
    ASSERT_GE(loads.size(), 2u);
    const size_t last = loads.back();
    const ElfW(Phdr) lastLoad = phdrAt(bytes, last);
    // The cut keeps the dynamic section whole, so every other check passes.
    ASSERT_GT(lastLoad.p_offset + lastLoad.p_filesz, dynamicEnd + 1);
    // Edits the program header of the last loadable segment in a copy of the module. The copy is
    // signed afterwards, so its signature matches the edited bytes.
    auto changed = [&](auto&& change) {
        auto copy = bytes;
        ElfW(Phdr) ph = phdrAt(copy, last);
        change(ph);
        std::memcpy(copy.data() + header.e_phoff + last * sizeof ph, &ph, sizeof ph);
        return copy;
    };
    // The bytes after the last loadable segment (symbols, debugging data)
    // are never mapped: the half that matters is that of what is loaded.
    const uint64_t loadedEnd = lastLoad.p_offset + lastLoad.p_filesz;
    const std::vector<uint8_t> firstHalf(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(loadedEnd / 2));
    // The expected message names the first segment in table order that does not fit. If the
    // segments end at 1000, 5000 and 6000, half is 3000 and the second one is named. 0 stands for
    // "none found", so the test needs that segment at a later index.
    size_t firstPastHalf = 0;
    for (const size_t i : loads) {
        const ElfW(Phdr) ph = phdrAt(bytes, i);
        if (ph.p_offset + ph.p_filesz > firstHalf.size()) {
            firstPastHalf = i;
            break;
        }
    }
    ASSERT_NE(firstPastHalf, 0u);
    const std::string past = " runs past the end of the image";
    const std::string segment = "its loadable segment ";

    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        // Runtime and tool must give this same reason, each with its own words around it. In the
        // wrapping case offset plus size comes to the largest 64-bit value plus 17, which wraps to
        // 16: a check that merely compared the sum with the image's length would let it through.
        std::string reason;
    } cases[] = {
        {"cut inside its last loadable segment",
         {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(dynamicEnd + (loadedEnd - dynamicEnd) / 2)},
         segment + std::to_string(last) + past},
        {"the first half of what it loads", firstHalf, segment + std::to_string(firstPastHalf) + past},
        {"an offset whose range wraps round to the start",
         changed([](ElfW(Phdr)& ph) { ph.p_offset = ~ElfW(Off){0} - ph.p_filesz + 17; }),
         segment + std::to_string(last) + past},
        {"more bytes in the file than in memory", changed([](ElfW(Phdr)& ph) { ph.p_memsz = ph.p_filesz - 1; }),
         segment + std::to_string(last) + " holds more bytes in the file than in memory"},
    };
    const ModuleToolRun tool;
    const moduletest::TestSigner signer;
    for (const auto& c : cases) {
        ProbeClear();
        signer.Trust();
        const auto before = ModuleRuntime::Instance().LoadedModules().size();
        try {
            // The signature is made over the damaged bytes, with the right name and a build the
            // runtime accepts, so nothing but the check of the image can refuse it.
            ModuleRuntime::Instance().LoadModule(
                "Logging", std::vector<uint8_t>(c.bytes),
                signer.Sign(c.bytes, "Logging", ModuleRuntime::Instance().LowestModuleBuild()));
            ADD_FAILURE() << c.what << ": loaded";
        } catch (const InvalidDataError& e) {
            EXPECT_EQ(std::string(e.what()), "Module \"Logging\" is no module image: " + c.reason + ".") << c.what;
        }
        EXPECT_TRUE(ProbeEvents().empty()) << c.what;
        EXPECT_EQ(ModuleRuntime::Instance().LoadedModules().size(), before) << c.what;

        // Each case overwrites the same file. The build number given to the tool is valid, so its
        // refusal too must come from the image.
        const std::string file = tool.Place("Logging.dll.bytes", c.bytes);
        const auto run = tool.Sign(file, "12");
        EXPECT_FALSE(run.succeeded) << c.what;
        EXPECT_FALSE(run.wroteSignature) << c.what;
        EXPECT_THAT(run.error, HasSubstr(file + " is no module image: " + c.reason)) << c.what;
    }
}

TEST_F(ModuleSignature, TheTrustedKeyIsThirtyTwoBytesOrSixtyFourHexDigits) {
    auto& runtime = ModuleRuntime::Instance();
    const std::string hex(64, 'a');
    // The lengths sit on both sides of 64, one text has the right length but two characters that
    // are no hex digits, and the last holds two whole keys, which must not be taken as the first
    // one.
    for (const std::string& text : {std::string(), std::string(63, 'a'), std::string(65, 'a'),
                                    std::string(62, 'a') + "zz", hex + " " + hex}) {
        EXPECT_THROW(runtime.TrustPublicKeyText(text), InvalidArgumentError) << '"' << text << '"';
    }
    EXPECT_THROW(runtime.TrustPublicKey(std::vector<uint8_t>(31)), InvalidArgumentError);
    // Space around the digits is accepted, as a key read from a text file often ends in a newline.
    // The accepted keys replace the trusted one of the whole process until TearDown restores it.
    EXPECT_NO_THROW(runtime.TrustPublicKeyText("  " + hex + "\n"));
    EXPECT_NO_THROW(runtime.TrustPublicKey(std::vector<uint8_t>(32)));
}

TEST_F(ModuleSignature, TheResourceZipCarriesSignedModulesAndMetadataUnderThePlatformFolder) {
    const auto entries = ZipEntries(FIXTURE_ZIP);
    std::vector<std::string> names;
    for (const auto& [name, bytes] : entries) names.push_back(name);
    // The list must match in full, so an extra file in the zip fails the test. A signature sorts
    // right after its module because its name only adds ".sig"; the file under Aot has none beside
    // it.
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
    // CheckSignatureFile sees only the signature file and the key. This comparison is what ties
    // the verified statement to the module bytes packed next to it.
    EXPECT_EQ(statement.digest, modules::DigestOfModule(good));
}
