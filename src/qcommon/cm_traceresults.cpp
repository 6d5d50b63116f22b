/*
 * Fills the options record that a trace is given and reads back what a finished trace hit. A
 * caller starts with one of the two initialisers and then names the entities to skip, because
 * initialising resets the whole record. Trace_SetHit stores a 16-bit id whose meaning depends on
 * the hit type stored with it, and the three getters check that type before they hand the id out,
 * so an id of one kind is not taken for another.
 */
#include "qcommon/cm_traceresults.h"

#include "universal/assertive.h"

void IgnoreEntParams_Init(IgnoreEntParams *params)
{
    params->contentmask = 0;
    params->prims = nullptr;
    params->primCount = 0;
    params->ignoreEntity = nullptr;
    // Zero is a usable entity number, so the two skip slots need ENTITYNUM_NONE to stand for
    // nobody.
    params->entityNum = ENTITYNUM_NONE;
    params->entityNum2 = ENTITYNUM_NONE;
    params->traceStaticModels = 0;
    params->traceEntityModels = 0;
    params->priorityMap = nullptr;
    params->filter = nullptr;
}

void IgnoreEntParams_InitWithBase(IgnoreEntParams *params, uint32_t contentmask)
{
    IgnoreEntParams_Init(params);
    params->contentmask = contentmask;
}

void IgnoreEntParams_SetEntity(IgnoreEntParams *params, int32_t entityNum)
{
    // entityNum2 keeps the value it had, so the record has to be initialised beforehand.
    params->entityNum = entityNum;
    params->traceStaticModels = 1;
    params->traceEntityModels = 1;
}

void IgnoreEntParams_SetParentAndChild(IgnoreEntParams *params, int32_t entityNum, int32_t entityNum2)
{
    params->entityNum = entityNum;
    params->entityNum2 = entityNum2;
    params->traceStaticModels = 1;
    params->traceEntityModels = 1;
}

void Trace_SetHit(TraceResults *trace, TraceHitType hitType, uint16_t hitId)
{
    ASSERT(trace);
    trace->hitType = hitType;
    trace->hitId = hitId;
}

uint16_t Trace_GetEntityHitId(const TraceResults *trace)
{
    ASSERT(trace);
    switch (trace->hitType) {
    case TRACE_HITTYPE_ENTITY:
        return trace->hitId;
    case TRACE_HITTYPE_DYNENT_MODEL:
    case TRACE_HITTYPE_DYNENT_BRUSH:
    case TRACE_HITTYPE_GLASS:
        // These ids count dynamic entities or glass pieces, so handing one out as an entity number
        // would name an unrelated entity.
        return ENTITYNUM_WORLD;
    default:
        return ENTITYNUM_NONE;
    }
}

// A client-side dynamic entity of a draw type is collided as the client collision type of it.
static uint16_t Trace_DynEntHitIdOfType(const TraceResults *trace, int drawType, const char *drawTypeName)
{
    const int collType = drawType == DYNENT_DRAW_MODEL ? DYNENT_COLL_CLIENT_MODEL : DYNENT_COLL_CLIENT_BRUSH;
    ASSERT_MSG(trace->hitId < cm.dynEntCount[collType],
               "dynEntId doesn't index cm.dynEntCount[DynEntGetClientCollType( %s )]\n\t%i not in [0, %i)",
               drawTypeName, trace->hitId, cm.dynEntCount[collType]);
    return trace->hitId;
}

uint16_t Trace_GetDynEntHitId(const TraceResults *trace, int *drawType)
{
    ASSERT(trace);
    ASSERT(drawType);
    if (trace->hitType == TRACE_HITTYPE_DYNENT_MODEL) {
        *drawType = DYNENT_DRAW_MODEL;
        return Trace_DynEntHitIdOfType(trace, DYNENT_DRAW_MODEL, "DYNENT_DRAW_MODEL");
    }
    if (trace->hitType == TRACE_HITTYPE_DYNENT_BRUSH) {
        *drawType = DYNENT_DRAW_BRUSH;
        return Trace_DynEntHitIdOfType(trace, DYNENT_DRAW_BRUSH, "DYNENT_DRAW_BRUSH");
    }
    return DYNENT_ID_NONE;
}

int32_t Trace_GetGlassHitId(const TraceResults *trace)
{
    // The return type is wider than the stored id, so -1 cannot equal a real 16-bit piece id.
    ASSERT(trace);
    if (trace->hitType != TRACE_HITTYPE_GLASS)
        return GLASS_ID_NONE;
    return trace->hitId;
}
