/*
 * Builds the view origin and angles of a player locked to a vehicle, and feeds the resulting aim
 * back into the predicted player state and the client's input angles. The chase, driver and gunner
 * views each look up the locked entity and its vehicle definition, place the eye from a pivot or a
 * model tag, add spring distance or sway, then settle the angles. State that outlives a frame sits
 * in cameraData and s_state. The driver and gunner views share the vehicle's previous axis there
 * and reseed it when the reset flag is set; without that, a stale axis would read as one sudden
 * turn.
 */
#include "cgame/cg_camera_vehicle.h"

#include "bgame/bg_entity_state.h"
#include "cgame/cg_camera_extra.h"

#include <algorithm>
#include <cmath>

#include "bgame/bg_user_cmd.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapon_view.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_bullet_sim.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_entity_bounds.h"
#include "cgame/cg_main.h"
#include "cgame/cg_nitrous_vehicle.h"
#include "cgame/cg_pose.h"
#include "cgame/cg_trace.h"
#include "cgame/cg_vehicle.h"
#include "cgame/cg_weapon_queries.h"
#include "client/cl_cgame.h"
#include "qcommon/dvar.h"
#include "clientscript/scr_stringlist.h"
#include "demo/demo.h"
#include "demo/demo_play.h"
#include "universal/com_matrix.h"
#include "universal/com_quat.h"
#include "universal/com_random.h"
#include "universal/com_vector.h"
#include "vehicle/vehicle_def.h"

namespace {

constexpr uint32_t kButtonRecenter = 1u << 29;
constexpr int kCameraChase = 1;
constexpr int kCameraView = 2;
constexpr int kCameraHorse = 4;
constexpr int kCameraOldTank = 5;
constexpr int kCameraHover = 6;
constexpr int kCameraVtol = 7;
constexpr int kWeaponTypeProjectile = 2;
constexpr int kDriverTraceMask = 0x800811;
constexpr float kPi = 3.14159265f;
constexpr const char *kGunnerBarrelTags[4] = {"tag_gunner_barrel1", "tag_gunner_barrel2", "tag_gunner_barrel3",
                                              "tag_gunner_barrel4"};
constexpr const char *kGunnerCrouchTags[4] = {"tag_gunner1", "tag_gunner2", "tag_gunner3", "tag_gunner4"};

struct VehicleCameraState {
    CgViewSway driverSway;
    CgViewSway gunnerSway;
    // The pitch as CG_OffsetVehicleDriverView last left it, lag included, so the next lag step
    // starts from what was shown and not from the raw aim.
    float lastPitch;
    int lastDemoTime;
};
// One slot for each local client, kept from frame to frame. Driver and gunner sway are held apart
// because they are measured against different angles.
VehicleCameraState s_state[MAX_LOCAL_CLIENTS];

// Gives null for an entity number outside the snapshot range or an entity without
// CENT_FLAG_NEXT_VALID. The range test has to come before the lookup, and every caller must be
// ready for null.
const centity_t *ViewVehicle(int localClientNum, const player_state_t &ps)
{
    const int entnum = ps.viewlocked_entNum;
    if (entnum < 0 || entnum >= CG_MAX_SNAPSHOT_ENTITIES)
        return nullptr;
    const centity_t *cent = CG_GetEntity(localClientNum, entnum);
    return (cent->flags & CENT_FLAG_NEXT_VALID) ? cent : nullptr;
}

void HandViewAngles(int localClientNum, const player_state_t &ps)
{
    vec3_t angles;
    // Player view angles are the input angles plus delta_angles, so the delta comes off before the
    // client gets them. With a view yaw of 90 and a delta of 30 the client is given 60; handing
    // over 90 would turn the player by a further 30.
    for (int i = 0; i < 3; ++i)
        angles[i] = ps.viewangles[i] - ps.delta_angles[i];
    CL_SetViewAngles(localClientNum, angles);
}

bool NewestCommand(int localClientNum, user_cmd_t *cmd)
{
    return CL_GetUserCmd(localClientNum, CL_GetCurrentCmdNumber(localClientNum), cmd) != 0;
}

// Returns the step to add, not the new angle. The difference is wrapped first so the turn takes
// the short way: from 350 to 10 at rate 6 over 16 ms gives 20 * 6 * 0.016 = 1.92, which a limit of
// 1.5 cuts to 1.5. The limit is in degrees per call, is not scaled by frametime, and must not be
// negative.
float StepToward(float from, float to, float rate, int frametime, float limit)
{
    return std::clamp(AngleNormalize180(to - from) * rate * static_cast<float>(frametime) * 0.001f, -limit, limit);
}

// The offset is given in the frame of the axes, so (2, 0, 0) moves the point two units along
// axis[0] whichever way the vehicle is facing.
void AddAlongAxes(const vec3_t axis[3], const vec3_t offset, vec3_t point)
{
    for (int i = 0; i < 3; ++i)
        Vec3Mad(point, offset[i], axis[i], point);
}

bool ViewJitterAllowed()
{
    // The pause is a number (0 to 2): read as a bool it would not be one.
    return CG_DvarInt("cl_paused", 0) == 0 && !Demo_IsTimePaused();
}

// Touches only the rendered angles and leaves the player state alone, so the shake does not move
// the aim.
void ApplyJitter(CgameGlobals *cgameGlob, const WeaponDef *weapon)
{
    cgameGlob->refdefViewAngles[0] += RandomFloatSigned() * weapon->vertViewJitter;
    cgameGlob->refdefViewAngles[1] += RandomFloatSigned() * weapon->horizViewJitter;
}

void AxisOfAngles(float pitch, float yaw, float roll, vec3_t axis[3])
{
    const vec3_t angles = {pitch, yaw, roll};
    AnglesToAxis(angles, axis);
}

// The view axis turned by the share k of the vehicle's rotation R since the last frame.
void FollowRotation(const vec3_t viewAngles, const vec3_t rotation[3], float k, vec3_t out)
{
    // Interpolating from the identity quaternion scales the turn itself, which scaling Euler
    // angles would not do once pitch and roll are involved. For a level vehicle that yawed 10
    // degrees, k = 0.5 adds 5 degrees to the view's yaw.
    vec4_t identity = {0.0f, 0.0f, 0.0f, 1.0f}, q, partial;
    AxisToQuat(rotation, q);
    QuatSlerp(identity, q, k, partial);
    vec3_t turn[3], view[3], result[3];
    QuatToAxis(partial, turn);
    AnglesToAxis(viewAngles, view);
    AxisMultiply(view, turn, result);
    AxisToAngles(result, out);
}

// A vehicle's view takes none of the hand-held weapon's recoil kick.
void ClearFireKick(CgameGlobals *cgameGlob)
{
    Vec3Clear(cgameGlob->kickAngles);
    Vec3Clear(cgameGlob->kickAVel);
}

} // namespace

int CG_VehicleCameraTraceMask(int vehicleType)
{
    return vehicleType == VEH_TYPE_HELICOPTER ? 0x280ECB3 : 0x280EA33;
}

// Turns the change in angles since the last call into a lagging offset. The caller owns the state
// and must pass the same kind of angles every time, because prevAngles is compared directly with
// the new ones.
void CG_UpdateViewSway(const vec3_t angles, Weapon weapon, CgViewSway *sway, float scale, int frametime)
{
    // Zero time would divide by zero below. prevAngles is left as it is, so a turn made during
    // such a frame still counts in the next one.
    if (frametime == 0)
        return;
    // These values stand only when the weapon is unknown; a known weapon replaces all six. The
    // scale is applied afterwards and reaches the four multipliers, but not the angle limit or the
    // speed.
    float maxAngle = 30.0f, speed = scale > 25.0f ? 2.0f : 6.0f;
    float pitchScale = 2.0f, yawScale = 2.0f, horizScale = 2.0f, vertScale = 2.0f;
    if (BG_GetKnownWeaponDef(weapon)) {
        // An attachment that overrides the sway gives all six values.
        float values[6];
        BG_GetHipSway(weapon, values);
        maxAngle = values[0];
        speed = values[1];
        pitchScale = values[2];
        yawScale = values[3];
        horizScale = values[4];
        vertScale = values[5];
    }
    pitchScale *= scale;
    yawScale *= scale;
    horizScale *= scale;
    vertScale *= scale;
    const float seconds = static_cast<float>(frametime) * 0.001f;
    vec3_t delta;
    AnglesSubtract(angles, sway->prevAngles, delta);
    // Measuring the turn per sixtieth of a second makes the sway independent of the frame rate: 3
    // degrees in 50 ms gives perSixtieth = 3 and a rate of 1, the same as 1 degree in a sixtieth.
    const float perSixtieth = seconds * 60.0f;
    const float limit = std::fabs(maxAngle);
    const float pitchRate = std::clamp(delta[0] / perSixtieth, -limit, limit);
    const float yawRate = std::clamp(delta[1] / perSixtieth, -limit, limit);
    // Yaw drives the sideways offset and pitch the vertical one. positional[0] is not written
    // here, so it keeps whatever the state already held.
    sway->positional[1] = ProportionalApproach(yawRate * horizScale, sway->positional[1], speed, seconds);
    sway->positional[2] = ProportionalApproach(pitchRate * vertScale, sway->positional[2], speed, seconds);
    sway->angular[0] = ProportionalApproachAngle(pitchRate * pitchScale, sway->angular[0], speed, seconds);
    sway->angular[1] = ProportionalApproachAngle(yawRate * yawScale, sway->angular[1], speed, seconds);
    Vec3Copy(angles, sway->prevAngles);
}

// Besides answering, this moves vehicleCameraInputTime, the moment from which the pause is
// counted. The tests below run in order of rising strength: look input and weapon use push the
// time forward, acceleration pulls it back, and the recentre button overrides them all.
bool CG_VehicleCameraRecenterDue(int localClientNum, const VehicleDef *def)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    user_cmd_t cmd{};
    if (!cgameGlob || !def || !NewestCommand(localClientNum, &cmd))
        return false;
    const int delay = std::clamp(CG_DvarInt("vehRecenterDelay", 2700), 0, 10000);
    int &inputTime = cgameGlob->cameraData.vehicleCameraInputTime;
    const player_state_t &ps = cgameGlob->predictedPlayerState;
    const int time = cgameGlob->time;
    if (cmd.pitchmove || cmd.yawmove) {
        // While a positive input time is running, the slightest movement renews it. Once it is
        // zero or below, after a reset or the button, a movement must pass 30 to count, so a small
        // drift does not cancel the recentring.
        if (inputTime > 0 || cmd.pitchmove < -30 || cmd.pitchmove > 30 || cmd.yawmove < -30 || cmd.yawmove > 30)
            inputTime = cmd.serverTime;
    }
    const bool busy = (static_cast<uint32_t>(ps.eFlags) & EF_FIRING) || ps.fWeaponPosFrac > 0.0f ||
                      (ps.weaponstate >= 11 && ps.weaponstate <= 18);
    // Firing, aiming or one of these weapon states prolongs a pause that is still running, but
    // does not stop a recentring that is already due.
    if (busy && time - inputTime < delay)
        inputTime = cmd.serverTime;
    // Taking the whole delay off makes the result due at once: with a delay of 2700 and 400 ms
    // since the last input, the difference becomes 3100. The 370 ms lets a fresh look movement
    // hold for a moment even under acceleration.
    if (def->autoRecenterOnAccel && time - inputTime > 370 &&
        (CG_ViewedNitrousVehicleAccelerates(localClientNum) || (def->cameraMode == kCameraHover && cmd.forwardmove > 30)))
        inputTime -= delay;
    // With time at zero or later, time - (-delay) is at least delay, so the pause counts as over
    // in this same call.
    if (cmd.buttons[0] & kButtonRecenter)
        inputTime = -delay;
    return time - inputTime >= delay;
}

// The pivot lies above the vehicle's origin, either along world up or along the vehicle's own up
// axis. In the second case a rolled vehicle carries the pivot to its side.
void CG_VehicleCameraPivot(const centity_t *vehicle, const VehicleDef *def, vec3_t out)
{
    const float height = def->thirdPersonCameraHeight;
    Vec3Copy(vehicle->pose.origin, out);
    if (def->thirdPersonCameraHeightWorldRelative) {
        out[2] += height;
        return;
    }
    vec3_t up;
    AnglesToVectors(vehicle->pose.angles, nullptr, nullptr, up);
    Vec3Mad(out, height, up, out);
}

// Gives the direction in which the chase camera looks at the pivot and reports whether the
// player's own angles have to be replaced by it. With fromLastView the camera trails: the
// direction runs from last frame's eye to the new pivot. Otherwise the player's aim decides.
bool CG_VehicleChaseCameraAngles(CgameGlobals *cgameGlob, const player_state_t *ps, const centity_t *vehicle,
                                 const VehicleDef *def, const vec3_t pivot, vec3_t angles, bool fromLastView,
                                 bool autoCenter)
{
    const cg_camera_data_t &camera = cgameGlob->cameraData;
    if (fromLastView) {
        vec3_t dir;
        Vec3Sub(pivot, camera.lastViewOrg, dir);
        // After a reset the old eye height has no bearing on this vehicle, so the trailing
        // direction starts out level.
        if (camera.vehicleCameraReset)
            dir[2] = 0.0f;
        Vec3Normalize(dir);
        Vec3ToAngles(dir, angles);
    } else {
        vec3_t forward;
        AnglesToVectors(ps->viewangles, forward, nullptr, nullptr);
        Vec3ToAngles(forward, angles);
    }
    // The lower clamp is negated here, so 20 and 60 allow pitches from -20 to 60. The pitch is
    // wrapped before the comparison because an upward look may arrive as 350, which has to be
    // treated as -10.
    const float lo = -def->thirdPersonCameraMinPitchClamp;
    const float hi = def->thirdPersonCameraMaxPitchClamp;
    const float pitch = AngleNormalize180(angles[0]);
    // A clamp whose ends meet or cross (values from a vehicle file) holds the pitch at its low end.
    const float clamped = hi - lo <= 0.001f ? lo : std::clamp(pitch, lo, hi);
    const bool changed = clamped != pitch || fromLastView;
    angles[0] = clamped;
    if (autoCenter && def->cameraMode != kCameraView) {
        const float rate = def->cameraAutoCenterLerpRate;
        const float limit = std::fabs(def->cameraAutoCenterMaxLerpRate);
        angles[1] += StepToward(angles[1], vehicle->pose.angles[1], rate, cgameGlob->frametime, limit);
        // The pitch aimed for depends on how far back the camera could get: with a minimum of 5
        // and a full pitch of 15, a range fraction of 0.5 aims for 10.
        const float target = def->thirdPersonCameraPitchMin +
                             (def->thirdPersonCameraPitch - def->thirdPersonCameraPitchMin) * camera.vehicleCameraRangeFrac;
        angles[0] += StepToward(angles[0], target, rate, cgameGlob->frametime, limit);
    }
    return changed;
}

// Returns the base distance plus a smoothed extra that grows with forward speed. The extra is
// stored in cameraData and advances with each call, so call this once per frame for one view.
float CG_VehicleCameraSpringDistance(const centity_t *vehicle, CgameGlobals *cgameGlob, const VehicleDef *def,
                                     float base)
{
    const float spring = def->thirdPersonCameraSpringDistance;
    const float springTime = def->thirdPersonCameraSpringTime;
    const float topSpeed = CG_NitrousVehicleTopSpeed(vehicle, def->maxSpeed);
    // Each of these would make the spring meaningless or put a zero in a divisor below. The stored
    // extra is left unchanged.
    if (std::fabs(spring) < 0.001f || !(springTime > 0.0f) || !(topSpeed > 0.0f) || cgameGlob->frametime <= 0)
        return base;
    vec3_t forward;
    AnglesToVectors(vehicle->pose.angles, forward, nullptr, nullptr);
    // Reversing gives a negative speed, which is clamped to zero, so only forward motion stretches
    // the distance.
    const float f = std::clamp(CG_NitrousVehicleForwardSpeed(vehicle, forward) / topSpeed, 0.0f, 1.0f);
    // The floor of 0.1 lets the extra die away at a standstill: f is 0, the target is 0, and a
    // stored extra of 20 becomes 18, then 16.2. Without it k would be 0 and the camera would stay
    // stretched.
    const float k = std::clamp(std::fabs(spring) / (springTime * 1000.0f) /
                                   (static_cast<float>(cgameGlob->frametime) * 0.001f) * f,
                               0.1f, 1.0f);
    float &current = cgameGlob->cameraData.vehicleCameraSpring;
    current = (1.0f - k) * current + std::clamp(spring * f, -std::fabs(spring), std::fabs(spring)) * k;
    return base + current;
}

void CG_CalcVehicleChaseView(int localClientNum)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    player_state_t &ps = cgameGlob->predictedPlayerState;
    cg_camera_data_t &camera = cgameGlob->cameraData;
    const centity_t *vehicle = ViewVehicle(localClientNum, ps);
    const VehicleDef *def = vehicle ? CG_GetVehicleDef(vehicle) : nullptr;
    // With no usable vehicle the previous view is repeated, which keeps the picture steady instead
    // of leaving the origin unset.
    if (!def || (!vehicle->nitrousVeh && def->type != VEH_TYPE_HELICOPTER)) {
        Vec3Copy(camera.lastViewOrg, cgameGlob->refdef.vieworg);
        Vec3Copy(camera.lastViewAngles, cgameGlob->refdefViewAngles);
        return;
    }
    // The pause starts afresh and the camera counts as fully extended. The flag itself is cleared
    // only at the end, because CG_VehicleChaseCameraAngles still reads it.
    if (camera.vehicleCameraReset) {
        camera.vehicleCameraInputTime = cgameGlob->time;
        camera.vehicleCameraRangeFrac = 1.0f;
    }
    user_cmd_t cmd{};
    const bool haveCmd = NewestCommand(localClientNum, &cmd);
    if (haveCmd && (std::abs(cmd.pitchmove) > 10 || std::abs(cmd.yawmove) > 10))
        camera.vehicleCameraInputTime = cmd.serverTime;
    vec3_t pivot, angles;
    CG_VehicleCameraPivot(vehicle, def, pivot);
    const bool changed = CG_VehicleChaseCameraAngles(cgameGlob, &ps, vehicle, def, pivot, angles, !haveCmd, false);
    const float distance = CG_VehicleCameraSpringDistance(vehicle, cgameGlob, def, def->thirdPersonCameraRange);
    vec3_t forward, wanted, position;
    AnglesToVectors(angles, forward, nullptr, nullptr);
    Vec3Mad(pivot, -distance, forward, wanted);
    const int mask = CG_VehicleCameraTraceMask(def->type);
    // A result this close to zero means there is no room behind the pivot. The eye is then placed
    // from a second trace, from the vehicle's origin up to the pivot, and moved one unit along the
    // look direction from where that trace ended.
    if (CG_CameraTrace(cgameGlob, pivot, wanted, mask, position, false, false) < 0.001f) {
        vec3_t back, dir;
        CG_CameraTrace(cgameGlob, vehicle->pose.origin, pivot, mask, back, false, false);
        Vec3Sub(pivot, wanted, dir);
        Vec3Normalize(dir);
        Vec3Add(back, dir, position);
    }
    const float range = def->thirdPersonCameraRange;
    // The range leaves the spring out, so a stretched camera can be farther away than it; the
    // clamp keeps the fraction at 1. With a range of 200, an eye stopped at 50 units gives 0.25.
    camera.vehicleCameraRangeFrac = range > 0.0f ? std::clamp(Vec3Distance(position, pivot) / range, 0.0f, 1.0f) : 1.0f;
    vec3_t toPivot, view;
    // The angles are taken again from the final position, since the trace may have moved the eye
    // off the line first chosen.
    Vec3Sub(pivot, position, toPivot);
    Vec3ToAngles(toPivot, view);
    cgameGlob->refdefViewAngles[0] = view[0];
    cgameGlob->refdefViewAngles[1] = view[1];
    cgameGlob->refdefViewAngles[2] = def->thirdPersonUseVehicleRoll ? vehicle->pose.angles[2] : 0.0f;
    Vec3Copy(position, cgameGlob->refdef.vieworg);
    // The player's aim is overwritten only when the pitch was clamped or the view trailed.
    // Otherwise input and camera already agree.
    if (changed) {
        ps.viewangles[0] = view[0];
        ps.viewangles[1] = view[1];
        ps.viewangles[2] = 0.0f;
        HandViewAngles(localClientNum, ps);
    }
    camera.vehicleCameraReset = 0;
}

// Runs on angles that a view function has already set and changes refdefViewAngles in place.
// Camera types other than 2 get the cleared kick and the jitter, but no pitch lag.
void CG_OffsetVehicleDriverView(int localClientNum, int cameraType)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    ClearFireKick(cgameGlob);
    const player_state_t &ps = cgameGlob->predictedPlayerState;
    const centity_t *vehicle = ViewVehicle(localClientNum, ps);
    const VehicleDef *def = vehicle ? CG_GetVehicleDef(vehicle) : nullptr;
    if (!def)
        return;
    VehicleCameraState &state = s_state[localClientNum];
    const Weapon viewWeapon = CG_GetPlayerViewWeapon(&ps, localClientNum);
    const WeaponDef *weapon = BG_GetKnownWeaponDef(viewWeapon);
    if (weapon && CG_VehicleSeatIsFiring(vehicle, ps.vehiclePos) && ViewJitterAllowed())
        ApplyJitter(cgameGlob, weapon);
    if (cameraType != 2)
        return;
    float &pitch = cgameGlob->refdefViewAngles[0];
    bool skipLag = false;
    if (Demo_IsPlaying()) {
        // A demo can jump. If the stored time lies ahead of now or more than 100 ms behind, the
        // old pitch belongs to another moment and must not be blended in.
        skipLag = state.lastDemoTime > cgameGlob->time || state.lastDemoTime < cgameGlob->time - 100;
        state.lastDemoTime = cgameGlob->time;
    }
    if (def->type != VEH_TYPE_TANK && def->cameraMode != kCameraHorse && !skipLag && !def->isSentient) {
        const float f = def->type == VEH_TYPE_MOTORCYCLE ? 0.9f : 0.75f;
        // Pulls the new pitch back toward the last one shown. From 10 to a raw 2 the difference is
        // 8; a factor of 0.75 adds 6 and shows 8, while a motorcycle's 0.9 adds 7.2 and shows 9.2.
        // The factor applies per call, whatever the frame time.
        pitch += std::clamp(AngleNormalize180(state.lastPitch - pitch) * f, -30.0f, 30.0f);
    }
    state.lastPitch = pitch;
}

// Sets the eye at the barrel of the gunner's weapon, then counters the vehicle's turn in the
// player's aim. The early returns come before any change to the sway state, the axis or the reset
// flag, so a failed frame leaves the reset pending.
void CG_CalcVehicleGunnerView(int localClientNum, CgameGlobals *cgameGlob)
{
    ClearFireKick(cgameGlob);
    player_state_t &ps = cgameGlob->predictedPlayerState;
    cg_camera_data_t &camera = cgameGlob->cameraData;
    const centity_t *vehicle = ViewVehicle(localClientNum, ps);
    const VehicleDef *def = vehicle ? CG_GetVehicleDef(vehicle) : nullptr;
    const int seat = ps.vehiclePos;
    // A seat outside the gunners, or one whose weapon is missing, keeps the view as it was set up.
    if (!def || seat < 1 || seat > 4 || seat > def->numberOfGunners)
        return;
    vec3_t barrel[3], position;
    if (!CG_GetEntityTagOrientation(localClientNum, vehicle, kGunnerBarrelTags[seat - 1], position, barrel))
        return;
    const int weaponIndex = def->gunnerWeaponIndex[seat - 1];
    const WeaponDef *weapon = BG_GetKnownWeaponDef(BG_MakeWeapon(weaponIndex));
    if (!weapon)
        return;
    VehicleCameraState &state = s_state[localClientNum];
    vec3_t offset;
    BG_CalcWeaponStanceOffset(ps.fWeaponPosFrac, weapon, offset);
    AddAlongAxes(barrel, offset, position);
    // Starting from the present aim makes the first turn zero; otherwise the jump from an old seat
    // or vehicle would throw the eye sideways.
    if (camera.vehicleCameraReset)
        Vec3Copy(ps.viewangles, state.gunnerSway.prevAngles);
    CG_UpdateViewSway(ps.viewangles, BG_MakeWeapon(weaponIndex), &state.gunnerSway, 4.0f, cgameGlob->frametime);
    cg_refdef_t &refdef = cgameGlob->refdef;
    Vec3Mad(position, state.gunnerSway.positional[0], barrel[0], refdef.vieworg);
    Vec3Mad(refdef.vieworg, state.gunnerSway.positional[1], barrel[1], refdef.vieworg);
    Vec3Mad(refdef.vieworg, -state.gunnerSway.positional[2], barrel[2], refdef.vieworg);
    AxisToAngles(barrel, cgameGlob->refdefViewAngles);

    if (ps.leanf > 0.0f) {
        // Eases the lean in and out along a sine: leanf 0 gives 0, 0.25 gives about 0.15, 0.5
        // gives 0.5 and 1 gives 1. At full lean the eye is 53 units up the crouch tag's axis and
        // the pitch is level.
        const float w = (std::sin(ps.leanf * kPi - kPi * 0.5f) + 1.0f) * 0.5f;
        vec3_t crouchAxis[3], crouch;
        if (CG_GetEntityTagOrientation(localClientNum, vehicle, kGunnerCrouchTags[seat - 1], crouch, crouchAxis)) {
            Vec3Mad(crouch, 53.0f, crouchAxis[2], crouch);
            for (int i = 0; i < 3; ++i)
                refdef.vieworg[i] += (crouch[i] - refdef.vieworg[i]) * w;
            cgameGlob->refdefViewAngles[0] *= 1.0f - w;
        }
    }

    vec3_t current[3], rotation[3], turned[3], view[3], q;
    AnglesToAxis(vehicle->pose.angles, current);
    if (camera.vehicleCameraReset) {
        // The transpose of a rotation is its inverse, so storing it this way makes the product
        // below the identity on the first frame.
        AxisTranspose(current, camera.vehicleCameraPrevAxis);
        camera.vehicleCameraReset = 0;
    }
    AxisMultiply(camera.vehicleCameraPrevAxis, current, turned);
    // This is the inverse of the turn made since the last frame. Applied to the view, it yields
    // the direction the view would have had if the vehicle had not turned. The driver camera uses
    // the same stored axis for the forward turn instead.
    AxisTranspose(turned, rotation);
    AxisTranspose(current, camera.vehicleCameraPrevAxis);
    AnglesToAxis(cgameGlob->refdefViewAngles, view);
    AxisMultiply(view, rotation, turned);
    AxisToAngles(turned, q);
    const bool firing = (static_cast<uint32_t>(ps.eFlags) & EF_FIRING) && weapon->weaponType != kWeaponTypeProjectile;
    const char *influenceName = ps.fWeaponPosFrac == 1.0f || firing ? "cg_viewVehicleInfluenceGunnerFiring"
                                                                    : "cg_viewVehicleInfluenceGunner";
    vec3_t influence = {1.0f, 1.0f, 1.0f};
    // Fully aimed or firing a weapon that is not a projectile type, the default influence drops to
    // zero, which counters the vehicle's turn in full. A dvar that is found replaces either
    // default.
    if (ps.fWeaponPosFrac == 1.0f || firing)
        Vec3Clear(influence);
    if (const dvar_t *dvar = CG_FindDvar(influenceName))
        Dvar_GetVec3(dvar, influence);
    // An influence of 1 leaves the aim alone and 0 takes out the whole turn. If a level vehicle
    // yaws by 10 degrees, an influence of 0.25 changes the aim's yaw by -7.5.
    ps.viewangles[0] += AngleNormalize180(q[0] - cgameGlob->refdefViewAngles[0]) * (1.0f - influence[0]);
    ps.viewangles[1] += AngleNormalize180(q[1] - cgameGlob->refdefViewAngles[1]) * (1.0f - influence[1]);
    HandViewAngles(localClientNum, ps);
    if (CG_VehicleSeatIsFiring(vehicle, seat) && ViewJitterAllowed())
        ApplyJitter(cgameGlob, weapon);
}

namespace {

// What the driver camera's steps share within one frame.
struct DriverView {
    int localClientNum;
    CgameGlobals *cgameGlob;
    player_state_t *ps;
    const centity_t *vehicle;
    const VehicleDef *def;
    vec3_t body[3];
    vec3_t seat[3];
    vec3_t seatOrigin;
    vec3_t rotation[3];
    Weapon weapon;
    bool helicopter;
    bool horse;
    bool hover;
    bool swayFlag;
};

// The result does more than enable sway: it also makes the view take the vehicle's full rotation
// and allows the recentring. v.horse must be set before this is called.
bool SwayFollowsVehicle(const DriverView &v)
{
    const int type = v.def->type;
    if (v.horse)
        return CG_NitrousVehicleFollowsView(v.vehicle);
    return ((type == VEH_TYPE_4_WHEEL || type == VEH_TYPE_BOAT || type == VEH_TYPE_MOTORCYCLE) &&
            (v.def->cameraMode == kCameraChase || v.def->cameraMode == kCameraOldTank)) ||
           (v.def->vehHelicopterQuadRotor && (static_cast<uint32_t>(v.ps->eFlags2) & EF2_REMOTE_CONTROL) &&
            v.ps->vehicleState.entity == ENTITYNUM_NONE);
}

// Steps 2 and 3: the reference orientation and the vehicle's rotation since the last frame.
void TakeVehicleRotation(DriverView &v)
{
    cg_camera_data_t &camera = v.cgameGlob->cameraData;
    const float *vehAngles = v.vehicle->pose.angles;
    vec3_t reference[3];
    // The horse's pitch is left out of the reference, so movement up and down does not count as
    // rotation for the view to follow.
    if (v.horse)
        AxisOfAngles(0.0f, vehAngles[1], vehAngles[2], reference);
    else
        AxisCopy(v.body, reference);
    if (camera.vehicleCameraReset) {
        AxisTranspose(reference, camera.vehicleCameraPrevAxis);
        camera.vehicleCameraReset = 0;
        camera.vehicleCameraInputTime = 0;
        // The sway must start from the same angles that PlaceDriverEye will pass to it, the
        // player's for a locked turret and the vehicle's otherwise. A mismatch would appear as a
        // large turn on the first frame.
        Vec3Copy(v.def->turretLockTurretToPlayerView ? v.ps->viewangles : vehAngles,
                 s_state[v.localClientNum].driverSway.prevAngles);
    }
    // The previous inverse times the present orientation is the forward turn since the last frame.
    // The stored axis is replaced only after this, and WriteDriverAngles later relies on it
    // holding this frame's inverse.
    AxisMultiply(camera.vehicleCameraPrevAxis, reference, v.rotation);
    AxisTranspose(reference, camera.vehicleCameraPrevAxis);
}

// Steps 5 to 8: the eye on the player tag, the weapon's offset, the distance behind, the sway and
// the trace back from behind.
void PlaceDriverEye(DriverView &v)
{
    CgameGlobals *cgameGlob = v.cgameGlob;
    const player_state_t &ps = *v.ps;
    const VehicleDef *def = v.def;
    vec3_t position;
    const float height = (static_cast<uint32_t>(ps.eFlags2) & EF2_REMOTE_CONTROL) ? 60.0f : ps.viewHeightCurrent;
    Vec3Mad(v.seatOrigin, height, v.seat[2], position);
    const float distance = CG_VehicleCameraSpringDistance(v.vehicle, cgameGlob, def,
                                                          def->thirdPersonDriver ? def->thirdPersonCameraRange : 0.0f);
    vec3_t view[3];
    AxisOfAngles(ps.viewangles[0], ps.viewangles[1], 0.0f, view);
    // A vehicle on a wall has its own idea of up, so both the look direction and the seat axes
    // come from the body. The eye height above was already taken along the seat tag.
    if (def->nitrousVehParams.driveOnWalls) {
        AxisCopy(v.body, view);
        AxisCopy(v.body, v.seat);
    }
    const WeaponDef *weaponDef = BG_GetKnownWeaponDef(v.weapon);
    if (weaponDef && cgameGlob->renderingThirdPerson == 1) {
        vec3_t offset;
        BG_CalcWeaponStanceOffset(ps.fWeaponPosFrac, weaponDef, offset);
        AddAlongAxes(v.seat, offset, position);
    }
    Vec3Mad(position, -distance, view[0], position);
    if (v.swayFlag || v.horse || def->turretLockTurretToPlayerView) {
        CgViewSway &sway = s_state[v.localClientNum].driverSway;
        const float scale = cgameGlob->renderingThirdPerson != 1 ? 4.0f : (def->type == VEH_TYPE_BOAT ? 60.0f : 10.0f);
        CG_UpdateViewSway(def->turretLockTurretToPlayerView ? ps.viewangles : v.vehicle->pose.angles, v.weapon, &sway,
                          scale, cgameGlob->frametime);
        Vec3Mad(position, sway.positional[0], view[0], position);
        Vec3Mad(position, sway.positional[1], v.seat[1], position);
        Vec3Mad(position, -sway.positional[2], v.seat[2], position);
    }
    cg_refdef_t &refdef = cgameGlob->refdef;
    Vec3Copy(position, refdef.vieworg);
    // The trace runs from the eye's place before it was drawn back to the wanted position, and its
    // end point replaces the origin set above. It is skipped when nothing was drawn back, for
    // hover cameras, and from halfway into aiming.
    if (distance != 0.0f && !v.hover && ps.fWeaponPosFrac < 0.5f) {
        vec3_t start;
        Vec3Mad(position, distance, view[0], start);
        CG_CameraTrace(cgameGlob, start, position, kDriverTraceMask, refdef.vieworg, true, false);
    }
}

// Steps 9 and 10: wall-driving and vtol vehicles look along the body; true when done.
bool LookAlongBody(DriverView &v)
{
    player_state_t &ps = *v.ps;
    if (v.def->nitrousVehParams.driveOnWalls) {
        // Pitch comes from the player and is applied within the body's frame, so looking up means
        // away from the surface the vehicle drives on.
        vec3_t pitchAxis[3], composed[3];
        AxisOfAngles(ps.viewangles[0], 0.0f, 0.0f, pitchAxis);
        AxisMultiply(pitchAxis, v.body, composed);
        AxisToAngles(composed, v.cgameGlob->refdefViewAngles);
        if (CG_VehicleCameraRecenterDue(v.localClientNum, v.def)) {
            ps.viewangles[0] += StepToward(ps.viewangles[0], 0.0f, 7.0f, v.cgameGlob->frametime, 2.0f);
            HandViewAngles(v.localClientNum, ps);
        }
        return true;
    }
    if (v.def->cameraMode == kCameraVtol) {
        // The player's aim is replaced by the body's angles outright, so look input does not build
        // up against the vehicle.
        AxisToAngles(v.body, ps.viewangles);
        Vec3Copy(ps.viewangles, v.cgameGlob->refdefViewAngles);
        HandViewAngles(v.localClientNum, ps);
        return true;
    }
    return false;
}

// Steps 11 and 12: the view turns with a share of the vehicle's rotation and recentres.
void FollowVehicle(DriverView &v, vec3_t next)
{
    const player_state_t &ps = *v.ps;
    const float *vehAngles = v.vehicle->pose.angles;
    float k = v.swayFlag ? 1.0f : v.def->viewInfluence;
    if (v.helicopter && !v.def->vehHelicopterQuadRotor) {
        user_cmd_t cmd{};
        const float difference = AngleNormalize180(ps.viewangles[1] - vehAngles[1]);
        // When the view is nearly in line and the player is hardly turning, the helicopter carries
        // it along. The share rises as the gap closes: 3 degrees off gives (1 - 0.5) * 0.8 = 0.4,
        // and 0 gives 0.8.
        if (NewestCommand(v.localClientNum, &cmd) && std::fabs(difference) < 6.0f && cmd.yawmove >= -9 &&
            cmd.yawmove <= 9)
            k = std::max(k, (1.0f - std::fabs(difference) / 6.0f) * 0.8f);
        v.cgameGlob->refdef.noCullLodOut = CG_DvarBool("cg_enableHelicopterNoCullLodOut", true);
    }
    if (k > 0.0f)
        FollowRotation(ps.viewangles, v.rotation, std::min(k, 1.0f), next);
    else
        Vec3Copy(ps.viewangles, next);
    // The recentring works on the already rotated angles, so it closes only the gap that is left,
    // by at most 1.5 degrees per call on each axis.
    if ((v.swayFlag || v.horse) && CG_VehicleCameraRecenterDue(v.localClientNum, v.def)) {
        next[1] += StepToward(next[1], vehAngles[1], 6.0f, v.cgameGlob->frametime, 1.5f);
        next[0] += StepToward(next[0], vehAngles[0], 6.0f, v.cgameGlob->frametime, 1.5f);
    }
}

// Steps 13 to 15: the new angles back into the player state, its roll, and the view's angles.
void WriteDriverAngles(DriverView &v, const vec3_t next)
{
    CgameGlobals *cgameGlob = v.cgameGlob;
    player_state_t &ps = *v.ps;
    const VehicleDef *def = v.def;
    if (!v.helicopter && cgameGlob->renderingThirdPerson == 0)
        ps.viewangles[0] = AngleNormalize180(next[0]);
    // A tank that carries a weapon keeps the player's own yaw unless it uses the hover camera, so
    // the hull's rotation does not drag the aim.
    if (v.helicopter || def->type != VEH_TYPE_TANK || !v.vehicle->nextState.weapon.weaponData || v.hover)
        ps.viewangles[1] = next[1];
    if ((v.swayFlag || v.helicopter || v.hover) && cgameGlob->renderingThirdPerson == 1) {
        // Roll is cleared before the angles are handed over, so the input carries none. The roll
        // worked out further down is for the view only.
        ps.viewangles[2] = 0.0f;
        if (cgameGlob->frametime > 0)
            HandViewAngles(v.localClientNum, ps);
    }
    // A helicopter's roll is measured from a level view.
    if (v.helicopter)
        ps.viewangles[2] = 0.0f;
    vec3_t viewAxis[3], inVehicle[3], local;
    AnglesToAxis(ps.viewangles, viewAxis);
    // Multiplying by the stored inverse puts the view in the vehicle's frame. For a helicopter
    // rolled by 20 and facing the same way as the level view, the local roll is -20, and negating
    // it tilts the view by 20.
    AxisMultiply(viewAxis, cgameGlob->cameraData.vehicleCameraPrevAxis, inVehicle);
    AxisToAngles(inVehicle, local);
    if (v.helicopter)
        ps.viewangles[2] = -AngleNormalize180(local[2]);
    else if (def->cameraRollFraction > 0.0f)
        ps.viewangles[2] = v.horse ? v.vehicle->pose.angles[2] * def->cameraRollFraction
                                   : -AngleNormalize180(local[2]) * def->cameraRollFraction;
    else
        ps.viewangles[2] = AngleNormalize180(next[2]) * ps.fWeaponPosFrac;
    vec3_t barrel[3], barrelOrigin;
    if (def->turretLockTurretToPlayerView &&
        CG_GetEntityTagOrientation(v.localClientNum, v.vehicle, "tag_barrel", barrelOrigin, barrel)) {
        vec3_t barrelAngles;
        AxisToAngles(barrel, barrelAngles);
        cgameGlob->refdefViewAngles[0] = barrelAngles[0];
        cgameGlob->refdefViewAngles[1] = barrelAngles[1];
        cgameGlob->refdefViewAngles[2] = ps.viewangles[2];
    } else {
        Vec3Copy(ps.viewangles, cgameGlob->refdefViewAngles);
    }
}

} // namespace

// Runs the driver camera's steps in a fixed order: the rotation must be taken before the eye is
// placed, because it reseeds the sway on a reset, and before the final angles, which use the
// stored axis. A missing definition or tag ends it with the view unchanged.
void CG_CalcVehicleDriverView(int localClientNum)
{
    DriverView v{};
    v.localClientNum = localClientNum;
    v.cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    v.ps = &v.cgameGlob->predictedPlayerState;
    v.vehicle = ViewVehicle(localClientNum, *v.ps);
    v.def = v.vehicle ? CG_GetVehicleDef(v.vehicle) : nullptr;
    if (!v.def)
        return;
    vec3_t bodyOrigin;
    if (!CG_GetEntityTagOrientation(localClientNum, v.vehicle, "tag_body", bodyOrigin, v.body))
        return;
    if (!CG_GetEntityTagOrientation(localClientNum, v.vehicle, "tag_player", v.seatOrigin, v.seat) &&
        !CG_GetEntityTagOrientation(localClientNum, v.vehicle, "tag_driver", v.seatOrigin, v.seat))
        return;
    v.helicopter = v.def->type == VEH_TYPE_HELICOPTER;
    // Until the player state is flagged as in a vehicle, only the axis is kept current, so that
    // the first real frame sees one frame's turn and not everything since the axis was last
    // stored.
    if (!(static_cast<uint32_t>(v.ps->eFlags) & EF_VEHICLE)) {
        if (!v.helicopter)
            AxisTranspose(v.body, v.cgameGlob->cameraData.vehicleCameraPrevAxis);
        return;
    }
    v.horse = v.def->cameraMode == kCameraHorse;
    v.hover = v.def->cameraMode == kCameraHover;
    v.swayFlag = SwayFollowsVehicle(v);
    TakeVehicleRotation(v);
    v.weapon = v.horse ? v.vehicle->nextState.weapon : CG_GetPlayerViewWeapon(v.ps, localClientNum);
    if (v.cgameGlob->inKillCam && v.helicopter && v.def->isDrivable && v.def->numberOfSeats == 1 &&
        v.def->numberOfGunners == 0)
        v.ps->otherFlags &= ~CG_OTHERFLAGS_FOLLOWING;
    PlaceDriverEye(v);
    if (LookAlongBody(v))
        return;
    vec3_t next;
    FollowVehicle(v, next);
    WriteDriverAngles(v, next);
}
