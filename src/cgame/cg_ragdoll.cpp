/*
 * Gives an entity on a ragdoll trajectory a physics body and copies that body's position into the
 * entity's pose. The pose holds two handles, one for the normal view and one for the kill camera;
 * in both, 0 and -1 mean there is no body. CG_UpdateRagdoll drives the cycle: it starts a body
 * while both handles are 0, places the origin from it, and releases the normal one once the entity
 * is flagged as settled.
 */
#include "cgame/cg_ragdoll.h"

#include <initializer_list>

#include "bgame/bg_entity_state.h"
#include "cgame/cg_killcam.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "demo/demo.h"
#include "ragdoll/ragdoll.h"
#include "universal/assertive.h"

namespace {

bool ValidHandle(int32_t handle)
{
    return handle != 0 && handle != -1;
}

} // namespace

int Ragdoll_Start(int localClientNum, int entityNum, bool exploded, bool normalView)
{
    // The bodies carry no mark of how the character died: an explosion pushes them through its own
    // event. A kill camera's body is a second body of the same instance, so none is shared.
    (void)exploded;
    (void)normalView;
    return static_cast<int>(Ragdoll_Create(localClientNum, entityNum, false, false));
}

void CG_StartRagdoll(int localClientNum, centity_t *cent)
{
    ASSERT(cent);
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    ASSERT(cgameGlob);
    const bool killCam = CG_IsKillCamActive(localClientNum);
    const bool exploded = (static_cast<uint32_t>(cent->nextState.lerp.eFlags) & EF_RAGDOLL_EXPLODED) && !killCam &&
                          !Demo_IsPlaying();
    // False just for the local player's own corpse during a kill camera; its handle then goes into
    // the second slot, so the normal body's handle is not overwritten.
    const bool normalView = !(cent->nextState.eType == ET_PLAYER_CORPSE &&
                              cent->nextState.clientNum == cgameGlob->clientNum && killCam);
    const int handle = Ragdoll_Start(localClientNum, cent->nextState.number, exploded, normalView);
    cent->pose.isRagdoll = 1;
    if (normalView)
        cent->pose.ragdollHandle = handle;
    else
        cent->pose.killcamRagdollHandle = handle;
}

void CG_UpdateRagdollOrigin(centity_t *cent)
{
    ASSERT(cent);
    const int32_t handle = ValidHandle(cent->pose.killcamRagdollHandle) ? cent->pose.killcamRagdollHandle
                                                                        : cent->pose.ragdollHandle;
    if (ValidHandle(handle))
        Ragdoll_GetPosition(handle, cent->pose.origin);
}

void CG_UpdateRagdoll(centity_t *cent, int localClientNum)
{
    ASSERT(cent);
    ASSERT(CG_IsRagdollTrajectory(&cent->prevState.pos) || CG_IsRagdollTrajectory(&cent->prevState.apos));
    if (cent->flags & CENT_FLAG_RAGDOLL_SETTLED) {
        if (ValidHandle(cent->pose.ragdollHandle))
            Ragdoll_Release(cent->pose.ragdollHandle);
        // Without the reset the same handle would be released again on each update while the flag
        // stays set.
        cent->pose.ragdollHandle = 0;
        return;
    }
    // A handle of -1 is not 0, so it blocks another start here.
    if (!cent->pose.ragdollHandle && !cent->pose.killcamRagdollHandle)
        CG_StartRagdoll(localClientNum, cent);
    if (ValidHandle(cent->pose.ragdollHandle) || ValidHandle(cent->pose.killcamRagdollHandle))
        CG_UpdateRagdollOrigin(cent);
}

void CG_LaunchEntityRagdoll(int localClientNum, centity_t *cent, const float *velocity)
{
    if (!cent->pose.ragdollHandle)
        CG_StartRagdoll(localClientNum, cent);
    if (cent->pose.ragdollHandle != 0 && cent->pose.ragdollHandle != -1)
        Ragdoll_Launch(localClientNum, cent->pose.ragdollHandle, velocity, 0);
}

void CG_RebindEntityRagdolls(centity_t *cent)
{
    if (!cent->pose.isRagdoll)
        return;
    for (int32_t *handle : {&cent->pose.ragdollHandle, &cent->pose.killcamRagdollHandle}) {
        // The rebind is tried on valid handles only, and a body that found its bones is kept.
        if (*handle == 0 || *handle == -1 || Ragdoll_RebindSkeleton(*handle))
            continue;
        // A body that has not got past BS_WAIT_FOR_SKELETON is kept although the rebind failed.
        if (Ragdoll_HandleToBody(*handle)->state > BS_WAIT_FOR_SKELETON) {
            Ragdoll_Release(*handle);
            *handle = 0;
        }
    }
}
