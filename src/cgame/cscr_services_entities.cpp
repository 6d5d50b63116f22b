#include "cgame/cscr_services_entities.h"

#include <cstdio>

#include "cgame/cg_entities.h"
#include "cgame/cg_main.h"
#include "cgame/cscr_anim.h"
#include "cgame/cscr_entities.h"
#include "cgame/cg_services_events.h"
#include "sound/snd_queue.h"
#include "cgame/cg_sound.h"

namespace {

// The link of each client-only entity, pointed to by its linkInfo while linked.
ClientEntityLinkInfo s_links[MAX_LOCAL_CLIENTS][CG_MAX_FAKE_ENTITIES];
unsigned int s_linkTags[MAX_LOCAL_CLIENTS][CG_MAX_FAKE_ENTITIES];

} // namespace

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
    centity_t *cent = CG_GetEntity(localClientNum, entnum);
    const int fakeIndex = entnum - CG_MAX_SNAPSHOT_ENTITIES;
    if (fakeIndex < 0 || fakeIndex >= CG_MAX_FAKE_ENTITIES)
        return;
    if (parent == CG_ENTITYNUM_NONE) {
        cent->linkInfo = nullptr;
        s_linkTags[localClientNum][fakeIndex] = 0;
        return;
    }
    s_links[localClientNum][fakeIndex].linkEnt = static_cast<int16_t>(parent);
    s_linkTags[localClientNum][fakeIndex] = tag;
    cent->linkInfo = &s_links[localClientNum][fakeIndex];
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
    if (cent->pose.ragdollHandle != 0 && cent->pose.ragdollHandle != -1)
        Ragdoll_Launch(cent->pose.ragdollHandle, velocity, 0);
}

void CG_SetRippleWave(int, const float *)
{
}

void CG_DrawBulletTracer(int, const float *, const float *)
{
}

