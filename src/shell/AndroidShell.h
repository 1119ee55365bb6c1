#pragma once

#include <any>
#include <map>
#include <string>

#include "platform/java/JavaBridge.h"
#include "shell/AndroidShellCallBack.h"
#include "shell/Shell.h"

// The outbound bridge on Android: the game's requests become calls on the
// host's Java objects, which are fetched once, at construction. A Java object
// the host did not supply is skipped, never an error.
class AndroidShell : public Shell {
public:
    AndroidShell();

    void Init(const std::optional<std::string>& name) override;
    void InitDone() override;
    void DataReport(const std::optional<std::string>& mainEvent,
                    const std::optional<std::string>& childEvent) override;
    void CheckResources(int64_t engineVersion, const std::optional<std::string>& gameType) override;
    void VideoRecord(int32_t type) override;
    void Recharge(int32_t type, const std::optional<std::string>& tag) override;
    void CallApp(int32_t type, const std::optional<std::string>& tag) override;

    // Copies the entries of dic into two host maps: int32_t values through
    // intMap's "put"(String, int) and texts (std::string or const char*)
    // through stringMap's "put"(String, String); every other value, and an
    // entry without one, is skipped. No map (nullptr) does nothing.
    void dicToJavaMap(const std::map<std::string, std::any>* dic, const javabridge::JavaObject& intMap,
                      const javabridge::JavaObject& stringMap);

private:
    // Declared first: the proxy exists before the host is first called, and
    // it goes last, after the host's threads have left its calls.
    javabridge::ProxyPtr<AndroidShellCallBack> shellCallBack = javabridge::MakeProxy<AndroidShellCallBack>();
    javabridge::JavaObject mActivity;
    javabridge::JavaObject mGameHelper;
    javabridge::JavaObject mPellumListener;
};
