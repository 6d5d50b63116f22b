/*
 * Answers per-client questions about the view, such as whether EMP jamming, infrared, sonar or a
 * TV-guided picture applies, and keeps related view state valid. The answers draw on the predicted
 * player state, the view weapon and the demo and kill cameras. They build on each other: EMP
 * switches infrared off, infrared switches weapon sonar off, and CG_UpdateViewEffectSettings turns
 * both results into the view effect fields. Further functions measure headroom, repair the weapon
 * selection, reset screen effects and register dvars.
 */
#include "cgame/cg_view_queries.h"

#include <limits>

#include "bgame/bg_pmove.h"
#include "bgame/bg_weapon_ammo.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_player_state.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapon_switch.h"
#include "bgame/bg_weapon_attachments.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_camera_extra.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_killcam.h"
#include "cgame/cg_main.h"
#include "cgame/cg_trace.h"
#include "cgame/cg_visionsets.h"
#include "cgame_mp/cg_playerstatus_mp.h"
#include "cgame/cg_visionsets.h"
#include "cgame/cg_weapon_queries.h"
#include "cgame_mp/cg_crosshair_mp.h"
#include "cgame_mp/cg_screen_effects_mp.h"
#include "demo/demo.h"
#include "demo/demo_camera.h"
#include "qcommon/com_print.h"
#include "qcommon/common.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"

namespace {

constexpr uint32_t kOtherFlagsEmpJammed = 1u << 6;
constexpr uint32_t kOtherFlagsInfrared = 1u << 12;
constexpr int kGuidedMissileTv = 6;
constexpr float kInfraredOverlayFraction = 0.99f;
constexpr float kCeilingSearch = 1024.0f;
constexpr int kInventoryPrimary = 0;
constexpr float kMaxFloat = std::numeric_limits<float>::max();

} // namespace

// The forcing dvar is tested before the client index, so it yields true even for an index out of
// range; without it such an index yields false.
bool CG_IsEmpActive(int localClientNum)
{
    if (cg_forceEmp && Dvar_GetBool(cg_forceEmp))
        return true;
    const CgameGlobals *cgameGlob = localClientNum >= 0 && localClientNum < MAX_LOCAL_CLIENTS
                                        ? CG_GetLocalClientGlobals(localClientNum)
                                        : nullptr;
    return cgameGlob && (static_cast<uint32_t>(cgameGlob->predictedPlayerState.otherFlags) & kOtherFlagsEmpJammed);
}

// The view weapon counts as infrared through its own variant or through one of its attachments.
bool CG_IsInfraredWeaponInHand(int localClientNum)
{
    const CgameGlobals *cgameGlob = CG_GetRunningLocalClientGlobals(localClientNum);
    const Weapon weapon = CG_GetPlayerViewWeapon(&cgameGlob->predictedPlayerState, localClientNum);
    if (!BG_IsKnownWeapon(weapon))
        return false;
    if (const WeaponVariantDef *variant = BG_GetWeaponVariantDef(weapon); variant && variant->infrared)
        return true;
    // Zeroed first so that a slot left unfilled reads as null and the loop skips it.
    WeaponAttachment *attachments[3] = {};
    BG_GetWeaponAttachments(weapon, attachments);
    for (const WeaponAttachment *attachment : attachments)
        if (attachment && attachment->infrared)
            return true;
    return false;
}

// The tests run in order of priority. A free demo camera, EMP or an active kill cam beats
// everything, including cg_forceInfrared; the player flag or that dvar then beats the turret and
// third-person exclusions; last comes the aimed infrared weapon.
bool CG_IsInfraredActive(int localClientNum)
{
    const CgameGlobals *cgameGlob = CG_GetRunningLocalClientGlobals(localClientNum);
    if (Demo_IsFreeCamera() || CG_IsEmpActive(localClientNum) ||
        (cgameGlob->inKillCam == 1 && CG_IsKillCamActive(localClientNum)))
        return false;
    const player_state_t &ps = cgameGlob->predictedPlayerState;
    if ((static_cast<uint32_t>(ps.otherFlags) & kOtherFlagsInfrared) || CG_DvarBool("cg_forceInfrared", false))
        return true;
    if ((ps.eFlags & EF_TURRET) || cgameGlob->renderingThirdPerson != 0)
        return false;
    // The overlay must be almost fully in: a fraction of 0.98 still gives false, while 0.99 passes
    // on to the weapon test.
    float fraction = 0.0f;
    return CG_GetAdsOverlayFrac(cgameGlob, &fraction) && fraction >= kInfraredOverlayFraction &&
           CG_IsInfraredWeaponInHand(localClientNum);
}

// Two independent routes lead to true: a tvguided weapon variant with its aim overlay up in first
// person, or a remotely controlled guided missile. ignoreGuidedMissile closes the second route
// only.
bool CG_IsTvGuidedViewActive(int localClientNum, bool ignoreGuidedMissile)
{
    if (Demo_IsFreeCamera())
        return false;
    const CgameGlobals *cgameGlob = CG_GetRunningLocalClientGlobals(localClientNum);
    const player_state_t &ps = cgameGlob->predictedPlayerState;
    const Weapon weapon = CG_GetPlayerViewWeapon(&ps, localClientNum);
    const WeaponDef *def = BG_GetKnownWeaponDef(weapon);
    if (!def)
        return false;
    float fraction = 0.0f;
    const WeaponVariantDef *variant = BG_GetWeaponVariantDef(weapon);
    if (cgameGlob->renderingThirdPerson == 0 && CG_GetAdsOverlayFrac(cgameGlob, &fraction) && variant &&
        variant->tvguided)
        return true;
    // This route does not ask for first person, but it is closed during a kill cam and needs a
    // view-locked entity.
    return !ignoreGuidedMissile && (static_cast<uint32_t>(ps.eFlags2) & EF2_REMOTE_CONTROL) &&
           def->guidedMissileType == kGuidedMissileTv && !CG_IsKillCamActive(localClientNum) &&
           ps.viewlocked_entNum != ENTITYNUM_NONE;
}

// Gives how far the player's hull can rise before it hits something, not the obstacle's height: a
// hit at fraction 0.25 returns 256, and as the hull's top starts 70 above the origin, the obstacle
// is about 326 above it. Later calls in the same frame return the stored result without a trace.
float CG_GetCeilingHeight(CgameGlobals *cgameGlob)
{
    if (cgameGlob->ceilingHeightFrame == com_frameCount)
        return cgameGlob->ceilingHeight;
    cgameGlob->ceilingHeightFrame = com_frameCount;
    const float *origin = cgameGlob->predictedPlayerState.origin;
    const vec3_t mins = {-15.0f, -15.0f, 0.0f}, maxs = {15.0f, 15.0f, 70.0f};
    const vec3_t end = {origin[0], origin[1], origin[2] + kCeilingSearch};
    TraceResults trace{};
    CG_TraceCapsule(&trace, origin, mins, maxs, end, ENTITYNUM_NONE, 1);
    // A fraction of 1 means the whole search hit nothing, which is reported as the largest float,
    // not as 1024.
    cgameGlob->ceilingHeight = trace.fraction >= 1.0f ? kMaxFloat : trace.fraction * kCeilingSearch;
    return cgameGlob->ceilingHeight;
}

// Picks in slot order over two passes, so a primary in a late slot wins over another kind in an
// earlier one. Carried killstreak weapons are refused in both passes, and if neither finds a
// weapon the selection stays 0.
void CG_SelectDefaultWeapon(CgameGlobals *cgameGlob)
{
    cgameGlob->weaponSelect = Weapon{0};
    const PlayerHeldWeapon *held = cgameGlob->predictedPlayerState.heldWeapons;
    for (int i = 0; i < MAX_HELD_WEAPONS; ++i) {
        const WeaponDef *def = BG_GetKnownWeaponDef(held[i].weapon);
        if (def && def->inventoryType == kInventoryPrimary && !def->isCarriedKillstreakWeapon) {
            cgameGlob->weaponSelect = held[i].weapon;
            return;
        }
    }
    for (int i = 0; i < MAX_HELD_WEAPONS; ++i) {
        const WeaponDef *def = BG_GetKnownWeaponDef(held[i].weapon);
        if (def && !def->isCarriedKillstreakWeapon) {
            cgameGlob->weaponSelect = held[i].weapon;
            return;
        }
    }
}

// Replaces a selection that is out of range or not held by the player; the empty selection, index
// 0, is left alone.
void CG_ValidateWeaponSelect(CgameGlobals *cgameGlob)
{
    // The low eight bits hold the index, so 0x0305 gives 5.
    const int index = static_cast<int>(cgameGlob->weaponSelect.weaponData & 0xFF);
    if (index == 0)
        return;
    if (!BG_IsValidWeaponIndex(index)) {
        const int count = BG_GetNumWeapons();
        Com_Printf(27, "WARNING: Invalid weaponSelect setting %i (out of range 0 - %i)\n", index, count - 1);
        CG_SelectDefaultWeapon(cgameGlob);
        return;
    }
    if (!BG_PlayerHasWeapon(&cgameGlob->predictedPlayerState, cgameGlob->weaponSelect))
        CG_SelectDefaultWeapon(cgameGlob);
}

void CG_ResetViewEffects(int localClientNum)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob)
        return;
    CG_ClearHealthOverlayState(localClientNum);
    cgameGlob->refdef.poison = cg_poison_fx_t{};
    if (cgameGlob->visionSets.names[VISIONSETMODE_FLARE][0])
        CG_ClearVisionSetMode(localClientNum, VISIONSETMODE_FLARE);
    // A respawned player no longer burns: the HUD's burning state ends with the effect.
    CG_StopBurning(localClientNum);
    cgameGlob->refdef.burning.active = 0;
    cgameGlob->refdef.waterSheeting.active = 0;
}

void CG_RegisterViewDvars()
{
    CG_RegisterKillCamDvars();
    constexpr float kMax = std::numeric_limits<float>::max();
    Dvar_RegisterBool("cg_altDofTrace", true, 0, "Use more precise trace for finding the DOF center of interest");
    // The first three numbers are the component defaults; 0 and 90 bound all three.
    Dvar_RegisterVec3("cameraShakeRemoteMissile_Angles", 0.05f, 0.7f, 0.07f, 0.0f, 90.0f, 0x80,
                      "Remote missile-cam, range to shake the view.");
    Dvar_RegisterVec3("cameraShakeRemoteMissile_Freqs", 42.0f, 0.7f, 100.0f, 0.0f, kMax, 0x80,
                      "Remote missile-cam, how fast to shake.");
    Dvar_RegisterVec2("cameraShakeRemoteMissile_SpeedRange", 1000.0f, 4000.0f, 0.0f, kMax, 0x80,
                      "Remote missile-cam, range of missile speed to scale the shaking.");
    Dvar_RegisterVec3("cameraShakeRemoteHelo_Angles", 0.221f, 0.15f, 2.0f, 0.0f, 90.0f, 0x80,
                      "Remote helicopter gunner cam, range to shake the view.");
    Dvar_RegisterVec3("cameraShakeRemoteHelo_Freqs", 31.0f, 90.0f, 0.5f, 0.0f, kMax, 0x80,
                      "Remote helicopter gunner cam, how fast to shake.");
    Dvar_RegisterVec2("cameraShakeRemoteHelo_SpeedRange", 2000.0f, 5000.0f, 0.0f, kMax, 0x80,
                      "Remote helicopter gunner cam, range of missile speed to scale the shaking.");
    Dvar_RegisterFloat("cg_laserSightMaxDistance", 3500.0f, 0.0f, 10000.0f, 0x80,
                       "Maximum distance a laser sight dot is drawn.");
    Dvar_RegisterFloat("cg_missile_FOV", 15.0f, 0.0f, 65.0f, 0x80, "DEFAULT MISSILE FOV");
    Dvar_RegisterBool("cg_EnableAdaptiveSkinLodScale", true, 0,
                      "Dynamically change the LOD scale for skinned models when the skinned vertex cache is close "
                      "to being full");
}

// Infrared takes precedence: while it is active this gives false, whatever the weapon.
bool CG_IsSonarAttachmentActive(int localClientNum)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob || CG_IsInfraredActive(localClientNum) || CG_IsThirdPerson(localClientNum))
        return false;
    return BG_WeaponIsMmsWeapon(CG_GetPlayerViewWeapon(&cgameGlob->predictedPlayerState, localClientNum));
}

// Sonar is settled first and infrared afterwards, because infrared overwrites the blur and
// switches the effect on over whatever sonar left.
void CG_UpdateViewEffectSettings(int localClientNum)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob)
        return;
    cg_view_effects_t &fx = cgameGlob->viewEffects;
    cgameGlob->demoCameraActive = Demo_IsPlaying() && (Demo_IsFreeCamera() || Demo_IsThirdPersonCamera());
    const bool sonar = CG_IsSonarAttachmentActive(localClientNum) || cgameGlob->forcedSonar != 0;
    // Ignores marker repositioning, unlike the field of the same name in fx: moving a marker
    // during sonar leaves this one set while fx.sonarActive is 0.
    cgameGlob->sonarActive = sonar;
    // Moving a dolly-camera marker shows the plain view.
    const bool repositioning = Demo_IsRepositioningDollyCamMarker();
    fx.effectActive = sonar || cgameGlob->demoCameraActive;
    fx.sonarActive = sonar && !repositioning;
    fx.blurApplies = fx.sonarActive;
    fx.clearedWords[0] = fx.clearedWords[1] = 0;
    // Cleared on each call so that values from earlier weapon sonar do not linger when the block
    // below is skipped.
    for (float &param : fx.sonarParams)
        param = 0.0f;
    fx.blur = 0.0f;
    // With forcedSonar set, the zero parameters and zero sonar blur stay, even though
    // fx.sonarActive can be on.
    if (sonar && !repositioning && !cgameGlob->forcedSonar) {
        const float params[4] = {2.0f, 2.0f, 0.25f, 0.25f};
        for (int i = 0; i < 4; ++i)
            fx.sonarParams[i] = params[i];
        fx.blur = CG_DvarFloat("cg_sonarAttachmentBlur", 0.0f);
    }
    if (CG_IsInfraredActive(localClientNum)) {
        fx.effectActive = 1;
        fx.blur = CG_DvarFloat("cg_infraredBlur", 1.0f);
        fx.infraredActive = 1;
        fx.blurApplies = 1;
    } else {
        fx.infraredActive = 0;
    }
    fx.colorControlEnabled = CG_DvarBool("cg_useColorControl", false);
    fx.saturation = CG_DvarFloat("cg_colorSaturation", 1.0f);
    fx.colorTemp = CG_DvarFloat("cg_colorTemp", 6500.0f);
    fx.hue = CG_DvarFloat("cg_colorHue", 0.0f);
    // When the dvar is not found, the scale keeps its previous value.
    if (const dvar_t *scale = CG_FindDvar("cg_colorScale"))
        Dvar_GetVec3(scale, fx.colorScale);
}
