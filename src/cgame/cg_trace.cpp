/*
 * Traces a point or a box by handing one TraceResults from pass to pass, the entity passes
 * replacing a hit only with a nearer one. CG_TracePoint and CG_TraceCapsule run the world first,
 * fill a clip record with the inputs that stay fixed, and walk the tree of entity sectors near
 * side first, so that a close hit ends the walk early. At an entity, cheap bounds tests come
 * before the exact trace against hit boxes, model geometry, a brush model or a box. The walks read
 * the tree of the client in cg_collLocalClientNum, which must be set before a trace.
 */
#include "cgame/cg_trace.h"

#include <cmath>
#include <cstring>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_events.h"
#include "cgame/cg_colltree.h"
#include "cgame/cg_entity_bounds.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_pose.h"
#include "game/g_hitloc.h"
#include "glass/glass_client.h"
#include "physics/phys_rope.h"
#include "qcommon/cm_local.h"
#include "qcommon/cm_trace.h"
#include "qcommon/cm_tracebox.h"
#include "qcommon/cm_tracequery.h"
#include "qcommon/cm_worldtrace.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"
#include "universal/com_matrix.h"
#include "universal/com_vector.h"
#include "xanim/dobj_utils.h"

namespace {

constexpr int kContentsCharacter = 0x8000;
constexpr int kSpeciesDog = 1;
constexpr int kSurfTypeCharacter = 7;


// The inputs of one point trace, fixed for the whole walk; only the TraceResults changes. The
// pointers are borrowed, so the record must not outlive the CG_TracePoint call that fills it.
struct PointTraceClip {
    TraceExtents extents;
    // Must not be null: the walk reads baseEntity from it without a check.
    const IgnoreEntity *ignoreEntParams;
    // May be null, which means no filter.
    const IgnoreEntParams *params;
    int contentmask;
    bool locational;
    // Read only where hit boxes are traced.
    const uint8_t *priorityMap;
};

// The inputs of one box trace. The box is centred on the segment: mins is the negative of maxs,
// and extents holds the path of the box's centre, not the caller's start and end.
struct MoveClip {
    vec3_t mins;
    vec3_t maxs;
    // Half the box plus one unit on each axis; it decides which sides of a dividing plane the walk
    // visits.
    vec3_t outerSize;
    TraceExtents extents;
    int passEntityNum;
    int contentmask;
};

// Serves both as the size of a point and as the angles of a shape that is not turned.
const vec3_t kZero = {0.0f, 0.0f, 0.0f};

// Without a collision world (no map yet) a trace meets nothing.
bool NoWorld(TraceResults *results)
{
    if (cm.numNodes)
        return false;
    std::memset(results, 0, sizeof(*results));
    // The cleared fraction of 0 would read as blocked at the start; 1 means the whole way is free.
    results->fraction = 1.0f;
    results->partIndex = TRACE_PART_INDEX_NONE;
    return true;
}

// The ends of a tree walk: (point, fraction of the whole trace there), up to the world's hit.
void WalkEnds(const TraceExtents *extents, const TraceResults *results, vec4_t p1, vec4_t p2)
{
    // Callers return early on a fraction of 0, since no stretch would be left to walk.
    ASSERT(results->fraction > 0.0f && results->fraction <= 1.0f);
    for (int i = 0; i < 3; ++i) {
        p1[i] = extents->start[i];
        p2[i] = extents->end[i];
    }
    p1[3] = 0.0f;
    p2[3] = results->fraction;
}

// Judges by the fraction alone, so it belongs straight after CM_BoxTrace: run after an entity
// pass, it would credit the entity's hit to the world.
void MarkWorldHit(TraceResults *results)
{
    if (results->fraction < 1.0f)
        Trace_SetHit(results, TRACE_HITTYPE_ENTITY, ENTITYNUM_WORLD);
    else
        Trace_SetHit(results, TRACE_HITTYPE_NONE, 0);
}

// For hits on shapes without parts. An earlier, farther hit on a DObj leaves its model and part in
// the results, so they are reset together with the entity number.
void MarkEntityHit(TraceResults *results, const centity_t *cent)
{
    results->modelIndex = 0;
    results->partName = 0;
    results->partIndex = TRACE_PART_INDEX_NONE;
    Trace_SetHit(results, TRACE_HITTYPE_ENTITY, static_cast<uint16_t>(cent->nextState.number));
}

// The solid field doubles as a shape code: this one value marks a brush model, and the callers
// treat 0 as nothing to collide with.
bool IsBrushEntity(const centity_t *cent)
{
    return static_cast<uint32_t>(cent->nextState.solid) == CG_SOLID_BMODEL;
}

// The brush model of a brush entity; the index came with the snapshot.
bool BrushModel(const centity_t *cent, clipHandle_t *model)
{
    // With 4 submodels, indices 1 to 3 pass. On false the handle is left unset, so the caller must
    // give up on the entity.
    if (cent->nextState.index == 0 || cent->nextState.index >= cm.numSubModels)
        return false;
    *model = cent->nextState.index;
    return true;
}

// The box is in the entity's local space but is not meant to turn with it: both callers pair it
// with zero angles.
clipHandle_t LocalBoxModel(const centity_t *cent, int contents)
{
    vec3_t mins, maxs;
    CG_GetEntityLocalBounds(cent, mins, maxs, nullptr, nullptr);
    return CM_TempBoxModel(mins, maxs, contents);
}

void PointTraceToEntityWithoutDObj(const PointTraceClip *clip, const centity_t *cent, TraceResults *results)
{
    const int contents = CG_GetEntityContents(cent);
    if (!(contents & clip->contentmask))
        return;
    if (!CM_TraceBox(&clip->extents, cent->pose.absMin, cent->pose.absMax, results->fraction))
        return;
    clipHandle_t model;
    const float *angles = cent->pose.angles;
    const int eType = cent->nextState.eType;
    // The order decides the shape. A brush entity uses its brush model; a script mover or vehicle
    // with a DObj uses its physics collision map, and is not hit at all without one; everything
    // else, including a mover without a DObj, gets an upright box.
    if (IsBrushEntity(cent)) {
        if (!BrushModel(cent, &model))
            return;
    } else if (const DObj *obj = eType == ET_SCRIPTMOVER || eType == ET_VEHICLE
                                     ? CG_GetEntityDObj(cent->pose.localClientNum, cent->nextState.number)
                                     : nullptr) {
        const CollmapGeomList *collmap = DObjGetPhysCollmap(obj);
        if (!collmap)
            return;
        model = CM_TempCollmapModel(collmap);
    } else {
        model = LocalBoxModel(cent, contents);
        angles = kZero;
    }
    // The old fraction tells whether this entity was the one hit. If the trace found nothing
    // nearer, the identity of the earlier hit must stay.
    const float oldFraction = results->fraction;
    CM_TransformedBoxTraceInternal(results, clip->extents.start, clip->extents.end, kZero, kZero, model,
                                   clip->contentmask, cent->pose.origin, angles);
    if (results->fraction < oldFraction) {
        MarkEntityHit(results, cent);
        results->contents = static_cast<uint32_t>(contents);
    }
}

// Hit boxes answer for characters (a dog among them, though it is traced by its geometry).
bool IsCharacter(const centity_t *cent, const DObj *obj)
{
    switch (cent->nextState.eType) {
    case ET_PLAYER:
    case ET_PLAYER_CORPSE:
    case ET_ACTOR:
    case ET_ACTOR_CORPSE: return true;
    default: break;
    }
    // Other entity types count as characters when their surface type says so and they have no
    // physics collision map, or when they are ragdolls, with or without such a map.
    return (cent->nextState.surfType == kSurfTypeCharacter && !DObjHasPhysCollmap(obj)) || cent->pose.isRagdoll;
}

void PointTraceToEntityDObj(const PointTraceClip *clip, centity_t *cent, DObj *obj, TraceResults *results)
{
    const bool character = IsCharacter(cent, obj);
    // Characters answer to one fixed contents bit instead of their model's own contents, so a mask
    // without that bit passes through them, dogs included.
    const int contents = character ? kContentsCharacter : DObjGetContents(obj);
    if (!(contents & clip->contentmask))
        return;
    if (!CM_TraceBox(&clip->extents, cent->pose.absMin, cent->pose.absMax, results->fraction))
        return;
    // A dog actor is tested by the character bit above but traced by geometry; its corpse has
    // another type and is traced by hit boxes. The species is read only after the type is known to
    // be an actor.
    const bool geometry =
        !character || (cent->nextState.eType == ET_ACTOR && cent->nextState.lerp.u.actor.species == kSpeciesDog);
    const char *modelName = DObjGetRootModelName(obj);
    const PixNamedEventScope event(PIXEventName(geometry ? "non_char: %s" : "char: %s", modelName ? modelName : ""));
    // Names the parts the trace needs, so that the pose is requested for those alone. The chooser
    // must match the trace function called below.
    uint32_t partBits[DOBJ_PART_BITS_WORDS] = {};
    if (geometry)
        DObjGeomTracelinePartBits(obj, clip->contentmask, partBits);
    else
        DObjTracelinePartBits(obj, partBits);
    // Without this frame's skeleton the instance cannot be traced.
    if (!CG_DObjCalcPose(&cent->pose, obj, partBits))
        return;
    // The skeleton stands in world space: the segment needs no change.
    DObjTrace modelTrace = {};
    // Starting from the current fraction means only a nearer hit can count.
    modelTrace.fraction = results->fraction;
    modelTrace.partIndex = TRACE_PART_INDEX_NONE;
    if (geometry)
        DObjGeomTraceline(obj, clip->extents.start, clip->extents.end, clip->contentmask, &modelTrace);
    else
        DObjTraceline(obj, clip->extents.start, clip->extents.end, clip->priorityMap, &modelTrace);
    // Written as a negated "less than" so that a NaN fraction is rejected too.
    if (!(modelTrace.fraction < results->fraction))
        return;
    results->fraction = modelTrace.fraction;
    results->sflags = modelTrace.sflags;
    Vec3Copy(modelTrace.normal, results->normal);
    results->modelIndex = modelTrace.modelIndex;
    results->partName = modelTrace.partName;
    results->partIndex = static_cast<uint16_t>(modelTrace.partIndex);
    results->partGroup = modelTrace.partGroup;
    // Worked out here from the hit normal: a surface counts as walkable when it faces up at least
    // as much as the limit.
    results->walkable = results->normal[2] >= WALKABLE_NORMAL_Z;
    Trace_SetHit(results, TRACE_HITTYPE_ENTITY, static_cast<uint16_t>(cent->nextState.number));
    results->contents = static_cast<uint32_t>(contents);
}

void CG_PointTraceToEntity(const PointTraceClip *clip, int entityNum, TraceResults *results)
{
    const PixNamedEventScope event("CG_PointTraceToEntity");
    const IgnoreEntity *ignore = clip->ignoreEntParams;
    // A base entity of ENTITYNUM_NONE switches off both tests, the parent's as well. Otherwise the
    // two flags choose separately whether the base entity and its parent are passed over.
    if (ignore->baseEntity != ENTITYNUM_NONE &&
        ((ignore->ignoreSelf && entityNum == ignore->baseEntity) ||
         (ignore->ignoreParent && entityNum == ignore->parentEntity)))
        return;
    const int localClientNum = cg_collLocalClientNum;
    centity_t *cent = CG_GetEntity(localClientNum, entityNum);
    // Only a locational trace asks for the DObj. Without one the entity is traced by its collision
    // shape, and it then needs a nonzero solid; with one, a solid of 0 does not matter.
    DObj *obj = clip->locational ? CG_GetEntityDObj(localClientNum, entityNum) : nullptr;
    if (!cent->nextState.solid && !obj)
        return;
    if ((cent->nextState.lerp.eFlags & EF_NONSOLID) || cent->nextState.eType == ET_ZBARRIER)
        return;
    if (obj) {
        const PixNamedEventScope dobjEvent("dobj");
        PointTraceToEntityDObj(clip, cent, obj, results);
    } else {
        const PixNamedEventScope nonDobjEvent("non_dobj");
        PointTraceToEntityWithoutDObj(clip, cent, results);
    }
}

// p1, p2: (x, y, z, fraction of the whole trace). False ends the whole walk.
bool CG_PointTraceToEntities_r(const PointTraceClip *clip, int sectorNum, const float *p1In, const float *p2,
                               TraceResults *results)
{
    const int localClientNum = cg_collLocalClientNum;
    // A copy, because the loop moves the start forward while the caller still needs its own. The
    // near side recurses and the far side continues in this loop.
    vec4_t p1 = {p1In[0], p1In[1], p1In[2], p1In[3]};
    while (sectorNum) {
        const CgEntCollSector *sector = CG_GetCollSector(localClientNum, sectorNum);
        // Links hold the entity number plus one, so that 0 can end the list: link 1 is entity 0.
        // The next link is read before any test can skip the entity.
        for (int link = sector->entListHead; link;) {
            const int entityNum = link - 1;
            const CgEntCollNode *node = CG_GetCollNode(localClientNum, entityNum);
            link = node->nextEntInSector;
            if (entityNum == clip->ignoreEntParams->baseEntity)
                continue;
            if (clip->params && clip->params->filter && !clip->params->filter(entityNum))
                continue;
            if (!CM_TraceBox(&clip->extents, node->mins, node->maxs, results->fraction))
                continue;
            CG_PointTraceToEntity(clip, entityNum, results);
            // Nothing can be nearer than 0, so the whole walk ends.
            if (results->fraction == 0.0f)
                return false;
        }
        const int axis = sector->tree.axis;
        const float d1 = p1[axis] - sector->tree.dist;
        const float d2 = p2[axis] - sector->tree.dist;
        if (d1 * d2 < 0.0f) {
            // The hit so far lies before this stretch, and all that is left to walk lies farther
            // on.
            if (results->fraction <= p1[3])
                return false;
            // With distances -10 and 30, f is -10 / -40 = 0.25. The end is above the plane, so the
            // start's side is child 1; it is walked up to the crossing, and child 0 from there on.
            const float f = d1 / (d1 - d2);
            vec4_t mid;
            CM_LerpPathPoint(p1, p2, f, mid);
            const int nearSide = d2 >= 0.0f ? 1 : 0;
            if (sector->tree.child[nearSide] &&
                !CG_PointTraceToEntities_r(clip, sector->tree.child[nearSide], p1, mid, results))
                return false;
            if (results->fraction == 0.0f)
                return false;
            for (int i = 0; i < 4; ++i)
                p1[i] = mid[i];
            sectorNum = sector->tree.child[nearSide ^ 1];
        } else {
            // Both ends lie on one side, or an end touches the plane, and the smaller distance
            // chooses: 0 and 5 go to child 0, 0 and -5 to child 1. A child of 0 ends the loop.
            sectorNum = sector->tree.child[std::fmin(d1, d2) < 0.0f ? 1 : 0];
        }
    }
    return true;
}

void CG_PointTraceToEntities(const PointTraceClip *clip, TraceResults *results)
{
    const PixNamedEventScope event("cg_pointtracetoentities");
    vec4_t p1, p2;
    WalkEnds(&clip->extents, results, p1, p2);
    CG_PointTraceToEntities_r(clip, CG_COLL_ROOT_SECTOR, p1, p2, results);
}

void CG_ClipMoveToEntity(const MoveClip *clip, int entityNum, TraceResults *results)
{
    // Entities numbered past the snapshot range do not block a moving box.
    if (entityNum >= CG_MAX_SNAPSHOT_ENTITIES)
        return;
    const int localClientNum = cg_collLocalClientNum;
    const centity_t *cent = CG_GetEntity(localClientNum, entityNum);
    // Missiles are passed over here, whereas the point trace has no such test.
    if (cent->nextState.eType == ET_MISSILE || (cent->nextState.lerp.eFlags & EF_NONSOLID))
        return;
    vec3_t mins, maxs;
    // Growing the entity's bounds by the box lets the centre's path stand for the whole box: with
    // a half width of 15, an edge at 100 moves out to 85.
    Vec3Add(cent->pose.absMin, clip->mins, mins);
    Vec3Add(cent->pose.absMax, clip->maxs, maxs);
    clipHandle_t model;
    const float *angles = cent->pose.angles;
    const DObj *obj = CG_GetEntityDObj(localClientNum, entityNum);
    // Entities solid by their model take contents and shape from the DObj, and are not hit without
    // a collision map. The rest go by their solid field, as a brush model or an upright box.
    if (obj && BG_IsEntityNonBrushSolid(&cent->nextState)) {
        const CollmapGeomList *collmap = DObjGetPhysCollmap(obj);
        if (!collmap || !DObjHasContents(obj, clip->contentmask))
            return;
        if (!CM_TraceBox(&clip->extents, mins, maxs, results->fraction))
            return;
        model = CM_TempCollmapModel(collmap);
    } else {
        if (!cent->nextState.solid)
            return;
        const int contents = CG_GetEntityContents(cent);
        if (!(contents & clip->contentmask))
            return;
        if (!CM_TraceBox(&clip->extents, mins, maxs, results->fraction))
            return;
        if (IsBrushEntity(cent)) {
            if (!BrushModel(cent, &model))
                return;
        } else {
            model = LocalBoxModel(cent, contents);
            angles = kZero;
        }
    }
    const float oldFraction = results->fraction;
    CM_TransformedBoxTraceInternal(results, clip->extents.start, clip->extents.end, clip->mins, clip->maxs, model,
                                   clip->contentmask, cent->pose.origin, angles);
    if (results->fraction < oldFraction)
        MarkEntityHit(results, cent);
}

bool CG_ClipMoveToEntities_r(const MoveClip *clip, int sectorNum, const float *p1, const float *p2,
                             TraceResults *results)
{
    const int localClientNum = cg_collLocalClientNum;
    while (sectorNum) {
        const CgEntCollSector *sector = CG_GetCollSector(localClientNum, sectorNum);
        for (int link = sector->entListHead; link;) {
            const int entityNum = link - 1;
            link = CG_GetCollNode(localClientNum, entityNum)->nextEntInSector;
            if (entityNum == clip->passEntityNum)
                continue;
            CG_ClipMoveToEntity(clip, entityNum, results);
            // A box wholly inside something solid cannot be stopped any sooner, so the walk ends
            // as it does on a fraction of 0.
            if (results->allsolid || results->fraction == 0.0f)
                return false;
        }
        const int axis = sector->tree.axis;
        const float offset = clip->outerSize[axis];
        const float d1 = p1[axis] - sector->tree.dist;
        const float d2 = p2[axis] - sector->tree.dist;
        // The whole path stays at least the margin away from the plane, so one child is enough.
        // Otherwise the box may reach over the plane and both children are walked.
        if (std::fmin(d1, d2) >= offset) {
            sectorNum = sector->tree.child[0];
            continue;
        }
        if (std::fmax(d1, d2) <= -offset) {
            sectorNum = sector->tree.child[1];
            continue;
        }
        if (results->fraction <= p1[3])
            return false;
        const float delta = d2 - d1;
        int nearSide;
        float nearFrac, farFrac;
        // The path runs parallel to the plane within the margin: both sides get the full stretch,
        // and this also avoids dividing by zero.
        if (delta == 0.0f) {
            nearSide = 0;
            nearFrac = 1.0f;
            farFrac = 0.0f;
        } else if (delta > 0.0f) {
            nearSide = 1;
            // The two stretches overlap by the width of the margin on both sides of the plane.
            // With distances -40 and 60 and a margin of 16, the near side ends at 56 / 100 = 0.56
            // and the far side already starts at 24 / 100 = 0.24.
            nearFrac = (offset - d1) / delta;
            farFrac = (-d1 - offset) / delta;
        } else {
            nearSide = 0;
            nearFrac = (d1 + offset) / -delta;
            farFrac = (d1 - offset) / -delta;
        }
        // An end within the margin pushes a share out of range: distances -40 and 0 give 56 / 40 =
        // 1.4, cut to 1, and distances -4 and 96 give -12 / 100, raised to 0.
        nearFrac = std::fmin(nearFrac, 1.0f);
        farFrac = std::fmax(farFrac, 0.0f);
        vec4_t mid;
        CM_LerpPathPoint(p1, p2, nearFrac, mid);
        if (sector->tree.child[nearSide] &&
            !CG_ClipMoveToEntities_r(clip, sector->tree.child[nearSide], p1, mid, results))
            return false;
        if (results->fraction == 0.0f)
            return false;
        vec4_t farStart;
        CM_LerpPathPoint(p1, p2, farFrac, farStart);
        // The far side runs in its own call: p1 is the caller's.
        return CG_ClipMoveToEntities_r(clip, sector->tree.child[nearSide ^ 1], farStart, p2, results);
    }
    return true;
}

void CG_ClipMoveToEntities(const MoveClip *clip, TraceResults *results)
{
    const PixNamedEventScope event("cg_clipmovetoentities");
    vec4_t p1, p2;
    WalkEnds(&clip->extents, results, p1, p2);
    CG_ClipMoveToEntities_r(clip, CG_COLL_ROOT_SECTOR, p1, p2, results);
}

} // namespace

void CG_TracePoint(const IgnoreEntParams *params, const vec3_t start, const vec3_t end, TraceResults *results,
                   int passEntityNum, int contentmask, bool locational, bool checkStaticModels,
                   bool checkRopesAndGlass)
{
    const PixNamedEventScope event("CG_TracePoint");
    ASSERT(results);
    ASSERT(!CM_HasNan(start) && !CM_HasNan(end));
    if (NoWorld(results))
        return;
    CM_BoxTrace(results, start, end, kZero, kZero, contentmask, params);
    MarkWorldHit(results);
    // Besides saving work, this return and the one after the static models keep the fraction above
    // 0, as WalkEnds requires.
    if (results->fraction == 0.0f)
        return;
    if (checkStaticModels) {
        CM_PointTraceStaticModels(results, start, end, contentmask);
        if (results->fraction == 0.0f)
            return;
    }
    // Stands in when the params bring no ignore record: it skips passEntityNum and no parent. It
    // lives on this stack frame, which is enough because the walk finishes before the return.
    IgnoreEntity localIgnore = {};
    localIgnore.baseEntity = passEntityNum;
    localIgnore.parentEntity = -1;
    localIgnore.ignoreSelf = 1;
    PointTraceClip clip = {};
    Vec3Copy(start, clip.extents.start);
    Vec3Copy(end, clip.extents.end);
    CM_CalcTraceExtents(&clip.extents);
    // A caller's own record replaces the local one entirely, and passEntityNum then has no effect.
    clip.ignoreEntParams = params && params->ignoreEntity ? params->ignoreEntity : &localIgnore;
    clip.params = params;
    clip.contentmask = contentmask;
    clip.locational = locational;
    clip.priorityMap = g_hitLocPriorityMap;
    CG_PointTraceToEntities(&clip, results);
    ASSERT(!std::isnan(results->fraction));
    if (!checkRopesAndGlass)
        return;
    vec3_t hit;
    // Ropes are given only the part of the segment up to the nearest hit: from 0 to 100 with a
    // fraction of 0.25 they see 0 to 25. They receive no results, so they cannot shorten the
    // trace.
    for (int i = 0; i < 3; ++i)
        hit[i] = start[i] + (end[i] - start[i]) * results->fraction;
    Rope_Trace(start, hit);
    if (clGlasses)
        GlassCl_PointTrace(clGlasses, start, end, contentmask, results);
}

// Fixes two choices of CG_TracePoint: models are traced in detail and static models are included.
void CG_TracePointDefaultFilter(TraceResults *results, const vec3_t start, const vec3_t end, int passEntityNum,
                                int contentmask, bool checkRopesAndGlass, const IgnoreEntParams *params)
{
    IgnoreEntParams local;
    if (!params) {
        IgnoreEntParams_InitWithBase(&local, static_cast<uint32_t>(contentmask));
        params = &local;
    }
    CG_TracePoint(params, start, end, results, passEntityNum, contentmask, true, true, checkRopesAndGlass);
}

void CG_TraceCapsule(TraceResults *results, const vec3_t start, const vec3_t mins, const vec3_t maxs, const vec3_t end,
                     int passEntityNum, int contentmask, const IgnoreEntParams *params)
{
    const PixNamedEventScope event("CG_TraceCapsule");
    ASSERT(results);
    ASSERT(!CM_HasNan(start) && !CM_HasNan(end) && !CM_HasNan(mins) && !CM_HasNan(maxs));
    ASSERT(mins[0] <= maxs[0] && mins[1] <= maxs[1] && mins[2] <= maxs[2]);
    if (NoWorld(results))
        return;
    // The world takes the caller's box as given; only the entity and glass passes use the centred
    // one.
    CM_BoxTrace(results, start, end, mins, maxs, contentmask, params);
    MarkWorldHit(results);
    if (results->fraction == 0.0f)
        return;
    MoveClip clip = {};
    for (int i = 0; i < 3; ++i) {
        // A box from 0 to 70 in height becomes -35 to 35, with both ends raised by 35. Moving
        // start and end alike leaves the fractions comparable with the world's.
        const float half = (maxs[i] - mins[i]) * 0.5f;
        const float centre = (maxs[i] + mins[i]) * 0.5f;
        clip.mins[i] = -half;
        clip.maxs[i] = half;
        // The extra unit makes the walk look at both sides when the box just grazes a dividing
        // plane.
        clip.outerSize[i] = half + 1.0f;
        clip.extents.start[i] = start[i] + centre;
        clip.extents.end[i] = end[i] + centre;
    }
    CM_CalcTraceExtents(&clip.extents);
    clip.passEntityNum = passEntityNum;
    clip.contentmask = contentmask;
    CG_ClipMoveToEntities(&clip, results);
    // The centred box goes with the shifted ends; mixing either with the caller's values would
    // displace the trace.
    if (clGlasses)
        GlassCl_ClipMoveTrace(clGlasses, clip.mins, clip.maxs, clip.extents.start, clip.extents.end, contentmask,
                              results);
}

void CG_TraceCapsule(TraceResults *results, const vec3_t start, const vec3_t mins, const vec3_t maxs, const vec3_t end,
                     int passEntityNum, int contentmask)
{
    CG_TraceCapsule(results, start, mins, maxs, end, passEntityNum, contentmask, nullptr);
}
