#include "glass/glass_renderer.h"

#include <cmath>
#include <cstring>

#include "glass/glass_assets.h"
#include "glass/glass_client.h"
#include "qcommon/com_print.h"
#include "universal/assertive.h"
#include "win32/win_critsect.h"

namespace {

void Copy3(float out[3], const float in[3])
{
    for (int i = 0; i < 3; ++i)
        out[i] = in[i];
}

// The ring never overtakes its reader: a full ring refuses the new action and counts it.
bool Post(GlassRenderer *renderer, const GlassAction &action)
{
    Sys_EnterCriticalSection(CRITSECT_GLASS);
    const bool room = renderer->writeCount - renderer->readCount < uint32_t(GLASS_ACTION_RING);
    if (room) {
        renderer->actions[renderer->writeCount % GLASS_ACTION_RING] = action;
        __atomic_add_fetch(&renderer->writeCount, 1u, __ATOMIC_RELEASE);
    } else {
        ++renderer->droppedActions;
    }
    Sys_LeaveCriticalSection(CRITSECT_GLASS);
    return room;
}

const GlassType *PaneType(const GlassesClient *glasses, int paneIndex)
{
    if (!glasses || paneIndex < 0 || uint32_t(paneIndex) >= glasses->numGlasses)
        return nullptr;
    return glasses->glasses[paneIndex].pane->type;
}

// A segment through the hanging shards: the first one it reaches is cut.
bool TraceShards(GlassRenderer *renderer, GlassesClient *glasses, const float start[3], const float end[3])
{
    GlassShardLife *life = &renderer->life;
    for (int i = 0; i < life->shardCapacity; ++i) {
        GlassShard *shard = &life->shards[i];
        if (!life->shardUsed[i] || shard->removalQueued || shard->physObjId || shard->glassPhysics)
            continue;
        const GlassType *type = PaneType(glasses, shard->paneIndex);
        if (type && GlassShard_TracePoint(life, shard, *type, start, end))
            return true;
    }
    return false;
}

void Explode(GlassRenderer *renderer, const GlassAction &action)
{
    GlassShardLife *life = &renderer->life;
    for (int i = 0; i < life->shardCapacity; ++i) {
        if (life->shardUsed[i] && !life->shards[i].removalQueued)
            GlassShard_Explosion(life, &life->shards[i], action.a, action.values[0], action.values[1], action.values[2]);
    }
}

// Five swings from the centre out to the corners of the reach; the first that cuts a shard ends it.
void Melee(GlassRenderer *renderer, GlassesClient *glasses, const GlassAction &action)
{
    static const float kCorners[5][2] = {{0, 0}, {1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
    const float width = g_glassClientSettings.meleeWidth;
    const float height = g_glassClientSettings.meleeHeight;
    for (const float *c : kCorners) {
        float end[3];
        for (int i = 0; i < 3; ++i)
            end[i] = action.a[i] + action.b[i] * action.values[0] + action.side[i] * (c[0] * width) +
                     action.up[i] * (c[1] * height);
        if (TraceShards(renderer, glasses, action.a, end))
            return;
    }
}

// Built-in bodies go at once when a game state shatters panes: it brings a new set of shards.
void RemovePhysicsShards(GlassRenderer *renderer)
{
    GlassShardLife *life = &renderer->life;
    for (int i = 0; i < life->shardCapacity; ++i) {
        GlassShard *shard = &life->shards[i];
        if (life->shardUsed[i] && !shard->removalQueued && shard->glassPhysics)
            GlassShard_Remove(life, shard, GLASS_REMOVE_INIT, false);
    }
}

void ExecuteActions(GlassRenderer *renderer, GlassesClient *glasses)
{
    const int limit = g_glassClientSettings.maxGlassShatters;
    int shatters = 0;
    while (renderer->readCount != __atomic_load_n(&renderer->writeCount, __ATOMIC_ACQUIRE)) {
        const GlassAction &action = renderer->actions[renderer->readCount % GLASS_ACTION_RING];
        switch (action.type) {
        case GLASS_ACTION_SHATTER:
            if (!action.fromGamestate && ++shatters > limit)
                return;
            if (glasses && uint32_t(action.paneIndex) < glasses->numGlasses)
                GlassCl_CreateShardsAndDrop(&glasses->glasses[action.paneIndex], renderer, action.a, action.b);
            if (action.fromGamestate)
                RemovePhysicsShards(renderer);
            break;
        case GLASS_ACTION_TRACE_POINT:
            TraceShards(renderer, glasses, action.a, action.b);
            break;
        case GLASS_ACTION_EXPLOSION:
            Explode(renderer, action);
            break;
        case GLASS_ACTION_MELEE:
            Melee(renderer, glasses, action);
            break;
        }
        __atomic_add_fetch(&renderer->readCount, 1u, __ATOMIC_RELEASE);
    }
}

void TickShards(GlassRenderer *renderer, float dt)
{
    GlassShardLife *life = &renderer->life;
    for (int i = 0; i < life->shardCapacity; ++i) {
        GlassShard *shard = &life->shards[i];
        if (life->shardUsed[i] && !shard->removalQueued && !shard->delayedDrop &&
            (shard->physObjId || shard->glassPhysics))
            GlassShard_Update(life, shard, dt);
    }
}

} // namespace

GlassRenderer *GlassRenderer_Create(const Glasses *set, float lowestHeight)
{
    if (!set || set->shardCount <= 0 || set->physicsCount < 0 || set->sharedMemorySize <= 0)
        return nullptr;
    // The sizes come from the map's fast file: pools past what a shard's 16-bit fields can name,
    // or a heap too small for its two end blocks, are refused rather than allocated.
    if (set->shardCount > GLASS_MAX_POOL || set->physicsCount > GLASS_MAX_POOL ||
        set->sharedMemorySize > GLASS_MAX_HEAP || set->sharedMemorySize < GLASS_MIN_HEAP) {
        Com_PrintWarning(CON_CHANNEL_GFX, "Glass: pool sizes out of range (shards %d, physics %d, memory %d)\n",
                         set->shardCount, set->physicsCount, set->sharedMemorySize);
        return nullptr;
    }
    GlassRenderer *renderer = new GlassRenderer{};
    renderer->heapMemory.resize(size_t(set->sharedMemorySize) + GLASS_HEAP_ALIGN);
    const uintptr_t raw = reinterpret_cast<uintptr_t>(renderer->heapMemory.data());
    const uintptr_t aligned = (raw + GLASS_HEAP_ALIGN - 1) & ~uintptr_t(GLASS_HEAP_ALIGN - 1);
    renderer->heap.Init(reinterpret_cast<void *>(aligned), size_t(set->sharedMemorySize));
    GlassShard_SetHeap(&renderer->heap);
    renderer->shards.resize(size_t(set->shardCount));
    renderer->shardUsed.resize(size_t(set->shardCount));
    renderer->physics.resize(size_t(set->physicsCount));
    renderer->removals.resize(size_t(set->shardCount));
    GlassLife_Init(&renderer->life, renderer->shards.data(), renderer->shardUsed.data(), set->shardCount,
                   renderer->physics.data(), set->physicsCount, renderer->removals.data(), lowestHeight);
    return renderer;
}

void GlassRenderer_Destroy(GlassRenderer *renderer)
{
    if (!renderer)
        return;
    GlassLife_Shutdown(&renderer->life);
    if (GlassShard_Heap() == &renderer->heap)
        GlassShard_SetHeap(nullptr);
    delete renderer;
}

void GlassRenderer_Reset(GlassRenderer *renderer)
{
    GlassLife_Shutdown(&renderer->life);
    Sys_EnterCriticalSection(CRITSECT_GLASS);
    renderer->readCount = renderer->writeCount;
    Sys_LeaveCriticalSection(CRITSECT_GLASS);
}

bool GlassRenderer_QueueShatter(GlassRenderer *renderer, int paneIndex, const float pos[3], const float dir[3],
                                bool fromGamestate)
{
    GlassAction action{};
    action.type = GLASS_ACTION_SHATTER;
    action.paneIndex = paneIndex;
    action.fromGamestate = fromGamestate;
    Copy3(action.a, pos);
    Copy3(action.b, dir);
    return Post(renderer, action);
}

bool GlassRenderer_QueueTracePoint(GlassRenderer *renderer, const float start[3], const float end[3])
{
    GlassAction action{};
    action.type = GLASS_ACTION_TRACE_POINT;
    Copy3(action.a, start);
    Copy3(action.b, end);
    return Post(renderer, action);
}

bool GlassRenderer_QueueExplosion(GlassRenderer *renderer, const float pos[3], float forceA, float forceB, float radius,
                                  float value)
{
    GlassAction action{};
    action.type = GLASS_ACTION_EXPLOSION;
    Copy3(action.a, pos);
    action.values[0] = forceA;
    action.values[1] = forceB;
    action.values[2] = radius;
    action.values[3] = value;
    return Post(renderer, action);
}

bool GlassRenderer_QueueMelee(GlassRenderer *renderer, const float start[3], const float dir[3], const float side[3],
                              const float up[3], float range)
{
    GlassAction action{};
    action.type = GLASS_ACTION_MELEE;
    Copy3(action.a, start);
    Copy3(action.b, dir);
    Copy3(action.side, side);
    Copy3(action.up, up);
    action.values[0] = range;
    return Post(renderer, action);
}

void GlassRenderer_Update(GlassRenderer *renderer, GlassesClient *glasses, float dt)
{
    ++renderer->frameCount;
    renderer->dt = dt;
    GlassCl_ReadSettings();
    ExecuteActions(renderer, glasses);
    GlassLife_DelayedDrops(&renderer->life, dt);
    TickShards(renderer, dt);
    GlassLife_FlushRemovals(&renderer->life);
}

void GlassRenderer_RemovePaneShards(GlassRenderer *renderer, int paneIndex)
{
    GlassShardLife *life = &renderer->life;
    for (int i = 0; i < life->shardCapacity; ++i) {
        GlassShard *shard = &life->shards[i];
        if (life->shardUsed[i] && !shard->removalQueued && shard->paneIndex == paneIndex)
            GlassShard_Remove(life, shard, GLASS_REMOVE_PANE, true);
    }
    GlassLife_FlushRemovals(life);
}

int GlassRenderer_NumShards(const GlassRenderer *renderer)
{
    return int(renderer->life.shardPool.NumUsed());
}
