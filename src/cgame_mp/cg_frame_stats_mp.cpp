#include "cgame_mp/cg_frame_stats_mp.h"

#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>

#include "gfx_d3d/rb_stats.h"
#include "win32/win_critsect.h"

namespace {

// Frame time, high-resolution frame time, then the renderer counter windows.
const int kWindowLengths[CG_FRAME_STATS_WINDOWS] = {32, 20, 10, 10, 10, 10, 10, 10, 10, 32, 32};

CgFrameStatsWindow s_windows[CG_FRAME_STATS_WINDOWS];
bool s_initialised;
int s_lastMsec;
std::chrono::steady_clock::time_point s_lastHighRes;

// The renderer's counters run on across frames: a window takes what a frame added. Windows 2..9
// are the batches, triangles and the three upload (count, amount) pairs over every stage and
// target, window 10 the first of the totals.
constexpr int kFirstCounterWindow = 2;
constexpr int kCounterWindows = GFX_PRIM_STATS_COUNTERS + 1;
static_assert(kFirstCounterWindow + kCounterWindows == CG_FRAME_STATS_WINDOWS);
uint32_t s_lastCounters[kCounterWindows];

// The back-end threads add into the shared record atomically: it is read the same way.
uint32_t Load(uint32_t &value)
{
    return std::atomic_ref<uint32_t>(value).load(std::memory_order_relaxed);
}

void ReadRendererCounters(uint32_t out[kCounterWindows])
{
    for (int c = 0; c < GFX_PRIM_STATS_COUNTERS; ++c) {
        uint32_t sum = 0;
        for (GfxPrimStatsStage &stage : g_primStatsShared.stages) {
            for (auto &target : stage.counters)
                sum += Load(target[c]);
        }
        out[c] = sum;
    }
    out[GFX_PRIM_STATS_COUNTERS] = Load(g_primStatsShared.totals[0]);
}

} // namespace

void CG_FrameStatsAdd(CgFrameStatsWindow *window, int sample)
{
    if (!window)
        return;
    int count = window->count;
    if (count < 1)
        count = 1;
    if (count > CG_FRAME_STATS_RING)
        count = CG_FRAME_STATS_RING;
    const int write = ((window->writeIndex % CG_FRAME_STATS_RING) + CG_FRAME_STATS_RING) % CG_FRAME_STATS_RING;
    window->samples[write] = sample;
    window->last = sample;
    long long sum = 0;
    int lo = INT_MAX;
    int hi = 0;
    for (int i = 0; i < count; ++i) {
        const int v = window->samples[(write - i + CG_FRAME_STATS_RING) % CG_FRAME_STATS_RING];
        sum += v;
        if (v < lo)
            lo = v;
        if (v > hi)
            hi = v;
    }
    const float mean = static_cast<float>(sum) / static_cast<float>(count);
    float deviation = 0.0f;
    for (int i = 0; i < count; ++i)
        deviation += std::fabs(
            static_cast<float>(window->samples[(write - i + CG_FRAME_STATS_RING) % CG_FRAME_STATS_RING]) - mean);
    window->min = lo;
    window->max = hi;
    window->mean = mean;
    window->meanDeviation = deviation / static_cast<float>(count);
    window->writeIndex = (write + 1) % CG_FRAME_STATS_RING;
}

void CG_UpdateFrameStats()
{
    const int now = Sys_Milliseconds();
    const auto highRes = std::chrono::steady_clock::now();
    if (!s_initialised) {
        for (int i = 0; i < CG_FRAME_STATS_WINDOWS; ++i) {
            s_windows[i] = {};
            s_windows[i].count = kWindowLengths[i];
        }
        s_lastMsec = now;
        s_lastHighRes = highRes;
        ReadRendererCounters(s_lastCounters);
        s_initialised = true;
    }
    CG_FrameStatsAdd(&s_windows[0], now - s_lastMsec);
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(highRes - s_lastHighRes).count();
    CG_FrameStatsAdd(&s_windows[1], static_cast<int>(elapsed));
    s_lastMsec = now;
    s_lastHighRes = highRes;
    uint32_t counters[kCounterWindows];
    ReadRendererCounters(counters);
    for (int i = 0; i < kCounterWindows; ++i) {
        // Unsigned difference: a counter that wrapped still gives the frame's amount.
        const uint32_t added = counters[i] - s_lastCounters[i];
        CG_FrameStatsAdd(&s_windows[kFirstCounterWindow + i], static_cast<int>(added & 0x7fffffffu));
        s_lastCounters[i] = counters[i];
    }
}

const CgFrameStatsWindow *CG_GetFrameStats(int window)
{
    if (!s_initialised || window < 0 || window >= CG_FRAME_STATS_WINDOWS)
        return nullptr;
    return &s_windows[window];
}
