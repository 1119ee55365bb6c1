#include "archives/ArchiveIndex.h"

#include <algorithm>
#include <bit>
#include <functional>

#include "platform/base/Errors.h"

namespace Velmora {
namespace {

size_t hashOf(std::string_view text) { return std::hash<std::string_view>{}(text); }

}  // namespace

std::string_view NameSet::Iterator::operator*() const {
    const ArchiveIndex& index = *set_->index_;
    switch (set_->kind_) {
        case Kind::Folder:
            return index.bareName(at_);
        case Kind::FilesAndKeys:
            if (at_ >= index.files_.size()) return index.key(at_ - static_cast<uint32_t>(index.files_.size()));
            return index.fullName(at_);
        default:
            return index.fullName(at_);
    }
}

NameSet::Iterator& NameSet::Iterator::operator++() {
    if (set_->kind_ == Kind::Folder) {
        at_ = set_->index_->files_[at_].nextInFolder;
    } else {
        at_ = set_->skipToName(at_ + 1);
    }
    return *this;
}

// The first place from `at` on that names something: the combined set
// passes over the keys that are full names too, which it lists as files.
uint32_t NameSet::skipToName(uint32_t at) const {
    if (kind_ != Kind::FilesAndKeys) return at;
    const auto files = static_cast<uint32_t>(index_->files_.size());
    const auto all = files + static_cast<uint32_t>(index_->folders_.size());
    while (at >= files && at < all && index_->folders_[at - files].alsoFile) ++at;
    return at;
}

NameSet::Iterator NameSet::begin() const {
    switch (kind_) {
        case Kind::Nothing:
            return {this, 0};
        case Kind::Folder:
            return {this, index_->folders_[folder_].first};
        default:
            return {this, skipToName(0)};
    }
}

NameSet::Iterator NameSet::end() const {
    switch (kind_) {
        case Kind::Nothing:
            return {this, 0};
        case Kind::Folder:
            return {this, ArchiveIndex::kNone};
        case Kind::Files:
            return {this, static_cast<uint32_t>(index_->files_.size())};
        default:
            return {this, static_cast<uint32_t>(index_->files_.size() + index_->folders_.size())};
    }
}

size_t NameSet::size() const {
    switch (kind_) {
        case Kind::Nothing:
            return 0;
        case Kind::Folder:
            return index_->folders_[folder_].count;
        case Kind::Files:
            return index_->files_.size();
        default:
            return index_->files_.size() + index_->folders_.size() - index_->keysAlsoFiles_;
    }
}

bool NameSet::contains(std::string_view name) const {
    switch (kind_) {
        case Kind::Nothing:
            return false;
        case Kind::Folder:
            return index_->findListed(folder_, name) != ArchiveIndex::kNone;
        case Kind::Files:
            return index_->findFile(name) != ArchiveIndex::kNone;
        default:
            return index_->HasPathOrKey(name);
    }
}

ArchiveIndex::ArchiveIndex()
    : filesSet_(this, NameSet::Kind::Files, 0), filesAndKeysSet_(this, NameSet::Kind::FilesAndKeys, 0) {}

void ArchiveIndex::prepare(Table& table, size_t items) {
    table.slots.assign(std::bit_ceil(std::max<size_t>(8, items + items / 2 + 1)), 0);
    table.used = 0;
}

template <typename Matches>
size_t ArchiveIndex::probe(const Table& table, size_t hash, Matches matches) {
    const size_t mask = table.slots.size() - 1;
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
        const uint32_t value = table.slots[at];
        if (value == 0 || matches(value - 1)) return at;
    }
}

template <typename HashOf>
void ArchiveIndex::insert(Table& table, size_t hash, uint32_t value, HashOf hashOf) {
    if ((static_cast<size_t>(table.used) + 1) * 3 > table.slots.size() * 2) {
        Table grown;
        prepare(grown, table.slots.size());
        for (const uint32_t held : table.slots) {
            if (held != 0) insert(grown, hashOf(held - 1), held - 1, hashOf);
        }
        table = std::move(grown);
    }
    const size_t at = probe(table, hash, [](uint32_t) { return false; });
    table.slots[at] = value + 1;
    ++table.used;
}

void ArchiveIndex::Reserve(size_t files, size_t nameBytes) {
    if (!files_.empty()) return;
    text_.reserve(nameBytes);
    files_.reserve(files);
    prepare(byFull_, files);
    prepare(byName_, files);
    prepare(byListed_, files);
}

uint32_t ArchiveIndex::findFile(std::string_view full) const {
    if (byFull_.slots.empty()) return kNone;
    const uint32_t value = byFull_.slots[probe(byFull_, hashOf(full), [&](uint32_t file) { return fullName(file) == full; })];
    return value - 1;
}

uint32_t ArchiveIndex::findFolder(std::string_view folderKey) const {
    if (byKey_.slots.empty()) return kNone;
    const uint32_t value =
        byKey_.slots[probe(byKey_, hashOf(folderKey), [&](uint32_t folder) { return key(folder) == folderKey; })];
    return value - 1;
}

uint32_t ArchiveIndex::findNamed(std::string_view name) const {
    if (byName_.slots.empty()) return kNone;
    const uint32_t value = byName_.slots[probe(byName_, hashOf(name), [&](uint32_t file) { return bareName(file) == name; })];
    return value - 1;
}

size_t ArchiveIndex::listedHash(uint32_t folder, std::string_view name) const {
    return hashOf(name) ^ (static_cast<size_t>(folder) * 0x9e3779b97f4a7c15u);
}

uint32_t ArchiveIndex::findListed(uint32_t folder, std::string_view name) const {
    if (byListed_.slots.empty()) return kNone;
    const uint32_t value = byListed_.slots[probe(byListed_, listedHash(folder, name), [&](uint32_t file) {
        return files_[file].folder == folder && bareName(file) == name;
    })];
    return value - 1;
}

// Positions are 32 bits: past 4 GiB of names, or as many files, the index
// refuses rather than wraps. The resource limits keep a zip far below that.
uint32_t ArchiveIndex::addText(std::string_view text) {
    if (text.size() > UINT32_MAX - text_.size()) throw InvalidDataError("The archive's names are too many to index.");
    const auto offset = static_cast<uint32_t>(text_.size());
    text_.append(text);
    return offset;
}

void ArchiveIndex::Add(std::string_view full, std::string_view name, std::string_view folderKey) {
    uint32_t file = findFile(full);
    if (file == kNone) {
        if (files_.size() >= kNone - 1) throw InvalidDataError("The archive's names are too many to index.");
        const uint32_t offset = addText(full);
        file = static_cast<uint32_t>(files_.size());
        files_.push_back({offset, static_cast<uint32_t>(full.size()), static_cast<uint32_t>(name.size()), kNone, kNone});
        insert(byFull_, hashOf(full), file, [this](uint32_t held) { return hashOf(fullName(held)); });

        uint32_t folder = findFolder(folderKey);
        if (folder == kNone) {
            // Usually the key is the front of the full name and costs nothing.
            const uint32_t keyOffset = full.starts_with(folderKey) ? offset : addText(folderKey);
            folder = static_cast<uint32_t>(folders_.size());
            folders_.push_back({keyOffset, static_cast<uint32_t>(folderKey.size()), kNone, 0, false});
            folderSets_.push_back(NameSet(this, NameSet::Kind::Folder, folder));
            insert(byKey_, hashOf(folderKey), folder, [this](uint32_t held) { return hashOf(key(held)); });
            if (findFile(folderKey) != kNone) {
                folders_[folder].alsoFile = true;
                ++keysAlsoFiles_;
            }
        }
        files_[file].folder = folder;
        if (const uint32_t same = findFolder(full); same != kNone && !folders_[same].alsoFile) {
            folders_[same].alsoFile = true;
            ++keysAlsoFiles_;
        }
        if (findListed(folder, name) == kNone) {
            files_[file].nextInFolder = folders_[folder].first;
            folders_[folder].first = file;
            ++folders_[folder].count;
            insert(byListed_, listedHash(folder, name), file, [this](uint32_t held) {
                return listedHash(files_[held].folder, bareName(held));
            });
        }
    }
    // The last file of a bare name wins.
    if (!byName_.slots.empty()) {
        const size_t at = probe(byName_, hashOf(name), [&](uint32_t held) { return bareName(held) == name; });
        if (byName_.slots[at] != 0) {
            byName_.slots[at] = file + 1;
            return;
        }
    }
    insert(byName_, hashOf(name), file, [this](uint32_t held) { return hashOf(bareName(held)); });
}

bool ArchiveIndex::HasPathOrKey(std::string_view path) const {
    return findFile(path) != kNone || findFolder(path) != kNone;
}

std::optional<std::string_view> ArchiveIndex::FullNameOf(std::string_view name) const {
    const uint32_t file = findNamed(name);
    if (file == kNone) return std::nullopt;
    return fullName(file);
}

const NameSet& ArchiveIndex::FilesUnder(std::string_view folderKey) const {
    static const NameSet nothing;
    const uint32_t folder = findFolder(folderKey);
    return folder == kNone ? nothing : folderSets_[folder];
}

size_t ArchiveIndex::Bytes() const {
    size_t slots = 0;
    for (const Table* table : {&byFull_, &byKey_, &byName_, &byListed_}) slots += table->slots.capacity();
    return text_.capacity() + files_.capacity() * sizeof(File) + folders_.capacity() * sizeof(Folder) +
           folderSets_.capacity() * sizeof(NameSet) + slots * sizeof(uint32_t);
}

}  // namespace Velmora
