#pragma once
// The client's broken glass: the shard heap and pools, the falling-glass lists and the ring of
// glass actions other code posts, executed at the next glass update. Shatters run at most
// "maxGlassShatters" a frame unless they come from the game state.
#include <cstdint>
#include <vector>

#include "glass/glass_allocator.h"
#include "glass/glass_shard_physics.h"

struct Glasses;
struct GlassesClient;

enum : int {
    GLASS_ACTION_RING = 200,
    GLASS_SHATTER_SHARDS = 400,
    GLASS_MAX_POOL = 0xFFFF,
    GLASS_MAX_HEAP = 64 << 20,
    GLASS_MIN_HEAP = 256,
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

struct GlassRenderer {
    std::vector<uint8_t> heapMemory;
    GlassShardHeap heap;
    std::vector<GlassShard> shards;
    std::vector<uint8_t> shardUsed;
    std::vector<GlassPhysics> physics;
    std::vector<GlassShard *> removals;
    GlassShardLife life;
    GlassAction actions[GLASS_ACTION_RING];
    uint32_t writeCount;
    uint32_t readCount;
    // Actions refused because the ring held GLASS_ACTION_RING unread entries.
    uint32_t droppedActions;
    uint32_t frameCount;
    float dt;
};

// Built from the map's glass set; null when its pools are empty.
GlassRenderer *GlassRenderer_Create(const Glasses *set, float lowestHeight);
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

// One glass frame: queued actions, waiting shards, falling shards, removals.
void GlassRenderer_Update(GlassRenderer *renderer, GlassesClient *glasses, float dt);
// The shards of one pane go at once (a pane made whole or cracked again).
void GlassRenderer_RemovePaneShards(GlassRenderer *renderer, int paneIndex);
int GlassRenderer_NumShards(const GlassRenderer *renderer);
