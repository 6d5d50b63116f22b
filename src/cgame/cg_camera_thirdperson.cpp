/*
 * Decides whether the local client's frame is drawn in third person and places the camera for it.
 * CG_UpdateThirdPerson stores the decision in renderingThirdPerson, which the spectator camera
 * reads when it picks a trace mask. CG_OffsetThirdPersonView first moves the view origin to a
 * pivot on the player or his corpse, then either pulls the camera back itself or hands that pivot
 * to CG_OffsetSpectatorThirdPersonView. Both work in place on the client game's refdef, so the
 * order of their steps matters.
 */
#include "cgame/cg_camera_thirdperson.h"

#include <cmath>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_pmove.h"
#include "bgame/bg_state.h"
#include "cgame/cg_camera.h"
#include "cgame/cg_camera_extra.h"
#include "cgame/cg_camera_vehicle.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_entity_bounds.h"
#include "cgame/cg_killcam.h"
#include "cgame/cg_main.h"
#include "cgame/cg_pose.h"
#include "gfx_d3d/r_sunshadow.h"
#include "cgame/cg_view_values.h"
#include "cgame/cg_vehicle.h"
#include "client/client.h"
#include "clientscript/scr_stringlist.h"
#include "demo/demo.h"
#include "demo/demo_camera.h"
#include "demo/demo_clip.h"
#include "qcommon/cm_tracequery.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"
#include "vehicle/vehicle_def.h"

int cg_deathCamWarningTimes[3];

namespace {

constexpr int kThirdPersonFixed = 1;
constexpr int kThirdPersonLocked = 2;
constexpr int kCorpseBase = 18;
constexpr float kDeathCamRadius = 15.0f;
constexpr float kDeathCamHeight = 60.0f;
constexpr int kWarningInterval = 4000;
constexpr float kRadToDeg = 57.29578f;
constexpr float kFocusDistance = 512.0f;
constexpr float kWaterSearch = 200.0f;
constexpr int kThirdPersonMask = 0x810811;
constexpr int kSpectatorMask = 0x2818011;
// Equal to the mask above except that bit 0x8000 is clear.
constexpr int kSpectatorMaskZombies = 0x2810011;

int ThirdPersonMode()
{
    return CG_DvarInt("cg_thirdPersonMode", kThirdPersonFixed);
}

// Replaces both view origin and axis, so the callers return right after it without a trace.
void ApplyLockedCamera(CgameGlobals *cgameGlob)
{
    vec3_t angles, origin;
    CG_GetLockedThirdPersonCamera(angles, origin);
    AnglesToAxis(angles, cgameGlob->refdef.viewaxis);
    Vec3Copy(origin, cgameGlob->refdef.vieworg);
}

bool RemoteControlledVehicle(int localClientNum, const player_state_t &ps)
{
    // The number indexes the entities, so its range is checked before the lookup.
    if (ps.viewlocked_entNum < 0 || ps.viewlocked_entNum >= CG_MAX_SNAPSHOT_ENTITIES)
        return false;
    const centity_t *cent = CG_GetEntity(localClientNum, ps.viewlocked_entNum);
    if (!(cent->flags & CENT_FLAG_NEXT_VALID))
        return false;
    const VehicleDef *def = CG_GetVehicleDef(cent);
    return def && def->remoteControl;
}

const char *AnimName(int animIndex)
{
    if (!bgs || !bgs->animData)
        return "";
    // The toggle bit is no part of the index and would push it past the animation table.
    const int index = animIndex & ~ANIM_TOGGLEBIT;
    const anim_script_data_t &data = bgs->animData->animScriptData;
    return index >= 0 && index < data.numAnimations ? data.animations[index].name : "";
}

// The format must take the animation's name as a string and then the distance as a floating-point
// value, in that order. The kind picks the timer, so one warning doesn't silence the others.
void Warn(int kind, int time, const char *format, int animIndex, float distance)
{
    int &last = cg_deathCamWarningTimes[kind];
    if (time - last <= kWarningInterval)
        return;
    Com_Printf(18, format, AnimName(animIndex), distance);
    last = time;
}

// The death camera sits at the corpse's root bone, clamped near the player.
void PlaceOnCorpse(int localClientNum, CgameGlobals *cgameGlob)
{
    const player_state_t &ps = cgameGlob->predictedPlayerState;
    // The corpse slot comes with the snapshot: a slot outside the four is no corpse.
    if (ps.pm_type < PM_DEAD || ps.corpseIndex < 0 || ps.corpseIndex >= CG_MAX_CLIENT_CORPSES)
        return;
    // Corpse slot 2, for example, is entity 20.
    const int corpseNum = kCorpseBase + ps.corpseIndex;
    const centity_t *corpse = CG_GetEntity(localClientNum, corpseNum);
    if (!(corpse->flags & CENT_FLAG_NEXT_VALID) ||
        CG_GetViewBonePos(localClientNum, corpseNum, "j_mainroot", cgameGlob->refdef.vieworg) != CG_VIEW_BONE_FOUND)
        return;
    // A corpse in the air isn't clamped, so the camera follows its root bone freely until it has a
    // ground entity.
    if (corpse->nextState.groundEntityNum != ENTITYNUM_NONE)
        CG_ClampDeathCamOrigin(cgameGlob->refdef.vieworg, ps.origin, corpse->nextState.un2.anim.legsAnim,
                               cgameGlob->time);
}

// Gives the pitch in degrees, negative when the target is higher: 100 units ahead and 100 up is
// -45. The horizontal distance counts as at least 1, so a target straight above or below stays
// just short of vertical.
float PitchTowards(const vec3_t from, const vec3_t to)
{
    const float dx = to[0] - from[0];
    const float dy = to[1] - from[1];
    const float horizontal = std::sqrt(dx * dx + dy * dy);
    return -std::atan2(to[2] - from[2], horizontal > 1.0f ? horizontal : 1.0f) * kRadToDeg;
}

} // namespace

// The no-model result is -1 and so true as a condition; callers have to compare with
// CG_VIEW_BONE_FOUND.
int CG_GetViewBonePos(int localClientNum, int entityNum, const char *bone, vec3_t origin)
{
    DObj *obj = CG_GetEntityDObj(localClientNum, entityNum);
    if (!obj)
        return CG_VIEW_BONE_NO_MODEL;
    const unsigned int name = SL_FindString(bone);
    return name && CG_DObjGetWorldTagPos(&CG_GetEntity(localClientNum, entityNum)->pose, obj, name, origin)
               ? CG_VIEW_BONE_FOUND
               : CG_VIEW_BONE_MISSING;
}

// Works from the newest snapshot's player state, not the predicted one, so nextSnap must be set.
// The order of the tests is their priority: a free spectator resets the value to 0, and the
// forcing conditions after that can still make it 1.
void CG_UpdateThirdPerson(int localClientNum, bool forceThirdPerson)
{
    CgameGlobals *cgameGlob = CG_GetRunningLocalClientGlobals(localClientNum);
    ASSERT(cgameGlob->nextSnap);
    const player_state_t &ps = cgameGlob->nextSnap->ps;
    const uint32_t eFlags = static_cast<uint32_t>(ps.eFlags);
    int value = CG_IsThirdPerson(localClientNum) || ps.pm_type >= PM_DEAD ? 1 : 0;
    if (ps.pm_type == PM_SPECTATOR && !(static_cast<uint32_t>(ps.otherFlags) & CG_OTHERFLAGS_FOLLOWING))
        value = 0;
    const cg_camera_data_t &camera = cgameGlob->cameraData;
    if ((eFlags & EF_VEHICLE_ANIMATING) || ((eFlags & EF_VEHICLE) && RemoteControlledVehicle(localClientNum, ps)) ||
        CG_IsKillCamActive(localClientNum) || (static_cast<uint32_t>(ps.linkFlags) & CG_LINKFLAGS_LINKED_VIEW) ||
        (static_cast<uint32_t>(ps.eFlags2) & EF2_REMOTE_CONTROL) || CG_ScrCamActive(localClientNum) ||
        Demo_IsThirdPersonCamera() || Demo_IsFreeCamera() ||
        (cgameGlob->editorCameraActive && camera.cameraType == CG_CAMERA_EDITOR) || forceThirdPerson)
        value = 1;
    // The shadow body is for plain first person outside vehicles; any reason for third person
    // rules it out.
    const bool shadow = value == 0 && CG_DvarBool("r_enablePlayerShadow", false) && !(eFlags & EF_VEHICLE);
    if (shadow)
        value = 2;
    // Called with false as well, so that the renderer drops the shadow body once it no longer
    // applies.
    R_SetFirstPersonPlayerShadow(localClientNum, shadow);
    cgameGlob->renderingThirdPerson = value;
}

void CG_ClampDeathCamOrigin(vec3_t origin, const vec3_t playerOrigin, int animIndex, int time)
{
    const float dx = origin[0] - playerOrigin[0];
    const float dy = origin[1] - playerOrigin[1];
    const float distance = std::sqrt(dx * dx + dy * dy);
    if (distance > kDeathCamRadius) {
        // An offset of 30 and 40 is 50 units long, so the scale is 0.3 and the camera lands 9 and
        // 12 units off, in the same direction.
        const float scale = kDeathCamRadius / distance;
        origin[0] = playerOrigin[0] + dx * scale;
        origin[1] = playerOrigin[1] + dy * scale;
        Warn(0, time, "Death animation %s is moving tag 'j_mainroot' to much. Clamping camera. Distance %g\n",
             animIndex, distance);
    }
    if (origin[2] < playerOrigin[2]) {
        const float below = origin[2] - playerOrigin[2];
        origin[2] = playerOrigin[2];
        Warn(1, time,
             "Death animation %s is moving tag 'j_mainroot' to low. Will cause camera to go outside world. "
             "Distance %g\n",
             animIndex, below);
    }
    if (origin[2] > playerOrigin[2] + kDeathCamHeight) {
        // The distance printed is measured from the player's origin, not from the limit: a bone 80
        // units up prints 80 and is lowered to 60.
        const float above = origin[2] - playerOrigin[2];
        origin[2] = playerOrigin[2] + kDeathCamHeight;
        Warn(2, time,
             "Death animation %s is moving tag 'j_mainroot' to high. Will cause camera to go outside world. "
             "Distance %g\n",
             animIndex, above);
    }
}

void CG_ClampCameraAboveWater(CgameGlobals *cgameGlob, float minHeight)
{
    float *origin = cgameGlob->refdef.vieworg;
    const float water = CM_GetWaterHeight(origin, kWaterSearch, kWaterSearch);
    // A result of -131072 or less isn't taken as a water surface. With water at 100 and a minimum
    // of 8, a camera at 103 rises to 108 and one at 120 stays.
    if (water > -131072.0f && origin[2] < water + minHeight)
        origin[2] = water + minHeight;
}

void CG_OffsetThirdPersonView(int localClientNum)
{
    CgameGlobals *cgameGlob = CG_GetRunningLocalClientGlobals(localClientNum);
    const player_state_t &ps = cgameGlob->predictedPlayerState;
    cg_refdef_t &refdef = cgameGlob->refdef;
    if (ThirdPersonMode() == kThirdPersonLocked) {
        ApplyLockedCamera(cgameGlob);
        return;
    }
    // A linked view keeps the origin and axis it already has.
    if (static_cast<uint32_t>(ps.linkFlags) & CG_LINKFLAGS_LINKED_VIEW)
        return;
    // On a turret the current view origin stays the pivot. Otherwise the pivot is the head bone,
    // and without one the view is left without a third-person offset.
    if (!(ps.eFlags & EF_TURRET)) {
        if (CG_GetViewBonePos(localClientNum, ps.clientNum, "j_head", refdef.vieworg) != CG_VIEW_BONE_FOUND)
            return;
    }
    // Has to follow the head lookup, since for a dead player the corpse's root bone replaces the
    // head as pivot.
    PlaceOnCorpse(localClientNum, cgameGlob);
    if ((static_cast<uint32_t>(ps.otherFlags) & CG_OTHERFLAGS_FOLLOWING) || Demo_IsThirdPersonCamera()) {
        CG_OffsetSpectatorThirdPersonView(localClientNum, 0);
        return;
    }
    // Two sets of angles: focusAngles finds the point to look at, cameraAngles the direction in
    // which the camera is pulled back.
    vec3_t cameraAngles, focusAngles;
    Vec3Copy(cgameGlob->refdefViewAngles, cameraAngles);
    Vec3Copy(cgameGlob->refdefViewAngles, focusAngles);
    if (ps.pm_type >= PM_DEAD)
        cameraAngles[1] = focusAngles[1] = static_cast<float>(ps.deathYaw);
    // Positive pitch looks down, so this limits how steeply the focus point can drop.
    if (focusAngles[0] > 45.0f)
        focusAngles[0] = 45.0f;
    vec3_t forward, focus, desired;
    AnglesToVectors(focusAngles, forward, nullptr, nullptr);
    Vec3Mad(refdef.vieworg, kFocusDistance, forward, focus);
    Vec3Copy(refdef.vieworg, desired);
    desired[2] += 8.0f;
    // Half the pitch makes the camera rise and sink less than the view turns: looking down 40
    // degrees pulls it back along a 20 degree slope.
    cameraAngles[0] *= 0.5f;
    cameraAngles[1] -= CG_DvarFloat("cg_thirdPersonAngle", 0.0f);
    AnglesToVectors(cameraAngles, forward, nullptr, nullptr);
    Vec3Mad(desired, -CG_DvarFloat("cg_thirdPersonRange", 120.0f), forward, desired);
    vec3_t start;
    // The trace writes its result to vieworg, so the pivot is passed as a copy.
    Vec3Copy(refdef.vieworg, start);
    CG_CameraTrace(cgameGlob, start, desired, kThirdPersonMask, refdef.vieworg, true, false);
    const float aboveWater = CG_DvarFloat("tu7_cg_deathCamAboveWater", 0.0f);
    // Comes after the trace, which would overwrite the raised height, and before the pitch is
    // worked out from the final position.
    if (ps.pm_type >= PM_DEAD && aboveWater > 0.0f)
        CG_ClampCameraAboveWater(cgameGlob, aboveWater);
    // The trace may have moved the camera, so the pitch is aimed again at the focus point 512
    // units ahead of the pivot. The yaw keeps the cg_thirdPersonAngle turn.
    cameraAngles[0] = PitchTowards(refdef.vieworg, focus);
    AnglesToAxis(cameraAngles, refdef.viewaxis);
}

// Expects vieworg to hold the pivot already, as CG_OffsetThirdPersonView leaves it.
void CG_OffsetSpectatorThirdPersonView(int localClientNum, int traceMode)
{
    CgameGlobals *cgameGlob = CG_GetRunningLocalClientGlobals(localClientNum);
    const player_state_t &ps = cgameGlob->predictedPlayerState;
    cg_refdef_t &refdef = cgameGlob->refdef;
    ASSERT_MSG((Demo_IsThirdPersonCamera() || (static_cast<uint32_t>(ps.otherFlags) & CG_OTHERFLAGS_FOLLOWING)),
               "(Demo_IsThirdPersonCamera() || cgameGlob->predictedPlayerState.otherFlags & (1<<1))");
    const int mode = ThirdPersonMode();
    if (mode == kThirdPersonLocked) {
        ApplyLockedCamera(cgameGlob);
        return;
    }
    // Runs before the client's view angles and the view origin are read, so any change it makes to
    // them counts in this frame.
    if (Demo_IsClipPlaying() || Demo_IsClipPreviewRunning())
        Demo_LerpClipCamera(localClientNum);
    vec3_t cameraAngles = {0.0f, 0.0f, 0.0f};
    if (const ClientActive *cl = CL_GetLocalClientGlobals(localClientNum))
        Vec3Copy(cl->viewangles, cameraAngles);
    vec3_t focusAngles;
    Vec3Copy(cameraAngles, focusAngles);
    // In fixed mode the client's own yaw is relative to the view's: 30 on top of 170 gives 200,
    // normalized below to -160. In other modes the client's yaw stands alone.
    if (mode == kThirdPersonFixed) {
        cameraAngles[1] += cgameGlob->refdefViewAngles[1];
        focusAngles[1] += cgameGlob->refdefViewAngles[1];
    }
    cameraAngles[1] = AngleNormalize180(cameraAngles[1]);
    focusAngles[1] = AngleNormalize180(focusAngles[1]);
    vec3_t forward, focus, desired;
    AnglesToVectors(focusAngles, forward, nullptr, nullptr);
    Vec3Mad(refdef.vieworg, kFocusDistance, forward, focus);
    // Yields the same direction with the pitch brought between -90 and 90, so 330 becomes -30.
    focusAngles[0] = PitchTowards(refdef.vieworg, focus);
    // Turns just the direction of the pull-back. The final axis comes from cameraAngles, so unlike
    // in CG_OffsetThirdPersonView the angle shifts the camera without turning the view.
    focusAngles[1] -= CG_DvarFloat("cg_thirdPersonAngle", 0.0f);
    AnglesToVectors(focusAngles, forward, nullptr, nullptr);
    Vec3Mad(refdef.vieworg, -CG_DvarFloat("cg_thirdPersonRange", 120.0f), forward, desired);
    int mask = Com_SessionMode_IsZombiesGame() ? kSpectatorMaskZombies : kSpectatorMask;
    // Needs renderingThirdPerson from CG_UpdateThirdPerson. If the view-locked entity has no
    // vehicle definition, the session's mask stays.
    if (traceMode == 2 && cgameGlob->renderingThirdPerson == 1 && ps.viewlocked_entNum >= 0 &&
        ps.viewlocked_entNum < CG_MAX_SNAPSHOT_ENTITIES) {
        if (const VehicleDef *def = CG_GetVehicleDef(CG_GetEntity(localClientNum, ps.viewlocked_entNum)))
            mask = CG_VehicleCameraTraceMask(def->type);
    }
    vec3_t start;
    Vec3Copy(refdef.vieworg, start);
    CG_CameraTrace(cgameGlob, start, desired, mask, refdef.vieworg, true, false);
    AnglesToAxis(cameraAngles, refdef.viewaxis);
}
