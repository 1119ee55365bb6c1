// Inflating an animation file: the player's one-call inflation against the
// stream read in 64 KiB pieces that loads used before, and against a single
// zlib call into a buffer grown as needed; prints how the times compare.

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/support/MedianTimes.h"
#include "bench/svga/LargeMovie.h"
#include "svga/ByteStream.h"
#include "svga/Svga.h"

namespace {

constexpr uint64_t kLargest = uint64_t{64} << 20;

// The large movie, deflated at zlib's default level.
const std::vector<uint8_t>& MovieFile() {
    static const std::vector<uint8_t> file = [] {
        const std::string& content = bench::LargeMovieContent();
        uLongf size = compressBound(static_cast<uLong>(content.size()));
        std::vector<uint8_t> out(size);
        compress2(out.data(), &size, reinterpret_cast<const Bytef*>(content.data()), static_cast<uLong>(content.size()),
                  Z_DEFAULT_COMPRESSION);
        out.resize(size);
        return out;
    }();
    return file;
}

size_t ContentSize() {
    static const size_t size = [] {
        Svga::MemoryByteStream source(MovieFile());
        source.Seek(2);
        return Svga::InflateWhole(source, kLargest).size();
    }();
    return size;
}

// How loads inflated before: the stream read into a buffer 64 KiB at a time.
void ChunkedStream(benchmark::State& state) {
    const auto& file = MovieFile();
    for (auto _ : state) {
        Svga::MemoryByteStream source(file);
        source.Seek(2);
        Svga::RawInflateStream inflater(source);
        std::vector<uint8_t> buffer;
        constexpr size_t kChunk = 64 * 1024;
        size_t used = 0;
        while (true) {
            buffer.resize(used + kChunk);
            const size_t got = inflater.Read(buffer.data() + used, kChunk);
            used += got;
            if (got == 0) break;
        }
        buffer.resize(used);
        buffer.shrink_to_fit();
        if (buffer.size() != ContentSize()) state.SkipWithError("wrong size");
        benchmark::DoNotOptimize(buffer.data());
    }
}

// One zlib call over the whole input into a buffer guessed from its size,
// doubled whenever it runs full.
void ZlibOneCall(benchmark::State& state) {
    const auto& file = MovieFile();
    for (auto _ : state) {
        z_stream zs{};
        inflateInit2(&zs, -MAX_WBITS);
        std::vector<uint8_t> out(std::max<size_t>(64 * 1024, (file.size() - 2) * 4));
        zs.next_in = const_cast<Bytef*>(file.data() + 2);
        zs.avail_in = static_cast<uInt>(file.size() - 2);
        size_t used = 0;
        for (;;) {
            zs.next_out = out.data() + used;
            zs.avail_out = static_cast<uInt>(std::min<size_t>(out.size() - used, UINT_MAX));
            const int result = inflate(&zs, Z_FINISH);
            used = static_cast<size_t>(zs.next_out - out.data());
            if (result == Z_STREAM_END) break;
            if (result != Z_OK && result != Z_BUF_ERROR) {
                state.SkipWithError("inflate failed");
                break;
            }
            out.resize(out.size() * 2);
        }
        inflateEnd(&zs);
        out.resize(used);
        if (out.size() != ContentSize()) state.SkipWithError("wrong size");
        benchmark::DoNotOptimize(out.data());
    }
}

// What the player does now.
void PlayerInflate(benchmark::State& state) {
    const auto& file = MovieFile();
    for (auto _ : state) {
        Svga::MemoryByteStream source(file);
        source.Seek(2);
        auto out = Svga::InflateWhole(source, kLargest);
        if (out.size() != ContentSize()) state.SkipWithError("wrong size");
        benchmark::DoNotOptimize(out.data());
    }
}

BENCHMARK(ChunkedStream)->Unit(benchmark::kMillisecond)->Repetitions(bench::kGoalRepetitions);
BENCHMARK(ZlibOneCall)->Unit(benchmark::kMillisecond)->Repetitions(bench::kGoalRepetitions);
BENCHMARK(PlayerInflate)->Unit(benchmark::kMillisecond)->Repetitions(bench::kGoalRepetitions);

}  // namespace

int main(int argc, char** argv) {
    // The file is made before the clock starts.
    MovieFile();
    const char* title = "inflating an animation file: the player's way against the earlier ones";
    return bench::RunThenReport(argc, argv, title, [](const bench::MedianTimes& times) {
        std::printf("movie file: %zu bytes, content %zu bytes\n", MovieFile().size(), ContentSize());
        const auto compare = [&](const char* way, const char* anchor, const std::string& goal) {
            const auto w = times.Nanoseconds(way, bench::MedianTimes::Clock::Wall);
            const auto a = times.Nanoseconds(anchor, bench::MedianTimes::Clock::Wall);
            if (!a || !w || *a <= 0 || *w <= 0) return;
            std::printf("%s%s\n", bench::Compare(way, *w, anchor, *a).c_str(), goal.c_str());
        };
        compare("ZlibOneCall", "ChunkedStream", "");
        compare("PlayerInflate", "ChunkedStream", bench::SpeedGoal(1.2));
        compare("PlayerInflate", "ZlibOneCall", "");
    });
}
