// World linking and traces: entities enter the world sectors by their bounds and the contents of
// their clip models; traces run against the world first and then against the linked entities,
// through the per-entity tests the sector walks call.
#include "server/sv_world.h"

#include <cmath>
#include <cstring>

#include "DynEntity/dynent_coll.h"
#include "bgame/bg_events.h"
#include "game/g_local.h"
#include "game/g_dobj.h"
#include "glass/glass_server.h"
#include "qcommon/cm_sighttrace.h"
#include "qcommon/cm_test.h"
#include "qcommon/cm_tracequery.h"
#include "qcommon/cm_traceresults.h"
#include "qcommon/cm_world.h"
#include "qcommon/cm_worldtrace.h"
#include "qcommon/com_error.h"
#include "qcommon/com_dobj.h"
#include "server/server.h"
#include "server/sv_client.h"
#include "server/sv_game.h"
#include "xanim/dobj_skel.h"
#include "xanim/dobj_utils.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"
#include "universal/com_matrix.h"
#include "universal/com_vector.h"
#include "xanim/dobj.h"
#include "xanim/xmodel_utils.h"

// The SOLID values belong to SV_PackedSolid: the first marks a brush model, the other two are
// content masks that select how a box is packed. The SVF bits choose how a model instance is
// traced: against its hit boxes or against its geometry. AREA_ENTITY_MAX is the capacity of the
// entity list in SV_PointContents.
enum : int {
    SOLID_BRUSH_MODEL = 0xFFFFFF,
    SOLID_BOX_CONTENTS = 0x2008001,
    SOLID_CENTRE_CONTENTS = 0x800000,
    SVF_HITBOXES = 0x2,
    SVF_DOBJ_GEOMETRY = 0x4,
    AREA_ENTITY_MAX = 1024,
};

// Compared with a squared difference, so an angle snaps when it is within 0.001 degrees of a whole
// number.
static constexpr float ANGLE_SNAP_EPSILON_SQ = 1.0e-6f;
static constexpr float WALKABLE_Z = 0.7f;

// Serves both as the size of a point and as the angles of an entity that is not turned.
static const vec3_t s_zeroVec = {0.0f, 0.0f, 0.0f};

// Records

svEntity_t *SV_SvEntityForNum(int num)
{
    // The unsigned comparison also catches negative numbers, so one test covers both ends of the
    // range.
    ASSERT(static_cast<unsigned>(num) < static_cast<unsigned>(MAX_GENTITIES));
    return &sv.svEntities[num];
}

int SV_SvEntityNum(const svEntity_t *svEnt)
{
    // The inverse of SV_SvEntityForNum: the position in the array is the entity number. The
    // pointer must therefore come from sv.svEntities, not from a copy.
    const int num = static_cast<int>(svEnt - sv.svEntities);
    ASSERT(static_cast<unsigned>(num) < static_cast<unsigned>(MAX_GENTITIES));
    return num;
}

game_entity_t *SV_GEntityForSvEntity(const svEntity_t *svEnt)
{
    // The server record and the game entity share one number, so nothing has to be stored to get
    // from one to the other.
    return SV_GentityNum(SV_SvEntityNum(svEnt));
}

int32_t SV_EntityContents(int num)
{
    return SV_GentityNum(num)->r.contents;
}

const float *SV_EntityAbsMin(int num)
{
    return SV_GentityNum(num)->r.absmin;
}

const float *SV_EntityAbsMax(int num)
{
    return SV_GentityNum(num)->r.absmax;
}

// The owner's entity number, -1 when it has none.
static int SV_OwnerNum(const game_entity_t *ent)
{
    // Owner numbers are stored one higher than the entity number, which leaves 0 for no owner: a
    // stored 6 means entity 5.
    return ent->r.ownerNum.number ? ent->r.ownerNum.number - 1 : -1;
}

static bool SV_OwnedBy(const game_entity_t *ent, int owner)
{
    // The test for a negative owner is needed because SV_OwnerNum gives -1 for an entity without
    // one. Otherwise a trace without a pass owner (-1) would skip the unowned entities.
    return owner >= 0 && SV_OwnerNum(ent) == owner;
}

static void SV_SetEntityHit(TraceResults *results, int entityNum)
{
    // The hit record holds 16 bits; the assertion catches a number that would change when cut to
    // that size.
    ASSERT(entityNum == static_cast<uint16_t>(entityNum));
    Trace_SetHit(results, TRACE_HITTYPE_ENTITY, static_cast<uint16_t>(entityNum));
}

// Linking

// Clamped as a float first: a size beyond the int range (or no number) has no int to convert to.
static int SV_ClampSolidByte(float value)
{
    // Written as a negated comparison so that a value that is no number also gives 1. Anything
    // below 1, negative values included, gives 1 too.
    if (!(value >= 1.0f))
        return 1;
    if (value >= 255.0f)
        return 255;
    return static_cast<int>(value);
}

int SV_PackedSolid(const game_entity_t *ent)
{
    // Packs the box into 24 bits, one byte per measure. With maxs x 15, mins z 0 and maxs z 72,
    // the first form stores 15, 1 and 104, which is 0x68010F. Brush models get the marker instead,
    // since a box cannot describe them.
    if (ent->r.isBrushModel)
        return SOLID_BRUSH_MODEL;
    int solid = 0;
    // The maximum x alone stands for the width, so the packed form describes a box that is square
    // and centred in the horizontal plane.
    const int x = SV_ClampSolidByte(ent->r.maxs[0]);
    if (ent->r.contents & SOLID_BOX_CONTENTS) {
        // Downward reach is stored as 1 - mins z, upward reach as maxs z + 32. The offset lets a
        // top as low as 31 below the origin still be told apart, as 1.
        const int down = SV_ClampSolidByte(1.0f - ent->r.mins[2]);
        const int up = SV_ClampSolidByte(ent->r.maxs[2] + 32.0f);
        solid = x | down << 8 | up << 16;
    } else if (ent->r.contents & SOLID_CENTRE_CONTENTS) {
        // Here the vertical middle is stored with 128 added, so that middles below the origin fit
        // in the byte: a box from -10 to 30 has its middle at 10 and stores 138. The top byte is
        // 1.
        const int centre = SV_ClampSolidByte((ent->r.maxs[2] + ent->r.mins[2]) * 0.5f + 128.0f);
        solid = x | centre << 8 | 1 << 16;
    }
    // The brush-model marker never names a box.
    return solid == SOLID_BRUSH_MODEL ? 1 : solid;
}

static void SV_SnapAngles(vec3_t angles)
{
    for (int i = 0; i < 3; ++i) {
        const float whole = std::round(angles[i]);
        const float delta = angles[i] - whole;
        // Angles a rounding error away from a whole number become exact: 89.9996 turns into 90,
        // while 89.99 stays. The array is changed in place.
        if (delta * delta < ANGLE_SNAP_EPSILON_SQ)
            angles[i] = whole;
    }
}

// The box of the bounds rotated by the angles.
static void SV_RotatedBounds(const vec3_t mins, const vec3_t maxs, const vec3_t angles, vec3_t outMins,
                             vec3_t outMaxs)
{
    vec3_t axis[3];
    AnglesToAxis(angles, axis);
    for (int i = 0; i < 3; ++i) {
        outMins[i] = 0.0f;
        outMaxs[i] = 0.0f;
        for (int j = 0; j < 3; ++j) {
            // For each world axis the smaller product goes to the minimum and the larger to the
            // maximum, which gives the same box as turning all eight corners. A box of x -10 to 10
            // and y -20 to 20, turned by 90 degrees of yaw, becomes x -20 to 20 and y -10 to 10.
            const float a = mins[j] * axis[j][i];
            const float b = maxs[j] * axis[j][i];
            outMins[i] += a < b ? a : b;
            outMaxs[i] += a < b ? b : a;
        }
    }
}

static void SV_SetWorldBounds(game_entity_t *ent)
{
    const float *origin = ent->r.currentOrigin;
    // Brush models turn with their angles, so their bounds are recomputed from the rotated box.
    if (ent->r.isBrushModel) {
        vec3_t mins;
        vec3_t maxs;
        SV_RotatedBounds(ent->r.mins, ent->r.maxs, ent->r.currentAngles, mins, maxs);
        Vec3Add(origin, mins, ent->r.absmin);
        Vec3Add(origin, maxs, ent->r.absmax);
    } else if (!ent->sentient || G_IsDogEntity(ent) || ent->vehicle) {
        // The radius reaches the farthest corner, so the resulting cube holds the entity at any
        // rotation and the angles do not have to be looked at.
        const float radius = RadiusFromBounds(ent->r.mins, ent->r.maxs);
        for (int i = 0; i < 3; ++i) {
            ent->r.absmin[i] = origin[i] - radius;
            ent->r.absmax[i] = origin[i] + radius;
        }
    } else {
        // Other sentients keep a box that does not turn, so their bounds are the plain box moved
        // to the origin.
        Vec3Add(origin, ent->r.mins, ent->r.absmin);
        Vec3Add(origin, ent->r.maxs, ent->r.absmax);
    }
    for (int i = 0; i < 3; ++i) {
        // One unit of slack on each side keeps the coarse box tests from rejecting an entity that
        // is just touched.
        ent->r.absmin[i] -= 1.0f;
        ent->r.absmax[i] += 1.0f;
    }
}

// The bounds the sectors file the entity under: its hit box or model radius when its model
// instance is traced, else its world bounds.
static void SV_LinkBounds(const game_entity_t *ent, vec3_t mins, vec3_t maxs)
{
    DObj *obj = Com_GetServerDObj(ent->s.number);
    // The fixed hit box is tested first, so it is used when both flags are set. Without a model
    // instance neither flag matters and the world bounds are taken.
    if (obj && (ent->r.svFlags & SVF_HITBOXES)) {
        Vec3Add(ent->r.currentOrigin, SV_ENTITY_HITBOX_MINS, mins);
        Vec3Add(ent->r.currentOrigin, SV_ENTITY_HITBOX_MAXS, maxs);
    } else if (obj && (ent->r.svFlags & SVF_DOBJ_GEOMETRY)) {
        SV_DObjGetBounds(ent, mins, maxs);
        // The model's bounds are relative to the entity, so they are moved to its origin in place.
        Vec3Add(ent->r.currentOrigin, mins, mins);
        Vec3Add(ent->r.currentOrigin, maxs, maxs);
    } else {
        Vec3Copy(ent->r.absmin, mins);
        Vec3Copy(ent->r.absmax, maxs);
    }
}

// Files the entity in the world sectors again from its current state. Call it after changing the
// origin, angles, bounds or contents, since traces find entities by the bounds computed here. The
// packed solid value, the absolute bounds and the linked flag are refreshed on the way, and
// currentAngles may be snapped.
void SV_LinkEntity(game_entity_t *ent)
{
    const PixNamedEventScope profile("SV_LinkEntity");
    ASSERT(ent->r.inuse);
    svEntity_t *svEnt = SV_SvEntityForGentity(ent);
    ent->s.solid = SV_PackedSolid(ent);
    for (int i = 0; i < 3; ++i) {
        ASSERT(!std::isnan(ent->r.currentAngles[i]));
        ASSERT(!std::isnan(ent->r.currentOrigin[i]));
    }
    // Snapping comes before the bounds because those of a brush model depend on the angles.
    SV_SnapAngles(ent->r.currentAngles);
    SV_SetWorldBounds(ent);
    ent->r.linked = 1;
    // An entity without contents cannot match a content mask, so it leaves the sectors. It still
    // counts as linked, and its absolute bounds stay up to date.
    if (!ent->r.contents) {
        CM_UnlinkEntity(svEnt);
        return;
    }
    vec3_t mins;
    vec3_t maxs;
    SV_LinkBounds(ent, mins, maxs);
    CM_LinkEntity(svEnt, mins, maxs, SV_ClipHandleForEntity(ent));
}

void SV_UnlinkEntity(game_entity_t *ent)
{
    svEntity_t *svEnt = SV_SvEntityForGentity(ent);
    // Clears the flag as well as the sector entry. SV_LinkEntity undoes both.
    ent->r.linked = 0;
    CM_UnlinkEntity(svEnt);
}

// Point contents

int SV_PointContents(const vec3_t point, int passEntityNum, int contentmask)
{
    // The world's contents are collected without the mask and the entities' are added to them; the
    // mask is applied once at the end.
    int contents = CM_PointContents(point, 0);
    int list[AREA_ENTITY_MAX];
    // The point is passed as both corners of a box with no size. The query already filters by the
    // mask, and it returns candidates whose clip models still have to be tested.
    const int count = CM_AreaEntities(point, point, list, AREA_ENTITY_MAX, contentmask);
    for (int i = 0; i < count; ++i) {
        if (list[i] == passEntityNum)
            continue;
        const game_entity_t *hit = SV_GentityNum(list[i]);
        // The origin and angles place the entity's clip model in the world for the test of the
        // point.
        contents |= CM_TransformedPointContents(point, SV_ClipHandleForEntity(hit), hit->r.currentOrigin,
                                                hit->r.currentAngles);
    }
    return contents & contentmask;
}

// Pass entities

void SV_SetupTracePassEntity(IgnoreEntity *record, int passEntityNum)
{
    record->baseEntity = passEntityNum;
    record->parentEntity = -1;
    // ENTITYNUM_NONE stands for no entity, so no owner is looked up and the parent stays -1.
    if (passEntityNum != ENTITYNUM_NONE)
        record->parentEntity = SV_OwnerNum(SV_GentityNum(passEntityNum));
    // By default the pass entity, what it owns and what shares its owner are ignored. The owner
    // itself can still be hit. Callers may change a flag afterwards, as G_TraceWithHitLocations
    // does.
    record->ignoreSelf = 1;
    record->ignoreParent = 0;
    record->ignoreSiblings = 1;
    record->ignoreChildren = 1;
}

// Traces

static void SV_TraceWorld(TraceResults *results, const vec3_t start, const vec3_t end, const vec3_t mins,
                          const vec3_t maxs, const IgnoreEntParams *params)
{
    CM_BoxTrace(results, start, end, mins, maxs, static_cast<int>(params->contentmask), params);
    // A fraction of 1 means the path was free. Anything less was stopped by the map, and the world
    // is recorded until a nearer entity replaces it.
    if (results->fraction != 1.0f)
        Trace_SetHit(results, TRACE_HITTYPE_ENTITY, ENTITYNUM_WORLD);
}

static void SV_AssertNotNan(const vec3_t v)
{
    ASSERT(!std::isnan(v[0]) && !std::isnan(v[1]) && !std::isnan(v[2]));
}

static void SV_SetupPointClip(pointtrace_t *clip, const vec3_t start, const vec3_t end, const IgnoreEntParams *params)
{
    Vec3Copy(start, clip->extents.start);
    Vec3Copy(end, clip->extents.end);
    // The derived extents are computed from start and end, so both must be copied first.
    CM_CalcTraceExtents(&clip->extents);
    clip->contentmask = static_cast<int32_t>(params->contentmask);
    clip->ignoreEntity = params->ignoreEntity;
    // The request for entity models becomes the hit-location switch that SV_UsesHitLocations
    // reads.
    clip->hitLocations = params->traceEntityModels;
    clip->priorityMap = params->priorityMap;
    clip->ignoreEntityNum[0] = params->entityNum;
    clip->ignoreEntityNum[1] = params->entityNum2;
}

// The map's dynamic entities after the entities: a point path, or the centred box of a capsule.
static void SV_TraceDynEnts(const TraceExtents *extents, const vec3_t halfExtents, int contentmask,
                            bool traceModels, TraceResults *results)
{
    DynEntityClip clip;
    clip.extents = *extents;
    Vec3Copy(halfExtents ? halfExtents : s_zeroVec, clip.halfExtents);
    clip.contentmask = contentmask;
    clip.traceModels = traceModels;
    // A null size selects the point trace; a size, even one of zeros, selects the capsule trace.
    if (halfExtents)
        DynEntSv_CapsuleTrace(&clip, results);
    else
        DynEntSv_PointTrace(&clip, results);
}

// Traces a line through the world, static models, entities, dynamic entities and glass, in that
// order. The passes share one result, so a later pass competes with the nearest hit so far. The
// record must name a pass entity structure; one based on ENTITYNUM_NONE ignores nothing.
void SV_TracePoint(TraceResults *results, const vec3_t start, const vec3_t end, const IgnoreEntParams *params)
{
    const PixNamedEventScope profile("SV_TracePoint");
    SV_AssertNotNan(start);
    SV_AssertNotNan(end);
    ASSERT(params->ignoreEntity);
    SV_TraceWorld(results, start, end, s_zeroVec, s_zeroVec, params);
    // A trace blocked at its very start cannot get any shorter, so the remaining passes are
    // skipped.
    if (results->fraction == 0.0f)
        return;
    if (params->traceStaticModels) {
        CM_PointTraceStaticModels(results, start, end, static_cast<int>(params->contentmask));
        if (results->fraction == 0.0f)
            return;
    }
    // The entity pass reads the prepared clip record; the dynamic entities and the glass reuse its
    // extents and mask.
    pointtrace_t clip;
    SV_SetupPointClip(&clip, start, end, params);
    CM_PointTraceToEntities(&clip, results, params);
    SV_TraceDynEnts(&clip.extents, nullptr, clip.contentmask, clip.hitLocations != 0, results);
    GlassSv_PointTrace(&clip, results);
}

static void SV_AssertBox(const vec3_t mins, const vec3_t maxs)
{
    ASSERT(mins && maxs);
    SV_AssertNotNan(mins);
    SV_AssertNotNan(maxs);
    // An inverted box is refused, as its half extents would be negative. A box of zero size is
    // allowed.
    ASSERT(maxs[0] >= mins[0] && maxs[1] >= mins[1] && maxs[2] >= mins[2]);
}

// The box centred on the path: its half extents, with start and end moved by its centre.
static void SV_CentreBox(const vec3_t start, const vec3_t mins, const vec3_t maxs, const vec3_t end,
                         vec3_t boxMins, vec3_t boxMaxs, vec3_t outerSize, TraceExtents *extents)
{
    for (int i = 0; i < 3; ++i) {
        // With mins z 0 and maxs z 72 the offset is 36: the box becomes -36 to 36, the path is
        // raised by 36 and outerSize is 37. The swept volume stays the same, but the later steps
        // can treat the box as symmetric.
        const float offset = (mins[i] + maxs[i]) * 0.5f;
        boxMaxs[i] = maxs[i] - offset;
        boxMins[i] = -boxMaxs[i];
        outerSize[i] = boxMaxs[i] + 1.0f;
        extents->start[i] = start[i] + offset;
        extents->end[i] = end[i] + offset;
    }
    CM_CalcTraceExtents(extents);
}

// Sweeps a box through the world, entities, dynamic entities and glass. Unlike SV_TracePoint it
// has no separate static-model pass, and it accepts a record without an ignoreEntity.
void SV_TraceCapsule(TraceResults *results, const vec3_t start, const vec3_t mins, const vec3_t maxs,
                     const vec3_t end, const IgnoreEntParams *params)
{
    const PixNamedEventScope profile("SV_TraceCapsule");
    SV_AssertBox(mins, maxs);
    SV_AssertNotNan(start);
    SV_AssertNotNan(end);
    SV_TraceWorld(results, start, end, mins, maxs, params);
    if (results->fraction == 0.0f)
        return;
    moveclip_t clip;
    SV_CentreBox(start, mins, maxs, end, clip.mins, clip.maxs, clip.outerSize, &clip.extents);
    const IgnoreEntity *ignore = params->ignoreEntity;
    // Without a pass structure the number is ENTITYNUM_NONE, which turns off the ownership tests
    // in SV_ClipMoveToEntity.
    clip.passEntityNum = ignore ? ignore->baseEntity : ENTITYNUM_NONE;
    clip.passOwnerNum = ignore ? ignore->parentEntity : -1;
    clip.contentmask = static_cast<int32_t>(params->contentmask);
    clip.filter = params->filter;
    // The pair of ignored numbers is used by the sight tests; a move leaves out entities through
    // its pass entity and filter.
    clip.ignoreEntityNum[0] = ENTITYNUM_NONE;
    clip.ignoreEntityNum[1] = ENTITYNUM_NONE;
    CM_ClipMoveToEntities(&clip, results);
    SV_TraceDynEnts(&clip.extents, clip.maxs, clip.contentmask, true, results);
    // The glass takes the caller's original box and path. Passing the centred box here would need
    // the moved start and end with it.
    GlassSv_ClipMoveTrace(mins, maxs, start, end, clip.contentmask, results);
}

// The game's box trace: it builds the pass entity record on the stack and lends it to the
// parameters for the length of the call.
void G_TraceCapsule(TraceResults *results, const vec3_t start, const vec3_t mins, const vec3_t maxs,
                    const vec3_t end, int passEntityNum, int contentmask, IgnoreEntParams *params)
{
    const PixNamedEventScope profile("G_TraceCapsule");
    IgnoreEntity pass;
    SV_SetupTracePassEntity(&pass, passEntityNum);
    // Callers with nothing else to ignore pass no record.
    IgnoreEntParams plain;
    if (!params) {
        IgnoreEntParams_InitWithBase(&plain, static_cast<uint32_t>(contentmask));
        params = &plain;
    }
    // The mask argument replaces the one in the caller's record and remains there after the call,
    // unlike ignoreEntity.
    params->contentmask = static_cast<uint32_t>(contentmask);
    // The record lives for this call only; the caller's record keeps no pointer to it.
    const IgnoreEntity *saved = params->ignoreEntity;
    params->ignoreEntity = &pass;
    SV_TraceCapsule(results, start, mins, maxs, end, params);
    // The old pointer must come back before returning, because pass goes out of scope here.
    params->ignoreEntity = saved;
}

// Common body of the two line traces below. It asks for static models and entity models, so a hit
// can name the part of the model that was struck.
static void G_TraceWithHitLocations(TraceResults *results, const vec3_t start, const vec3_t end, int passEntityNum,
                                    int contentmask, const void *priorityMap, int32_t (*filter)(int32_t),
                                    bool ignoreChildren)
{
    IgnoreEntity pass;
    SV_SetupTracePassEntity(&pass, passEntityNum);
    // Replaces the default from the setup. With 0, entities owned by the pass entity can be hit.
    pass.ignoreChildren = ignoreChildren ? 1 : 0;
    IgnoreEntParams params;
    IgnoreEntParams_InitWithBase(&params, static_cast<uint32_t>(contentmask));
    params.ignoreEntity = &pass;
    params.traceStaticModels = 1;
    params.traceEntityModels = 1;
    params.priorityMap = priorityMap;
    params.filter = filter;
    SV_TracePoint(results, start, end, &params);
}

// A line trace that ignores what the pass entity owns and carries a filter in its parameters.
void G_TraceFiltered(TraceResults *results, const vec3_t start, const vec3_t end, int passEntityNum, int contentmask,
                     const void *priorityMap, int32_t (*filter)(int32_t entityNum))
{
    G_TraceWithHitLocations(results, start, end, passEntityNum, contentmask, priorityMap, filter, true);
}

// Leaves the pass entity's children hittable and uses no filter, in contrast to G_TraceFiltered.
void G_TracePriority(TraceResults *results, const vec3_t start, const vec3_t end, int passEntityNum,
                     int contentmask, const void *priorityMap)
{
    G_TraceWithHitLocations(results, start, end, passEntityNum, contentmask, priorityMap, nullptr, false);
}

// Sight traces

bool SV_SightTrace(int *hit, const vec3_t start, const vec3_t mins, const vec3_t maxs, const vec3_t end,
                   const IgnoreEntParams *params)
{
    // True means the box has a clear path. *hit is input as well as output: its incoming value is
    // handed to the world test, so the caller must set it first.
    const PixNamedEventScope profile("SV_SightTrace");
    SV_AssertBox(mins, maxs);
    SV_AssertNotNan(start);
    SV_AssertNotNan(end);
    *hit = CM_BoxSightTrace(*hit, start, end, mins, maxs, 0, static_cast<int>(params->contentmask));
    if (*hit)
        return false;
    // A sight test has no pass entity. The two entity numbers from the parameters, together with
    // whatever those own, are what it looks past.
    moveclip_t clip;
    SV_CentreBox(start, mins, maxs, end, clip.mins, clip.maxs, clip.outerSize, &clip.extents);
    clip.contentmask = static_cast<int32_t>(params->contentmask);
    clip.passEntityNum = ENTITYNUM_NONE;
    clip.passOwnerNum = -1;
    clip.filter = nullptr;
    clip.ignoreEntityNum[0] = params->entityNum;
    clip.ignoreEntityNum[1] = params->entityNum2;
    *hit = CM_ClipSightTraceToEntities(&clip);
    return *hit == 0;
}

// The line form of SV_SightTrace, with an extra test against static models. *hit must be set
// before the call here too.
bool SV_SightTracePoint(int *hit, const vec3_t start, const vec3_t end, const IgnoreEntParams *params)
{
    const PixNamedEventScope profile("SV_SightTracePoint");
    SV_AssertNotNan(start);
    SV_AssertNotNan(end);
    *hit = CM_PointSightTrace(*hit, start, end, params);
    if (*hit)
        return false;
    // A static model that blocks gives false while *hit is still 0, so callers must go by the
    // return value.
    if (params->traceStaticModels &&
        !CM_PointSightTraceStaticModels(start, end, static_cast<int>(params->contentmask)))
        return false;
    pointtrace_t clip;
    // Besides the two ignored numbers this copies the hit-location switch and the priority map,
    // which the box form does not carry.
    SV_SetupPointClip(&clip, start, end, params);
    *hit = CM_PointSightTraceToEntities(&clip);
    return *hit == 0;
}

// Per-entity tests

// The model instance's first physics collision map as the thread's temporary clip model; false
// when it has none or no model of the instance has contents that meet the mask.
static bool SV_DObjCollmapClipHandle(DObj *obj, clipHandle_t *handle)
{
    // Just the first model and its first collision map are considered; collision maps on other
    // models of the instance are not looked for. The handle is left untouched on failure.
    const XModel *model = DObjGetModel(obj, 0);
    if (!model || !XModelHasPhysCollmap(model))
        return false;
    *handle = CM_TempCollmapModel(XModelGetPhysCollmap(model, 0));
    return true;
}

// The clip model a box is traced against and whether it turns with the entity; false when the
// entity takes no part.
static bool SV_BoxClipModel(const game_entity_t *ent, int contentmask, bool skipScriptMovers, clipHandle_t *handle,
                            bool *rotates)
{
    DObj *obj = Com_GetServerDObj(ent->s.number);
    // A solid entity with a model instance is tested through its collision map, which turns with
    // it. If the map is missing or the contents do not match, the entity is left out; it does not
    // fall back to its box.
    if (BG_IsEntityNonBrushSolid(&ent->s) && obj) {
        *rotates = true;
        return DObjHasContents(obj, contentmask) && SV_DObjCollmapClipHandle(obj, handle);
    }
    // Moves pass true and go through script movers that are not brush models, while
    // SV_EntityClipsBox passes false. From here on brush models turn with their angles and boxes
    // stay upright.
    if (skipScriptMovers && !ent->r.isBrushModel && ent->s.eType == ET_SCRIPTMOVER)
        return false;
    *handle = SV_ClipHandleForEntity(ent);
    *rotates = ent->r.isBrushModel != 0;
    return true;
}

// Tests one entity for a box move and keeps the nearer hit. The cheap rejections by contents,
// ownership and filter run before any geometry.
void SV_ClipMoveToEntity(const moveclip_t *clip, const svEntity_t *svEnt, TraceResults *results)
{
    const game_entity_t *ent = SV_GEntityForSvEntity(svEnt);
    if (!(ent->r.contents & clip->contentmask))
        return;
    const int number = ent->s.number;
    // Skips the pass entity, what it owns and what shares its owner. If entity 5 is owned by 3,
    // the move ignores 5 and anything owned by 5 or 3, but can still hit 3.
    if (clip->passEntityNum != ENTITYNUM_NONE) {
        if (number == clip->passEntityNum || SV_OwnedBy(ent, clip->passEntityNum) ||
            SV_OwnedBy(ent, clip->passOwnerNum))
            return;
    }
    if (clip->filter && !clip->filter(number))
        return;
    vec3_t mins;
    vec3_t maxs;
    // Growing the entity's bounds by the box turns the sweep into a line test. The box's mins are
    // negative here: bounds starting at 100 with a half size of 16 grow to start at 84.
    Vec3Add(ent->r.absmin, clip->mins, mins);
    Vec3Add(ent->r.absmax, clip->maxs, maxs);
    // A true result means the line misses the grown bounds within the fraction already reached, so
    // the exact trace cannot improve on it.
    if (!CM_TraceBox(&clip->extents, mins, maxs, results->fraction))
        return;
    clipHandle_t handle;
    bool rotates;
    if (!SV_BoxClipModel(ent, clip->contentmask, true, &handle, &rotates))
        return;
    const float oldFraction = results->fraction;
    CM_TransformedBoxTraceInternal(results, clip->extents.start, clip->extents.end, clip->mins, clip->maxs, handle,
                                   clip->contentmask, ent->r.currentOrigin,
                                   rotates ? ent->r.currentAngles : s_zeroVec);
    // Comparing with the fraction from before the trace shows whether this entity is the new
    // nearest hit. If not, the earlier hit keeps its entity number.
    if (results->fraction < oldFraction)
        SV_SetEntityHit(results, number);
}

// The pass-entity flags of a point trace.
static bool SV_PointTracePasses(const IgnoreEntity *ignore, const game_entity_t *ent)
{
    // Returns true when the entity must be skipped. A record based on ENTITYNUM_NONE skips
    // nothing, whatever its flags say.
    if (!ignore || ignore->baseEntity == ENTITYNUM_NONE)
        return false;
    const int number = ent->s.number;
    if (ignore->ignoreSelf && number == ignore->baseEntity)
        return true;
    if (ignore->ignoreParent && number == ignore->parentEntity)
        return true;
    // An entity without an owner can be neither a sibling nor a child, so the ownership tests end
    // here.
    if (!ent->r.ownerNum.number)
        return false;
    const int owner = SV_OwnerNum(ent);
    // With base 5 owned by 3, entity 7 also owned by 3 is a sibling and entity 9 owned by 5 is a
    // child. The parent test keeps a base without an owner from having siblings.
    if (ignore->ignoreSiblings && number != ignore->baseEntity && ignore->parentEntity >= 0 &&
        owner == ignore->parentEntity)
        return true;
    return ignore->ignoreChildren && owner == ignore->baseEntity;
}

// Whether the hit-location pass applies to the entity; its model instance through obj.
static bool SV_UsesHitLocations(const game_entity_t *ent, int hitLocations, const void *priorityMap,
                                DObj **obj)
{
    // True sends the entity to the model pass with obj set. On false the callers go on with its
    // clip model.
    if (!hitLocations || !(ent->r.svFlags & (SVF_HITBOXES | SVF_DOBJ_GEOMETRY)))
        return false;
    // Hit boxes need a priority map to rank the parts. Without one, such an entity is traced as a
    // plain clip model.
    if (!priorityMap && (ent->r.svFlags & SVF_HITBOXES))
        return false;
    *obj = Com_GetServerDObj(ent->s.number);
    return *obj != nullptr;
}

// Clients and other entities have different fixed boxes. The box moves with the origin but does
// not turn with the angles.
static void SV_FixedHitBox(const game_entity_t *ent, vec3_t mins, vec3_t maxs)
{
    const float *boxMins = ent->client ? SV_CLIENT_HITBOX_MINS : SV_ENTITY_HITBOX_MINS;
    const float *boxMaxs = ent->client ? SV_CLIENT_HITBOX_MAXS : SV_ENTITY_HITBOX_MAXS;
    Vec3Add(ent->r.currentOrigin, boxMins, mins);
    Vec3Add(ent->r.currentOrigin, boxMaxs, maxs);
}

// The line in the entity's frame traced against its model instance's geometry (server flag 2)
// or hit boxes, from the current best fraction; the result is in model space.
static void SV_TraceEntityModel(game_entity_t *ent, DObj *obj, const TraceExtents *extents, int contentmask,
                                const void *priorityMap, DObjTrace *modelTrace)
{
    // Moving the line into the entity's frame lets the model be traced without turning its
    // geometry. The frame is the entity's axes with the origin as its fourth row.
    mat4x3_t frame;
    AnglesToAxis(ent->r.currentAngles, frame);
    Vec3Copy(ent->r.currentOrigin, frame[3]);
    vec3_t localStart;
    vec3_t localEnd;
    Mat4x3InverseTransformPoint(extents->start, frame, localStart);
    Mat4x3InverseTransformPoint(extents->end, frame, localEnd);
    // Ends far past the float range from the entity (finite, as scripts may give them) leave a
    // line that is no number in its frame: it cannot be traced and hits nothing of the model.
    if (!Vec3IsFinite(localStart) || !Vec3IsFinite(localEnd))
        return;
    uint32_t partBits[DOBJ_PART_BITS_WORDS] = {};
    // The order matters in both branches: first find the parts the trace needs, then pose those
    // bones, then trace. Geometry is preferred when both flags are set.
    if (ent->r.svFlags & SVF_DOBJ_GEOMETRY) {
        DObjGeomTracelinePartBits(obj, contentmask, partBits);
        G_DObjCalcPose(ent, partBits);
        DObjGeomTraceline(obj, localStart, localEnd, contentmask, modelTrace);
    } else {
        DObjTracelinePartBits(obj, partBits);
        G_DObjCalcPose(ent, partBits);
        DObjTraceline(obj, localStart, localEnd, static_cast<const uint8_t *>(priorityMap), modelTrace);
    }
}

// Copies a model hit into the shared result. Call it just for a hit nearer than the current one,
// since it overwrites the fraction without comparing.
static void SV_TakeModelHit(const game_entity_t *ent, const DObjTrace *modelTrace, TraceResults *results)
{
    ASSERT(modelTrace->fraction >= 0.0f && modelTrace->fraction < 1.0f);
    results->fraction = modelTrace->fraction;
    results->sflags = modelTrace->sflags;
    results->modelIndex = modelTrace->modelIndex;
    results->partName = modelTrace->partName;
    results->partIndex = static_cast<uint16_t>(modelTrace->partIndex);
    results->partGroup = modelTrace->partGroup;
    vec3_t axis[3];
    AnglesToAxis(ent->r.currentAngles, axis);
    // Fractions are the same in both frames, but the normal is in model space and has to be turned
    // back. It is a direction, so the origin is not added.
    AxisTransformVector(axis, modelTrace->normal, results->normal);
    const float lengthSq = Vec3LengthSq(results->normal);
    // A zero normal is accepted; any other must have kept its unit length through the rotation,
    // within a small tolerance.
    ASSERT(lengthSq == 0.0f || std::fabs(lengthSq - 1.0f) < 0.002f);
    results->walkable = results->normal[2] >= WALKABLE_Z;
    SV_SetEntityHit(results, ent->s.number);
    // The entity's own contents are reported, not those of the part that was hit.
    results->contents = static_cast<uint32_t>(ent->r.contents);
}

// The hit-location pass of a point trace: the entity is done after it either way.
static void SV_PointTraceToEntityModel(const pointtrace_t *clip, game_entity_t *ent, DObj *obj,
                                       TraceResults *results)
{
    vec3_t mins;
    vec3_t maxs;
    if (ent->r.svFlags & SVF_DOBJ_GEOMETRY) {
        if (!DObjHasContents(obj, clip->contentmask))
            return;
        // Geometry is checked first against the world bounds; hit boxes use the fixed box, which
        // needs no pose.
        Vec3Copy(ent->r.absmin, mins);
        Vec3Copy(ent->r.absmax, maxs);
    } else {
        ASSERT(clip->priorityMap);
        SV_FixedHitBox(ent, mins, maxs);
    }
    if (!CM_TraceBox(&clip->extents, mins, maxs, results->fraction))
        return;
    DObjTrace modelTrace = {};
    // The model trace starts from the best fraction so far, so just a nearer hit lowers it. If the
    // line cannot be traced the value stays equal and the test below takes nothing.
    modelTrace.fraction = results->fraction;
    modelTrace.partIndex = TRACE_PART_INDEX_NONE;
    SV_TraceEntityModel(ent, obj, &clip->extents, clip->contentmask, clip->priorityMap, &modelTrace);
    if (modelTrace.fraction < results->fraction)
        SV_TakeModelHit(ent, &modelTrace, results);
}

// Tests one entity for a line trace, through its model when hit locations apply and through its
// clip model otherwise. Contents and pass flags are checked before either way.
void SV_PointTraceToEntity(const pointtrace_t *clip, const svEntity_t *svEnt, TraceResults *results)
{
    game_entity_t *ent = SV_GEntityForSvEntity(svEnt);
    if (!(ent->r.contents & clip->contentmask) || SV_PointTracePasses(clip->ignoreEntity, ent))
        return;
    DObj *obj = nullptr;
    if (SV_UsesHitLocations(ent, clip->hitLocations, clip->priorityMap, &obj)) {
        SV_PointTraceToEntityModel(clip, ent, obj, results);
        // A miss of the model ends here too: the line may pass between the limbs without being
        // stopped by the coarser clip model.
        return;
    }
    // Script movers that are not brush models can stop a line through the model pass above, but
    // not through a clip box.
    if (!ent->r.isBrushModel && ent->s.eType == ET_SCRIPTMOVER)
        return;
    // The contents stored when the entity was linked must match as well as the entity's current
    // ones.
    if (!(svEnt->linkcontents & clip->contentmask))
        return;
    if (!CM_TraceBox(&clip->extents, ent->r.absmin, ent->r.absmax, results->fraction))
        return;
    const float oldFraction = results->fraction;
    CM_TransformedBoxTraceInternal(results, clip->extents.start, clip->extents.end, s_zeroVec, s_zeroVec,
                                   SV_ClipHandleForEntity(ent), clip->contentmask, ent->r.currentOrigin,
                                   ent->r.isBrushModel ? ent->r.currentAngles : s_zeroVec);
    if (results->fraction < oldFraction) {
        // An earlier, farther hit may have left a model part in the result. Those fields are
        // cleared so that the part is not credited to this entity.
        results->modelIndex = 0;
        results->partName = 0;
        results->partIndex = TRACE_PART_INDEX_NONE;
        results->partGroup = 0;
        SV_SetEntityHit(results, ent->s.number);
        results->contents = static_cast<uint32_t>(ent->r.contents);
    }
}

// Whether the entity is one of the two ignored ones or owned by one of them.
static bool SV_SightIgnores(const int32_t ignoreEntityNum[2], const game_entity_t *ent)
{
    for (int i = 0; i < 2; ++i) {
        const int pass = ignoreEntityNum[i];
        // An unused slot holds ENTITYNUM_NONE and is passed over. The owner of an ignored entity
        // is not ignored itself.
        if (pass != ENTITYNUM_NONE && (ent->s.number == pass || SV_OwnedBy(ent, pass)))
            return true;
    }
    return false;
}

// The hit-location pass of a sight test: the entity is done after it either way.
static int SV_SightTraceToEntityModel(const pointtrace_t *clip, game_entity_t *ent, DObj *obj)
{
    vec3_t mins;
    vec3_t maxs;
    if (ent->r.svFlags & SVF_DOBJ_GEOMETRY) {
        if (!DObjHasContents(obj, clip->contentmask))
            return 0;
        // Geometry bounds are taken from the model here and moved to the origin, where the line
        // trace uses the linked world bounds.
        SV_DObjGetBounds(ent, mins, maxs);
        Vec3Add(ent->r.currentOrigin, mins, mins);
        Vec3Add(ent->r.currentOrigin, maxs, maxs);
    } else {
        SV_FixedHitBox(ent, mins, maxs);
    }
    if (!CM_TraceBox(&clip->extents, mins, maxs, 1.0f))
        return 0;
    DObjTrace modelTrace = {};
    // A sight test has no earlier hit to beat, so it starts from the full length and any lower
    // fraction means the line is blocked.
    modelTrace.fraction = 1.0f;
    modelTrace.partIndex = TRACE_PART_INDEX_NONE;
    SV_TraceEntityModel(ent, obj, &clip->extents, clip->contentmask, clip->priorityMap, &modelTrace);
    // The sight tests in this group answer -1 for blocked and 0 for clear.
    return modelTrace.fraction < 1.0f ? -1 : 0;
}

// The clip model a sight line is tested against: the model instance's first physics collision
// map, else a brush model's own; false when the entity cannot block. The map's own contents
// decide, not the instance's models: the line is tested with the mask.
static bool SV_SightClipModel(const game_entity_t *ent, clipHandle_t *handle)
{
    // With a model instance the answer rests on its collision map alone. An instance without one
    // does not block, even if the entity is a brush model.
    if (DObj *obj = Com_GetServerDObj(ent->s.number))
        return SV_DObjCollmapClipHandle(obj, handle);
    if (!ent->r.isBrushModel)
        return false;
    *handle = SV_ClipHandleForEntity(ent);
    return true;
}

static int SV_SightTraceToClipModel(const TraceExtents *extents, const vec3_t mins, const vec3_t maxs,
                                    int contentmask, const game_entity_t *ent)
{
    clipHandle_t handle;
    if (!SV_SightClipModel(ent, &handle))
        return 0;
    // The entity's angles are passed without a choice: what reaches this call is a collision map
    // or a brush model, and both turn with the entity.
    return CM_TransformedBoxSightTrace(0, extents->start, extents->end, mins, maxs, handle, contentmask,
                                       ent->r.currentOrigin, ent->r.currentAngles)
               ? -1
               : 0;
}

// Box sight tests carry no hit-location request: the clip model decides.
int SV_SightTraceToEntity(const moveclip_t *clip, int entityNum)
{
    // The box form: entities outside the mask, the two ignored ones and what those own count as
    // clear before any geometry is tested.
    const game_entity_t *ent = SV_GentityNum(entityNum);
    if (!(ent->r.contents & clip->contentmask) || SV_SightIgnores(clip->ignoreEntityNum, ent))
        return 0;
    return SV_SightTraceToClipModel(&clip->extents, clip->mins, clip->maxs, clip->contentmask, ent);
}

int SV_SightTraceToEntity(const pointtrace_t *clip, int entityNum)
{
    game_entity_t *ent = SV_GentityNum(entityNum);
    if (!(ent->r.contents & clip->contentmask) || SV_SightIgnores(clip->ignoreEntityNum, ent))
        return 0;
    DObj *obj = nullptr;
    // As in SV_PointTraceToEntity, the model pass gives the final answer when it applies.
    // Otherwise the line is tested as a box of zero size.
    if (SV_UsesHitLocations(ent, clip->hitLocations, clip->priorityMap, &obj))
        return SV_SightTraceToEntityModel(clip, ent, obj);
    return SV_SightTraceToClipModel(&clip->extents, s_zeroVec, s_zeroVec, clip->contentmask, ent);
}

// Answers whether the swept box meets one given entity, with -1 for a hit and 0 for none. It
// includes script movers, which a move passes through.
int SV_EntityClipsBox(const moveclip_t *clip, int entityNum)
{
    const game_entity_t *ent = SV_GentityNum(entityNum);
    if (!(ent->r.contents & clip->contentmask) || SV_SightIgnores(clip->ignoreEntityNum, ent))
        return 0;
    for (int i = 0; i < 3; ++i) {
        // The range covers the whole path plus the box and one unit of slack. From 100 to 40 with
        // a half size of 16, low is 23 and high is 117.
        const float low = std::fmin(clip->extents.start[i], clip->extents.end[i]) + clip->mins[i] - 1.0f;
        const float high = std::fmax(clip->extents.start[i], clip->extents.end[i]) + clip->maxs[i] + 1.0f;
        // Being apart on a single axis is enough to rule the entity out.
        if (ent->r.absmin[i] > high || ent->r.absmax[i] < low)
            return 0;
    }
    clipHandle_t handle;
    bool rotates;
    if (!SV_BoxClipModel(ent, clip->contentmask, false, &handle, &rotates))
        return 0;
    // The exact test runs on the same clip model as a move would use, turned just when
    // SV_BoxClipModel asks for it.
    return CM_TransformedBoxSightTrace(0, clip->extents.start, clip->extents.end, clip->mins, clip->maxs, handle,
                                       clip->contentmask, ent->r.currentOrigin,
                                       rotates ? ent->r.currentAngles : s_zeroVec)
               ? -1
               : 0;
}
