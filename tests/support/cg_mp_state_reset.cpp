/*
 * Overwrites process-wide client-game globals with value-initialised records, so members take
 * their default initialisers or zero and nothing an earlier test left there carries over.
 */
#include "support/cg_mp_state_reset.h"

#include "cgame_mp/cg_frame_state_mp.h"
#include "cgame_mp/cg_lagometer_mp.h"
#include "cgame_mp/cg_submit_frame_mp.h"

void CgMpTest_ClearLagSamples()
{
    cg_lagSamples = CgLagSamples{};
}

void CgMpTest_ResetFlashlightFlicker()
{
    cg_flashlightFlicker = CgFlashlightFlicker{};
}

void CgMpTest_ForgetSceneRefdefs()
{
    for (CgSceneRefdef &kept : cg_sceneRefdefs)
        kept = CgSceneRefdef{};
    for (CgSceneRefdef &kept : cg_extraCamSceneRefdefs)
        kept = CgSceneRefdef{};
}
