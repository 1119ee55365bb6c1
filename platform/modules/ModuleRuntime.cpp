#include "platform/modules/ModuleRuntime.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sodium.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "platform/base/Errors.h"
#include "platform/modules/ElfImage.h"
#include "platform/modules/MetadataFile.h"

namespace modules {
namespace {

// F_SEAL_SEAL keeps the set of seals itself from changing. F_SEAL_WRITE still allows the private
// writable mappings the loader needs for relocations.
constexpr int kSeals = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL;

std::string Quoted(std::string_view name) { return "\"" + std::string(name) + "\""; }

// The build-id of an object already mapped into the process, read from its
// notes in memory.
struct BuildIdSearch {
    bool wantProgram;
    ElfW(Addr) loadBias;
    const char* path;
    std::vector<uint8_t> buildId;
};

// dl_iterate_phdr goes on while the callback returns 0. The matching object ends the walk with 1
// even if it has no build-id, so another object's id is not taken for it.
int VisitLoadedObject(dl_phdr_info* info, size_t, void* data) {
    auto* search = static_cast<BuildIdSearch*>(data);
    const bool isProgram = info->dlpi_name == nullptr || info->dlpi_name[0] == '\0';
    if (search->wantProgram) {
        if (!isProgram) return 0;
    } else if (isProgram || info->dlpi_addr != search->loadBias ||
               std::strcmp(info->dlpi_name, search->path) != 0) {
        return 0;
    }
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_NOTE) continue;
        // p_vaddr counts from the load bias: bias 0x7f0000000000 and p_vaddr 0x270 put the notes
        // at 0x7f0000000270.
        const auto* notes = reinterpret_cast<const uint8_t*>(info->dlpi_addr + ph.p_vaddr);
        search->buildId = FindGnuBuildId({notes, static_cast<size_t>(ph.p_memsz)});
        if (!search->buildId.empty()) break;
    }
    return 1;
}

// Gives the pages that lie wholly within bytes [from, to) of the buffer back
// to the system; they read as zeros afterwards. Returns the offset up to
// which pages are given back, the next call's `from`.
size_t ReleaseWholePages(uint8_t* buffer, size_t from, size_t to) {
    static const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t base = reinterpret_cast<uintptr_t>(buffer);
    const uintptr_t first = (base + from + page - 1) & ~(page - 1);
    const uintptr_t last = (base + to) & ~(page - 1);
    if (first >= last) return from;
    madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
    return last - base;
}

// Holds the memory file of one module. Once the loader has mapped it, the
// file stays open for the life of the process: the loader knows an object by
// its path, and a path "/proc/self/fd/N" whose number came free again would
// hand the next module the one already loaded.
class MemoryFile {
public:
    // Without MFD_ALLOW_SEALING the file would refuse the seals WriteAll adds. MFD_CLOEXEC closes
    // the descriptor when the process runs another program.
    explicit MemoryFile(std::string_view name)
        : fd_(memfd_create(("module:" + std::string(name)).c_str(), MFD_CLOEXEC | MFD_ALLOW_SEALING)) {
        if (fd_ < 0) {
            throw InvalidOperationError("Module " + Quoted(name) +
                                        " could not be loaded: no memory file (" +
                                        std::strerror(errno) + ").");
        }
    }
    ~MemoryFile() {
        if (fd_ >= 0) close(fd_);
    }
    // Drops ownership without closing: the destructor skips a negative fd_. Path must be called
    // before this, as the number is lost here.
    void KeepOpen() { fd_ = -1; }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    // Moves the bytes into the file and frees them. Each written stretch is
    // given back to the system at once, so the module is held about once, not
    // twice, while it is copied into the file.
    void Absorb(std::string_view name, std::vector<uint8_t>&& moved) {
        std::vector<uint8_t> bytes = std::move(moved);
        constexpr size_t kStretch = size_t{8} << 20;
        size_t done = 0;
        size_t released = 0;
        while (done < bytes.size()) {
            const ssize_t n = write(fd_, bytes.data() + done, std::min(kStretch, bytes.size() - done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                throw InvalidOperationError("Module " + Quoted(name) +
                                            " could not be loaded: writing its memory file failed (" +
                                            std::strerror(errno) + ").");
            }
            done += static_cast<size_t>(n);
            released = ReleaseWholePages(bytes.data(), released, done);
        }
        std::vector<uint8_t>().swap(bytes);
        // The bytes were checked before they were written: sealed, they stay
        // what was checked until the loader has mapped them.
        if (fcntl(fd_, F_ADD_SEALS, kSeals) != 0) {
            throw InvalidOperationError("Module " + Quoted(name) +
                                        " could not be loaded: sealing its memory file failed (" +
                                        std::strerror(errno) + ").");
        }
    }
    std::string Path() const { return "/proc/self/fd/" + std::to_string(fd_); }

private:
    int fd_;
};

// Everything the signature file says about the bytes, checked before anything
// else is read from them: what is unsigned is not looked at.
void CheckSignature(std::string_view name, std::span<const uint8_t> bytes,
                    const std::optional<std::vector<uint8_t>>& signature,
                    const std::array<uint8_t, kPublicKeySize>& key, uint64_t lowestBuild) {
    const std::string refused = "Module " + Quoted(name) + " is not loaded: ";
    if (!signature) throw InvalidDataError(refused + "it has no signature.");
    ModuleStatement statement;
    switch (CheckSignatureFile(*signature, key, statement)) {
        case SignatureCheck::Ok: break;
        case SignatureCheck::Malformed: throw InvalidDataError(refused + "its signature file is malformed.");
        case SignatureCheck::LaterVersion:
            throw InvalidDataError(refused + "its signature file is of a later format.");
        case SignatureCheck::Forged:
            throw InvalidDataError(refused + "its signature does not match the trusted module key.");
    }
    if (DigestOfModule(bytes) != statement.digest) {
        throw InvalidDataError(refused + "its signature does not match its bytes.");
    }
    if (statement.moduleName != name) {
        throw InvalidDataError(refused + "its signature is for module " + Quoted(statement.moduleName) + ".");
    }
    if (statement.build < lowestBuild) {
        throw InvalidDataError(refused + "it is signed for build " + std::to_string(statement.build) +
                               ", older than build " + std::to_string(lowestBuild) +
                               ", the lowest the host accepts.");
    }
}

std::vector<uint8_t> ParseHexKey(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    std::vector<uint8_t> key(kPublicKeySize);
    size_t length = 0;
    // The key is 32 bytes, so exactly 64 digits must be left after trimming. With no characters to
    // ignore and no end pointer, sodium_hex2bin fails at the first character that is no hex digit.
    if (text.size() != 2 * kPublicKeySize ||
        sodium_hex2bin(key.data(), key.size(), text.data(), text.size(), nullptr, &length, nullptr) != 0 ||
        length != kPublicKeySize) {
        throw InvalidArgumentError("hex", "A module key must be 64 hexadecimal digits.");
    }
    return key;
}

}  // namespace

const char* MetadataResultName(int32_t code) {
    switch (static_cast<MetadataResult>(code)) {
        case MetadataResult::OK: return "OK";
        case MetadataResult::BAD_IMAGE: return "BAD_IMAGE";
        case MetadataResult::NOT_IMPLEMENT: return "NOT_IMPLEMENT";
        case MetadataResult::AOT_ASSEMBLY_NOT_FIND: return "AOT_ASSEMBLY_NOT_FIND";
        case MetadataResult::HOMOLOGOUS_ONLY_SUPPORT_AOT_ASSEMBLY: return "HOMOLOGOUS_ONLY_SUPPORT_AOT_ASSEMBLY";
        case MetadataResult::HOMOLOGOUS_ASSEMBLY_HAS_LOADED: return "HOMOLOGOUS_ASSEMBLY_HAS_LOADED";
        case MetadataResult::INVALID_HOMOLOGOUS_MODE: return "INVALID_HOMOLOGOUS_MODE";
    }
    return nullptr;
}

// ---- objects, methods, classes, modules

ModuleObject::ModuleObject(ModuleObject&& other) noexcept
    : class_(other.class_), instance_(other.instance_) {
    other.instance_ = nullptr;
}

ModuleObject& ModuleObject::operator=(ModuleObject&& other) noexcept {
    if (this != &other) {
        Release();
        class_ = other.class_;
        instance_ = other.instance_;
        other.instance_ = nullptr;
    }
    return *this;
}

ModuleObject::~ModuleObject() { Release(); }

void ModuleObject::Release() noexcept {
    // destroy_ comes from the same ClassEntry as create_, so the instance is deleted by the module
    // code that made it.
    if (instance_ != nullptr) class_->destroy_(instance_);
    instance_ = nullptr;
}

// owner is stored as a plain pointer, so the ModuleClass that passes itself in must stay at its
// address; LoadModule therefore builds each class with make_unique.
ModuleMethod::ModuleMethod(const ModuleClass* owner, const MethodEntry& entry)
    : owner_(owner), name_(entry.name), kind_(entry.kind), invoke_(entry.invoke) {}

void ModuleMethod::Invoke(const ModuleObject* target) const {
    if (kind_ == MethodKind::Static) {
        invoke_(nullptr);
        return;
    }
    if (target == nullptr || target->Get() == nullptr) throw NullArgumentError("target");
    // Classes are compared by address, so an equally named class of another module does not match.
    // The module's function casts the bare pointer to its own type without asking, so this test
    // has to stand before the call.
    if (&target->Class() != owner_) {
        throw InvalidArgumentError("target", "The object is not of class " + owner_->FullName() +
                                                 ", which declares method " + name_ + ".");
    }
    invoke_(target->Get());
}

ModuleClass::ModuleClass(const ClassEntry& entry)
    : fullName_(entry.fullName), create_(entry.create), destroy_(entry.destroy) {
    // A null list counts as empty; otherwise it must end with an entry whose name is null, or the
    // loop would run past the array.
    for (const MethodEntry* m = entry.methods; m != nullptr && m->name != nullptr; ++m) {
        methods_.push_back(std::make_unique<ModuleMethod>(this, *m));
    }
}

ModuleObject ModuleClass::CreateInstance() const {
    void* instance = create_ != nullptr ? create_() : nullptr;
    if (instance == nullptr) {
        throw InvalidOperationError("Class " + fullName_ +
                                    " has no public constructor without arguments.");
    }
    return ModuleObject(this, instance);
}

const ModuleMethod* ModuleClass::FindMethod(std::string_view name) const {
    // The search goes on after a hit, because two entries of the same name leave the choice open
    // and raise an error. No hit gives nullptr.
    const ModuleMethod* found = nullptr;
    for (const auto& method : methods_) {
        if (method->Name() != name) continue;
        if (found != nullptr) {
            throw InvalidOperationError("Class " + fullName_ + " has more than one public method named " +
                                        std::string(name) + ".");
        }
        found = method.get();
    }
    return found;
}

Module::Module(std::string simpleName, bool precompiled, std::vector<uint8_t> buildId)
    : simpleName_(std::move(simpleName)), precompiled_(precompiled), buildId_(std::move(buildId)) {}

const ModuleClass* Module::FindClass(std::string_view fullName) const {
    for (const auto& cls : classes_) {
        if (cls->FullName() == fullName) return cls.get();
    }
    return nullptr;
}

// ---- the runtime

struct ModuleRuntime::Helper {
    static ModuleRuntime& Get() {
        // Built on the first call, once even when threads race for it. If the constructor throws,
        // the next call tries again.
        static ModuleRuntime instance;
        return instance;
    }
};

ModuleRuntime& ModuleRuntime::Instance() { return Helper::Get(); }

ModuleRuntime::ModuleRuntime() {
    if (sodium_init() < 0) throw InvalidOperationError("The signature library failed to start.");
}

void ModuleRuntime::AddPrecompiled(std::string simpleName, std::vector<uint8_t> buildId) {
    std::lock_guard lock(mutex_);
    // Names must be unique here, since SupplementMetadata finds a precompiled module by name
    // alone. An empty buildId is accepted and only shows later, as NOT_IMPLEMENT.
    for (const auto& module : precompiled_) {
        if (module->SimpleName() == simpleName) {
            throw InvalidOperationError("Precompiled module " + Quoted(simpleName) +
                                        " is already registered.");
        }
    }
    precompiled_.push_back(std::make_unique<Module>(std::move(simpleName), true, std::move(buildId)));
}

void ModuleRuntime::RegisterPrecompiledLibrary(std::string simpleName, const std::string& soname) {
    void* handle = dlopen(soname.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) {
        throw InvalidOperationError("Precompiled module " + Quoted(simpleName) + ": library " + soname +
                                    " is not loaded in this process.");
    }
    link_map* map = nullptr;
    const bool known = dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map != nullptr;
    // Load bias and path together pick out this one object. If the loader gives no link map, the
    // search is skipped and the module is registered with an empty build-id.
    BuildIdSearch search{false, known ? map->l_addr : 0, known ? map->l_name : "", {}};
    if (known) dl_iterate_phdr(&VisitLoadedObject, &search);
    dlclose(handle);
    AddPrecompiled(std::move(simpleName), std::move(search.buildId));
}

void ModuleRuntime::RegisterPrecompiledProgram(std::string simpleName) {
    BuildIdSearch search{true, 0, "", {}};
    dl_iterate_phdr(&VisitLoadedObject, &search);
    AddPrecompiled(std::move(simpleName), std::move(search.buildId));
}

void ModuleRuntime::TrustPublicKey(std::span<const uint8_t> key) {
    if (key.size() != kPublicKeySize) {
        throw InvalidArgumentError("key", "A module key must be 32 bytes.");
    }
    std::array<uint8_t, kPublicKeySize> copy{};
    std::copy(key.begin(), key.end(), copy.begin());
    std::lock_guard lock(mutex_);
    trustedKey_ = copy;
}

void ModuleRuntime::TrustPublicKeyText(std::string_view hex) { TrustPublicKey(ParseHexKey(hex)); }

// Returns a copy, so LoadModule verifies without the lock and a key change meanwhile does not
// affect a load under way.
std::array<uint8_t, kPublicKeySize> ModuleRuntime::TrustedKey(std::string_view name) const {
    std::lock_guard lock(mutex_);
    if (!trustedKey_) {
        throw InvalidOperationError("Module " + Quoted(name) +
                                    " is not loaded: the host has given no trusted module key.");
    }
    return *trustedKey_;
}

void ModuleRuntime::SetLowestModuleBuild(uint64_t build) {
    std::lock_guard lock(mutex_);
    lowestBuild_ = build;
}

uint64_t ModuleRuntime::LowestModuleBuild() const {
    std::lock_guard lock(mutex_);
    return lowestBuild_;
}

const Module& ModuleRuntime::LoadModule(std::string_view name, std::vector<uint8_t>&& moved,
                                        const std::optional<std::vector<uint8_t>>& signature) {
    // The runtime holds the only copy of the bytes from here on.
    std::vector<uint8_t> bytes = std::move(moved);
    // Everything about the bytes is checked before the loader sees them: mapping
    // a shared object already runs its initialisers.
    CheckSignature(name, bytes, signature, TrustedKey(name), LowestModuleBuild());
    if (auto problem = ModuleImageProblem(bytes)) {
        throw InvalidDataError("Module " + Quoted(name) + " is no module image: " + *problem + ".");
    }
    // The signature holds the name the module was built under; the image says
    // what it calls itself, and the two must agree before any of it runs.
    const auto ownName = ModuleNameOfImageFile(bytes);
    if (!ownName) {
        throw InvalidDataError("Module " + Quoted(name) + " is no module image: it carries no module name.");
    }
    if (*ownName != name) {
        throw InvalidDataError("Module " + Quoted(name) + " is not loaded: it names itself " + Quoted(*ownName) +
                               ".");
    }
    // A signed module binds only to what the process already holds: a needed
    // library the loader would go and find on disk would run unchecked code.
    const auto needed = NeededLibraries(bytes);
    if (!needed) throw InvalidDataError("Module " + Quoted(name) + " is no module image: its dynamic section is malformed.");
    for (const std::string& library : *needed) {
        void* loaded = dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (loaded == nullptr) {
            throw InvalidDataError("Module " + Quoted(name) + " could not be loaded: it needs " + library +
                                   ", which is not in the process.");
        }
        dlclose(loaded);
    }
    std::vector<uint8_t> buildId = BuildIdOfImageFile(bytes);

    MemoryFile file(name);
    file.Absorb(name, std::move(bytes));
    // Local binding keeps one module's symbols from answering another's; the
    // system libraries it needs are already in the process and are found by
    // their sonames, since a memory file has no folder to search beside it.
    void* handle = dlopen(file.Path().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* error = dlerror();
        throw InvalidDataError("Module " + Quoted(name) + " could not be loaded: " +
                               (error != nullptr ? error : "unknown loader error") + ".");
    }
    file.KeepOpen();
    // From here the module stays mapped whatever happens: its initialisers have
    // run, and unmapping code that may have registered itself somewhere is
    // worse than keeping it.
    using Describe = const ModuleDescription* (*)();
    auto describe = reinterpret_cast<Describe>(dlsym(handle, VELMORA_MODULE_ENTRY_NAME));
    // The loader also searches the libraries a module links, so an image
    // without an entry of its own would answer with an earlier module's and
    // pass for a second copy of it: the entry must lie in this image.
    link_map* own = nullptr;
    link_map* holder = nullptr;
    Dl_info info{};
    const bool ownsEntry = describe != nullptr && dlinfo(handle, RTLD_DI_LINKMAP, &own) == 0 &&
                           dladdr1(reinterpret_cast<void*>(describe), &info, reinterpret_cast<void**>(&holder),
                                   RTLD_DL_LINKMAP) != 0 &&
                           holder == own;
    if (!ownsEntry) {
        throw InvalidDataError("Module " + Quoted(name) + " exports no " VELMORA_MODULE_ENTRY_NAME ".");
    }
    const ModuleDescription* description = describe();
    auto bad = [&](const std::string& what) {
        return InvalidDataError("Module " + Quoted(name) + " describes itself badly: " + what + ".");
    };
    if (description == nullptr) throw bad("no description");
    if (description->version != kDescriptionVersion) {
        throw bad("description version " + std::to_string(description->version) + ", expected " +
                  std::to_string(kDescriptionVersion));
    }
    if (description->simpleName == nullptr || description->simpleName[0] == '\0') throw bad("no simple name");
    if (description->simpleName != *ownName) {
        throw bad("its description names it " + Quoted(description->simpleName) + ", its image " +
                  Quoted(*ownName));
    }

    auto module = std::make_unique<Module>(*ownName, false, std::move(buildId));
    for (const ClassEntry* const* c = description->classes; c != nullptr && *c != nullptr; ++c) {
        const ClassEntry& entry = **c;
        if (entry.fullName == nullptr || entry.destroy == nullptr) throw bad("a class without name or destructor");
        if (module->FindClass(entry.fullName) != nullptr) {
            throw bad("class " + std::string(entry.fullName) + " appears twice");
        }
        for (const MethodEntry* m = entry.methods; m != nullptr && m->name != nullptr; ++m) {
            if (m->invoke == nullptr || (m->kind != MethodKind::Instance && m->kind != MethodKind::Static)) {
                throw bad("method " + std::string(m->name) + " of class " + entry.fullName + " is malformed");
            }
        }
        module->classes_.push_back(std::make_unique<ModuleClass>(entry));
    }

    std::lock_guard lock(mutex_);
    loaded_.push_back(std::move(module));
    return *loaded_.back();
}

// The first failing test sets the answer: a wrong mode is reported even when the bytes are
// malformed too.
MetadataResult ModuleRuntime::SupplementMetadata(std::span<const uint8_t> bytes, int32_t mode) {
    // Both modes ask the same of a precompiled module here: its metadata file
    // must come from the very build that is in the process.
    if (mode != kConsistentMode && mode != kSupersetMode) return MetadataResult::INVALID_HOMOLOGOUS_MODE;
    MetadataFile file;
    switch (ParseMetadataFile(bytes, file)) {
        case MetadataParse::Malformed: return MetadataResult::BAD_IMAGE;
        case MetadataParse::LaterVersion: return MetadataResult::NOT_IMPLEMENT;
        case MetadataParse::Ok: break;
    }

    // Held from the lookup to the push_back, so of two calls with the same file only one gets OK.
    std::lock_guard lock(mutex_);
    auto byName = [&](const std::unique_ptr<Module>& m) { return m->SimpleName() == file.moduleName; };
    auto precompiled = std::find_if(precompiled_.begin(), precompiled_.end(), byName);
    if (precompiled == precompiled_.end()) {
        return std::any_of(loaded_.begin(), loaded_.end(), byName)
                   ? MetadataResult::HOMOLOGOUS_ONLY_SUPPORT_AOT_ASSEMBLY
                   : MetadataResult::AOT_ASSEMBLY_NOT_FIND;
    }
    // This comes before the build-id test, so a second file for a supplemented module gets this
    // answer whatever build it names.
    if (std::find(supplemented_.begin(), supplemented_.end(), file.moduleName) != supplemented_.end()) {
        return MetadataResult::HOMOLOGOUS_ASSEMBLY_HAS_LOADED;
    }
    // The parser lets no empty identity through, so without this line a module registered without
    // a build-id would be reported as a mismatch.
    if ((*precompiled)->BuildId().empty()) return MetadataResult::NOT_IMPLEMENT;
    if ((*precompiled)->BuildId() != file.buildId) return MetadataResult::AOT_ASSEMBLY_NOT_FIND;
    supplemented_.push_back(file.moduleName);
    return MetadataResult::OK;
}

std::vector<const Module*> ModuleRuntime::LoadedModules() const {
    std::lock_guard lock(mutex_);
    // Precompiled modules come first, each group in the order it was added. The list is a
    // snapshot; later loads do not show up in it.
    std::vector<const Module*> all;
    all.reserve(precompiled_.size() + loaded_.size());
    for (const auto& m : precompiled_) all.push_back(m.get());
    for (const auto& m : loaded_) all.push_back(m.get());
    return all;
}

}  // namespace modules
