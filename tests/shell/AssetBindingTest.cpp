// How the binding finds and keeps the host's helper library, against fake
// libraries that record their calls.

#include "shell/AssetHelper.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/base/Errors.h"
#include "shell/Log.h"
#include "tests/archives/TestFiles.h"

using Velmora::AssetHelper;
using Velmora::AssetHelperBinding;

namespace {

// Reads a fake library's records through the same loaded copy the binding uses.
class Fake {
public:
    // Opening a file that is already loaded yields the same copy, so the path must name the very
    // file the binding uses. If this constructor throws, the destructor does not run, and there is
    // no handle to close.
    explicit Fake(const std::string& path) : handle_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
        if (!handle_) throw std::runtime_error(dlerror());
    }
    // This gives up only this object's reference. A temporary Fake made after the calls can still
    // read their counts because the binding keeps the library loaded.
    ~Fake() { dlclose(handle_); }

    int LogCount() const { return call<int (*)()>("FakeLogCount")(); }
    int LastPriority() const { return call<int (*)()>("FakeLastPriority")(); }
    // The returned pointer leads into the library's own string, which the next Log call changes,
    // so the text is copied at once.
    std::string LastLog() const { return call<const char* (*)()>("FakeLastLog")(); }
    std::string LastPath() const { return call<const char* (*)()>("FakeLastPath")(); }
    int ReleaseCount() const { return call<int (*)()>("FakeReleaseCount")(); }
    void SetExistsResult(int result) const { call<void (*)(int)>("FakeSetExistsResult")(result); }

private:
    // Fn is the full function pointer type. dlsym knows only names, so a signature that differs
    // from the library's would still compile; keep both in step.
    template <typename Fn>
    Fn call(const char* name) const {
        void* address = dlsym(handle_, name);
        if (!address) throw std::runtime_error(name);
        return reinterpret_cast<Fn>(address);
    }
    void* handle_;
};

class AssetBindingTest : public ::testing::Test {
protected:
    // The binding is shared by the whole process, so entries bound by an earlier test are dropped
    // before this one picks its library.
    void SetUp() override { AssetHelperBinding::Unbind(); }
    void TearDown() override {
        // The library name outlives a test as well, and the plain-name test expects the default.
        AssetHelperBinding::SetLibraryName(AssetHelperBinding::DEFAULT_LIBRARY_NAME);
        AssetHelperBinding::Unbind();
    }
    testfiles::TempFolder folder;
};

// The build puts the reference library where the loader's search finds it by name.
TEST_F(AssetBindingTest, TheLibraryIsFoundByItsPlainNameOnTheSearchPath) {
    EXPECT_EQ(AssetHelperBinding::LibraryName(), "libAssetHelper.so");
    EXPECT_NO_THROW(AssetHelper::Log(4, "found by name"));
}

TEST_F(AssetBindingTest, AMissingLibraryFailsEachCallUntilItAppears) {
    const std::string place = folder / "libAssetHelper.so";
    AssetHelperBinding::SetLibraryName(place);
    EXPECT_THROW(AssetHelper::Log(4, "first"), FileNotFoundError);
    EXPECT_THROW(AssetHelper::Exists("a"), FileNotFoundError);
    EXPECT_THROW(Velmora::Log::Debug("through the logger"), FileNotFoundError);

    // The file appears at the same path only now, so the next call must search again rather than
    // remember the earlier failure.
    std::filesystem::copy_file(FAKE_LIBRARY, place);
    AssetHelper::Log(5, "now bound");
    Fake fake(place);
    // One, not two: the call that failed with "first" is not delivered later.
    EXPECT_EQ(fake.LogCount(), 1);
    EXPECT_EQ(fake.LastPriority(), 5);
    EXPECT_EQ(fake.LastLog(), "now bound");
}

TEST_F(AssetBindingTest, ABoundEntryKeepsItsAddressForLaterCalls) {
    AssetHelperBinding::SetLibraryName(FAKE_LIBRARY);
    AssetHelper::Log(4, "one");
    // Renaming the library later changes nothing for an entry already bound.
    AssetHelperBinding::SetLibraryName(folder / "elsewhere.so");
    AssetHelper::Log(4, "two");
    EXPECT_EQ(Fake(FAKE_LIBRARY).LogCount(), 2);
    // An entry not yet bound looks at the new name.
    EXPECT_THROW(AssetHelper::Exists("a"), FileNotFoundError);
}

TEST_F(AssetBindingTest, EntriesBindOneByOneAndAMissingEntryIsTriedAgain) {
    AssetHelperBinding::SetLibraryName(FAKE_LOG_ONLY_LIBRARY);
    // The library is found but lacks this entry, which gives a different error from a missing
    // file.
    EXPECT_THROW(AssetHelper::Exists("a"), InvalidOperationError);
    AssetHelper::Log(6, "log still binds");
    EXPECT_EQ(Fake(FAKE_LOG_ONLY_LIBRARY).LastLog(), "log still binds");
    EXPECT_THROW(AssetHelper::Exists("a"), InvalidOperationError);

    // The retry sees whatever the name finds now.
    AssetHelperBinding::SetLibraryName(FAKE_LIBRARY);
    // The fake answers 1 unless told otherwise, so true shows that the entry now comes from the
    // whole library.
    EXPECT_TRUE(AssetHelper::Exists("a"));
}

TEST_F(AssetBindingTest, EveryNonZeroAnswerOfExistsMeansTrue) {
    AssetHelperBinding::SetLibraryName(FAKE_LIBRARY);
    Fake fake(FAKE_LIBRARY);
    const struct {
        int answer;
        bool exists;
    } cases[] = {{0, false}, {1, true}, {2, true}, {-1, true}, {0x10000, true}};
    // 0x10000 has only zeros in its low 16 bits, so an answer cut down to one or two bytes would
    // wrongly read as false.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        fake.SetExistsResult(c.answer);
        EXPECT_EQ(AssetHelper::Exists("Android/Main.dll.bytes"), c.exists);
        EXPECT_EQ(fake.LastPath(), "Android/Main.dll.bytes");
    }
}

TEST_F(AssetBindingTest, TextsArriveAsCompleteUtf8AndBuffersGoBackToTheNativeSide) {
    AssetHelperBinding::SetLibraryName(FAKE_LIBRARY);
    Fake fake(FAKE_LIBRARY);
    // Each accented letter takes two bytes in UTF-8, so these 16 characters are 18 bytes; a length
    // counted in characters would cut the text short.
    const std::string path = "Media/ui/\xC3\xA9t\xC3\xA9.png";
    void* buffer = nullptr;
    const int32_t length = AssetHelper::ReadAssetsBytes(path, buffer);
    ASSERT_NE(buffer, nullptr);
    // The fake returns the path as the asset's bytes without a terminating NUL, so the string has
    // to be built from the length.
    EXPECT_EQ(std::string(static_cast<const char*>(buffer), static_cast<size_t>(length)), path);
    AssetHelper::ReleaseBytes(buffer);
    EXPECT_EQ(fake.ReleaseCount(), 1);

    AssetHelper::Log(4, "caf\xC3\xA9");
    EXPECT_EQ(fake.LastLog(), "caf\xC3\xA9");
}

}  // namespace
