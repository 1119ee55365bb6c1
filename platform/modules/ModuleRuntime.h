#pragma once

// The module-loading runtime: the precompiled modules of the process, the
// updatable modules loaded from bytes, their classes and methods, and the
// metadata supplement for precompiled modules.
//
// Updatable modules are shared objects that arrive with downloaded resources,
// so they run only once their signature file (ModuleSignature.h) has been
// checked against the key the host trusts: it must be signed by that key,
// name the module asked for, be of a build the host still accepts and carry
// the digest of the very bytes given. A module that fails any of this, or
// whose image names itself otherwise, is never mapped, and none of its code
// runs.

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/modules/ModuleAuthoring.h"
#include "platform/modules/ModuleSignature.h"

namespace modules {

class ModuleClass;

// Results of the metadata supplement; 0 is success.
//   OK                                   the image names a precompiled module of this process and
//                                        carries that module's build identity
//   BAD_IMAGE                            the bytes are no metadata file (see MetadataFile.h)
//   NOT_IMPLEMENT                        the check cannot be made: the file is of a later format
//                                        version, or the module in the process has no build identity
//   AOT_ASSEMBLY_NOT_FIND                no precompiled module of that name and build is in the process
//   HOMOLOGOUS_ONLY_SUPPORT_AOT_ASSEMBLY the name is that of a module loaded from bytes, not of a
//                                        precompiled one
//   HOMOLOGOUS_ASSEMBLY_HAS_LOADED       that module's metadata was already supplemented
//   INVALID_HOMOLOGOUS_MODE              the mode is neither 0 (consistent) nor 1 (superset)
enum class MetadataResult : int32_t {
    OK = 0,
    BAD_IMAGE = 1,
    NOT_IMPLEMENT = 2,
    AOT_ASSEMBLY_NOT_FIND = 3,
    HOMOLOGOUS_ONLY_SUPPORT_AOT_ASSEMBLY = 4,
    HOMOLOGOUS_ASSEMBLY_HAS_LOADED = 5,
    INVALID_HOMOLOGOUS_MODE = 6,
};

// The name of a result code, or nullptr for a value outside the table.
const char* MetadataResultName(int32_t code);

inline constexpr int32_t kConsistentMode = 0;
inline constexpr int32_t kSupersetMode = 1;

// An instance created from a module's class; destroys the instance with it.
class ModuleObject {
public:
    ModuleObject(ModuleObject&& other) noexcept;
    ModuleObject& operator=(ModuleObject&& other) noexcept;
    ModuleObject(const ModuleObject&) = delete;
    ModuleObject& operator=(const ModuleObject&) = delete;
    ~ModuleObject();

    const ModuleClass& Class() const { return *class_; }
    void* Get() const { return instance_; }

private:
    friend class ModuleClass;
    ModuleObject(const ModuleClass* cls, void* instance) : class_(cls), instance_(instance) {}
    void Release() noexcept;

    const ModuleClass* class_;
    void* instance_;
};

class ModuleMethod {
public:
    ModuleMethod(const ModuleClass* owner, const MethodEntry& entry);

    const std::string& Name() const { return name_; }
    bool IsStatic() const { return kind_ == MethodKind::Static; }

    // An instance method needs an object of its own class; a static one ignores
    // the object and may be given nullptr.
    void Invoke(const ModuleObject* target) const;

private:
    const ModuleClass* owner_;
    std::string name_;
    MethodKind kind_;
    void (*invoke_)(void*);
};

class ModuleClass {
public:
    explicit ModuleClass(const ClassEntry& entry);
    ModuleClass(const ModuleClass&) = delete;
    ModuleClass& operator=(const ModuleClass&) = delete;

    const std::string& FullName() const { return fullName_; }
    bool CanCreate() const { return create_ != nullptr; }

    // Raises an invalid-operation error when the class has no public
    // constructor without arguments.
    ModuleObject CreateInstance() const;

    // The public method of that name (static or instance), or nullptr; two
    // public methods of the name are an invalid-operation error.
    const ModuleMethod* FindMethod(std::string_view name) const;
    const std::vector<std::unique_ptr<ModuleMethod>>& Methods() const { return methods_; }

private:
    friend class ModuleObject;
    std::string fullName_;
    void* (*create_)();
    void (*destroy_)(void*);
    std::vector<std::unique_ptr<ModuleMethod>> methods_;
};

class Module {
public:
    Module(std::string simpleName, bool precompiled, std::vector<uint8_t> buildId);
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    const std::string& SimpleName() const { return simpleName_; }
    // Precompiled modules are part of the process from its start; the others
    // were loaded from bytes.
    bool IsPrecompiled() const { return precompiled_; }
    // The GNU build-id of the module's image (empty when it has none).
    const std::vector<uint8_t>& BuildId() const { return buildId_; }

    // The class of that full name (ordinal comparison), or nullptr.
    const ModuleClass* FindClass(std::string_view fullName) const;
    const std::vector<std::unique_ptr<ModuleClass>>& Classes() const { return classes_; }

private:
    friend class ModuleRuntime;
    std::string simpleName_;
    bool precompiled_;
    std::vector<uint8_t> buildId_;
    std::vector<std::unique_ptr<ModuleClass>> classes_;
};

class ModuleRuntime {
public:
    static ModuleRuntime& Instance();

    // Precompiled modules, listed before every module loaded from bytes in the
    // order they are registered here. The entry program registers the system's
    // libraries and then itself at start. A library is named by its soname and
    // must already be in the process; a name may be registered once.
    void RegisterPrecompiledLibrary(std::string simpleName, const std::string& soname);
    void RegisterPrecompiledProgram(std::string simpleName);

    // The Ed25519 public key that signs updatable modules, given by the host:
    // 32 bytes, or the same as 64 hexadecimal digits (surrounding white space
    // ignored). A malformed key is an invalid-argument error.
    void TrustPublicKey(std::span<const uint8_t> key);
    void TrustPublicKeyText(std::string_view hex);

    // The lowest build number the host accepts in a module's signature; an
    // older module is refused, so an old signed build cannot come back. 0
    // (the start) accepts every build.
    void SetLowestModuleBuild(uint64_t build);
    uint64_t LowestModuleBuild() const;

    // Checks the signature file of the bytes against the trusted key, then
    // loads them as a module without writing them to disk. `name` is the
    // simple name of the module asked for: the signature and the image must
    // both name it. The runtime takes the bytes over and keeps no second copy
    // of them while checking. No trusted key, a missing or failing signature,
    // one for another module or an older build, an image that names itself
    // otherwise, bytes that are no module image, or an image that cannot be
    // loaded or describes itself badly raise an error naming the module; the
    // module is then not in the list.
    const Module& LoadModule(std::string_view name, std::vector<uint8_t>&& bytes,
                             const std::optional<std::vector<uint8_t>>& signature);

    // Checks a precompiled module's metadata file (MetadataFile.h) against the
    // module in the process and records it as supplemented on success.
    MetadataResult SupplementMetadata(std::span<const uint8_t> bytes, int32_t mode);

    // Precompiled modules first, then the loaded ones in load order.
    std::vector<const Module*> LoadedModules() const;

private:
    ModuleRuntime();
    struct Helper;
    // Tests put back what one test changed, so that none finds another's key,
    // modules or supplemented metadata.
    friend class ModuleRuntimeTestAccess;

    void AddPrecompiled(std::string simpleName, std::vector<uint8_t> buildId);
    std::array<uint8_t, kPublicKeySize> TrustedKey(std::string_view name) const;

    mutable std::mutex mutex_;
    std::optional<std::array<uint8_t, kPublicKeySize>> trustedKey_;
    uint64_t lowestBuild_ = 0;
    std::vector<std::unique_ptr<Module>> precompiled_;
    std::vector<std::unique_ptr<Module>> loaded_;
    std::vector<std::string> supplemented_;
};

}  // namespace modules
