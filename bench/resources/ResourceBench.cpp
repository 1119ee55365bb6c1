// The layered lookup's cost over reading the same zip entry straight through
// libzip (which inflates with zlib), and the cost of indexing a large zip when
// it is mounted, in time and in memory. The lookup reads a deflated entry raw
// and inflates it with libdeflate, so for a large entry it should be well
// ahead of libzip alone.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <zip.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <random>

#include "AssetHelperHost.h"
#include "archives/FileSystemManager.h"
#include "archives/ZipResourcesManager.h"
#include "archives/ZipReader.h"
#include "archives/ZipSystemArchive.h"
#include "bench/support/MedianTimes.h"
#include "platform/engine/Console.h"
#include "shell/AppLog.h"
#include "tests/archives/TestFiles.h"

// Every allocation through operator new is counted while `counting` is set,
// as the usable size malloc gives it, so the bytes still held after a mount
// are those of the C++ side: the index and the reader object. libzip
// allocates with malloc and is seen only in malloc's own totals.
std::atomic<bool> counting{false};
std::atomic<int64_t> heldByNew{0};

void* operator new(size_t size) {
    void* p = std::malloc(size == 0 ? 1 : size);
    if (!p) throw std::bad_alloc();
    if (counting.load(std::memory_order_relaxed)) heldByNew += static_cast<int64_t>(malloc_usable_size(p));
    return p;
}
void operator delete(void* p) noexcept {
    if (p && counting.load(std::memory_order_relaxed)) heldByNew -= static_cast<int64_t>(malloc_usable_size(p));
    std::free(p);
}
void operator delete(void* p, size_t) noexcept { operator delete(p); }

namespace {

// Both sizes also serve as benchmark arguments and so become part of the names that RatioReporter
// looks up.
constexpr size_t kSmall = 200;
constexpr size_t kLarge = 1 << 20;
constexpr int kManyEntries = 100000;

// Compressible but not trivial content, like a game's data files.
std::string sampleBytes(size_t size) {
    // A fixed seed, so the zip holds the same content, and compresses equally well, on every run.
    std::mt19937 random(42);
    static const char* words[] = {"unit", "map", "tile", "hero", "skill", "0", "1", "7", "\n", " ", "{", "}"};
    std::string bytes;
    while (bytes.size() < size) bytes += words[random() % 12];
    // The last word can overshoot by up to four characters; this cuts the content to the exact
    // size the benchmarks check for.
    bytes.resize(size);
    return bytes;
}

// Writes both zips and mounts the game zip for the lookup. The folder is declared first because
// the two paths are formed from it.
struct Fixture {
    testfiles::TempFolder folder;
    std::string gameZip = folder / "game.zip";
    std::string manyZip = folder / "many.zip";

    Fixture() {
        testfiles::MakeZip(gameZip, {{"Media/small.txt", sampleBytes(kSmall)}, {"Media/large.bin", sampleBytes(kLarge)}});
        testfiles::RunZipTool("'" + manyZip + "' --many " + std::to_string(kManyEntries));
        // Measure the lookup, not a log sink or a console printer.
        AssetHelperSetLogCallback([](int, const char*, void*) {}, nullptr);
        engine::Console::SetPrinter({});
        AppLog::isWrite = false;
        auto& registry = Velmora::ZipResourcesManager::Instance();
        registry.Init("/r/", "");
        // Only the game zip is mounted; the large one is left for IndexBuild to open by its path.
        registry.AddArchive(Velmora::ZipResourcesManager::GAME_ZIP_ARCHIVE_NAME, gameZip, "");
        Velmora::FileSystemManager::Instance().Init("/r/", "/r/game/", "/r/map/");
    }
};

// The library may call a benchmark function several times while it settles the iteration count;
// the static keeps the zips and the mounting to one setup.
Fixture& fixture() {
    static Fixture f;
    return f;
}

// Anything other than kSmall selects the large entry, so a new size needs its own entry here and
// in the Fixture.
const char* entryFor(size_t size) { return size == kSmall ? "Media/small.txt" : "Media/large.bin"; }

void LoadAsset(benchmark::State& state) {
    const size_t size = static_cast<size_t>(state.range(0));
    const std::string path = std::string("/r/") + entryFor(size);
    auto& lookup = Velmora::FileSystemManager::Instance();
    // Called for its effect: the archive has to be mounted before the first lookup.
    fixture();
    for (auto _ : state) {
        auto bytes = lookup.LoadAsset(path);
        // Fails the run on a missing or wrongly sized asset, so a quick miss cannot pass for a
        // fast lookup.
        if (!bytes || bytes->size() != size) state.SkipWithError("lookup missed");
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

// The same entry through libzip alone, with the archive kept open.
void LibzipDirect(benchmark::State& state) {
    const size_t size = static_cast<size_t>(state.range(0));
    int error = 0;
    // Opened once, outside the loop, so the passes below measure finding and reading the entry but
    // not opening the zip.
    zip_t* archive = zip_open(fixture().gameZip.c_str(), ZIP_RDONLY, &error);
    for (auto _ : state) {
        const zip_int64_t index = zip_name_locate(archive, entryFor(size), 0);
        zip_stat_t st;
        zip_stat_index(archive, static_cast<zip_uint64_t>(index), 0, &st);
        zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(index), 0);
        // A new buffer on each pass, sized from the entry's uncompressed length, so allocation is
        // part of the baseline.
        std::vector<uint8_t> bytes(st.size);
        const zip_int64_t n = zip_fread(file, bytes.data(), st.size);
        zip_fclose(file);
        // zip_fread returns -1 on failure and may return fewer bytes than asked for; both end up
        // here.
        if (n != static_cast<zip_int64_t>(size)) state.SkipWithError("direct read failed");
        benchmark::DoNotOptimize(bytes);
    }
    // Closes the archive without writing anything back.
    zip_discard(archive);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

// Opening and indexing a zip of 100,000 entries, as mounting it does.
void IndexBuild(benchmark::State& state) {
    const std::string& path = fixture().manyZip;
    for (auto _ : state) {
        auto archive = std::make_unique<Velmora::ZipSystemArchive>("CommonZipArchive", path, "");
        // Only the constructor is timed; the completeness check and the teardown happen while the
        // clock is stopped.
        state.PauseTiming();
        if (archive->List(false).size() != static_cast<size_t>(kManyEntries)) state.SkipWithError("index incomplete");
        // Explicit, because at the end of the loop body the destructor would run after
        // ResumeTiming and be counted.
        archive.reset();  // tearing the index down is not part of building it
        state.ResumeTiming();
    }
}

// libzip's own open and directory read of the same zip: the part of a mount
// that is not the index.
void LibzipOpen(benchmark::State& state) {
    const std::string& path = fixture().manyZip;
    for (auto _ : state) {
        int error = 0;
        zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
        if (!archive || zip_get_num_entries(archive, 0) != kManyEntries) state.SkipWithError("libzip open failed");
        state.PauseTiming();
        zip_discard(archive);
        state.ResumeTiming();
    }
}

// The memory a mount of the 100,000 entries holds, against the central
// directory it is read from (as the zip's end record gives its size): the
// index as it counts its own containers, the same as counted by operator new
// (the index and the reader object), and all of malloc's bytes in use with
// libzip's directory in them.
struct MountMemory {
    double directory = 0;
    double index = 0;
    double byNew = 0;
    double malloced = 0;
};
MountMemory mountMemory;

size_t mallocInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

void IndexBytes(benchmark::State& state) {
    const std::string& path = fixture().manyZip;
    for (auto _ : state) {
        const size_t before = mallocInUse();
        heldByNew = 0;
        counting = true;
        auto archive = std::make_unique<Velmora::ZipSystemArchive>("CommonZipArchive", path, "");
        counting = false;
        mountMemory.byNew = static_cast<double>(heldByNew.load());
        mountMemory.malloced = static_cast<double>(mallocInUse() - before);
        mountMemory.index = static_cast<double>(archive->IndexBytes());
        mountMemory.directory = static_cast<double>(Velmora::ZipReader(path).Directory().bytes);
    }
    state.counters["directory_bytes"] = mountMemory.directory;
    state.counters["index_bytes"] = mountMemory.index;
    state.counters["new_bytes"] = mountMemory.byNew;
    state.counters["malloc_bytes"] = mountMemory.malloced;
}

BENCHMARK(LoadAsset)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMicrosecond)->Repetitions(bench::kGoalRepetitions);
BENCHMARK(LibzipDirect)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMicrosecond)->Repetitions(bench::kGoalRepetitions);
BENCHMARK(IndexBuild)->Unit(benchmark::kMillisecond)->Repetitions(bench::kGoalRepetitions);
BENCHMARK(LibzipOpen)->Unit(benchmark::kMillisecond)->Repetitions(bench::kGoalRepetitions);
BENCHMARK(IndexBytes)->Unit(benchmark::kMillisecond)->Iterations(1);

// The lookup against libzip for each size.
void PrintRatios(const bench::MedianTimes& times) {
    for (const size_t size : {kSmall, kLarge}) {
        const std::string arg = "/" + std::to_string(size);
        const auto lookup = times.Nanoseconds("LoadAsset" + arg, bench::MedianTimes::Clock::Wall);
        const auto direct = times.Nanoseconds("LibzipDirect" + arg, bench::MedianTimes::Clock::Wall);
        if (!lookup || !direct || *lookup <= 0 || *direct <= 0) continue;
        std::printf("%s for %zu bytes%s\n", bench::Compare("LoadAsset", *lookup, "libzip with zlib", *direct).c_str(),
                    size, size == kLarge ? bench::SpeedGoal(3.0).c_str() : "");
    }
    const auto mount = times.Nanoseconds("IndexBuild", bench::MedianTimes::Clock::Wall);
    const auto open = times.Nanoseconds("LibzipOpen", bench::MedianTimes::Clock::Wall);
    if (mount && open && *open > 0) {
        std::printf("Mounting %d entries: %.1f ms, of which libzip's open %.1f ms\n", kManyEntries, *mount / 1e6,
                    *open / 1e6);
    }
    if (mountMemory.directory > 0) {
        const MountMemory& m = mountMemory;
        std::printf(
            "Index of %d entries / their central directory of %.0f bytes: %.2f as the index counts itself, %.2f "
            "by operator new (goal: at most 2.00); all malloc'd bytes of the mount, libzip's included: %.2f\n",
            kManyEntries, m.directory, m.index / m.directory, m.byNew / m.directory, m.malloced / m.directory);
    }
}

}  // namespace

int main(int argc, char** argv) {
    return bench::RunThenReport(argc, argv, "the layered lookup against libzip alone, and indexing a large zip",
                                PrintRatios);
}
