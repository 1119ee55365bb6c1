/*
 * Forwards the game's requests to two host objects obtained in the constructor: Init goes to both
 * the game helper and the listener the helper hands out, while the later requests go to the
 * listener alone. Init and InitDone also pass the shared callback proxy, through which the host's
 * answers come back separately from these calls. Each forwarding method tests its handle first, so
 * a request made without that object ends silently and the caller gets no sign of it.
 */
#include "shell/AndroidShell.h"

namespace {
constexpr const char* kAssetHelperClass = "com.velmorix.hearthkit.AssetHelper";
constexpr const char* kGameHelperClass = "com.velmorix.hearthkit.GameHelper";
}  // namespace

AndroidShell::AndroidShell() {
    javabridge::JavaClass::ForName(kAssetHelperClass).CallStatic("init");
    mActivity = javabridge::JavaClass::ForName(javabridge::kPlayerClass).GetStaticField(javabridge::kCurrentActivityField);
    mGameHelper = javabridge::JavaClass::ForName(kGameHelperClass).CallStatic<javabridge::JavaObject>("instance");
    // The listener comes only from the helper: without a helper it stays empty too, and every
    // request below does nothing.
    if (mGameHelper) mPellumListener = mGameHelper.Call<javabridge::JavaObject>("getPellumListener");
}

void AndroidShell::Init(const std::optional<std::string>& name) {
    if (mGameHelper) mGameHelper.Call("init", name, *shellCallBack);
    if (mPellumListener) mPellumListener.Call("onGetPath", *shellCallBack);
}

void AndroidShell::InitDone() {
    if (!mPellumListener) return;
    mPellumListener.Call("onInitDone", *shellCallBack);
    mPellumListener.Call("onGetClientInfo", *shellCallBack);
}

void AndroidShell::DataReport(const std::optional<std::string>& mainEvent,
                              const std::optional<std::string>& childEvent) {
    if (mPellumListener) mPellumListener.Call("onDataReport", mainEvent, childEvent);
}

void AndroidShell::CheckResources(int64_t engineVersion, const std::optional<std::string>& gameType) {
    if (mPellumListener) mPellumListener.Call("onCheckResources", engineVersion, gameType);
}

void AndroidShell::VideoRecord(int32_t type) {
    if (mPellumListener) mPellumListener.Call("onVideoRecord", type);
}

void AndroidShell::Recharge(int32_t type, const std::optional<std::string>& tag) {
    if (mPellumListener) mPellumListener.Call("onRecharge", type, tag);
}

void AndroidShell::CallApp(int32_t type, const std::optional<std::string>& tag) {
    if (mPellumListener) mPellumListener.Call("onPellumCall", type, tag);
}

void AndroidShell::dicToJavaMap(const std::map<std::string, std::any>* dic, const javabridge::JavaObject& intMap,
                                const javabridge::JavaObject& stringMap) {
    if (dic == nullptr) return;
    for (const auto& [key, value] : *dic) {
        // The pointer form of any_cast yields nullptr on a mismatch instead of throwing, and it
        // matches the exact type with no conversion: an int32_t 5 goes to intMap, while an int64_t
        // 5 or a bool fails all three tests and is left out.
        if (const auto* number = std::any_cast<int32_t>(&value)) {
            intMap.Call<int32_t>("put", key, *number);
        } else if (const auto* text = std::any_cast<std::string>(&value)) {
            stringMap.Call<std::optional<std::string>>("put", key, *text);
        } else if (const auto* chars = std::any_cast<const char*>(&value); chars && *chars) {
            stringMap.Call<std::optional<std::string>>("put", key, *chars);
        }
    }
}
