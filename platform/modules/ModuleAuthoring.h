#pragma once

// What an updatable module compiles against to describe itself to the module
// runtime. A module is a shared object exporting one C entry,
// velmora_module_describe, that hands out a static description: the module's
// simple name and its class table. Everything here is plain data with static
// storage in the module, so the runtime reads it without running anything but
// that one entry.
//
// Declaring a module (all at namespace scope of one source file):
//
//   VELMORA_CLASS(GameHotfixEntry, GameHotfix, "GameHotfix")
//     VELMORA_METHOD(Start)
//     VELMORA_STATIC_METHOD(Version)
//   VELMORA_CLASS_END()
//
//   VELMORA_MODULE("Main", VELMORA_CLASS_REF(GameHotfixEntry))
//
// VELMORA_MODULE also writes the simple name into an ELF note of the image
// (owner "Velmora", type 1, the name's bytes as descriptor), so the runtime
// can read what a module calls itself before mapping it, when none of its
// code may run yet. The name is a string literal and not empty.
//
// The first argument of VELMORA_CLASS is a tag that only names the entry in
// this file (the tables have internal linkage, so two modules never share
// one); the second is the C++ type; the third is the class's full name as
// the runtime looks it up (dots between namespaces, none for a class outside
// any namespace). Methods take no arguments and their results are dropped.
// A class without a public constructor taking no arguments gets no factory.

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace modules {

// Raised whenever the layout below changes; the runtime refuses other values.
inline constexpr uint32_t kDescriptionVersion = 1;

// The ELF note that carries a module's simple name.
inline constexpr char kNameNoteOwner[] = "Velmora";
inline constexpr uint32_t kNameNoteType = 1;

enum class MethodKind : uint32_t { Instance = 0, Static = 1 };

struct MethodEntry {
    const char* name;  // nullptr ends a class's method list
    MethodKind kind;
    // Static methods are handed nullptr.
    void (*invoke)(void* instance);
};

struct ClassEntry {
    const char* fullName;
    void* (*create)();              // nullptr: no public constructor without arguments
    void (*destroy)(void* instance);
    const MethodEntry* methods;     // ends with an entry whose name is nullptr
};

struct ModuleDescription {
    uint32_t version;                 // kDescriptionVersion
    const char* simpleName;
    const ClassEntry* const* classes;  // ends with nullptr
};

namespace authoring {

template <typename T>
void* Create() {
    if constexpr (std::is_default_constructible_v<T>) {
        return static_cast<void*>(new T());
    } else {
        return nullptr;
    }
}

template <typename T>
constexpr auto Factory() -> void* (*)() {
    if constexpr (std::is_default_constructible_v<T>) {
        return &Create<T>;
    } else {
        return nullptr;
    }
}

template <typename T>
void Destroy(void* instance) {
    delete static_cast<T*>(instance);
}

// One ELF note as the linker gathers it into the image's note segment: the
// header's three words, then owner and descriptor, each padded to 4 bytes.
template <size_t N>
struct alignas(4) NameNote {
    uint32_t ownerSize;
    uint32_t nameSize;
    uint32_t type;
    char owner[sizeof kNameNoteOwner];
    char name[(N - 1 + 3) / 4 * 4];
};
static_assert(sizeof kNameNoteOwner % 4 == 0);

template <size_t N>
    requires(N > 1)
consteval NameNote<N> MakeNameNote(const char (&simpleName)[N]) {
    NameNote<N> note{sizeof kNameNoteOwner, N - 1, kNameNoteType, {}, {}};
    for (size_t i = 0; i < sizeof kNameNoteOwner; ++i) note.owner[i] = kNameNoteOwner[i];
    for (size_t i = 0; i + 1 < N; ++i) note.name[i] = simpleName[i];
    return note;
}

}  // namespace authoring
}  // namespace modules

#define VELMORA_MODULE_EXPORT extern "C" __attribute__((visibility("default")))

#define VELMORA_CLASS(tag, Type, fullName)                       \
    namespace {                                                  \
    namespace velmora_class_##tag {                              \
    using Self = Type;                                           \
    constexpr const char* kFullName = fullName;                  \
    const ::modules::MethodEntry kMethods[] = {

#define VELMORA_METHOD(name)                                     \
    {#name, ::modules::MethodKind::Instance,                     \
     [](void* self) { static_cast<Self*>(self)->name(); }},

#define VELMORA_STATIC_METHOD(name) \
    {#name, ::modules::MethodKind::Static, [](void*) { Self::name(); }},

#define VELMORA_CLASS_END()                                                   \
    {nullptr, ::modules::MethodKind::Static, nullptr}};                      \
    const ::modules::ClassEntry kEntry{                                       \
        kFullName, ::modules::authoring::Factory<Self>(),                     \
        &::modules::authoring::Destroy<Self>, kMethods};                      \
    }                                                                         \
    }

#define VELMORA_CLASS_REF(tag) &velmora_class_##tag::kEntry

// A section named ".note..." is given the note type by the assembler, and the
// linker puts it in the image's note segment.
#define VELMORA_MODULE(simpleName, ...)                                                 \
    namespace {                                                                         \
    [[gnu::section(".note.velmora.module"), gnu::used, gnu::aligned(4)]]                \
    constexpr auto velmora_module_name_note = ::modules::authoring::MakeNameNote(simpleName); \
    }                                                                                   \
    VELMORA_MODULE_EXPORT const ::modules::ModuleDescription* velmora_module_describe() { \
        static const ::modules::ClassEntry* const classes[] = {                         \
            __VA_OPT__(__VA_ARGS__, ) nullptr};                                         \
        static const ::modules::ModuleDescription description{                          \
            ::modules::kDescriptionVersion, simpleName, classes};                       \
        return &description;                                                            \
    }

// The name the runtime looks the entry up by.
#define VELMORA_MODULE_ENTRY_NAME "velmora_module_describe"
