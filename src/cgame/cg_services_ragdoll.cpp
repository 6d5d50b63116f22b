/*
 * Forwards the ragdoll code's questions about client entities to a replaceable table of functions.
 * Each call tests both the table and its own entry, so a partly filled table works and the gaps
 * give fixed defaults.
 */
#include "cgame/cg_services_ragdoll.h"

#define CG_ENTITY_NONE 1023

// Only the pointer is kept, so the table must outlive its use here.
static const CgRagdollServices *s_services;

// Passing null brings back the defaults.
void CG_SetRagdollServicesForTest(const CgRagdollServices *services)
{
    s_services = services;
}

cpose_t *CG_GetPose(int localClientNum, int dobj)
{
    return s_services && s_services->getPose ? s_services->getPose(localClientNum, dobj) : nullptr;
}

uint32_t CG_GetEntityFlags(int localClientNum, int entityNum)
{
    return s_services && s_services->entityFlags ? s_services->entityFlags(localClientNum, entityNum) : 0;
}

bool CG_EntityHasRagdollExclusionMark(int localClientNum, int entityNum)
{
    return s_services && s_services->exclusionMark && s_services->exclusionMark(localClientNum, entityNum);
}

// The default is 1023 rather than 0, because 0 could be read as an entity number.
int CG_GetEntityGroundEntity(int localClientNum, int entityNum)
{
    return s_services && s_services->groundEntity ? s_services->groundEntity(localClientNum, entityNum)
                                                  : CG_ENTITY_NONE;
}

// When no function is set, position stays unwritten and false is returned.
bool CG_GetEntityHistoryPosition(int localClientNum, int entityNum, int time, vec3_t position)
{
    return s_services && s_services->historyPosition &&
           s_services->historyPosition(localClientNum, entityNum, time, position);
}

// Without the function, no bone is calculated and the caller is not told.
void CG_DObjCalcBone(const cpose_t *pose, DObj *obj, int boneIndex)
{
    if (s_services && s_services->calcBone)
        s_services->calcBone(pose, obj, boneIndex);
}

bool CG_IsFirstActiveLocalClient(int localClientNum)
{
    return s_services && s_services->firstActiveLocalClient && s_services->firstActiveLocalClient(localClientNum);
}

bool CG_IsPointOutsideView(int localClientNum, const vec3_t point, float margin)
{
    // No view: everything lies outside it.
    return !s_services || !s_services->pointOutsideView || s_services->pointOutsideView(localClientNum, point, margin);
}

void CG_DrawDevString(int localClientNum, float y, const char *text)
{
    if (s_services && s_services->drawDevString)
        s_services->drawDevString(localClientNum, y, text);
}
