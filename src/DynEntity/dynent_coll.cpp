/*
 * Keeps the link boxes of the dynamic entities in one sector tree per collision type and answers
 * line traces, capsule sweeps and box queries from those trees. Linking walks down from the root
 * to the sector whose plane the box straddles and may split it; unlinking returns empty leaves to
 * a free list. Sector 0 means none and sector 1 is the root, while entity links hold the id plus
 * one so that 0 ends a list. Child 0 lies above a sector's plane and child 1 below it. A sector's
 * contents mask covers its whole subtree, which lets queries skip it.
 */
#include "DynEntity/dynent_coll.h"

#include <cmath>
#include <cstring>

#include "DynEntity/dynent.h"
#include "qcommon/cm_local.h"
#include "qcommon/cm_tracequery.h"
#include "qcommon/cm_traceresults.h"
#include "universal/assertive.h"
#include "universal/com_matrix.h"
#include "universal/com_filters.h"
#include "universal/com_quat.h"
#include "universal/memtrack.h"
#include "xanim/xmodel_utils.h"
#include "universal/com_zero_pages.h"

namespace {

// A node box smaller than this on its split axis is not split further.
constexpr float DYNENT_SECTOR_MIN_SPLIT = 512.0f;

// Entity records refer to sectors by index, so a sector number has a meaning only together with
// its collision type.
DynEntityCollWorld s_collWorlds[DYNENT_COLL_COUNT];

bool DynEnt_IsServerCollType(int collType)
{
    return collType >= DYNENT_COLL_SERVER_MODEL;
}

int DynEnt_DrawTypeOfColl(int collType)
{
    // The types run client model, client brush, server model, server brush, so the low bit is the
    // draw type: type 2 gives model, type 3 gives brush.
    return collType & 1;
}

DynEntityCollWorld *DynEnt_World(int collType)
{
    ASSERT_MSG(collType >= 0 && collType < DYNENT_COLL_COUNT, "collType doesn't index DYNENT_COLL_COUNT\n\t%i not in [0, %i)",
               collType, DYNENT_COLL_COUNT);
    return &s_collWorlds[collType];
}

void DynEnt_AssertCollId(int collType, int dynEntId)
{
    ASSERT(dynEntId != DYNENT_ID_INVALID);
    ASSERT_MSG(dynEntId >= 0 && dynEntId < DynEnt_GetEntityCount(collType),
               "dynEntId doesn't index DynEnt_GetEntityCount( collType )\n\t%i not in [0, %i)", dynEntId,
               DynEnt_GetEntityCount(collType));
}

const DynEntityDef *DynEnt_CollDef(int collType, int dynEntId)
{
    return DynEnt_GetEntityDef(dynEntId, DynEnt_DrawTypeOfColl(collType));
}

// The client record's or the server record's linked bit.
void DynEnt_SetLinkedFlag(int collType, int dynEntId, bool linked)
{
    const int drawType = DynEnt_DrawTypeOfColl(collType);
    if (DynEnt_IsServerCollType(collType)) {
        DynEntityServer *server = DynEnt_GetServerEntity(dynEntId, drawType);
        server->flags = linked ? (server->flags | DYNENT_SV_LINKED) : (server->flags & ~DYNENT_SV_LINKED);
    } else {
        DynEntityClient *client = DynEnt_GetClientEntity(dynEntId, drawType);
        client->flags = linked ? (client->flags | DYNENT_CL_LINKED) : (client->flags & ~DYNENT_CL_LINKED);
    }
}

// Sectors

uint16_t DynEnt_AllocSector(DynEntityCollWorld *world, const float *mins, const float *maxs)
{
    if (!world->freeSectorHead)
        return 0;
    // The longer horizontal side is split in the middle, y on a tie. A 1024 by 600 node is split
    // on x, its 512 by 600 halves on y, and the 512 by 300 quarters stay whole because 512 is not
    // above the minimum.
    const uint16_t axis = maxs[0] - mins[0] <= maxs[1] - mins[1] ? 1 : 0;
    if (maxs[axis] - mins[axis] <= DYNENT_SECTOR_MIN_SPLIT)
        return 0;
    const uint16_t index = world->freeSectorHead;
    DynEntityCollSector *sector = &world->sectors[index];
    // In a free sector tree.parent is the index of the next free one. The asserts below hold
    // because DynEnt_UnlinkEntity frees a sector only once its list and children are gone.
    world->freeSectorHead = sector->tree.parent;
    ASSERT(!sector->contents);
    ASSERT(!sector->entListHead);
    ASSERT(!sector->tree.child[0]);
    ASSERT(!sector->tree.child[1]);
    sector->tree.axis = axis;
    sector->tree.dist = (mins[axis] + maxs[axis]) * 0.5f;
    // Drops the old free-list link; the caller fills in the real parent.
    sector->tree.parent = 0;
    return index;
}

// Puts the entity into the sector's list before the first one with a higher id.
void DynEnt_InsertSorted(int collType, DynEntityCollSector *sector, int dynEntId)
{
    DynEntityColl *coll = DynEnt_GetEntityColl(collType, dynEntId);
    // Walking a pointer to the link, not the entity, lets the head and the middle of the list be
    // handled alike. With 3 and 7 listed, 5 passes 3, stops at 7 and goes between them.
    uint16_t *link = &sector->entListHead;
    while (*link && *link - 1 < dynEntId)
        link = &DynEnt_GetEntityColl(collType, *link - 1)->nextEntInSector;
    coll->nextEntInSector = *link;
    *link = static_cast<uint16_t>(dynEntId + 1);
}

// Moves every entity that lies wholly on one side of the sector's plane into that child,
// allocating the child over its half of the node box when it is missing.
void DynEnt_SortSector(int collType, uint16_t sectorIndex, const float *nodeMins, const float *nodeMaxs)
{
    DynEntityCollWorld *world = DynEnt_World(collType);
    DynEntityCollSector *sector = &world->sectors[sectorIndex];
    const int axis = sector->tree.axis;
    const float dist = sector->tree.dist;
    uint16_t prev = 0;
    uint16_t entPlus1 = sector->entListHead;
    while (entPlus1) {
        DynEntityColl *coll = DynEnt_GetEntityColl(collType, entPlus1 - 1);
        // Read before any move, because DynEnt_InsertSorted overwrites nextEntInSector with the
        // child's list.
        const uint16_t next = coll->nextEntInSector;
        // The comparisons are strict, so a box that touches the plane stays. With the plane at
        // 100, a box from 101 to 140 goes to child 0, and one from 100 to 140 remains here.
        const int side = dist < coll->linkMins[axis] ? 0 : (dist > coll->linkMaxs[axis] ? 1 : -1);
        uint16_t child = side < 0 ? 0 : sector->tree.child[side];
        if (side >= 0 && !child) {
            // The child covers the half of the node box on its side, and its own plane is placed
            // in the middle of that half.
            float childMins[2] = {nodeMins[0], nodeMins[1]};
            float childMaxs[2] = {nodeMaxs[0], nodeMaxs[1]};
            if (side == 0)
                childMins[axis] = std::fmax(childMins[axis], dist);
            else
                childMaxs[axis] = std::fmin(childMaxs[axis], dist);
            child = DynEnt_AllocSector(world, childMins, childMaxs);
            if (child) {
                sector->tree.child[side] = child;
                world->sectors[child].tree.parent = sectorIndex;
            }
        }
        // Either the box straddles the plane or no sector could be allocated. The entity stays in
        // this list, which is still correct, only less finely sorted, and becomes the predecessor
        // for the next removal.
        if (!child) {
            prev = entPlus1;
            entPlus1 = next;
            continue;
        }
        if (prev) {
            ASSERT(DynEnt_GetEntityColl(collType, prev - 1)->nextEntInSector == entPlus1);
            DynEnt_GetEntityColl(collType, prev - 1)->nextEntInSector = next;
        } else {
            ASSERT(sector->entListHead == entPlus1);
            sector->entListHead = next;
        }
        DynEntityCollSector *childSector = &world->sectors[child];
        DynEnt_InsertSorted(collType, childSector, entPlus1 - 1);
        coll->sector = child;
        // Without these bits the queries would skip the child and miss the entity. The parent's
        // mask has them already from the walk that linked it.
        childSector->contents |= static_cast<uint32_t>(DynEnt_CollDef(collType, entPlus1 - 1)->contents);
        entPlus1 = next;
    }
}

// Covers the sector's own list alone; DynEnt_UnlinkEntity adds the masks of the children.
uint32_t DynEnt_SectorOwnContents(int collType, const DynEntityCollSector *sector)
{
    uint32_t contents = 0;
    for (uint16_t e = sector->entListHead; e; e = DynEnt_GetEntityColl(collType, e - 1)->nextEntInSector)
        contents |= DynEnt_GetEntityColl(collType, e - 1)->contents;
    return contents;
}

// Walks from the root to the sector that takes the box: the first whose plane it straddles, or
// the last before a missing child. The node box narrows to the region of the sector reached.
uint16_t DynEnt_FindSector(DynEntityCollWorld *world, uint32_t contents, const vec3_t mins, const vec3_t maxs,
                           float *nodeMins, float *nodeMaxs, bool *straddles)
{
    nodeMins[0] = world->mins[0];
    nodeMins[1] = world->mins[1];
    nodeMaxs[0] = world->maxs[0];
    nodeMaxs[1] = world->maxs[1];
    uint16_t sectorIndex = 1;
    for (;;) {
        DynEntityCollSector *sector = &world->sectors[sectorIndex];
        // The walk also writes: each sector passed gets the bits, so that queries can reach the
        // entity wherever it ends up below.
        sector->contents |= contents;
        const int axis = sector->tree.axis;
        uint16_t next;
        // These strict tests must agree with those in DynEnt_SortSector, or an entity would be
        // sorted into a child that this walk does not choose.
        if (sector->tree.dist < mins[axis]) {
            next = sector->tree.child[0];
            nodeMins[axis] = sector->tree.dist;
        } else if (sector->tree.dist > maxs[axis]) {
            next = sector->tree.child[1];
            nodeMaxs[axis] = sector->tree.dist;
        } else {
            *straddles = true;
            return sectorIndex;
        }
        // The box is clear of the plane but has no child to go to. The caller links it here and
        // lets DynEnt_SortSector try to allocate the child.
        if (!next) {
            *straddles = false;
            return sectorIndex;
        }
        sectorIndex = next;
    }
}

} // namespace

void DynEnt_RegisterCollWorlds()
{
    // Indexed by collision type, so the order must follow the DYNENT_COLL_ values.
    static const char *const kNames[DYNENT_COLL_COUNT] = {
        "dynEntCollWorlds[DYNENT_COLL_CLIENT_MODEL]",
        "dynEntCollWorlds[DYNENT_COLL_CLIENT_BRUSH]",
        "dynEntCollWorlds[DYNENT_COLL_SERVER_MODEL]",
        "dynEntCollWorlds[DYNENT_COLL_SERVER_BRUSH]",
    };
    for (int collType = 0; collType < DYNENT_COLL_COUNT; ++collType)
        track_static_alloc(&s_collWorlds[collType], sizeof(s_collWorlds[collType]), kNames[collType],
                           TRACK_COLLISION_MISC);
}

// The memory tracker's start-up routine of this module.
void TRACK_DynEntityCollWorld()
{
    DynEnt_RegisterCollWorlds();
}

// The entities' own records are not touched: one that still names a sector would no longer be
// found in that sector's list.
void DynEnt_ClearCollWorld(int collType)
{
    DynEntityCollWorld *world = DynEnt_World(collType);
    memset(world, 0, sizeof(*world));
    // Without a map in use the world stays zero. Its free list is then empty, so the root cannot
    // be split.
    if (!cm.isInUse)
        return;
    CM_ModelBounds(0, world->mins, world->maxs);
    // Chains sectors 2 and up through tree.parent, with 0 in the last one. Sectors 0 and 1 stay
    // out of the chain, being the none value and the root.
    for (uint16_t i = 2; i < DYNENT_COLL_SECTOR_COUNT; ++i)
        world->sectors[i].tree.parent = i + 1 < DYNENT_COLL_SECTOR_COUNT ? static_cast<uint16_t>(i + 1) : 0;
    world->freeSectorHead = 2;
    DynEntityCollTree *root = &world->sectors[1].tree;
    // The root gets its plane whatever the size of the world; the minimum split size applies to
    // allocated sectors only.
    root->axis = world->maxs[1] - world->mins[1] >= world->maxs[0] - world->mins[0] ? 1 : 0;
    root->dist = (world->mins[root->axis] + world->maxs[root->axis]) * 0.5f;
}

// The free lists are zeroed too, so no tree can split again before DynEnt_ClearCollWorld has run.
void DynEnt_ForgetCollWorlds()
{
    Com_ZeroPages(s_collWorlds, sizeof(s_collWorlds));
}

DynEntityCollSector *DynEnt_GetCollSector(int collType, int sectorIndex)
{
    ASSERT(sectorIndex);
    ASSERT_MSG(sectorIndex < DYNENT_COLL_SECTOR_COUNT, "(sectorIndex) = %i", sectorIndex);
    return &DynEnt_World(collType)->sectors[sectorIndex];
}

// Links an entity or moves one that is linked already. The box is compared with the sector planes,
// so it must be in world space.
void DynEnt_LinkEntity(int collType, int dynEntId, const vec3_t mins, const vec3_t maxs)
{
    DynEnt_AssertCollId(collType, dynEntId);
    DynEntityCollWorld *world = DynEnt_World(collType);
    DynEntityColl *coll = DynEnt_GetEntityColl(collType, dynEntId);
    // Stored before the search, which spreads these bits along its path, and read again when masks
    // are rebuilt after an unlink.
    coll->contents = static_cast<uint32_t>(DynEnt_CollDef(collType, dynEntId)->contents);
    float nodeMins[2];
    float nodeMaxs[2];
    bool straddles = false;
    uint16_t sectorIndex = DynEnt_FindSector(world, coll->contents, mins, maxs, nodeMins, nodeMaxs, &straddles);
    // The entity still straddles the plane of the sector it is in, so the tree cannot change and
    // only the box is renewed.
    if (straddles && sectorIndex == coll->sector) {
        Vec3Copy(mins, coll->linkMins);
        Vec3Copy(maxs, coll->linkMaxs);
        return;
    }
    // Unlinking may free the sector just found, when that is an empty ancestor of the old one, and
    // it rebuilds masks without this entity. The search is therefore repeated to get a live sector
    // and to set the bits again.
    if (coll->sector && coll->sector != sectorIndex) {
        DynEnt_UnlinkEntity(collType, dynEntId);
        sectorIndex = DynEnt_FindSector(world, coll->contents, mins, maxs, nodeMins, nodeMaxs, &straddles);
    }
    if (!coll->sector) {
        DynEnt_InsertSorted(collType, &world->sectors[sectorIndex], dynEntId);
        coll->sector = sectorIndex;
    }
    // The box must be in place before the sort, which reads it to choose a side.
    Vec3Copy(mins, coll->linkMins);
    Vec3Copy(maxs, coll->linkMaxs);
    // The whole list is sorted, not just the new entity, so older ones that had been left here may
    // move down as well.
    DynEnt_SortSector(collType, sectorIndex, nodeMins, nodeMaxs);
    DynEnt_SetLinkedFlag(collType, dynEntId, true);
}

// Does nothing for an entity that is in no sector, so it may be called twice.
void DynEnt_UnlinkEntity(int collType, int dynEntId)
{
    DynEnt_AssertCollId(collType, dynEntId);
    DynEntityCollWorld *world = DynEnt_World(collType);
    DynEntityColl *coll = DynEnt_GetEntityColl(collType, dynEntId);
    uint16_t sectorIndex = coll->sector;
    if (!sectorIndex)
        return;
    coll->sector = 0;
    DynEntityCollSector *sector = &world->sectors[sectorIndex];
    ASSERT(sector->entListHead);
    uint16_t *link = &sector->entListHead;
    while (*link != dynEntId + 1) {
        DynEntityColl *scan = DynEnt_GetEntityColl(collType, *link - 1);
        ASSERT(scan->nextEntInSector);
        link = &scan->nextEntInSector;
    }
    *link = coll->nextEntInSector;
    coll->nextEntInSector = 0;
    // Empty leaves go back to the free list, and so do their parents once they are empty.
    while (!sector->entListHead && !sector->tree.child[0] && !sector->tree.child[1]) {
        sector->contents = 0;
        // Read before the same field is reused as the free-list link below.
        const uint16_t parent = sector->tree.parent;
        // The root has no parent and stays allocated even when it is empty.
        if (!parent) {
            ASSERT(sectorIndex == 1);
            break;
        }
        sector->tree.parent = world->freeSectorHead;
        world->freeSectorHead = sectorIndex;
        DynEntityCollTree *parentTree = &world->sectors[parent].tree;
        if (parentTree->child[0] == sectorIndex) {
            parentTree->child[0] = 0;
        } else {
            ASSERT(parentTree->child[1] == sectorIndex);
            parentTree->child[1] = 0;
        }
        sectorIndex = parent;
        sector = &world->sectors[sectorIndex];
    }
    // From the deepest surviving sector up to the root, since each mask is built from the finished
    // masks of the children. A missing child reads sector 0, which is not handed out and keeps a
    // mask of 0.
    for (; sectorIndex; sectorIndex = world->sectors[sectorIndex].tree.parent) {
        DynEntityCollSector *s = &world->sectors[sectorIndex];
        s->contents = world->sectors[s->tree.child[0]].contents | world->sectors[s->tree.child[1]].contents |
                      DynEnt_SectorOwnContents(collType, s);
    }
    DynEnt_SetLinkedFlag(collType, dynEntId, false);
}

// Bounds and per-entity tests

void DynEnt_GetEntityBounds(const DynEntityDef *def, vec3_t mins, vec3_t maxs)
{
    ASSERT(def->xModel || def->brushModel);
    // A model's bounds come from its file: a flat or empty box only makes a thin link box.
    if (def->xModel)
        XModelGetBounds(def->xModel, mins, maxs);
    else
        CM_ModelBounds(def->brushModel, mins, maxs);
}

int DynEnt_GetContents(const DynEntityDef *def)
{
    ASSERT(def);
    return def->contents;
}

static float DynEnt_AxisGap(float p, float mins, float maxs)
{
    if (p < mins)
        return mins - p;
    if (p > maxs)
        return p - maxs;
    return 0.0f;
}

// Squared distance from the point to the link box over the first axisCount axes.
static float DynEnt_LinkBoxDistSq(const DynEntityColl *coll, const vec3_t point, int axisCount)
{
    ASSERT(coll);
    float distSq = 0.0f;
    for (int i = 0; i < axisCount; ++i) {
        // For a box from 0 to 10 on each axis, the point (13, -4, 5) has gaps 3, 4 and 0, which
        // gives 25. A point inside gives 0.
        const float gap = DynEnt_AxisGap(point[i], coll->linkMins[i], coll->linkMaxs[i]);
        distSq += gap * gap;
    }
    return distSq;
}

float DynEnt_EntityDistSq(const DynEntityColl *coll, const vec3_t point)
{
    return DynEnt_LinkBoxDistSq(coll, point, 3);
}

// Height is ignored: a point straight above the box is at distance 0.
float DynEnt_EntityDistSq2D(const DynEntityColl *coll, const vec3_t point)
{
    return DynEnt_LinkBoxDistSq(coll, point, 2);
}

// The cone starts at the point and the entity counts by its definition's origin, not its box. dir
// must have unit length for the dot product to be a cosine; a cosAngle of 0.5 admits less than 60
// degrees to either side.
bool DynEnt_IsInCone(const DynEntityDef *def, const DynEntityPose *, const vec3_t point, float cosAngle,
                     const vec3_t dir)
{
    // No direction, or the cosine of a half turn, means no cone at all.
    if (!dir || cosAngle == -1.0f)
        return true;
    vec3_t toEntity;
    Vec3Sub(def->origin, point, toEntity);
    const float length = Vec3Length(toEntity);
    // At the apex there is no direction to compare, and the division below would be by almost
    // zero.
    if (length < 1e-5f)
        return true;
    Vec3Scale(toEntity, 1.0f / length, toEntity);
    return Vec3Dot(toEntity, dir) > cosAngle;
}

bool DynEnt_EntityTouchesBox(const DynEntityDef *def, const DynEntityColl *coll, const vec3_t mins,
                             const vec3_t maxs, int mask)
{
    // One shared contents bit is enough.
    if (!(mask & def->contents))
        return false;
    for (int i = 0; i < 3; ++i) {
        // Boxes whose faces only touch still count as touching.
        if (coll->linkMins[i] > maxs[i] || coll->linkMaxs[i] < mins[i])
            return false;
    }
    return true;
}

// Shortens results only when this model is hit nearer than anything before. The fraction must be
// above 0 and at most 1 on entry, so callers stop as soon as it reaches 0.
void DynEnt_ClipModel(const DynEntityDef *def, const XModel *model, const DynEntityPose *pose,
                      const DynEntityClip *clip, TraceResults *results)
{
    ASSERT(def && pose && clip && results && model);
    ASSERT_MSG(results->fraction > 0.0f, "(results->fraction) = %g", results->fraction);
    ASSERT_MSG(results->fraction <= 1.0f, "(results->fraction) = %g", results->fraction);
    if (!clip->traceModels)
        return;
    vec3_t axis[3];
    QuatToAxis(pose->quat, axis);
    vec3_t delta;
    vec3_t localStart;
    vec3_t localEnd;
    // Both ends are taken into the model's space. Moving and turning keep proportions, so the
    // fraction found there holds for the world line too.
    Vec3Sub(clip->extents.start, pose->origin, delta);
    AxisTransformVec3(axis, delta, localStart);
    Vec3Sub(clip->extents.end, pose->origin, delta);
    AxisTransformVec3(axis, delta, localEnd);
    const float oldFraction = results->fraction;
    XModelTraceLine(model, results, localStart, localEnd, clip->contentmask);
    // Not nearer than the earlier hit, whose normal and id must stay.
    if (!(results->fraction < oldFraction))
        return;
    vec3_t normal;
    // The normal came back in model space and is turned to world space through a temporary, as it
    // is both input and output.
    AxisTransformVector(axis, results->normal, normal);
    float length = Vec3Length(normal);
    // A zero normal is left zero instead of being divided by zero.
    if (length == 0.0f)
        length = 1.0f;
    Vec3Scale(normal, 1.0f / length, results->normal);
    Trace_SetHit(results, TRACE_HITTYPE_DYNENT_MODEL,
                 static_cast<uint16_t>(DynEnt_GetEntityId(def, DYNENT_DRAW_MODEL)));
}

void DynEnt_ClipBrush(const DynEntityDef *def, const DynEntityPose *pose, const DynEntityClip *clip,
                      TraceResults *results)
{
    ASSERT(!def->xModel && def->brushModel);
    ASSERT_MSG(results->fraction > 0.0f, "(results->fraction) = %g", results->fraction);
    ASSERT_MSG(results->fraction <= 1.0f, "(results->fraction) = %g", results->fraction);
    // A box without size makes the trace a plain line.
    static const vec3_t zero = {0.0f, 0.0f, 0.0f};
    vec3_t axis[3];
    QuatToAxis(pose->quat, axis);
    const float oldFraction = results->fraction;
    // Takes the world-space ends together with the pose, so nothing is transformed here, unlike in
    // DynEnt_ClipModel.
    CM_TransformedTrace(results, clip->extents.start, clip->extents.end, zero, zero, def->brushModel,
                        clip->contentmask, pose->origin, axis);
    if (results->fraction < oldFraction)
        Trace_SetHit(results, TRACE_HITTYPE_DYNENT_BRUSH,
                     static_cast<uint16_t>(DynEnt_GetEntityId(def, DYNENT_DRAW_BRUSH)));
}

// The walks: the client and the server members differ in which entities count and whose pose
// places them.

namespace {

// The pose the side traces an entity at: the client's current pose, or the map placement.
void DynEnt_WalkPose(bool server, int dynEntId, int drawType, DynEntityPose *pose)
{
    if (!server) {
        *pose = *DynEnt_GetClientPose(dynEntId, drawType);
        return;
    }
    const DynEntityDef *def = DynEnt_GetEntityDef(dynEntId, drawType);
    memcpy(pose->quat, def->quat, sizeof(pose->quat));
    Vec3Copy(def->origin, pose->origin);
    // The radius serves the near-path test, which DynEnt_TraceEntity makes for the client only.
    pose->radius = 0.0f;
}

bool DynEnt_ClientCounts(int dynEntId, int drawType)
{
    const uint16_t flags = DynEnt_GetClientEntity(dynEntId, drawType)->flags;
    // Both bits are required: a solid but hidden entity does not count, nor does a visible one
    // that is not solid.
    return (flags & (DYNENT_CL_SOLID | DYNENT_CL_VISIBLE)) == (DYNENT_CL_SOLID | DYNENT_CL_VISIBLE);
}

void DynEnt_TraceEntity(bool server, int collType, int dynEntId, const DynEntityClip *clip, TraceResults *results)
{
    const int drawType = DynEnt_DrawTypeOfColl(collType);
    if (!server && !DynEnt_ClientCounts(dynEntId, drawType))
        return;
    const DynEntityDef *def = DynEnt_GetEntityDef(dynEntId, drawType);
    DynEntityPose pose;
    DynEnt_WalkPose(server, dynEntId, drawType, &pose);
    // A cheap rejection before the real clip. It is given the present fraction, so the reach
    // shrinks as nearer hits are found.
    if (!server && !CM_PointNearTracePath(&clip->extents, pose.origin, pose.radius, results->fraction))
        return;
    if (drawType == DYNENT_DRAW_BRUSH) {
        DynEnt_ClipBrush(def, &pose, clip, results);
        return;
    }
    const XModel *model;
    if (server) {
        const DynEntityServer *state = DynEnt_GetServerEntity(dynEntId, drawType);
        // The destroyed model stands in once health is used up, but only if the definition had
        // health to lose: 100 in the definition and -5 now selects it, while 0 in the definition
        // keeps xModel.
        model = def->destroyedModel && def->health > 0 && state->health <= 0 ? def->destroyedModel : def->xModel;
    } else {
        model = DynEnt_GetModel(def, DynEnt_GetClientEntity(dynEntId, drawType));
    }
    DynEnt_ClipModel(def, model, &pose, clip, results);
}

void DynEnt_Lerp4(const float *from, const float *to, float frac, float *out)
{
    for (int i = 0; i < 4; ++i)
        out[i] = from[i] + (to[i] - from[i]) * frac;
}

// Tests a sector's own entities, then follows the line into the children, nearer side first.
// Points have four components: the position and the trace fraction at it. The far side is handled
// by the loop, so only the near side costs a recursion.
void DynEnt_ClipMoveRecursive(bool server, int collType, const DynEntityClip *clip, uint16_t sectorIndex,
                              const float *startIn, const float *end, TraceResults *results)
{
    const DynEntityCollWorld *world = DynEnt_World(collType);
    float start[4];
    memcpy(start, startIn, sizeof(start));
    while (sectorIndex) {
        const DynEntityCollSector *sector = &world->sectors[sectorIndex];
        // No entity in the whole subtree has a wanted bit.
        if (!(sector->contents & static_cast<uint32_t>(clip->contentmask)))
            return;
        for (uint16_t e = sector->entListHead; e; e = DynEnt_GetEntityColl(collType, e - 1)->nextEntInSector) {
            if (!(DynEnt_CollDef(collType, e - 1)->contents & clip->contentmask))
                continue;
            DynEnt_TraceEntity(server, collType, e - 1, clip, results);
            if (results->fraction == 0.0f)
                return;
        }
        const int axis = sector->tree.axis;
        const float t1 = end[axis] - sector->tree.dist;
        const float t2 = start[axis] - sector->tree.dist;
        // Both ends lie on one side or one is on the plane, so a single child suffices. An end on
        // the plane with the start 20 below gives a minimum of -20 and child 1.
        if (t1 * t2 >= 0.0f) {
            sectorIndex = sector->tree.child[std::fmin(t1, t2) >= 0.0f ? 0 : 1];
            continue;
        }
        // This stretch begins at or beyond the nearest hit, so nothing further along it can be
        // nearer.
        if (start[3] >= results->fraction)
            return;
        // Where the line meets the plane: from 30 above to 10 below it is 30 / 40 = 0.75 of this
        // stretch.
        const float frac = t2 / (t2 - t1);
        ASSERT(frac >= 0.0f);
        ASSERT(frac <= 1.0f);
        float mid[4];
        DynEnt_Lerp4(start, end, frac, mid);
        // The line crosses, so an end above the plane means that the start was below it, in child
        // 1.
        const int startSide = t1 >= 0.0f ? 1 : 0;
        if (sector->tree.child[startSide])
            DynEnt_ClipMoveRecursive(server, collType, clip, sector->tree.child[startSide], start, mid, results);
        if (results->fraction == 0.0f)
            return;
        // The far stretch starts at the crossing, with the fraction interpolated for that point.
        memcpy(start, mid, sizeof(start));
        sectorIndex = sector->tree.child[startSide ^ 1];
    }
}

void DynEnt_ClipMove(bool server, int collType, const DynEntityClip *clip, TraceResults *results)
{
    // The fourth component starts at 0 and is interpolated with the position, which tells each
    // stretch how far along the trace it begins.
    const float start[4] = {clip->extents.start[0], clip->extents.start[1], clip->extents.start[2], 0.0f};
    const float end[4] = {clip->extents.end[0], clip->extents.end[1], clip->extents.end[2], results->fraction};
    DynEnt_ClipMoveRecursive(server, collType, clip, 1, start, end, results);
}

void DynEnt_PointTraceSide(bool server, const DynEntityClip *clip, TraceResults *results)
{
    const int base = server ? DYNENT_COLL_SERVER_MODEL : DYNENT_COLL_CLIENT_MODEL;
    DynEnt_ClipMove(server, base + DYNENT_DRAW_BRUSH, clip, results);
    // The clip functions assert a fraction above 0, so the models are left out once a brush has
    // stopped the trace at its start.
    if (results->fraction != 0.0f)
        DynEnt_ClipMove(server, base + DYNENT_DRAW_MODEL, clip, results);
}

// Carried through the walk of one box query. The list belongs to the caller and must have room for
// capacity ids.
struct AreaQuery {
    const float *mins;
    const float *maxs;
    int mask;
    uint16_t *list;
    uint16_t capacity;
    uint16_t count;
};

// False once the list is full.
bool DynEnt_AreaSector(bool server, int collType, const DynEntityCollSector *sector, AreaQuery *query)
{
    const int drawType = DynEnt_DrawTypeOfColl(collType);
    for (uint16_t e = sector->entListHead; e; e = DynEnt_GetEntityColl(collType, e - 1)->nextEntInSector) {
        const int id = e - 1;
        if (!server && !DynEnt_ClientCounts(id, drawType))
            continue;
        if (!DynEnt_EntityTouchesBox(DynEnt_GetEntityDef(id, drawType), DynEnt_GetEntityColl(collType, id),
                                     query->mins, query->maxs, query->mask))
            continue;
        // On the server a linked entity must also be active; unlinking has to come with
        // deactivation.
        if (server)
            ASSERT_MSG(DynEnt_GetServerEntity(id, drawType)->flags & DYNENT_SV_ACTIVE,
                       "(dynEntServer->flags & (1 << 0))");
        // Stored first and compared after, which relies on a capacity of at least 1.
        query->list[query->count++] = static_cast<uint16_t>(id);
        if (query->count == query->capacity)
            return false;
    }
    return true;
}

// False once the list is full.
bool DynEnt_AreaEntitiesRecursive(bool server, int collType, uint16_t sectorIndex, AreaQuery *query)
{
    const DynEntityCollWorld *world = DynEnt_World(collType);
    while (sectorIndex) {
        const DynEntityCollSector *sector = &world->sectors[sectorIndex];
        // Nothing wanted below here; true because the list still has room.
        if (!(sector->contents & static_cast<uint32_t>(query->mask)))
            return true;
        if (!DynEnt_AreaSector(server, collType, sector, query))
            return false;
        const int axis = sector->tree.axis;
        const float dist = sector->tree.dist;
        // Entities in child 0 lie strictly above the plane, so a box that reaches no higher than
        // the plane cannot touch them.
        if (dist >= query->maxs[axis]) {
            // A box of no thickness lying in the plane touches neither child, as both hold only
            // entities clear of it.
            if (dist <= query->mins[axis])
                return true;
            sectorIndex = sector->tree.child[1];
        } else if (dist > query->mins[axis]) {
            // The box spans the plane: child 0 by recursion, child 1 by the loop. A full list ends
            // the whole walk.
            if (!DynEnt_AreaEntitiesRecursive(server, collType, sector->tree.child[0], query))
                return false;
            sectorIndex = sector->tree.child[1];
        } else {
            sectorIndex = sector->tree.child[0];
        }
    }
    return true;
}

int DynEnt_AreaEntities(bool server, int collType, const vec3_t mins, const vec3_t maxs, int mask, int maxCount,
                        uint16_t *list)
{
    // A full list ends the query silently, so a result equal to maxCount may be incomplete.
    ASSERT_MSG(maxCount > 0, "((dynEntMaxCount > 0))");
    ASSERT(list);
    AreaQuery query = {mins, maxs, mask, list, static_cast<uint16_t>(maxCount), 0};
    DynEnt_AreaEntitiesRecursive(server, collType, 1, &query);
    return query.count;
}

// The box of the capsule against one brush dynent at its map placement; the box is not turned.
void DynEntSv_CapsuleTestBrush(int dynEntId, const DynEntityClip *clip, TraceResults *results)
{
    const DynEntityDef *def = DynEnt_GetEntityDef(dynEntId, DYNENT_DRAW_BRUSH);
    vec3_t mins;
    // The path is that of the box's centre, with the half extents reaching equally to both sides.
    Vec3Scale(clip->halfExtents, -1.0f, mins);
    vec3_t axis[3];
    QuatToAxis(def->quat, axis);
    const float oldFraction = results->fraction;
    CM_TransformedTrace(results, clip->extents.start, clip->extents.end, mins, clip->halfExtents, def->brushModel,
                        clip->contentmask, def->origin, axis);
    if (results->fraction < oldFraction)
        Trace_SetHit(results, TRACE_HITTYPE_DYNENT_BRUSH, static_cast<uint16_t>(dynEntId));
}

// The capsule walk over the server's brush world: a sector's children are entered over the part
// of the path where the box reaches their side of its plane.
void DynEntSv_CapsuleRecursive(const DynEntityClip *clip, uint16_t sectorIndex, const float *startIn,
                               const float *endIn, TraceResults *results)
{
    const int collType = DYNENT_COLL_SERVER_BRUSH;
    const DynEntityCollWorld *world = DynEnt_World(collType);
    float start[4];
    float end[4];
    memcpy(start, startIn, sizeof(start));
    memcpy(end, endIn, sizeof(end));
    while (sectorIndex) {
        const DynEntityCollSector *sector = &world->sectors[sectorIndex];
        if (!(sector->contents & static_cast<uint32_t>(clip->contentmask)))
            return;
        for (uint16_t e = sector->entListHead; e; e = DynEnt_GetEntityColl(collType, e - 1)->nextEntInSector) {
            ASSERT_MSG(DynEnt_GetServerEntity(e - 1, DYNENT_DRAW_BRUSH)->flags & DYNENT_SV_ACTIVE,
                       "(dynEntServer->flags & (1 << 0))");
            // The sector mask is a union, so an entity in a matching sector can still lack the
            // wanted bits.
            if (!(DynEnt_CollDef(collType, e - 1)->contents & clip->contentmask))
                continue;
            DynEntSv_CapsuleTestBrush(e - 1, clip, results);
            if (results->fraction == 0.0f)
                return;
        }
        const int axis = sector->tree.axis;
        const float extent = clip->halfExtents[axis];
        const float t1 = end[axis] - sector->tree.dist;
        const float t2 = start[axis] - sector->tree.dist;
        // The whole swept box stays on the upper side, so child 1 cannot be touched.
        if (std::fmin(t1, t2) >= extent) {
            sectorIndex = sector->tree.child[0];
            continue;
        }
        if (std::fmax(t1, t2) <= -extent) {
            sectorIndex = sector->tree.child[1];
            continue;
        }
        if (start[3] >= results->fraction)
            return;
        // These values serve a sweep that runs parallel to the plane within reach of it: both
        // children then get the whole path.
        int nearSide = 0;
        float nearFrac = 1.0f;
        float farFrac = 0.0f;
        if (t1 > t2) {
            nearSide = 1;
            // nearFrac is where the box has wholly left the near side, farFrac where it first
            // reaches the plane. From 40 below to 60 above with a half extent of 15 they are 55 /
            // 100 = 0.55 and 25 / 100 = 0.25, so both children are tested between 0.25 and 0.55.
            nearFrac = (extent - t2) / (t1 - t2);
            farFrac = (-extent - t2) / (t1 - t2);
        } else if (t1 < t2) {
            nearFrac = (t2 + extent) / (t2 - t1);
            farFrac = (t2 - extent) / (t2 - t1);
        }
        ASSERT(nearFrac >= 0.0f);
        // Above 1 when the box still reaches into the near side at the end of the path.
        nearFrac = std::fmin(nearFrac, 1.0f);
        float mid[4];
        DynEnt_Lerp4(start, end, nearFrac, mid);
        if (sector->tree.child[nearSide])
            DynEntSv_CapsuleRecursive(clip, sector->tree.child[nearSide], start, mid, results);
        if (results->fraction == 0.0f)
            return;
        ASSERT(farFrac <= 1.0f);
        // Below 0 when the box already overlaps the plane at the start; the far side then gets the
        // path from its beginning.
        farFrac = std::fmax(farFrac, 0.0f);
        float farStart[4];
        DynEnt_Lerp4(start, end, farFrac, farStart);
        memcpy(start, farStart, sizeof(start));
        sectorIndex = sector->tree.child[nearSide ^ 1];
    }
}

} // namespace

void DynEntCl_PointTrace(const DynEntityClip *clip, TraceResults *results)
{
    const PixNamedEventScope event("dyn_pointtrace");
    ASSERT(clip && results);
    ASSERT_MSG(results->fraction <= 1.0f, "(results->fraction) = %g", results->fraction);
    // A trace already stopped at its start cannot be shortened, and the clip functions assert a
    // fraction above 0.
    if (results->fraction != 0.0f)
        DynEnt_PointTraceSide(false, clip, results);
}

void DynEntSv_PointTrace(const DynEntityClip *clip, TraceResults *results)
{
    ASSERT(clip && results);
    if (results->fraction <= 0.0f)
        return;
    // A fraction above 1 is brought down to 1 here, while the client's trace asserts that it does
    // not occur.
    if (results->fraction > 1.0f)
        results->fraction = 1.0f;
    DynEnt_PointTraceSide(true, clip, results);
}

void DynEntSv_CapsuleTrace(const DynEntityClip *clip, TraceResults *results)
{
    ASSERT(clip && results);
    ASSERT_MSG(results->fraction <= 1.0f, "(results->fraction) = %g", results->fraction);
    if (results->fraction == 0.0f)
        return;
    static constexpr int kCapsuleMasks[] = {0x280E833, 0x211};
    // Unless the clutter properties allow all masks, the content mask must equal one of the two
    // exactly; sharing bits is not enough. Otherwise results are left as they came.
    if (!DynEnt_GetEntityProps(DYNENT_TYPE_CLUTTER)->traceAllMasks && clip->contentmask != kCapsuleMasks[0] &&
        clip->contentmask != kCapsuleMasks[1])
        return;
    const float start[4] = {clip->extents.start[0], clip->extents.start[1], clip->extents.start[2], 0.0f};
    const float end[4] = {clip->extents.end[0], clip->extents.end[1], clip->extents.end[2], results->fraction};
    // Only the server's brush world is swept, from its root; model dynents do not stop a capsule.
    DynEntSv_CapsuleRecursive(clip, 1, start, end, results);
}

// Finds only solid and visible entities, and tests their link boxes, not their exact shapes.
int DynEntCl_AreaEntities(int collType, const vec3_t mins, const vec3_t maxs, int mask, int maxCount,
                          uint16_t *list)
{
    return DynEnt_AreaEntities(false, collType, mins, maxs, mask, maxCount, list);
}

int DynEntSv_AreaEntities(int collType, const vec3_t mins, const vec3_t maxs, int mask, int maxCount,
                          uint16_t *list)
{
    return DynEnt_AreaEntities(true, collType, mins, maxs, mask, maxCount, list);
}

// The upright box around a turned and moved local box. Both local corners must be ordered, mins
// not above maxs, for the extents to come out positive.
void DynEnt_PlacedBox(const float localMins[3], const float localMaxs[3], const float quat[4], const vec3_t origin,
                      vec3_t mins, vec3_t maxs)
{
    vec3_t axis[3];
    QuatToAxis(quat, axis);
    for (int j = 0; j < 3; ++j) {
        float centre = origin[j];
        float extent = 0.0f;
        for (int i = 0; i < 3; ++i) {
            // The local box need not be centred on its origin, so its middle is turned along with
            // it.
            centre += (localMins[i] + localMaxs[i]) * 0.5f * axis[i][j];
            // Absolute values add up the reach of the three half sizes whatever way they point.
            // Half sizes 10, 2 and 1 turned 90 degrees about z give 2, 10 and 1.
            extent += (localMaxs[i] - localMins[i]) * 0.5f * std::fabs(axis[i][j]);
        }
        mins[j] = centre - extent;
        maxs[j] = centre + extent;
    }
}
