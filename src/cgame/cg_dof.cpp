/*
 * Fills the screen effect settings in the client's refdef: depth of field, water sheeting, the
 * burning and electrified distortions, poison strength and the script filter passes. Depth of
 * field comes from the snapshot's script values when a plane is set there, otherwise from the
 * aim-assist targets and a trace along the view. The effects keep their state in the refdef
 * between calls: start and stop calls arm them or begin a fade, and the update calls end them by
 * the client game's time. The automatic planes and the poison strength also move from their last
 * values, so clearing the refdef between frames would break their easing.
 */
#include "cgame/cg_dof.h"

#include <cmath>

#include "aim_assist/aim_assist.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_perks.h"
#include "bgame/bg_pmove.h"
#include "cgame/cg_camera_extra.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_killcam.h"
#include "cgame/cg_main.h"
#include "cgame/cg_trace.h"
#include "cgame/cg_weapon_queries.h"
#include "demo/demo_camera.h"
#include "qcommon/dvar.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"

namespace {

constexpr cg_dof_t kDefaultDof = {0.0f, 0.0f, 5000.0f, 5000.0f, 6.0f, 0.0f, 0.0f, 0.0f, 0};
constexpr float kDofTraceLength = 8192.0f;
constexpr int kDofTraceMask = 0x280B001;
constexpr float kNearBlur = 6.0f;
constexpr float kDefaultFar = 5000.0f;
constexpr uint32_t kOtherFlagsDefaultDof = (1u << 1) | (1u << 3) | (1u << 4);

// Shared by the depth of field, distortion and poison code, so that the player's own effects drop
// out together while one of these demo cameras supplies the view.
bool DemoCameraTakesView()
{
    return Demo_IsThirdPersonCamera() || Demo_IsFreeCamera();
}

void SetDefaults(cg_dof_t *dof)
{
    // The whole struct is overwritten below, so the two view model distances are saved first and
    // put back; the defaults apply only to the other fields.
    const float viewModelStart = dof->viewModelStart;
    const float viewModelEnd = dof->viewModelEnd;
    *dof = kDefaultDof;
    dof->viewModelStart = viewModelStart;
    dof->viewModelEnd = viewModelEnd;
}

// Half the way to the target, at most maxStep; a half step within maxStep is at least 1.
float Approach(float value, float target, float maxStep)
{
    const float remaining = std::fabs(target - value);
    float step = remaining * 0.5f;
    if (step > maxStep)
        step = maxStep;
    else if (step < 1.0f)
        step = 1.0f;
    // Keeps the minimum step from overshooting, so the value lands exactly on its target. With 1.5
    // left and maxStep 16, the half step 0.75 is raised to 1; the next call has 0.5 left, raises
    // 0.25 to 1 and cuts it back to 0.5. A maxStep of 0, as with a zero frame time, moves nothing.
    if (step > remaining)
        step = remaining;
    return target > value ? value + step : value - step;
}

// The near and far planes around the aim-assist targets.
void TargetRange(int localClientNum, const CgameGlobals *cgameGlob, float *nearOut, float *farOut)
{
    // Inverted start values: the first valid target replaces both, and if none is found near stays
    // above far, which the check after the loop relies on.
    float nearD = 10000.0f;
    float farD = -1.0f;
    const int count = AimAssist_GetScreenTargetCount(localClientNum);
    for (int i = 0; i < count; ++i) {
        const int entityNum = AimAssist_GetScreenTargetEntity(localClientNum, i);
        if (entityNum < 0 || entityNum >= CG_MAX_ENTITIES)
            continue;
        vec3_t delta;
        Vec3Sub(CG_GetEntity(localClientNum, entityNum)->pose.origin, cgameGlob->predictedPlayerState.origin, delta);
        const float d = Vec3Length(delta);
        nearD = std::fmin(nearD, d - 30.0f);
        farD = std::fmax(farD, d + 30.0f);
    }
    // The second test catches a list whose entries were all skipped for a bad entity number; both
    // cases use the fixed range 256 to 2500.
    if (count <= 0 || nearD > farD) {
        nearD = 256.0f;
        farD = 2500.0f;
    } else {
        // A single target 400 units away gives 370 and 430, which become 370 and 1000: the far
        // plane is never nearer than 1000, nor the near plane beyond 512.
        nearD = std::fmin(std::fmax(nearD, 50.0f), 512.0f);
        farD = std::fmin(std::fmax(farD, 1000.0f), 2500.0f);
    }
    *nearOut = nearD;
    *farOut = farD;
}

// The distance to what the view looks at, at most the trace length.
float FocusDistance(const CgameGlobals *cgameGlob)
{
    const cg_refdef_t &refdef = cgameGlob->refdef;
    vec3_t end;
    Vec3Mad(refdef.vieworg, kDofTraceLength, refdef.viewaxis[0], end);
    TraceResults trace{};
    if (CG_DvarBool("cg_altDofTrace", true)) {
        CG_TracePointDefaultFilter(&trace, refdef.vieworg, end, ENTITYNUM_NONE, kDofTraceMask, false, nullptr);
    } else {
        const vec3_t zero = {0.0f, 0.0f, 0.0f};
        CG_TraceCapsule(&trace, refdef.vieworg, zero, zero, end, cgameGlob->predictedPlayerState.clientNum,
                        kDofTraceMask);
    }
    // With the fraction held to 0..1 the result stays within 0..8192; a fraction of 0.25 gives
    // 2048.
    const float fraction = std::fmin(std::fmax(trace.fraction, 0.0f), 1.0f);
    return fraction * kDofTraceLength;
}

// The first two components of a vector dvar; a plain number stands for both.
void DvarScale2(const char *name, float out[2])
{
    // A missing dvar or one of another type leaves both components at zero.
    out[0] = out[1] = 0.0f;
    const dvar_t *dvar = CG_FindDvar(name);
    if (!dvar)
        return;
    // Four elements, so that the widest vector getter below has room; only the first two are
    // passed on.
    float v[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    switch (dvar->type) {
    case DVAR_TYPE_FLOAT_2:
        Dvar_GetVec2(dvar, v);
        break;
    case DVAR_TYPE_FLOAT_3:
        Dvar_GetVec3(dvar, v);
        break;
    case DVAR_TYPE_FLOAT_4:
        Dvar_GetVec4(dvar, v);
        break;
    case DVAR_TYPE_FLOAT:
        v[0] = v[1] = Dvar_GetFloat(dvar);
        break;
    default:
        return;
    }
    out[0] = v[0];
    out[1] = v[1];
}

void StartDistortion(cg_distortion_fx_t *fx)
{
    fx->active = 1;
    // Zero means no fade is running, so starting again during a fade cancels it and the effect
    // stays on until the next stop.
    fx->fadeDuration = 0;
    fx->magnitude = CG_DvarFloat("r_flameFX_magnitude", 0.0f);
    DvarScale2("r_flameFX_distortionScaleFactor", fx->distortionScale);
    fx->fps = CG_DvarFloat("r_flameFX_FPS", 0.0f);
}

void StopDistortion(cg_distortion_fx_t *fx, int time)
{
    // A stop repeated while the fade runs must not restart it, or a caller that stops each frame
    // would keep the effect alive.
    if (fx->fadeDuration > 0)
        return;
    fx->startTime = fx->lastUpdateTime = time;
    // The dvar is in seconds and the client time in milliseconds: 0.5 becomes 500.
    fx->fadeDuration = static_cast<int>(CG_DvarFloat("r_flameFX_fadeDuration", 0.5f) * 1000.0f);
}

void UpdateDistortion(cg_distortion_fx_t *fx, int time)
{
    if (DemoCameraTakesView()) {
        fx->active = 0;
        return;
    }
    if (!fx->active || fx->fadeDuration <= 0)
        return;
    fx->lastUpdateTime = time;
    if (time - fx->startTime > fx->fadeDuration)
        fx->active = 0;
}

bool PoisonApplies(const CgameGlobals *cgameGlob)
{
    const player_state_t &ps = cgameGlob->predictedPlayerState;
    if (!ps.poisoned && !cgameGlob->poisoned)
        return false;
    const int protection = BG_GetPerkIndexForName("specialty_proximityprotection");
    // The lookup result is range checked before it is used as a perk number; outside 0..63 the
    // protection is ignored and the poison still shows.
    if (protection >= 0 && protection < 64) {
        if (BG_HasPerk(ps.perks, protection))
            return false;
        const Weapon weapon = CG_GetPlayerViewWeapon(&ps, cgameGlob->localClientNum);
        if (weapon.weaponData && BG_WeaponHasPerk(weapon, protection))
            return false;
    }
    // In a killcam the poison shows only when the killcam's entity type is 0.
    return !(cgameGlob->inKillCam && cgameGlob->killCamEntityType != 0);
}

} // namespace

bool CG_UseDefaultDof(int localClientNum)
{
    if (DemoCameraTakesView())
        return true;
    const CgameGlobals *cgameGlob = CG_GetRunningLocalClientGlobals(localClientNum);
    const player_state_t &ps = cgameGlob->predictedPlayerState;
    // The flags count only when the third-person value is exactly 1, not merely nonzero.
    if (cgameGlob->renderingThirdPerson == 1 && (static_cast<uint32_t>(ps.otherFlags) & kOtherFlagsDefaultDof))
        return true;
    // Below PM_DEAD, the automatic planes need a weapon at least partly raised and a player
    // outside a vehicle.
    if (ps.pm_type < PM_DEAD && (ps.fWeaponPosFrac == 0.0f || (ps.eFlags & EF_VEHICLE)))
        return true;
    return (static_cast<uint32_t>(ps.eFlags2) & EF2_REMOTE_CONTROL) != 0;
}

void CG_CalcAutoDof(int localClientNum, cg_dof_t *dof)
{
    if (CG_UseDefaultDof(localClientNum)) {
        SetDefaults(dof);
        return;
    }
    const CgameGlobals *cgameGlob = CG_GetRunningLocalClientGlobals(localClientNum);
    const player_state_t &ps = cgameGlob->predictedPlayerState;
    float nearD = 0.0f, farD = 0.0f;
    TargetRange(localClientNum, cgameGlob, &nearD, &farD);
    const float d = FocusDistance(cgameGlob);
    // Keeps what the view rests on out of the near blur: with near at 256 and a hit at 100, near
    // becomes 70. A hit at 20 would give -10, so the floor of 1 follows.
    if (nearD > d)
        nearD = d - 30.0f;
    if (nearD < 1.0f)
        nearD = 1.0f;
    if (d > farD)
        farD = d;
    // The far blur ramps up between farD and farEnd: 2500 gives 10000, or 3325 with the HDR
    // setting, which also turns on a far blur of 3.5.
    float farEnd = farD * 4.0f;
    float farBlur = 0.0f;
    if (CG_DvarFloat("r_dofHDR", 0.0f) > 0.0f) {
        farEnd = farD * 1.33f;
        farBlur = 3.5f;
    }
    const float f = ps.fWeaponPosFrac;
    const bool follow = ps.pm_type < PM_DEAD || (static_cast<uint32_t>(ps.eFlags2) & EF2_REMOTE_CONTROL) ||
                        (static_cast<uint32_t>(ps.linkFlags) & CG_LINKFLAGS_LINKED_VIEW);
    // While the weapon is moving up or down the planes follow its position directly, without
    // easing. At f = 0.5, with farD 2500 and farEnd 10000, farStart is 3750 and farEnd 7500. As f
    // nears 1 these values reach the targets eased to below, so the change of branch causes no
    // jump.
    if (f != 1.0f && follow) {
        dof->nearStart = f;
        dof->nearEnd = f * nearD;
        dof->farStart = (1.0f - f) * kDefaultFar + f * farD;
        dof->farEnd = (1.0f - f) * kDefaultFar + f * farEnd;
        dof->nearBlur = kNearBlur;
        dof->farBlur = f * farBlur;
        return;
    }
    const float ms = static_cast<float>(cgameGlob->frametime);
    // Limits per frame, scaled by frame time: at 16 ms the far planes move at most 128 units, the
    // near ones 16 and the blurs 0.032.
    const float planeStep = ms * 0.001f * 8000.0f;
    const float blurStep = ms * 0.001f * 2.0f;
    dof->nearStart = Approach(dof->nearStart, 1.0f, ms);
    dof->nearEnd = Approach(dof->nearEnd, nearD, ms);
    dof->farStart = Approach(dof->farStart, farD, planeStep);
    dof->farEnd = Approach(dof->farEnd, farEnd, planeStep);
    dof->nearBlur = Approach(dof->nearBlur, kNearBlur, blurStep);
    dof->farBlur = Approach(dof->farBlur, farBlur, blurStep);
}

void CG_UpdateDof(int localClientNum)
{
    CgameGlobals *cgameGlob = CG_GetRunningLocalClientGlobals(localClientNum);
    cg_dof_t &dof = cgameGlob->refdef.dof;
    dof.cleared = 0;
    if (DemoCameraTakesView()) {
        SetDefaults(&dof);
        return;
    }
    // Returns with the planes as they stand; without a snapshot there is no player state to read
    // below.
    if (CG_IsKillCamActive(localClientNum) || !cgameGlob->snap)
        return;
    const player_state_t &ps = cgameGlob->snap->ps;
    // Four zero planes mean that no script setting is in force. The blur values are not looked at,
    // so a blur without a plane has no effect of its own.
    if (ps.dofNearStart == 0.0f && ps.dofNearEnd == 0.0f && ps.dofFarStart == 0.0f && ps.dofFarEnd == 0.0f) {
        // A script's near blur below the automatic one is left behind over frames, not at once.
        CG_CalcAutoDof(localClientNum, &dof);
        return;
    }
    // Script values are taken as given, with no easing on the way in.
    dof.nearStart = ps.dofNearStart;
    dof.nearEnd = ps.dofNearEnd;
    dof.farStart = ps.dofFarStart;
    dof.farEnd = ps.dofFarEnd;
    dof.nearBlur = ps.dofNearBlur;
    dof.farBlur = ps.dofFarBlur;
}

void CG_StartWaterSheeting(int localClientNum, int duration, float value)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob)
        return;
    cg_water_sheeting_t &w = cgameGlob->refdef.waterSheeting;
    w.active = 1;
    w.radius = CG_DvarFloat("r_waterSheetingFX_radius", 0.0f);
    w.value = value;
    DvarScale2("r_waterSheetingFX_distortionScaleFactor", w.distortionScale);
    w.duration = duration;
    w.fadeStartTime = 0;
}

void CG_StopWaterSheeting(int localClientNum, int fadeTime)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob)
        return;
    cg_water_sheeting_t &w = cgameGlob->refdef.waterSheeting;
    if (fadeTime <= 0) {
        w.active = 0;
        w.duration = 0;
        w.radius = 0.0f;
        return;
    }
    // Only the first stop sets the fade's length and start; later ones leave the running fade
    // alone. Zero marks that no fade has begun.
    if (w.fadeStartTime == 0) {
        w.duration = fadeTime;
        w.fadeStartTime = cgameGlob->time;
    }
}

void CG_UpdateWaterSheeting(CgameGlobals *cgameGlob)
{
    cg_water_sheeting_t &w = cgameGlob->refdef.waterSheeting;
    if (!cgameGlob->snap || !w.active)
        return;
    if (cgameGlob->renderingThirdPerson) {
        w.active = 0;
        return;
    }
    // A duration of zero or less has no time limit: the effect stays until it is stopped or the
    // view goes to third person.
    if (w.duration <= 0)
        return;
    w.lastUpdateTime = cgameGlob->time;
    if (cgameGlob->time - w.fadeStartTime > w.duration)
        w.active = 0;
}

void CG_SetBurningFx(int localClientNum, bool on)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob)
        return;
    if (on)
        StartDistortion(&cgameGlob->refdef.burning);
    else
        StopDistortion(&cgameGlob->refdef.burning, cgameGlob->time);
}

void CG_SetElectrifiedFx(int localClientNum, bool on)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob)
        return;
    if (on)
        StartDistortion(&cgameGlob->refdef.electrified);
    else
        StopDistortion(&cgameGlob->refdef.electrified, cgameGlob->time);
}

void CG_UpdateBurningFx(CgameGlobals *cgameGlob)
{
    UpdateDistortion(&cgameGlob->refdef.burning, cgameGlob->time);
}

void CG_UpdateElectrifiedFx(CgameGlobals *cgameGlob)
{
    UpdateDistortion(&cgameGlob->refdef.electrified, cgameGlob->time);
}

void CG_UpdatePoisonFx(CgameGlobals *cgameGlob)
{
    cg_poison_fx_t &poison = cgameGlob->refdef.poison;
    const player_state_t &ps = cgameGlob->predictedPlayerState;
    poison.target = PoisonApplies(cgameGlob) ? 1.0f : 0.0f;
    // Both values are zeroed so that the effect vanishes at once; clearing the target alone would
    // let it fade out over the following frames.
    if ((static_cast<uint32_t>(ps.eFlags2) & EF2_REMOTE_CONTROL) ||
        (static_cast<uint32_t>(ps.linkFlags) & CG_LINKFLAGS_LINKED_VIEW) || DemoCameraTakesView()) {
        poison.target = 0.0f;
        poison.current = 0.0f;
    }
    // A full change between 0 and 1 takes 1.5 seconds, about 0.011 per 16 ms frame; the limits
    // below stop it at the target.
    const float step = static_cast<float>(cgameGlob->frametime) * 0.001f / 1.5f;
    if (poison.current < poison.target)
        poison.current = std::fmin(poison.current + step, poison.target);
    else if (poison.current > poison.target)
        poison.current = std::fmax(poison.current - step, poison.target);
}

void CG_CopyFilterPassesToRefdef(CgameGlobals *cgameGlob)
{
    const CScrFilterState &filters = cgameGlob->scriptFilters;
    cg_refdef_t &refdef = cgameGlob->refdef;
    for (int f = 0; f < CSCR_FILTERS; ++f) {
        refdef.filterFlags[f] = filters.flags[f];
        for (int p = 0; p < CSCR_FILTER_PASSES; ++p) {
            const CScrFilterPass &from = filters.passes[f][p];
            CScrFilterPass &to = refdef.filterPasses[f][p];
            // The enabled flag is copied even for a pass that is off, as that is what switches it
            // off in the refdef. Its other fields then keep older values and mean nothing until it
            // is enabled again.
            to.enabled = from.enabled;
            if (!from.enabled)
                continue;
            to.material = from.material;
            to.quads = from.quads;
            for (int c = 0; c < CSCR_FILTER_CONSTANTS; ++c)
                to.constants[c] = from.constants[c];
        }
    }
}
