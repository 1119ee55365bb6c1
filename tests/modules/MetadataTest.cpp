/*
 * Hands metadata files, real and altered, to the runtime and checks the code it answers with. Such
 * a file pairs a module's name with its build identity, and the runtime accepts it only for a
 * precompiled module that has both. The modules therefore have to be registered before any file
 * can match. The runtime is one per process, so the tests share its state through the fixture's
 * base class.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/base/Errors.h"
#include "platform/modules/ElfImage.h"
#include "platform/modules/MetadataFile.h"
#include "tests/modules/ModuleTestSupport.h"

using modules::MetadataFile;
using modules::MetadataResult;
using modules::ModuleRuntime;

namespace {

// Goes through the real writer, so these files are well formed and differ from a good one only in
// the name or identity given.
std::vector<uint8_t> MetadataFor(const std::string& name, std::vector<uint8_t> buildId) {
    return modules::WriteMetadataFile(MetadataFile{name, std::move(buildId)});
}

MetadataResult Supplement(const std::vector<uint8_t>& bytes, int32_t mode = modules::kSupersetMode) {
    return ModuleRuntime::Instance().SupplementMetadata(bytes, mode);
}

class Metadata : public moduletest::KeepsRuntimeState {};

}  // namespace

TEST_F(Metadata, TheBuildWritesTheLibrarysNameAndBuildIdentity) {
    MetadataFile file;
    ASSERT_EQ(modules::ParseMetadataFile(moduletest::MetadataBytes("Alpha"), file), modules::MetadataParse::Ok);
    EXPECT_EQ(file.moduleName, "Alpha");
    // The expected identity is read from the library itself, so metadata left over from another
    // build of it would not pass.
    const auto id = modules::BuildIdOfImageFile(moduletest::ReadFile(ALPHA_LIBRARY));
    EXPECT_EQ(id.size(), 20u);
    EXPECT_EQ(file.buildId, id);
}

TEST_F(Metadata, AMatchingImageIsSupplementedOnceAndThenReportedAsLoaded) {
    moduletest::RegisterPrecompiled();
    const auto alpha = moduletest::MetadataBytes("Alpha");
    EXPECT_EQ(Supplement(alpha), MetadataResult::OK);
    EXPECT_EQ(Supplement(alpha), MetadataResult::HOMOLOGOUS_ASSEMBLY_HAS_LOADED);
    // Once a module is supplemented, the mode of a repeated request makes no difference to the
    // answer.
    EXPECT_EQ(Supplement(alpha, modules::kConsistentMode), MetadataResult::HOMOLOGOUS_ASSEMBLY_HAS_LOADED);
}

TEST_F(Metadata, EachFailureHasItsCode) {
    moduletest::RegisterPrecompiled();
    // Gives the runtime a module that was loaded from bytes. Its case below uses a made-up
    // identity and still gets the code for the wrong kind of module, not the one for a module that
    // was not found.
    moduletest::LoadFixture("Good");
    const auto beta = moduletest::MetadataBytes("Beta");
    MetadataFile betaFile;
    ASSERT_EQ(modules::ParseMetadataFile(beta, betaFile), modules::MetadataParse::Ok);
    auto staleId = betaFile.buildId;
    // Changes one byte and keeps the length, so only the comparison of identities can turn it
    // away.
    staleId[0] ^= 0xff;
    auto laterVersion = beta;
    // Only this byte differs from a good file, and the answer becomes "not implemented" instead of
    // "bad image".
    laterVersion[8] = 2;
    auto trailing = beta;
    trailing.push_back(0);
    const std::string text = "plain text";
    std::vector<uint8_t> emptyName = beta;
    emptyName[12] = 0;

    // The cases also fix the order of the checks: an invalid mode is reported even when the bytes
    // are bad too.
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        int32_t mode;
        MetadataResult expected;
    } cases[] = {
        {"mode -1", beta, -1, MetadataResult::INVALID_HOMOLOGOUS_MODE},
        {"mode 2", beta, 2, MetadataResult::INVALID_HOMOLOGOUS_MODE},
        {"mode 2 with bad bytes", {}, 2, MetadataResult::INVALID_HOMOLOGOUS_MODE},
        {"empty", {}, 1, MetadataResult::BAD_IMAGE},
        {"text", {text.begin(), text.end()}, 1, MetadataResult::BAD_IMAGE},
        {"cut short", {beta.begin(), beta.end() - 1}, 1, MetadataResult::BAD_IMAGE},
        {"trailing byte", trailing, 1, MetadataResult::BAD_IMAGE},
        {"empty name", emptyName, 1, MetadataResult::BAD_IMAGE},
        {"a library itself", moduletest::ReadFile(ALPHA_LIBRARY), 1, MetadataResult::BAD_IMAGE},
        {"later format", laterVersion, 1, MetadataResult::NOT_IMPLEMENT},
        {"module without build identity", MetadataFor("Anonymous", {1, 2, 3}), 1, MetadataResult::NOT_IMPLEMENT},
        {"no such module", MetadataFor("Gamma", betaFile.buildId), 1, MetadataResult::AOT_ASSEMBLY_NOT_FIND},
        {"name differs in case", MetadataFor("beta", betaFile.buildId), 1, MetadataResult::AOT_ASSEMBLY_NOT_FIND},
        {"other build of the module", MetadataFor("Beta", staleId), 1, MetadataResult::AOT_ASSEMBLY_NOT_FIND},
        {"a module loaded from bytes", MetadataFor("Good", {1}), 1,
         MetadataResult::HOMOLOGOUS_ONLY_SUPPORT_AOT_ASSEMBLY},
    };
    for (const auto& c : cases) EXPECT_EQ(Supplement(c.bytes, c.mode), c.expected) << c.what;

    // None of the failures counted as supplementing Beta.
    EXPECT_EQ(Supplement(beta, modules::kConsistentMode), MetadataResult::OK);
}

TEST_F(Metadata, ResultsHaveTheirNames) {
    const char* expected[] = {"OK",
                              "BAD_IMAGE",
                              "NOT_IMPLEMENT",
                              "AOT_ASSEMBLY_NOT_FIND",
                              "HOMOLOGOUS_ONLY_SUPPORT_AOT_ASSEMBLY",
                              "HOMOLOGOUS_ASSEMBLY_HAS_LOADED",
                              "INVALID_HOMOLOGOUS_MODE"};
    // The array's order is the numbering of the codes, 0 to 6. The numbers just outside that range
    // have no name and give null.
    for (int32_t code = 0; code < 7; ++code) EXPECT_STREQ(modules::MetadataResultName(code), expected[code]);
    EXPECT_EQ(modules::MetadataResultName(7), nullptr);
    EXPECT_EQ(modules::MetadataResultName(-1), nullptr);
}

TEST_F(Metadata, TheWriterKeepsToTheFormatsLimits) {
    // A name takes 1 to 255 bytes and an identity 1 to 64; each call here steps just past one end.
    EXPECT_THROW(MetadataFor("", {1}), InvalidArgumentError);
    EXPECT_THROW(MetadataFor(std::string(256, 'n'), {1}), InvalidArgumentError);
    EXPECT_THROW(MetadataFor("Name", {}), InvalidArgumentError);
    EXPECT_THROW(MetadataFor("Name", std::vector<uint8_t>(65)), InvalidArgumentError);

    MetadataFile back;
    const std::string longest(255, 'n');
    // Both fields at their longest in one file must be written and read back unchanged.
    ASSERT_EQ(modules::ParseMetadataFile(MetadataFor(longest, std::vector<uint8_t>(64, 7)), back),
              modules::MetadataParse::Ok);
    EXPECT_EQ(back.moduleName, longest);
    EXPECT_EQ(back.buildId, std::vector<uint8_t>(64, 7));
}
