#pragma once
// Primitive statistics behind the r_drawInfo display: batches, triangles and three upload
// figures per stage and target, kept per back-end thread and merged into a shared record.
#include <cstdint>

enum : int {
    GFX_PRIM_STATS_STAGE_DEFAULT = 0,
    GFX_PRIM_STATS_STAGE_2D = 15,
    GFX_PRIM_STATS_STAGE_COUNT = 16,
    GFX_PRIM_STATS_DEFAULT = 0,
    GFX_PRIM_STATS_COUNT = 10,
    GFX_PRIM_STATS_COUNTERS = 8, // batches, triangles, then three (count, amount) pairs
    GFX_PRIM_STATS_TOTALS = 3,
};

struct GfxPrimStatsStage {
    bool used;
    uint32_t counters[GFX_PRIM_STATS_COUNT][GFX_PRIM_STATS_COUNTERS];
};

struct GfxPrimStats {
    GfxPrimStatsStage stages[GFX_PRIM_STATS_STAGE_COUNT];
    int currentStage;
    int currentTarget;
    uint32_t totals[GFX_PRIM_STATS_TOTALS];
};

extern GfxPrimStats g_primStatsShared;

void RB_SetPrimStatsStage(GfxPrimStats *stats, int stage);
void RB_EndPrimStatsStage(GfxPrimStats *stats);
void RB_SetPrimStatsTarget(GfxPrimStats *stats, int target);
void RB_EndPrimStatsTarget(GfxPrimStats *stats);
void RB_TrackPrim(GfxPrimStats *stats, int triangleCount);
void RB_TrackPrimUpload1(GfxPrimStats *stats, int count, int amount);
void RB_TrackPrimUpload2(GfxPrimStats *stats, int count, int amount);
void RB_TrackPrimUpload3(GfxPrimStats *stats, int count, int amount);
void RB_AddPrimStatsTotal1(GfxPrimStats *stats, int value);
void RB_AddPrimStatsTotal2(GfxPrimStats *stats, int value);
void RB_MergePrimStats(GfxPrimStats *shared, const GfxPrimStats *local);
uint32_t R_SumPrimStats(int counter, int firstStage, int lastStage, int firstTarget, int lastTarget);
const char *R_PrimStatsStageName(int stage);
const char *R_PrimStatsTargetName(int target);
// Batches made in stage 0 and in target 0.
int RB_DefaultStagePrimCount();
int RB_DefaultTargetPrimCount();
