#include "cgame_mp/cg_frame_state_mp.h"

#include <cmath>

#include "bgame/bg_perks.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapon_state.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_weapon_switch.h"
#include "client/cl_cgame.h"
#include "client/client.h"
#include "game/g_gamerprofile.h"
#include "gfx_d3d/r_scene.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "universal/com_random.h"
#include "universal/com_vector.h"

namespace {

constexpr float kTwoPi = 6.28318530718f;
constexpr float kDeadShotKickScale = 0.25f;
constexpr float kAimedFraction = 0.75f;

bool HasDeadShot(const player_state_t &ps)
{
    if (BG_HasPerk(ps.perks, PERK_DEADSHOT))
        return true;
    uint32_t weaponPerks[2] = {};
    BG_GetWeaponPerks(BG_GetViewmodelWeapon(&ps), weaponPerks);
    return BG_HasPerk(weaponPerks, PERK_DEADSHOT);
}

bool TwoLocalClientsActive()
{
    int active = 0;
    for (int localClientNum = 0; localClientNum < MAX_LOCAL_CLIENTS; ++localClientNum)
        active += CL_LocalClient_IsActive(localClientNum) ? 1 : 0;
    return active >= 2;
}

// The zoom sensitivity, scaled by a running shell shock's look control when it gives a factor.
float FrameSensitivity(const CgameGlobals *cgameGlob)
{
    const float extra = cgameGlob->shellshock.lookSensitivityScale;
    if (extra != 0.0f && std::isfinite(extra))
        return cgameGlob->zoomSensitivity * extra;
    return cgameGlob->zoomSensitivity;
}

// A vector dvar, or zeros when it is missing or not finite.
void VectorDvar(const char *name, float out[3])
{
    out[0] = out[1] = out[2] = 0.0f;
    const dvar_t *dvar = CG_FindDvar(name);
    if (!dvar)
        return;
    for (int i = 0; i < 3; ++i)
        out[i] = std::isfinite(dvar->current.vector[i]) ? dvar->current.vector[i] : 0.0f;
}

} // namespace

CgFlashlightFlicker cg_flashlightFlicker;

void CG_GetClientAimOffset(const CgameGlobals *cgameGlob, float out[3])
{
    const player_state_t &ps = cgameGlob->predictedPlayerState;
    const bool steadied = Com_SessionMode_IsZombiesGame() && HasDeadShot(ps) &&
                          BG_WeaponCanAimDownSight(ps.weapon) && ps.fWeaponPosFrac == 1.0f;
    const float scale = steadied ? kDeadShotKickScale : 1.0f;
    // The scope's view error of this aim is the base; the dead shot steadies only the kick.
    for (int i = 0; i < 3; ++i) {
        const float base = std::isfinite(cgameGlob->adsViewErrorAngles[i]) ? cgameGlob->adsViewErrorAngles[i] : 0.0f;
        const float kick = std::isfinite(cgameGlob->kickAngles[i]) ? cgameGlob->kickAngles[i] * scale : 0.0f;
        out[i] = base + kick;
    }
}

CgSceneViewFlags CG_GetFrameSceneViewFlags(const CgameGlobals *cgameGlob)
{
    CgSceneViewFlags flags{};
    flags.noBlood = !GamerProfile_GetGlobalBool(PROFILE_CG_BLOOD);
    flags.splitscreen = CL_IsSplitscreenActive();
    flags.dualPlay = CG_DvarBool("r_dualPlayEnable", false);
    // Dual play of two players on a split screen draws both as in the other modes.
    flags.zombies =
        Com_SessionMode_IsZombiesGame() && !(flags.splitscreen && flags.dualPlay && TwoLocalClientsActive());
    flags.aimed = cgameGlob->predictedPlayerState.fWeaponPosFrac > kAimedFraction;
    return flags;
}

void CG_UpdateClientFrameState(int localClientNum)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob || !cgameGlob->nextSnap)
        return;
    CL_SetSensitivityScale(localClientNum, FrameSensitivity(cgameGlob));
    float offset[3];
    CG_GetClientAimOffset(cgameGlob, offset);
    CL_SetUserCmdAngleOffset(localClientNum, offset);
    CG_HandOverWeaponSelection(localClientNum);
    uint32_t buttons[2];
    CG_TakeExtraButtons(localClientNum, buttons);
    CL_AddUserCmdButtons(localClientNum, buttons);
    cgameGlob->hudState.sceneViewFlags = CG_GetFrameSceneViewFlags(cgameGlob);
}

void CG_SetSceneParams(int localClientNum, const float values[9])
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob)
        return;
    float *params = cgameGlob->hudState.sceneParams;
    for (int i = 0, slot = 0; i < 9; ++i, ++slot) {
        if (slot == 2)
            params[slot++] = 0.0f;
        params[slot] = std::isfinite(values[i]) ? values[i] : 0.0f;
    }
    cgameGlob->hudState.sceneParamsTime = cgameGlob->time;
}

void CG_FlashlightLocalOffset(float timeSec, const float offset[3], const float rate[3], const float amount[3],
                              float out[3])
{
    for (int i = 0; i < 3; ++i)
        out[i] = offset[i] + std::cos(rate[i] * timeSec * kTwoPi) * amount[i];
}

float CG_StepFlashlightFlicker(int now, float rate, float amount)
{
    if (!(amount > 0.0f) || !std::isfinite(amount)) {
        cg_flashlightFlicker.intensity = 1.0f;
        return cg_flashlightFlicker.intensity;
    }
    if (!(rate > 0.0f) || !std::isfinite(rate))
        return cg_flashlightFlicker.intensity;
    const float period = 1000.0f / rate;
    if (static_cast<float>(now - cg_flashlightFlicker.stepTime) >= period || now < cg_flashlightFlicker.stepTime) {
        const float low = amount < 1.0f ? 1.0f - amount : 0.0f;
        cg_flashlightFlicker.intensity = low + RandomFloat() * (1.0f - low);
        cg_flashlightFlicker.stepTime = now;
    }
    return cg_flashlightFlicker.intensity;
}

void CG_AddFlashlight(int localClientNum)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob || !Com_SessionMode_IsZombiesGame() || !cgameGlob->scriptMP.flashlight)
        return;
    const int enabled = CG_DvarInt("r_enableFlashlight", 0);
    if (!enabled)
        return;
    float base[3], rate[3], amount[3], local[3];
    VectorDvar("r_flashLightOffset", base);
    VectorDvar("r_flashLightBobRate", rate);
    VectorDvar("r_flashLightBobAmount", amount);
    CG_FlashlightLocalOffset(static_cast<float>(cgameGlob->time) * 0.001f, base, rate, amount, local);
    vec3_t axis[3];
    for (int i = 0; i < 3; ++i) {
        Vec3Copy(cgameGlob->refdef.viewaxis[i], axis[i]);
        Vec3Normalize(axis[i]);
    }
    float origin[3];
    for (int k = 0; k < 3; ++k)
        origin[k] = cgameGlob->refdef.vieworg[k] + local[0] * axis[0][k] + local[1] * axis[1][k] +
                    local[2] * axis[2][k];
    const float intensity = CG_StepFlashlightFlicker(cgameGlob->time, CG_DvarFloat("r_flashLightFlickerRate", 0.0f),
                                                     CG_DvarFloat("r_flashLightFlickerAmount", 0.0f));
    if (enabled == 1)
        R_AddFlashLightToScene(origin, axis, intensity);
}
