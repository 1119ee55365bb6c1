/*
 * Lets C++ call Java through JNI and Java call back into C++ objects. Attach or Create finds or
 * starts the VM and fills one shared table of classes and method ids, then sets a flag that lets
 * other threads read it. Outgoing calls go through Invoke, which finds the method by reflection,
 * checks it and turns a Java exception into a JavaBridgeError. Incoming calls reach Dispatch with
 * a proxy's number, and C++ exceptions leave it as Java ones. Releasing a proxy closes it to new
 * calls before the running ones are waited for.
 */
#include "platform/java/JavaBridge.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <unordered_map>

namespace javabridge {
namespace {

// What the bridge keeps of the VM once it is found: the VM itself, the class
// loader that finds the host's classes from any thread, and the reflection
// entry points every call uses.
struct Runtime {
    JavaVM* vm = nullptr;
    // Handed to Class.forName and to the proxy factory, so a class lookup does not depend on which
    // thread makes it.
    jobject loader = nullptr;  // global
    jclass classClass = nullptr;
    jclass stringClass = nullptr;
    jclass integerClass = nullptr;
    jclass longClass = nullptr;
    jclass runtimeExceptionClass = nullptr;
    jclass unsupportedClass = nullptr;
    jclass illegalStateClass = nullptr;
    // This is Integer.TYPE, a different Class object from Integer.class. Class.getMethod matches
    // parameter types exactly, so a method that takes an int is found only with this one.
    jobject intType = nullptr;   // int.class
    jobject longType = nullptr;  // long.class
    jmethodID forName = nullptr;
    jmethodID getMethod = nullptr;
    jmethodID getField = nullptr;
    jmethodID getName = nullptr;
    jmethodID methodModifiers = nullptr;
    jmethodID methodReturnType = nullptr;
    jmethodID fieldModifiers = nullptr;
    jmethodID fieldGet = nullptr;
    jmethodID objectToString = nullptr;
    jmethodID intValue = nullptr;
    jmethodID longValue = nullptr;
    jmethodID runtimeExceptionInit = nullptr;
    jmethodID unsupportedInit = nullptr;
    jmethodID illegalStateInit = nullptr;
    // Null until EnsureHandlerClass succeeds. Unlike the fields above, it is filled after g_ready
    // is set, so a reader has to pass through g_runtimeMutex first, as the JavaProxy constructor
    // does.
    jclass handlerClass = nullptr;  // loaded with the first proxy
    jmethodID handlerCreate = nullptr;
};

// Held while g_runtime is being filled, by Attach, Create and EnsureHandlerClass. It is not
// recursive, so code that runs under it must not get into Attach again.
std::mutex g_runtimeMutex;
Runtime g_runtime;
// Stored with release order at the end of SetUp and loaded with acquire order, so a thread that
// reads true also sees the fields written before it.
std::atomic<bool> g_ready{false};

constexpr jint kStatic = 0x0008;  // java.lang.reflect.Modifier.STATIC

// Takes no lock, so it is for use once g_ready has been seen as true. Vm::Env returns only after
// that point.
const Runtime& Rt() { return g_runtime; }

// A Java exception raised while the bridge sets itself up cannot be reported
// through the bridge yet; its text is all there is.
void ThrowIfPendingRaw(JNIEnv* env, const char* what) {
    if (!env->ExceptionCheck()) return;
    // Prints the Java stack trace while the exception is still there; the C++ error carries only
    // the name of the step that failed.
    env->ExceptionDescribe();
    env->ExceptionClear();
    throw JavaBridgeError(std::string("Java bridge set-up failed: ") + what);
}

// The name is written with slashes, as FindClass wants it, while LoadClass takes the dotted form.
// The result is made global because a local reference would end with the frame in SetUp.
jclass GlobalClass(JNIEnv* env, const char* name) {
    jclass local = env->FindClass(name);
    ThrowIfPendingRaw(env, name);
    auto global = static_cast<jclass>(env->NewGlobalRef(local));
    env->DeleteLocalRef(local);
    return global;
}

jmethodID Method(JNIEnv* env, jclass cls, const char* name, const char* sig, bool isStatic = false) {
    jmethodID id = isStatic ? env->GetStaticMethodID(cls, name, sig) : env->GetMethodID(cls, name, sig);
    ThrowIfPendingRaw(env, name);
    return id;
}

jobject PrimitiveType(JNIEnv* env, jclass box) {
    jfieldID field = env->GetStaticFieldID(box, "TYPE", "Ljava/lang/Class;");
    ThrowIfPendingRaw(env, "TYPE");
    jobject local = env->GetStaticObjectField(box, field);
    jobject global = env->NewGlobalRef(local);
    env->DeleteLocalRef(local);
    return global;
}

// Called with g_runtimeMutex held, once a VM is known.
void SetUp(JavaVM* vm, JNIEnv* env) {
    Runtime& rt = g_runtime;
    rt.vm = vm;
    detail::LocalFrame frame(env);
    rt.classClass = GlobalClass(env, "java/lang/Class");
    rt.stringClass = GlobalClass(env, "java/lang/String");
    rt.integerClass = GlobalClass(env, "java/lang/Integer");
    rt.longClass = GlobalClass(env, "java/lang/Long");
    rt.runtimeExceptionClass = GlobalClass(env, "java/lang/RuntimeException");
    rt.unsupportedClass = GlobalClass(env, "java/lang/UnsupportedOperationException");
    rt.illegalStateClass = GlobalClass(env, "java/lang/IllegalStateException");
    rt.intType = PrimitiveType(env, rt.integerClass);
    rt.longType = PrimitiveType(env, rt.longClass);
    rt.forName = Method(env, rt.classClass, "forName", "(Ljava/lang/String;ZLjava/lang/ClassLoader;)Ljava/lang/Class;",
                        true);
    rt.getMethod =
        Method(env, rt.classClass, "getMethod", "(Ljava/lang/String;[Ljava/lang/Class;)Ljava/lang/reflect/Method;");
    rt.getField = Method(env, rt.classClass, "getField", "(Ljava/lang/String;)Ljava/lang/reflect/Field;");
    rt.getName = Method(env, rt.classClass, "getName", "()Ljava/lang/String;");
    // Method, Field and Object are needed only to look up ids, so local references will do. A
    // method id stays valid while its class is loaded, and these core classes are never unloaded.
    jclass methodClass = env->FindClass("java/lang/reflect/Method");
    ThrowIfPendingRaw(env, "Method");
    rt.methodModifiers = Method(env, methodClass, "getModifiers", "()I");
    rt.methodReturnType = Method(env, methodClass, "getReturnType", "()Ljava/lang/Class;");
    jclass fieldClass = env->FindClass("java/lang/reflect/Field");
    ThrowIfPendingRaw(env, "Field");
    rt.fieldModifiers = Method(env, fieldClass, "getModifiers", "()I");
    rt.fieldGet = Method(env, fieldClass, "get", "(Ljava/lang/Object;)Ljava/lang/Object;");
    jclass objectClass = env->FindClass("java/lang/Object");
    ThrowIfPendingRaw(env, "Object");
    rt.objectToString = Method(env, objectClass, "toString", "()Ljava/lang/String;");
    rt.intValue = Method(env, rt.integerClass, "intValue", "()I");
    rt.longValue = Method(env, rt.longClass, "longValue", "()J");
    rt.runtimeExceptionInit = Method(env, rt.runtimeExceptionClass, "<init>", "(Ljava/lang/String;)V");
    rt.unsupportedInit = Method(env, rt.unsupportedClass, "<init>", "(Ljava/lang/String;)V");
    rt.illegalStateInit = Method(env, rt.illegalStateClass, "<init>", "(Ljava/lang/String;)V");

    // The loader of the thread that joins the VM sees the host's classes
    // (the application's loader); other threads' FindClass would not.
    jclass threadClass = env->FindClass("java/lang/Thread");
    ThrowIfPendingRaw(env, "Thread");
    jobject thread = env->CallStaticObjectMethod(
        threadClass, Method(env, threadClass, "currentThread", "()Ljava/lang/Thread;", true));
    ThrowIfPendingRaw(env, "currentThread");
    jobject loader = env->CallObjectMethod(
        thread, Method(env, threadClass, "getContextClassLoader", "()Ljava/lang/ClassLoader;"));
    ThrowIfPendingRaw(env, "getContextClassLoader");
    // A thread's context class loader may be null; the system class loader, which searches the
    // class path, then takes its place.
    if (loader == nullptr) {
        jclass loaderClass = env->FindClass("java/lang/ClassLoader");
        ThrowIfPendingRaw(env, "ClassLoader");
        loader = env->CallStaticObjectMethod(
            loaderClass, Method(env, loaderClass, "getSystemClassLoader", "()Ljava/lang/ClassLoader;", true));
        ThrowIfPendingRaw(env, "getSystemClassLoader");
    }
    rt.loader = env->NewGlobalRef(loader);
    // Has to come last: from this store on, other threads read g_runtime without the mutex. If a
    // step above throws, the flag stays false and a later Attach fills the table again.
    g_ready.store(true, std::memory_order_release);
}

// Detaches, at thread end, a thread that the bridge attached.
struct Attachment {
    bool attached = false;
    // Runs when the thread ends. The flag is set only where the bridge itself attached the thread,
    // so the thread that created the VM and threads attached by other code are not detached here.
    ~Attachment() {
        if (attached && g_runtime.vm != nullptr) g_runtime.vm->DetachCurrentThread();
    }
};
thread_local Attachment t_attachment;

// Gives null both before set-up and on a thread the VM does not know. Unlike Vm::Env it neither
// attaches nor throws.
JNIEnv* EnvIfAttached() {
    if (!g_ready.load(std::memory_order_acquire)) return nullptr;
    JNIEnv* env = nullptr;
    if (Rt().vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_8) != JNI_OK) return nullptr;
    return env;
}

jobject LoadClass(JNIEnv* env, std::string_view name) {
    jstring text = detail::NewString(env, name);
    // JNI_TRUE has the class initialised as well, so its static initialisers may run here. An
    // error in them, like an unknown name, comes out of the next line as a JavaBridgeError.
    jobject cls = env->CallStaticObjectMethod(Rt().classClass, Rt().forName, text, JNI_TRUE, Rt().loader);
    detail::ThrowIfPending(env);
    env->DeleteLocalRef(text);
    return cls;
}

// These are the names Class.getName gives for primitive types. An array is not among them: int[]
// is named "[I" and so counts as an object.
bool IsPrimitiveName(std::string_view name) {
    static constexpr std::string_view kPrimitives[] = {"void",  "boolean", "byte",  "char",
                                                       "short", "int",     "long",  "float", "double"};
    return std::find(std::begin(kPrimitives), std::end(kPrimitives), name) != std::end(kPrimitives);
}

// Int, Long and String give the shared global references, but Object gives a new local one. The
// caller must therefore not delete the result; Invoke leaves that to its local frame.
jobject ParamClass(JNIEnv* env, const detail::Param& param) {
    switch (param.kind) {
        case detail::Kind::Int: return Rt().intType;
        case detail::Kind::Long: return Rt().longType;
        case detail::Kind::String: return Rt().stringClass;
        case detail::Kind::Object: return LoadClass(env, param.interfaceName);
        case detail::Kind::Void: break;
    }
    throw JavaBridgeError("a void parameter");
}

std::string DescribeCall(std::string_view method, const std::vector<detail::Param>& params) {
    // Indexed by the number of the kind, so the order has to match the enum's. A method f with an
    // Int and a String parameter is described as f(int, String).
    static constexpr const char* kNames[] = {"void", "int", "long", "String", "Object"};
    std::string text(method);
    text += '(';
    for (std::size_t i = 0; i < params.size(); ++i) {
        if (i) text += ", ";
        text += params[i].kind == detail::Kind::Object ? params[i].interfaceName
                                                       : kNames[static_cast<int>(params[i].kind)];
    }
    return text + ')';
}

// Calls a method whose result the caller does not use, with the variant of
// its actual return type.
jvalue CallDiscarding(JNIEnv* env, jobject target, bool isStatic, jmethodID id, const jvalue* args,
                      std::string_view returnType) {
    // Means something only for a static call, where the target is the class itself; instance calls
    // use target.
    auto cls = static_cast<jclass>(target);
    jvalue none{};
#define VELMORA_BRIDGE_CALL(Type) \
    (isStatic ? env->CallStatic##Type##MethodA(cls, id, args) : env->Call##Type##MethodA(target, id, args))
    if (returnType == "void") {
        isStatic ? env->CallStaticVoidMethodA(cls, id, args) : env->CallVoidMethodA(target, id, args);
    } else if (returnType == "boolean") {
        VELMORA_BRIDGE_CALL(Boolean);
    } else if (returnType == "byte") {
        VELMORA_BRIDGE_CALL(Byte);
    } else if (returnType == "char") {
        VELMORA_BRIDGE_CALL(Char);
    } else if (returnType == "short") {
        VELMORA_BRIDGE_CALL(Short);
    } else if (returnType == "int") {
        VELMORA_BRIDGE_CALL(Int);
    } else if (returnType == "long") {
        VELMORA_BRIDGE_CALL(Long);
    } else if (returnType == "float") {
        VELMORA_BRIDGE_CALL(Float);
    } else if (returnType == "double") {
        VELMORA_BRIDGE_CALL(Double);
    } else {
        // Class, interface and array types end up here. The unused reference is freed at once, and
        // an exception from the call stays pending for Invoke to find.
        jobject result = VELMORA_BRIDGE_CALL(Object);
        if (result != nullptr) env->DeleteLocalRef(result);
    }
#undef VELMORA_BRIDGE_CALL
    return none;
}

// Raises a Java exception on a native method's way out, which nothing may
// throw past: when Java cannot hold the text, the error Java raised for it
// (an OutOfMemoryError) stands; when C++ cannot build the text, a short one
// goes instead.
void ThrowJava(JNIEnv* env, jclass cls, jmethodID init, std::string_view message) noexcept {
    jstring text = nullptr;
    try {
        text = detail::NewStringOrNull(env, message);
    } catch (...) {
    }
    if (text == nullptr) {
        if (env->ExceptionCheck()) return;
        // Reached when building the text threw, for example because it was too long. NewStringUTF
        // reads modified UTF-8, and plain ASCII is the same in both encodings.
        text = env->NewStringUTF("a C++ error whose text could not be passed to Java");
        if (text == nullptr) return;
    }
    // When the exception object cannot be made, NewObject has already raised an error of its own,
    // and Java gets that one instead.
    auto error = static_cast<jthrowable>(env->NewObject(cls, init, text));
    if (error != nullptr) env->Throw(error);
}

}  // namespace

// ---- Vm

bool Vm::Attach() {
    std::lock_guard lock(g_runtimeMutex);
    // Tested again under the mutex, since two threads can both find the bridge not ready and come
    // here; the second must not run SetUp over a table already in use.
    if (g_ready.load(std::memory_order_acquire)) return true;
    JavaVM* vm = nullptr;
    jsize count = 0;
    // Having no VM is an ordinary outcome and gives false; Env turns it into an error, while a
    // direct caller may go on to Create.
    if (JNI_GetCreatedJavaVMs(&vm, 1, &count) != JNI_OK || count == 0) return false;
    JNIEnv* env = nullptr;
    if (vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_8) == JNI_EDETACHED) {
        // A daemon thread does not hold up the shutdown of the VM. The attachment is noted before
        // SetUp, so the thread is detached at its end even if SetUp throws.
        if (vm->AttachCurrentThreadAsDaemon(reinterpret_cast<void**>(&env), nullptr) != JNI_OK) {
            throw JavaBridgeError("cannot attach this thread to the Java VM");
        }
        t_attachment.attached = true;
    }
    SetUp(vm, env);
    return true;
}

void Vm::Create(const VmOptions& options) {
    std::lock_guard lock(g_runtimeMutex);
    JavaVM* existing = nullptr;
    jsize count = 0;
    // The second test also catches a VM that other code started and the bridge has not joined yet.
    if (g_ready.load(std::memory_order_acquire) ||
        (JNI_GetCreatedJavaVMs(&existing, 1, &count) == JNI_OK && count > 0)) {
        throw JavaBridgeError("a Java VM already runs in this process");
    }
    std::vector<std::string> texts;
    // Paths "a.jar" and "b.jar" give "-Djava.class.path=a.jar:b.jar". The caller's own options
    // follow it in the list.
    std::string classPath = "-Djava.class.path=";
    for (std::size_t i = 0; i < options.classPath.size(); ++i) {
        if (i) classPath += ':';
        classPath += options.classPath[i];
    }
    texts.push_back(classPath);
    texts.insert(texts.end(), options.options.begin(), options.options.end());
    // Starts only once texts is complete: adding to that vector could move its strings and leave
    // optionString pointing at old storage. Both vectors must also outlive the JNI_CreateJavaVM
    // call.
    std::vector<JavaVMOption> vmOptions(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        vmOptions[i].optionString = texts[i].data();
        vmOptions[i].extraInfo = nullptr;
    }
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_10;
    args.nOptions = static_cast<jint>(vmOptions.size());
    args.options = vmOptions.data();
    // An option the VM does not recognise makes the creation fail instead of being passed over.
    args.ignoreUnrecognized = JNI_FALSE;
    JavaVM* vm = nullptr;
    JNIEnv* env = nullptr;
    jint status = JNI_CreateJavaVM(&vm, reinterpret_cast<void**>(&env), &args);
    if (status != JNI_OK) throw JavaBridgeError("cannot create the Java VM (status " + std::to_string(status) + ")");
    // JNI_CreateJavaVM leaves the calling thread attached. t_attachment is not marked for it, so
    // the bridge does not detach this thread.
    SetUp(vm, env);
}

bool Vm::Ready() { return g_ready.load(std::memory_order_acquire); }

// Gives the calling thread's JNIEnv, joining an existing VM and attaching the thread when needed.
// A JNIEnv is valid only on its own thread, so it must not be stored and used from another.
JNIEnv* Vm::Env() {
    if (!g_ready.load(std::memory_order_acquire) && !Attach()) {
        throw JavaBridgeError("there is no Java VM in this process");
    }
    JNIEnv* env = nullptr;
    jint status = Rt().vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_8);
    if (status == JNI_OK) return env;
    if (status != JNI_EDETACHED ||
        Rt().vm->AttachCurrentThreadAsDaemon(reinterpret_cast<void**>(&env), nullptr) != JNI_OK) {
        throw JavaBridgeError("cannot attach this thread to the Java VM");
    }
    t_attachment.attached = true;
    return env;
}

// ---- JavaObject and JavaClass

JavaObject JavaObject::FromLocal(JNIEnv* env, jobject obj) {
    JavaObject handle;
    // The second test catches a weak global reference whose object has already been collected.
    // Either way the handle comes back empty.
    if (obj == nullptr || env->IsSameObject(obj, nullptr)) return handle;
    // Copies of the handle share this one global reference, and the deleter frees it with the last
    // of them. The local reference passed in stays the caller's.
    handle.ref_ = std::shared_ptr<_jobject>(env->NewGlobalRef(obj), [](jobject global) {
        // Released on whatever thread lets go of the last copy.
        try {
            JNIEnv* current = EnvIfAttached();
            // A thread unknown to the VM is attached just to free the reference. The Ready test
            // keeps the deleter from starting Attach, with its mutex and its set-up.
            if (current == nullptr && Vm::Ready()) current = Vm::Env();
            if (current != nullptr) current->DeleteGlobalRef(global);
        } catch (const JavaBridgeError&) {
            // the VM is gone: so is the reference
        }
    });
    return handle;
}

JavaClass JavaClass::ForName(std::string_view name) {
    JNIEnv* env = Vm::Env();
    detail::LocalFrame frame(env);
    // FromLocal makes the global reference before the frame's destructor ends the local one, so
    // the handle outlives this call.
    return JavaClass(std::string(name), JavaObject::FromLocal(env, LoadClass(env, name)));
}

JavaObject JavaClass::GetStaticField(std::string_view field) const {
    JNIEnv* env = Vm::Env();
    detail::LocalFrame frame(env);
    jstring text = detail::NewString(env, field);
    // Class.getField finds public fields only, inherited ones included. A missing field raises a
    // NoSuchFieldException, which becomes a JavaBridgeError.
    jobject reflected = env->CallObjectMethod(object_.Get(), Rt().getField, text);
    detail::ThrowIfPending(env);
    jint modifiers = env->CallIntMethod(reflected, Rt().fieldModifiers);
    detail::ThrowIfPending(env);
    // Field.get with a null object would fail with a NullPointerException on an instance field, so
    // the mistake is named here first.
    if ((modifiers & kStatic) == 0) {
        throw JavaBridgeError("the field " + name_ + "." + std::string(field) + " is not static");
    }
    // A primitive value comes back boxed, an int as a java.lang.Integer. A null value gives an
    // empty JavaObject.
    jobject value = env->CallObjectMethod(reflected, Rt().fieldGet, nullptr);
    detail::ThrowIfPending(env);
    return JavaObject::FromLocal(env, value);
}

// ---- calls

namespace detail {

LocalFrame::LocalFrame(JNIEnv* env, jint capacity) : env_(env) {
    // Throwing from the constructor means the destructor does not run, so no frame is popped that
    // was not pushed.
    if (env_->PushLocalFrame(capacity) != 0) {
        env_->ExceptionClear();
        throw JavaBridgeError("out of Java local references");
    }
}

LocalFrame::~LocalFrame() {
    if (env_ != nullptr) env_->PopLocalFrame(nullptr);
}

// Ends the frame early and carries one reference over into the enclosing frame. Clearing env_
// first stops the destructor from popping again, which would take away the caller's frame.
jobject LocalFrame::PopKeeping(jobject keep) {
    JNIEnv* env = env_;
    env_ = nullptr;
    return env->PopLocalFrame(keep);
}

void ThrowIfPending(JNIEnv* env) {
    if (!env->ExceptionCheck()) return;
    jthrowable error = env->ExceptionOccurred();
    // Cleared before toString is called, because JNI allows only a few functions while an
    // exception is pending.
    env->ExceptionClear();
    std::string text = "a Java exception";
    auto description = static_cast<jstring>(env->CallObjectMethod(error, Rt().objectToString));
    // toString is Java code and can throw too. That second exception is dropped and the general
    // text stays.
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
    } else if (description != nullptr) {
        text = ToText(env, description).value_or(text);
        env->DeleteLocalRef(description);
    }
    env->DeleteLocalRef(error);
    throw JavaBridgeError(text);
}

namespace {

// Decodes one code point at utf8[i]; an invalid sequence reads as U+FFFD and
// takes one byte.
char32_t DecodeUtf8(std::string_view utf8, std::size_t& i) {
    auto lead = static_cast<unsigned char>(utf8[i]);
    ++i;
    if (lead < 0x80) return lead;
    // Counts the bytes that must follow the lead. Leads 0x80 to 0xC1 and those above 0xF4 give 0:
    // they are continuation bytes, could only start an overlong form, or lie beyond U+10FFFF.
    std::size_t extra = lead >= 0xF0 && lead <= 0xF4 ? 3 : lead >= 0xE0 && lead <= 0xEF ? 2 : lead >= 0xC2 && lead <= 0xDF ? 1 : 0;
    if (extra == 0 || i + extra > utf8.size()) return 0xFFFD;
    // The mask keeps the payload bits of the lead: 0x1F, 0x0F or 0x07 for 1, 2 or 3 more bytes.
    // For E2 82 AC the code goes from 0x2 to 0x82 to 0x20AC.
    char32_t code = lead & (0x3F >> extra);
    for (std::size_t k = 0; k < extra; ++k) {
        auto next = static_cast<unsigned char>(utf8[i + k]);
        if ((next & 0xC0) != 0x80) return 0xFFFD;
        code = (code << 6) | (next & 0x3F);
    }
    // The smallest code point that needs this many extra bytes; a lower one is an overlong form.
    // E0 80 80 decodes to 0, which is below 0x800, and is refused.
    static constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0xFFFD;
    // The following bytes are consumed only on success. After a failure i stands just past the
    // lead, so each of them is tried as a new start: E0 80 80 gives U+FFFD three times.
    i += extra;
    return code;
}

}  // namespace

// Turns a failure into a JavaBridgeError. ThrowJava uses the other form, because it needs Java's
// own error left pending.
jstring NewString(JNIEnv* env, std::string_view utf8) {
    jstring text = NewStringOrNull(env, utf8);
    ThrowIfPending(env);
    return text;
}

jstring NewStringOrNull(JNIEnv* env, std::string_view utf8) {
    // Java strings are UTF-16; invalid UTF-8 becomes U+FFFD.
    std::u16string units;
    // Enough in every case: one to three bytes give at most one unit and four bytes give two.
    units.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t code = DecodeUtf8(utf8, i);
        if (code >= 0x10000) {
            // Splits the code into a surrogate pair. U+1F600 leaves 0xF600; its upper bits 0x3D
            // give 0xD83D and its lower ten bits 0x200 give 0xDE00.
            code -= 0x10000;
            units.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            units.push_back(static_cast<char16_t>(code));
        }
    }
    // jsize is signed and narrower than size_t on 64-bit platforms, so a larger count would be
    // changed by the cast below.
    if (units.size() > static_cast<std::size_t>(std::numeric_limits<jsize>::max())) {
        throw JavaBridgeError("a text of " + std::to_string(units.size()) + " UTF-16 units is too long for Java");
    }
    return env->NewString(reinterpret_cast<const jchar*>(units.data()), static_cast<jsize>(units.size()));
}

std::optional<std::string> ToText(JNIEnv* env, jstring text) {
    if (text == nullptr) return std::nullopt;
    jsize length = env->GetStringLength(text);
    std::u16string units(static_cast<std::size_t>(length), u'\0');
    // Copies the UTF-16 units and converts them by hand, because JNI's own UTF functions give
    // modified UTF-8, which writes U+0000 and characters above U+FFFF differently.
    env->GetStringRegion(text, 0, length, reinterpret_cast<jchar*>(units.data()));
    std::string utf8;
    utf8.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t code = units[i];
        // A high surrogate counts only when a low one follows. D83D DE00 gives 0x10000 + (0x3D <<
        // 10) + 0x200 = 0x1F600, and the extra step of i skips the second unit.
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            code = 0x10000 + ((code - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            code = 0xFFFD;  // an unpaired surrogate
        }
        if (code < 0x80) {
            utf8 += static_cast<char>(code);
        } else if (code < 0x800) {
            // U+00E9 becomes C3 A9: 0xC0 | 3, then 0x80 | 0x29. The longer forms below add further
            // six-bit groups in the same way.
            utf8 += static_cast<char>(0xC0 | (code >> 6));
            utf8 += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            utf8 += static_cast<char>(0xE0 | (code >> 12));
            utf8 += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            utf8 += static_cast<char>(0xF0 | (code >> 18));
            utf8 += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            utf8 += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return utf8;
}

jvalue Invoke(JNIEnv* env, jobject target, bool isStatic, std::string_view method, const std::vector<Param>& params,
              const std::vector<jvalue>& values, Kind result) {
    LocalFrame frame(env);
    // For a static call the target already is the class. For an instance the lookup uses its
    // runtime class, not a type the caller had in mind.
    auto cls = isStatic ? static_cast<jclass>(target) : env->GetObjectClass(target);
    jobjectArray types = env->NewObjectArray(static_cast<jsize>(params.size()), Rt().classClass, nullptr);
    ThrowIfPending(env);
    for (std::size_t i = 0; i < params.size(); ++i) {
        env->SetObjectArrayElement(types, static_cast<jsize>(i), ParamClass(env, params[i]));
    }
    // Class.getMethod finds public methods only, inherited ones included, and the parameter types
    // must match exactly: a method taking long is not found with an Int parameter.
    jobject reflected = env->CallObjectMethod(cls, Rt().getMethod, NewString(env, method), types);
    ThrowIfPending(env);
    jint modifiers = env->CallIntMethod(reflected, Rt().methodModifiers);
    ThrowIfPending(env);
    bool methodIsStatic = (modifiers & kStatic) != 0;
    // JNI has separate call functions for static and instance methods, and an id must not be used
    // with the wrong family, so a mismatch has to stop here.
    if (methodIsStatic != isStatic) {
        throw JavaBridgeError(std::string(isStatic ? "a static call of the instance method "
                                                   : "an instance call of the static method ") +
                              DescribeCall(method, params));
    }
    jobject returnClass = env->CallObjectMethod(reflected, Rt().methodReturnType);
    ThrowIfPending(env);
    auto returnName = static_cast<jstring>(env->CallObjectMethod(returnClass, Rt().getName));
    ThrowIfPending(env);
    std::string returnType = ToText(env, returnName).value_or("");
    // Nothing is converted: a method returning long is refused when Int is asked for. Object takes
    // any reference type, String and arrays included, and Void takes every type because the result
    // is dropped.
    bool fits = result == Kind::Void || (result == Kind::Int && returnType == "int") ||
                (result == Kind::Long && returnType == "long") ||
                (result == Kind::String && returnType == "java.lang.String") ||
                (result == Kind::Object && !IsPrimitiveName(returnType));
    if (!fits) {
        throw JavaBridgeError("the method " + DescribeCall(method, params) + " returns " + returnType);
    }
    jmethodID id = env->FromReflectedMethod(reflected);
    ThrowIfPending(env);
    const jvalue* args = values.empty() ? nullptr : values.data();
    jvalue value{};
    switch (result) {
        case Kind::Void: value = CallDiscarding(env, target, isStatic, id, args, returnType); break;
        case Kind::Int:
            value.i = isStatic ? env->CallStaticIntMethodA(cls, id, args) : env->CallIntMethodA(target, id, args);
            break;
        case Kind::Long:
            value.j = isStatic ? env->CallStaticLongMethodA(cls, id, args) : env->CallLongMethodA(target, id, args);
            break;
        case Kind::String:
        case Kind::Object:
            value.l = isStatic ? env->CallStaticObjectMethodA(cls, id, args) : env->CallObjectMethodA(target, id, args);
            break;
    }
    // Comes before the result is used, since the value means nothing after a Java exception.
    ThrowIfPending(env);
    if (result == Kind::String || result == Kind::Object) {
        // The result outlives this frame as a local of the caller's frame.
        value.l = frame.PopKeeping(value.l);
    }
    return value;
}

// java.lang.reflect.Proxy passes null rather than an empty array for a method without parameters.
jsize ArgumentCount(JNIEnv* env, jobjectArray args) { return args == nullptr ? 0 : env->GetArrayLength(args); }

jobject Argument(JNIEnv* env, jobjectArray args, jsize index) { return env->GetObjectArrayElement(args, index); }

void ThrowArgumentCount(std::string_view method, std::size_t expected, std::size_t given) {
    throw JavaBridgeError(std::string(method) + " takes " + std::to_string(expected) + " arguments, not " +
                          std::to_string(given));
}

namespace {
[[noreturn]] void WrongArgument(std::string_view method, std::size_t index, const char* expected) {
    throw JavaBridgeError("argument " + std::to_string(index) + " of " + std::string(method) + " is not " + expected);
}
}  // namespace

int32_t Unbox<int32_t>::From(JNIEnv* env, jobject boxed, std::string_view method, std::size_t index) {
    // The null test is needed because IsInstanceOf answers true for null with every class. Only an
    // Integer is accepted; a Short or a Long is refused even when its value would fit.
    if (boxed == nullptr || !env->IsInstanceOf(boxed, Rt().integerClass)) WrongArgument(method, index, "an int");
    jint value = env->CallIntMethod(boxed, Rt().intValue);
    ThrowIfPending(env);
    return value;
}

int64_t Unbox<int64_t>::From(JNIEnv* env, jobject boxed, std::string_view method, std::size_t index) {
    if (boxed == nullptr || !env->IsInstanceOf(boxed, Rt().longClass)) WrongArgument(method, index, "a long");
    jlong value = env->CallLongMethod(boxed, Rt().longValue);
    ThrowIfPending(env);
    return value;
}

std::optional<std::string> Unbox<std::optional<std::string>>::From(JNIEnv* env, jobject boxed,
                                                                    std::string_view method, std::size_t index) {
    // Null is a valid String argument and comes back as nullopt; only an object of another class
    // is refused.
    if (boxed != nullptr && !env->IsInstanceOf(boxed, Rt().stringClass)) WrongArgument(method, index, "a String");
    return ToText(env, static_cast<jstring>(boxed));
}

}  // namespace detail

// ---- proxies

// One proxy's link from Java back to C++. Java holds only its number, so a
// call that arrives after the proxy is gone finds nothing and fails in Java.
struct ProxyState {
    JavaProxy* owner = nullptr;
    // Guards inFlight, closed and releaseWhenDone. Those waiting on idle wait for inFlight to
    // reach 0.
    std::mutex mutex;
    std::condition_variable idle;
    // Calls running now on all threads together. It is raised under the same lock that tests
    // closed, so a closing thread either sees the call counted or the call sees the proxy closed.
    int inFlight = 0;
    bool closed = false;
    // Released from inside one of its own calls: deleted when the outermost
    // call on the releasing thread returns.
    JavaProxy* releaseWhenDone = nullptr;
};

namespace {

// Guards the map and the counter. It is let go before a state's own mutex is taken, so the two are
// never held together.
std::mutex g_proxiesMutex;
std::unordered_map<jlong, std::shared_ptr<ProxyState>> g_proxies;
// Numbers are not handed out twice, so a late call from an old Java proxy cannot reach a newer C++
// one.
jlong g_nextProxy = 1;
// The proxies whose calls are running on this thread, innermost last. One proxy appears several
// times when its handler leads to another call on itself.
thread_local std::vector<ProxyState*> t_dispatching;

std::shared_ptr<ProxyState> FindProxy(jlong handle) {
    std::lock_guard lock(g_proxiesMutex);
    auto it = g_proxies.find(handle);
    return it == g_proxies.end() ? nullptr : it->second;
}

void ForgetProxy(jlong handle) {
    std::lock_guard lock(g_proxiesMutex);
    g_proxies.erase(handle);
}

std::ptrdiff_t CallsOnThisThread(const ProxyState* state) {
    return std::count(t_dispatching.begin(), t_dispatching.end(), state);
}

}  // namespace

struct ProxyDispatch {
    static jobject JNICALL Dispatch(JNIEnv* env, jclass, jlong handle, jstring method, jobjectArray args) {
        try {
            // This shared_ptr keeps the mutex and the counters alive to the end of the call, even
            // if the proxy is deleted meanwhile. It is declared before done and is therefore
            // destroyed after it.
            std::shared_ptr<ProxyState> state = FindProxy(handle);
            bool open = false;
            if (state) {
                std::lock_guard lock(state->mutex);
                // Looked at again under the lock, because the proxy may have been closed after
                // FindProxy returned.
                open = !state->closed;
                if (open) ++state->inFlight;
            }
            if (!open) {
                ThrowJava(env, Rt().illegalStateClass, Rt().illegalStateInit, "the C++ side of this proxy is gone");
                return nullptr;
            }
            t_dispatching.push_back(state.get());
            // Does its work in a destructor so that the call is counted down on every way out: a
            // normal return, a missing handler or an exception.
            struct Done {
                ProxyState& state;
                ~Done() {
                    t_dispatching.pop_back();
                    std::unique_lock lock(state.mutex);
                    --state.inFlight;
                    state.idle.notify_all();
                    // With two nested calls on this thread and a release in the inner one, the
                    // inner return still finds one entry and leaves. The outer return finds none
                    // and goes on to delete the proxy.
                    if (state.releaseWhenDone == nullptr || CallsOnThisThread(&state) > 0) return;
                    // Taking the pointer and clearing it under the lock leaves exactly one call to
                    // do the deletion.
                    JavaProxy* released = std::exchange(state.releaseWhenDone, nullptr);
                    state.idle.wait(lock, [&] { return state.inFlight == 0; });
                    // The JavaProxy destructor locks this same mutex, so deleting with the lock
                    // held would block forever.
                    lock.unlock();
                    delete released;
                }
            } done{*state};
            // Declared after done, so the local references are freed before the call is counted as
            // finished.
            detail::LocalFrame frame(env);
            std::string name = detail::ToText(env, method).value_or("");
            auto& handlers = state->owner->handlers_;
            auto it = handlers.find(name);
            if (it == handlers.end()) {
                ThrowJava(env, Rt().unsupportedClass, Rt().unsupportedInit,
                          state->owner->InterfaceName() + "." + name + " has no C++ method");
                return nullptr;
            }
            it->second(env, args);
        } catch (const std::exception& e) {
            // A Java exception that is already pending stays, as it is the first cause and JNI
            // does not allow a new object to be built over it.
            if (!env->ExceptionCheck()) ThrowJava(env, Rt().runtimeExceptionClass, Rt().runtimeExceptionInit, e.what());
        } catch (...) {
            if (!env->ExceptionCheck()) {
                ThrowJava(env, Rt().runtimeExceptionClass, Rt().runtimeExceptionInit, "an unknown C++ error");
            }
        }
        // Java gets null on every path; nothing a handler returns is passed on.
        return nullptr;
    }
};

namespace {

void EnsureHandlerClass(JNIEnv* env) {
    // Lets only one thread load and bind the class. LoadClass is fine under this mutex because it
    // does not go through Vm::Env.
    std::lock_guard lock(g_runtimeMutex);
    if (g_runtime.handlerClass != nullptr) return;
    detail::LocalFrame frame(env);
    jobject cls = LoadClass(env, "org.velmora.bridge.NativeInvocationHandler");
    auto handler = static_cast<jclass>(cls);
    JNINativeMethod natives[] = {
        {const_cast<char*>("dispatch"), const_cast<char*>("(JLjava/lang/String;[Ljava/lang/Object;)Ljava/lang/Object;"),
         reinterpret_cast<void*>(&ProxyDispatch::Dispatch)},
    };
    // Binds the native method before any proxy can be made. The signature lists a long, a String
    // and an Object array, which are the last three parameters of Dispatch.
    env->RegisterNatives(handler, natives, 1);
    detail::ThrowIfPending(env);
    jmethodID create =
        env->GetStaticMethodID(handler, "create", "(Ljava/lang/ClassLoader;Ljava/lang/String;J)Ljava/lang/Object;");
    detail::ThrowIfPending(env);
    g_runtime.handlerCreate = create;
    // Assigned last, because a non-null class marks the work as done. If a step above throws, it
    // stays null and the next proxy tries again.
    g_runtime.handlerClass = static_cast<jclass>(env->NewGlobalRef(handler));
}

}  // namespace

JavaProxy::JavaProxy(std::string interfaceName) : interfaceName_(std::move(interfaceName)) {
    JNIEnv* env = Vm::Env();
    EnsureHandlerClass(env);
    state_ = std::make_shared<ProxyState>();
    state_->owner = this;
    jlong handle = 0;
    {
        std::lock_guard lock(g_proxiesMutex);
        handle = g_nextProxy++;
        // Entered before the Java object is made, so its number can already be found when the
        // first call comes.
        g_proxies.emplace(handle, state_);
    }
    try {
        detail::LocalFrame frame(env);
        jstring name = detail::NewString(env, interfaceName_);
        jobject proxy = env->CallStaticObjectMethod(Rt().handlerClass, Rt().handlerCreate, Rt().loader, name, handle);
        detail::ThrowIfPending(env);
        object_ = JavaObject::FromLocal(env, proxy);
    } catch (...) {
        // The destructor does not run when a constructor throws, so the entry has to be removed
        // here; it would otherwise keep pointing to an owner that no longer exists.
        ForgetProxy(handle);
        throw;
    }
    handle_ = handle;
}

JavaProxy::~JavaProxy() {
    // First cuts off new lookups; a call that already holds the state is caught by closed or by
    // the wait below.
    ForgetProxy(handle_);
    if (CallsOnThisThread(state_.get()) > 0) {
        // The call below this one would go on in freed memory.
        std::fprintf(stderr, "a proxy of %s was destroyed inside one of its own calls; hold it in a ProxyPtr\n",
                     interfaceName_.c_str());
        std::abort();
    }
    std::unique_lock lock(state_->mutex);
    state_->closed = true;
    // handlers_ is destroyed only after this body, so a running call can still use it until the
    // wait ends. When the proxy comes here through ProxyRelease, no call is left and the wait
    // passes at once.
    state_->idle.wait(lock, [&] { return state_->inFlight == 0; });
}

// Ends the calls before the deletion begins, because by the time the JavaProxy destructor could
// wait, the parts of a derived class are already gone. A null pointer does nothing.
void ProxyRelease::operator()(JavaProxy* proxy) const {
    if (proxy == nullptr) return;
    ProxyState& state = *proxy->state_;
    ForgetProxy(proxy->handle_);
    bool inOwnCall = CallsOnThisThread(&state) > 0;
    std::unique_lock lock(state.mutex);
    // No call starts from here on, while the whole object still stands.
    state.closed = true;
    // Waiting here would never end, as the count includes the very call that is doing the release.
    // The pointer is left in the state for Done to delete.
    if (inOwnCall) {
        state.releaseWhenDone = proxy;
        return;
    }
    // Blocks until calls on other threads have returned, so the releasing thread must not hold
    // anything that such a call needs in order to finish.
    state.idle.wait(lock, [&] { return state.inFlight == 0; });
    // Unlocked first, since the destructor takes this mutex again and the state itself may be
    // freed with the proxy.
    lock.unlock();
    delete proxy;
}

}  // namespace javabridge
