/*
 * Places the local player's view weapon each frame and passes the result to CG_AddViewWeaponModel.
 * CG_AddViewWeapon drives it: it sets the view-weapon matrix to the camera, fills a working state
 * from what the last frame kept, lets BG_UpdateWeaponView compute a local offset and angles, turns
 * these into a world placement and stores the state for the next frame. The placement step reads
 * the matrix as the camera's, so the gun's own axes may replace it only afterwards.
 * CG_RegisterWeaponDvars has to run first for the gun position settings to take effect.
 */
#include "cgame/cg_weapons.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "bgame/bg_player_state.h"
#include "bgame/bg_shellshock.h"
#include "bgame/bg_weapon_attachments.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapon_state.h"
#include "bgame/bg_weapon_view.h"
#include "bgame/bg_weapons.h"
#include "cgame/cg_weapon_minigun.h"
#include "cgame/cg_weapon_sounds.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_view_model.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "universal/assertive.h"
#include "universal/com_matrix.h"
#include "universal/com_quat.h"
#include "universal/com_vector.h"
#include "cgame/cg_weapon_switch.h"

// These pointers are null until CG_RegisterWeaponDvars fills them. The gun position is therefore
// read with CG_DvarFloatOr and a fallback of 0.
const dvar_t *cg_gun_x;
const dvar_t *cg_gun_y;
const dvar_t *cg_gun_z;
const dvar_t *cg_cullBullets;
const dvar_t *cg_minCullBulletDist;
const dvar_t *cg_cullBulletAngle;
const dvar_t *cg_weaponSimulateFireAnims;
const dvar_t *vehicleMouseExtraTurnSpeed;

namespace {

constexpr uint32_t kCheat = 0x80;
constexpr uint32_t kWeaponDvarFlags = 0x20000;
// The rangefinder attachment: the landing dip fades to a little while aiming.
constexpr int kAttachmentRangefinder = 19;
constexpr int kNoShellshockFadeMs = 3000;

// One float dvar to register. A null out registers the setting without keeping a pointer to it.
struct GunFloatRow {
    const char *name;
    const char *description;
    const dvar_t **out;
};

// The gun position and movement settings; only the position is read.
const GunFloatRow kGunFloats[] = {
    {"cg_gun_x", "x position of the viewmodel", &cg_gun_x},
    {"cg_gun_y", "y position of the viewmodel", &cg_gun_y},
    {"cg_gun_z", "z position of the viewmodel", &cg_gun_z},
    {"cg_gun_move_f", "Weapon movement forward due to player movement", nullptr},
    {"cg_gun_move_r", "Weapon movement right due to player movement", nullptr},
    {"cg_gun_move_u", "Weapon movement up due to player movement", nullptr},
    {"cg_gun_ofs_f", "Forward weapon offset when prone/ducked", nullptr},
    {"cg_gun_ofs_r", "Right weapon offset when prone/ducked", nullptr},
    {"cg_gun_ofs_u", "Up weapon offset when prone/ducked", nullptr},
    {"cg_gun_rot_p", "Pitch gun rotation with movement", nullptr},
    {"cg_gun_rot_y", "Yaw gun rotation with movement", nullptr},
    {"cg_gun_rot_r", "Gun roll rotation with movement", nullptr},
    {"cg_gun_move_rate", "The base weapon movement rate", nullptr},
    {"cg_gun_move_minspeed", "The minimum weapon movement rate", nullptr},
    {"cg_gun_rot_rate", "The base weapon rotation rate", nullptr},
    {"cg_gun_rot_minspeed", "The minimum weapon rotation speed", nullptr},
};

// The latest placement of each local client. A frame without a view-model weapon returns before
// writing it, so the entry then still holds the previous placement.
cg_weapon_placement_t s_viewWeaponPlacement[MAX_LOCAL_CLIENTS];

// The gun's field-of-view compensation, 0 at or below the no-compensation angle, 1 from the
// maximum on; a maximum at or below the no-compensation angle compensates from that angle on.
float FovCompensation(float fov)
{
    const float noComp = CG_DvarFloatOr(cg_fov_default_nocomp, 0.0f);
    const float compMax = CG_DvarFloatOr(cg_fov_comp_max, 0.0f);
    const float range = compMax - noComp;
    // The negated comparison also catches a range that is not a number, and it keeps the division
    // below from dividing by zero.
    if (!(range > 0.0f))
        return fov > noComp ? 1.0f : 0.0f;
    // With a no-compensation angle of 65 and a maximum of 85, a field of view of 75 gives 10 / 20
    // = 0.5.
    const float t = (fov - noComp) / range;
    if (!(t > 0.0f))
        return 0.0f;
    return t < 1.0f ? t : 1.0f;
}

void AddLandingDip(const CgameGlobals *cgameGlob, vec3_t origin)
{
    const player_state_t &ps = cgameGlob->predictedPlayerState;
    const float frac = ps.fWeaponPosFrac;
    float k = 0.25f;
    // Blends by the aim fraction: 0.25 from the hip, 0.02 fully aimed, and halfway 0.125 + 0.01 =
    // 0.135.
    if (frac > 0.0f && BG_WeaponHasAttachment(ps.weapon, kAttachmentRangefinder))
        k = (1.0f - frac) * 0.25f + frac * 0.02f;
    const int d = cgameGlob->time - cgameGlob->landTime;
    if (d < 0)
        return;
    // The dip grows for 150 ms and fades over the next 300, and both formulas meet at full
    // strength at 150. With a landChange of -8 and k of 0.25 the offset is -1 at 75 ms, -2 at 150
    // ms, -1 again at 300 ms and gone from 450 ms on.
    if (d < 150)
        origin[2] += cgameGlob->landChange * k * static_cast<float>(d) / 150.0f;
    else if (d < 450)
        origin[2] += cgameGlob->landChange * k * static_cast<float>(450 - d) / 300.0f;
}

void AddGunOffsets(const CgameGlobals *cgameGlob, vec3_t origin)
{
    // The compensation fades out as the player aims and is 0 at full aim, where only cg_gun_x,
    // cg_gun_y and cg_gun_z still move the gun.
    const float c = (1.0f - cgameGlob->predictedPlayerState.fWeaponPosFrac) *
                    FovCompensation(CG_DvarFloat("cg_fov", 65.0f));
    const float x = CG_DvarFloatOr(cg_gun_x, 0.0f) + CG_DvarFloatOr(cg_gun_fovcomp_x, 0.0f) * c;
    const float y = CG_DvarFloatOr(cg_gun_y, 0.0f) + CG_DvarFloatOr(cg_gun_fovcomp_y, 0.0f) * c;
    const float z = CG_DvarFloatOr(cg_gun_z, 0.0f) + CG_DvarFloatOr(cg_gun_fovcomp_z, 0.0f) * c;
    // The axes are still the camera's at this point, so the offsets move the gun relative to the
    // view and not along its own turned barrel.
    Vec3Mad(origin, x, cgameGlob->viewWeaponAxis[0], origin);
    Vec3Mad(origin, y, cgameGlob->viewWeaponAxis[1], origin);
    Vec3Mad(origin, z, cgameGlob->viewWeaponAxis[2], origin);
}

bool GunFollowsSights(const player_state_t &ps)
{
    // Any aim fraction above the hip counts, not just full aim. A weapon with an overlay reticle
    // is left out, so its gun angles stay those of the view.
    return BG_GetWeaponIndex(ps.weapon) && BG_WeaponCanAimDownSight(ps.weapon) && ps.fWeaponPosFrac != 0.0f &&
           !BG_GetAdsOverlayReticle(BG_GetViewmodelWeapon(&ps));
}

bool HasViewModelWeapon(const player_state_t &ps)
{
    return BG_IsKnownWeapon(BG_GetViewmodelWeapon(&ps));
}

} // namespace

void CG_RegisterWeaponDvars()
{
    CG_RegisterWeaponSwitchDvars();
    for (const GunFloatRow &row : kGunFloats) {
        const dvar_t *dvar = Dvar_RegisterFloat(row.name, 0.0f, -FLT_MAX, FLT_MAX, kCheat, row.description);
        if (row.out)
            *row.out = dvar;
    }
    cg_cullBullets = Dvar_RegisterBool(
        "cg_cullBullets", true, kCheat,
        "Whether to cull bullet fire prediction if trajectory doesn't pass your view or anywhere near you");
    cg_minCullBulletDist = Dvar_RegisterFloat("cg_minCullBulletDist", 128.0f, 0.0f, FLT_MAX, kCheat,
                                              "Don't cull bullet trajectories that are within this distance to you.");
    cg_cullBulletAngle = Dvar_RegisterFloat("cg_cullBulletAngle", 50.0f, 0.0f, 90.0f, kCheat,
                                            "Cull bullet trajectories that don't fall within this fov");
    cg_weaponSimulateFireAnims = Dvar_RegisterBool("cg_weaponSimulateFireAnims", true, kWeaponDvarFlags, "");
    vehicleMouseExtraTurnSpeed =
        Dvar_RegisterFloat("vehicleMouseExtraTurnSpeed", 50.0f, 0.0f, 180.0f, kWeaponDvarFlags,
                           "Increase assist for turn angle for nitrous vehicles when not using a gamepad.");
    CG_RegisterAirburstDvars();
}

void CG_TrackAdsTransition(const player_state_t *ps, CgameGlobals *cgameGlob)
{
    ASSERT(ps && cgameGlob);
    if (!BG_WeaponCanAimDownSight(BG_GetViewmodelWeapon(ps)))
        return;
    // The flag changes only at the two exact ends and holds its value between them. Raising the
    // weapon from the hip keeps it at 1 through 0.3 and 0.9 until 1.0 clears it; lowering it keeps
    // 0 until the fraction is back at 0.0. A transition reversed midway does not change it.
    if (ps->fWeaponPosFrac == 1.0f)
        cgameGlob->aimingIn = 0;
    else if (ps->fWeaponPosFrac == 0.0f)
        cgameGlob->aimingIn = 1;
    cgameGlob->adsFracCopy = ps->fWeaponPosFrac;
}

// Builds the working state for one frame from the predicted player, the frame's damage and shock
// values, and the motion kept from the last frame. It is not a pure read: it clears the reset flag
// and may advance the idle clock, so a second call in a frame would give a different state.
void CG_FillWeaponViewState(weaponViewState_t *ws, CgameGlobals *cgameGlob)
{
    ASSERT(ws && cgameGlob);
    player_state_t *ps = &cgameGlob->predictedPlayerState;
    const weaponViewState_t &kept = cgameGlob->weaponView;
    // Clearing the whole structure first gives every field not assigned below a value of 0.
    std::memset(ws, 0, sizeof(*ws));
    ws->ps = ps;
    ws->xyspeed = cgameGlob->xyspeed;
    ws->isServer = 0;
    Vec3Copy(kept.lastViewAngles, ws->lastViewAngles);
    // A reset runs one long step of a full second and takes the current view as the last one, so
    // the jump to a new view is not seen as a turn. Clearing the flag limits this to a single
    // frame.
    if (cgameGlob->weaponViewReset) {
        ws->frametime = 1.0f;
        Vec3Copy(ps->viewangles, ws->lastViewAngles);
        cgameGlob->weaponViewReset = 0;
    } else {
        ws->frametime = static_cast<float>(cgameGlob->frametime) * 0.001f;
    }
    ws->damagePitch = cgameGlob->v_dmg_pitch;
    ws->damageRoll = cgameGlob->v_dmg_roll;
    const cg_shellshock_t &shock = cgameGlob->shellshock;
    ws->shellshockTime = shock.startTime;
    ws->shellshockDuration = shock.duration;
    // Without shock parameters there is no fade time to read, so a fixed 3000 ms is used.
    ws->shellshockFadeTime = shock.parms ? shock.parms->view.fadeTime : kNoShellshockFadeMs;
    ws->time = cgameGlob->time - ps->deltaTime;
    // Zero means no damage and has to stay zero; taking deltaTime off would turn it into a false
    // time. A real time is shifted by the same amount as ws->time, so the difference between the
    // two is unchanged.
    ws->damageTime = cgameGlob->damageTime ? cgameGlob->damageTime - ps->deltaTime : 0;
    ws->idleStanceFactor = kept.idleStanceFactor;
    Vec3Copy(kept.targetAngles, ws->targetAngles);
    Vec3Copy(kept.targetOrigin, ws->targetOrigin);
    Vec3Copy(kept.gunKickAngles, ws->gunKickAngles);
    Vec3Copy(kept.gunKickVelocities, ws->gunKickVelocities);
    Vec3Copy(kept.swayAngles, ws->swayAngles);
    Vec3Copy(kept.swayOffset, ws->swayOffset);
    // The idle time advances only at the hip and stands still during any aiming. The clock is kept
    // apart from the player state because the cast to a whole number drops the fraction, which
    // would otherwise be lost every frame. The step uses the real frame time even on a reset
    // frame.
    if (ps->fWeaponPosFrac == 0.0f) {
        BG_AdvanceWeaponIdleTime(ps, static_cast<float>(cgameGlob->frametime) * 0.001f, &cgameGlob->weaponIdleClock);
        ps->weaponIdleTime = static_cast<int32_t>(cgameGlob->weaponIdleClock);
    }
}

// The counterpart of CG_FillWeaponViewState: it saves only the values that carry over between
// frames. A new value that must persist has to be copied in both functions, or it starts from 0
// each frame.
void CG_StoreWeaponViewState(CgameGlobals *cgameGlob, const weaponViewState_t *ws)
{
    ASSERT(ws && cgameGlob);
    weaponViewState_t &kept = cgameGlob->weaponView;
    kept.idleStanceFactor = ws->idleStanceFactor;
    Vec3Copy(ws->targetAngles, kept.targetAngles);
    Vec3Copy(ws->targetOrigin, kept.targetOrigin);
    Vec3Copy(ws->gunKickAngles, kept.gunKickAngles);
    Vec3Copy(ws->gunKickVelocities, kept.gunKickVelocities);
    Vec3Copy(ws->swayAngles, kept.swayAngles);
    Vec3Copy(ws->swayOffset, kept.swayOffset);
    Vec3Copy(ws->lastViewAngles, kept.lastViewAngles);
}

// On entry placement->origin is an offset along the view's axes, and on return it is a world
// position. The angles are also in and out: they come in relative to the view and are rewritten as
// world angles when the gun follows its sights.
void CG_CalculateViewWeaponPlacement(cg_weapon_placement_t *placement, CgameGlobals *cgameGlob, vec3_t angles)
{
    ASSERT(placement && cgameGlob && angles);
    const player_state_t &ps = cgameGlob->predictedPlayerState;
    vec3_t local;
    // The offset is saved first because the next line overwrites the field that holds it.
    Vec3Copy(placement->origin, local);
    Vec3Copy(cgameGlob->viewWeaponOrigin, placement->origin);
    for (int i = 0; i < 3; ++i)
        Vec3Mad(placement->origin, local[i], cgameGlob->viewWeaponAxis[i], placement->origin);
    AddLandingDip(cgameGlob, placement->origin);
    AddGunOffsets(cgameGlob, placement->origin);

    Vec3Copy(cgameGlob->refdefViewAngles, cgameGlob->gunBaseAngles);
    vec3_t offsetAxis[3];
    vec3_t baseAxis[3];
    vec3_t axis[3];
    AnglesToAxis(angles, offsetAxis);
    AnglesToAxis(cgameGlob->gunBaseAngles, baseAxis);
    // The weapon's own turn comes first in the product, so sway and kick are applied in the view's
    // frame. With zero angles the gun has exactly the view's orientation.
    AxisMultiply(offsetAxis, baseAxis, axis);
    AxisToQuat(axis, placement->quat);
    if (GunFollowsSights(ps)) {
        QuatToAngles(placement->quat, angles);
        // While sighted, the pitch and yaw come from the gun's final orientation, so they include
        // its movement. Normalizing puts them in the 0 to 360 range: -10 becomes 350.
        cgameGlob->gunPitch = AngleNormalize360(angles[0]);
        cgameGlob->gunYaw = AngleNormalize360(angles[1]);
    } else {
        cgameGlob->gunPitch = cgameGlob->gunBaseAngles[0];
        cgameGlob->gunYaw = cgameGlob->gunBaseAngles[1];
    }
    placement->scale = 1.0f;
}

void CG_AddViewWeapon(int localClientNum)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    ASSERT(cgameGlob);
    player_state_t *ps = &cgameGlob->predictedPlayerState;
    // The held breath runs every frame, so that its release and its duck end even while the view
    // weapon is hidden.
    CG_UpdateHoldBreath(localClientNum);
    // The view-weapon matrix starts as the frame's view.
    for (int i = 0; i < 3; ++i)
        Vec3Copy(cgameGlob->refdef.viewaxis[i], cgameGlob->viewWeaponAxis[i]);
    Vec3Copy(cgameGlob->refdef.vieworg, cgameGlob->viewWeaponOrigin);
    // The view-model depth of field is this frame's: none unless a view weapon or the script sets it.
    cg_dof_t &dof = cgameGlob->refdef.dof;
    dof.viewModelStart = dof.viewModelEnd = 0.0f;
    // With no weapon to place, the gun's pitch and yaw follow the view, so readers do not keep the
    // last weapon's angles. The script's depth of field is applied only if the view weapon is not
    // hidden.
    if (!HasViewModelWeapon(*ps)) {
        cgameGlob->gunPitch = cgameGlob->refdefViewAngles[0];
        cgameGlob->gunYaw = cgameGlob->refdefViewAngles[1];
        if (!CG_IsViewWeaponHidden(cgameGlob)) {
            dof.viewModelStart = ps->dofViewmodelStart;
            dof.viewModelEnd = ps->dofViewmodelEnd;
        }
        return;
    }
    CG_TrackAdsTransition(ps, cgameGlob);
    weaponViewState_t ws;
    CG_FillWeaponViewState(&ws, cgameGlob);
    cg_weapon_placement_t placement{};
    vec3_t angles;
    BG_UpdateWeaponView(&ws, placement.origin, angles);
    // This has to run before the matrix and origin are replaced below, because it still reads them
    // as the camera's.
    CG_CalculateViewWeaponPlacement(&placement, cgameGlob, angles);
    CG_StoreWeaponViewState(cgameGlob, &ws);
    // From here on the view-weapon matrix describes the gun itself, for whatever reads it later in
    // the frame.
    QuatToAxis(placement.quat, cgameGlob->viewWeaponAxis);
    Vec3Copy(placement.origin, cgameGlob->viewWeaponOrigin);
    s_viewWeaponPlacement[localClientNum] = placement;
    CG_AddViewWeaponModel(localClientNum, &placement);
}

const cg_weapon_placement_t *CG_GetViewWeaponPlacement(int localClientNum)
{
    ASSERT(localClientNum >= 0 && localClientNum < MAX_LOCAL_CLIENTS);
    // The pointer refers to static storage: it stays valid, but the next placement for this client
    // changes what it shows, so copy it to keep one frame's value.
    return &s_viewWeaponPlacement[localClientNum];
}
