/*
 * Sorts glass shards into groups by map cell and glass type, so that they can be culled, lit,
 * drawn, traced and pushed a group at a time. Groups come from fixed storage through a free list,
 * and the live ones form one linked list in ascending key order, which the lookups rely on. The
 * update moves shards and queues those that enter another cell; GlassGroups_DoChanges then takes
 * them out of their old groups and adds them to the new ones. Code that changes a group's shards
 * must also mark its bounds dirty, clear its lighting handle and drop its render indices.
 */
#include "glass/glass_groups.h"
#include "universal/com_filters.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "gfx_d3d/r_drawsurf.h"
#include "gfx_d3d/r_model_lighting.h"
#include "gfx_d3d/r_model_lod.h"
#include "glass/glass_assets.h"
#include "glass/glass_shard.h"
#include "glass/glass_shard_physics.h"
#include "universal/assertive.h"

namespace {

bool HasPhysics(const GlassShard *shard) { return shard->physObjId || shard->glassPhysics; }

// AllocateDraw sums this count and GenerateVerts steps by it, so both must ask for the same detail
// level or shards would overrun each other's vertices.
int ShardVerts(const GlassShard *shard, bool high)
{
    const int n = shard->packedOutline.NumVerts();
    return high ? GlassMesh::NumVerts(n) : GlassMesh::NumLowVerts(n);
}

int ShardIndices(const GlassShard *shard, bool high)
{
    const int n = shard->packedOutline.NumVerts();
    return high ? GlassMesh::NumIndices(n) : GlassMesh::NumLowIndices(n);
}

// The generator writes through this pointer while the job flag is up, so it may not be dropped
// during that time.
void DropRenderIndices(ShardGroup *group)
{
    ASSERT_MSG(!group->inGenVertsJob, "(!inGenVertsJob)");
    group->renderIndices = nullptr;
}

void InitGroup(ShardGroup *group, uint32_t key, const GlassType *type)
{
    group->key = key;
    group->type = type;
    group->firstShard = nullptr;
    group->numShards = 0;
    group->lightingHandle = 0;
    group->inGenVertsJob = false;
    group->boundsDirty = true;
    group->drawnLastView = false;
    group->renderIndices = nullptr;
}

// Links a new group before `at`, or at the end of the list when `at` is null.
ShardGroup *NewGroupBefore(GlassGroups *groups, ShardGroup *at, uint32_t key, const GlassType *type)
{
    // Null when the storage is used up; callers have to cope with getting no group.
    ShardGroup *group = groups->freeList;
    if (!group)
        return nullptr;
    // The free list uses the same next link as the live list, so it has to be read before the
    // group is linked in.
    groups->freeList = group->next;
    InitGroup(group, key, type);
    group->next = at;
    group->prev = at ? at->prev : groups->last;
    (group->prev ? group->prev->next : groups->first) = group;
    (at ? at->prev : groups->last) = group;
    // Counts the new group before comparing, so the peak includes it. GlassGroups_FreeAll leaves
    // the peak standing.
    groups->highestUsed = std::max(groups->highestUsed, ++groups->used);
    return group;
}

void FreeGroup(GlassGroups *groups, ShardGroup *group)
{
    (group->prev ? group->prev->next : groups->first) = group->next;
    (group->next ? group->next->prev : groups->last) = group->prev;
    group->prev = nullptr;
    // Overwrites the live link: a walk still standing on this group would carry on into the free
    // list.
    group->next = groups->freeList;
    groups->freeList = group;
    --groups->used;
}

// The first group whose key is not smaller than `key`, searching forward from `from`.
ShardGroup *LowerBound(ShardGroup *from, uint32_t key)
{
    while (from && from->key < key)
        from = from->next;
    return from;
}

// The group of (key, type) at or after `start`, made in key order when missing.
ShardGroup *FindOrMake(GlassGroups *groups, ShardGroup *start, uint32_t key, const GlassType *type)
{
    // The start must not lie past the first group of this key, or an existing group is missed and
    // a duplicate made out of order. Groups sharing a key sit side by side in no order of type,
    // and a new one goes in front of them.
    ShardGroup *at = LowerBound(start, key);
    for (ShardGroup *g = at; g && g->key == key; g = g->next) {
        if (g->type == type)
            return g;
    }
    return NewGroupBefore(groups, at, key, type);
}

void Union(float mins[3], float maxs[3], const GlassShard *shard)
{
    for (int i = 0; i < 3; ++i) {
        mins[i] = std::min(mins[i], shard->boundsMin[i]);
        maxs[i] = std::max(maxs[i], shard->boundsMax[i]);
    }
}

bool BoxesOverlap(const float aMin[3], const float aMax[3], const float bMin[3], const float bMax[3])
{
    for (int i = 0; i < 3; ++i) {
        // Touching faces count as overlap, so flat boxes work too: a level segment at height 10
        // still meets a group spanning 10 to 20.
        if (aMin[i] > bMax[i] || aMax[i] < bMin[i])
            return false;
    }
    return true;
}

void RemoveNow(GlassGroups *groups, GlassShard *shard, GlassRemoveReason reason)
{
    GlassShard_Remove(groups->life, shard, reason, false);
}

// Changes sort with removals last, each part by cell.
bool ChangeOrder(const GlassShard *a, const GlassShard *b)
{
    if (a->removalQueued != b->removalQueued)
        return !a->removalQueued;
    // Compared unsigned, as the group keys are, so that the add pass can follow the group list
    // forward.
    return uint32_t(a->visCell) < uint32_t(b->visCell);
}

void UpdateGroup(GlassGroups *groups, ShardGroup *group, float dt)
{
    // A draw raises the flag and this update lowers it, so it tells whether a view took the group
    // since the last update.
    if (!group->drawnLastView)
        DropRenderIndices(group);
    group->drawnLastView = false;
    int moved = 0;
    for (GlassShard *shard = group->firstShard; shard; shard = shard->nextInGroup) {
        if (!HasPhysics(shard) || shard->removalQueued)
            continue;
        GlassShard_Update(groups->life, shard, dt);
        ++moved;
        // The step itself may have queued the shard for removal, and then its new cell no longer
        // matters.
        if (shard->removalQueued)
            continue;
        const uint32_t cell = GlassGroups_CoordKey(groups, shard->position);
        if (cell != uint32_t(shard->visCell)) {
            // The shard is queued and not relinked here, because relinking would change
            // nextInGroup under this loop.
            shard->visCell = int(cell);
            GlassGroups_QueueChange(groups, shard);
        }
    }
    groups->stats.movingShards += moved;
    // A group in which nothing moved keeps its bounds and lighting handle from one update to the
    // next.
    if (moved) {
        group->boundsDirty = true;
        group->lightingHandle = 0;
        DropRenderIndices(group);
    }
}

void GenerateVerts(GlassGroups *groups, ShardGroup *group)
{
    ASSERT_MSG(group->renderIndices, "(renderIndices)");
    ASSERT_MSG(group->inGenVertsJob, "(inGenVertsJob)");
    const PixNamedEventScope event("ShardGroup.GenerateVerts");
    const uint64_t begin = GlassShard_Nanos();
    groups->generatedVerts += uint64_t(group->numVerts);
    GlassVertex *verts = group->verts;
    uint16_t base = group->baseVertex;
    uint16_t *indices = group->renderIndices;
    // The base follows the vertex pointer, counted in mesh vertices: if the group starts at 100
    // and its first shard takes 12, the second shard's indices start from 112.
    for (GlassShard *shard = group->firstShard; shard; shard = shard->nextInGroup) {
        indices = GlassShard_GenerateVerts(*shard, group->highDetail, verts, base, indices);
        const int n = ShardVerts(shard, group->highDetail);
        verts += n;
        base = uint16_t(base + n);
    }
    // Must be lowered before FinishDraw, whose last step drops the indices and asserts that the
    // flag is down.
    group->inGenVertsJob = false;
    groups->generateNanos += GlassShard_Nanos() - begin;
}

void FinishDraw(GlassGroups *groups, ShardGroup *group, const GlassDrawView &view)
{
    ASSERT_MSG(group->renderIndices, "(renderIndices)");
    ASSERT_MSG(group->codeMesh, "(codeMesh)");
    ASSERT_MSG(group->drawSurf, "(drawSurf)");
    GfxModelLightingInfo info{};
    // The handle stays in the group between views. Shard moves, additions and removals zero it,
    // since the centre it was taken for may no longer hold.
    const uint16_t handle = R_GetXModelLightingHandle(group->centre, 1.0f, 0, &group->lightingHandle, &info);
    group->codeMesh->primaryLightIndex = info.primaryLightIndex;
    group->codeMesh->reflectionProbeIndex = info.reflectionProbeIndex;
    group->codeMesh->lightingHandle = handle;
    // Without a handle both fields fall back to 0; the mask keeps the low five bits of the probe
    // index.
    DrawSurf_Set(group->drawSurf, DRAWSURF_REFLECTION_PROBE_INDEX, handle ? info.reflectionProbeIndex & 0x1Fu : 0u);
    DrawSurf_Set(group->drawSurf, DRAWSURF_PRIMARY_LIGHT_INDEX, handle ? info.primaryLightIndex : 0u);
    groups->stats.drawnShards += group->numShards;
    ++groups->stats.drawnGroups;
    if (view.outlineMode > 0) {
        for (const GlassShard *shard = group->firstShard; shard; shard = shard->nextInGroup)
            GlassShard_DrawDebugOutline(*shard, view.outlineMode, view.pickShards);
    }
    // The indices serve this one view; the next view that draws the group allocates its own.
    DropRenderIndices(group);
}

bool AllocateDraw(ShardGroup *group, bool high)
{
    int numIndices = 0, numVerts = 0;
    for (GlassShard *shard = group->firstShard; shard; shard = shard->nextInGroup) {
        numIndices += ShardIndices(shard, high);
        numVerts += ShardVerts(shard, high);
    }
    group->highDetail = high;
    group->numIndices = int16_t(numIndices);
    group->numVerts = int16_t(numVerts);
    uint16_t *indices = nullptr;
    // The counts are kept as int16_t, so a sum above 32767 fails. Those tests come first, so an
    // oversized group takes no mesh space, and its cut-off counts go unused because the caller
    // gives up on false.
    if (numIndices > 0x7FFF || numVerts > 0x7FFF || !R_AllocCodeMeshIndices(numIndices, &indices) ||
        !R_AllocCodeMeshVerts(numVerts, &group->baseVertex))
        return false;
    group->renderIndices = indices;
    group->verts = static_cast<GlassVertex *>(R_GetCodeMeshVerts(group->baseVertex));
    return true;
}

// The type's shard material; a glass type the map gave none is not drawn.
const Material *ShardMaterial(const ShardGroup *group)
{
    return group->type ? group->type->materials[GLASS_TYPE_MATERIALS - 1] : nullptr;
}

void DrawGroup(GlassGroups *groups, ShardGroup *group, const GlassDrawView &view)
{
    // Later views reuse the box from the first one. It has to be current before the cull and the
    // distance to the centre use it.
    if (view.firstView && group->boundsDirty)
        ShardGroup_UpdateBounds(group);
    const Material *material = ShardMaterial(group);
    if (!material)
        return;
    if (view.cull && R_BoxCulledByView(view.localClientNum, 0, group->boundsMin, group->boundsMax))
        return;
    group->drawnLastView = true;
    float d2 = 0.0f;
    for (int i = 0; i < 3; ++i)
        d2 += (group->centre[i] - view.origin[i]) * (group->centre[i] - view.origin[i]);
    // High detail applies while the scaled distance is below the view's limit; at exactly the
    // limit the group is drawn in low detail.
    const bool high = view.lowLodDist > R_LodDistanceFromDistance(std::sqrt(d2), GFX_LOD_CLASS_RIGID);
    if (!AllocateDraw(group, high)) {
        ++groups->stats.oomGroups;
        DropRenderIndices(group);
        return;
    }
    // The surface is added before its vertices exist; GenerateVerts writes them next and
    // FinishDraw fills in the lighting. A group without indices gets no surface.
    group->codeMesh = group->numIndices > 0 ? R_AddCodeMeshDrawSurf(material, group->renderIndices,
                                                                    group->numIndices, &group->drawSurf)
                                            : nullptr;
    if (!group->codeMesh) {
        DropRenderIndices(group);
        return;
    }
    group->inGenVertsJob = true;
    GenerateVerts(groups, group);
    FinishDraw(groups, group, view);
}

} // namespace

void GlassGroups_Init(GlassGroups *groups, ShardGroup *storage, int capacity, const float worldMin[3],
                      const float worldMax[3], GlassShardLife *life)
{
    groups->items = storage;
    groups->capacity = capacity;
    groups->life = life;
    static const float kCells[3] = {float(1 << COORD_SCALE_BITS_X), float(1 << COORD_SCALE_BITS_Y),
                                    float(1 << COORD_SCALE_BITS_Z)};
    for (int i = 0; i < 3; ++i) {
        groups->worldMin[i] = worldMin[i];
        groups->worldMax[i] = worldMax[i];
        // The factor 1.1 keeps the far edge of the world inside the grid. If an axis had 64 cells
        // and 7040 units, a cell would be 7040 / 64 * 1.1 = 121 units and the far edge would fall
        // in cell 58. A small world gets cells of at least 32 units and leaves the upper ones
        // unused.
        groups->invCellSize[i] = 1.0f / std::max((worldMax[i] - worldMin[i]) / kCells[i] * 1.1f, 32.0f);
    }
    GlassGroups_FreeAll(groups);
}

void GlassGroups_FreeAll(GlassGroups *groups)
{
    groups->first = groups->last = nullptr;
    groups->freeList = nullptr;
    // Runs backwards so that the first item ends up at the head of the free list. Shards are not
    // visited, and their group pointers stay as they were.
    for (int i = groups->capacity - 1; i >= 0; --i) {
        groups->items[i] = ShardGroup{};
        groups->items[i].next = groups->freeList;
        groups->freeList = &groups->items[i];
    }
    groups->used = 0;
    groups->numChanges = 0;
    groups->maxChanges = 0;
    groups->droppedChanges = 0;
    groups->stats = GlassGroupStats{};
    groups->generatedVerts = 0;
    groups->generateNanos = 0;
}

uint32_t GlassGroups_CoordKey(const GlassGroups *groups, const float pos[3])
{
    uint32_t q[3];
    for (int i = 0; i < 3; ++i) {
        // A shard outside the world counts in the nearest edge cell, which keeps the conversion to
        // unsigned from seeing a negative number.
        const float p = std::clamp(pos[i], groups->worldMin[i], groups->worldMax[i]);
        q[i] = uint32_t((p - groups->worldMin[i]) * groups->invCellSize[i]);
    }
    ASSERT_MSG(q[0] < (1u << COORD_SCALE_BITS_X), "((uint(p[0]) < (1<<COORD_SCALE_BITS_X)))");
    ASSERT_MSG(q[1] < (1u << COORD_SCALE_BITS_Y), "((uint(p[1]) < (1<<COORD_SCALE_BITS_Y)))");
    ASSERT_MSG(q[2] < (1u << COORD_SCALE_BITS_Z), "((uint(p[2]) < (1<<COORD_SCALE_BITS_Z)))");
    // X takes the lowest bits, then Y, then Z. If X and Y had 6 bits each, cell (3, 2, 1) would
    // give 3 + 2 * 64 + 4096 = 4227.
    return q[0] | q[1] << COORD_SCALE_BITS_X | q[2] << (COORD_SCALE_BITS_X + COORD_SCALE_BITS_Y);
}

// Searches from the head of the list, so it needs no start hint; null when a new group is needed
// and none is free.
ShardGroup *GlassGroups_GetGroup(GlassGroups *groups, uint32_t key, const GlassType *type)
{
    return FindOrMake(groups, groups->first, key, type);
}

void ShardGroup_AddShard(GlassGroups *, ShardGroup *group, GlassShard *shard)
{
    ASSERT_MSG(!shard->group, "(!shard->group)");
    group->boundsDirty = true;
    group->lightingHandle = 0;
    shard->group = group;
    // New shards go to the front, which is what lets GlassGroups_TracePoint walk on without
    // meeting the pieces it has just split off.
    shard->nextInGroup = group->firstShard;
    group->firstShard = shard;
    ++group->numShards;
    DropRenderIndices(group);
}

void ShardGroup_RemoveShard(GlassGroups *groups, GlassShard *shard)
{
    ShardGroup *group = shard->group;
    ASSERT_MSG(group, "(shard->group == this)");
    --group->numShards;
    group->lightingHandle = 0;
    group->boundsDirty = true;
    // Holds the address of the pointer that leads to the shard, so the first shard and one in the
    // middle are unlinked the same way.
    GlassShard **link = &group->firstShard;
    while (*link && *link != shard)
        link = &(*link)->nextInGroup;
    ASSERT_MSG(*link == shard, "(shard->group == this)");
    *link = shard->nextInGroup;
    shard->nextInGroup = nullptr;
    shard->group = nullptr;
    DropRenderIndices(group);
    // The last shard to leave takes the group with it, so a group pointer kept across this call
    // may name a free group.
    if (!group->firstShard) {
        ASSERT_MSG(group->numShards == 0, "((numShards == 0))");
        FreeGroup(groups, group);
    }
}

void GlassGroups_QueueChange(GlassGroups *groups, GlassShard *shard)
{
    if (shard->groupChangeQueued)
        return;
    // The atomic add gives callers on different threads different slots. A caller past the end
    // sets the count back to the limit, so that it does not go on growing.
    const int slot = __atomic_fetch_add(&groups->numChanges, 1, __ATOMIC_ACQ_REL);
    if (slot >= GLASS_MAX_GROUP_CHANGES) {
        // A full list keeps the shard where it is; it is queued again when it next moves.
        __atomic_store_n(&groups->numChanges, GLASS_MAX_GROUP_CHANGES, __ATOMIC_RELEASE);
        ++groups->droppedChanges;
        return;
    }
    groups->changes[slot] = shard;
    shard->groupChangeQueued = true;
}

void GlassGroups_Unqueue(GlassGroups *groups, GlassShard *shard)
{
    if (!shard->groupChangeQueued)
        return;
    const int count = std::min(groups->numChanges, int(GLASS_MAX_GROUP_CHANGES));
    for (int i = 0; i < count; ++i) {
        if (groups->changes[i] == shard) {
            // The last entry fills the gap: taking A out of A, B, C leaves C, B. The order is free
            // to change because GlassGroups_DoChanges sorts the list.
            groups->changes[i] = groups->changes[count - 1];
            groups->numChanges = count - 1;
            break;
        }
    }
    shard->groupChangeQueued = false;
}

void GlassGroups_DoChanges(GlassGroups *groups)
{
    const int count = groups->numChanges;
    if (count <= 0) {
        // Shards can be waiting for removal even when none changed its cell.
        GlassLife_FlushRemovals(groups->life);
        return;
    }
    const PixNamedEventScope event("DoGroupChanges");
    GlassShard **changes = groups->changes;
    {
        const PixNamedEventScope sort("qsort shards");
        std::sort(changes, changes + count, ChangeOrder);
    }
    const GlassType *types[GLASS_MAX_GROUP_CHANGES];
    PIXBeginNamedEvent(0, "remove");
    // All shards leave their old groups before the first one is added. Emptied groups are then
    // free for reuse, and the cursor of the add pass cannot point at a group that a later removal
    // frees.
    for (int i = 0; i < count; ++i) {
        GlassShard *shard = changes[i];
        shard->groupChangeQueued = false;
        // Read before the removal, which clears shard->group and may free the group.
        types[i] = shard->group ? shard->group->type : nullptr;
        if (shard->group)
            ShardGroup_RemoveShard(groups, shard);
        // Removals are freed with the life's removal queue; a shard of no group has nowhere to go.
        if (!types[i] || shard->removalQueued) {
            if (!shard->removalQueued)
                GlassShard_Free(groups->life, shard);
            changes[i] = nullptr;
        }
    }
    PIXEndNamedEvent();
    const PixNamedEventScope add("add sorted");
    ShardGroup *cursor = groups->first;
    for (int i = 0; i < count; ++i) {
        GlassShard *shard = changes[i];
        if (!shard)
            continue;
        const uint32_t key = uint32_t(shard->visCell);
        ShardGroup *group = FindOrMake(groups, cursor, key, types[i]);
        if (!group) {
            // The shard has already left its old group, so with no group to be had it is removed.
            RemoveNow(groups, shard, GLASS_REMOVE_GROUPS);
            continue;
        }
        ShardGroup_AddShard(groups, group, shard);
        cursor = group;
        // Backs up to the first group of this key, because the next shard may share the cell but
        // not the type. With groups 5A, 5B and 9, a shard going into 5B leaves the cursor at 5A;
        // left at 5B, a following shard of type A would get a duplicate group.
        while (cursor->prev && cursor->prev->key == key)
            cursor = cursor->prev;
    }
    groups->maxChanges = std::max(groups->maxChanges, count);
    // Emptied before the flush, so the list no longer counts shards that are about to be freed.
    groups->numChanges = 0;
    GlassLife_FlushRemovals(groups->life);
}

void ShardGroup_UpdateBounds(ShardGroup *group)
{
    if (group->firstShard) {
        float mins[3] = {FLT_MAX, FLT_MAX, FLT_MAX}, maxs[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
        // Shards without physics set the box when the group has any. Traces and explosions act on
        // just these, so the box fits what they look for and a falling shard does not stretch it.
        for (GlassShard *shard = group->firstShard; shard; shard = shard->nextInGroup) {
            if (!HasPhysics(shard))
                Union(mins, maxs, shard);
        }
        // Still inverted means that no shard was joined: the whole group is moving, and all its
        // shards count.
        if (mins[0] > maxs[0]) {
            for (GlassShard *shard = group->firstShard; shard; shard = shard->nextInGroup)
                Union(mins, maxs, shard);
        }
        for (int i = 0; i < 3; ++i) {
            group->boundsMin[i] = mins[i];
            group->boundsMax[i] = maxs[i];
            group->centre[i] = (mins[i] + maxs[i]) * 0.5f;
        }
    }
    // A group without shards keeps its previous box and is merely marked current.
    group->boundsDirty = false;
}

void GlassGroups_Update(GlassGroups *groups, float dt)
{
    for (ShardGroup *group = groups->first; group; group = group->next)
        UpdateGroup(groups, group, dt);
}

void GlassGroups_Draw(GlassGroups *groups, const GlassDrawView &view)
{
    for (ShardGroup *group = groups->first; group; group = group->next)
        DrawGroup(groups, group, view);
}

int GlassGroups_TracePoint(GlassGroups *groups, const float start[3], const float end[3])
{
    float segMin[3], segMax[3];
    for (int i = 0; i < 3; ++i) {
        segMin[i] = std::min(start[i], end[i]);
        segMax[i] = std::max(start[i], end[i]);
    }
    int hits = 0;
    for (ShardGroup *group = groups->first; group; group = group->next) {
        // The type is dereferenced for each shard below, so a group without one is skipped.
        if (!group->type || !BoxesOverlap(segMin, segMax, group->boundsMin, group->boundsMax))
            continue;
        const PixNamedEventScope event("ShardGroup.TracePoint");
        // Split shards join the front of this group; the walk has already passed them.
        for (GlassShard *shard = group->firstShard, *next = nullptr; shard; shard = next) {
            next = shard->nextInGroup;
            // The walk goes on after a hit, so one segment can strike several shards in several
            // groups.
            if (!HasPhysics(shard) && !shard->removalQueued &&
                GlassShard_TracePoint(groups->life, shard, *group->type, start, end))
                ++hits;
        }
    }
    return hits;
}

void GlassGroups_Explosion(GlassGroups *groups, const float pos[3], float forceA, float forceB, float radius)
{
    // The cube around the blast sphere selects groups; the radius itself is passed on to each
    // shard.
    const float cubeMin[3] = {pos[0] - radius, pos[1] - radius, pos[2] - radius};
    const float cubeMax[3] = {pos[0] + radius, pos[1] + radius, pos[2] + radius};
    for (ShardGroup *group = groups->first; group; group = group->next) {
        if (!BoxesOverlap(cubeMin, cubeMax, group->boundsMin, group->boundsMax))
            continue;
        for (GlassShard *shard = group->firstShard, *next = nullptr; shard; shard = next) {
            // Taken before the call, since a shard that leaves its group has nextInGroup cleared.
            next = shard->nextInGroup;
            if (!HasPhysics(shard) && !shard->removalQueued)
                GlassShard_Explosion(groups->life, shard, pos, forceA, forceB, radius);
        }
    }
}
