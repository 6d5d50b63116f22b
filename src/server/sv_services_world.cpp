/*
 * Tests a moving box or point against one entity at a time. Every test first asks SV_SkipsEntity,
 * which takes the contents from sv_gameEntityLinkFields. An entity that passes is traced as a
 * temporary box, or, for a point trace that wants hit locations, through its posed model instance.
 * The TraceResults comes in holding the best hit so far, and an entity is named in it only when
 * the fraction drops. The sight tests keep no such record and just return a number.
 */
#include "server/sv_services_world.h"

#include "cgame/cg_services_trace.h"
#include "game/g_local.h"
#include "game/g_services_frame.h"
#include "qcommon/cm_sighttrace.h"
#include "qcommon/com_dobj.h"
#include "server/sv_game.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"
#include "xanim/dobj_utils.h"

svEntity_t sv_svEntities[MAX_GENTITIES];
SvGameEntityLinkFields sv_gameEntityLinkFields[MAX_GENTITIES];

void SV_LinkEntity(game_entity_t *ent)
{
    // The bounds are the local box moved to the origin, with the angles ignored: origin 100 with
    // mins -16 and maxs 16 gives 84 to 116 on that axis.
    for (int i = 0; i < 3; ++i) {
        ent->r.absmin[i] = ent->r.currentOrigin[i] + ent->r.mins[i];
        ent->r.absmax[i] = ent->r.currentOrigin[i] + ent->r.maxs[i];
    }
    ent->r.linked = 1;
}

void SV_UnlinkEntity(game_entity_t *ent)
{
    // The world bounds keep their last values, so the linked flag has to be read to know whether
    // they are current.
    ent->r.linked = 0;
}

bool SV_EntityHasClipModel(const game_entity_t *ent)
{
    return false;
}

bool SV_EntityClipModelTouchesBox(const vec3_t mins, const vec3_t maxs, const game_entity_t *ent)
{
    return false;
}

// A box of zero size turns the box traces below into point traces.
static const vec3_t s_pointBox = {0.0f, 0.0f, 0.0f};

static bool SV_SkipsEntity(int entityNum, const IgnoreEntity *ignore, int32_t contentmask, int32_t (*filter)(int32_t))
{
    // One shared bit is enough to stay in; an entity with contents 0 is skipped under every mask.
    if (!(sv_gameEntityLinkFields[entityNum].contents & contentmask))
        return true;
    if (ignore && ((ignore->ignoreSelf && ignore->baseEntity == entityNum) ||
                   (ignore->ignoreParent && ignore->parentEntity == entityNum)))
        return true;
    return filter && !filter(entityNum);
}

// The entity as the calling thread's temporary box.
static clipHandle_t SV_EntityClipHandle(int entityNum)
{
    // The callers pass the handle straight into a trace and never store it.
    const SvGameEntityLinkFields *gent = &sv_gameEntityLinkFields[entityNum];
    return CM_TempBoxModel(gent->absmin, gent->absmax, gent->contents);
}

static void SV_TraceToEntity(const TraceExtents *extents, const vec3_t mins, const vec3_t maxs, int32_t contentmask,
                             int entityNum, TraceResults *trace)
{
    // CM_Trace writes into the same result, so the earlier fraction must be saved first. On a tie
    // the entity is not named and the earlier hit keeps its identity.
    const float oldFraction = trace->fraction;
    CM_Trace(trace, extents->start, extents->end, mins, maxs, SV_EntityClipHandle(entityNum), contentmask, nullptr);
    if (trace->fraction < oldFraction)
        Trace_SetHit(trace, TRACE_HITTYPE_ENTITY, static_cast<uint16_t>(entityNum));
}

void SV_ClipMoveToEntity(const moveclip_t *clip, const svEntity_t *ent, TraceResults *trace)
{
    // The entity number is the distance from the table's start, so ent must point into
    // sv_svEntities itself, not at a copy.
    const int entityNum = static_cast<int>(ent - sv_svEntities);
    if (!SV_SkipsEntity(entityNum, clip->ignoreEntity, clip->contentmask, clip->filter))
        SV_TraceToEntity(&clip->extents, clip->mins, clip->maxs, clip->contentmask, entityNum, trace);
}

enum : int {
    SVF_HIT_BOXES = 0x2,    // hit locations from the model instance's hit boxes
    SVF_HIT_GEOMETRY = 0x4, // hit locations from its models' hit-trace triangles
};

// Boxes around the origin that a path must reach before the hit boxes are traced.
static const vec3_t s_clientHitMins = {-54.0f, -54.0f, -32.0f};
static const vec3_t s_clientHitMaxs = {54.0f, 54.0f, 72.0f};
static const vec3_t s_entityHitMins = {-36.0f, -36.0f, -10.0f};
static const vec3_t s_entityHitMaxs = {36.0f, 36.0f, 72.0f};

// The server model instance whose hit locations the point path is traced against, or null.
static DObj *SV_HitLocationDObj(const pointtrace_t *clip, int entityNum)
{
    if (!clip->traceEntityModels)
        return nullptr;
    DObj *obj = Com_GetServerDObj(entityNum);
    if (!obj)
        return nullptr;
    const int svFlags = SV_GentityNum(entityNum)->r.svFlags;
    if (!(svFlags & (SVF_HIT_BOXES | SVF_HIT_GEOMETRY)))
        return nullptr;
    // Hit boxes need the priority map, triangles do not. Flags 0x4 without a map give the
    // instance; 0x2 or 0x6 without a map give null, and the caller falls back to the box of the
    // world bounds.
    return clip->priorityMap || !(svFlags & SVF_HIT_BOXES) ? obj : nullptr;
}

// The box the path must reach first; false when the instance's models lack the mask's contents.
static bool SV_HitLocationBox(const pointtrace_t *clip, const game_entity_t *gent, const DObj *obj, vec3_t mins,
                              vec3_t maxs)
{
    // Triangles take precedence when both flags are set.
    if (gent->r.svFlags & SVF_HIT_GEOMETRY) {
        Vec3Copy(gent->r.absmin, mins);
        Vec3Copy(gent->r.absmax, maxs);
        return DObjHasContents(obj, clip->contentmask);
    }
    // These fixed boxes follow the origin but not the angles: a client at height 100 is covered
    // from 68 to 172.
    const float *boxMins = gent->client ? s_clientHitMins : s_entityHitMins;
    const float *boxMaxs = gent->client ? s_clientHitMaxs : s_entityHitMaxs;
    Vec3Add(gent->r.currentOrigin, boxMins, mins);
    Vec3Add(gent->r.currentOrigin, boxMaxs, maxs);
    return true;
}

// The instance's pose for the bones the test reads, then the test in the entity's frame.
static void SV_TraceEntityModel(const pointtrace_t *clip, game_entity_t *gent, DObj *obj, const vec3_t axis[3],
                                DObjTrace *modelTrace)
{
    vec3_t start;
    vec3_t end;
    vec3_t startDelta;
    vec3_t endDelta;
    // Subtracting the origin and projecting on the axes undoes the entity's placement. At yaw 90
    // the forward axis is (0, 1, 0), so a world offset of (0, 10, 0) becomes (10, 0, 0). Lengths
    // along the path keep their proportions, so the model's fraction compares directly with the
    // world's.
    Vec3Sub(clip->extents.start, gent->r.currentOrigin, startDelta);
    Vec3Sub(clip->extents.end, gent->r.currentOrigin, endDelta);
    for (int i = 0; i < 3; ++i) {
        start[i] = Vec3Dot(startDelta, axis[i]);
        end[i] = Vec3Dot(endDelta, axis[i]);
    }
    uint32_t partBits[DOBJ_PART_BITS_WORDS];
    if (gent->r.svFlags & SVF_HIT_GEOMETRY) {
        // The order matters: the part bits choose the bones, the pose is computed for them, and
        // only then can the trace read them.
        DObjGeomTracelinePartBits(obj, clip->contentmask, partBits);
        G_DObjCalcPose(gent, partBits);
        DObjGeomTraceline(obj, start, end, clip->contentmask, modelTrace);
        return;
    }
    // Holds because SV_HitLocationDObj hands out an instance without the triangle flag only when a
    // map is present.
    ASSERT(clip->priorityMap);
    DObjTracelinePartBits(obj, partBits);
    G_DObjCalcPose(gent, partBits);
    DObjTraceline(obj, start, end, static_cast<const uint8_t *>(clip->priorityMap), modelTrace);
}

// The hit-location pass: the entity is done with it whether or not its model came nearer.
static void SV_PointTraceToEntityModel(const pointtrace_t *clip, int entityNum, DObj *obj, TraceResults *trace)
{
    game_entity_t *gent = SV_GentityNum(entityNum);
    vec3_t mins;
    vec3_t maxs;
    // This cheap test comes before the pose work; a path that misses the box leaves the result
    // untouched.
    if (!SV_HitLocationBox(clip, gent, obj, mins, maxs) || !CM_TraceBox(&clip->extents, mins, maxs, trace->fraction))
        return;
    vec3_t axis[3];
    AnglesToAxis(gent->r.currentAngles, axis);
    DObjTrace modelTrace = {};
    // Starting from the best fraction so far means that only a nearer model hit counts.
    modelTrace.fraction = trace->fraction;
    SV_TraceEntityModel(clip, gent, obj, axis, &modelTrace);
    if (!(modelTrace.fraction < trace->fraction))
        return;
    ASSERT(modelTrace.fraction >= 0.0f && modelTrace.fraction < 1.0f);
    trace->fraction = modelTrace.fraction;
    trace->sflags = modelTrace.sflags;
    trace->modelIndex = modelTrace.modelIndex;
    trace->partName = modelTrace.partName;
    trace->partIndex = static_cast<uint16_t>(modelTrace.partIndex);
    trace->partGroup = modelTrace.partGroup;
    // The normal comes back in the entity's frame; summing the axes weighted by its components
    // turns it to world space. This must precede the walkable test, which reads the world's
    // vertical component.
    for (int i = 0; i < 3; ++i)
        trace->normal[i] = modelTrace.normal[0] * axis[0][i] + modelTrace.normal[1] * axis[1][i] +
                           modelTrace.normal[2] * axis[2][i];
    // 0.7 is the cosine of about 45.6 degrees, so steeper surfaces are not walkable.
    trace->walkable = trace->normal[2] >= 0.7f;
    Trace_SetHit(trace, TRACE_HITTYPE_ENTITY, static_cast<uint16_t>(entityNum));
    // Contents are those of the whole entity, not of the part that was hit.
    trace->contents = static_cast<uint32_t>(gent->r.contents);
}

void SV_ClipTraceToEntities(const pointtrace_t *clip, const svEntity_t *ent, TraceResults *trace)
{
    const int entityNum = static_cast<int>(ent - sv_svEntities);
    // The clip's own filter is not consulted here, unlike in SV_PointSightTraceToEntity.
    if (SV_SkipsEntity(entityNum, clip->ignoreEntity, clip->contentmask, nullptr))
        return;
    // With an instance chosen, a miss is final: the path may cross the entity's bounds between its
    // limbs without hitting it.
    if (DObj *obj = SV_HitLocationDObj(clip, entityNum)) {
        SV_PointTraceToEntityModel(clip, entityNum, obj, trace);
        return;
    }
    SV_TraceToEntity(&clip->extents, s_pointBox, s_pointBox, clip->contentmask, entityNum, trace);
}

int SV_ClipSightToEntity(const moveclip_t *clip, int entityNum)
{
    // A skipped entity counts as not blocking, hence 0.
    if (SV_SkipsEntity(entityNum, clip->ignoreEntity, clip->contentmask, clip->filter))
        return 0;
    return CM_BoxSightTrace(0, clip->extents.start, clip->extents.end, clip->mins, clip->maxs,
                            SV_EntityClipHandle(entityNum), clip->contentmask);
}

int SV_PointSightTraceToEntity(const pointtrace_t *clip, int entityNum)
{
    if (SV_SkipsEntity(entityNum, clip->ignoreEntity, clip->contentmask, clip->filter))
        return 0;
    return CM_BoxSightTrace(0, clip->extents.start, clip->extents.end, s_pointBox, s_pointBox,
                            SV_EntityClipHandle(entityNum), clip->contentmask);
}
