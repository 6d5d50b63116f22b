#include "cgame/cg_ragdoll_queries.h"

#include "bgame/bg_movers.h"
#include "cgame/cg_main.h"
#include "cgame/cg_pose.h"
#include "client/client.h"
#include "gfx_d3d/r_dpvs.h"

#define CG_ENTITY_NONE 1023

static const CgRagdollServices *s_services;

// The entity record while the client game runs and the number names one; null otherwise.
static centity_t *RunningEntity(int localClientNum, int entityNum)
{
    if (localClientNum != 0 || entityNum < 0 || entityNum >= CG_MAX_ENTITIES ||
        !CG_GetLocalClientGlobals(localClientNum))
        return nullptr;
    return CG_GetEntity(localClientNum, entityNum);
}

void CG_SetRagdollServicesForTest(const CgRagdollServices *services)
{
    s_services = services;
}

cpose_t *CG_GetPose(int localClientNum, int dobj)
{
    if (s_services && s_services->getPose)
        return s_services->getPose(localClientNum, dobj);
    // A client entity's model instance has the entity's number as its handle.
    centity_t *cent = RunningEntity(localClientNum, dobj);
    return cent ? &cent->pose : nullptr;
}

uint32_t CG_GetEntityFlags(int localClientNum, int entityNum)
{
    if (s_services && s_services->entityFlags)
        return s_services->entityFlags(localClientNum, entityNum);
    const centity_t *cent = RunningEntity(localClientNum, entityNum);
    return cent ? cent->flags : 0;
}

bool CG_EntityHasRagdollExclusionMark(int localClientNum, int entityNum)
{
    return s_services && s_services->exclusionMark && s_services->exclusionMark(localClientNum, entityNum);
}

int CG_GetEntityGroundEntity(int localClientNum, int entityNum)
{
    if (s_services && s_services->groundEntity)
        return s_services->groundEntity(localClientNum, entityNum);
    const centity_t *cent = RunningEntity(localClientNum, entityNum);
    return cent ? cent->nextState.groundEntityNum : CG_ENTITY_NONE;
}

bool CG_GetEntityHistoryPosition(int localClientNum, int entityNum, int time, vec3_t position)
{
    if (s_services && s_services->historyPosition)
        return s_services->historyPosition(localClientNum, entityNum, time, position);
    const centity_t *cent = RunningEntity(localClientNum, entityNum);
    const PosHistory *history = cent ? BG_FindClientPositionHistory(localClientNum, cent) : nullptr;
    if (!history)
        return false;
    vec3_t angles;
    PosHistory_GetAtTime(history, time, position, angles);
    return true;
}

void CG_DObjCalcBone(const cpose_t *pose, DObj *obj, int boneIndex)
{
    if (s_services && s_services->calcBone)
        s_services->calcBone(pose, obj, boneIndex);
    else if (pose && obj)
        CG_DObjCalcBone(static_cast<const ClientEntityPose *>(pose), obj, boneIndex);
}

bool CG_IsFirstActiveLocalClient(int localClientNum)
{
    if (s_services && s_services->firstActiveLocalClient)
        return s_services->firstActiveLocalClient(localClientNum);
    return CL_IsFirstActiveLocalClient(localClientNum);
}

bool CG_IsPointOutsideView(int localClientNum, const vec3_t point, float margin)
{
    if (s_services && s_services->pointOutsideView)
        return s_services->pointOutsideView(localClientNum, point, margin);
    // No client game (the dedicated server): no view, everything lies outside it.
    if (localClientNum < 0 || localClientNum >= MAX_LOCAL_CLIENTS || !CG_GetLocalClientGlobals(localClientNum))
        return true;
    return R_IsPointOutsideView(localClientNum, point, margin);
}

void CG_DrawDevString(int localClientNum, float y, const char *text)
{
    if (s_services && s_services->drawDevString)
        s_services->drawDevString(localClientNum, y, text);
}
