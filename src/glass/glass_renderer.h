#pragma once
// The client's broken glass: the shard heap and pools, the falling-glass lists and the ring of
// glass actions other code posts, executed at the next glass update. Shatters run at most
// "maxGlassShatters" a frame unless they come from the game state.
#include <cstdint>

#include "glass/glass_allocator.h"
#include "glass/glass_groups.h"
#include "glass/glass_shard.h"
#include "glass/glass_shard_physics.h"
#include "gfx_d3d/r_buffers.h"

struct Glasses;
struct GlassesClient;

enum : int {
    GLASS_ACTION_RING = 200,
    GLASS_SHATTER_SHARDS = 400,
    GLASS_MAX_POOL = 0xFFFF,
    GLASS_MAX_HEAP = 64 << 20,
    GLASS_MIN_HEAP = 256,
    GLASS_MAX_CRASH_SHARDS = 100,
    GLASS_DEFRAG_STEPS = 10,
    GLASS_HIGH_WATER_ROWS = 6,
    // The glass dynamic mesh: 16-bit indices, 32-byte vertices, each part at most this size.
    GLASS_MESH_VERTEX_SIZE = 32,
    GLASS_MAX_MESH_BYTES = 8 << 20,
};

enum GlassActionType : int {
    GLASS_ACTION_SHATTER = 0,
    GLASS_ACTION_TRACE_POINT = 1,
    GLASS_ACTION_EXPLOSION = 2,
    GLASS_ACTION_MELEE = 3,
};

struct GlassAction {
    GlassActionType type;
    int paneIndex;
    bool fromGamestate;
    // Shatter: impact position and direction. Trace: start and end. Explosion: position.
    // Melee: start and direction.
    float a[3];
    float b[3];
    // Melee: side and up axes.
    float side[3];
    float up[3];
    // Explosion: forces, radius and the extra value; melee: range in [0].
    float values[4];
};

struct dvar_t;

struct GlassRendererDvars {
    const dvar_t *drawGlassBBox;
    const dvar_t *drawGlassDebug;
    const dvar_t *cullGlassShards;
    const dvar_t *drawShardOutline;
    const dvar_t *pickShards;
    const dvar_t *glassBroom;
    const dvar_t *defragGlassMemory;
    const dvar_t *defragGlassIndices;
    const dvar_t *smpGlass;
    const dvar_t *doMaintenance;
    const dvar_t *glassLowLodDist;
};

// The record and every array below come from the glass work memory.
struct GlassRenderer {
    uint8_t *heapMemory = nullptr;
    size_t heapMemorySize = 0;
    GlassShardHeap heap;
    // The shard arrays (shards, their used flags, removals and the broom's sweep) hold shardCount
    // entries.
    int shardCount = 0;
    GlassShard *shards = nullptr;
    uint8_t *shardUsed = nullptr;
    int physicsCount = 0;
    GlassPhysics *physics = nullptr;
    GlassShard **removals = nullptr;
    GlassShardLife life;
    int groupCount = 0;
    ShardGroup *groupItems = nullptr;
    GlassGroups groups;
    // Maintenance, "crashGlass" and the physics purge collect shards here, ordered by area; its
    // nodes come from the life's small-block pool.
    GlassShardList scratch;
    // The shards the broom drops, collected before any drops.
    GlassShard **swept = nullptr;
    GfxMeshData mesh;
    GlassGroupStats lastStats;
    GlassRendererDvars dvars;
    size_t heapSize;
    size_t smallestFree;
    uint32_t shatterCount;
    uint64_t shatterMicros;
    GlassWorkTimes workTimes;
    int crashCount;
    int lastClientTime;
    GlassAction actions[GLASS_ACTION_RING];
    uint32_t writeCount;
    uint32_t readCount;
    // Actions refused because the ring held GLASS_ACTION_RING unread entries.
    uint32_t droppedActions;
    uint32_t frameCount;
    float dt;
    uint32_t lock;
};

// The map whose panes' outlines start with no edge held by the frame; empty for none.
extern const char *g_glassFramelessMap;

// Built from the map's glass set inside the world's bounds; null when its pools are empty.
GlassRenderer *GlassRenderer_Create(const Glasses *set, const float worldMins[3], const float worldMaxs[3]);
void GlassRenderer_Destroy(GlassRenderer *renderer);
// Every shard goes; queued actions are dropped.
void GlassRenderer_Reset(GlassRenderer *renderer);

// Posting (critical section 71). False when the ring is full and the action was dropped.
bool GlassRenderer_QueueShatter(GlassRenderer *renderer, int paneIndex, const float pos[3], const float dir[3],
                                bool fromGamestate);
bool GlassRenderer_QueueTracePoint(GlassRenderer *renderer, const float start[3], const float end[3]);
bool GlassRenderer_QueueExplosion(GlassRenderer *renderer, const float pos[3], float forceA, float forceB, float radius,
                                  float value);
bool GlassRenderer_QueueMelee(GlassRenderer *renderer, const float start[3], const float dir[3], const float side[3],
                              const float up[3], float range);

// The glass frame's time step: the client's time since the last frame while it is connected.
float GlassRenderer_FrameDt(GlassRenderer *renderer, bool clientActive, int clientTime);
// "glassBroom": the shards in front of the view, up to 120 units around a point 150 units ahead, fall.
void GlassRenderer_Broom(GlassRenderer *renderer, const float viewOrigin[3], const float viewForward[3]);
// One glass frame: queued actions, waiting shards, falling shards, group changes.
void GlassRenderer_Update(GlassRenderer *renderer, GlassesClient *glasses, float dt);
// Draws the groups into one view, then trims and compacts the glass.
void GlassRenderer_GenVerts(GlassRenderer *renderer, GlassesClient *glasses, int localClientNum, int view,
                            const float viewOrigin[3]);
void GlassRenderer_DoMaintenance(GlassRenderer *renderer, GlassesClient *glasses);
// The k smallest (or largest) shards of the groups drawn or not drawn in the last view
// (drawn < 0: all groups) into the scratch list; returns their count.
int GlassRenderer_CollectShards(GlassRenderer *renderer, int k, int drawn, bool largest);
// The console's "crashGlass" argument: at most GLASS_MAX_CRASH_SHARDS.
void GlassRenderer_SetCrashCount(GlassRenderer *renderer, const char *arg);
void GlassRenderer_PrintMemoryReport(const GlassRenderer *renderer, const GlassesClient *glasses);

enum : int {
    GLASS_DEBUG_LINES = 6,
    GLASS_DEBUG_LINE_SIZE = 160,
};
// The six "drawGlassDebug" lines of the renderer's figures.
void GlassRenderer_DebugText(const GlassRenderer *renderer, const GlassesClient *glasses,
                             char lines[GLASS_DEBUG_LINES][GLASS_DEBUG_LINE_SIZE]);
// The client game's debug drawing: "drawGlassDebug" puts the six lines in front of the view,
// "drawGlassBBox" outlines the groups drawn in the last view and every pane.
void GlassRenderer_DebugDraw(const GlassRenderer *renderer, const GlassesClient *glasses);

// The shards of one pane go at once (a pane made whole or cracked again).
void GlassRenderer_RemovePaneShards(GlassRenderer *renderer, int paneIndex);
int GlassRenderer_NumShards(const GlassRenderer *renderer);
