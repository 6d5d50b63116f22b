/*
 * Counts draws, triangles and uploads by stage and target, first in a caller's own GfxPrimStats
 * and later in a shared one. The Set and End calls choose the current stage and target, the Track
 * calls add to the counters found there, and RB_MergePrimStats adds a local record to the shared
 * one atomically. R_SumPrimStats then reads the merged counters. Draws tracked under the default
 * stage or target also raise two process-wide counts.
 */
#include "gfx_d3d/rb_stats.h"

#include <atomic>

#include "universal/assertive.h"

GfxPrimStats g_primStatsShared;

static std::atomic<int> s_defaultStagePrims;
static std::atomic<int> s_defaultTargetPrims;

// Indexed by stage number, so the order must follow the stage enumeration; the target names below
// follow theirs.
static const char *const s_stageNames[GFX_PRIM_STATS_STAGE_COUNT] = {
    "default", "sun", "spot", "prepass", "lit", "sonar", "sonar depth", "depth hack", "lightmap",
    "lit quasi opaque", "lit trans", "lit fx", "emissive opaque", "emissive trans", "emissive fx", "2d",
};

static const char *const s_targetNames[GFX_PRIM_STATS_COUNT] = {
    "default", "world", "smodel rigid", "xmodel rigid", "xmodel skinned", "bmodel", "fx", "hud&2d", "debug", "code",
};

void RB_SetPrimStatsStage(GfxPrimStats *stats, int stage)
{
    // The unsigned cast lets one compare reject negative numbers too, since -1 becomes a huge
    // value.
    ASSERT(static_cast<unsigned>(stage) < static_cast<unsigned>(GFX_PRIM_STATS_STAGE_COUNT));
    stats->currentStage = stage;
}

void RB_EndPrimStatsStage(GfxPrimStats *stats)
{
    ASSERT(stats->currentStage != GFX_PRIM_STATS_STAGE_DEFAULT);
    // Stages do not nest: ending one returns to the default, not to the stage set before it.
    stats->currentStage = GFX_PRIM_STATS_STAGE_DEFAULT;
}

void RB_SetPrimStatsTarget(GfxPrimStats *stats, int target)
{
    ASSERT(static_cast<unsigned>(target) < static_cast<unsigned>(GFX_PRIM_STATS_COUNT));
    stats->currentTarget = target;
}

void RB_EndPrimStatsTarget(GfxPrimStats *stats)
{
    ASSERT(stats->currentTarget != GFX_PRIM_STATS_DEFAULT);
    stats->currentTarget = GFX_PRIM_STATS_DEFAULT;
}

static uint32_t *CurrentCounters(GfxPrimStats *stats)
{
    GfxPrimStatsStage &stage = stats->stages[stats->currentStage];
    // RB_MergePrimStats skips stages without this mark, so counts added without it would be lost.
    stage.used = true;
    return stage.counters[stats->currentTarget];
}

void RB_TrackPrim(GfxPrimStats *stats, int triangleCount)
{
    uint32_t *counters = CurrentCounters(stats);
    counters[0] += 1;
    counters[1] += static_cast<uint32_t>(triangleCount);
    // Threads with records of their own share this count, hence the atomic add. Relaxed order is
    // enough, as no other data is published through it.
    if (stats->currentStage == GFX_PRIM_STATS_STAGE_DEFAULT)
        s_defaultStagePrims.fetch_add(1, std::memory_order_relaxed);
    if (stats->currentTarget == GFX_PRIM_STATS_DEFAULT)
        s_defaultTargetPrims.fetch_add(1, std::memory_order_relaxed);
}

static void TrackUpload(GfxPrimStats *stats, int pair, int count, int amount)
{
    uint32_t *counters = CurrentCounters(stats);
    // Slots 0 and 1 hold draws and triangles, so the upload pairs start at 2; pair 2 uses slots 6
    // and 7.
    counters[2 + 2 * pair] += static_cast<uint32_t>(count);
    counters[3 + 2 * pair] += static_cast<uint32_t>(amount);
}

void RB_TrackPrimUpload1(GfxPrimStats *stats, int count, int amount)
{
    TrackUpload(stats, 0, count, amount);
}

void RB_TrackPrimUpload2(GfxPrimStats *stats, int count, int amount)
{
    TrackUpload(stats, 1, count, amount);
}

void RB_TrackPrimUpload3(GfxPrimStats *stats, int count, int amount)
{
    TrackUpload(stats, 2, count, amount);
}

void RB_AddPrimStatsTotal1(GfxPrimStats *stats, int value)
{
    stats->totals[1] += static_cast<uint32_t>(value);
}

void RB_AddPrimStatsTotal2(GfxPrimStats *stats, int value)
{
    stats->totals[2] += static_cast<uint32_t>(value);
}

static void AtomicAdd(uint32_t &target, uint32_t value)
{
    // Lets several threads merge into one plain integer without losing additions, while local
    // records need no atomics.
    std::atomic_ref<uint32_t>(target).fetch_add(value, std::memory_order_relaxed);
}

void RB_MergePrimStats(GfxPrimStats *shared, const GfxPrimStats *local)
{
    for (int s = 0; s < GFX_PRIM_STATS_STAGE_COUNT; ++s) {
        const GfxPrimStatsStage &from = local->stages[s];
        if (!from.used)
            continue;
        GfxPrimStatsStage &to = shared->stages[s];
        std::atomic_ref<bool>(to.used).store(true, std::memory_order_relaxed);
        for (int t = 0; t < GFX_PRIM_STATS_COUNT; ++t) {
            for (int c = 0; c < GFX_PRIM_STATS_COUNTERS; ++c)
                AtomicAdd(to.counters[t][c], from.counters[t][c]);
        }
    }
    // Totals carry no used mark, so they are merged even when no stage was touched.
    for (int i = 0; i < GFX_PRIM_STATS_TOTALS; ++i)
        AtomicAdd(shared->totals[i], local->totals[i]);
}

uint32_t R_SumPrimStats(int counter, int firstStage, int lastStage, int firstTarget, int lastTarget)
{
    ASSERT(static_cast<unsigned>(counter) < static_cast<unsigned>(GFX_PRIM_STATS_COUNTERS));
    uint32_t sum = 0;
    // Both ranges include their last index, and a first above its last gives 0. These reads are
    // not atomic, so no merge may be running.
    for (int s = firstStage; s <= lastStage; ++s) {
        for (int t = firstTarget; t <= lastTarget; ++t)
            sum += g_primStatsShared.stages[s].counters[t][counter];
    }
    return sum;
}

const char *R_PrimStatsStageName(int stage)
{
    ASSERT(static_cast<unsigned>(stage) < static_cast<unsigned>(GFX_PRIM_STATS_STAGE_COUNT));
    return s_stageNames[stage];
}

const char *R_PrimStatsTargetName(int target)
{
    ASSERT(static_cast<unsigned>(target) < static_cast<unsigned>(GFX_PRIM_STATS_COUNT));
    return s_targetNames[target];
}

int RB_DefaultStagePrimCount()
{
    return s_defaultStagePrims.load(std::memory_order_relaxed);
}

int RB_DefaultTargetPrimCount()
{
    return s_defaultTargetPrims.load(std::memory_order_relaxed);
}
