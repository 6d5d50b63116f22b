/*
 * Places the camera when the player's view is tied to another entity, and adjusts it for the view
 * model's camera tag. The entity comes from the predicted player state's viewlocked_entNum; its
 * pose is written to the refdef origin and view angles, and the missile path also keeps it in
 * remoteViewOrigin and remoteViewAngles. That remembered pair lets a steered view carry its angles
 * from frame to frame and holds the picture once the missile is gone. Shake and jitter go on top
 * of refdefViewAngles alone, so they must follow the step that sets those angles for the frame.
 */
#include "cgame/cg_missile_camera.h"

#include <algorithm>
#include <cmath>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_pmove.h"
#include "bgame/bg_weapon_state.h"
#include "bgame/bg_weapon_switch.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_pose.h"
#include "cgame/cg_weapon_queries.h"
#include "cgame/cg_weapons.h"
#include "client/cl_cgame.h"
#include "clientscript/scr_stringlist.h"
#include "demo/demo.h"
#include "demo/demo_play.h"
#include "qcommon/com_dobj.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"
#include "win32/win_critsect.h"
#include "xanim/dobj_skel.h"

namespace {

constexpr int kCameraChannel = 25;
// Serves as two limits in CG_MissileCameraJitter: the age up to which a missile gets new jitter,
// and the least time between two draws.
constexpr int kJitterMsec = 100;

CgameGlobals *Globals(int localClientNum)
{
    // The functions here use the result without a null test, so they must be called while the
    // client game runs.
    return CG_GetRunningLocalClientGlobals(localClientNum);
}

// The entity the player state locks the view to; null for none.
centity_t *ViewLockedEntity(int localClientNum, const CgameGlobals *cgameGlob)
{
    const int num = cgameGlob->predictedPlayerState.viewlocked_entNum;
    if (num < 0 || num >= ENTITYNUM_NONE)
        return nullptr;
    return CG_GetEntity(localClientNum, num);
}

// The server's positions and angles of the entity are numbers the view can take.
bool FinitePose(const centity_t *cent)
{
    // A NaN or infinity copied into the remembered remote view would stay there after the missile
    // is gone, so callers treat such an entity as missing.
    for (int i = 0; i < 3; ++i) {
        if (!std::isfinite(cent->pose.origin[i]) || !std::isfinite(cent->pose.angles[i]))
            return false;
    }
    return true;
}

bool GuidedMissileControlled(int localClientNum)
{
    return CG_GetMissileCameraWeapon(localClientNum).weaponData != 0;
}

void DvarVec(const char *name, int count, const float *fallback, float *out)
{
    const dvar_t *dvar = CG_FindDvar(name);
    const int type = count == 2 ? DVAR_TYPE_FLOAT_2 : DVAR_TYPE_FLOAT_3;
    // The type is compared first, because a dvar of this name may exist with another type; the
    // fallback is used then, as for a missing dvar.
    if (dvar && dvar->type == type) {
        if (count == 2)
            Dvar_GetVec2(dvar, out);
        else
            Dvar_GetVec3(dvar, out);
        return;
    }
    for (int i = 0; i < count; ++i)
        out[i] = fallback[i];
}

void TakeEntityView(CgameGlobals *cgameGlob, const centity_t *missile)
{
    // The remote pair is written along with the refdef so that CG_CalcMissileCameraView has a last
    // position to hold.
    Vec3Copy(missile->pose.origin, cgameGlob->remoteViewOrigin);
    Vec3Copy(missile->pose.angles, cgameGlob->remoteViewAngles);
    Vec3Copy(missile->pose.origin, cgameGlob->refdef.vieworg);
    Vec3Copy(missile->pose.angles, cgameGlob->refdefViewAngles);
}

void SteerGuidedMissile(int localClientNum, CgameGlobals *cgameGlob, const centity_t *missile)
{
    Vec3Copy(missile->pose.origin, cgameGlob->remoteViewOrigin);
    Vec3Copy(missile->pose.origin, cgameGlob->refdef.vieworg);
    // Steering starts from the missile's own angles on its first frame. The flag is cleared so
    // that later frames go on from the angles the player has built up.
    if (cgameGlob->remoteViewReset || Demo_IsPlaying()) {
        Vec3Copy(missile->pose.angles, cgameGlob->remoteViewAngles);
        Vec3Copy(missile->pose.angles, cgameGlob->refdefViewAngles);
        cgameGlob->remoteViewReset = 0;
    }
    user_cmd_t cmd;
    const bool haveCmd = CL_GetUserCmd(localClientNum, CL_GetCurrentCmdNumber(localClientNum), &cmd) != 0;
    const bool following = static_cast<uint32_t>(cgameGlob->predictedPlayerState.otherFlags) & CG_OTHERFLAGS_FOLLOWING;
    // The player's input turns the view when it is their own live view. In a killcam, while
    // following someone, or without a command, the missile's angles are taken instead.
    if (haveCmd && !cgameGlob->inKillCam && !following) {
        BG_UpdateLookAngles(cgameGlob->remoteViewAngles, &cmd, cgameGlob->frametime);
        Vec3Copy(cgameGlob->remoteViewAngles, cgameGlob->refdefViewAngles);
    } else {
        Vec3Copy(missile->pose.angles, cgameGlob->remoteViewAngles);
        Vec3Copy(missile->pose.angles, cgameGlob->refdefViewAngles);
    }
    cgameGlob->refdef.noCullLodOut = CG_DvarBool("cg_enableHelicopterNoCullLodOut", true);
    // Comes last and changes refdefViewAngles alone. If the shake reached remoteViewAngles, it
    // would add up in the steering from frame to frame.
    RemoteEyesShake(cgameGlob, missile);
}

void DrawJitter(CgameGlobals *cgameGlob)
{
    cgameGlob->missileJitterTime = cgameGlob->time;
    // Draws are in hundredths: 250 gives an amplitude of 2.5 degrees. Pitch and yaw reach about 5
    // degrees and roll about 20, with frequencies of about 2 to 5 radians per second.
    cgameGlob->missileJitterAmp[0] = static_cast<float>(CG_RandomInt(0, 500)) * 0.01f;
    cgameGlob->missileJitterAmp[1] = static_cast<float>(CG_RandomInt(0, 500)) * 0.01f;
    cgameGlob->missileJitterAmp[2] = static_cast<float>(CG_RandomInt(0, 2000)) * 0.01f;
    for (int i = 0; i < 3; ++i)
        cgameGlob->missileJitterFreq[i] = static_cast<float>(CG_RandomInt(200, 500)) * 0.01f;
}

void DecayJitter(CgameGlobals *cgameGlob)
{
    // Takes off a random part that shrinks with the amplitude: at 5.0 the bound is 10, so at most
    // 0.1 goes per call. Below 0.5 the bound truncates to 0.
    for (float &amp : cgameGlob->missileJitterAmp)
        amp -= static_cast<float>(CG_RandomInt(0, static_cast<int>(amp * 2.0f))) * 0.01f;
}

} // namespace

void CG_CalcMissileCameraView(int localClientNum)
{
    CgameGlobals *cgameGlob = Globals(localClientNum);
    const centity_t *missile = ViewLockedEntity(localClientNum, cgameGlob);
    if (missile && !FinitePose(missile))
        missile = nullptr;
    // Steering is tested before the entity type, so a guided weapon's view does not depend on
    // ET_MISSILE.
    if (missile && GuidedMissileControlled(localClientNum)) {
        SteerGuidedMissile(localClientNum, cgameGlob, missile);
        return;
    }
    if (missile && missile->nextState.eType == ET_MISSILE) {
        TakeEntityView(cgameGlob, missile);
        return;
    }
    // The missile is gone: the view stays where it was last seen.
    Vec3Copy(cgameGlob->remoteViewOrigin, cgameGlob->refdef.vieworg);
    Vec3Copy(cgameGlob->remoteViewAngles, cgameGlob->refdefViewAngles);
}

void CG_MissileCameraJitter(int localClientNum)
{
    CgameGlobals *cgameGlob = Globals(localClientNum);
    const centity_t *missile = ViewLockedEntity(localClientNum, cgameGlob);
    if (!missile || !FinitePose(missile) || GuidedMissileControlled(localClientNum) || CG_DvarInt("cl_paused", 0) != 0 ||
        missile->nextState.eType != ET_MISSILE ||
        !(static_cast<uint32_t>(cgameGlob->predictedPlayerState.eFlags2) & EF2_REMOTE_CONTROL) ||
        Demo_IsTimePaused())
        return;
    // A young missile gets one draw: by the time another would be due, more than 100 ms have
    // passed and the missile is too old. From then on the amplitudes decay.
    if (cgameGlob->time - missile->prevState.pos.trTime < kJitterMsec &&
        cgameGlob->time - cgameGlob->missileJitterTime > kJitterMsec)
        DrawJitter(cgameGlob);
    else
        DecayJitter(cgameGlob);
    const float s = static_cast<float>(Sys_Milliseconds() - cgameGlob->missileJitterTime) * 0.001f;
    float *angles = cgameGlob->refdefViewAngles;
    const float *freq = cgameGlob->missileJitterFreq;
    const float *amp = cgameGlob->missileJitterAmp;
    // Roll is set from the missile's pose, while pitch and yaw are added to the present angles.
    // These must have been set anew this frame, or the offsets would pile up. With frequency 3 and
    // amplitude 4, half a second in gives 4 * sin(1.5), about 3.99 degrees.
    angles[2] = missile->pose.angles[2] + std::sin(s * freq[2]) * amp[2];
    angles[0] += std::sin(s * freq[0]) * amp[0];
    angles[1] += std::sin(s * freq[1]) * amp[1];
}

bool CG_UpdateLinkedView(int localClientNum)
{
    const CgameGlobals *cgameGlob = Globals(localClientNum);
    if (!(static_cast<uint32_t>(cgameGlob->predictedPlayerState.linkFlags) & CG_LINKFLAGS_LINKED_VIEW))
        return false;
    return CalcLinkedWeaponViewValues(localClientNum);
}

bool CalcLinkedWeaponViewValues(int localClientNum)
{
    CgameGlobals *cgameGlob = Globals(localClientNum);
    const player_state_t &ps = cgameGlob->predictedPlayerState;
    ASSERT_MSG((static_cast<uint32_t>(ps.linkFlags) & CG_LINKFLAGS_LINKED_VIEW), "(ps->linkFlags & (1<<2))");
    // The server may link the view while it locks it to nothing: no tag gives the origin then.
    const centity_t *linked = ViewLockedEntity(localClientNum, cgameGlob);
    if (!linked)
        return false;
    const int num = ps.viewlocked_entNum;
    // An entity outside the next snapshot has no current pose to attach the view to.
    if (!(linked->flags & CENT_FLAG_NEXT_VALID)) {
        Com_PrintWarning(kCameraChannel, "Weaponview linked entity (#%i) is not in local client #%i's snapshot.\n",
                         num, localClientNum);
        return false;
    }
    DObj *obj = Com_GetClientDObj(num, localClientNum);
    if (!obj) {
        Com_PrintWarning(kCameraChannel, "Couldn't get dobj of linked entity (#%i) for client #%i.\n", num,
                         localClientNum);
        return false;
    }
    // SL_FindString gives 0 for a string that is not in the table, and that tag is then skipped.
    const unsigned int tagPlayer = SL_FindString("tag_player");
    const unsigned int tagOrigin = SL_FindString("tag_origin");
    vec3_t axis[3];
    // tag_player is preferred and tag_origin is the fallback. Both write the view origin directly;
    // the axis is discarded, as this function takes no angles from the tag.
    const bool found =
        (tagPlayer && CG_DObjGetWorldTagPos(&linked->pose, obj, tagPlayer, cgameGlob->refdef.vieworg)) ||
        (tagOrigin && CG_DObjGetWorldTagMatrix(&linked->pose, obj, tagOrigin, axis, cgameGlob->refdef.vieworg));
    // A helicopter shakes the view even when neither tag was found; the result still reports the
    // tags alone.
    if (linked->nextState.eType == ET_HELICOPTER)
        RemoteEyesShake(cgameGlob, linked);
    return found;
}

void RemoteEyesShake(CgameGlobals *cgameGlob, const centity_t *possessedEnt)
{
    ASSERT_MSG((cgameGlob), "(cgameGlob)");
    ASSERT_MSG((possessedEnt), "(possessedEnt)");
    const int type = possessedEnt->nextState.eType;
    vec3_t angles, freqs;
    vec2_t range;
    if (type == ET_HELICOPTER) {
        const float a[3] = {0.221f, 0.15f, 2.0f}, f[3] = {31.0f, 90.0f, 0.5f}, r[2] = {2000.0f, 5000.0f};
        DvarVec("cameraShakeRemoteHelo_Angles", 3, a, angles);
        DvarVec("cameraShakeRemoteHelo_Freqs", 3, f, freqs);
        DvarVec("cameraShakeRemoteHelo_SpeedRange", 2, r, range);
    } else {
        // Other types get the warning and then the missile's values.
        if (type != ET_MISSILE)
            Com_PrintWarning(kCameraChannel,
                             "RemoteEyesShake(): Enttype '%i' not expected, code should be modified to handle it.\n",
                             type);
        const float a[3] = {0.05f, 0.7f, 0.07f}, f[3] = {42.0f, 0.7f, 100.0f}, r[2] = {1000.0f, 4000.0f};
        DvarVec("cameraShakeRemoteMissile_Angles", 3, a, angles);
        DvarVec("cameraShakeRemoteMissile_Freqs", 3, f, freqs);
        DvarVec("cameraShakeRemoteMissile_SpeedRange", 2, r, range);
    }
    const float minSpeed = std::max(range[0], 0.0f);
    float maxSpeed = range[1];
    // Keeps maxSpeed above minSpeed and so above zero for the division below. The negated
    // comparison also catches a NaN maximum.
    if (!(minSpeed < maxSpeed))
        maxSpeed = minSpeed + 1.0f;
    const float length = Vec3Length(possessedEnt->nextState.lerp.pos.trDelta);
    const float speed = std::clamp(std::isfinite(length) ? length : minSpeed, minSpeed, maxSpeed);
    // With the default helicopter range of 2000 to 5000, a speed of 3500 gives 0.7. One at rest is
    // raised to 2000 and gives 0.4, so the shake does not stop with the motion.
    const float f = std::clamp(speed / maxSpeed, 0.0f, 1.0f);
    // Seconds times pi, so a frequency of 2 makes one full swing per second.
    const float t = static_cast<float>(cgameGlob->refdef.time) * 0.001f * 3.141593f;
    for (int i = 0; i < 3; ++i)
        cgameGlob->refdefViewAngles[i] += std::sin(freqs[i] * t) * angles[i] * f;
}

void CG_ApplyViewModelCameraTag(int localClientNum)
{
    CgameGlobals *cgameGlob = Globals(localClientNum);
    const player_state_t &ps = cgameGlob->predictedPlayerState;
    // In these states the camera is left as it is and the saved view model camera is not updated.
    if (ps.pm_type == PM_NOCLIP || ps.pm_type == PM_UFO || (static_cast<uint32_t>(ps.eFlags) & EF_TURRET) ||
        BG_PlayerWeaponsDisabledInVehicle(&ps) || cgameGlob->renderingThirdPerson == 1 ||
        !BG_GetViewmodelWeapon(&ps).weaponData)
        return;
    DObj *obj = Com_GetClientDObj(CG_GetViewModelDObjHandle(localClientNum), localClientNum);
    if (!obj)
        return;
    cg_refdef_t &refdef = cgameGlob->refdef;
    // The camera is saved before the tag overwrites the refdef, since the view model has to be
    // posed at the camera without the tag's offset.
    for (int i = 0; i < 3; ++i)
        Vec3Copy(refdef.viewaxis[i], cgameGlob->viewModelCameraAxis[i]);
    Vec3Copy(refdef.vieworg, cgameGlob->viewModelCameraOrigin);
    // The view model stands at the camera with a fresh skeleton, so the tag is computed anew (the
    // skeleton is the object's under its lock).
    DObjLock(obj);
    DObjSkelClear(obj);
    DObjUnlock(obj);
    Vec3Copy(cgameGlob->viewModelCameraOrigin, cgameGlob->viewModelPose.origin);
    AxisToAngles(cgameGlob->viewModelCameraAxis, cgameGlob->viewModelPose.angles);
    const unsigned int tagCamera = SL_FindString("tag_camera");
    // The angles are derived again from the tag's axis so that refdefViewAngles and viewaxis
    // describe the same direction.
    if (tagCamera &&
        CG_DObjGetWorldTagMatrix(&cgameGlob->viewModelPose, obj, tagCamera, refdef.viewaxis, refdef.vieworg))
        AxisToAngles(refdef.viewaxis, cgameGlob->refdefViewAngles);
}
