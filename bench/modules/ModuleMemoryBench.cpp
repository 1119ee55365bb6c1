// How much memory the start-up's module loading takes for a module of size S:
// the module file is read through the lookup, its signature checked, and it
// is handed to the runtime, which moves it into the memory file the loader
// maps. Reported per byte of module:
//   peak_heap   the most heap held at once during the load (1 = one copy)
//   peak_rss    the growth of the resident set's peak over the load
//
// The module is the benchmark's own small one, padded with zeros after its
// image (the loader reads only what its headers name) and signed with a key
// of the benchmark's own.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sodium.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "AssetHelperHost.h"
#include "platform/base/ResourceLimits.h"
#include "archives/FileSystemManager.h"
#include "boot/HotUpdate.h"
#include "platform/engine/Console.h"
#include "platform/engine/Environment.h"
#include "platform/modules/ModuleRuntime.h"
#include "platform/modules/ModuleSignature.h"
#include "shell/AppLog.h"

namespace {

std::atomic<int64_t> g_live{0};
std::atomic<int64_t> g_peak{0};

}  // namespace

// The delete below frees what this new took from malloc; inlined into a
// caller, GCC sees only a new paired with free.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

// Counted by the block's usable size, which new and delete both know.
void* operator new(std::size_t size) {
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) throw std::bad_alloc();
    const auto held = static_cast<int64_t>(malloc_usable_size(block));
    const int64_t live = g_live.fetch_add(held, std::memory_order_relaxed) + held;
    int64_t peak = g_peak.load(std::memory_order_relaxed);
    while (live > peak && !g_peak.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
    }
    return block;
}
void operator delete(void* p) noexcept {
    if (p == nullptr) return;
    g_live.fetch_sub(static_cast<int64_t>(malloc_usable_size(p)), std::memory_order_relaxed);
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The resident set's figures from the kernel, in bytes: "VmRSS" now, or
// "VmHWM", its peak since the last reset.
int64_t ResidentBytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0) return std::atoll(line.c_str() + field.size() + 1) * 1024;
    }
    return 0;
}

void ResetResidentPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

void BM_LoadLargeModule(benchmark::State& state) {
    const size_t size = static_cast<size_t>(state.range(0)) << 20;
    const fs::path root = fs::temp_directory_path() / ("module-memory-bench-" + std::to_string(getpid()));
    fs::create_directories(root / "iOS");
    {
        // The file on disk is made once; only the load is measured.
        auto bytes = ReadFile(BENCH_MODULE_FILE);
        bytes.resize(size, 0);
        std::vector<uint8_t> publicKey(modules::kPublicKeySize), secretKey(modules::kSecretKeySize);
        crypto_sign_keypair(publicKey.data(), secretKey.data());
        modules::ModuleRuntime::Instance().TrustPublicKey(publicKey);
        WriteFile(root / "iOS" / "Main.dll.bytes", bytes);
        WriteFile(root / "iOS" / "Main.dll.bytes.sig",
                  modules::WriteSignatureFile({"Main", 1, modules::DigestOfModule(bytes)}, secretKey));
    }
    // The module measured is larger than a phone's default entry limit.
    const Velmora::ResourceLimits savedLimits = Velmora::ResourceLimits::Current();
    Velmora::ResourceLimits roomy = savedLimits;
    roomy.largestEntryBytes = std::max<uint64_t>(roomy.largestEntryBytes, size);
    Velmora::ResourceLimits::Set(roomy);
    engine::Console::SetPrinter({});
    AssetHelperSetLogCallback([](int, const char*, void*) {}, nullptr);
    AppLog::isWrite = false;
    engine::Environment::SetPlatform(engine::Platform::IPhone);
    Velmora::FileSystemManager::Instance().Init(root.string() + "/", "", "");

    double heap = 0;
    double rss = 0;
    for (auto _ : state) {
        const int64_t liveBefore = g_live.load();
        g_peak.store(liveBefore);
        const int64_t residentBefore = ResidentBytes("VmRSS");
        ResetResidentPeak();
        HotUpdate::InitHotUpdate();
        heap = static_cast<double>(g_peak.load() - liveBefore) / static_cast<double>(size);
        rss = static_cast<double>(ResidentBytes("VmHWM") - residentBefore) / static_cast<double>(size);
    }
    state.counters["peak_heap"] = heap;
    state.counters["peak_rss"] = rss;
    Velmora::FileSystemManager::Instance().Dispose();
    Velmora::ResourceLimits::Set(savedLimits);
    fs::remove_all(root);
}
// Each load keeps its memory file for the life of the process, so a few
// rounds are enough.
BENCHMARK(BM_LoadLargeModule)->Arg(64)->Arg(256)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
