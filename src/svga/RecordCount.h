#pragma once

#include <cstdint>
#include <span>

namespace Svga {

// What parsing an animation's content would build, counted from its wire form
// alone and quickly enough to come before every parse: a record takes two
// bytes of content and a hundred or more as an object, so the counts are what
// the resource limits hold a movie to.
struct RecordCount {
    uint64_t pictures = 0;  // entries of the movie's picture map
    uint64_t sprites = 0;  // sprite entries of the movie
    uint64_t frames = 0;   // frame records, over all sprite entries
    // Everything the parse keeps one by one: every list element at any depth
    // (pictures, sprite entries, frame records, shapes, audio entries) and
    // every unknown field, those inside unknown groups included.
    uint64_t records = 0;

    // The counts of `content` read as a movie. Content the parser would
    // refuse is counted up to where it stops making sense: the parser builds
    // no more than that before it fails.
    static RecordCount Of(std::span<const uint8_t> content);
};

}  // namespace Svga
