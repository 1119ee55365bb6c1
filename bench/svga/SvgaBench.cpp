// Reading and writing a large movie (200 sprites of 300 frames, each with an
// alpha and a transform, and a set of pictures) with our message classes and
// with protoc-generated classes of the same schema; prints how our times
// compare.

#include <benchmark/benchmark.h>

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/support/MedianTimes.h"
#include "bench/svga/LargeMovie.h"
#include "movie_peer.pb.h"
#include "svga/Svga.h"

namespace peer = velmora::svgapeer;

namespace {


void ParseOurs(benchmark::State& state) {
    const std::string& bytes = bench::LargeMovieContent();
    for (auto _ : state) {
        auto movie = Svga::MovieEntity::Parser().ParseFrom(bytes);
        benchmark::DoNotOptimize(movie.get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}

void ParsePeer(benchmark::State& state) {
    const std::string& bytes = bench::LargeMovieContent();
    for (auto _ : state) {
        peer::MovieEntity movie;
        if (!movie.ParseFromString(bytes)) state.SkipWithError("the peer did not parse");
        benchmark::DoNotOptimize(&movie);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}

// The movies to write are parsed before any benchmark runs, so that neither
// lies in a heap the parse benchmarks have churned: writing is bound by how
// the messages lie in memory.
std::shared_ptr<Svga::MovieEntity> oursToWrite;
std::unique_ptr<peer::MovieEntity> peerToWrite;

// Both sides size the whole movie and write it into a buffer that is already
// large enough: ours inside WriteTo, the peer's inside SerializeToArray.
void WriteOurs(benchmark::State& state) {
    const auto& movie = oursToWrite;
    std::string buffer(static_cast<size_t>(movie->CalculateSize()), '\0');
    for (auto _ : state) {
        google::protobuf::io::ArrayOutputStream stream(buffer.data(), static_cast<int>(buffer.size()));
        google::protobuf::io::CodedOutputStream output(&stream);
        movie->WriteTo(output);
        benchmark::DoNotOptimize(buffer.data());
    }
}

void WritePeer(benchmark::State& state) {
    peer::MovieEntity& movie = *peerToWrite;
    std::string buffer(movie.ByteSizeLong(), '\0');
    for (auto _ : state) {
        if (!movie.SerializeToArray(buffer.data(), static_cast<int>(buffer.size()))) {
            state.SkipWithError("the peer did not write");
        }
        benchmark::DoNotOptimize(buffer.data());
    }
}

// The machine is shared, so each side runs several times, the repetitions of
// all four interleaved in random order so that a busy spell falls on both
// sides alike, and the ratio is taken between the medians.
BENCHMARK(ParseOurs)->Unit(benchmark::kMillisecond)->Repetitions(bench::kGoalRepetitions);
BENCHMARK(ParsePeer)->Unit(benchmark::kMillisecond)->Repetitions(bench::kGoalRepetitions);
BENCHMARK(WriteOurs)->Unit(benchmark::kMillisecond)->Repetitions(bench::kGoalRepetitions);
BENCHMARK(WritePeer)->Unit(benchmark::kMillisecond)->Repetitions(bench::kGoalRepetitions);

}  // namespace

int main(int argc, char** argv) {
    // Interleaving is on unless the command line says otherwise.
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    std::vector<char*> args(argv, argv + argc);
    args.insert(args.begin() + 1, interleave.data());
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    oursToWrite = Svga::MovieEntity::Parser().ParseFrom(bench::LargeMovieContent());
    peerToWrite = std::make_unique<peer::MovieEntity>();
    peerToWrite->ParseFromString(bench::LargeMovieContent());
    bench::MedianTimes times("reading and writing a large movie, our message classes against protoc's");
    benchmark::RunSpecifiedBenchmarks(&times);
    auto ratio = [&](const char* ours, const char* theirs) {
        const auto o = times.Nanoseconds(ours, bench::MedianTimes::Clock::Wall);
        const auto t = times.Nanoseconds(theirs, bench::MedianTimes::Clock::Wall);
        if (!o || !t || *o <= 0 || *t <= 0) return;
        std::printf("%s%s\n", bench::Compare(ours, *o, theirs, *t).c_str(), bench::SpeedGoal(1.0).c_str());
    };
    std::printf("movie: %zu bytes\n", bench::LargeMovieContent().size());
    ratio("ParseOurs", "ParsePeer");
    ratio("WriteOurs", "WritePeer");
    benchmark::Shutdown();
    oursToWrite.reset();
    peerToWrite.reset();
    return 0;
}
