/*
 * Implements the parts of the message operations that do not depend on the message class: the
 * ordered map, UTF-8 repair, the chunked memory for child messages, unknown fields, map entries on
 * the wire and JSON output. The field rules in the header call these functions while they walk a
 * message. Reading reports bad data through ThrowMalformed, and each pair of equality and hash
 * functions follows the same ordering rule, so equal content hashes alike. Sizes must agree byte
 * for byte with what the writers emit, because lengths are written ahead of their bodies.
 */
#include "svga/MessageRuntime.h"

#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <google/protobuf/util/json_util.h>

#include <algorithm>
#include <cstddef>
#include <new>

namespace Svga {

// Returns a shared pointer by value, so the bytes stay alive even if the entry is later replaced
// or removed.
ByteString MapField::Find(std::string_view key) const {
    const auto found = index_.find(key);
    return found == index_.end() ? ByteString{} : entries_[found->second].second;
}

// The reference points into the entry list, so adding or removing entries can invalidate it; copy
// the pointer to keep the bytes.
const ByteString& MapField::operator[](std::string_view key) const {
    const auto found = index_.find(key);
    if (found == index_.end()) {
        throw KeyNotFoundError("The given key '" + std::string(key) + "' was not present in the dictionary.");
    }
    return entries_[found->second].second;
}

void MapField::Set(std::string key, ByteString value) {
    if (!value) throw NullArgumentError("value");
    // The key is repaired before the lookup, so distinct broken keys can meet: the single bytes FF
    // and FE both become U+FFFD, and the later value replaces the earlier one.
    detail::MakeValidUtf8(key);
    const auto found = index_.find(key);
    if (found != index_.end()) {
        entries_[found->second].second = std::move(value);
        return;
    }
    // The index takes its own copy of the key and the position the entry is about to get, so this
    // must run before the key is moved into the list.
    index_.emplace(key, entries_.size());
    entries_.emplace_back(std::move(key), std::move(value));
}

void MapField::Add(std::string key, ByteString value) {
    if (!value) throw NullArgumentError("value");
    detail::MakeValidUtf8(key);
    if (ContainsKey(key)) throw InvalidArgumentError("key", "Key already exists in map");
    index_.emplace(key, entries_.size());
    entries_.emplace_back(std::move(key), std::move(value));
}

void MapField::Add(const MapField& other) {
    // Adding a map to itself would append to the list being iterated. Every key would be a
    // duplicate anyway, so a map with entries fails as any duplicate does and an empty one is left
    // as it is.
    if (&other == this) {
        if (!entries_.empty()) throw InvalidArgumentError("key", "Key already exists in map");
        return;
    }
    for (const auto& [key, value] : other.entries_) Add(key, value);
}

bool MapField::Remove(std::string_view key) {
    const auto found = index_.find(key);
    if (found == index_.end()) return false;
    const size_t at = found->second;
    index_.erase(found);
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(at));
    // Entries behind the removed one move up by one, so their stored positions must follow.
    // Removing position 1 of 0, 1, 2 turns the 2 into a 1. This makes removal linear in the size
    // of the map.
    for (auto& [name, position] : index_) {
        if (position > at) --position;
    }
    return true;
}

void MapField::Clear() {
    entries_.clear();
    index_.clear();
}

namespace detail {

// The text lands in the middle of a sentence and a full stop is appended, so callers pass a
// fragment without one.
void ThrowMalformed(const char* what) {
    throw InvalidDataError(std::string("Protocol message is malformed: ") + what + ".");
}

namespace {

// The length of the well-formed UTF-8 sequence at `at`, or 0 when the bytes
// there are not one (overlong forms, surrogates and values past U+10FFFF
// included).
size_t Utf8SequenceLength(const unsigned char* at, size_t left) {
    const unsigned char lead = at[0];
    size_t length;
    // Only the second byte has a range that depends on the lead byte. For E0 80 80, the lead
    // raises the lower bound to A0, so 80 fails and the overlong form is refused.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // The length test comes first, so a sequence cut off by the end of the text is refused without
    // reading past it.
    if (left < length || at[1] < low || at[1] > high) return 0;
    for (size_t i = 2; i < length; ++i) {
        if (at[i] < 0x80 || at[i] > 0xBF) return 0;
    }
    return length;
}

}  // namespace

void MakeValidUtf8(std::string& text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const size_t size = text.size();
    size_t i = 0;
    while (i < size && bytes[i] < 0x80) ++i;
    // Pure ASCII text, empty text included, is left untouched and nothing is allocated.
    if (i == size) return;
    std::string valid(text, 0, i);
    while (i < size) {
        if (bytes[i] < 0x80) {
            valid.push_back(static_cast<char>(bytes[i]));
            ++i;
            continue;
        }
        const size_t length = Utf8SequenceLength(bytes + i, size - i);
        if (length == 0) {
            // Each rejected byte gives its own replacement and scanning resumes at the next byte.
            // E2 82 41 becomes two U+FFFD followed by the letter A, so a valid character after a
            // broken sequence is never swallowed.
            valid += "\xEF\xBF\xBD";
            ++i;
        } else {
            valid.append(text, i, length);
            i += length;
        }
    }
    text = std::move(valid);
}

namespace {

// A small read (one message with a child or two) takes little memory; a
// movie's chunks grow to the largest size and stay there.
constexpr size_t FirstChunkSize = 1024;
// Caps the growth by doubling, not a single request: a larger allocation still gets a chunk that
// fits it.
constexpr size_t LargestChunkSize = size_t{1} << 20;

// Rounds up to the next multiple of `align`, which must be a power of two. From 0x1009 with align
// 8, the masked negation is 7, giving 0x1010.
unsigned char* Aligned(unsigned char* at, size_t align) {
    return at + ((0 - reinterpret_cast<uintptr_t>(at)) & (align - 1));
}

}  // namespace

// Builds the block inside its own first chunk: the chunk link, then this header, then room for
// children. The block therefore must not be deleted directly; Free releases it together with that
// chunk.
ChildBlock* ChildBlock::Create() {
    static_assert(alignof(ChildBlock) <= alignof(std::max_align_t));
    auto* raw = static_cast<unsigned char*>(::operator new(FirstChunkSize));
    auto* first = new (raw) Chunk{nullptr};
    unsigned char* header = Aligned(raw + sizeof(Chunk), alignof(ChildBlock));
    auto* block = new (header) ChildBlock(header + sizeof(ChildBlock), raw + FirstChunkSize, first);
    block->nextChunkSize_ = FirstChunkSize * 2;
    return block;
}

void* ChildBlock::AllocateInNewChunk(size_t size, size_t align) {
    // The test below counts a full `align` as padding, so the aligned object fits wherever the
    // link ends. What was left of the previous chunk is not used again.
    size_t chunkSize = nextChunkSize_;
    while (chunkSize < sizeof(Chunk) + size + align) chunkSize *= 2;
    auto* raw = static_cast<unsigned char*>(::operator new(chunkSize));
    // New chunks go to the front, which keeps the one holding the header last, as Free requires.
    chunks_ = new (raw) Chunk{chunks_};
    end_ = raw + chunkSize;
    nextChunkSize_ = std::min(chunkSize * 2, LargestChunkSize);
    return Aligned(raw + sizeof(Chunk), align);
}

void ChildBlock::EndRead() noexcept {
    const size_t change = allocated_ - ReadingHold;  // modulo 2^64: the children made, less the hold
    // fetch_add returns the old count, so the change is added again to get the new one. With 5
    // children made and 2 released during the read, the count goes from hold - 2 to 3. Zero means
    // no child survived the read, and the block must go now because no later release will free it.
    if (users_.fetch_add(change, std::memory_order_acq_rel) + change == 0) Free();
}

void ChildBlock::Free() noexcept {
    Chunk* chunk = chunks_;
    while (chunk->next != nullptr) {
        // The link lies inside the chunk, so it is read before the chunk is deleted.
        Chunk* next = chunk->next;
        ::operator delete(chunk);
        chunk = next;
    }
    // The oldest chunk holds this header.
    this->~ChildBlock();
    ::operator delete(chunk);
}

void ReadUnknownField(CodedInputStream& input, uint32_t tag, std::unique_ptr<UnknownFieldSet>& unknown) {
    if ((tag >> 3) == 0) ThrowMalformed("a tag has field number 0");
    // The set must exist before the skip, since SkipField stores the field it passes over in it.
    if (!unknown) unknown = std::make_unique<UnknownFieldSet>();
    if (!google::protobuf::internal::WireFormat::SkipField(&input, tag, unknown.get())) {
        ThrowMalformed("an unknown field is truncated, nests too deep or has an unmatched group");
    }
}

namespace {

using google::protobuf::UnknownField;

// Unknown fields compare as a set of field numbers, each with its values in
// the order they arrived; which number came first does not matter.
std::vector<const UnknownField*> Canonical(const UnknownFieldSet& set) {
    std::vector<const UnknownField*> fields;
    fields.reserve(static_cast<size_t>(set.field_count()));
    for (int i = 0; i < set.field_count(); ++i) fields.push_back(&set.field(i));
    // Sorting by number and then type, stably, keeps arrival order only among values of the same
    // number and type. Fields arriving as 7, 5, 7 compare as 5, 7, 7. The pointers refer into the
    // set, so it must not change while they are used.
    std::stable_sort(fields.begin(), fields.end(), [](const UnknownField* a, const UnknownField* b) {
        return a->number() != b->number() ? a->number() < b->number() : a->type() < b->type();
    });
    return fields;
}

// Declared ahead because groups hold whole sets, so the two comparisons call each other.
bool SetsEqual(const UnknownFieldSet& a, const UnknownFieldSet& b);

bool FieldsEqual(const UnknownField& a, const UnknownField& b) {
    if (a.number() != b.number() || a.type() != b.type()) return false;
    switch (a.type()) {
    case UnknownField::TYPE_VARINT:
        return a.varint() == b.varint();
    case UnknownField::TYPE_FIXED32:
        return a.fixed32() == b.fixed32();
    case UnknownField::TYPE_FIXED64:
        return a.fixed64() == b.fixed64();
    case UnknownField::TYPE_LENGTH_DELIMITED:
        return a.length_delimited() == b.length_delimited();
    case UnknownField::TYPE_GROUP:
        return SetsEqual(a.group(), b.group());
    }
    return false;
}

bool SetsEqual(const UnknownFieldSet& a, const UnknownFieldSet& b) {
    if (a.field_count() != b.field_count()) return false;
    const auto x = Canonical(a);
    const auto y = Canonical(b);
    for (size_t i = 0; i < x.size(); ++i) {
        if (!FieldsEqual(*x[i], *y[i])) return false;
    }
    return true;
}

int32_t FieldHash(const UnknownField& field) {
    int32_t hash = CombineHash(field.number(), static_cast<int32_t>(field.type()));
    switch (field.type()) {
    case UnknownField::TYPE_VARINT:
        // Folds the high half into the low one, so that the upper 32 bits also affect the hash.
        return CombineHash(hash, static_cast<int32_t>(field.varint() ^ (field.varint() >> 32)));
    case UnknownField::TYPE_FIXED32:
        return CombineHash(hash, static_cast<int32_t>(field.fixed32()));
    case UnknownField::TYPE_FIXED64:
        return CombineHash(hash, static_cast<int32_t>(field.fixed64() ^ (field.fixed64() >> 32)));
    case UnknownField::TYPE_LENGTH_DELIMITED:
        return CombineHash(hash, TextHash(field.length_delimited()));
    case UnknownField::TYPE_GROUP:
        return CombineHash(hash, UnknownFieldsHash(field.group()));
    }
    return hash;
}

}  // namespace

bool UnknownFieldsEqual(const UnknownFieldSet* a, const UnknownFieldSet* b) {
    // Null equals only null: a set that exists but is empty differs from one never made.
    if (a == nullptr || b == nullptr) return a == b;
    return SetsEqual(*a, *b);
}

int32_t UnknownFieldsHash(const UnknownFieldSet& set) {
    int32_t hash = 7;
    for (const UnknownField* field : Canonical(set)) hash = CombineHash(hash, FieldHash(*field));
    return hash;
}

int32_t TextHash(std::string_view text) {
    uint32_t hash = 2166136261u;
    // The cast keeps the hash the same whether plain char is signed or not, and the unsigned
    // arithmetic wraps without undefined behaviour.
    for (const char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    return static_cast<int32_t>(hash);
}

int32_t BytesHash(const std::vector<uint8_t>& bytes) {
    return TextHash(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

namespace {

// Bytes already in memory are copied from there; otherwise the stream reads
// them, which never makes room for more than the data holds, so a forged
// length cannot make a huge block.
void ReadBytes(CodedInputStream& in, int length, std::vector<uint8_t>& value) {
    const void* data = nullptr;
    int available = 0;
    in.GetDirectBufferPointerInline(&data, &available);
    if (length >= 0 && available >= length) {
        const auto* bytes = static_cast<const uint8_t*>(data);
        value.assign(bytes, bytes + length);
        // Looking at the buffer does not consume it, so the stream must be moved past the copied
        // bytes.
        in.Skip(length);
        return;
    }
    std::string read;
    if (!in.ReadString(&read, length)) ThrowMalformed("bytes run past the end of the data");
    value.assign(read.begin(), read.end());
}

}  // namespace

// A missing key or value is left empty rather than null, so Set accepts the entry. A field
// repeated within the entry keeps its last occurrence, and a repeated key replaces the earlier
// value in the map.
void ReadMapEntry(CodedInputStream& input, MapField& map) {
    struct Entry {
        std::string key;
        std::vector<uint8_t> value;
        void MergeFrom(CodedInputStream& in) {
            while (true) {
                const uint32_t tag = in.ReadTag();
                if (tag == 0) {
                    if (!in.ConsumedEntireMessage()) ThrowMalformed("a tag has field number 0 or is malformed");
                    return;
                }
                if (tag == 0x0a || tag == 0x12) {
                    int length = 0;
                    if (!in.ReadVarintSizeAsInt(&length)) ThrowMalformed("a length is malformed");
                    if (tag == 0x0a) {
                        if (!in.ReadString(&key, length)) ThrowMalformed("a text runs past the end of the data");
                        MakeValidUtf8(key);
                    } else {
                        ReadBytes(in, length, value);
                    }
                } else if ((tag & 7u) == 4u) {
                    // An end-group tag has no group to close here; ReadDelimited then raises,
                    // because the body did not finish at its limit.
                    return;
                } else {
                    // An entry has nowhere to keep fields it does not know.
                    std::unique_ptr<UnknownFieldSet> dropped;
                    ReadUnknownField(in, tag, dropped);
                }
            }
        }
    } entry;
    const int length = ReadLength(input);
    ReadDelimited(input, length, [&] { entry.MergeFrom(input); });
    map.Set(std::move(entry.key), std::make_shared<const std::vector<uint8_t>>(std::move(entry.value)));
}

namespace {

// Must leave out the same empty parts as WriteMapEntries. Key "ab" with a 3-byte value takes 1+1+2
// and 1+1+3, so 9 bytes; MapEntriesSize adds a tag and a length byte, making 11.
int32_t EntrySize(const MapField::Entry& entry) {
    const auto keyLength = static_cast<uint32_t>(entry.first.size());
    const auto valueLength = static_cast<uint32_t>(entry.second->size());
    int32_t size = 0;
    if (keyLength != 0) size += 1 + VarintSize(keyLength) + static_cast<int32_t>(keyLength);
    if (valueLength != 0) size += 1 + VarintSize(valueLength) + static_cast<int32_t>(valueLength);
    return size;
}

}  // namespace

uint8_t* WriteMapEntries(const MapField& map, uint32_t tag, uint8_t* target, OutputBuffer* stream) {
    for (const auto& entry : map) {
        const auto& [key, value] = entry;
        // The entry header is written even when key and value are both empty, as a tag with length
        // 0, so the entry survives a round trip.
        target = WriteTagAndLength(target, stream, tag, static_cast<uint32_t>(EntrySize(entry)));
        if (!key.empty()) {
            target = WriteTagAndLength(target, stream, 0x0a, static_cast<uint32_t>(key.size()));
            target = stream->WriteRaw(key.data(), static_cast<int>(key.size()), target);
        }
        if (!value->empty()) {
            target = WriteTagAndLength(target, stream, 0x12, static_cast<uint32_t>(value->size()));
            target = stream->WriteRaw(value->data(), static_cast<int>(value->size()), target);
        }
    }
    return target;
}

int32_t MapEntriesSize(const MapField& map) {
    int32_t size = 0;
    for (const auto& entry : map) {
        const int32_t entrySize = EntrySize(entry);
        size += 1 + VarintSize(static_cast<uint32_t>(entrySize)) + entrySize;
    }
    return size;
}

bool MapsEqual(const MapField& a, const MapField& b) {
    if (a.Count() != b.Count()) return false;
    for (const auto& [key, value] : a) {
        const ByteString other = b.Find(key);
        // Equal pointers mean one shared block, which spares comparing the bytes for cloned maps.
        // With equal counts and unique keys, looking up one side's keys is enough.
        if (!other || (other != value && *other != *value)) return false;
    }
    return true;
}

int32_t MapHash(const MapField& map) {
    // Order-free, as the equality is.
    uint32_t hash = 13;
    for (const auto& [key, value] : map) {
        // Key and value are combined before the sum, so swapping two values between keys normally
        // changes the result although the order of entries does not.
        hash += static_cast<uint32_t>(CombineHash(TextHash(key), BytesHash(*value)));
    }
    return static_cast<int32_t>(hash);
}

std::string ToJson(const MessageDescriptor* descriptor, const IMessage& message) {
    // The JSON mapping is libprotobuf's, applied to a dynamic copy of the
    // message made from its own bytes.
    static google::protobuf::DynamicMessageFactory factory;
    std::unique_ptr<google::protobuf::Message> copy(factory.GetPrototype(descriptor)->New());
    std::string bytes;
    {
        // The inner scope matters: destroying the coded stream flushes its buffer and trims
        // `bytes` to the written length, which must happen before parsing.
        google::protobuf::io::StringOutputStream stream(&bytes);
        CodedOutputStream output(&stream);
        message.WriteTo(output);
    }
    copy->ParsePartialFromString(bytes);
    google::protobuf::util::JsonPrintOptions options;
    options.preserve_proto_field_names = true;
    std::string json;
    // A failed conversion gives an empty object instead of an exception.
    if (!google::protobuf::util::MessageToJsonString(*copy, &json, options).ok()) return "{}";
    return json;
}

}  // namespace detail
}  // namespace Svga
