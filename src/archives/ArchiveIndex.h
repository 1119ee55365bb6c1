#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Velmora {

class ArchiveIndex;

// One of the sets an archive's index hands out: the full names, the full
// names with the directory keys, or the bare names under one key. It holds
// no names of its own but reads them from the index, which keeps each full
// name once; it lives as long as the index and never changes once the index
// is built.
class NameSet {
public:
    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = std::string_view;

        std::string_view operator*() const;
        Iterator& operator++();
        Iterator operator++(int) {
            Iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const Iterator& other) const { return at_ == other.at_; }

    private:
        friend class NameSet;
        Iterator(const NameSet* set, uint32_t at) : set_(set), at_(at) {}
        const NameSet* set_;
        uint32_t at_;
    };

    Iterator begin() const;
    Iterator end() const;
    size_t size() const;
    bool empty() const { return size() == 0; }
    bool contains(std::string_view name) const;

private:
    friend class ArchiveIndex;
    enum class Kind : uint8_t { Nothing, Files, FilesAndKeys, Folder };
    NameSet() = default;
    NameSet(const ArchiveIndex* index, Kind kind, uint32_t folder) : index_(index), kind_(kind), folder_(folder) {}
    uint32_t skipToName(uint32_t at) const;

    const ArchiveIndex* index_ = nullptr;
    Kind kind_ = Kind::Nothing;
    uint32_t folder_ = 0;
};

// The path index of an archive: which full names and directory keys exist,
// the full name behind each bare name, and the bare names under each key.
// Every full name is held once, in one block of text; keys are the front of
// a full name wherever they can be, and the lookups are open tables of
// positions, so the index takes about as much memory as the zip directory
// it is read from. Not safe to change while another thread reads it; its
// owner builds it once, under its lock, before handing out any set.
class ArchiveIndex {
public:
    ArchiveIndex();
    ArchiveIndex(const ArchiveIndex&) = delete;
    ArchiveIndex& operator=(const ArchiveIndex&) = delete;

    // Room for that many files and name bytes, so a directory indexes without
    // growing. Only before the first Add: a later one must not move the sets.
    void Reserve(size_t files, size_t nameBytes);
    // Indexes one file under its full name, bare name and directory key.
    // Of several files with the same bare name the last added wins; a full
    // name already held changes only that.
    void Add(std::string_view full, std::string_view name, std::string_view key);

    // Whether the index holds `path` as a full name or directory key.
    bool HasPathOrKey(std::string_view path) const;
    // The full name of the last file added with that bare name.
    std::optional<std::string_view> FullNameOf(std::string_view name) const;
    const NameSet& Files() const { return filesSet_; }
    const NameSet& FilesAndKeys() const { return filesAndKeysSet_; }
    // The bare names directly under a directory key; an empty set when the
    // key is unknown.
    const NameSet& FilesUnder(std::string_view key) const;

    // The heap bytes the index holds, its reserve included.
    size_t Bytes() const;

private:
    friend class NameSet;
    static constexpr uint32_t kNone = UINT32_MAX;

    struct File {
        uint32_t offset;  // of the full name in `text_`
        uint32_t length;
        uint32_t nameLength;  // the bare name is the full name's tail
        uint32_t folder;
        uint32_t nextInFolder;  // kNone at the end of a folder's list, or when not listed
    };
    struct Folder {
        uint32_t offset;  // of the key in `text_`
        uint32_t length;
        uint32_t first;  // the first file listed under the key, or kNone
        uint32_t count;
        bool alsoFile;  // a full name too, so the combined set counts it once
    };
    // An open table of positions (plus one; zero is a free slot), probed in
    // order from the hash, kept at most two thirds full.
    struct Table {
        std::vector<uint32_t> slots;
        uint32_t used = 0;
    };

    std::string_view fullName(uint32_t file) const { return {text_.data() + files_[file].offset, files_[file].length}; }
    std::string_view bareName(uint32_t file) const {
        const File& f = files_[file];
        return {text_.data() + f.offset + f.length - f.nameLength, f.nameLength};
    }
    std::string_view key(uint32_t folder) const {
        return {text_.data() + folders_[folder].offset, folders_[folder].length};
    }
    uint32_t findFile(std::string_view full) const;
    uint32_t findFolder(std::string_view key) const;
    uint32_t findNamed(std::string_view name) const;
    uint32_t findListed(uint32_t folder, std::string_view name) const;
    uint32_t addText(std::string_view text);

    size_t listedHash(uint32_t folder, std::string_view name) const;
    template <typename Matches>
    static size_t probe(const Table& table, size_t hash, Matches matches);
    template <typename HashOf>
    static void insert(Table& table, size_t hash, uint32_t value, HashOf hashOf);
    static void prepare(Table& table, size_t items);

    std::string text_;
    std::vector<File> files_;
    std::vector<Folder> folders_;
    std::vector<NameSet> folderSets_;
    Table byFull_;    // files by full name
    Table byKey_;     // folders by key
    Table byName_;    // the last file of each bare name
    Table byListed_;  // the files listed in a folder, by folder and bare name
    uint32_t keysAlsoFiles_ = 0;
    NameSet filesSet_;
    NameSet filesAndKeysSet_;
};

}  // namespace Velmora
