#pragma once

#include <jni.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/base/Errors.h"

// The bridge from C++ to the Java side of the host: class handles by name,
// static and instance calls by method name with the Java parameter types
// derived from the C++ argument types, a static field read, and proxy objects
// that implement a Java interface by calling back into C++.
//
// Argument types: int32_t is a Java int, int64_t a Java long, texts
// (std::string, std::string_view, const char*) a Java String, an optional
// text a String that may be null, and a JavaProxy its Java interface.
// Results: void, int32_t, int64_t, std::optional<std::string> and JavaObject.
//
// Every Java exception, a missing class or method included, is cleared and
// raised as JavaBridgeError carrying the exception's text. A null Java object
// is an empty JavaObject, never an error.
namespace javabridge {

// The engine's own player class on the Java side and its field holding the
// host's current activity.
inline constexpr const char* kPlayerClass = "org.velmora.engine.NativePlayer";
inline constexpr const char* kCurrentActivityField = "currentActivity";

struct VmOptions {
    // Class path entries: our bridge jar and whatever the host needs.
    std::vector<std::string> classPath;
    // Further options handed to the VM as they stand (for example "-Xmx64m").
    std::vector<std::string> options;
};

class Vm {
public:
    // Joins the VM this process already runs (the host app's). False when
    // there is none.
    static bool Attach();
    // Creates the VM for a desktop host or a test; one per process. Raises
    // JavaBridgeError when the VM cannot be created.
    static void Create(const VmOptions& options);
    // The VM has been found or created.
    static bool Ready();
    // The calling thread's environment; a thread that is not yet known to
    // the VM is attached (as a daemon) and detached again when it ends.
    // Raises JavaBridgeError when there is no VM.
    static JNIEnv* Env();
};

// A Java object kept across calls (a global reference). Copies share it.
class JavaObject {
public:
    JavaObject() = default;
    // Takes a new global reference to obj; a null obj gives an empty handle.
    static JavaObject FromLocal(JNIEnv* env, jobject obj);

    explicit operator bool() const { return ref_ != nullptr; }
    bool IsNull() const { return ref_ == nullptr; }
    jobject Get() const { return ref_.get(); }

    // Calls the public instance method `method` whose parameter types are
    // those of args.
    template <typename R = void, typename... Args>
    R Call(std::string_view method, const Args&... args) const;

private:
    std::shared_ptr<_jobject> ref_;
};

class JavaClass {
public:
    // Loads a class by its dotted name through the host's class loader.
    static JavaClass ForName(std::string_view name);

    const std::string& Name() const { return name_; }
    jclass Get() const { return static_cast<jclass>(object_.Get()); }

    template <typename R = void, typename... Args>
    R CallStatic(std::string_view method, const Args&... args) const;

    // Reads a public static field; a primitive value comes back boxed.
    JavaObject GetStaticField(std::string_view field) const;

private:
    JavaClass(std::string name, JavaObject object) : name_(std::move(name)), object_(std::move(object)) {}
    std::string name_;
    JavaObject object_;
};

struct ProxyState;
struct ProxyDispatch;

// A Java object implementing a Java interface, each of whose calls runs the
// C++ method exposed under the same name, on the Java thread that made it,
// with its arguments unboxed (a null String is std::nullopt). An exception
// from that method is raised in Java as a RuntimeException with its text.
//
// A proxy that Java threads may call while it goes, or that one of its own
// calls may let go, is held in a ProxyPtr (made by MakeProxy): its release
// stops new calls before any part of the object is destroyed, waits for the
// calls running on other threads, and, when it happens inside a call of the
// proxy on the releasing thread, defers the deletion until the outermost such
// call returns. Destroying a proxy directly is for one that no call can reach
// any more (the derived part is already gone when the base waits); doing so
// inside one of its own calls stops the process with a message rather than
// let that call run on in freed memory.
class JavaProxy {
public:
    explicit JavaProxy(std::string interfaceName);
    virtual ~JavaProxy();
    JavaProxy(const JavaProxy&) = delete;
    JavaProxy& operator=(const JavaProxy&) = delete;

    const std::string& InterfaceName() const { return interfaceName_; }
    // The Java object to hand to Java code.
    const JavaObject& Object() const { return object_; }

protected:
    // Routes the Java method `name` to method. Call from the constructor of
    // the derived class only, before the proxy is handed to Java.
    template <typename Self, typename... Params>
    void Expose(std::string name, void (Self::*method)(Params...));

private:
    friend struct ProxyDispatch;
    friend struct ProxyRelease;
    using Handler = std::function<void(JNIEnv*, jobjectArray)>;

    std::string interfaceName_;
    std::map<std::string, Handler, std::less<>> handlers_;
    std::shared_ptr<ProxyState> state_;
    jlong handle_ = 0;
    JavaObject object_;
};

// The deleter of a ProxyPtr; see JavaProxy.
struct ProxyRelease {
    void operator()(JavaProxy* proxy) const;
};

template <typename T>
using ProxyPtr = std::unique_ptr<T, ProxyRelease>;

template <typename T, typename... Args>
ProxyPtr<T> MakeProxy(Args&&... args) {
    static_assert(std::is_base_of_v<JavaProxy, T>);
    return ProxyPtr<T>(new T(std::forward<Args>(args)...));
}

namespace detail {

// A local frame that is popped on every path out of a call.
class LocalFrame {
public:
    LocalFrame(JNIEnv* env, jint capacity = 32);
    ~LocalFrame();
    LocalFrame(const LocalFrame&) = delete;
    LocalFrame& operator=(const LocalFrame&) = delete;
    // Pops the frame now, keeping one reference alive in the outer frame.
    jobject PopKeeping(jobject keep);

private:
    JNIEnv* env_;
};

// Raises the pending Java exception, if any, as JavaBridgeError.
void ThrowIfPending(JNIEnv* env);

jstring NewString(JNIEnv* env, std::string_view utf8);
// As NewString, but a Java failure (the heap cannot hold the text) gives
// nullptr with the Java exception left pending, for paths that must not
// clear it. A C++ allocation failure still throws.
jstring NewStringOrNull(JNIEnv* env, std::string_view utf8);
std::optional<std::string> ToText(JNIEnv* env, jstring text);

enum class Kind { Void, Int, Long, String, Object };

struct Param {
    Kind kind;
    std::string interfaceName;  // Kind::Object only
};

// Resolves and calls a method; target is the object, or the class for a
// static call.
jvalue Invoke(JNIEnv* env, jobject target, bool isStatic, std::string_view method, const std::vector<Param>& params,
              const std::vector<jvalue>& values, Kind result);

template <typename T>
struct ArgTraits;

template <>
struct ArgTraits<int32_t> {
    static Param Describe(int32_t) { return {Kind::Int, {}}; }
    static jvalue ToJava(JNIEnv*, int32_t v) {
        jvalue j;
        j.i = v;
        return j;
    }
};

template <>
struct ArgTraits<int64_t> {
    static Param Describe(int64_t) { return {Kind::Long, {}}; }
    static jvalue ToJava(JNIEnv*, int64_t v) {
        jvalue j;
        j.j = v;
        return j;
    }
};

template <>
struct ArgTraits<std::string_view> {
    static Param Describe(std::string_view) { return {Kind::String, {}}; }
    static jvalue ToJava(JNIEnv* env, std::string_view v) {
        jvalue j;
        j.l = NewString(env, v);
        return j;
    }
};

template <>
struct ArgTraits<std::string> : ArgTraits<std::string_view> {};

template <>
struct ArgTraits<const char*> {
    static Param Describe(const char*) { return {Kind::String, {}}; }
    static jvalue ToJava(JNIEnv* env, const char* v) {
        jvalue j;
        j.l = v ? NewString(env, v) : nullptr;
        return j;
    }
};

template <std::size_t N>
struct ArgTraits<char[N]> : ArgTraits<std::string_view> {};

template <>
struct ArgTraits<std::optional<std::string>> {
    static Param Describe(const std::optional<std::string>&) { return {Kind::String, {}}; }
    static jvalue ToJava(JNIEnv* env, const std::optional<std::string>& v) {
        jvalue j;
        j.l = v ? NewString(env, *v) : nullptr;
        return j;
    }
};

struct ProxyArgTraits {
    static Param Describe(const JavaProxy& p) { return {Kind::Object, p.InterfaceName()}; }
    static jvalue ToJava(JNIEnv*, const JavaProxy& p) {
        jvalue j;
        j.l = p.Object().Get();
        return j;
    }
};

template <typename T>
using ArgTraitsFor = std::conditional_t<std::is_base_of_v<JavaProxy, T>, ProxyArgTraits, ArgTraits<T>>;

template <typename R>
struct ResultTraits;

template <>
struct ResultTraits<void> {
    static constexpr Kind kind = Kind::Void;
    static void FromJava(JNIEnv*, jvalue) {}
};

template <>
struct ResultTraits<int32_t> {
    static constexpr Kind kind = Kind::Int;
    static int32_t FromJava(JNIEnv*, jvalue v) { return v.i; }
};

template <>
struct ResultTraits<int64_t> {
    static constexpr Kind kind = Kind::Long;
    static int64_t FromJava(JNIEnv*, jvalue v) { return v.j; }
};

template <>
struct ResultTraits<std::optional<std::string>> {
    static constexpr Kind kind = Kind::String;
    static std::optional<std::string> FromJava(JNIEnv* env, jvalue v) { return ToText(env, static_cast<jstring>(v.l)); }
};

template <>
struct ResultTraits<JavaObject> {
    static constexpr Kind kind = Kind::Object;
    static JavaObject FromJava(JNIEnv* env, jvalue v) { return JavaObject::FromLocal(env, v.l); }
};

template <typename R, typename... Args>
R Call(jobject target, bool isStatic, std::string_view method, const Args&... args) {
    JNIEnv* env = Vm::Env();
    LocalFrame frame(env);
    std::vector<Param> params{ArgTraitsFor<std::remove_cv_t<Args>>::Describe(args)...};
    std::vector<jvalue> values{ArgTraitsFor<std::remove_cv_t<Args>>::ToJava(env, args)...};
    jvalue result = Invoke(env, target, isStatic, method, params, values, ResultTraits<R>::kind);
    return ResultTraits<R>::FromJava(env, result);
}

// Unboxing of the arguments of a proxied call.
template <typename T>
struct Unbox;

template <>
struct Unbox<int32_t> {
    static int32_t From(JNIEnv* env, jobject boxed, std::string_view method, std::size_t index);
};

template <>
struct Unbox<int64_t> {
    static int64_t From(JNIEnv* env, jobject boxed, std::string_view method, std::size_t index);
};

template <>
struct Unbox<std::optional<std::string>> {
    static std::optional<std::string> From(JNIEnv* env, jobject boxed, std::string_view method, std::size_t index);
};

jsize ArgumentCount(JNIEnv* env, jobjectArray args);
jobject Argument(JNIEnv* env, jobjectArray args, jsize index);
[[noreturn]] void ThrowArgumentCount(std::string_view method, std::size_t expected, std::size_t given);

}  // namespace detail

template <typename R, typename... Args>
R JavaObject::Call(std::string_view method, const Args&... args) const {
    if (!ref_) throw JavaBridgeError("a method call on a null Java object: " + std::string(method));
    return detail::Call<R>(ref_.get(), false, method, args...);
}

template <typename R, typename... Args>
R JavaClass::CallStatic(std::string_view method, const Args&... args) const {
    return detail::Call<R>(object_.Get(), true, method, args...);
}

template <typename Self, typename... Params>
void JavaProxy::Expose(std::string name, void (Self::*method)(Params...)) {
    static_assert(std::is_base_of_v<JavaProxy, Self>);
    auto* self = static_cast<Self*>(this);
    std::string methodName = name;
    handlers_[std::move(name)] = [self, method, methodName](JNIEnv* env, jobjectArray args) {
        constexpr std::size_t count = sizeof...(Params);
        auto given = static_cast<std::size_t>(detail::ArgumentCount(env, args));
        if (given != count) detail::ThrowArgumentCount(methodName, count, given);
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            // Each argument is unboxed in its own local frame slot and
            // converted before the call, so the call sees plain C++ values.
            std::tuple<std::decay_t<Params>...> values{detail::Unbox<std::decay_t<Params>>::From(
                env, detail::Argument(env, args, static_cast<jsize>(I)), methodName, I)...};
            (self->*method)(std::get<I>(values)...);
        }(std::index_sequence_for<Params...>{});
    };
}

}  // namespace javabridge
