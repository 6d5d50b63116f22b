#include "server/sv_services_world.h"

#include "cgame/cg_services_trace.h"
#include "game/g_local.h"
#include "qcommon/cm_sighttrace.h"

svEntity_t sv_svEntities[MAX_GENTITIES];
SvGameEntityLinkFields sv_gameEntityLinkFields[MAX_GENTITIES];

void SV_LinkEntity(game_entity_t *ent)
{
    for (int i = 0; i < 3; ++i) {
        ent->r.absmin[i] = ent->r.currentOrigin[i] + ent->r.mins[i];
        ent->r.absmax[i] = ent->r.currentOrigin[i] + ent->r.maxs[i];
    }
    ent->r.linked = 1;
}

void SV_UnlinkEntity(game_entity_t *ent)
{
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

static const vec3_t s_pointBox = {0.0f, 0.0f, 0.0f};

static bool SV_SkipsEntity(int entityNum, const IgnoreEntity *ignore, int32_t contentmask, int32_t (*filter)(int32_t))
{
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
    const SvGameEntityLinkFields *gent = &sv_gameEntityLinkFields[entityNum];
    return CM_TempBoxModel(gent->absmin, gent->absmax, gent->contents);
}

static void SV_TraceToEntity(const TraceExtents *extents, const vec3_t mins, const vec3_t maxs, int32_t contentmask,
                             int entityNum, TraceResults *trace)
{
    const float oldFraction = trace->fraction;
    CM_Trace(trace, extents->start, extents->end, mins, maxs, SV_EntityClipHandle(entityNum), contentmask, nullptr);
    if (trace->fraction < oldFraction)
        Trace_SetHit(trace, TRACE_HITTYPE_ENTITY, static_cast<uint16_t>(entityNum));
}

void SV_ClipMoveToEntity(const moveclip_t *clip, const svEntity_t *ent, TraceResults *trace)
{
    const int entityNum = static_cast<int>(ent - sv_svEntities);
    if (!SV_SkipsEntity(entityNum, clip->ignoreEntity, clip->contentmask, clip->filter))
        SV_TraceToEntity(&clip->extents, clip->mins, clip->maxs, clip->contentmask, entityNum, trace);
}

void SV_ClipTraceToEntities(const pointtrace_t *clip, const svEntity_t *ent, TraceResults *trace)
{
    const int entityNum = static_cast<int>(ent - sv_svEntities);
    if (!SV_SkipsEntity(entityNum, clip->ignoreEntity, clip->contentmask, nullptr))
        SV_TraceToEntity(&clip->extents, s_pointBox, s_pointBox, clip->contentmask, entityNum, trace);
}

int SV_ClipSightToEntity(const moveclip_t *clip, int entityNum)
{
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
