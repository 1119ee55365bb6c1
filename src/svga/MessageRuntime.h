#pragma once

// What every SVGA message class shares: the message interfaces, the list and
// map containers, the parser, and the per-field rules of reading, writing,
// sizing, merging, copying, comparing and hashing. A message class lists its
// fields once as a schema of field rules; the operations walk that list.

#include <google/protobuf/descriptor.h>
#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/unknown_field_set.h>
#include <google/protobuf/wire_format.h>

#include <atomic>
#include <bit>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/base/Errors.h"

#if defined(__SANITIZE_ADDRESS__)
#define SVGA_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SVGA_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef SVGA_ADDRESS_SANITIZER
#define SVGA_ADDRESS_SANITIZER 0
#endif
#if SVGA_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#endif

namespace Svga {

using CodedInputStream = google::protobuf::io::CodedInputStream;
using CodedOutputStream = google::protobuf::io::CodedOutputStream;
// The buffer under a CodedOutputStream, which the writing rules fill directly.
using OutputBuffer = google::protobuf::io::EpsCopyOutputStream;
using MessageDescriptor = google::protobuf::Descriptor;
using UnknownFieldSet = google::protobuf::UnknownFieldSet;

// An immutable block of bytes, shared by every copy of the message that holds
// it: cloning a movie copies no picture data.
using ByteString = std::shared_ptr<const std::vector<uint8_t>>;

// How deep messages and groups may nest while reading. The schema itself
// nests six messages deep; the rest is room for unknown groups.
inline constexpr int MaxNestingDepth = 100;

// The operations every message offers, whatever its class.
class IMessage {
public:
    virtual ~IMessage() = default;
    virtual bool Equals(const IMessage* other) const = 0;
    virtual int32_t GetHashCode() const = 0;
    virtual std::string ToString() const = 0;
    virtual void MergeFrom(CodedInputStream& input) = 0;
    virtual void WriteTo(CodedOutputStream& output) const = 0;
    virtual int32_t CalculateSize() const = 0;
    // The instance's view of its class's static Descriptor().
    virtual const MessageDescriptor* GetDescriptor() const = 0;
};

// The operations that take or give the message's own class.
template <class T>
class IMessageOf : public IMessage {
public:
    using IMessage::Equals;
    using IMessage::MergeFrom;
    virtual bool Equals(const T* other) const = 0;
    virtual std::shared_ptr<T> Clone() const = 0;
    virtual void MergeFrom(const T* other) = 0;
};

// A list of child messages. Elements are shared objects: the list holds them,
// it does not own copies of them, and it never holds none. Most lists of a
// movie are empty (a frame's shapes), so the storage is made at the first
// element and an empty list costs one pointer.
template <class T>
class RepeatedField {
public:
    using value_type = std::shared_ptr<T>;
    using const_iterator = const value_type*;

    RepeatedField() = default;
    RepeatedField(const RepeatedField&) = delete;
    RepeatedField& operator=(const RepeatedField&) = delete;

    int Count() const { return items_ ? static_cast<int>(items_->size()) : 0; }
    bool empty() const { return Count() == 0; }
    const_iterator begin() const { return items_ ? items_->data() : nullptr; }
    const_iterator end() const { return items_ ? items_->data() + items_->size() : nullptr; }

    const value_type& operator[](int index) const {
        CheckIndex(index, Count());
        return (*items_)[static_cast<size_t>(index)];
    }
    void Set(int index, value_type item) {
        CheckIndex(index, Count());
        (*items_)[index] = NotNull(std::move(item));
    }
    void Add(value_type item) { Items().push_back(NotNull(std::move(item))); }
    void Insert(int index, value_type item) {
        CheckIndex(index, Count() + 1);
        auto& items = Items();
        items.insert(items.begin() + index, NotNull(std::move(item)));
    }
    void RemoveAt(int index) {
        CheckIndex(index, Count());
        items_->erase(items_->begin() + index);
    }
    void Clear() {
        if (items_) items_->clear();
    }

    // For the field rules, which only ever add elements they made or that
    // another list already vetted.
    void AddTrusted(value_type item) { Items().push_back(std::move(item)); }
    void Reserve(size_t count) {
        if (count > 0) Items().reserve(count);
    }

private:
    std::vector<value_type>& Items() {
        if (!items_) items_ = std::make_unique<std::vector<value_type>>();
        return *items_;
    }
    static int CheckIndex(int index, int count) {
        if (index < 0 || index >= count) {
            throw OutOfRangeError("Index was out of range. Must be non-negative and less than the size of the collection.");
        }
        return index;
    }
    static value_type NotNull(value_type item) {
        if (!item) throw NullArgumentError("item");
        return item;
    }

    std::unique_ptr<std::vector<value_type>> items_;
};

// A map from text to bytes that keeps its keys in the order they were first
// added; replacing a value keeps the key where it was.
class MapField {
public:
    using Entry = std::pair<std::string, ByteString>;
    using const_iterator = std::vector<Entry>::const_iterator;

    int Count() const { return static_cast<int>(entries_.size()); }
    bool empty() const { return entries_.empty(); }
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }

    bool ContainsKey(std::string_view key) const { return index_.find(key) != index_.end(); }
    // The value under the key, or an empty pointer when the key is absent.
    ByteString Find(std::string_view key) const;
    // The value under the key; a missing key is an error.
    const ByteString& operator[](std::string_view key) const;
    // Adds the key or replaces its value.
    void Set(std::string key, ByteString value);
    // Adds a new key; one already present is an error and changes nothing.
    void Add(std::string key, ByteString value);
    // Adds every entry of the other map in its order, stopping at the first
    // key already present; the entries added before it stay.
    void Add(const MapField& other);
    bool Remove(std::string_view key);
    void Clear();

private:
    struct KeyHash {
        using is_transparent = void;
        size_t operator()(std::string_view key) const noexcept { return std::hash<std::string_view>{}(key); }
    };
    std::vector<Entry> entries_;
    std::unordered_map<std::string, size_t, KeyHash, std::equal_to<>> index_;
};

// Reads messages of one class from bytes or from a stream. Unknown fields are
// kept; malformed data raises InvalidDataError.
template <class T>
class MessageParser {
public:
    explicit MessageParser(std::function<std::shared_ptr<T>()> factory) : factory_(std::move(factory)) {}

    std::shared_ptr<T> CreateTemplate() const { return factory_(); }

    std::shared_ptr<T> ParseFrom(const uint8_t* data, size_t size) const;
    std::shared_ptr<T> ParseFrom(const std::vector<uint8_t>& data) const { return ParseFrom(data.data(), data.size()); }
    std::shared_ptr<T> ParseFrom(std::string_view data) const {
        return ParseFrom(reinterpret_cast<const uint8_t*>(data.data()), data.size());
    }
    // Reads until the stream ends; the stream must end at a message boundary.
    std::shared_ptr<T> ParseFrom(CodedInputStream& input) const;

private:
    std::function<std::shared_ptr<T>()> factory_;
};

namespace detail {

[[noreturn]] void ThrowMalformed(const char* what);
// Text read from the wire becomes valid UTF-8: a broken sequence reads as
// U+FFFD, as a decoder of Unicode text would give it.
void MakeValidUtf8(std::string& text);
// Reads any field this class does not know into the set, made on demand.
void ReadUnknownField(CodedInputStream& input, uint32_t tag, std::unique_ptr<UnknownFieldSet>& unknown);
bool UnknownFieldsEqual(const UnknownFieldSet* a, const UnknownFieldSet* b);
int32_t UnknownFieldsHash(const UnknownFieldSet& set);
int32_t TextHash(std::string_view text);
int32_t BytesHash(const std::vector<uint8_t>& bytes);
std::string ToJson(const MessageDescriptor* descriptor, const IMessage& message);

// A text field's store, made when the text first becomes non-empty: most
// texts of a movie (a frame's clip path) stay empty, and a pointer is a
// quarter of a string.
class TextStore {
public:
    TextStore() = default;
    TextStore(const TextStore& other) { Set(other.Get()); }
    TextStore& operator=(const TextStore& other) {
        if (this != &other) Set(other.Get());
        return *this;
    }

    const std::string& Get() const { return text_ ? *text_ : Empty(); }
    bool empty() const { return !text_ || text_->empty(); }
    void Set(std::string value) {
        if (value.empty()) {
            text_.reset();
        } else if (text_) {
            *text_ = std::move(value);
        } else {
            text_ = std::make_unique<std::string>(std::move(value));
        }
    }
    std::string& Mutable() {
        if (!text_) text_ = std::make_unique<std::string>();
        return *text_;
    }

private:
    static const std::string& Empty() {
        static const std::string empty;
        return empty;
    }
    std::unique_ptr<std::string> text_;
};

// Text setters take none as a caller's mistake, not as a value. A text is
// Unicode: bytes that are no UTF-8 are stored as U+FFFD, as reading does, so
// what is written and shown as JSON is always a valid text.
inline std::string RequireText(std::optional<std::string>&& value) {
    if (!value) throw NullArgumentError("value");
    MakeValidUtf8(*value);
    return std::move(*value);
}

inline bool FloatBitsEqual(float a, float b) {
    return std::bit_cast<uint64_t>(static_cast<double>(a)) == std::bit_cast<uint64_t>(static_cast<double>(b));
}
inline int32_t FloatHash(float value) {
    const uint64_t bits = std::bit_cast<uint64_t>(static_cast<double>(value));
    return static_cast<int32_t>(static_cast<uint32_t>(bits) ^ static_cast<uint32_t>(bits >> 32));
}
inline int32_t CombineHash(int32_t seed, int32_t value) {
    return static_cast<int32_t>(static_cast<uint32_t>(seed) * 31u + static_cast<uint32_t>(value));
}
inline int32_t VarintSize(uint32_t value) { return static_cast<int32_t>(CodedOutputStream::VarintSize32(value)); }

class ChildArena;

// Reach into a message class for what only the field rules use: the size
// that its last CalculateSize left, writing with the children's sizes taken
// from there, and reading a child in the read that made it.
struct Access {
    template <class M>
    static void KeepSize(const M& message, int32_t size) {
        message.cachedSize_.store(size, std::memory_order_relaxed);
    }
    template <class M>
    static int32_t CachedSize(const M& message) {
        return message.cachedSize_.load(std::memory_order_relaxed);
    }
    template <class M>
    static uint8_t* WriteCached(const M& message, uint8_t* target, OutputBuffer* stream) {
        return message.M::WriteCachedTo(target, stream);
    }
    template <class M>
    static void ReadNested(M& message, CodedInputStream& input, ChildArena& arena) {
        message.M::ReadNestedFrom(input, arena);
    }
};

// The memory of the child messages one read makes, taken from a few large
// chunks instead of one heap block per message: a parsed movie has two
// children per sprite frame, and the heap's bookkeeping for them cost as much
// as the reading. Each child still has its own reference count, so children
// are shared, kept and released one by one as ever; the chunks go back to the
// heap when the last child made in them is released, on whichever thread.
class ChildBlock {
public:
    static ChildBlock* Create();
    ChildBlock(const ChildBlock&) = delete;
    ChildBlock& operator=(const ChildBlock&) = delete;

    // Only the reading thread, only while its read lasts.
    void* Allocate(size_t size, size_t align) {
        const size_t padding = (0 - reinterpret_cast<uintptr_t>(cursor_)) & (align - 1);
        unsigned char* at = static_cast<size_t>(end_ - cursor_) >= padding + size
                                ? cursor_ + padding
                                : static_cast<unsigned char*>(AllocateInNewChunk(size, align));
        cursor_ = at + size;
        ++allocated_;
        return at;
    }
    // One allocation given back. Under AddressSanitizer its bytes become
    // unusable at once, as a heap block's would, though the chunk lives on.
    void Release(void* at, size_t size) noexcept {
#if SVGA_ADDRESS_SANITIZER
        __asan_poison_memory_region(at, size);
#else
        (void)at;
        (void)size;
#endif
        if (users_.fetch_sub(1, std::memory_order_acq_rel) == 1) Free();
    }
    // The read is over: from now on only the children hold the block.
    void EndRead() noexcept;

private:
    struct Chunk {
        Chunk* next;
    };
    // While a read lasts its own hold is this large a count, so that children
    // released during the read never bring the count to zero; the children
    // made are counted without atomics and added at the end.
    static constexpr size_t ReadingHold = SIZE_MAX / 2 + 1;

    ChildBlock(unsigned char* cursor, unsigned char* end, Chunk* first)
        : cursor_(cursor), end_(end), chunks_(first) {}
    void* AllocateInNewChunk(size_t size, size_t align);
    void Free() noexcept;

    std::atomic<size_t> users_{ReadingHold};
    size_t allocated_ = 0;
    unsigned char* cursor_;
    unsigned char* end_;
    Chunk* chunks_;  // newest first; the oldest holds this header
    size_t nextChunkSize_ = 0;
};

template <class U>
class ChildAllocator {
public:
    using value_type = U;
    explicit ChildAllocator(ChildBlock* block) noexcept : block_(block) {}
    template <class V>
    ChildAllocator(const ChildAllocator<V>& other) noexcept : block_(other.block_) {}
    U* allocate(size_t count) { return static_cast<U*>(block_->Allocate(count * sizeof(U), alignof(U))); }
    void deallocate(U* at, size_t count) noexcept { block_->Release(at, count * sizeof(U)); }
    template <class V>
    bool operator==(const ChildAllocator<V>& other) const noexcept {
        return block_ == other.block_;
    }

private:
    template <class V>
    friend class ChildAllocator;
    ChildBlock* block_;
};

// One read's source of children: the block is made at the first child, so a
// read that makes none costs nothing.
class ChildArena {
public:
    ChildArena() = default;
    ChildArena(const ChildArena&) = delete;
    ChildArena& operator=(const ChildArena&) = delete;
    ~ChildArena() {
        if (block_) block_->EndRead();
    }

    template <class C>
    std::shared_ptr<C> Make() {
        if (!block_) block_ = ChildBlock::Create();
        return std::allocate_shared<C>(ChildAllocator<C>(block_));
    }

private:
    ChildBlock* block_ = nullptr;
};

// Reads a length-delimited body with `body`, one nesting level deeper. A
// length past the enclosing message's end is caught by the count of bytes
// read: the stream stops at the nearer limit.
template <class Body>
void ReadDelimited(CodedInputStream& input, int length, Body&& body) {
    const int start = input.CurrentPosition();
    const auto [limit, depthLeft] = input.IncrementRecursionDepthAndPushLimit(length);
    if (depthLeft < 0) ThrowMalformed("messages nest deeper than the reader's limit");
    body();
    if (!input.DecrementRecursionDepthAndPopLimit(limit) || input.CurrentPosition() - start != length) {
        ThrowMalformed("a message does not end where its length says");
    }
}

inline int ReadLength(CodedInputStream& input) {
    int length = 0;
    if (!input.ReadVarintSizeAsInt(&length)) ThrowMalformed("a length is malformed");
    return length;
}

// A length-delimited child message, read by its class.
template <class M>
void ReadNested(CodedInputStream& input, M& message, ChildArena& arena) {
    Access::ReadNested(message, input, arena);
}

// Writing goes straight into the output stream's buffer, as libprotobuf's own
// serializers do: `target` is where the next byte goes, and EnsureSpace makes
// room for at least 16 more, enough for any tag with a number or a length.
inline uint8_t* WriteTagAndLength(uint8_t* target, OutputBuffer* stream, uint32_t tag, uint32_t length) {
    target = stream->EnsureSpace(target);
    *target++ = static_cast<uint8_t>(tag);  // every tag of the schema is one byte
    return CodedOutputStream::WriteVarint32ToArray(length, target);
}

// Within a WriteTo, after the whole tree's sizes were calculated.
template <class M>
uint8_t* WriteNested(uint8_t* target, OutputBuffer* stream, uint32_t tag, const M& message) {
    target = WriteTagAndLength(target, stream, tag, static_cast<uint32_t>(Access::CachedSize(message)));
    return Access::WriteCached(message, target, stream);
}

template <class M>
int32_t NestedSize(const M& message) {
    const int32_t size = message.M::CalculateSize();
    return 1 + VarintSize(static_cast<uint32_t>(size)) + size;
}

template <class P>
struct MemberOf;
template <class C, class V>
struct MemberOf<V C::*> {
    using Class = C;
    using Value = V;
};

// The field rules. Each knows its store (a pointer to member) and its tag
// byte, and does one operation of one field on a message.
template <auto Store, uint32_t Tag>
struct FloatRule {
    using T = typename MemberOf<decltype(Store)>::Class;
    static_assert(Tag < 0x80, "written as one byte");
    static bool Read(T& m, uint32_t tag, CodedInputStream& in, ChildArena&) {
        if (tag != Tag) return false;
        uint32_t bits;
        if (!in.ReadLittleEndian32(&bits)) ThrowMalformed("the data ends inside a field");
        m.*Store = std::bit_cast<float>(bits);
        return true;
    }
    // From bytes in memory, `at` just past the tag, four bytes there.
    static bool ReadFlat(T& m, uint32_t tag, const uint8_t* at) {
        if (tag != Tag) return false;
        const uint32_t bits = static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
                              static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
        m.*Store = std::bit_cast<float>(bits);
        return true;
    }
    // Both zeros read as the default and are not written; any other pattern,
    // NaN included, is. Tested on the bits, which needs no branch.
    static bool Written(const T& m) { return (std::bit_cast<uint32_t>(m.*Store) << 1) != 0; }
    static uint8_t* Write(const T& m, uint8_t* target, OutputBuffer* stream) {
        if (!Written(m)) return target;
        target = stream->EnsureSpace(target);
        *target = static_cast<uint8_t>(Tag);
        return CodedOutputStream::WriteLittleEndian32ToArray(std::bit_cast<uint32_t>(m.*Store), target + 1);
    }
    static int32_t Size(const T& m) { return Written(m) ? 5 : 0; }
    static bool Equal(const T& a, const T& b) { return FloatBitsEqual(a.*Store, b.*Store); }
    static int32_t Hash(const T& m) { return m.*Store != 0.0f ? FloatHash(m.*Store) : 0; }
    static void Merge(T& m, const T& o) {
        if (o.*Store != 0.0f) m.*Store = o.*Store;
    }
    static void Copy(T& m, const T& o) { m.*Store = o.*Store; }
};

// int32 and enumeration fields: any signed 32-bit value, negative ones
// written sign-extended to ten bytes.
template <auto Store, uint32_t Tag>
struct Int32Rule {
    using T = typename MemberOf<decltype(Store)>::Class;
    static_assert(Tag < 0x80, "written as one byte");
    using V = typename MemberOf<decltype(Store)>::Value;
    static int32_t Get(const T& m) { return static_cast<int32_t>(m.*Store); }
    static bool Read(T& m, uint32_t tag, CodedInputStream& in, ChildArena&) {
        if (tag != Tag) return false;
        uint32_t value;
        if (!in.ReadVarint32(&value)) ThrowMalformed("the data ends inside a field or a varint is too long");
        m.*Store = static_cast<V>(static_cast<int32_t>(value));
        return true;
    }
    static uint8_t* Write(const T& m, uint8_t* target, OutputBuffer* stream) {
        if (Get(m) == 0) return target;
        target = stream->EnsureSpace(target);
        *target = static_cast<uint8_t>(Tag);
        return CodedOutputStream::WriteVarint32SignExtendedToArray(Get(m), target + 1);
    }
    static int32_t Size(const T& m) {
        return Get(m) != 0 ? 1 + static_cast<int32_t>(CodedOutputStream::VarintSize32SignExtended(Get(m))) : 0;
    }
    static bool Equal(const T& a, const T& b) { return Get(a) == Get(b); }
    static int32_t Hash(const T& m) { return Get(m); }
    static void Merge(T& m, const T& o) {
        if (Get(o) != 0) m.*Store = o.*Store;
    }
    static void Copy(T& m, const T& o) { m.*Store = o.*Store; }
};

template <auto Store, uint32_t Tag>
struct TextRule {
    using T = typename MemberOf<decltype(Store)>::Class;
    static_assert(Tag < 0x80, "written as one byte");
    static bool Read(T& m, uint32_t tag, CodedInputStream& in, ChildArena&) {
        if (tag != Tag) return false;
        int length = 0;
        if (!in.ReadVarintSizeAsInt(&length)) ThrowMalformed("a length is malformed");
        std::string& text = (m.*Store).Mutable();
        if (!in.ReadString(&text, length)) ThrowMalformed("a text runs past the end of the data");
        MakeValidUtf8(text);
        return true;
    }
    // Most texts are empty (a frame's clip path): that is known from the
    // store alone, before fetching the text.
    static uint8_t* Write(const T& m, uint8_t* target, OutputBuffer* stream) {
        if ((m.*Store).empty()) return target;
        const std::string& text = (m.*Store).Get();
        target = WriteTagAndLength(target, stream, Tag, static_cast<uint32_t>(text.size()));
        return stream->WriteRaw(text.data(), static_cast<int>(text.size()), target);
    }
    static int32_t Size(const T& m) {
        if ((m.*Store).empty()) return 0;
        const auto length = static_cast<uint32_t>((m.*Store).Get().size());
        return 1 + VarintSize(length) + static_cast<int32_t>(length);
    }
    static bool Equal(const T& a, const T& b) { return (a.*Store).Get() == (b.*Store).Get(); }
    static int32_t Hash(const T& m) { return (m.*Store).empty() ? 0 : TextHash((m.*Store).Get()); }
    static void Merge(T& m, const T& o) {
        if (!(o.*Store).empty()) m.*Store = o.*Store;
    }
    static void Copy(T& m, const T& o) { m.*Store = o.*Store; }
};

// A singular child message: absent, or present and merged into on every
// further occurrence.
template <auto Store, uint32_t Tag>
struct MessageRule {
    using T = typename MemberOf<decltype(Store)>::Class;
    static_assert(Tag < 0x80, "written as one byte");
    using C = typename MemberOf<decltype(Store)>::Value::element_type;
    static bool Read(T& m, uint32_t tag, CodedInputStream& in, ChildArena& arena) {
        if (tag != Tag) return false;
        auto& child = m.*Store;
        if (!child) child = arena.Make<C>();
        ReadNested(in, *child, arena);
        return true;
    }
    static uint8_t* Write(const T& m, uint8_t* target, OutputBuffer* stream) {
        const auto& child = m.*Store;
        return child ? WriteNested(target, stream, Tag, *child) : target;
    }
    static int32_t Size(const T& m) {
        const auto& child = m.*Store;
        return child ? NestedSize(*child) : 0;
    }
    static bool Equal(const T& a, const T& b) {
        const auto& x = a.*Store;
        const auto& y = b.*Store;
        if (!x || !y) return !x && !y;
        return x->C::Equals(y.get());
    }
    static int32_t Hash(const T& m) {
        const auto& child = m.*Store;
        return child ? child->C::GetHashCode() : 0;
    }
    static void Merge(T& m, const T& o) {
        const auto& theirs = o.*Store;
        if (!theirs) return;
        auto& mine = m.*Store;
        if (!mine) mine = std::make_shared<C>();
        mine->C::MergeFrom(theirs.get());
    }
    static void Copy(T& m, const T& o) {
        const auto& theirs = o.*Store;
        m.*Store = theirs ? theirs->C::Clone() : nullptr;
    }
};

template <auto Store, uint32_t Tag>
struct ListRule {
    using T = typename MemberOf<decltype(Store)>::Class;
    static_assert(Tag < 0x80, "written as one byte");
    using C = typename MemberOf<decltype(Store)>::Value::value_type::element_type;
    static bool Read(T& m, uint32_t tag, CodedInputStream& in, ChildArena& arena) {
        if (tag != Tag) return false;
        auto& list = m.*Store;
        do {
            auto element = arena.Make<C>();  // a fresh message, as C's parser's factory makes
            ReadNested(in, *element, arena);
            list.AddTrusted(std::move(element));
        } while (in.ExpectTag(Tag));
        return true;
    }
    static uint8_t* Write(const T& m, uint8_t* target, OutputBuffer* stream) {
        for (const auto& element : m.*Store) target = WriteNested(target, stream, Tag, *element);
        return target;
    }
    static int32_t Size(const T& m) {
        int32_t size = 0;
        for (const auto& element : m.*Store) size += NestedSize(*element);
        return size;
    }
    static bool Equal(const T& a, const T& b) {
        const auto& x = a.*Store;
        const auto& y = b.*Store;
        if (x.Count() != y.Count()) return false;
        for (int i = 0; i < x.Count(); ++i) {
            if (!x[i]->C::Equals(y[i].get())) return false;
        }
        return true;
    }
    static int32_t Hash(const T& m) {
        int32_t hash = 17;
        for (const auto& element : m.*Store) hash = CombineHash(hash, element->C::GetHashCode());
        return hash;
    }
    static void Merge(T& m, const T& o) {
        auto& mine = m.*Store;
        const auto& theirs = o.*Store;
        mine.Reserve(static_cast<size_t>(mine.Count() + theirs.Count()));
        for (const auto& element : theirs) mine.AddTrusted(element);
    }
    static void Copy(T& m, const T& o) {
        auto& mine = m.*Store;
        mine.Clear();
        mine.Reserve(static_cast<size_t>((o.*Store).Count()));
        for (const auto& element : o.*Store) mine.AddTrusted(element->C::Clone());
    }
};

// The map from text to bytes, carried as one entry message per key: the key
// under 0x0a and the value under 0x12, each written only when not empty.
void ReadMapEntry(CodedInputStream& input, MapField& map);
uint8_t* WriteMapEntries(const MapField& map, uint32_t tag, uint8_t* target, OutputBuffer* stream);
int32_t MapEntriesSize(const MapField& map);
bool MapsEqual(const MapField& a, const MapField& b);
int32_t MapHash(const MapField& map);

template <auto Store, uint32_t Tag>
struct MapRule {
    using T = typename MemberOf<decltype(Store)>::Class;
    static_assert(Tag < 0x80, "written as one byte");
    static bool Read(T& m, uint32_t tag, CodedInputStream& in, ChildArena&) {
        if (tag != Tag) return false;
        do {
            ReadMapEntry(in, m.*Store);
        } while (in.ExpectTag(Tag));
        return true;
    }
    static uint8_t* Write(const T& m, uint8_t* target, OutputBuffer* stream) {
        return WriteMapEntries(m.*Store, Tag, target, stream);
    }
    static int32_t Size(const T& m) { return MapEntriesSize(m.*Store); }
    static bool Equal(const T& a, const T& b) { return MapsEqual(a.*Store, b.*Store); }
    static int32_t Hash(const T& m) { return MapHash(m.*Store); }
    static void Merge(T& m, const T& o) { (m.*Store).Add(o.*Store); }
    static void Copy(T& m, const T& o) { m.*Store = o.*Store; }
};

template <class Rule>
inline constexpr bool ReadsFlat = requires { &Rule::ReadFlat; };

// A message class's operations over its field rules, in declaration order.
// `Unknown` is the store of the class's unknown-field set.
template <auto Unknown, class... Rules>
struct Schema {
    using T = typename MemberOf<decltype(Unknown)>::Class;

    static void Read(T& m, CodedInputStream& in, ChildArena& arena) {
        while (true) {
            const uint32_t tag = in.ReadTag();
            if (tag == 0) {
                if (!in.ConsumedEntireMessage()) ThrowMalformed("a tag has field number 0 or is malformed");
                return;
            }
            if (!(Rules::Read(m, tag, in, arena) || ...)) {
                if ((tag & 7u) == 4u) return;  // end of an enclosing group: the caller decides
                ReadUnknownField(in, tag, m.*Unknown);
            }
        }
    }
    // A message of fixed-width floats only (a transform, a layout, a colour)
    // is read straight from the bytes when they are all in memory and hold
    // nothing else; otherwise, or when anything there is unexpected, the
    // stream reads it from the start. Reading again sets the same fields to
    // the same values, so whichever way reads it the result is the same.
    static constexpr bool AllFloats = (ReadsFlat<Rules> && ...);
    static bool ReadFlat(T& m, const uint8_t* at, const uint8_t* end) {
        // Writers put the fields in number order, so each is first looked
        // for where the one before it ended; what is left after that pass
        // is taken in any order.
        ((at += end - at >= 5 && Rules::ReadFlat(m, *at, at + 1) ? 5 : 0), ...);
        while (at != end) {
            if (end - at < 5) return false;
            const uint32_t tag = *at;
            if (!(Rules::ReadFlat(m, tag, at + 1) || ...)) return false;
            at += 5;
        }
        return true;
    }
    static void ReadNested(T& m, CodedInputStream& in, ChildArena& arena) {
        const int length = ReadLength(in);
        if constexpr (AllFloats) {
            const void* data = nullptr;
            int available = 0;
            in.GetDirectBufferPointerInline(&data, &available);
            const auto* at = static_cast<const uint8_t*>(data);
            if (length <= available && in.RecursionBudget() > 0 && ReadFlat(m, at, at + length)) {
                in.Skip(length);
                return;
            }
        }
        ReadDelimited(in, length, [&] { Read(m, in, arena); });
    }
    static uint8_t* Write(const T& m, uint8_t* target, OutputBuffer* stream) {
        ((target = Rules::Write(m, target, stream)), ...);
        if (const auto& unknown = m.*Unknown) {
            target = google::protobuf::internal::WireFormat::InternalSerializeUnknownFieldsToArray(*unknown, target, stream);
        }
        return target;
    }
    static int32_t Size(const T& m) {
        int32_t size = (0 + ... + Rules::Size(m));
        if (const auto& unknown = m.*Unknown) {
            size += static_cast<int32_t>(google::protobuf::internal::WireFormat::ComputeUnknownFieldsSize(*unknown));
        }
        return size;
    }
    static bool Equal(const T& a, const T& b) {
        if (&a == &b) return true;
        return (Rules::Equal(a, b) && ...) && UnknownFieldsEqual((a.*Unknown).get(), (b.*Unknown).get());
    }
    static int32_t Hash(const T& m) {
        int32_t hash = 1;
        ((hash ^= Rules::Hash(m)), ...);
        if (const auto& unknown = m.*Unknown) hash ^= UnknownFieldsHash(*unknown);
        return hash;
    }
    static void Merge(T& m, const T& o) {
        (Rules::Merge(m, o), ...);
        if (const auto& theirs = o.*Unknown) {
            auto& mine = m.*Unknown;
            if (!mine) mine = std::make_unique<UnknownFieldSet>();
            mine->MergeFrom(*theirs);
        }
    }
    static void Copy(T& m, const T& o) {
        (Rules::Copy(m, o), ...);
        if (const auto& theirs = o.*Unknown) {
            m.*Unknown = std::make_unique<UnknownFieldSet>();
            (m.*Unknown)->MergeFrom(*theirs);
        }
    }
};

}  // namespace detail

template <class T>
std::shared_ptr<T> MessageParser<T>::ParseFrom(const uint8_t* data, size_t size) const {
    if (size > static_cast<size_t>(INT32_MAX)) detail::ThrowMalformed("the data is too large");
    CodedInputStream input(data, static_cast<int>(size));
    input.SetRecursionLimit(MaxNestingDepth);
    // The limit makes the end of the block a message boundary the stream can
    // recognise, and lets lengths be checked against what is left.
    input.PushLimit(static_cast<int>(size));
    auto message = factory_();
    message->MergeFrom(input);
    if (!input.ConsumedEntireMessage()) detail::ThrowMalformed("the data does not end at a message boundary");
    return message;
}

template <class T>
std::shared_ptr<T> MessageParser<T>::ParseFrom(CodedInputStream& input) const {
    auto message = factory_();
    message->MergeFrom(input);
    if (!input.ConsumedEntireMessage()) detail::ThrowMalformed("the data does not end at a message boundary");
    return message;
}

}  // namespace Svga

// Every message class declares and defines the same operations over its
// schema; these keep the thirteen classes from spelling them out thirteen
// times. The class's schema is its nested `Fields::Ops`. WriteTo sizes the
// whole tree once and each child's size is then taken from what that pass
// left in it, so writing stays linear however deep the messages nest.
#define SVGA_MESSAGE_OPERATIONS(T)                                     \
public:                                                                \
    static const ::Svga::MessageParser<T>& Parser();                   \
    static const ::Svga::MessageDescriptor* Descriptor();              \
    T();                                                               \
    T(const T& other);                                                 \
    T& operator=(const T&) = delete;                                   \
    bool Equals(const ::Svga::IMessage* other) const override;         \
    bool Equals(const T* other) const override;                        \
    int32_t GetHashCode() const override;                              \
    std::string ToString() const override;                             \
    void MergeFrom(::Svga::CodedInputStream& input) override;          \
    void WriteTo(::Svga::CodedOutputStream& output) const override;    \
    int32_t CalculateSize() const override;                            \
    const ::Svga::MessageDescriptor* GetDescriptor() const override;   \
    std::shared_ptr<T> Clone() const override;                         \
    void MergeFrom(const T* other) override;                           \
                                                                       \
private:                                                               \
    friend struct ::Svga::detail::Access;                              \
    struct Fields;                                                     \
    uint8_t* WriteCachedTo(uint8_t* target, ::Svga::OutputBuffer* stream) const; \
    void ReadNestedFrom(::Svga::CodedInputStream& input, ::Svga::detail::ChildArena& arena); \
    std::unique_ptr<::Svga::UnknownFieldSet> unknownFields_;           \
    /* The size the last CalculateSize found, for writing; relaxed   */ \
    /* atomics, so that threads writing one message at once do not   */ \
    /* race. Leaves keep theirs too: a transform sized twice per     */ \
    /* write cost more than the four bytes.                          */ \
    mutable std::atomic<int32_t> cachedSize_ { 0 }

// In the class's source file, where `T` names the class unqualified.
#define SVGA_DEFINE_MESSAGE_OPERATIONS(T)                                                  \
    const ::Svga::MessageParser<T>& T::Parser() {                                          \
        static const ::Svga::MessageParser<T> parser([] { return std::make_shared<T>(); }); \
        return parser;                                                                     \
    }                                                                                      \
    T::T() = default;                                                                      \
    T::T(const T& other) : ::Svga::IMessageOf<T>() { Fields::Ops::Copy(*this, other); }   \
    bool T::Equals(const ::Svga::IMessage* other) const {                                  \
        const auto* same = dynamic_cast<const T*>(other);                                  \
        return same != nullptr && Equals(same);                                            \
    }                                                                                      \
    bool T::Equals(const T* other) const { return other != nullptr && Fields::Ops::Equal(*this, *other); } \
    int32_t T::GetHashCode() const { return Fields::Ops::Hash(*this); }                   \
    std::string T::ToString() const { return ::Svga::detail::ToJson(Descriptor(), *this); } \
    void T::MergeFrom(::Svga::CodedInputStream& input) {                                   \
        ::Svga::detail::ChildArena arena;                                                  \
        Fields::Ops::Read(*this, input, arena);                                            \
    }                                                                                      \
    void T::ReadNestedFrom(::Svga::CodedInputStream& input, ::Svga::detail::ChildArena& arena) { \
        Fields::Ops::ReadNested(*this, input, arena);                                      \
    }                                                                                      \
    void T::WriteTo(::Svga::CodedOutputStream& output) const {                             \
        CalculateSize();                                                                   \
        output.SetCur(Fields::Ops::Write(*this, output.Cur(), output.EpsCopy()));         \
    }                                                                                      \
    uint8_t* T::WriteCachedTo(uint8_t* target, ::Svga::OutputBuffer* stream) const {       \
        return Fields::Ops::Write(*this, target, stream);                                  \
    }                                                                                      \
    int32_t T::CalculateSize() const {                                                     \
        const int32_t size = Fields::Ops::Size(*this);                                     \
        ::Svga::detail::Access::KeepSize(*this, size);                                     \
        return size;                                                                       \
    }                                                                                      \
    const ::Svga::MessageDescriptor* T::GetDescriptor() const { return Descriptor(); }     \
    std::shared_ptr<T> T::Clone() const { return std::make_shared<T>(*this); }             \
    void T::MergeFrom(const T* other) {                                                    \
        if (other != nullptr) Fields::Ops::Merge(*this, *other);                           \
    }
