// Any bytes given to the movie parser either raise InvalidDataError or give a
// movie whose written bytes have its computed size and read back to a movie
// that writes the same bytes again. The record count that the player takes
// before parsing agrees with what the parse built.

#include <cstdlib>
#include <string>

#include <google/protobuf/io/zero_copy_stream_impl_lite.h>

#include "svga/RecordCount.h"
#include "svga/Svga.h"

namespace {

std::string Write(const Svga::MovieEntity& movie) {
    std::string bytes;
    {
        google::protobuf::io::StringOutputStream stream(&bytes);
        google::protobuf::io::CodedOutputStream output(&stream);
        movie.WriteTo(output);
    }
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::shared_ptr<Svga::MovieEntity> movie;
    try {
        movie = Svga::MovieEntity::Parser().ParseFrom(data, size);
    } catch (const InvalidDataError&) {
        return 0;
    }
    const auto counts = Svga::RecordCount::Of({data, size});
    uint64_t frames = 0;
    for (const auto& sprite : movie->Sprites()) frames += static_cast<uint64_t>(sprite->Frames().Count());
    const auto sprites = static_cast<uint64_t>(movie->Sprites().Count());
    if (counts.sprites != sprites || counts.frames != frames) std::abort();
    // Repeated keys make one picture: the count takes each entry.
    if (counts.pictures < static_cast<uint64_t>(movie->Images().Count())) std::abort();
    if (counts.records < sprites + frames + static_cast<uint64_t>(movie->Audios().Count())) std::abort();
    const std::string bytes = Write(*movie);
    if (static_cast<size_t>(movie->CalculateSize()) != bytes.size()) std::abort();
    const auto again = Svga::MovieEntity::Parser().ParseFrom(bytes);
    if (Write(*again) != bytes) std::abort();
    const auto clone = movie->Clone();
    if (!clone->Equals(movie.get()) || clone->GetHashCode() != movie->GetHashCode()) std::abort();
    (void)movie->ToString();
    return 0;
}
