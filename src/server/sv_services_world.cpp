#include "server/sv_services_world.h"

#include "cgame/cg_services_trace.h"
#include "qcommon/cm_sighttrace.h"

svEntity_t sv_svEntities[MAX_GENTITIES];
SvGameEntityLinkFields sv_gameEntityLinkFields[MAX_GENTITIES];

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
