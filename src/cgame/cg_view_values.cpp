/*
 * Works out where the local player's view is and which way it faces, once for the main view and
 * once for the extra camera, and writes both into the same refdef. The main path resets the
 * frame's values, picks the camera type and leaves early for cubemap shots, frozen players and
 * killcams. Otherwise it builds origin and angles in steps that each change what the step before
 * left, then turns the angles into axes and applies the third-person and locked cameras. Kick,
 * last-stand sway, step smoothing and prediction error live in the client's globals between
 * frames. The viewport is computed separately, from fractions of the screen, and copied in for
 * each main view.
 */
#include "demo/demo_camera.h"
#include "demo/demo.h"
#include "qcommon/com_sessionmode.h"
#include "cgame/cg_view_values.h"

#include "bgame/bg_entity_state.h"
#include "cgame/cg_camera_extra.h"
#include "cgame/cg_camera_thirdperson.h"
#include "cgame/cg_camera_vehicle.h"
#include "cgame/cg_view_turret.h"
#include "cgame/cg_shellshock.h"

#include <cmath>

#include "bgame/bg_pmove.h"
#include "bgame/bg_weapon_aim.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapon_view.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_camera.h"
#include "cgame/cg_camera_shake.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_fov.h"
#include "cgame/cg_killcam.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_missile_camera.h"
#include "cgame/cg_weapon_queries.h"
#include "client/cl_cgame.h"
#include "demo/demo_play.h"
#include "universal/assertive.h"
#include "universal/com_gameutils.h"
#include "universal/com_matrix.h"
#include "universal/com_random.h"
#include "universal/com_vector.h"
#include "universal/memtrack.h"
#include "cgame/cg_visionsets.h"
#include "cgame_mp/cg_screen_effects_mp.h"
#include "gfx_d3d/r_view.h"
#include "ui/ui_menus.h"

namespace {

// Longest slice of time the kick is advanced by at once, which keeps its motion much the same at
// different frame rates.
constexpr int kKickStepMsec = 5;
constexpr float kKickAngleMax = 10.0f;
// The centring used while the player holds no weapon, in the same unit as the weapons' own speeds.
constexpr float kNoWeaponKickCentering = 2400.0f;
constexpr int kFireTypeCharge = 8;
constexpr int kWeaponFiring = 6;
constexpr int kWeaponFiringAlt = 40;
constexpr float kLandDipRise = 150.0f;
constexpr float kLandDipFall = 300.0f;
constexpr float kViewFloor = 8.0f;
constexpr float kVehicleViewHeight = 20.0f;
constexpr int kThirdPersonLocked = 2;

// By display mode, active client count and active client: one local client, one display mode.
ClientViewParams clientViewParamsArray[1][1][1] = {{{{0.0f, 0.0f, 1.0f, 1.0f, 0}}}};
// Becomes true once the viewports are computed and false again on a reset.
bool s_viewportsSet;

// The locked third-person camera, kept by every frame not in locked mode.
vec3_t s_lockedCameraAngles;
// Stays at the world origin, with zero angles, until a frame that is not locked has stored a
// camera.
vec3_t s_lockedCameraOrigin;

// One row for each shot, looking along +X, -X, +Y, -Y, +Z and -Z. Each row holds the forward, left
// and up axes in the order viewaxis expects.
const vec3_t kCubemapAxes[6][3] = {
    {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},  {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}, {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}},
    {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}},  {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
};

bool Firing(int weaponState)
{
    return weaponState == kWeaponFiring || weaponState == kWeaponFiringAlt;
}

// How fast the kick of the view-model weapon centres, degrees per second squared.
float KickCentering(const CgameGlobals *cgameGlob)
{
    const player_state_t &ps = cgameGlob->predictedPlayerState;
    const Weapon weapon = CG_GetPlayerViewWeapon(&ps, cgameGlob->localClientNum);
    if (!weapon.weaponData)
        return kNoWeaponKickCentering;
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    const WeaponVariantDef *variant = BG_GetWeaponVariantDef(weapon);
    const bool chargeShot = BG_GetWeaponFireType(weapon) == kFireTypeCharge;
    // More than halfway into aiming, the sight's speed applies and stance scales it. From the hip,
    // stance plays no part.
    if (ps.fWeaponPosFrac > 0.5f) {
        float speed = chargeShot ? BG_ChargeShotCenterSpeed(&ps, weapon) : BG_GetAdsViewKickCenterSpeed(weapon);
        const int stance = PM_GetEffectiveStance(&ps);
        if (stance == PM_EFF_STANCE_PRONE)
            speed *= def->adsViewKickCenterProneScale;
        else if (stance == PM_EFF_STANCE_DUCKED)
            speed *= def->adsViewKickCenterDuckedScale;
        return speed;
    }
    if (BG_IsDualWieldWeapon(weapon)) {
        const Weapon left = BG_GetDualWieldWeapon(weapon);
        // A missing left weapon counts as zero speed, so the sum below is still valid.
        const float leftSpeed = left.weaponData ? BG_GetWeaponVariantDef(left)->hipViewKickCenterSpeed : 0.0f;
        const float rightSpeed = variant->hipViewKickCenterSpeed;
        const bool leftFires = Firing(ps.weaponstateLeft);
        const bool rightFires = Firing(ps.weaponstate);
        if (leftFires && rightFires)
            return leftSpeed + rightSpeed;
        // With neither hand firing, the right weapon's speed is used.
        return leftFires ? leftSpeed : rightSpeed;
    }
    if (chargeShot)
        return BG_ChargeShotCenterSpeed(&ps, weapon);
    return variant->adsViewKickCenterSpeed;
}

// Advances one angle of the kick by one slice: centring changes the velocity first, then the new
// velocity moves the angle. Both values are zeroed together when the angle gets back to zero,
// which makes the early return below the resting state.
void StepKickComponent(float *angle, float *velocity, float centering, int msec)
{
    if (*velocity == 0.0f && *angle == 0.0f)
        return;
    const float seconds = static_cast<float>(msec) * 0.001f;
    if (*velocity != 0.0f || *angle == 0.0f) {
        // The pull is against the angle's sign. An angle of exactly zero is pulled in the positive
        // direction.
        const float a = (*angle > 0.0f ? -1.0f : 1.0f) * centering;
        *velocity += seconds * a;
    }
    float s = seconds * *velocity;
    // Movement away from zero is taken whole, movement back toward it at 0.06 of its length, so
    // the view jumps quickly and returns slowly. With angle 1, velocity -100, centring 2400 and 5
    // msec, the velocity becomes -112, the step -0.56 shrinks to -0.0336 and the angle ends at
    // 0.9664.
    if (*angle * s < 0.0f)
        s *= 0.06f;
    // The product is negative only if the step changes the angle's sign. An angle of zero passes,
    // so a new kick can leave zero in either direction.
    if ((*angle + s) * *angle >= 0.0f) {
        *angle += s;
        if (*angle == 0.0f)
            *velocity = 0.0f;
        // At the limit the velocity is dropped too, or it would go on pushing against the clamp.
        if (*angle > kKickAngleMax || *angle < -kKickAngleMax) {
            *angle = *angle > 0.0f ? kKickAngleMax : -kKickAngleMax;
            *velocity = 0.0f;
        }
        return;
    }
    // The step crosses zero: the kick is over.
    *angle = 0.0f;
    *velocity = 0.0f;
}

// Sets up one face of a cubemap, seen from the player's eye. The image is two pixels larger than
// the face, and the field of view widens with it, so the inner size by size pixels still cover
// exactly 90 degrees. A size of 128 gives 130 pixels and a half-angle tangent of 130/128, or
// 1.015625.
void CubemapView(CgameGlobals *cgameGlob)
{
    const int shot = cgameGlob->cubemapShot;
    const int size = cgameGlob->cubemapSize;
    cg_refdef_t &refdef = cgameGlob->refdef;
    refdef.x = refdef.y = 0;
    refdef.width = refdef.height = size + 2;
    // Shots are numbered from 1 to 6. Any other number, or a size that would divide by zero,
    // leaves just the image size set.
    if (shot < 1 || shot > 6 || size <= 0)
        return;
    refdef.tanHalfFovX = refdef.tanHalfFovY = static_cast<float>(size + 2) / static_cast<float>(size);
    const player_state_t &ps = cgameGlob->predictedPlayerState;
    Vec3Copy(ps.origin, refdef.vieworg);
    refdef.vieworg[2] += ps.viewHeightCurrent;
    for (int i = 0; i < 3; ++i)
        Vec3Copy(kCubemapAxes[shot - 1][i], refdef.viewaxis[i]);
}

// Gives the refdef its starting values for the frame. It must run before the camera steps, since
// some of them override what is set here, such as noCullLodOut. The skinned detail scale is
// computed from its own previous value, so the refdef has to survive from frame to frame.
void ResetFrameValues(int localClientNum, CgameGlobals *cgameGlob)
{
    cg_refdef_t &refdef = cgameGlob->refdef;
    refdef.scriptProjection = 0.0f;
    refdef.useScissorViewport = 0;
    refdef.time = cgameGlob->time;
    refdef.localClientNum = localClientNum;
    refdef.scaleFactors[0] = refdef.scaleFactors[1] = 1.0f;
    refdef.noCullLodOut = CG_DvarBool("cg_forceNoCullLodOut", false);
    // Skinned models lose detail while the renderer's skinned vertex cache runs full.
    refdef.skinnedLodScale = CG_DvarBool("cg_EnableAdaptiveSkinLodScale", true)
                                 ? R_GetSkinnedCacheOverflowLodScale(localClientNum, refdef.skinnedLodScale)
                                 : 1.0f;
    // The menus the client game draws and the HUD's blur share one display context here, so
    // the context's radius counts once.
    const float menus = std::fabs(UI_GetContext(localClientNum)->blurRadiusOut);
    const float hud = CG_GetScreenBlur(localClientNum);
    // The two blurs add as squares: radii of 3 and 4 give 5, not 7.
    const float radius = std::sqrt(menus * menus + hud * hud);
    // A radius that is infinite or not a number turns the blur off instead of reaching the
    // renderer.
    refdef.blurRadius = std::isfinite(radius) ? radius : 0.0f;
}

void CopyViewport(CgameGlobals *cgameGlob, const CgameStatic *cgs)
{
    cg_refdef_t &refdef = cgameGlob->refdef;
    refdef.x = cgs->viewX;
    refdef.y = cgs->viewY;
    refdef.width = cgs->viewWidth;
    refdef.height = cgs->viewHeight;
    for (int i = 0; i < 4; ++i)
        refdef.viewRect[i] = cgs->viewRect[i];
    refdef.secondaryView = 0;
}

// Spreads a sudden change of height, as on a stair, over a short time. The origin already has the
// new height, so the part of the step not yet shown is taken off again. With a step of 8 and a
// smoothing time of 100 msec, the view is 6 units lower after 25 msec and level with the origin
// after 100.
void SmoothStepHeight(CgameGlobals *cgameGlob)
{
    const int pmType = cgameGlob->nextSnap->ps.pm_type;
    if (cgameGlob->noStepSmoothing || cgameGlob->renderingThirdPerson ||
        !(pmType == PM_NORMAL || pmType == PM_NOCLIP || pmType == PM_UFO))
        return;
    if (cgameGlob->stepOffset == 0.0f || cgameGlob->time < cgameGlob->stepTime)
        return;
    // The dvar is in seconds. Zero or less makes the fraction 1, which shows the whole step at
    // once.
    const int T = static_cast<int>(CG_DvarFloat("cg_viewZSmoothingTime", 0.1f) * 1000.0f);
    float f = T > 0 ? static_cast<float>(cgameGlob->time - cgameGlob->stepTime) / static_cast<float>(T) : 1.0f;
    f = f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
    cgameGlob->refdef.vieworg[2] -= (1.0f - f) * cgameGlob->stepOffset;
}

// A player linked to what he rides looks relative to it.
void TurnIntoLinkFrame(CgameGlobals *cgameGlob)
{
    const player_state_t &ps = cgameGlob->predictedPlayerState;
    const bool linked = ps.pm_type == PM_NORMAL_LINKED || ps.pm_type == PM_DEAD_LINKED ||
                        (static_cast<uint32_t>(ps.linkFlags) & CG_LINKFLAGS_LINKED_VIEW);
    // Players in vehicles and on turrets are left out even when linked, so their angles are not
    // turned by the link here.
    if (!linked || (ps.eFlags & (EF_VEHICLE | EF_TURRET)))
        return;
    vec3_t view[3], link[3], turned[3];
    AnglesToAxis(cgameGlob->refdefViewAngles, view);
    AnglesToAxis(ps.linkAngles, link);
    // The view axes are expressed in the link's frame, so the order of the factors matters:
    // swapped, the link would turn inside the view instead of carrying it.
    AxisMultiply(view, link, turned);
    AxisToAngles(turned, cgameGlob->refdefViewAngles);
}

// Hides a correction of the predicted position by adding the old error back and letting it fade
// evenly. With a decay of 100, a quarter of the way through, at 25 msec, 0.75 of the error is
// still added.
void DecayPredictedError(CgameGlobals *cgameGlob)
{
    const float decay = CG_DvarFloat("cg_errorDecay", 100.0f);
    if (decay > 0.0f) {
        const float f = (decay - static_cast<float>(cgameGlob->time - cgameGlob->predictedErrorTime)) / decay;
        if (f > 0.0f && f < 1.0f) {
            for (int i = 0; i < 3; ++i)
                cgameGlob->refdef.vieworg[i] += cgameGlob->predictedError[i] * f;
            return;
        }
    }
    // Marks the error as finished. A decay of zero or less comes here directly and turns the
    // smoothing off.
    cgameGlob->predictedErrorTime = 0;
}

void OffsetByCameraType(CgameGlobals *cgameGlob, int cameraType)
{
    switch (cameraType) {
    case CG_CAMERA_VEHICLE_DRIVER:
    case CG_CAMERA_VEHICLE_CHASE:
        CG_OffsetVehicleDriverView(cgameGlob->localClientNum, cameraType);
        break;
    case CG_CAMERA_VEHICLE_GUNNER:
        cgameGlob->refdef.noCullLodOut = CG_DvarBool("cg_enableHelicopterNoCullLodOut", true);
        CG_CalcVehicleGunnerView(cgameGlob->localClientNum, cgameGlob);
        break;
    case CG_CAMERA_EDITOR:
        CG_ApplyEditorCamera(cgameGlob->localClientNum);
        break;
    case CG_CAMERA_TURRET:
        CG_OffsetTurretView(cgameGlob->localClientNum);
        break;
    case CG_CAMERA_NORMAL:
    case CG_CAMERA_LINKED:
    case CG_CAMERA_EXTRA_SCRIPTED:
        // In third person the origin stays unoffset here, and CG_OffsetThirdPersonView moves the
        // camera later in the frame.
        if (cgameGlob->renderingThirdPerson != 1)
            CG_OffsetFirstPersonView(cgameGlob);
        break;
    default:
        // Turret, vehicle and missile cameras place the view themselves.
        break;
    }
}

// The cameras that place the view themselves take no third-person camera.
bool ThirdPersonCameraType(int cameraType)
{
    // Normal, linked and turret cameras reach the default and may take the third-person camera. A
    // new camera type does too, unless it is listed here.
    switch (cameraType) {
    case CG_CAMERA_VEHICLE_DRIVER:
    case CG_CAMERA_VEHICLE_CHASE:
    case CG_CAMERA_VEHICLE_GUNNER:
    case CG_CAMERA_MISSILE:
    case CG_CAMERA_EXTRA_DOLLY:
    case CG_CAMERA_EXTRA_SCRIPTED:
    case CG_CAMERA_EDITOR:
        return false;
    default:
        return true;
    }
}

// Both conditions are needed: third person must be on, by dvar or by script, and the mode must be
// the locked one.
bool ThirdPersonLocked(const CgameGlobals *cgameGlob)
{
    const bool thirdPerson = CG_DvarInt("cg_thirdPerson", 0) != 0 || cgameGlob->thirdPersonByScript;
    return thirdPerson && CG_DvarInt("cg_thirdPersonMode", 1) == kThirdPersonLocked;
}

// Freezes the camera while locked mode is on. Each unlocked frame stores its finished view, so
// locking holds the view of the last unlocked frame. Locking replaces just the axes and origin,
// while refdefViewAngles keep following the player.
void KeepLockedCamera(CgameGlobals *cgameGlob)
{
    cg_refdef_t &refdef = cgameGlob->refdef;
    if (ThirdPersonLocked(cgameGlob)) {
        AnglesToAxis(s_lockedCameraAngles, refdef.viewaxis);
        Vec3Copy(s_lockedCameraOrigin, refdef.vieworg);
        return;
    }
    AxisToAngles(refdef.viewaxis, s_lockedCameraAngles);
    Vec3Copy(refdef.vieworg, s_lockedCameraOrigin);
}

} // namespace

// The speed that drives the view's bob. On a ladder it is the vertical speed, negative on the way
// down, and zero for the first 500 msec after a jump. Elsewhere it is the horizontal speed, so
// falling adds nothing.
float CG_GetBobSpeed(const player_state_t *ps, int time)
{
    if (ps->pm_flags & PMF_LADDER) {
        if (time - ps->jumpTime < 500)
            return 0.0f;
        return ps->velocity[2];
    }
    return std::sqrt(ps->velocity[0] * ps->velocity[0] + ps->velocity[1] * ps->velocity[1]);
}

void CG_UpdateKickAngles(CgameGlobals *cgameGlob)
{
    const float centering = KickCentering(cgameGlob);
    // A frame of 16 msec runs as slices of 5, 5, 5 and 1. A frame time of zero runs none and
    // leaves the kick as it is.
    for (int left = cgameGlob->frametime; left > 0; left -= kKickStepMsec) {
        const int msec = left < kKickStepMsec ? left : kKickStepMsec;
        ASSERT_MSG((msec), "(frametime)");
        for (int i = 0; i < 3; ++i)
            StepKickComponent(&cgameGlob->kickAngles[i], &cgameGlob->kickAVel[i], centering, msec);
    }
}

// Lets the aim of a downed player wander by steering the sway angles toward a target that keeps
// moving. The result is added to the predicted player state itself, so this must run before the
// view angles are copied from it.
void CG_UpdateLastStandSway(CgameGlobals *cgameGlob)
{
    player_state_t &ps = cgameGlob->predictedPlayerState;
    const bool lastStand = ps.pm_type == PM_LASTSTAND || ps.pm_type == PM_REVIVEE;
    const bool timePaused = Demo_IsTimePaused();
    // The pause is a number (0 to 2).
    if (lastStand && CG_DvarInt("cl_paused", 0) == 0 && !timePaused) {
        float before = 0.0f;
        float after = 0.0f;
        for (int i = 0; i < 3; ++i) {
            const float d0 = AngleNormalize180(cgameGlob->swayAngles[i] - cgameGlob->swayTarget[i]);
            before += d0 * d0;
            cgameGlob->swayAngles[i] += cgameGlob->swayVelocity[i];
            const float d1 = AngleNormalize180(cgameGlob->swayAngles[i] - cgameGlob->swayTarget[i]);
            after += d1 * d1;
        }
        // A new target is picked as soon as the last move has not brought the sway nearer, meaning
        // it has arrived or overshot. Starting from all zeros, both distances are 0, so the first
        // frame picks one at once. Only pitch and yaw get a new target.
        if (after >= before) {
            const float drift = CG_DvarFloat("lastStandSwayMaxDrift", 0.0f);
            cgameGlob->swayTarget[0] = RandomFloat() - drift;
            cgameGlob->swayTarget[1] = RandomFloat() - drift;
        }
        const float accel = CG_DvarFloat("lastStandSwayAccel", 0.0f);
        for (int i = 0; i < 3; ++i) {
            const float d = AngleNormalize180(cgameGlob->swayTarget[i] - cgameGlob->swayAngles[i]);
            // The small dead zone keeps the velocity from being pushed back and forth when an
            // angle is practically on target.
            if (std::fabs(d) > 0.001f)
                cgameGlob->swayVelocity[i] +=
                    (d > 0.0f ? 1.0f : -1.0f) * accel * static_cast<float>(cgameGlob->frametime) * 0.001f;
        }
    } else if (!timePaused) {
        // Reached outside last stand and also when cl_paused is set, so the sway restarts from
        // zero afterwards. A paused demo skips both branches and holds the current sway.
        Vec3Clear(cgameGlob->swayAngles);
        Vec3Clear(cgameGlob->swayVelocity);
        Vec3Clear(cgameGlob->swayTarget);
    }
    Vec3Add(ps.viewangles, cgameGlob->swayAngles, ps.viewangles);
}

// Moves the origin from the player's feet to the eye and adds damage, bob, landing and lean. It
// expects vieworg and refdefViewAngles to be set already, since it adds to both.
void CG_OffsetFirstPersonView(CgameGlobals *cgameGlob)
{
    // The snapshot decides the movement type: a dead player's view is not offset here.
    if (cgameGlob->nextSnap->ps.pm_type >= PM_DEAD)
        return;
    const player_state_t &ps = cgameGlob->predictedPlayerState;
    if (cgameGlob->nextSnap->ps.pm_type == PM_FROZEN || (ps.eFlags & EF_TURRET))
        return;
    cg_refdef_t &refdef = cgameGlob->refdef;
    // Both times are shifted by the same deltaTime, so their difference is unchanged. A damage
    // time of zero stays zero instead of turning into a shifted time. The idle factor is passed by
    // address because its value lives on in the globals.
    const viewOffsetInput_t input = {&ps,
                                     cgameGlob->damageTime ? cgameGlob->damageTime - ps.deltaTime : 0,
                                     cgameGlob->time - ps.deltaTime,
                                     cgameGlob->v_dmg_pitch,
                                     cgameGlob->v_dmg_roll,
                                     cgameGlob->xyspeed,
                                     static_cast<float>(cgameGlob->frametime) * 0.001f,
                                     &cgameGlob->viewOffsetIdleFactor};
    vec3_t offset;
    BG_CalcViewAngleOffset(&input, offset, false);
    Vec3Add(cgameGlob->refdefViewAngles, offset, cgameGlob->refdefViewAngles);
    // A player in a vehicle gets a fixed eye height instead of the one from his stance.
    refdef.vieworg[2] += ps.vehicleState.entity != ENTITYNUM_NONE ? kVehicleViewHeight : ps.viewHeightCurrent;

    refdef.vieworg[2] += BG_GetVerticalBob(&ps, cgameGlob->bobCycle, cgameGlob->xyspeed);
    vec3_t right;
    // Taken after the angle offsets are added, so the sideways bob follows the tilted view.
    AnglesToVectors(cgameGlob->refdefViewAngles, nullptr, right, nullptr);
    const float side = BG_GetHorizontalBob(&ps, cgameGlob->bobCycle, cgameGlob->xyspeed);
    for (int i = 0; i < 3; ++i)
        refdef.vieworg[i] += right[i] * side;

    // The landing offset grows for 150 msec and fades over the next 300. With a landChange of -8,
    // the view is 4 units lower at 75 msec, 8 at 150, 4 again at 300 and back in place at 450.
    const float d = static_cast<float>(cgameGlob->time - cgameGlob->landTime);
    if (d > 0.0f && d < kLandDipRise)
        refdef.vieworg[2] += d / kLandDipRise * cgameGlob->landChange;
    else if (d >= kLandDipRise && d < kLandDipRise + kLandDipFall)
        refdef.vieworg[2] += (1.0f - (d - kLandDipRise) / kLandDipFall) * cgameGlob->landChange;

    Com_OffsetPositionByLean(refdef.vieworg, cgameGlob->refdefViewAngles[1], ps.leanf, 16.0f, 20.0f);
    // Comes last, because bob, landing and lean can each lower the eye. The view never ends up
    // less than 8 units above the player's origin.
    if (refdef.vieworg[2] < ps.origin[2] + kViewFloor)
        refdef.vieworg[2] = ps.origin[2] + kViewFloor;
}

// Compares this frame's view with the stored last one, giving a velocity and the cosine of the
// turn. It has to run before CG_CalcViewValues overwrites lastViewAngles, or the turn would always
// come out as none.
void CG_CalcViewMotion(CgameGlobals *cgameGlob)
{
    const cg_camera_data_t &camera = cgameGlob->cameraData;
    float s = static_cast<float>(cgameGlob->time - camera.lastViewTime) * 0.06002401f;
    // When no time has passed, or time has gone backwards, the velocity is zero rather than
    // reversed.
    if (!(s > 0.0f))
        s = 0.0f;
    cg_refdef_t &refdef = cgameGlob->refdef;
    for (int i = 0; i < 3; ++i)
        refdef.viewVelocity[i] = (refdef.vieworg[i] - camera.lastViewOrg[i]) * s;
    vec3_t forward, lastForward;
    AnglesToVectors(cgameGlob->refdefViewAngles, forward, nullptr, nullptr);
    AnglesToVectors(camera.lastViewAngles, lastForward, nullptr, nullptr);
    // The value is 1 for an unchanged direction, 0 for a turn of 90 degrees and -1 for a full
    // reversal.
    refdef.viewDirCos = Vec3Dot(forward, lastForward);
}

// Builds the main view for one frame. The order of the steps is the contract: origin and angles
// first, then offsets and shake, then axes, then the steps that follow the axes. The early returns
// skip all stored motion, so bob, sway and lastViewAngles keep their older values through them.
void CG_CalcViewValues(int localClientNum)
{
    CgameGlobals *cgameGlob = CG_GetRunningLocalClientGlobals(localClientNum);
    const CgameStatic *cgs = CG_GetLocalClientStatics(localClientNum);
    ASSERT(cgs && cgameGlob->nextSnap);
    cg_refdef_t &refdef = cgameGlob->refdef;
    player_state_t &ps = cgameGlob->predictedPlayerState;
    ResetFrameValues(localClientNum, cgameGlob);
    const int cameraType = CG_UpdateCameraType(localClientNum);
    CG_UpdateViewFov(localClientNum, -1.0f);
    CG_ApplyVisionSet(localClientNum, false);
    if (cgameGlob->cubemapShot) {
        CG_UpdateViewFov(localClientNum, -1.0f);
        CubemapView(cgameGlob);
        return;
    }
    // Done after the cubemap branch, whose image size it would otherwise overwrite.
    CopyViewport(cgameGlob, cgs);
    if (ps.eFlags2 & (EF2_REMOTE_CONTROL_ALT | EF2_NO_CULL_LOD_VIEW | EF2_WEAPON_VIEW))
        refdef.noCullLodOut = CG_DvarBool("cg_enableHelicopterNoCullLodOut", true);
    // A film's spectator outside the free camera sees from where the recorded spectator stood;
    // the spectator value that would also allow this outside the zombies mode is not recorded.
    const bool demoSpectatorView = Demo_IsPlaying() && ps.pm_type == PM_SPECTATOR && !Demo_IsFreeCamera() &&
                                   Com_SessionMode_IsZombiesGame();
    // Such a view sits exactly at the stored origin: no eye height, bob or shake is added.
    if (ps.pm_type == PM_FROZEN || demoSpectatorView) {
        Vec3Copy(ps.origin, refdef.vieworg);
        Vec3Copy(ps.viewangles, cgameGlob->refdefViewAngles);
        AnglesToAxis(cgameGlob->refdefViewAngles, refdef.viewaxis);
        return;
    }
    if (CG_IsKillCamActive(localClientNum)) {
        CG_CalcKillCamView(cgameGlob->killCamEntityType, localClientNum);
        // Applied a second time, now that the killcam view has been worked out.
        CG_ApplyVisionSet(localClientNum, false);
        return;
    }
    cgameGlob->bobCycle = BG_GetBobPhase(&ps);
    cgameGlob->xyspeed = CG_GetBobSpeed(&ps, cgameGlob->time);
    // Must come before the angles are copied below, or the sway would miss this frame's view.
    CG_UpdateLastStandSway(cgameGlob);
    Vec3Copy(ps.origin, refdef.vieworg);
    SmoothStepHeight(cgameGlob);
    Vec3Copy(ps.viewangles, cgameGlob->refdefViewAngles);
    if (cameraType == CG_CAMERA_VEHICLE_DRIVER) {
        CG_CalcVehicleDriverView(localClientNum);
        // Copied again, so any angles the call above left in refdefViewAngles give way to those of
        // the player state.
        Vec3Copy(ps.viewangles, cgameGlob->refdefViewAngles);
    } else if (cameraType == CG_CAMERA_VEHICLE_CHASE) {
        CG_CalcVehicleChaseView(localClientNum);
    } else if (cameraType == CG_CAMERA_MISSILE) {
        CG_CalcMissileCameraView(localClientNum);
    } else if (cameraType == CG_CAMERA_EXTRA_DOLLY) {
        CG_CalcExtraCamView(localClientNum);
    }
    TurnIntoLinkFrame(cgameGlob);
    // Driver and chase views take no prediction error, and predictedErrorTime is left alone for
    // them.
    if (cameraType != CG_CAMERA_VEHICLE_DRIVER && cameraType != CG_CAMERA_VEHICLE_CHASE)
        DecayPredictedError(cgameGlob);
    CG_UpdateLinkedView(localClientNum);
    OffsetByCameraType(cgameGlob, cameraType);
    CG_ApplyCameraShake(localClientNum);
    CG_UpdateViewFov(localClientNum, -1.0f);
    // Measured after the shake but before the tween and the missile jitter, so those two do not
    // count in this frame's motion.
    CG_CalcViewMotion(cgameGlob);
    CG_ApplyCameraTween(localClientNum);
    if (cameraType == CG_CAMERA_MISSILE)
        CG_MissileCameraJitter(localClientNum);
    // These include the tween and the jitter, and the next frame compares its direction with them.
    cgameGlob->cameraData.lastViewAngles[0] = cgameGlob->refdefViewAngles[0];
    cgameGlob->cameraData.lastViewAngles[1] = cgameGlob->refdefViewAngles[1];
    cgameGlob->cameraData.lastViewAngles[2] = cgameGlob->refdefViewAngles[2];
    // Angle changes made above reach viewaxis through this conversion. The steps below come too
    // late for it.
    AnglesToAxis(cgameGlob->refdefViewAngles, refdef.viewaxis);
    CG_ApplyViewModelCameraTag(localClientNum);
    if (cgameGlob->renderingThirdPerson == 1 && ThirdPersonCameraType(cameraType))
        CG_OffsetThirdPersonView(localClientNum);
    CG_ApplyViewTilt(cgameGlob);
    // Falls with the square of the aiming fraction and is capped at 1. With the default of 1.25 it
    // stays 1 up to a fraction of 0.5, is 0.61 at 0.8 and 0.25 when fully aimed.
    const float depth = CG_DvarFloat("cg_adsZScaleMax", 1.25f) - ps.fWeaponPosFrac * ps.fWeaponPosFrac;
    refdef.adsDepthScale = depth < 1.0f ? depth : 1.0f;
    // Runs after tilt and third person, so the stored camera is the one actually shown.
    KeepLockedCamera(cgameGlob);
    CG_SaveMultiExtraCamDebugView(localClientNum);
}

// Builds the extra camera's view in the same refdef as the main one, so the main view's origin,
// angles and axes are lost once this runs. It resets few fields: blur and time, for example, stay
// as they were.
void CG_CalcExtraCamViewValues(int localClientNum)
{
    CgameGlobals *cgameGlob = CG_GetRunningLocalClientGlobals(localClientNum);
    cg_refdef_t &refdef = cgameGlob->refdef;
    refdef.adsDepthScale = 1.0f;
    refdef.scaleFactors[1] = 1.0f;
    const int cameraType = CG_GetExtraCamType(localClientNum);
    CG_UpdateExtraCamFov(localClientNum);
    CG_ApplyVisionSet(localClientNum, true);
    if (cgameGlob->cubemapShot) {
        CubemapView(cgameGlob);
        return;
    }
    const player_state_t &ps = cgameGlob->predictedPlayerState;
    // Frozen is tested first, so it wins over a killcam, as it does in the main view.
    if (ps.pm_type != PM_FROZEN && CG_IsKillCamActive(localClientNum)) {
        CG_CalcKillCamView(cgameGlob->killCamEntityType, localClientNum);
        CG_ApplyVisionSet(localClientNum, true);
        return;
    }
    Vec3Copy(ps.origin, refdef.vieworg);
    Vec3Copy(ps.viewangles, cgameGlob->refdefViewAngles);
    // A frozen player's view stays at his origin, without the eye height.
    if (ps.pm_type != PM_FROZEN) {
        if (cameraType == CG_CAMERA_MISSILE) {
            CG_CalcMissileCameraView(localClientNum);
            CG_MissileCameraJitter(localClientNum);
        } else if (cameraType == CG_CAMERA_EXTRA_DOLLY) {
            CG_CalcExtraCamView(localClientNum);
        } else if (cameraType == CG_CAMERA_EXTRA_SCRIPTED) {
            CG_CalcScriptExtraCamView(localClientNum);
        } else {
            // Camera types without a view of their own look from the player's plain eye height,
            // without bob or lean.
            refdef.vieworg[2] += ps.viewHeightCurrent;
        }
        CG_ApplyMultiExtraCamDebugView(localClientNum);
    }
    AnglesToAxis(cgameGlob->refdefViewAngles, refdef.viewaxis);
}

const ClientViewParams *CG_GetViewParams(int localClientNum)
{
    ASSERT(localClientNum == 0);
    const int activeClientIndex = 0;
    // A count, not an index: the table is read at the count minus one.
    const int activeClientCountArrayIndex = 1;
    ASSERT_MSG((activeClientIndex < 1), "activeClientIndex doesn't index ARRAY_COUNT( clientViewParamsArray[current_display_mode][0] )\n\t%i not in [0, %i)",
               activeClientIndex, 1);
    ASSERT_MSG((activeClientCountArrayIndex - 1 < 1), "activeClientCountArrayIndex-1 doesn't index ARRAY_COUNT( clientViewParamsArray[current_display_mode] )\n\t%i not in [0, %i)",
               activeClientCountArrayIndex - 1, 1);
    ASSERT_MSG((activeClientIndex <= activeClientCountArrayIndex), "activeClientIndex <= activeClientCountArrayIndex\n\t%i, %i",
               activeClientIndex, activeClientCountArrayIndex);
    return &clientViewParamsArray[0][activeClientCountArrayIndex - 1][activeClientIndex];
}

bool CG_IsViewportLarge(int localClientNum)
{
    return CG_GetViewParams(localClientNum)->smallViewport == 0;
}

// Turns a rectangle given in fractions of the screen into pixels and keeps both forms, which the
// main view later copies into the refdef. Null parameters select the table's entry for this
// client. The rectangle must start on the screen and have a size above zero.
void CG_CalcViewport(int localClientNum, int activeClientIndex, int activeClientCount,
                     const ClientViewParams *viewParams)
{
    ASSERT(activeClientIndex == 0 && activeClientCount == 1);
    CgameStatic *cgs = CG_GetLocalClientStatics(localClientNum);
    ASSERT(cgs);
    const ClientViewParams *params = viewParams ? viewParams : CG_GetViewParams(localClientNum);
    int clientWidth = 0;
    int clientHeight = 0;
    float clientAspect = 0.0f;
    CL_GetScreenDimensions(&clientWidth, &clientHeight, &clientAspect);
    // The casts cut off fractions of a pixel: 0.5 of a width of 1367 gives 683.
    cgs->viewX = static_cast<int>(static_cast<float>(clientWidth) * params->x);
    cgs->viewY = static_cast<int>(static_cast<float>(clientHeight) * params->y);
    cgs->viewWidth = static_cast<int>(static_cast<float>(clientWidth) * params->width);
    cgs->viewHeight = static_cast<int>(static_cast<float>(clientHeight) * params->height);
    ASSERT_MSG(((cgs->viewX >= 0 && cgs->viewX < clientWidth)), "((cgs->viewX >= 0 && cgs->viewX < clientWidth))");
    ASSERT_MSG(((cgs->viewY >= 0 && cgs->viewY < clientHeight)), "((cgs->viewY >= 0 && cgs->viewY < clientHeight))");
    ASSERT_MSG(((cgs->viewWidth > 0)), "((cgs->viewWidth > 0))");
    ASSERT_MSG(((cgs->viewHeight > 0)), "((cgs->viewHeight > 0))");
    // Scales the screen's aspect by the shape of the rectangle. Full width at half height on a
    // 16:9 screen gives 32:9.
    cgs->viewAspect = params->width * clientAspect / params->height;
    cgs->viewRect[0] = params->x;
    cgs->viewRect[1] = params->y;
    cgs->viewRect[2] = params->width;
    cgs->viewRect[3] = params->height;
}

void CG_CalcViewportForAllClients()
{
    CG_CalcViewport(0, 0, 1, nullptr);
    s_viewportsSet = true;
}

void CG_TrackViewMemory()
{
    track_static_alloc(clientViewParamsArray, sizeof(clientViewParamsArray), "clientViewParamsArray", 11);
}

// Tells whether the viewports have been computed since the last reset.
bool CG_ViewportsSet()
{
    return s_viewportsSet;
}

// Copies out the stored camera. While locked mode is off, this is the finished view of the latest
// frame that ran to its end.
void CG_GetLockedThirdPersonCamera(vec3_t angles, vec3_t origin)
{
    Vec3Copy(s_lockedCameraAngles, angles);
    Vec3Copy(s_lockedCameraOrigin, origin);
}

// Forgets the stored camera, so locking before another unlocked frame shows the world origin. The
// rectangles already computed are not cleared, only the flag that says they are set.
void CG_ResetViewValues()
{
    s_viewportsSet = false;
    Vec3Clear(s_lockedCameraAngles);
    Vec3Clear(s_lockedCameraOrigin);
}
