#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Velmora {

// How much memory downloaded content may make the process take. A resource
// names its own sizes (a zip directory its entries' sizes, a picture header
// its dimensions, an animation its sprites and frames); each is checked here
// before the memory is taken, so a few kilobytes cannot claim gigabytes.
//
// One set holds for the whole process. A host or a game sets it once before
// start-up, or whenever it likes: a read that has begun keeps the limits it
// started with. The defaults suit a phone.
struct ResourceLimits {
    // The largest entry an archive or the layered lookup reads whole: every
    // updatable module, metadata file and resource, compressed or not.
    uint64_t largestEntryBytes = uint64_t{128} << 20;
    // The largest inflated content of one animation file.
    uint64_t largestMovieBytes = uint64_t{64} << 20;
    // The decoded pixels of all pictures of one animation together (4 bytes
    // each): 4096 x 4096.
    uint64_t moviePixels = uint64_t{1} << 24;
    // The pictures of one animation: each becomes a texture and a sprite,
    // even one that does not decode.
    uint64_t moviePictures = 4096;
    // The sprite entries of one animation.
    uint64_t movieSprites = 4096;
    // The frame records of one animation, over all its sprite entries.
    uint64_t movieFrames = uint64_t{1} << 18;
    // Every record of one animation that its parse keeps one by one: the
    // elements of its lists at any depth (pictures, sprite entries, frame
    // records, shapes, audio entries) and its unknown fields. Each can take
    // two bytes in the file and a hundred or more in memory.
    uint64_t movieRecords = uint64_t{1} << 19;
    // The entries of one zip's central directory, folders included, as its
    // end record states them: each costs the zip reader and the index a
    // record, a few hundred bytes, for its 46 bytes in the file.
    uint64_t zipEntries = uint64_t{1} << 18;
    // The bytes of one zip's central directory past the fixed 46 of each
    // record, as its end record states them: the entries' names, with the
    // extra fields and comments stored beside them. Only this bounds the
    // names before the directory is read.
    uint64_t zipNameBytes = uint64_t{32} << 20;

    static ResourceLimits Current();
    static void Set(const ResourceLimits& limits);

    // Raises the invalid-data error when `claimed` is more than `limit`:
    // "<what> claims <claimed> <unit>, more than the limit <limitName> of <limit>."
    static void Check(uint64_t claimed, uint64_t limit, std::string_view limitName, const std::string& what,
                      std::string_view unit = "bytes");
};

}  // namespace Velmora
