#pragma once
// Broken glass drawn in batches: the shards of one grid cell and one glass type form a group,
// drawn as one code-mesh surface. Shards change group only in the batch of queued changes.
#include <cstdint>

struct GlassShard;
struct GlassShardLife;
struct GlassType;
struct GlassVertex;
struct GfxCodeMeshRecord;

enum : int {
    COORD_SCALE_BITS_X = 11,
    COORD_SCALE_BITS_Y = 11,
    COORD_SCALE_BITS_Z = 10,
    GLASS_MAX_GROUP_CHANGES = 2048,
};

struct ShardGroup {
    uint32_t key;
    const GlassType *type;
    GlassShard *firstShard;
    float boundsMin[3];
    float boundsMax[3];
    float centre[3];
    bool inGenVertsJob;
    bool boundsDirty;
    bool drawnLastView;
    bool highDetail;
    int16_t numShards;
    int16_t numIndices;
    int16_t numVerts;
    uint16_t lightingHandle;
    GfxCodeMeshRecord *codeMesh;
    uint64_t *drawSurf; // the renderer's sort key of the group's surface
    uint16_t baseVertex;
    GlassVertex *verts;
    uint16_t *renderIndices;
    // The group list in ascending key order; free groups chain through next.
    ShardGroup *prev;
    ShardGroup *next;
};

// The frame's counters of the groups; the renderer keeps a copy of the last frame's.
struct GlassGroupStats {
    int movingShards;
    int drawnGroups;
    int drawnShards;
    int oomGroups;
};

struct GlassGroups {
    ShardGroup *items;
    int capacity;
    int used;
    int highestUsed;
    ShardGroup *freeList;
    ShardGroup *first;
    ShardGroup *last;
    float worldMin[3];
    float worldMax[3];
    float invCellSize[3];
    GlassShard *changes[GLASS_MAX_GROUP_CHANGES];
    int numChanges;
    int maxChanges;
    int droppedChanges;
    GlassShardLife *life;
    GlassGroupStats stats;
    uint64_t generatedVerts;
    uint64_t generateNanos;
};

struct GlassDrawView {
    bool firstView;
    int localClientNum;
    float origin[3];
    bool cull;
    float lowLodDist;
    // "drawShardOutline" (0 to 2) and "pickShards".
    int outlineMode;
    bool pickShards;
};

// Cells cover the world box of glass: at most 2048 x 2048 x 1024, each at least 32 units.
void GlassGroups_Init(GlassGroups *groups, ShardGroup *storage, int capacity, const float worldMin[3],
                      const float worldMax[3], GlassShardLife *life);
// Every group goes; their shards are assumed freed already.
void GlassGroups_FreeAll(GlassGroups *groups);
uint32_t GlassGroups_CoordKey(const GlassGroups *groups, const float pos[3]);
// The group of that key and type, created in key order when missing; null when the pool is full.
ShardGroup *GlassGroups_GetGroup(GlassGroups *groups, uint32_t key, const GlassType *type);
void ShardGroup_AddShard(GlassGroups *groups, ShardGroup *group, GlassShard *shard);
// Frees the group when its last shard leaves.
void ShardGroup_RemoveShard(GlassGroups *groups, GlassShard *shard);
void GlassGroups_QueueChange(GlassGroups *groups, GlassShard *shard);
// Takes a shard out of the queued changes before it is freed.
void GlassGroups_Unqueue(GlassGroups *groups, GlassShard *shard);
// Applies the queued changes: removals freed, moved shards into the group of their new cell.
void GlassGroups_DoChanges(GlassGroups *groups);
void GlassGroups_Update(GlassGroups *groups, float dt);
void GlassGroups_Draw(GlassGroups *groups, const GlassDrawView &view);
int GlassGroups_TracePoint(GlassGroups *groups, const float start[3], const float end[3]);
void GlassGroups_Explosion(GlassGroups *groups, const float pos[3], float forceA, float forceB, float radius);
void ShardGroup_UpdateBounds(ShardGroup *group);
