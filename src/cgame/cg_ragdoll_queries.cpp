#include "cgame/cg_ragdoll_queries.h"

#include "bgame/bg_movers.h"
#include "cgame/cg_main.h"
#include "cgame/cg_pose.h"
#include "cgame_mp/cg_drawtools.h"
#include "client/client.h"
#include "gfx_d3d/r_dpvs.h"


// The entity record while the client game runs and the number names one; null otherwise.
static centity_t *RunningEntity(int localClientNum, int entityNum)
{
    if (localClientNum != 0 || entityNum < 0 || entityNum >= CG_MAX_ENTITIES ||
        !CG_GetLocalClientGlobals(localClientNum))
        return nullptr;
    return CG_GetEntity(localClientNum, entityNum);
}

cpose_t *CG_GetPose(int localClientNum, int dobj)
{
    if (dobj >= CG_MAX_ENTITIES && dobj < CG_POSE_HANDLES) {
        CgameGlobals *cgameGlob = localClientNum == 0 ? CG_GetLocalClientGlobals(localClientNum) : nullptr;
        return cgameGlob ? &cgameGlob->viewModelPose : nullptr;
    }
    // A client entity's model instance has the entity's number as its handle.
    centity_t *cent = RunningEntity(localClientNum, dobj);
    return cent ? &cent->pose : nullptr;
}

uint32_t CG_GetEntityFlags(int localClientNum, int entityNum)
{
    const centity_t *cent = RunningEntity(localClientNum, entityNum);
    return cent ? cent->flags : 0;
}

bool CG_EntityHasRagdollExclusionMark(int, int)
{
    // No client code sets the mark.
    return false;
}

int CG_GetEntityGroundEntity(int localClientNum, int entityNum)
{
    const centity_t *cent = RunningEntity(localClientNum, entityNum);
    return cent ? static_cast<int>(cent->nextState.groundEntityNum) : static_cast<int>(ENTITYNUM_NONE);
}

bool CG_GetEntityHistoryPosition(int localClientNum, int entityNum, int time, vec3_t position)
{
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
    if (pose && obj)
        CG_DObjCalcBone(static_cast<const ClientEntityPose *>(pose), obj, boneIndex);
}

bool CG_IsFirstActiveLocalClient(int localClientNum)
{
    return CL_IsFirstActiveLocalClient(localClientNum);
}

bool CG_IsPointOutsideView(int localClientNum, const vec3_t point, float margin)
{
    // No client game (the dedicated server): no view, everything lies outside it.
    if (localClientNum < 0 || localClientNum >= MAX_LOCAL_CLIENTS || !CG_GetLocalClientGlobals(localClientNum))
        return true;
    return R_IsPointOutsideView(localClientNum, point, margin);
}

void CG_DrawDevString(const ScreenPlacement *placement, float x, float y, const char *text, const float *colour)
{
    // One local client: the text's measure is that client's.
    CG_DrawSmallDevStringAligned(0, placement, x, y, text, colour, CG_ALIGN_LEFT | CG_ALIGN_TOP);
}
