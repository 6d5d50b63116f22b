/*
 * Chooses the camera for the frame from the predicted player state and blends from the last
 * rendered view when the choice or the seat changes. CG_UpdateCameraType compares its choice with
 * what cameraData kept from the previous call, then runs the entry and exit steps and may start a
 * tween. CG_TweenFov and CG_ApplyCameraTween blend the new view in place and store the result as
 * the last view, which is where the next tween starts. Both therefore have to run in frames
 * without a blend too, or a later tween would start from an old view.
 */
#include "cgame/cg_camera.h"
#include "bgame/bg_entity_state.h"
#include "cgame/cg_vehicle_bindings.h"

#include "cgame/cg_killcam.h"
#include "cgame/cg_weapon_queries.h"
#include "client/cl_cgame.h"
#include "sound/snd_queue.h"

#include <cmath>
#include <cstdlib>
#include <initializer_list>

#include "bgame/bg_pmove.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_lerp.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_predict.h"
#include "cgame/cg_vehicle.h"
#include "bgame/bg_movers.h"
#include "demo/demo_camera.h"
#include "demo/demo_clip.h"
#include "demo/demo_play.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"
#include "vehicle/vehicle_def.h"

namespace {

constexpr float kPi = 3.14159265358979323846f;
// Lower bound for the fov a tween starts from: a last fov of 0, as before any fov was stored,
// becomes 4.
constexpr float kMinTweenFov = 4.0f;
constexpr int kEditorCameraStickLimit = 50;
// The vehicle types and the camera mode that allow the chase camera in third person. They are
// compared with VehicleDef's type and cameraMode, so they have to match the numbers stored there.
enum : int {
    VEH_TYPE_4_WHEEL = 0,
    VEH_TYPE_MOTORCYCLE = 1,
    VEH_TYPE_BOAT = 4,
    VEH_CAM_CHASE = 1,
};

bool IsVehicleCamera(int type)
{
    return type == CG_CAMERA_VEHICLE_DRIVER || type == CG_CAMERA_VEHICLE_CHASE || type == CG_CAMERA_VEHICLE_GUNNER;
}

// The vehicle the view is locked to; null when the number names none.
// The vehicle entity the player's view is locked to, while it is in the snapshot.
const centity_t *LockedVehicle(int localClientNum, const player_state_t &ps)
{
    if (ps.viewlocked_entNum < 0 || ps.viewlocked_entNum >= CG_MAX_SNAPSHOT_ENTITIES)
        return nullptr;
    const centity_t *cent = CG_GetEntity(localClientNum, ps.viewlocked_entNum);
    return (cent->flags & CENT_FLAG_NEXT_VALID) ? cent : nullptr;
}

const VehicleDef *LockedVehicleDef(int localClientNum, const player_state_t &ps)
{
    const centity_t *cent = LockedVehicle(localClientNum, ps);
    return cent ? CG_GetVehicleDef(cent) : nullptr;
}

// The order of the tests decides. Positions 1 to 4 are gunners whatever the definition says, and
// chase is tried before driver. A null definition rules out chase alone: position 0 with a locked
// view still gives the driver camera.
int VehicleCameraType(const CgameGlobals *cgameGlob, const player_state_t &ps, const VehicleDef *def)
{
    if (ps.vehiclePos >= 1 && ps.vehiclePos <= 4)
        return CG_CAMERA_VEHICLE_GUNNER;
    if (def) {
        // The third-person alternative does not look at the seat, so a rider outside positions 1
        // to 4 gets the chase camera as well, while thirdPersonDriver applies to position 0 alone.
        const bool chaseType =
            def->type == VEH_TYPE_4_WHEEL || def->type == VEH_TYPE_MOTORCYCLE || def->type == VEH_TYPE_BOAT;
        if ((ps.vehiclePos == 0 && def->thirdPersonDriver) ||
            (cgameGlob->renderingThirdPerson == 1 && chaseType && def->cameraMode == VEH_CAM_CHASE))
            return CG_CAMERA_VEHICLE_CHASE;
    }
    if (ps.viewlocked_entNum != ENTITYNUM_NONE && ps.vehiclePos == 0)
        return CG_CAMERA_VEHICLE_DRIVER;
    return CG_CAMERA_NORMAL;
}

// A priority chain in which the first match wins. Noclip and the demo's free camera come before
// everything else, the editor camera included. The vehicle branch returns in all cases, so turret,
// missile and linked cameras are not considered while EF_VEHICLE is set.
int SelectCameraType(int localClientNum, const CgameGlobals *cgameGlob)
{
    const player_state_t &ps = cgameGlob->predictedPlayerState;
    if (ps.pm_type == PM_NOCLIP || Demo_IsFreeCamera())
        return CG_CAMERA_NORMAL;
    if (cgameGlob->editorCameraActive)
        return CG_CAMERA_EDITOR;
    if (ps.eFlags & EF_VEHICLE)
        return VehicleCameraType(cgameGlob, ps, LockedVehicleDef(localClientNum, ps));
    if ((ps.eFlags & EF_TURRET) && ps.viewlocked_entNum != ENTITYNUM_NONE)
        return CG_CAMERA_TURRET;
    if (CG_IsMissileCameraActive(localClientNum))
        return CG_CAMERA_MISSILE;
    if (ps.pm_type == PM_NORMAL_LINKED)
        return CG_CAMERA_LINKED;
    return CG_CAMERA_NORMAL;
}

// The view angles are the client's own input angles plus delta_angles, so the delta is taken off
// before handing them back. A view yaw of 90 with a delta of 30 sends 60, which adds up to 90
// again; without this the view would jump by the delta.
void HandViewAnglesToClient(int localClientNum, const player_state_t &ps)
{
    vec3_t angles;
    Vec3Sub(ps.viewangles, ps.delta_angles, angles);
    CL_SetViewAngles(localClientNum, angles);
}

// Returns the blend time in seconds, 0 for none, but also does the entry work of the missile and
// turret cameras. Call it once per change, even where the duration does not matter.
float TransitionDuration(CgameGlobals *cgameGlob, int prevType, int newType, bool seatChanged)
{
    const player_state_t &ps = cgameGlob->predictedPlayerState;
    cg_camera_data_t &camera = cgameGlob->cameraData;
    const bool following = static_cast<uint32_t>(ps.otherFlags) & CG_OTHERFLAGS_FOLLOWING;
    switch (newType) {
    case CG_CAMERA_NORMAL:
        if (prevType != CG_CAMERA_TURRET)
            return 0.0f;
        // Set when the turret was entered under remote control. The flag is used up here, so such
        // an exit cuts straight to the player's view and other turret exits blend for 0.4 seconds.
        if (camera.turretExitNoTween) {
            camera.turretExitNoTween = 0;
            return 0.0f;
        }
        return 0.4f;
    case CG_CAMERA_LINKED:
        return (ps.eFlags & EF_VEHICLE) && seatChanged ? 0.3f : 0.0f;
    case CG_CAMERA_VEHICLE_DRIVER:
        return following ? 0.0f : CG_DvarFloat("cg_cameraVehicleExitTweenTime", 0.4f);
    case CG_CAMERA_VEHICLE_CHASE:
        return CG_DvarFloat("cg_cameraVehicleExitTweenTime", 0.4f);
    case CG_CAMERA_VEHICLE_GUNNER:
        return prevType == CG_CAMERA_VEHICLE_GUNNER && seatChanged ? 0.5f : 0.0f;
    case CG_CAMERA_MISSILE:
        // Remembers whether the missile camera began in a kill cam. LeaveCamera reads this, not
        // the current state, to decide whether savedViewAngles may be put back, since the angles
        // are saved below only outside a kill cam.
        camera.missileCamInKillCam = cgameGlob->inKillCam == 1;
        if (CG_GetMissileCameraWeapon(cgameGlob->localClientNum).weaponData) {
            // The missile camera takes its angles from the guided missile once.
            cgameGlob->remoteViewReset = 1;
            Dvar_SetFromStringByNameFromSource("cg_playerHighlightTargetSize", "3000", DVAR_SOURCE_INTERNAL, 0);
        }
        if (!cgameGlob->inKillCam)
            Vec3Copy(ps.viewangles, camera.savedViewAngles);
        return 0.0f;
    case CG_CAMERA_TURRET:
        // Read on entry and kept, so the later exit to the normal camera does not depend on
        // eFlags2 still carrying the bit by then.
        camera.turretExitNoTween = (static_cast<uint32_t>(ps.eFlags2) & EF2_REMOTE_CONTROL) != 0;
        return 0.0f;
    default:
        return 0.0f;
    }
}

// Undoes what the previous camera did to the player's view: a gunner's roll is removed, and a
// missile camera's saved angles and highlight dvar are put back. Changed angles also go to the
// client through HandViewAnglesToClient; otherwise its next input would bring the old ones back.
void LeaveCamera(int localClientNum, CgameGlobals *cgameGlob, int prevType)
{
    player_state_t &ps = cgameGlob->predictedPlayerState;
    const bool following = static_cast<uint32_t>(ps.otherFlags) & CG_OTHERFLAGS_FOLLOWING;
    if (prevType == CG_CAMERA_VEHICLE_GUNNER && !following) {
        ps.viewangles[2] = 0.0f;
        HandViewAnglesToClient(localClientNum, ps);
    }
    if (prevType == CG_CAMERA_MISSILE) {
        if (!cgameGlob->cameraData.missileCamInKillCam) {
            Vec3Copy(cgameGlob->cameraData.savedViewAngles, ps.viewangles);
            HandViewAnglesToClient(localClientNum, ps);
        }
        if (const dvar_t *size = CG_FindDvar("cg_playerHighlightTargetSize"))
            Dvar_Reset(size, DVAR_SOURCE_INTERNAL);
    }
}

void TransitionStep(int localClientNum, CgameGlobals *cgameGlob, int prevType, int newType, bool seatChanged)
{
    const float duration = TransitionDuration(cgameGlob, prevType, newType, seatChanged);
    if (duration > 0.0f)
        CG_StartCameraTween(localClientNum, duration);
    // A gunner changing seats leaves his seat's camera too.
    if (prevType != newType || prevType == CG_CAMERA_VEHICLE_GUNNER)
        LeaveCamera(localClientNum, cgameGlob, prevType);
}

// The sound system is told in every case, with "no_gfutz" when the camera, the definition or its
// name gives nothing. That is what ends a vehicle's effect once its camera is left.
void UpdateFutz(int localClientNum, CgameGlobals *cgameGlob, int newType)
{
    const bool futzType = IsVehicleCamera(newType) || newType == CG_CAMERA_MISSILE;
    const VehicleDef *def = futzType ? LockedVehicleDef(localClientNum, cgameGlob->predictedPlayerState) : nullptr;
    SND_SetGlobalFutz(def && def->futzSnd && def->futzSnd[0] ? def->futzSnd : "no_gfutz", 1);
}

} // namespace

bool CG_IsMissileCameraActive(int localClientNum)
{
    const CgameGlobals *cgameGlob = CG_GetRunningLocalClientGlobals(localClientNum);
    return CG_GetMissileCameraWeapon(localClientNum).weaponData != 0 ||
           (static_cast<uint32_t>(cgameGlob->predictedPlayerState.eFlags2) & EF2_GUIDED_MISSILE_CAMERA);
}

bool CG_IsDollyExtraCamActive(int localClientNum)
{
    // The theater's dolly camera shows its path's preview while the game HUD shows and no clip
    // preview runs; the weapon's extra camera while its camera is up.
    if (Demo_IsDollyCamEnabled() && !Demo_IsGameHudHidden() && !Demo_IsClipPreviewRunning())
        return true;
    const CgameGlobals *cgameGlob = CG_GetRunningLocalClientGlobals(localClientNum);
    return (cgameGlob->predictedPlayerState.weapFlags & CG_WEAPFLAGS_CAMERA_SPIKE) != 0 && cgameGlob->extraCamWeaponActive;
}

bool CG_ScriptedExtraCamActive(int localClientNum)
{
    // Requested with no slot carrying an entity (index -1) counts as off: there is no view to
    // place and no fov to take.
    const cg_script_extra_cams_t &cams = CG_GetRunningLocalClientGlobals(localClientNum)->scriptExtraCam;
    return cams.active && cams.curCameraIndex >= 0 && cams.curCameraIndex < MAX_NUM_SCRIPT_EXTRA_CAMS;
}

// Missile comes before dolly, and dolly before scripted. CG_GetExtraCamPositions and
// CG_GetExtraCamRenderMode test in the same order; keep them in step, or position and picture
// would come from different cameras.
int CG_GetExtraCamType(int localClientNum)
{
    if (CG_IsMissileCameraActive(localClientNum))
        return CG_CAMERA_MISSILE;
    if (CG_IsDollyExtraCamActive(localClientNum))
        return CG_CAMERA_EXTRA_DOLLY;
    if (CG_ScriptedExtraCamActive(localClientNum))
        return CG_CAMERA_EXTRA_SCRIPTED;
    return CG_CAMERA_NORMAL;
}

// Everything is judged against the values stored by the previous call. The pitch clamp uses
// -delta_angles[0] for both limits, because that input angle plus the delta gives a level view of
// 0.
int CG_UpdateCameraType(int localClientNum)
{
    CgameGlobals *cgameGlob = CG_GetRunningLocalClientGlobals(localClientNum);
    cg_camera_data_t &camera = cgameGlob->cameraData;
    player_state_t &ps = cgameGlob->predictedPlayerState;
    const int newType = SelectCameraType(localClientNum, cgameGlob);
    const int prevType = camera.cameraType;
    const bool inVehicle = ps.eFlags & EF_VEHICLE;
    const bool seatChanged = inVehicle && ps.vehiclePos != camera.cameraVehiclePos;
    const bool sameClient = ps.clientNum == camera.cameraClientNum;
    if (sameClient) {
        // A kill cam starting or ending, or two snapshots of different clients, means the view
        // jumps to another place, so no transition step is run.
        const bool killCamChanged = cgameGlob->inKillCam != camera.lastInKillCam;
        const bool followChanged =
            cgameGlob->snap && cgameGlob->nextSnap && cgameGlob->snap->ps.clientNum != cgameGlob->nextSnap->ps.clientNum;
        // Type changes into or out of a vehicle camera run no transition step, while a seat change
        // within one type does. A gunner going from position 1 to 2 blends for 0.5 seconds; turret
        // to normal blends for 0.4.
        const bool typeChange = newType != prevType && !IsVehicleCamera(newType) && !IsVehicleCamera(prevType);
        const bool seatChange = newType == prevType && seatChanged;
        if (!killCamChanged && !followChanged && (typeChange || seatChange))
            TransitionStep(localClientNum, cgameGlob, prevType, newType, seatChanged);
    }
    // Leaving a vehicle levels the view.
    if ((!sameClient || (newType == CG_CAMERA_NORMAL && IsVehicleCamera(prevType))) && !CG_IsKillCamActive(localClientNum) &&
        !(static_cast<uint32_t>(ps.otherFlags) & CG_OTHERFLAGS_FOLLOWING))
        CL_ClampViewAngle(localClientNum, 0, -ps.delta_angles[0], -ps.delta_angles[0]);
    const centity_t *vehicle = inVehicle ? LockedVehicle(localClientNum, ps) : nullptr;
    const int defIndex = vehicle ? CG_GetVehicleDefIndex(vehicle) : -1;
    // Changing to a vehicle with another definition counts even if the camera type stays the same.
    // The index is -1 without a vehicle, so a vehicle dropping out of the snapshot is a change
    // too.
    if (newType != prevType || defIndex != camera.cameraVehicleDefIndex) {
        camera.vehicleCameraReset = IsVehicleCamera(newType) ? 1 : 0;
        UpdateFutz(localClientNum, cgameGlob, newType);
    }
    if (camera.vehicleCameraReset)
        CG_SetupRemoteControlBindings(localClientNum);
    // Stored last, since the comparisons above and the transition step need the previous frame's
    // values.
    camera.cameraVehicleDefIndex = defIndex;
    camera.cameraType = newType;
    camera.cameraVehiclePos = ps.vehiclePos;
    camera.cameraClientNum = ps.clientNum;
    camera.lastInKillCam = cgameGlob->inKillCam;
    return newType;
}

void CG_StartCameraTween(int localClientNum, float duration)
{
    CgameGlobals *cgameGlob = CG_GetRunningLocalClientGlobals(localClientNum);
    cg_camera_data_t &camera = cgameGlob->cameraData;
    // A running tween with more time left than the new one is kept. With 0.4 seconds left, a
    // request for 0.3 is ignored and one for 0.5 restarts. A finished tween has a negative
    // remainder and never blocks.
    const float remaining = camera.tweenDuration - static_cast<float>(cgameGlob->time - camera.tweenStartTime) * 0.001f;
    if (remaining > duration)
        return;
    camera.tweenDuration = duration;
    camera.tweenStartTime = cgameGlob->time;
    camera.tweenStartFov = camera.lastFov > kMinTweenFov ? camera.lastFov : kMinTweenFov;
    ASSERT(!std::isnan(camera.lastViewOrg[0]) && !std::isnan(camera.lastViewOrg[1]) &&
           !std::isnan(camera.lastViewOrg[2]));
    ASSERT(!std::isnan(camera.lastViewAngles[0]) && !std::isnan(camera.lastViewAngles[1]) &&
           !std::isnan(camera.lastViewAngles[2]));
    // The start is the last rendered view, which may itself be half blended, so a tween that
    // replaces another continues without a jump.
    Vec3Copy(camera.lastViewOrg, camera.tweenStartPos);
    Vec3Copy(camera.lastViewAngles, camera.tweenStartAngles);
}

// Expects refdef to hold the new camera's unblended view. Position and refdefViewAngles are
// changed, but viewaxis is not, so an axis needed for the blended angles has to be built from them
// afterwards.
void CG_ApplyCameraTween(int localClientNum)
{
    CgameGlobals *cgameGlob = CG_GetRunningLocalClientGlobals(localClientNum);
    cg_camera_data_t &camera = cgameGlob->cameraData;
    const float t = static_cast<float>(cgameGlob->time - camera.tweenStartTime) * 0.001f;
    if (t < camera.tweenDuration && camera.tweenDuration > 0.0f) {
        // A blend that starts on what the player rides moves with it.
        const int locked = cgameGlob->predictedPlayerState.viewlocked_entNum;
        if (locked >= 0 && locked < CG_MAX_SNAPSHOT_ENTITIES &&
            (CG_GetEntity(localClientNum, locked)->flags & CENT_FLAG_NEXT_VALID))
            BG_EvaluateMoverPosition(0, localClientNum, locked, camera.lastViewTime, cgameGlob->time,
                                     camera.tweenStartPos, camera.tweenStartAngles);
        const float fraction = t / camera.tweenDuration;
        // Eases the position in and out: a fraction of 0.25 gives about 0.15, 0.5 gives 0.5 and 1
        // gives 1. The angles below use the plain fraction and turn at an even rate.
        const float f = (std::cos(fraction * kPi - kPi) + 1.0f) * 0.5f;
        for (int i = 0; i < 3; ++i) {
            float &org = cgameGlob->refdef.vieworg[i];
            org = camera.tweenStartPos[i] + (org - camera.tweenStartPos[i]) * f;
            cgameGlob->refdefViewAngles[i] = LerpAngle(camera.tweenStartAngles[i], cgameGlob->refdefViewAngles[i], fraction);
        }
    }
    // Runs with or without a blend. The mover step above covers the time from lastViewTime to now,
    // so a skipped update would make its next interval too long.
    Vec3Copy(cgameGlob->refdef.vieworg, camera.lastViewOrg);
    Vec3Copy(cgameGlob->refdefViewAngles, camera.lastViewAngles);
    camera.lastViewTime = cgameGlob->time;
}

// Blends evenly over the tween: from 65 toward 80, 0.1 seconds into 0.4, gives 68.75. The blended
// value is stored, so a new tween starts from the fov last shown.
float CG_TweenFov(int localClientNum, float fov)
{
    CgameGlobals *cgameGlob = CG_GetRunningLocalClientGlobals(localClientNum);
    cg_camera_data_t &camera = cgameGlob->cameraData;
    // If the clock has gone back, the start lies in the future and a negative elapsed time would
    // push the fov past its start value. A start of 0 lets the tween run out by the clock itself.
    if (camera.tweenStartTime > cgameGlob->time)
        camera.tweenStartTime = 0;
    const float elapsed = static_cast<float>(cgameGlob->time - camera.tweenStartTime) * 0.001f;
    // No tween has begun while its duration is zero (a clock before zero is still "before" it).
    if (elapsed < camera.tweenDuration && camera.tweenDuration > 0.0f)
        fov = camera.tweenStartFov + (fov - camera.tweenStartFov) * elapsed / camera.tweenDuration;
    camera.lastFov = fov;
    return fov;
}

// Shows the stored editor view. A stick pushed beyond 50 in either direction clears the active
// flag, yet this call still places the editor view; the next camera choice is the one that moves
// on.
void CG_ApplyEditorCamera(int localClientNum)
{
    CgameGlobals *cgameGlob = CG_GetRunningLocalClientGlobals(localClientNum);
    user_cmd_t cmd{};
    if (CL_GetUserCmd(localClientNum, CL_GetCurrentCmdNumber(localClientNum), &cmd)) {
        for (const int8_t axis : {cmd.forwardmove, cmd.rightmove, cmd.pitchmove, cmd.yawmove}) {
            if (std::abs(static_cast<int>(axis)) > kEditorCameraStickLimit)
                cgameGlob->editorCameraActive = 0;
        }
    }
    Vec3Copy(cgameGlob->editorCameraAngles, cgameGlob->refdefViewAngles);
    AnglesToAxis(cgameGlob->refdefViewAngles, cgameGlob->refdef.viewaxis);
    Vec3Copy(cgameGlob->editorCameraOrigin, cgameGlob->refdef.vieworg);
}

void CG_SetCameraOverride(const float *origin, const float *angles)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
    if (!cgameGlob)
        return;
    // The editor's text may read as no number; the view cannot stand there.
    for (int i = 0; i < 3; ++i) {
        if (!std::isfinite(origin[i]) || !std::isfinite(angles[i])) {
            Com_PrintWarning(CON_CHANNEL_SYSTEM, "Editor camera move ignored: its origin or angles are not numbers\n");
            return;
        }
    }
    // Copied only after all six numbers have passed, so a rejected move leaves the previous editor
    // view whole and the active flag as it was.
    Vec3Copy(origin, cgameGlob->editorCameraOrigin);
    Vec3Copy(angles, cgameGlob->editorCameraAngles);
    cgameGlob->editorCameraActive = 1;
}
