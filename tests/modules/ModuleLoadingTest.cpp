/*
 * Loads signed module images from memory into this process and checks both what callers can do
 * with them and which images are refused. A usual test loads a fixture, finds a class and a method
 * by name, and invokes it; the fixture's code reports to a probe library whose events are then
 * compared. For refusals, the error's text shows which check stopped the image, and the list of
 * modules must not have grown. The runtime and the probe last as long as the process, so counts
 * are compared with one taken just before and events are cleared ahead of each test.
 */
#include <elf.h>
#include <fcntl.h>
#include <unistd.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/modules/ElfImage.h"
#include "platform/base/Errors.h"
#include "tests/modules/ModuleTestSupport.h"
#include "tests/modules/TestSigner.h"
#include "tests/modules/fixtures/ModuleProbe.h"

using modules::Module;
using modules::ModuleRuntime;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Linux lists a mapped memory file in the process's maps as "/memfd:" and the name it was created
// with. The match is on the beginning of the module's name, so a longer name starting the same way
// would count as well.
bool MappedFromMemory(const std::string& name) {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        if (line.find("/memfd:module:" + name) != std::string::npos) return true;
    }
    return false;
}

std::vector<std::string> Names(const std::vector<const Module*>& modules) {
    std::vector<std::string> names;
    for (const Module* m : modules) names.push_back(m->SimpleName());
    return names;
}

// Signs for that name with a key of the test's own, so bytes that are no
// module get as far as the image check.
std::vector<uint8_t> SignWithFreshTrustedKey(const std::vector<uint8_t>& bytes, const std::string& name) {
    const moduletest::TestSigner signer;
    // The key has to be trusted before the caller loads the bytes, or the load would stop at the
    // signature.
    signer.Trust();
    return signer.Sign(bytes, name, ModuleRuntime::Instance().LowestModuleBuild());
}

class ModuleLoading : public moduletest::KeepsRuntimeState {
protected:
    // Events are kept by the probe library for the whole process, and those of an earlier test
    // would spoil the exact lists compared here.
    void SetUp() override { ProbeClear(); }
};

}  // namespace

TEST_F(ModuleLoading, LoadsFromMemoryAndBindsToTheProcessLibraries) {
    const Module& good = moduletest::LoadFixture("Good");
    EXPECT_EQ(good.SimpleName(), "Good");
    EXPECT_FALSE(good.IsPrecompiled());
    EXPECT_FALSE(good.BuildId().empty());
    EXPECT_TRUE(MappedFromMemory("Good"));

    // The module's calls reach the probe library this program already has:
    // the loader bound the module to it by soname.
    good.FindClass("Fixtures.Counter")->FindMethod("Announce")->Invoke(nullptr);
    EXPECT_THAT(ProbeEvents(), ElementsAre("Counter.Announce"));
}

// What was checked is what stays mapped: the memory file refuses writes.
TEST_F(ModuleLoading, TheModulesMemoryFileIsSealed) {
    moduletest::LoadFixture("Good");
    // Counts the descriptors tried, so a run that finds no memory file fails instead of passing
    // with nothing checked.
    int checked = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        // The error code overload keeps a descriptor that cannot be read from ending the test;
        // such entries are skipped.
        const auto target = std::filesystem::read_symlink(entry.path(), error).string();
        if (error || target.find("/memfd:module:Good") != 0) continue;
        // Opening the entry under /proc gives a new, writable descriptor, so the refusal below
        // comes from the seal and not from a descriptor that was read-only to begin with.
        const int fd = open(entry.path().c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        const char byte = 0;
        EXPECT_EQ(write(fd, &byte, 1), -1);
        // EPERM is what a write seal answers; a descriptor not open for writing would give EBADF.
        EXPECT_EQ(errno, EPERM);
        // Cutting the file short would take pages away from under the mapping, so that has to be
        // refused as well.
        EXPECT_NE(ftruncate(fd, 0), 0);
        close(fd);
        ++checked;
    }
    EXPECT_GE(checked, 1);
}

TEST_F(ModuleLoading, FindsClassesByFullNameAndCallsTheirMethods) {
    const Module& good = moduletest::LoadFixture("Good");
    // The lookup is exact: no match without the namespace, in other case, with a trailing space,
    // for an empty name or for a namespace alone.
    for (const char* missing : {"Counter", "fixtures.counter", "Fixtures.Counter ", "", "Fixtures"}) {
        EXPECT_EQ(good.FindClass(missing), nullptr) << missing;
    }
    const auto* counter = good.FindClass("Fixtures.Counter");
    ASSERT_NE(counter, nullptr);
    EXPECT_TRUE(counter->CanCreate());
    {
        // Lives in an inner scope so that its destruction is among the events by the time they are
        // compared.
        auto object = counter->CreateInstance();
        const auto* increment = counter->FindMethod("Increment");
        ASSERT_NE(increment, nullptr);
        EXPECT_FALSE(increment->IsStatic());
        increment->Invoke(&object);
        increment->Invoke(&object);
        // Method names are as exact as class names: "Increment" is found, "increment" is not.
        EXPECT_TRUE(counter->FindMethod("Announce")->IsStatic());
        EXPECT_EQ(counter->FindMethod("increment"), nullptr);
        EXPECT_EQ(counter->FindMethod("Missing"), nullptr);
    }
    EXPECT_THAT(ProbeEvents(), ElementsAre("Counter created", "Counter.Increment 1", "Counter.Increment 2",
                                           "Counter destroyed after 2"));
}

TEST_F(ModuleLoading, InstanceMethodsNeedAnObjectOfTheirClass) {
    const Module& good = moduletest::LoadFixture("Good");
    const auto* increment = good.FindClass("Fixtures.Counter")->FindMethod("Increment");
    EXPECT_THROW(increment->Invoke(nullptr), NullArgumentError);
    // An object of another class from the same module. It gets a different error from a null
    // object, and in neither case may the method's body run, which the empty event list confirms.
    auto failing = good.FindClass("Failing")->CreateInstance();
    EXPECT_THROW(increment->Invoke(&failing), InvalidArgumentError);
    EXPECT_TRUE(ProbeEvents().empty());
}

TEST_F(ModuleLoading, ErrorsRaisedByModuleCodeReachTheCaller) {
    const Module& good = moduletest::LoadFixture("Good");
    const auto* failing = good.FindClass("Failing");
    auto object = failing->CreateInstance();
    // The exception leaves the module's code through Invoke and is still caught here by its
    // standard type.
    EXPECT_THROW(failing->FindMethod("Fail")->Invoke(&object), std::runtime_error);
}

TEST_F(ModuleLoading, AClassWithoutAConstructorTakingNothingCannotBeCreated) {
    const Module& good = moduletest::LoadFixture("Good");
    const auto* cls = good.FindClass("NeedsArgument");
    ASSERT_NE(cls, nullptr);
    EXPECT_FALSE(cls->CanCreate());
    EXPECT_THROW(cls->CreateInstance(), InvalidOperationError);
    // A static method needs no object, so it can be called though the class cannot be created.
    cls->FindMethod("Touch")->Invoke(nullptr);
    EXPECT_THAT(ProbeEvents(), ElementsAre("NeedsArgument.Touch"));
}

TEST_F(ModuleLoading, TwoPublicMethodsOfOneNameAreAnError) {
    const Module& ambiguous = moduletest::LoadFixture("Ambiguous");
    const auto* twice = ambiguous.FindClass("Twice");
    ASSERT_NE(twice, nullptr);
    // Caught by hand because the message has to name both the class and the method. The error
    // belongs to the lookup of that one name: the module loads, and its other method still works.
    try {
        twice->FindMethod("Start");
        FAIL() << "no error for two methods named Start";
    } catch (const InvalidOperationError& e) {
        EXPECT_THAT(e.what(), HasSubstr("Twice"));
        EXPECT_THAT(e.what(), HasSubstr("Start"));
    }
    auto object = twice->CreateInstance();
    twice->FindMethod("Once")->Invoke(&object);
    EXPECT_THAT(ProbeEvents(), ElementsAre("Twice.Once"));
}

TEST_F(ModuleLoading, BytesThatAreNoModuleImageAreRefused) {
    const auto good = moduletest::FixtureBytes("Good");
    // Each call starts from a fresh copy of the good image, so a case differs from a loadable
    // module in that one field only.
    auto patched = [&](size_t offset, std::vector<uint8_t> with) {
        auto bytes = good;
        std::copy(with.begin(), with.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
        return bytes;
    };
    const std::string text = "not a module at all";
    // Multi-byte fields are given lowest byte first. The program header offset has its 1 in the
    // seventh byte, which makes 2^48, far past the end of the image. The 40 bytes of the short
    // case are less than the 64 an ELF64 header takes.
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"text", {text.begin(), text.end()}},
        {"header cut short", {good.begin(), good.begin() + 40}},
        {"other word size", patched(EI_CLASS, {ELFCLASS32})},
        {"other byte order", patched(EI_DATA, {ELFDATA2MSB})},
        {"program, not shared object", patched(offsetof(Elf64_Ehdr, e_type), {ET_EXEC, 0})},
        {"other processor", patched(offsetof(Elf64_Ehdr, e_machine), {0x28, 0})},
        {"program headers past the end", patched(offsetof(Elf64_Ehdr, e_phoff), {0, 0, 0, 0, 0, 0, 1, 0})},
    };
    for (const auto& c : cases) {
        const auto before = ModuleRuntime::Instance().LoadedModules().size();
        // Signed anew over each case's own bytes, since a signature for the good image would not
        // fit the altered one.
        const auto signature = SignWithFreshTrustedKey(c.bytes, "Broken");
        try {
            ModuleRuntime::Instance().LoadModule("Broken", std::vector<uint8_t>(c.bytes), signature);
            // Records the failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << c.what << ": loaded";
        } catch (const InvalidDataError& e) {
            EXPECT_THAT(e.what(), HasSubstr("\"Broken\" is no module image")) << c.what;
        }
        EXPECT_EQ(ModuleRuntime::Instance().LoadedModules().size(), before) << c.what;
    }
}

// A library declares no module name, and so is refused before it is mapped.
TEST_F(ModuleLoading, ASharedObjectWithoutADescriptionIsNoModule) {
    auto bytes = moduletest::ReadFile(ALPHA_LIBRARY);
    const auto before = ModuleRuntime::Instance().LoadedModules().size();
    // Signed before the bytes are moved into the load below.
    const auto signature = SignWithFreshTrustedKey(bytes, "Alpha");
    try {
        ModuleRuntime::Instance().LoadModule("Alpha", std::move(bytes), signature);
        FAIL() << "loaded a library without description";
    } catch (const InvalidDataError& e) {
        EXPECT_THAT(e.what(), HasSubstr("\"Alpha\" is no module image: it carries no module name"));
    }
    EXPECT_EQ(ModuleRuntime::Instance().LoadedModules().size(), before);
}

TEST_F(ModuleLoading, AModuleNeedingALibraryTheProcessLacksFailsNamingBoth) {
    // Taken before the attempt, so the last check shows that the refused module was not left in
    // the list.
    const auto before = ModuleRuntime::Instance().LoadedModules().size();
    try {
        moduletest::LoadFixture("NeedsAbsent");
        FAIL() << "loaded without its library";
    } catch (const InvalidDataError& e) {
        EXPECT_THAT(e.what(), HasSubstr("Module \"NeedsAbsent\" could not be loaded"));
        EXPECT_THAT(e.what(), HasSubstr("libModuleTestAbsent.so"));
        // Refused before the loader could go looking for it on disk, where
        // the build keeps it: a signed module never pulls in unsigned code.
        EXPECT_THAT(e.what(), HasSubstr("which is not in the process"));
    }
    EXPECT_EQ(ModuleRuntime::Instance().LoadedModules().size(), before);
}

TEST_F(ModuleLoading, AnImageNamesTheLibrariesItNeeds) {
    const std::vector<uint8_t> image = moduletest::FixtureBytes("Dependent");
    const auto needed = modules::NeededLibraries(image);
    ASSERT_TRUE(needed.has_value());
    // Checked as a superset because the toolchain adds libraries of its own, such as the C++
    // runtime.
    EXPECT_THAT(*needed, ::testing::IsSupersetOf({std::string("FixtureShared.so"), std::string("libModuleTestProbe.so")}));
    // Headers whose dynamic section lies past the end read as malformed.
    const std::vector<uint8_t> cut(image.begin(), image.begin() + 200);
    // Malformed headers give no list at all, which is different from an empty list for an image
    // that needs nothing.
    EXPECT_FALSE(modules::NeededLibraries(cut).has_value());
}

TEST_F(ModuleLoading, AModuleCallsAnotherModuleLoadedBeforeIt) {
    // The dependent module names FixtureShared.so among the libraries it needs, and a needed
    // library must already be in the process; loading the two the other way round would be
    // refused.
    moduletest::LoadFixture("Shared");
    const auto& dependent = moduletest::LoadFixture("Dependent");
    dependent.FindClass("Caller")->FindMethod("Call")->Invoke(nullptr);
    EXPECT_THAT(ProbeEvents(), ElementsAre("greeting from Shared"));
}

TEST_F(ModuleLoading, AnImageWithoutAnEntryOfItsOwnIsRefusedThoughItLinksAModule) {
    moduletest::LoadFixture("Shared");
    // Counted after Shared is loaded, since only the second load is expected to leave the list
    // alone.
    const auto before = ModuleRuntime::Instance().LoadedModules().size();
    try {
        moduletest::LoadFixture("NoEntry");
        FAIL() << "took the linked module's entry for its own";
    } catch (const InvalidDataError& e) {
        // A symbol lookup by dlsym also searches the libraries an image depends on, so it could
        // find Shared's entry function here. The runtime has to notice that the function is not
        // the image's own.
        EXPECT_THAT(e.what(), HasSubstr("Module \"NoEntry\" exports no velmora_module_describe"));
    }
    EXPECT_EQ(ModuleRuntime::Instance().LoadedModules().size(), before);
}

// Run in a fresh copy of this program, where the host has set no key yet.
TEST_F(ModuleLoading, WithoutATrustedKeyNoModuleLoads) {
    // In this style the child starts the program again and runs up to the statement below, so keys
    // trusted by earlier tests in the parent are not inherited.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            try {
                ModuleRuntime::Instance().LoadModule("Logging", moduletest::FixtureBytes("Logging"),
                                                     moduletest::FixtureSignature("Logging"));
            } catch (const InvalidOperationError& e) {
                // The exit code tells the outcomes apart: 0 for the expected refusal with no
                // module code run, 2 for a refusal with another message or with events recorded, 1
                // for a module that loaded.
                const bool named = std::string(e.what()).find("\"Logging\" is not loaded") != std::string::npos;
                std::exit(named && ProbeEvents().empty() ? 0 : 2);
            }
            std::exit(1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(ModuleLoading, PrecompiledModulesComeFirstThenModulesInLoadOrder) {
    // Loaded before the precompiled modules are registered here, so the order checked below is not
    // just the order of these calls.
    moduletest::LoadFixture("Good");
    moduletest::RegisterPrecompiled();
    moduletest::LoadFixture("Ambiguous");

    const auto all = ModuleRuntime::Instance().LoadedModules();
    // Four precompiled and two loaded modules at the least; the test allows for more in the list.
    ASSERT_GE(all.size(), 6u);
    EXPECT_THAT(Names({all.begin(), all.begin() + 4}), ElementsAre("Alpha", "Beta", "Anonymous", "ModulesTests"));
    for (size_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i]->IsPrecompiled(), i < 4) << i;
    EXPECT_EQ(all.back()->SimpleName(), "Ambiguous");
    const auto names = Names(all);
    const auto good = std::find(names.begin(), names.end(), "Good");
    // Ambiguous was loaded last and holds the final place, so Good has to be found somewhere
    // before it.
    EXPECT_LT(good, names.end() - 1);
    EXPECT_FALSE(all[0]->BuildId().empty());
    EXPECT_FALSE(all[3]->BuildId().empty());
    // A module can be registered without a build identity; it is then listed with an empty one.
    EXPECT_TRUE(all[2]->BuildId().empty());
}

TEST_F(ModuleLoading, RegisteringAPrecompiledModuleNeedsItsLibraryAndAFreshName) {
    moduletest::RegisterPrecompiled();
    auto& runtime = ModuleRuntime::Instance();
    EXPECT_THROW(runtime.RegisterPrecompiledLibrary("Missing", "libNoSuchLibrary.so"), InvalidOperationError);
    // This library is in the process, so what is refused is the name Alpha being taken a second
    // time.
    EXPECT_THROW(runtime.RegisterPrecompiledLibrary("Alpha", "libPrecompiledBeta.so"), InvalidOperationError);
    EXPECT_THROW(runtime.RegisterPrecompiledProgram("ModulesTests"), InvalidOperationError);
}

TEST_F(ModuleLoading, TheListCanBeReadWhileModulesLoad) {
    // The key, the bytes and the signature are prepared first, so the loads follow each other
    // closely while the reader runs.
    moduletest::TrustBuildKey();
    const auto bytes = moduletest::FixtureBytes("Good");
    const auto signature = moduletest::FixtureSignature("Good");
    std::atomic<bool> done{false};
    std::thread reader([&] {
        while (!done.load(std::memory_order_acquire)) {
            // The module pointers in a list must stay valid while other modules are being added,
            // because they are used here without any lock.
            for (const Module* m : ModuleRuntime::Instance().LoadedModules()) EXPECT_FALSE(m->SimpleName().empty());
        }
    });
    const auto before = ModuleRuntime::Instance().LoadedModules().size();
    // Loading the same module again adds another entry each time, hence the 4 more at the end.
    // Each load gets its own copy of the bytes.
    for (int i = 0; i < 4; ++i) ModuleRuntime::Instance().LoadModule("Good", std::vector<uint8_t>(bytes), signature);
    done.store(true, std::memory_order_release);
    // The flag ends the reader's loop, and the join keeps the thread from outliving the locals it
    // refers to.
    reader.join();
    EXPECT_EQ(ModuleRuntime::Instance().LoadedModules().size(), before + 4);
}
