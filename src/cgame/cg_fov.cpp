/*
 * Works out the view's angle in degrees and the half-angle tangents made from it. CG_UpdateViewFov
 * runs CG_CalcFovTangents twice, first for the base zoom and then for the real one, and stores
 * both in the client-game globals. When no angle is given, that function asks CG_CalcFov, where
 * special cameras return early and the others pass through the aiming, turret and vehicle steps in
 * that order. Aiming is not a pure query: CG_GetAdsFov advances the alternate-scope blend kept in
 * the globals.
 */
#include "cgame/cg_fov.h"

#include <algorithm>
#include <cmath>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_pmove.h"
#include "bgame/bg_weapon_aim.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapon_switch.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_camera.h"
#include "cgame/cg_camera_extra.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_shoutcaster.h"
#include "cgame/cg_weapon_queries.h"
#include "cgame/cg_vehicle.h"
#include "demo/demo_camera.h"
#include "qcommon/dvar.h"
#include "universal/assertive.h"
#include "vehicle/vehicle_def.h"

namespace {

constexpr float kDegToRad = 0.017453292f;
constexpr float kLinkedViewFov = 45.0f;
constexpr float kDeployFov = 55.0f;
constexpr float kTurretFov = 55.0f;
constexpr int kWeaponDeploying = 44;
// The fields of view a tangent takes: the fovs come from weapon, vehicle and turret files, the
// kill camera, scripts and dvars, none of which keeps them below a half turn.
constexpr float kMinFov = 1.0f;
// Half of 179 is 89.5 degrees, whose tangent is still finite, about 115. At 180 the tangent has no
// usable value, and above it the sign turns negative.
constexpr float kMaxFov = 179.0f;
// Stands in for an angle that is infinite or not a number, since clamping would let the latter
// through.
constexpr float kFallbackFov = 65.0f;

bool HasWeapon(Weapon weapon)
{
    return weapon.weaponData != 0;
}

// The zoomed fov of a level: 0 the widest, 2 the narrowest; 3 back by the toggle style.
float ZoomFovOfLevel(const float zoom[3], int level, int toggleStyle)
{
    // The weapon's array runs the other way from the levels: zoom[0] is the narrowest. Level 3
    // returns to the middle fov, making the cycle widest, middle, narrowest, middle, except with
    // style 1, where it is the widest again.
    switch (level) {
    case 0:
        return zoom[2];
    case 1:
        return zoom[1];
    case 2:
        return zoom[0];
    default:
        return toggleStyle == 1 ? zoom[2] : zoom[1];
    }
}

// The fov stays at base until the aim fraction passes 1 - u, then narrows to the zoomed one.
float AimFractionFov(float f, float u, float base, float zoomed)
{
    if (f >= 1.0f)
        return zoomed;
    if (f <= 0.0f)
        return base;
    // With u at 0.6, f at 0.7, base 65 and zoomed 40, g is 0.3 and half the way is done: 52.5. At
    // f = 1 the formula reaches zoomed exactly, so there is no jump. The test of u avoids a
    // division by zero.
    const float g = f - (1.0f - u);
    return g > 0.0f && u > 0.0f ? base - (g / u) * (base - zoomed) : base;
}

float ZoomFraction(const CgameGlobals *cgameGlob, Weapon weapon)
{
    return cgameGlob->zoomingIn ? BG_GetAdsZoomInFrac(weapon) : BG_GetAdsZoomOutFrac(weapon);
}

// Moves the blend toward 1 while the weapon has an alternate scope and back toward 0 otherwise. A
// second call at the same client time sees no time passed, so the repeated calls of one view
// update do not speed up a timed blend.
void StepAltScope(CgameGlobals *cgameGlob, Weapon weapon)
{
    float dt = static_cast<float>(cgameGlob->time - cgameGlob->altScopeLastTime) / 1000.0f;
    // CG_GetAdsFov returns before this step for weapons without a sight, so the last time can be
    // long ago; the cap keeps the blend from jumping to its end.
    if (dt > 0.1f)
        dt = 0.1f;
    cgameGlob->altScopeLastTime = cgameGlob->time;
    float frac = cgameGlob->altScopeFrac;
    if (BG_WeaponHasAlternateScope(weapon)) {
        const float in = BG_GetAltScopeAdsTransInTime(weapon);
        // With a transition of 0.25 seconds, 50 ms add 0.2. A time of 0 or less switches at once
        // and avoids the division.
        frac = in > 0.0f ? frac + dt / in : 1.0f;
    } else {
        const float out = BG_GetAltScopeAdsTransOutTime(weapon);
        frac = out > 0.0f ? frac - dt / out : 0.0f;
    }
    cgameGlob->altScopeFrac = frac < 0.0f ? 0.0f : (frac > 1.0f ? 1.0f : frac);
}

// The blend from the previous zoom level while the scope changes level.
float BlendZoomLevel(const player_state_t *ps, const CgameGlobals *cgameGlob, const float zoom[3], int level,
                     int toggleStyle, float base, float zoomed)
{
    // The dvar is in seconds and the game clock in milliseconds. At 0, its fallback, the level
    // changes without a blend.
    const float T = CG_DvarFloat("cg_cameraVzoomToggleTime", 0.0f) * 1000.0f;
    if (!(T > 0.0f) || level == ps->adsPrevZoomSelect)
        return zoomed;
    // The select time is on the player's command clock, so the player's delta is taken off the
    // client time before comparing.
    const float elapsed = static_cast<float>(cgameGlob->time - ps->deltaTime - ps->adsPrevZoomSelectTime);
    if (!(elapsed < T))
        return zoomed;
    float prev = ZoomFovOfLevel(zoom, ps->adsPrevZoomSelect < 3 ? ps->adsPrevZoomSelect : 0, toggleStyle);
    // The new level's fov is already capped at base, so the old one is capped too; otherwise the
    // blend could begin wider than the unaimed view.
    if (prev > base)
        prev = base;
    // A select time slightly ahead of the clock gives a negative value, held at 0. With T at 200,
    // 50 ms elapsed, prev 40 and zoomed 20 the result is 35.
    float f = elapsed / T;
    f = f < 0.0f ? 0.0f : f;
    return prev + (zoomed - prev) * f;
}

void ApplyDualView(float *tanHalfX)
{
    // Only one local client exists here: the dual view never applies.
    (void)tanHalfX;
    if (const dvar_t *active = CG_FindDvar("r_dualPlayActive"))
        Dvar_SetBool(active, false);
}

} // namespace

int CG_GetAdsZoomLevel(const player_state_t *ps, Weapon weapon, bool baseZoomOnly)
{
    if (baseZoomOnly)
        return 0;
    if (CG_DvarBool("cg_useWeaponBasedVariableZoom", true))
        return BG_GetWeaponZoomLevel(ps, weapon);
    const int steps = CG_DvarInt("cg_adsZoomToggleStyle", 1) == 0 ? 4 : 2;
    // The remainder keeps the sign of its left side in C++, so steps is added and the remainder
    // taken again: -1 with 4 steps gives 3.
    return ((ps->adsZoomSelect % steps) + steps) % steps;
}

float CG_GetAdsZoomLevelFov(const float zoom[3], int level)
{
    return ZoomFovOfLevel(zoom, level, CG_DvarInt("cg_adsZoomToggleStyle", 1));
}

// True for the demo's free and third-person cameras, and for following a player in third person
// who uses no turret or vehicle. CG_CalcFov then returns cg_fov as it is, without zoom, scale or
// minimum.
bool CG_FovIsFixed(int localClientNum)
{
    const CgameGlobals *cgameGlob = CG_GetRunningLocalClientGlobals(localClientNum);
    if (Demo_IsThirdPersonCamera() || Demo_IsFreeCamera())
        return true;
    const player_state_t &ps = cgameGlob->predictedPlayerState;
    return !(ps.eFlags & EF_TURRET_OR_VEHICLE) && (static_cast<uint32_t>(ps.otherFlags) & CG_OTHERFLAGS_FOLLOWING) &&
           cgameGlob->renderingThirdPerson == 1;
}

float CG_GetTurretAdsFov(int localClientNum, const player_state_t *ps)
{
    const CgameGlobals *cgameGlob = CG_GetRunningLocalClientGlobals(localClientNum);
    const Weapon weapon = CG_GetPlayerViewWeapon(ps, localClientNum);
    if (!HasWeapon(weapon) || !BG_WeaponCanAimDownSight(weapon))
        return kTurretFov;
    float zoom[3];
    BG_GetAdsZoomFov(weapon, zoom);
    // Turrets ignore zoom levels: they use the narrowest fov, held to 55 so that aiming never
    // widens the view.
    const float z = zoom[0] < kTurretFov ? zoom[0] : kTurretFov;
    return AimFractionFov(ps->fWeaponPosFrac, ZoomFraction(cgameGlob, weapon), kTurretFov, z);
}

float CG_GetAdsFov(const player_state_t *ps, int localClientNum, Weapon weapon, float base, bool baseZoomOnly)
{
    CgameGlobals *cgameGlob = CG_GetRunningLocalClientGlobals(localClientNum);
    // While a weapon deploys, the view moves from base to 55 as the weapon time runs down. From
    // base 65 with 250 of 1000 left, it is 65 + 0.75 * -10 = 57.5. Followed players skip this.
    if (!(static_cast<uint32_t>(ps->otherFlags) & CG_OTHERFLAGS_FOLLOWING) && HasWeapon(weapon) &&
        ps->weaponstate == kWeaponDeploying) {
        const int deployTime = BG_GetWeaponDef(weapon)->deployTime;
        if (deployTime > 0)
            return base + (1.0f - static_cast<float>(ps->weaponTime) / static_cast<float>(deployTime)) *
                              (kDeployFov - base);
    }
    if (!HasWeapon(weapon) || !BG_WeaponCanAimDownSight(weapon))
        return base;
    StepAltScope(cgameGlob, weapon);
    float zoom[3];
    BG_GetAdsZoomFov(weapon, zoom);
    const int toggleStyle = CG_DvarInt("cg_adsZoomToggleStyle", 1);
    const bool variableZoom = CG_DvarBool("cg_useWeaponBasedVariableZoom", true);
    const int level = CG_GetAdsZoomLevel(ps, weapon, baseZoomOnly);
    float zoomed = ZoomFovOfLevel(zoom, level, toggleStyle);
    if (zoomed > base)
        zoomed = base;
    // Mixes toward the narrowest fov: at a fraction of 0.5, 40 and 20 give 30.
    if (cgameGlob->altScopeFrac > 0.0f)
        zoomed = (1.0f - cgameGlob->altScopeFrac) * zoomed + cgameGlob->altScopeFrac * zoom[0];
    if (!baseZoomOnly && variableZoom && BG_WeaponHasVariableZoom(weapon))
        zoomed = BlendZoomLevel(ps, cgameGlob, zoom, level, toggleStyle, base, zoomed);
    return AimFractionFov(ps->fWeaponPosFrac, ZoomFraction(cgameGlob, weapon), base, zoomed);
}

float CG_CalcFov(int localClientNum, bool baseZoomOnly)
{
    const CgameGlobals *cgameGlob = CG_GetRunningLocalClientGlobals(localClientNum);
    const player_state_t *ps = &cgameGlob->predictedPlayerState;
    const float cgFov = CG_DvarFloat("cg_fov", 65.0f);
    ASSERT(cgFov >= 1.0f && cgFov <= 160.0f);
    float fov = cgFov;
    const Weapon weapon = CG_GetPlayerViewWeapon(ps, localClientNum);
    // This return and the ones below it, up to the fixed view, bypass cg_fovScale and cg_fovMin as
    // well as the aiming zoom.
    if (HasWeapon(CG_GetMissileCameraWeapon(localClientNum)))
        return CG_DvarFloat("cg_missile_FOV", 15.0f);
    if ((static_cast<uint32_t>(ps->linkFlags) & CG_LINKFLAGS_LINKED_VIEW) && HasWeapon(weapon) &&
        !(static_cast<uint32_t>(ps->eFlags2) & EF2_REMOTE_CONTROL)) {
        float zoom[3];
        BG_GetAdsZoomFov(weapon, zoom);
        // There is no blend here: the view switches to the weapon's narrowest fov as soon as
        // aiming begins.
        return ps->fWeaponPosFrac > 0.0f && zoom[0] > 0.0f ? zoom[0] : kLinkedViewFov;
    }
    if (CG_IsShoutcaster(localClientNum) && cgameGlob->renderingThirdPerson && cgameGlob->nextSnap &&
        (cgameGlob->nextSnap->ps.eFlags & EF_VEHICLE))
        return CG_DvarFloat("cg_fov_default", cgFov);
    if (CG_FovIsFixed(localClientNum))
        return cgFov;
    fov = CG_GetAdsFov(ps, localClientNum, weapon, fov, baseZoomOnly);
    // Replaces the fov from CG_GetAdsFov rather than narrowing it further, since a turret starts
    // from its own 55.
    if ((ps->eFlags & EF_TURRET) && !(static_cast<uint32_t>(ps->eFlags2) & EF2_REMOTE_CONTROL))
        fov = CG_GetTurretAdsFov(localClientNum, ps);
    const float fovMin = CG_DvarFloat("cg_fovMin", 10.0f);
    // The entity number is checked against the snapshot range before it is used to fetch the
    // entity, and the vehicle definition is asked for only if the entity is valid in the next
    // snapshot.
    if (BG_PlayerWeaponsDisabledInVehicle(ps) && ps->viewlocked_entNum >= 0 &&
        ps->viewlocked_entNum < CG_MAX_SNAPSHOT_ENTITIES) {
        const centity_t *vehicle = CG_GetEntity(localClientNum, ps->viewlocked_entNum);
        const VehicleDef *def = (vehicle->flags & CENT_FLAG_NEXT_VALID) ? CG_GetVehicleDef(vehicle) : nullptr;
        if (def && def->cameraFOV > fovMin)
            fov = def->cameraFOV;
        // A weapon still held there aims from the vehicle's fov.
        if (HasWeapon(weapon))
            fov = CG_GetAdsFov(ps, localClientNum, weapon, fov, baseZoomOnly);
    }
    // The minimum is applied after the scale, so scaling cannot go below it: 20 * 0.4 = 8 becomes
    // 10 with the fallback minimum.
    const float scaled = CG_DvarFloat("cg_fovScale", 1.0f) * fov;
    return scaled > fovMin ? scaled : fovMin;
}

// fov is both input and output: the caller gets back the angle after the tween and the clamp,
// which is the one the tangents belong to.
void CG_CalcFovTangents(int localClientNum, bool baseZoomOnly, float *fov, float *tanHalf, float *tanHalfX,
                        float *tanHalfY)
{
    const CgameStatic *cgs = CG_GetLocalClientStatics(localClientNum);
    ASSERT(cgs);
    if (*fov <= 0.0f)
        *fov = CG_CalcFov(localClientNum, baseZoomOnly);
    *fov = CG_TweenFov(localClientNum, *fov);
    *fov = std::isfinite(*fov) ? std::clamp(*fov, kMinFov, kMaxFov) : kFallbackFov;
    *tanHalf = std::tan(*fov * 0.5f * kDegToRad);
    // Before the viewport is taken the view is the virtual 4:3 screen.
    const float aspect = cgs->viewAspect > 0.0f ? cgs->viewAspect : 4.0f / 3.0f;
    // In a view taller than wide, the angle spans the width. Otherwise it is the width of a 4:3
    // view and sets the height: 90 degrees give a tangent of 1, so Y is 0.75 and, at 16:9, X is
    // 1.333.
    if (aspect > 0.0f && aspect < 1.0f) {
        *tanHalfX = *tanHalf;
        *tanHalfY = *tanHalf / aspect;
    } else {
        *tanHalfY = 0.75f * *tanHalf;
        *tanHalfX = *tanHalfY * aspect;
    }
    ASSERT_MSG((*tanHalfX > 0), "(dxDz > 0)");
    ASSERT_MSG((*tanHalfY > 0), "(dyDz > 0)");
}

void CG_UpdateViewFov(int localClientNum, float fov)
{
    CgameGlobals *cgameGlob = CG_GetRunningLocalClientGlobals(localClientNum);
    float baseFov = -1.0f;
    float tanHalf, tanHalfX, tanHalfY;
    // The base pass always computes its own angle, even when the caller passed one; that one
    // applies only to the real view below.
    CG_CalcFovTangents(localClientNum, true, &baseFov, &tanHalf, &tanHalfX, &tanHalfY);
    ApplyDualView(&tanHalfX);
    cgameGlob->baseTanHalfFovX = tanHalfX;
    cgameGlob->baseTanHalfFovY = tanHalfY;
    CG_CalcFovTangents(localClientNum, false, &fov, &tanHalf, &tanHalfX, &tanHalfY);
    ApplyDualView(&tanHalfX);
    cgameGlob->refdef.tanHalfFovX = tanHalfX;
    cgameGlob->refdef.tanHalfFovY = tanHalfY;
    cgameGlob->refdef.fov_x = fov;
    // The ratio of the current tangent to that of cg_fov: 1 when unzoomed at that angle, about
    // 0.42 at 30 degrees against 65.
    cgameGlob->zoomSensitivity = tanHalf / std::tan(CG_DvarFloat("cg_fov", 65.0f) * 0.5f * kDegToRad);
}

// Writes the same refdef fields as CG_UpdateViewFov, so the last of the two to run decides what
// the view uses. The angle here is the vertical one unless the aspect is below 1, with no 4:3
// conversion: 30 degrees at aspect 2 give Y 0.268 and X 0.536.
void CG_UpdateExtraCamFov(int localClientNum)
{
    CgameGlobals *cgameGlob = CG_GetRunningLocalClientGlobals(localClientNum);
    const float fov = CG_ScriptedExtraCamActive(localClientNum) ? CG_GetScriptExtraCamFov(localClientNum)
                                                                : CG_DvarFloat("cg_fovExtraCam", 30.0f);
    const float custom = CG_DvarFloat("r_extracam_custom_aspectratio", -1.0f);
    const float aspect = custom > 0.0f ? custom : 1.0f;
    const float tanHalf = std::tan(fov * 0.5f * kDegToRad);
    if (aspect < 1.0f) {
        cgameGlob->refdef.tanHalfFovY = tanHalf / aspect;
        cgameGlob->refdef.tanHalfFovX = tanHalf;
    } else {
        cgameGlob->refdef.tanHalfFovY = tanHalf;
        cgameGlob->refdef.tanHalfFovX = aspect * tanHalf;
    }
    cgameGlob->refdef.fov_x = fov;
}
