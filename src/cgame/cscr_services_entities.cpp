/*
 * Carries out entity requests of the client scripts: taking a client-only entity, typing it as a
 * script mover, linking it to a parent and launching its ragdoll. Link and ragdoll state is read
 * from the centity_t itself. Compass icons, ripple waves and bullet tracers are accepted without
 * effect.
 */
#include "cgame/cscr_services_entities.h"
#include "ragdoll/ragdoll.h"

#include <cstdio>

#include "cgame/cg_entities.h"
#include "cgame/cg_ents_links.h"
#include "cgame/cg_main.h"
#include "cgame/cscr_anim.h"
#include "cgame/cscr_entities.h"
#include "cgame/cg_ragdoll.h"
#include "sound/snd_queue.h"
#include "cgame/cg_sound.h"

centity_t *CG_AllocFakeEntity(int localClientNum)
{
    const int fakeIndex = CScr_TakeFreeFakeEnt(localClientNum);
    return fakeIndex < 0 ? nullptr : CG_GetFakeEntity(localClientNum, fakeIndex);
}

void CG_SetupScriptModelEntity(int, centity_t *cent)
{
    cent->nextState.eType = ET_SCRIPTMOVER;
}

void CG_SetCompassIcon(int, centity_t *, const char *)
{
}

void CG_LinkEntityToParent(int localClientNum, int entnum, int parent, unsigned int tag)
{
    // Numbers below CG_MAX_SNAPSHOT_ENTITIES are ignored silently, so this call links client-only
    // entities alone.
    if (entnum < CG_MAX_SNAPSHOT_ENTITIES || entnum >= CG_MAX_ENTITIES)
        return;
    CG_SetEntityLink(localClientNum, CG_GetEntity(localClientNum, entnum), parent, tag);
}

int CG_GetLinkParent(int localClientNum, int entnum)
{
    const centity_t *cent = CG_GetEntity(localClientNum, entnum);
    return cent->linkInfo ? cent->linkInfo->linkEnt : static_cast<int>(CG_ENTITYNUM_NONE);
}

const float *CL_GetMapCenter()
{
    static const vec3_t s_center = {0.0f, 0.0f, 0.0f};
    return s_center;
}

void CG_LaunchEntityRagdoll(int localClientNum, centity_t *cent, const float *velocity)
{
    if (!cent->pose.ragdollHandle)
        CG_StartRagdoll(localClientNum, cent);
    // The handle is read again because the start above may not have produced one; neither 0 nor -1
    // is launched.
    if (cent->pose.ragdollHandle != 0 && cent->pose.ragdollHandle != -1)
        Ragdoll_Launch(localClientNum, cent->pose.ragdollHandle, velocity, 0);
}

void CG_SetRippleWave(int, const float *)
{
}

void CG_DrawBulletTracer(int, const float *, const float *)
{
}

