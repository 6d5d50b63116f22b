/*
 * Answers client script questions about entity motion, the camera, water and the local player, and
 * starts bullet traces, earthquakes and rumbles. Methods resolve self, compute a value through the
 * helpers and push it on the script VM, or raise a script error. Motion comes from one of three
 * sources: vehicle physics or its networked delta, the predicted player state, or the difference
 * between two snapshots. Several builtins ignore self and work on local client 0.
 */
#include "cgame/cscr_queries.h"

#include "cgame/cscr_footsteps.h"

#include <cmath>
#include <cstdio>

#include "cgame/cg_camera_shake.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_rumble.h"
#include "client/cl_gamestate.h"
#include "qcommon/cm_tracequery.h"
#include "qcommon/com_localclients.h"
#include "qcommon/dvar.h"
#include "qcommon/files.h"
#include "universal/q_shared.h"
#include "cgame/cg_main.h"
#include "cgame/cg_trace.h"
#include "cgame/cscr_entities.h"
#include "cgame/cscr_methods.h"
#include "cgame/cscr_movers.h"
#include "physics/phys_nitrous_vehicle.h"
#include "physics/phys_objects.h"
#include "zk/physics/include/rigid_body.h"
#include "bgame/bg_trajectory.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "universal/com_vector.h"
#include "vehicle/vehicle_path.h"
#include "qcommon/com_dobj.h"

namespace {

constexpr scriptInstance_t kInst = SCRIPTINSTANCE_CLIENT;
constexpr int kLocalClient = 0;
// The squares of 100 and 170 units per second, so that CScr_GetMovementType can compare without
// taking a square root.
constexpr float kWalkSpeedSq = 10000.0f;
constexpr float kRunSpeedSq = 28900.0f;
constexpr int kBulletContents = 0x806833;
constexpr int kBulletContentsAll = 0x280E833;
constexpr float kWaterSearch = 200.0f;
constexpr int kRumbleConfigStrings = 1010;
constexpr int kRumbles = 48;
constexpr uint32_t kLoopingRumbleFlag = 0x1000;
constexpr int kSnapFlagsSplitscreenHost = 2 | 4;

// Self resolves the local player's number to the predicted player entity.
bool IsLocalPlayer(const centity_t *cent, int localClientNum)
{
    // Compares addresses, not entity numbers: it holds just for the predicted entity embedded in
    // this client's globals.
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    return cgameGlob && cent == &cgameGlob->predictedPlayerEntity;
}

// Where a trajectory puts the entity at a time: its base when it cannot be evaluated.
void PositionAt(const trajectory_t &tr, int time, vec3_t out)
{
    if (CScr_CanEvaluateTrajectory(tr))
        BG_EvaluateTrajectoryFast(&tr, time, out);
    else
        Vec3Copy(tr.trBase, out);
}

// The entity's motion between its positions at the two snapshots in units per second; false
// while the client game has not both.
bool SnapshotVelocity(const centity_t *cent, int localClientNum, vec3_t velocity)
{
    // Zeroed first because callers here ignore the return value; without both snapshots they then
    // see an entity at rest.
    Vec3Set(velocity, 0.0f, 0.0f, 0.0f);
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob || !cgameGlob->snap || !cgameGlob->nextSnap)
        return false;
    const int dt = cgameGlob->nextSnap->serverTime - cgameGlob->snap->serverTime;
    // Guards the division below. Two snapshots with the same time count as no motion, not as a
    // failure.
    if (dt <= 0)
        return true;
    vec3_t from, to;
    PositionAt(cent->prevState.pos, cgameGlob->snap->serverTime, from);
    PositionAt(cent->nextState.lerp.pos, cgameGlob->nextSnap->serverTime, to);
    Vec3Sub(to, from, velocity);
    // Snapshot times are in milliseconds: 10 units in 50 ms is scaled by 20 and gives 200 units
    // per second.
    Vec3Scale(velocity, 1000.0f / static_cast<float>(dt), velocity);
    return true;
}

bool IsVehicle(const centity_t *cent)
{
    const int type = cent->nextState.eType;
    return type == ET_HELICOPTER || type == ET_PLANE || type == ET_VEHICLE || type == ET_VEHICLE_CORPSE;
}

// A vehicle's networked motion: its position trajectory's delta at the frame's fraction between
// the two snapshots.
void InterpolatedDelta(const centity_t *cent, int localClientNum, vec3_t delta)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    // A fraction of 0 gives the older delta and 1 the newer: from 100 to 200 at 0.25 is 125.
    // Without a client game the newer one is used.
    const float frac = cgameGlob ? cgameGlob->frameInterpolation : 1.0f;
    const float *from = cent->prevState.pos.trDelta;
    const float *to = cent->nextState.lerp.pos.trDelta;
    for (int i = 0; i < 3; ++i)
        delta[i] = from[i] + (to[i] - from[i]) * frac;
}

// What getspeed and getvelocity share: a vehicle's own motion, the predicted velocity of the
// local player, else the snapshot motion.
void EntityVelocity(const centity_t *cent, int localClientNum, vec3_t velocity)
{
    if (IsVehicle(cent)) {
        const NitrousVehicle *physics = cent->nitrousVeh;
        // The physics body's velocity is preferred. If one link of the chain is null, the
        // networked delta takes its place.
        if (physics && physics->m_phys_user_data && physics->m_phys_user_data->body) {
            const phys_vec3 &v = physics->m_phys_user_data->body->t_vel;
            Vec3Set(velocity, v.x, v.y, v.z);
        } else {
            InterpolatedDelta(cent, localClientNum, velocity);
        }
        return;
    }
    if (IsLocalPlayer(cent, localClientNum)) {
        // The globals need no null test here, since IsLocalPlayer is true only when they exist.
        Vec3Copy(CG_GetLocalClientGlobals(localClientNum)->predictedPlayerState.velocity, velocity);
        return;
    }
    SnapshotVelocity(cent, localClientNum, velocity);
}

// A vehicle's speed: its physics vehicle's forward speed, else its networked motion along its
// facing.
float VehicleSpeed(const centity_t *cent, int localClientNum)
{
    // Signed, unlike the length reported for other entities: a vehicle moving backwards has a
    // negative speed.
    if (cent->nitrousVeh)
        return cent->nitrousVeh->m_forward_vel;
    vec3_t delta, forward;
    InterpolatedDelta(cent, localClientNum, delta);
    AnglesToVectors(cent->pose.angles, forward, nullptr, nullptr);
    // The projection drops sideways motion. With a delta of (0, 300, 0), facing along +y gives 300
    // and facing along -y gives -300.
    return Vec3Dot(delta, forward);
}

// The local player of the first local client with a next snapshot; null when there is none.
const snapshot_t *LocalPlayerSnapshot(const centity_t *cent, int localClientNum)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    // The callers here use the result as a yes or no: self is the local player and a next snapshot
    // has arrived.
    if (!cgameGlob || !cgameGlob->nextSnap || !IsLocalPlayer(cent, localClientNum))
        return nullptr;
    return cgameGlob->nextSnap;
}

// The water surface within the search distance of the camera, false without one.
bool CameraWater(vec3_t camera, float *surface)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(kLocalClient);
    if (!cgameGlob)
        return false;
    // Copied before the water search, so the camera position is valid even when the function
    // returns false for lack of water. CScr_GetEye depends on that.
    Vec3Copy(cgameGlob->refdef.vieworg, camera);
    *surface = CM_GetWaterHeight(camera, kWaterSearch, kWaterSearch);
    return *surface != CM_NO_WATER_HEIGHT;
}

// The rumble of argument 1 (a name, any case, or an index): its config-string name into name;
// false after the argument error for index 0 (or past the 48) or a name no rumble has.
bool RumbleArg(char (&name)[MAX_QPATH])
{
    // Slot 0 is never filled and stays empty, as index 0 stands for "no rumble".
    char names[kRumbles][MAX_QPATH] = {};
    for (int i = 1; i < kRumbles; ++i)
        CL_GetConfigString(kRumbleConfigStrings + i, names[i], sizeof(names[i]));
    int index = 0;
    const char *asked = "";
    if (Scr_GetType(kInst, 1) == VAR_INTEGER) {
        index = Scr_GetInt(kInst, 1);
        // Accepts 1 to 47. Other numbers fall back to 0 and raise the error below with an empty
        // name.
        if (index <= 0 || index >= kRumbles)
            index = 0;
        else
            asked = names[index];
    } else {
        asked = Scr_GetString(kInst, 1);
        // The first match ends the loop. Unused slots are skipped, so an empty name from the
        // script cannot match one of them.
        for (int i = 1; i < kRumbles && !index; ++i) {
            if (names[i][0] && !I_stricmp(names[i], asked))
                index = i;
        }
    }
    if (!index) {
        Scr_ParamErrorf(kInst, 0, "unknown rumble name '%s'", asked);
        return false;
    }
    // Copies the name as the config string spells it, which may differ in case from what the
    // script passed.
    std::snprintf(name, sizeof(name), "%s", names[index]);
    return true;
}

// What the three rumble methods read: self, the local client and the rumble; null after an error.
centity_t *RumbleArgs(scr_entref_t entref, int *localClientNum, char (&name)[MAX_QPATH])
{
    centity_t *cent = CScr_GetSelf(entref);
    if (!cent)
        return nullptr;
    *localClientNum = CScr_GetLocalClientNumArg(0);
    // The rumble is not looked up after a bad client number, so the script gets one error rather
    // than two.
    if (*localClientNum < 0 || !RumbleArg(name))
        return nullptr;
    return cent;
}

} // namespace

void CScr_GetSpeed(scr_entref_t entref)
{
    const centity_t *cent = CScr_GetSelf(entref);
    if (!cent)
        return;
    float speed = 0.0f;
    // Vehicles take a separate path to keep the sign of their forward speed; other entities report
    // the length of their velocity, which includes vertical motion.
    if (IsVehicle(cent)) {
        speed = VehicleSpeed(cent, entref.client);
    } else {
        vec3_t velocity;
        EntityVelocity(cent, entref.client, velocity);
        speed = Vec3Length(velocity);
    }
    // A NaN or infinity from physics or a trajectory becomes a script error instead of a value the
    // script would go on calculating with.
    if (!std::isfinite(speed)) {
        Scr_Error(kInst, "getspeed: the entity's motion is no number", false);
        return;
    }
    Scr_AddFloat(kInst, speed);
}

void CScr_GetVelocity(scr_entref_t entref)
{
    const centity_t *cent = CScr_GetSelf(entref);
    if (!cent)
        return;
    vec3_t velocity;
    EntityVelocity(cent, entref.client, velocity);
    if (!Scr_IsFiniteVector(velocity)) {
        Scr_Error(kInst, "getvelocity: the entity's motion is no number", false);
        return;
    }
    Scr_AddVector(kInst, velocity);
}

void CScr_GetMovementType(scr_entref_t entref)
{
    const centity_t *cent = CScr_GetSelf(entref);
    if (!cent)
        return;
    // The snapshots' motion of any entity, the local player's predicted one.
    vec3_t velocity;
    const bool localPlayer = IsLocalPlayer(cent, entref.client);
    if (localPlayer)
        Vec3Copy(CG_GetLocalClientGlobals(entref.client)->predictedPlayerState.velocity, velocity);
    else
        SnapshotVelocity(cent, entref.client, velocity);
    // Vertical speed counts for the local player alone, so another entity that is just falling has
    // no movement type.
    float speedSq = velocity[0] * velocity[0] + velocity[1] * velocity[1];
    if (localPlayer)
        speedSq += velocity[2] * velocity[2];
    // Written as a negation so that a NaN also gives the empty string. The bounds belong to the
    // faster type: (120, 90) squares to 22500, 150 units per second, and is "run"; exactly 100 is
    // "run" too.
    if (!(speedSq > 0.0f))
        Scr_AddString(kInst, "");
    else if (speedSq < kWalkSpeedSq)
        Scr_AddString(kInst, "walk");
    else if (speedSq < kRunSpeedSq)
        Scr_AddString(kInst, "run");
    else
        Scr_AddString(kInst, "sprint");
}

void CScr_IsLocalPlayer(scr_entref_t entref)
{
    // The client number is checked before it is used to look up the globals and the client's
    // entity number.
    Scr_AddBool(kInst, entref.client < MAX_LOCAL_CLIENTS && CG_GetLocalClientGlobals(entref.client) &&
                           entref.entnum == CG_GetClientNum(entref.client));
}

void CScr_HasDObj(scr_entref_t entref)
{
    const int localClientNum = CScr_GetLocalClientNumArg(0);
    if (localClientNum < 0)
        return;
    // The entity number is checked against the limit before the model lookup.
    Scr_AddBool(kInst, entref.entnum < CSCR_MAX_ENTITIES && Com_GetClientDObj(entref.entnum, localClientNum));
}

void CScr_IsGrenadeDud(scr_entref_t entref)
{
    // The missile data is read only after the type test, since it has meaning for missiles alone.
    if (const centity_t *cent = CScr_GetSelf(entref))
        Scr_AddBool(kInst, cent->nextState.eType == ET_MISSILE && cent->nextState.lerp.u.missile.forcedDud);
}

void CScr_IsInsideHeightLock(scr_entref_t entref)
{
    if (const centity_t *cent = CScr_GetSelf(entref))
        Scr_AddInt(kInst, VEH_IsInsideHeightLock(cent->pose.origin));
}

void CScr_GetCharacterIndex(scr_entref_t entref)
{
    const centity_t *cent = CScr_GetSelf(entref);
    if (!cent)
        return;
    Scr_AddInt(kInst, CScr_EntityCharacterIndex(cent));
}

// Self is ignored: the flag is set on local client 0, and CScr_StopPoisoning and CScr_IsPoisoned
// use the same one.
void CScr_StartPoisoning(scr_entref_t)
{
    if (CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(kLocalClient))
        cgameGlob->poisoned = 1;
}

void CScr_StopPoisoning(scr_entref_t)
{
    if (CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(kLocalClient))
        cgameGlob->poisoned = 0;
}

void CScr_IsPoisoned(scr_entref_t)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(kLocalClient);
    Scr_AddBool(kInst, cgameGlob && cgameGlob->poisoned);
}

void CScr_GetWeaponPosFrac(scr_entref_t)
{
    const int localClientNum = CScr_GetLocalClientInGameArg(0);
    if (localClientNum < 0)
        return;
    if (const player_state_t *ps = CG_GetPredictedPlayerState(localClientNum))
        Scr_AddFloat(kInst, ps->fWeaponPosFrac);
}

void CScr_GetCamPos(scr_entref_t entref)
{
    const centity_t *cent = CScr_GetSelf(entref);
    if (!cent)
        return;
    if (cent->nextState.eType != ET_PLAYER) {
        Scr_Error(kInst, "GetCamPos called on an entity that isn't a player...", false);
        return;
    }
    // A player other than the local one raises no error but pushes no value, so the script
    // receives no position.
    if (LocalPlayerSnapshot(cent, entref.client))
        Scr_AddVector(kInst, CG_GetLocalClientGlobals(entref.client)->refdef.vieworg);
}

void CScr_GetCamAngles(scr_entref_t entref)
{
    const centity_t *cent = CScr_GetSelf(entref);
    if (!cent)
        return;
    if (cent->nextState.eType != ET_PLAYER) {
        Scr_Error(kInst, "GetCamAngles called on an entity that isn't a player...", false);
        return;
    }
    if (LocalPlayerSnapshot(cent, entref.client))
        Scr_AddVector(kInst, CG_GetLocalClientGlobals(entref.client)->refdefViewAngles);
}

void CScr_GetEyeApprox(scr_entref_t)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(kLocalClient);
    if (!cgameGlob || !cgameGlob->nextSnap)
        return;
    const player_state_t &ps = cgameGlob->nextSnap->ps;
    // Built from the newest snapshot, not from the rendered camera that CScr_GetEye uses: an
    // origin height of 100 and a view height of 60 give an eye at 160.
    const vec3_t eye = {ps.origin[0], ps.origin[1], ps.origin[2] + ps.viewHeightCurrent};
    Scr_AddVector(kInst, eye);
}

void CScr_GetLocalClientNumber(scr_entref_t entref)
{
    // The same test as in CScr_IsLocalPlayer, but a failure here is a script error instead of
    // false.
    if (entref.client < MAX_LOCAL_CLIENTS && CG_GetLocalClientGlobals(entref.client) &&
        entref.entnum == CG_GetClientNum(entref.client)) {
        Scr_AddInt(kInst, entref.client);
        return;
    }
    Scr_Error(kInst, "You can only call GetLocalClientNumber on players.", false);
}

void CScr_Earthquake(scr_entref_t)
{
    const float scale = Scr_GetFloat(kInst, 0);
    const int duration = Scr_GetMsec(kInst, 1);
    vec3_t source;
    Scr_GetVector(kInst, 2, source);
    const float radius = Scr_GetFloat(kInst, 3);
    // All arguments are read and checked before the camera is touched, so a NaN cannot get into
    // the shake.
    if (!std::isfinite(scale) || !std::isfinite(radius) || !Scr_IsFiniteVector(source)) {
        Scr_Error(kInst, "earthquake: scale, source and radius must be finite", false);
        return;
    }
    if (CG_GetLocalClientGlobals(kLocalClient))
        CG_ShakeCamera(kLocalClient, scale, duration, source, radius);
}

void CScr_BulletTrace()
{
    vec3_t start, end;
    Scr_GetVector(kInst, 0, start);
    Scr_GetVector(kInst, 1, end);
    int contents = Scr_GetInt(kInst, 2) ? kBulletContentsAll : kBulletContents;
    int ignore = ENTITYNUM_NONE;
    // Anything but an entity here, undefined included, means that nothing is ignored by the trace.
    if (Scr_GetType(kInst, 3) == VAR_POINTER && Scr_GetPointerType(kInst, 3) == VAR_ENTITY) {
        const scr_entref_t ref = Scr_GetEntityRef(kInst, 3);
        if (ref.classnum == CLASS_NUM_ENTITY)
            ignore = ref.entnum;
    }
    if (Scr_GetOptionalInt(kInst, 4, 0))
        contents &= ~0x20;
    TraceResults trace{};
    trace.fraction = 1.0f;
    if (CG_GetLocalClientGlobals(kLocalClient))
        CG_TracePointDefaultFilter(&trace, start, end, ignore, contents, false, nullptr);
    CScr_AddTraceResult("bullettrace", start, end, trace, true);
}

void CScr_GetEye(scr_entref_t)
{
    vec3_t eye;
    float surface = 0.0f;
    if (!CameraWater(eye, &surface)) {
        if (CG_GetLocalClientGlobals(kLocalClient))
            Scr_AddVector(kInst, eye);
        return;
    }
    // A camera nearer the surface than the clip distance is held that far off it.
    const dvar_t *clip = CG_FindDvar("cg_cameraWaterClip");
    const float distance = clip ? Dvar_GetFloat(clip) : 0.0f;
    if (std::fabs(eye[2] - surface) < distance)
        eye[2] = eye[2] >= surface ? surface + distance : surface - distance;
    Scr_AddVector(kInst, eye);
}

void CScr_Underwater(scr_entref_t)
{
    vec3_t camera;
    float surface = 0.0f;
    Scr_AddBool(kInst, CameraWater(camera, &surface) && surface > camera[2]);
}

void CScr_IsSplitscreenHostMethod(scr_entref_t entref)
{
    const int primary = Com_LocalClients_GetPrimary();
    const CgameGlobals *cgameGlob = primary == kLocalClient ? CG_GetLocalClientGlobals(primary) : nullptr;
    Scr_AddBool(kInst, cgameGlob && cgameGlob->nextSnap && entref.entnum == CG_GetClientNum(primary) &&
                           (cgameGlob->nextSnap->snapFlags & kSnapFlagsSplitscreenHost));
}

void CScr_PlayRumbleOnEntity(scr_entref_t entref)
{
    int localClientNum;
    char name[MAX_QPATH];
    if (const centity_t *cent = RumbleArgs(entref, &localClientNum, name))
        CG_PlayRumbleOnEntity(localClientNum, name, cent->nextState.number);
}

void CScr_PlayRumbleLoopOnEntity(scr_entref_t entref)
{
    int localClientNum;
    char name[MAX_QPATH];
    centity_t *cent = RumbleArgs(entref, &localClientNum, name);
    if (!cent)
        return;
    cent->flags |= kLoopingRumbleFlag;
    CG_PlayRumbleLoopOnEntity(localClientNum, name, cent->nextState.number);
}

void CScr_StopRumble(scr_entref_t entref)
{
    int localClientNum;
    char name[MAX_QPATH];
    centity_t *cent = RumbleArgs(entref, &localClientNum, name);
    if (!cent)
        return;
    cent->flags &= ~kLoopingRumbleFlag;
    CG_StopRumble(localClientNum, name, cent->nextState.number);
}
