#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/java/JavaBridge.h"

namespace {

// One VM for the whole program, with our bridge's jar, the reference host's
// jar and the tests' own classes on its class path. -Xcheck:jni makes the VM
// stop at any misuse of JNI (a call with an exception pending, a bad type).
class JvmEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        javabridge::VmOptions options;
        std::stringstream classPath(VELMORA_TEST_CLASS_PATH);
        for (std::string entry; std::getline(classPath, entry, ':');) options.classPath.push_back(entry);
        options.options = {"-Xcheck:jni", "-Xmx128m", "-XX:+UseSerialGC"};
        javabridge::Vm::Create(options);
    }
};

[[maybe_unused]] auto* const g_jvm = ::testing::AddGlobalTestEnvironment(new JvmEnvironment);

}  // namespace
