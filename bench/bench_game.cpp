// The game's per-frame cost and its heap allocations during steady play.
//
// BM_GameFrame: one 60 Hz frame of a run in progress (the autopilot tilting through the gaps):
// input, the game's timers and updates, the engine's schedulers and action runners and the audio
// bookkeeping; no rendering.
// BM_GameSteadyPlayAllocations: heap allocations during 10 000 frames of play after a warm-up,
// counted by the replaced global operator new below. With TC_ALLOC_TRACE=1 in the environment it
// also prints the call sites of (the first 4096 of) the allocations it counted, as module+offset
// return addresses: resolve them with `addr2line -f -C -i -e build/tavrilo-bench OFFSET...`.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <execinfo.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <vector>

#include "engine/audio/Audio.h"
#include "../tests/game/GameHarness.h"

// ---- counting allocator ------------------------------------------------------------------------

namespace {

std::atomic<bool> g_counting{false};
std::atomic<long long> g_allocations{0};
bool g_tracing = false;
thread_local bool t_inTrace = false;

constexpr int kTraceDepth = 8;
struct Site {
    void* frames[kTraceDepth];
    int depth;
};
// Fixed storage, so recording a site allocates nothing itself.
constexpr int kMaxSites = 4096;
Site g_sites[kMaxSites];
std::atomic<int> g_siteCount{0};

void noteAllocation() {
    if (!g_counting.load(std::memory_order_relaxed)) return;
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (g_tracing && !t_inTrace) {
        t_inTrace = true;
        const int slot = g_siteCount.fetch_add(1);
        if (slot < kMaxSites) g_sites[slot].depth = backtrace(g_sites[slot].frames, kTraceDepth);
        t_inTrace = false;
    }
}

void* allocate(std::size_t size) {
    noteAllocation();
    if (size == 0) size = 1;
    if (void* p = std::malloc(size)) return p;
    throw std::bad_alloc();
}

void* allocateAligned(std::size_t size, std::align_val_t align) {
    noteAllocation();
    std::size_t a = static_cast<std::size_t>(align);
    std::size_t rounded = (size + a - 1) / a * a;
    if (void* p = std::aligned_alloc(a, rounded ? rounded : a)) return p;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(std::size_t size, std::align_val_t align) { return allocateAligned(size, align); }
void* operator new[](std::size_t size, std::align_val_t align) { return allocateAligned(size, align); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace {

constexpr float kDt = 1.0f / 60;

// A run in progress: started, then played by the autopilot for `warmUpSeconds`, long enough for
// the pools to hold every object steady play needs.
std::unique_ptr<GameHarness> startedRun(unsigned long long seed, double warmUpSeconds) {
    auto run = std::make_unique<GameHarness>(seed);
    // The game runs without the event log unless asked for one (--event-log); the test world's
    // sink, which stores every line, is not part of the game.
    eng::EventLog::setSink(nullptr);
    eng::EventLog::setEnabled(false);
    SE_Manager::preloadAllSound();  // as the intro does at every start
    run->tapToStart();
    const int frames = static_cast<int>(warmUpSeconds * 60);
    for (int i = 0; i < frames && !run->layer()->isGameOver; ++i) {
        run->tilt(run->autopilotTilt());
        eng::Audio::update(kDt);
        run->frame();
    }
    return run;
}

void playFrame(GameHarness& run) {
    // The autopilot reads the field into small lists; that is the player's work, not the game's.
    const bool counting = g_counting.exchange(false);
    const double tilt = run.autopilotTilt();
    g_counting = counting;
    run.tilt(tilt);
    eng::Audio::update(kDt);
    run.frame();
}

void BM_GameFrame(benchmark::State& state) {
    unsigned long long seed = 9;
    std::unique_ptr<GameHarness> run = startedRun(seed, 10.0);
    long restarts = 0;
    for (auto _ : state) {
        if (run->layer()->isGameOver) {
            state.PauseTiming();
            run.reset();
            run = startedRun(++seed, 10.0);
            ++restarts;
            state.ResumeTiming();
        }
        playFrame(*run);
    }
    state.counters["restarts"] = static_cast<double>(restarts);
    state.counters["segments_in_play"] = static_cast<double>(run->layer()->lines.size());
    run.reset();
}
BENCHMARK(BM_GameFrame)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

void BM_GameSteadyPlayAllocations(benchmark::State& state) {
    g_tracing = std::getenv("TC_ALLOC_TRACE") != nullptr;
    if (g_tracing) {
        void* warm[2];
        backtrace(warm, 2);  // loads the unwinder now, not while counting
    }
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<GameHarness> run = startedRun(9, 20.0);
        const int scoreBefore = run->layer()->score;
        g_allocations = 0;
        g_siteCount = 0;
        state.ResumeTiming();

        g_counting = true;
        int frames = 0;
        for (; frames < 10000 && !run->layer()->isGameOver; ++frames) playFrame(*run);
        g_counting = false;

        state.PauseTiming();
        state.counters["frames"] = frames;
        state.counters["allocations"] = static_cast<double>(g_allocations.load());
        state.counters["points_scored"] = run->layer()->score - scoreBefore;
        state.counters["game_over"] = run->layer()->isGameOver ? 1 : 0;
        if (g_tracing) {
            std::map<std::vector<void*>, int> bySite;
            const int n = std::min(g_siteCount.load(), kMaxSites);
            for (int i = 0; i < n; ++i) {
                // Skip this file's own frames (noteAllocation, allocate, operator new).
                std::vector<void*> key(g_sites[i].frames + std::min(3, g_sites[i].depth),
                                       g_sites[i].frames + g_sites[i].depth);
                bySite[key] += 1;
            }
            std::fprintf(stderr, "allocation sites (%d recorded):\n", n);
            for (const auto& [frames, count] : bySite) {
                std::fprintf(stderr, "%6d x", count);
                for (void* f : frames) {
                    // Module and offset, for addr2line on a position-independent binary.
                    Dl_info info;
                    if (dladdr(f, &info) && info.dli_fname) {
                        const char* slash = std::strrchr(info.dli_fname, '/');
                        std::fprintf(stderr, " %s+%#lx", slash ? slash + 1 : info.dli_fname,
                                     static_cast<unsigned long>(static_cast<char*>(f) - static_cast<char*>(info.dli_fbase)));
                    } else {
                        std::fprintf(stderr, " %p", f);
                    }
                }
                std::fprintf(stderr, "\n");
            }
        }
        run.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GameSteadyPlayAllocations)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
