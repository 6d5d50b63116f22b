#pragma once
// Shard life: mass, hit velocities, the wait before a cracked shard drops, and the cheap built-in
// rigid body that moves falling shards when too many real bodies exist.
#include "glass/glass_allocator.h"
#include "glass/glass_shard.h"

struct GlassType;
struct GlassGroups;

struct GlassLifeSettings {
    float maxShardLife = 3.0f;
    float timeUntilDropRange[2] = {0.25f, 1.0f};
    float linVelMultiplier = 250.0f;
    float forceOriginMult = 0.5f;
    float forceAttenuation = 1.0f;
    float forceMultiplier = 0.5f;
    float extraLinVelocity = 4.0f;
    float extraAngVelocity = 4.0f;
    bool freezeShards = false;
    // The physics library's settings, copied once per glass frame.
    float gravity = -800.0f;
    float gravityDir[3] = {0.0f, 0.0f, 1.0f};
    float dragLinear = 0.03f;
    float dragAngular = 0.5f;
};
extern GlassLifeSettings g_glassLifeSettings;

struct GlassPhysics {
    float axis[3][3];
    float centerOfMass[3];
    float invInertia[3];
    float linVel[3];
    float angVel[3];
    float force[3];
    float torque[3];
    float invMass;

    void Init(const float axis[3][3], const float boundsMin[3], const float boundsMax[3], float mass);
    void AddForce(const float position[3], const float force[3]);
    void Step(float dt);
};

enum : int { GLASS_MAX_IMPULSE = 500 };

float GlassShard_Mass(float thickness, float area);
// Limits an impulse to the largest a shard takes; false for a zero impulse.
bool GlassShard_LimitImpulse(const float impulse[3], float out[3]);
// The linear velocity a falling shard gets from the hit that broke it loose.
void GlassShard_DropVelocity(const float shardPos[3], const float hitPos[3], const float hitDir[3], float paneSize,
                             float out[3]);
// The random spin of a falling shard.
void GlassShard_DropSpin(float out[3]);
// Counts down a shard waiting on the frame; true when it has to drop now.
bool GlassShard_DelayedDropTick(GlassShard *shard, float dt);

// Where falling glass lives on a client: the shard and shard-physics pools, the shards waiting
// to drop, the shards moved by real bodies (ascending area) and the removal queue. The glass
// renderer owns one; these operations work on the one it hands in.
enum : int {
    GLASS_MAX_REAL_BODIES = 100,
    GLASS_MAX_DELAYED_SHARDS = 1000,
    GLASS_REMOVE_REASONS = 8,
    // The small-block pool of the two ordered shard lists' nodes.
    GLASS_SMALL_BLOCKS = 400,
    GLASS_SMALL_BLOCK_SIZE = 16,
};

// A shard in an ordered list, on a block of the small-block pool.
struct GlassShardListNode {
    GlassShardListNode *next;
    GlassShardListNode *prev;
    GlassShard *shard;
    float area;
};
static_assert(sizeof(GlassShardListNode) <= GLASS_SMALL_BLOCK_SIZE);

// Shards by the area of their outline, smallest first (or largest first when filled descending);
// it holds what its pool has blocks for.
struct GlassShardList {
    GlassBlockPool *pool;
    GlassShardListNode *head;
    GlassShardListNode *tail;
    int count;
};

void GlassShardList_Init(GlassShardList *list, GlassBlockPool *pool);
// After the entries of equal area; false when the pool has no block left.
bool GlassShardList_Insert(GlassShardList *list, GlassShard *shard, bool descending);
// Every entry of the shard.
void GlassShardList_Remove(GlassShardList *list, GlassShard *shard);
void GlassShardList_PopLast(GlassShardList *list);
void GlassShardList_Clear(GlassShardList *list);

enum GlassRemoveReason : int {
    GLASS_REMOVE_FINISHED = 0,
    GLASS_REMOVE_SHARDS = 1,
    GLASS_REMOVE_GROUPS = 2,
    GLASS_REMOVE_SHARD_MEMORY = 4,
    GLASS_REMOVE_PHYSICS = 5,
    GLASS_REMOVE_PANE = 6,
    GLASS_REMOVE_INIT = 7,
};

struct GlassShardLife {
    GlassShard *shards;
    int shardCapacity;
    uint8_t *shardUsed;
    GlassBlockPool shardPool;
    int physicsCapacity;
    GlassBlockPool physicsPool;
    // The nodes of the renderer's two ordered shard lists: the real bodies here and its scratch
    // list.
    GlassBlockPool listNodes;
    alignas(GlassShardListNode) uint8_t listNodeBuffer[GLASS_SMALL_BLOCKS * GLASS_SMALL_BLOCK_SIZE];
    GlassShardList realBodies;
    GlassShard *delayed[GLASS_MAX_DELAYED_SHARDS];
    int numDelayed;
    GlassShard **removals;
    int numRemovals;
    int maxRemovals;
    int removeCounts[GLASS_REMOVE_REASONS];
    // Shards below it are finished: the world's floor plus 5.
    float lowestHeight;
    // The renderer's shard groups; without them shards belong to no group.
    GlassGroups *groups;
};

// shardCount shards with their used flags and removal slots, physicsCount built-in bodies.
void GlassLife_Init(GlassShardLife *life, GlassShard *shardBuffer, uint8_t *usedFlags, int shardCount,
                    GlassPhysics *physicsBuffer, int physicsCount, GlassShard **removalBuffer, float lowestHeight);
// Frees every shard still alive, queued or not.
void GlassLife_Shutdown(GlassShardLife *life);
// Frees the shards queued for removal.
void GlassLife_FlushRemovals(GlassShardLife *life);
bool GlassLife_IsUsedShard(const GlassShardLife *life, const GlassShard *shard);
// Ticks the shards waiting on their frame; those whose wait ran out drop.
void GlassLife_DelayedDrops(GlassShardLife *life, float dt);

bool GlassShard_Init(GlassShard *shard, const Outline &outline, const float centre[2], float thickness, float texScale,
                     const float texOffset[2], float flip, int paneIndex, const float paneFrame[4][3],
                     const float paneOrigin[3]);
// A new shard of the pane from one outline of its shatter; null when it cannot be made.
GlassShard *GlassShard_Create(GlassShardLife *life, const GlassPane &pane, const GlassPackedOutline &outline);
bool GlassShard_InitPhysics(GlassShardLife *life, GlassShard *shard, bool wantRealBody);
bool GlassShard_Drop(GlassShardLife *life, GlassShard *shard, bool wantRealBody, const float hitPos[3],
                     const float hitDir[3], float paneSize, float attach);
void GlassShard_ApplyImpulse(GlassShard *shard, const float position[3], const float impulse[3]);
void GlassShard_SetVelocity(GlassShard *shard, const float linear[3], const float angular[3]);
void GlassShard_ReleasePhysics(GlassShardLife *life, GlassShard *shard);
void GlassShard_Remove(GlassShardLife *life, GlassShard *shard, GlassRemoveReason reason, bool deferred);
void GlassShard_Free(GlassShardLife *life, GlassShard *shard);
// One frame of a falling shard.
void GlassShard_Update(GlassShardLife *life, GlassShard *shard, float dt);
void GlassShard_Explosion(GlassShardLife *life, GlassShard *shard, const float position[3], float maxForce,
                          float minForce, float radius);
// A trace reaching a hanging shard cuts it into up to 10 new ones where it hit; the old shard is
// queued for removal. False when the segment misses the shard.
bool GlassShard_TracePoint(GlassShardLife *life, GlassShard *shard, const GlassType &type, const float start[3],
                           const float end[3]);
// Starts the new shards of a pane shatter: some with real bodies, the rest built-in or hanging.
void GlassShard_InitShatterPhysics(GlassShardLife *life, GlassShard **shards, int count, float physicsShare,
                                   float paneSize, const float hitPos[3], const float hitDir[3]);
