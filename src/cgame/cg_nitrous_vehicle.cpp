/*
 * Ties a client's vehicle entities to physics vehicles and keeps the two in step. The entity pass
 * enters at CG_PlaceNitrousVehicle, which creates the physics vehicle when there is none yet and
 * then chooses the source of the pose: the body for a vehicle driven or simulated here, otherwise
 * the snapshots, with the body pulled after them. The entity's nitrousVeh pointer links both
 * sides: creation sets it, release clears it, and the readers for camera, sound, wheels and script
 * fall back or do nothing without it. Flags and events are changed under CRITSECT_PHYSICS, while
 * several plain getters read without it.
 */
#include "cgame/cg_nitrous_vehicle.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_trajectory.h"
#include "cgame/cg_dobj.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_entity_bounds.h"
#include "cgame/cg_killcam.h"
#include "cgame/cg_lerp.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_vehicle.h"
#include "cgame/cscr_entities.h"
#include "client/cl_cgame.h"
#include "client/client.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm.h"
#include "clientscript/scr_vm_native.h"
#include "clientscript/scr_vm_threads.h"
#include "demo/demo.h"
#include "physics/phys_nitrous_client.h"
#include "physics/phys_nitrous_vehicle.h"
#include "physics/phys_objects.h"
#include "physics/phys_world.h"
#include "zk/physics/include/rbc_defs/rbc_wheel.h"
#include "qcommon/com_dvars.h"
#include "qcommon/com_localclients.h"
#include "qcommon/dvar.h"
#include "universal/com_surfacetypes.h"
#include "vehicle/vehicle_def.h"
#include "win32/win_critsect_scope.h"
#include "xanim/dobj.h"
#include "zk/physics/include/rbc_defs/rbc_wheel.h"

namespace {

// Tells, per local client, whether the last CG_NitrousVehicleIntoPredictedState call filled the
// predicted vehicle state from a body. That call clears the entry before its other checks, so a
// failed attempt never leaves an old true behind.
bool s_physicsDriven[MAX_LOCAL_CLIENTS];

// The movement type of a spectator (the movement headers clash with the surface table's).
constexpr int kPmSpectator = 5;
// Bit 0 of the networked vehicle flags. It only bars the case of a vehicle simulated in this
// process; the local driver is accepted before the bit is looked at.
constexpr uint32_t kVehicleStateFlagNoLocalControl = 1u << 0;
// Snapshot values beyond this are refused before they reach a body.
constexpr float kMaxSnapshotValue = 100000.0f;
// Quieter loops are silent.
constexpr float kSilentVolume = 1.52879e-5f;
// A launch force the body takes at once (the physics refuses larger ones).
constexpr float kMaxLaunchForce = 100000.0f;

// A dvar that cannot be found counts as switched on, so only an explicit false turns the client's
// physics vehicles off.
bool ClientSideVehicles()
{
    static DvarLookup s_clientSideVehicles{"sv_clientSideVehicles"};
    const dvar_t *dvar = Dvar_FindCached(&s_clientSideVehicles);
    return !dvar || Dvar_GetBool(dvar);
}

// The pointer is tested first because sv_running may still be null; that counts as no server.
bool ServerRunsHere()
{
    return sv_running && Dvar_GetBool(sv_running);
}

// Checks three components against plus or minus kMaxSnapshotValue, the limit itself included. The
// finite test has to stand on its own: a NaN compares false with everything and would slip past
// the range test.
bool SaneVec(const float *v)
{
    for (int i = 0; i < 3; ++i) {
        if (!std::isfinite(v[i]) || std::fabs(v[i]) > kMaxSnapshotValue)
            return false;
    }
    return true;
}

// Covers the base and the delta only. The type, time and duration are not looked at, so callers
// must not rely on them after this passes.
bool SaneTrajectory(const trajectory_t &tr)
{
    return SaneVec(tr.trBase) && SaneVec(tr.trDelta);
}

// The driving test without the active-client and next-snapshot checks.
bool DrivesVehicle(const CgameGlobals *cgameGlob, const centity_t *cent)
{
    if (Demo_IsPlaying())
        return false;
    // Uses the predicted state, so getting in or out counts as soon as it is predicted. Being in
    // some vehicle is not enough: the view-locked entity must be this one, and a spectator or a
    // client following another player is turned down.
    const player_state_t &ps = cgameGlob->predictedPlayerState;
    return ps.pm_type != kPmSpectator && !(static_cast<uint32_t>(ps.otherFlags) & CG_OTHERFLAGS_FOLLOWING) &&
           (static_cast<uint32_t>(ps.eFlags) & EF_VEHICLE) && ps.viewlocked_entNum == cent->nextState.number;
}

// Here un3 serves as the index into the game models. Index 0 means no model, and an index outside
// the table gives null instead of reading past its end.
const XModel *VehicleModel(int localClientNum, const centity_t *cent)
{
    const CgameStatic *cgs = CG_GetLocalClientStatics(localClientNum);
    const int index = cent->nextState.un3;
    return cgs && index > 0 && index < CG_GAME_MODELS ? cgs->gameModels[index] : nullptr;
}

// Reads into locals first, so when the physics has no transform to give, the entity keeps the pose
// it had instead of a half-written one.
void ReadPose(NitrousVehicle *v, centity_t *cent, int time)
{
    vec3_t origin, angles;
    CriticalSectionScope lock(CRITSECT_PHYSICS);
    if (!NitrousVehicle_GetRenderTransform(v, origin, angles, time, false))
        return;
    Vec3Copy(origin, cent->pose.origin);
    Vec3Copy(angles, cent->pose.angles);
}

// Where the snapshots put the vehicle, with its networked input, as the physics vehicle's
// network target; refused when the snapshot's values are not sane.
void HandTarget(const CgameGlobals *cgameGlob, NitrousVehicle *v, const trajectory_t &pos, const trajectory_t &apos,
                const LerpEntityStateVehicle &input)
{
    // A refused snapshot leaves the physics vehicle with whatever target it was given before.
    if (!SaneTrajectory(pos) || !SaneTrajectory(apos))
        return;
    nitrous_snapshot_t s{};
    Vec3Copy(pos.trBase, s.origin);
    Vec3Copy(apos.trBase, s.angles);
    Vec3Copy(pos.trDelta, s.velocity);
    Vec3Copy(apos.trDelta, s.angularVelocity);
    // Milliseconds from the next snapshot's physics time to the physics clock, handed over in
    // seconds: a clock at 5050 against a snapshot at 5000 gives 0.05. The value is negative while
    // the snapshot still lies ahead. The subtraction is done in 64 bits so that it cannot
    // overflow.
    const int64_t since = static_cast<int64_t>(Phys_GetTime()) - cgameGlob->nextSnap->physicsTime;
    s.timeOffset = static_cast<float>(static_cast<double>(since) * 0.001);
    // SaneTrajectory does not cover the steering, so a value that is not finite becomes straight
    // ahead here instead of spoiling the whole target.
    s.steer = std::isfinite(input.steerYaw) ? input.steerYaw : 0.0f;
    s.throttle = input.throttle;
    CriticalSectionScope lock(CRITSECT_PHYSICS);
    NitrousVehicle_CorrectFromSnapshot(v, &s);
}

// The camera's idle time before it recentres, in milliseconds.
int RecenterDelay()
{
    // The clamp bounds what the dvar can do: a setting of 15000 acts as 10000, and a negative one
    // acts as 0, which makes the recentre due at once.
    return std::clamp(CG_DvarInt("vehRecenterDelay", 2700), 0, 10000);
}

// Works in doubles because the difference of two distant ints can overflow an int. The step is
// rounded, not cut off: from 1000 to 1050 at 0.25 the step is 12.5, rounded to 13, giving 1013.
// Fractions outside 0 to 1 extrapolate, and the result is held to the int range.
int LerpInt(int from, int to, float fraction)
{
    const double d = static_cast<double>(to) - static_cast<double>(from);
    const double r = static_cast<double>(from) + std::round(static_cast<double>(fraction) * d);
    return r < INT32_MIN ? INT32_MIN : r > INT32_MAX ? INT32_MAX : static_cast<int>(r);
}

// The caller must already have pushed exactly paramCount script values. The string reference taken
// for the name is given back after the notify, so repeated events do not pile up references.
void Notify(int localClientNum, const centity_t *cent, const char *name, unsigned int paramCount)
{
    const unsigned int value = SL_GetString(name, 0);
    CScr_NotifyEntity(localClientNum, cent, value, paramCount);
    SL_RemoveRefToString(value);
}

} // namespace

// Needs both snapshots, since it reads their physics times without a test; callers check them
// first. The output takes the type of the earlier state unblended.
void CG_LerpTrajectory(trajectory_t *out, const trajectory_t *to, const CgameGlobals *cgameGlob,
                       const trajectory_t *from, float fraction, bool isAngles)
{
    out->trType = from->trType;
    // Angles go the short way round, so halfway from 350 to 10 lies at 0 and not at 180. The
    // deltas are rates, which do not wrap, so they are blended plainly even for angles.
    for (int i = 0; i < 3; ++i) {
        out->trBase[i] = isAngles ? LerpAngle(from->trBase[i], to->trBase[i], fraction)
                                  : from->trBase[i] + fraction * (to->trBase[i] - from->trBase[i]);
        out->trDelta[i] = from->trDelta[i] + fraction * (to->trDelta[i] - from->trDelta[i]);
    }
    out->trDuration = LerpInt(from->trDuration, to->trDuration, fraction);
    // The time comes from the snapshots, not from the trTime of either trajectory, so that it
    // matches the blended position.
    out->trTime = LerpInt(cgameGlob->snap->physicsTime, cgameGlob->nextSnap->physicsTime, fraction);
}

// Only local client 0 can be the driver, whatever entity the others view from. The active-client
// test comes before the globals are fetched, and a next snapshot must exist.
bool CG_IsLocalPlayerDrivingVehicle(const centity_t *cent)
{
    const int localClientNum = cent->pose.localClientNum;
    if (Demo_IsPlaying() || localClientNum != 0 || !CL_LocalClient_IsActive(localClientNum))
        return false;
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    return cgameGlob && cgameGlob->nextSnap && DrivesVehicle(cgameGlob, cent);
}

// Decides whether the pose may be read straight from the body. Being the driver settles it;
// otherwise the body must be simulated in this process, the entity's flags must not forbid it, and
// the server must be running. Kill cam and demo playback show recorded states, so they rule it out
// first.
bool CG_NitrousVehicleLocalControl(CgameGlobals *cgameGlob, centity_t *cent)
{
    if (CG_IsKillCamActive(cgameGlob->localClientNum) || Demo_IsPlaying())
        return false;
    if (CG_IsLocalPlayerDrivingVehicle(cent))
        return true;
    const uint32_t stateFlags = static_cast<uint16_t>(cent->nextState.un2.vehicleState.flags);
    return NitrousVehicle_IsLocallySimulated(cent->nitrousVeh) && !(stateFlags & kVehicleStateFlagNoLocalControl) &&
           ServerRunsHere();
}

void CG_CreateNitrousVehicle(centity_t *cent, int localClientNum, CgameGlobals *cgameGlob)
{
    // The definition index comes from the snapshot: one no definition holds makes no vehicle.
    const VehicleDef *def = CG_GetVehicleDef(cent);
    // CG_PlaceNitrousVehicle calls this every time it runs, so an entity that already has its
    // physics vehicle must leave here, or a second one would be added for the same entity.
    if (!def || !def->name || !def->isNitrous || cent->nitrousVeh || !cent->nextState.un3)
        return;
    // The body is built at the entity's pose, so during playback that pose is brought up to date
    // first.
    if (Demo_IsPlaying())
        CG_InterpolateEntityPosition(cgameGlob, cent, localClientNum);
    const int entnum = cent->nextState.number;
    // The physics setup needs a model, which is taken from the entity's DObj. If the entity has
    // none yet, one is made from the networked model index; failing that, nothing is created and a
    // later call can try again.
    DObj *obj = CG_GetEntityDObj(localClientNum, entnum);
    if (!obj) {
        XModel *model = const_cast<XModel *>(VehicleModel(localClientNum, cent));
        if (!model)
            return;
        obj = CG_UpdateEntityDObj(localClientNum, entnum, cent->nextState.eType, model, nullptr);
    }
    if (!obj)
        return;
    nitrous_client_entity_t ent{};
    ent.entityNum = entnum;
    ent.def = def;
    ent.model = DObjGetModel(obj, 0);
    Vec3Copy(cent->pose.origin, ent.origin);
    Vec3Copy(cent->pose.angles, ent.angles);
    // Checked before add_vehicle, so a bad pose leaves no half-made vehicle to clean up.
    if (!SaneVec(ent.origin) || !SaneVec(ent.angles))
        return;
    CriticalSectionScope lock(CRITSECT_PHYSICS);
    NitrousVehicle *v = NitrousVehicle::add_vehicle(entnum);
    if (!v)
        return;
    // Setup and the link to the entity happen under the same lock as the add, so code that takes
    // the lock does not meet a vehicle that was added but not set up.
    v->setup_client(localClientNum, &ent, &def->nitrousVehParams);
    cent->nitrousVeh = v;
}

// Places the driver's vehicle from its predicted body, then corrects that body. It uses
// cent->nitrousVeh without a null test, so the physics vehicle must have been created before the
// call.
void CG_ControlNitrousVehicleLocally(CgameGlobals *cgameGlob, centity_t *cent, int time)
{
    NitrousVehicle *v = cent->nitrousVeh;
    {
        // The inner scope ends the lock before ReadPose takes it for itself.
        CriticalSectionScope lock(CRITSECT_PHYSICS);
        v->m_flags |= NVEH_FLAG_DRIVER;
    }
    ReadPose(v, cent, time);
    const snapshot_t *next = cgameGlob->nextSnap;
    // The stored server time lets each snapshot correct the body once, however many frames are
    // drawn before the next arrives. Correcting every frame would pull the prediction back to the
    // same old state again and again. The stamp is set even if HandTarget then refuses the values.
    if (next && next->serverTime != v->m_client_snap_time && !CG_IsKillCamActive(cgameGlob->localClientNum)) {
        v->m_client_snap_time = next->serverTime;
        // A body the server of this process simulates is already where the server has it.
        if (!NitrousVehicle_IsLocallySimulated(v))
            HandTarget(cgameGlob, v, cent->nextState.lerp.pos, cent->nextState.lerp.apos,
                       cent->nextState.lerp.u.vehicle);
    }
    // The driver's own command drives the body he predicts, after the snapshot's input.
    const int localClientNum = cgameGlob->localClientNum;
    // If the current command cannot be fetched, the body keeps the input the snapshot gave it. A
    // body simulated here is left out.
    user_cmd_t cmd{};
    if (!NitrousVehicle_IsLocallySimulated(v) &&
        CL_GetUserCmd(localClientNum, CL_GetCurrentCmdNumber(localClientNum), &cmd)) {
        CriticalSectionScope lock(CRITSECT_PHYSICS);
        NitrousVehicle_ApplyLocalPrediction(v, &cmd, cgameGlob->predictedPlayerState.viewangles, nullptr);
    }
}

// The order of the cases matters. The driver comes first and needs no interpolation; then come a
// vehicle without an active body, one whose pose may be read from the body, and last the ordinary
// remote vehicle, which follows its snapshots.
void CG_UpdateNitrousVehicle(CgameGlobals *cgameGlob, centity_t *cent, int time)
{
    if (DrivesVehicle(cgameGlob, cent)) {
        CG_ControlNitrousVehicleLocally(cgameGlob, cent, time);
        return;
    }
    NitrousVehicle *v = cent->nitrousVeh;
    if (!cgameGlob->snap || !cgameGlob->nextSnap || !v)
        return;
    // Until it has a body (and for good when its model has none) it is placed between its snapshots.
    if (!NitrousVehicle_IsActive(v)) {
        CG_InterpolateEntityPosition(cgameGlob, cent, cgameGlob->localClientNum);
        return;
    }
    if (CG_NitrousVehicleLocalControl(cgameGlob, cent)) {
        ReadPose(v, cent, time);
        return;
    }
    // From here on the drawn pose comes from the snapshots, not from the body. The body is only
    // given a target, so its own drift does not show in the entity's pose.
    CG_InterpolateEntityPosition(cgameGlob, cent, cgameGlob->localClientNum);
    // A physics trajectory is no network target for a vehicle.
    if (cent->nextState.lerp.pos.trType == TR_PHYSICS || CG_IsKillCamActive(cgameGlob->localClientNum) ||
        NitrousVehicle_IsLocallySimulated(v))
        return;
    // Unlike the driver's correction, this target is blended to the current frame and handed over
    // on every call, so the body follows a moving point instead of jumping from snapshot to
    // snapshot.
    const float f = cgameGlob->frameInterpolation;
    trajectory_t pos, apos;
    CG_LerpTrajectory(&pos, &cent->nextState.lerp.pos, cgameGlob, &cent->prevState.pos, f, false);
    CG_LerpTrajectory(&apos, &cent->nextState.lerp.apos, cgameGlob, &cent->prevState.apos, f, true);
    HandTarget(cgameGlob, v, pos, apos, cent->nextState.lerp.u.vehicle);
}

// The outputs are written only on success, so the caller must not read them after false.
bool CG_VehiclePathTarget(int entityNum, vec3_t origin, vec3_t angles, float *currentYaw)
{
    const int localClientNum = 0;
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob || !cgameGlob->snap || !cgameGlob->nextSnap || entityNum < 0 ||
        entityNum >= CG_MAX_SNAPSHOT_ENTITIES)
        return false;
    const centity_t *cent = CG_GetEntity(localClientNum, entityNum);
    // Without a valid next state there is nothing to blend toward, even if the entity still holds
    // its physics vehicle.
    if (!cent->nitrousVeh || !(cent->flags & CENT_FLAG_NEXT_VALID))
        return false;
    const float f = cgameGlob->frameInterpolation;
    trajectory_t pos, apos;
    CG_LerpTrajectory(&pos, &cent->nextState.lerp.pos, cgameGlob, &cent->prevState.pos, f, false);
    CG_LerpTrajectory(&apos, &cent->nextState.lerp.apos, cgameGlob, &cent->prevState.apos, f, true);
    if (!SaneTrajectory(pos) || !SaneTrajectory(apos))
        return false;
    // The origin and angles are the target between the snapshots, while the yaw is the one the
    // entity is drawn with now. If that yaw is not finite, the target's own yaw stands in for it.
    Vec3Copy(pos.trBase, origin);
    Vec3Copy(apos.trBase, angles);
    *currentYaw = std::isfinite(cent->pose.angles[1]) ? cent->pose.angles[1] : angles[1];
    return true;
}

// False tells the caller to place the entity the ordinary way. That covers other entity types, the
// dvar being off, a running kill cam and a failed creation.
bool CG_PlaceNitrousVehicle(int localClientNum, centity_t *cent)
{
    if (cent->nextState.eType != ET_VEHICLE || !ClientSideVehicles() || CG_IsKillCamActive(localClientNum))
        return false;
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob)
        return false;
    CG_CreateNitrousVehicle(cent, localClientNum, cgameGlob);
    // Creation reports nothing, so the pointer is what tells whether it worked, now or on an
    // earlier call.
    if (!cent->nitrousVeh)
        return false;
    CG_UpdateNitrousVehicle(cgameGlob, cent, cgameGlob->time);
    return true;
}

bool CG_NitrousVehicleIntoPredictedState(int localClientNum, int viewlockedEntNum)
{
    if (localClientNum < 0 || localClientNum >= MAX_LOCAL_CLIENTS)
        return false;
    // A reference into the array: clearing it here covers the early returns below, and it turns
    // true only once the state has been filled.
    bool &physicsDriven = s_physicsDriven[localClientNum];
    physicsDriven = false;
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob || ServerRunsHere() || viewlockedEntNum < 0 || viewlockedEntNum >= CG_MAX_SNAPSHOT_ENTITIES)
        return false;
    const NitrousVehicle *v = CG_GetEntity(localClientNum, viewlockedEntNum)->nitrousVeh;
    if (!v)
        return false;
    // Taken before the body is tested, so that the body cannot go away between the test and the
    // reads to any code that also holds this lock.
    CriticalSectionScope lock(CRITSECT_PHYSICS);
    if (!v->m_phys_user_data)
        return false;
    PlayerVehicleState &state = cgameGlob->predictedPlayerState.vehicleState;
    vec3_t axis[3];
    // The body gives its rotation as an axis matrix, while the player state stores angles, hence
    // the conversion.
    Phys_ObjGetTransform(v->m_phys_user_data, state.origin, axis);
    AxisToAngles(axis, state.angles);
    Phys_ObjGetVelocity(v->m_phys_user_data, state.velocity, state.angVelocity);
    physicsDriven = true;
    return true;
}

// The range test comes first, so any client number may be passed in; one out of range simply gives
// false.
bool CG_PredictedVehicleIsPhysicsDriven(int localClientNum)
{
    return localClientNum >= 0 && localClientNum < MAX_LOCAL_CLIENTS && s_physicsDriven[localClientNum];
}

void CG_NotifyNitrousVehicleEvents(int localClientNum, centity_t *cent)
{
    NitrousVehicle *v = cent->nitrousVeh;
    // Returning here leaves the events uncollected: while client script is not running they stay
    // in m_events for a later call.
    if (!v || NitrousVehicle_IsLocallySimulated(v) || !Scr_IsSystemRunning(SCRIPTINSTANCE_CLIENT))
        return;
    uint32_t events;
    nitrous_collision_report_t hit;
    {
        // Events and hit are copied and the events cleared in one locked step, so one raised in
        // between is not lost. The script calls come after the lock is released and do not hold up
        // the physics.
        CriticalSectionScope lock(CRITSECT_PHYSICS);
        events = v->m_events;
        hit = v->m_collision;
        v->m_events = 0;
    }
    if (!events)
        return;
    if (events & NVEH_EVENT_COLLISION) {
        // Hitting the world, or nothing with a valid number, passes undefined in place of an
        // entity. The slot must still be filled, because the notify below counts five values.
        if (hit.entityNum >= 0 && hit.entityNum < ENTITYNUM_WORLD)
            Scr_AddEntityNum(SCRIPTINSTANCE_CLIENT, hit.entityNum, 0, localClientNum);
        else
            Scr_AddUndefined(SCRIPTINSTANCE_CLIENT);
        const char *surface = Com_SurfaceTypeToName(hit.surfaceType);
        Scr_AddString(SCRIPTINSTANCE_CLIENT, surface ? surface : "");
        Scr_AddFloat(SCRIPTINSTANCE_CLIENT, static_cast<float>(hit.value));
        Scr_AddVector(SCRIPTINSTANCE_CLIENT, hit.normal);
        Scr_AddVector(SCRIPTINSTANCE_CLIENT, hit.point);
        Notify(localClientNum, cent, "veh_collision", 5);
    }
    const struct {
        uint32_t bit;
        const char *name;
    } plain[] = {
        {NVEH_EVENT_AIRBORNE, "veh_inair"},
        {NVEH_EVENT_LANDED, "veh_landed"},
        {NVEH_EVENT_BOTTOMED_OUT, "veh_suspension_limit_activated"},
        {NVEH_EVENT_ERRATIC_PICK, "veh_engine_stutter"},
    };
    // Several bits may be set at once; each sends its own notify, in table order and after any
    // collision.
    for (const auto &event : plain) {
        if (events & event.bit)
            Notify(localClientNum, cent, event.name, 0);
    }
}

// For the fallback, forward must have unit length or the result is not a speed. Sideways motion
// adds nothing, and driving backwards gives a negative value.
float CG_NitrousVehicleForwardSpeed(const centity_t *cent, const vec3_t forward)
{
    if (const NitrousVehicle *v = cent->nitrousVeh)
        return v->m_forward_vel;
    return Vec3Dot(forward, cent->nextState.lerp.pos.trDelta);
}

float CG_NitrousVehicleTopSpeed(const centity_t *cent, float fallback)
{
    return cent->nitrousVeh ? cent->nitrousVeh->get_max_speed() : fallback;
}

bool CG_ViewedNitrousVehicleAccelerates(int localClientNum)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob)
        return false;
    const int entnum = cgameGlob->predictedPlayerState.viewlocked_entNum;
    if (entnum < 0 || entnum >= CG_MAX_SNAPSHOT_ENTITIES)
        return false;
    // The throttle must be strictly above half: exactly 0.5 does not count, nor does a negative
    // throttle.
    const NitrousVehicle *v = CG_GetEntity(localClientNum, entnum)->nitrousVeh;
    return v && v->m_throttle > 0.5f;
}

bool CG_NitrousVehicleFollowsView(const centity_t *cent)
{
    return cent->nitrousVeh && cent->nitrousVeh->m_controls.horse_state == 0;
}

bool CG_NitrousVehicleWheelSurfaces(centity_t *cent)
{
    const NitrousVehicle *v = cent->nitrousVeh;
    ClientVehicle *veh = cent->vehicle;
    if (!v || !veh)
        return false;
    const VehicleDef *def = CG_GetVehicleDef(cent);
    const bool motorcycle = def && def->type == VEH_TYPE_MOTORCYCLE;
    // For a motorcycle, record wheel 0 reads physics wheel 0 and record wheel 1 reads physics
    // wheel 2, one from each pair. Later slots get -1 and count as absent.
    for (int i = 0; i < CG_VEHICLE_WHEELS; ++i) {
        // A motorcycle's physics wheels come in pairs: 0 and 1 front, 2 and 3 back.
        const int wheel = motorcycle ? (i < 2 ? 2 * i : -1) : i;
        const bool present = wheel >= 0 && wheel < NITROUS_WHEEL_COUNT;
        const int surface = present ? v->m_wheel_surface[wheel] : 0;
        // An absent wheel or a surface outside the table is stored as 0, so the value can be used
        // as a surface index and also fits the byte below.
        veh->wheelSurface[i] = surface > 0 && surface < SURF_TYPE_COUNT ? surface : 0;
        veh->wheels.surfaceType[i] = static_cast<uint8_t>(veh->wheelSurface[i]);
        // Ground contact needs a constraint: a wheel without one is reported as off the ground.
        const rbc_wheel *constraint = present ? v->m_wheel_constraint[wheel] : nullptr;
        veh->wheels.contactFlags[i] = constraint && (constraint->m_flags & rbc_wheel::FLAG_GROUND_CONTACT) ? 1 : 0;
    }
    return true;
}

bool CG_NitrousVehicleWheel(const centity_t *cent, int wheel, CgNitrousWheel *out)
{
    const NitrousVehicle *v = cent->nitrousVeh;
    if (!v || wheel < 0 || wheel >= NITROUS_WHEEL_COUNT || !v->m_wheel_constraint[wheel])
        return false;
    const rbc_wheel *w = v->m_wheel_constraint[wheel];
    // The physics keeps the spin in radians and lets it pass a full turn: 7 radians are about 401
    // degrees, which comes out as about 41.
    const float spin = AngleNormalize360(w->m_spin_angle * (180.0f / 3.14159265f));
    out->suspension = std::isfinite(w->m_compression) ? w->m_compression : 0.0f;
    out->steer = std::isfinite(v->m_wheel_yaw[wheel]) ? v->m_wheel_yaw[wheel] : 0.0f;
    out->spin = std::isfinite(spin) ? spin : 0.0f;
    return true;
}

bool CG_NitrousVehicleMayShiftUp(const centity_t *cent)
{
    const NitrousVehicle *v = cent->nitrousVeh;
    return !v || (v->m_flags & (NVEH_FLAG_DRIVER | NVEH_FLAG_BOAT_RPM_BY_SPEED));
}

// Mixes pedal and speed so the engine does not sound at full load when standing still. With full
// throttle at a quarter of the top speed, (1 + 0.25) / 2 gives 0.625. While peeling out, the
// throttle is used as it is. When not engaged it is raised by a quarter instead, so the result can
// reach 1.25.
bool CG_NitrousVehicleEngineThrottle(const centity_t *cent, bool engaged, float *x)
{
    const NitrousVehicle *v = cent->nitrousVeh;
    if (!v)
        return false;
    // The drive's top speed: the block's (boosted) maximum times the speed scale.
    const float top = v->get_max_speed() * v->m_speed_scale;
    // The speed's share of the top speed, without its sign so that reversing counts too. A top
    // speed of 0 gives 0 instead of a division by zero.
    const float s = top > 0.0f ? std::clamp(std::fabs(v->m_forward_vel) / top, 0.0f, 1.0f) : 0.0f;
    float throttle = std::fabs(static_cast<float>(cent->nextState.lerp.u.vehicle.throttle)) / 32767.0f;
    if (!engaged)
        throttle *= 1.25f;
    else if (throttle > 0.0f && !v->is_peeling_out())
        throttle = (throttle + s) * 0.5f;
    *x = throttle;
    return true;
}

bool CG_NitrousVehicleWheelSpin(const centity_t *cent)
{
    return cent->nitrousVeh && cent->nitrousVeh->is_peeling_out();
}

bool CG_NitrousHorseCamera(CgHorseCamera *out)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(Com_LocalClients_GetPrimaryOrFirst());
    if (!cgameGlob)
        return false;
    out->viewPitch = cgameGlob->predictedPlayerState.viewangles[0];
    out->viewYaw = cgameGlob->predictedPlayerState.viewangles[1];
    out->cameraYaw = cgameGlob->refdefViewAngles[1];
    const int delay = RecenterDelay();
    // Due once the full delay has passed since the last camera input: with input at 10000 and a
    // delay of 2700, from 12700 on.
    out->recentre = cgameGlob->time - cgameGlob->cameraData.vehicleCameraInputTime >= delay;
    return true;
}

// Moves the time of the last input back by one delay, so an input stamped no later than now reads
// as old enough at once. Each call subtracts again.
void CG_NitrousHorseRecentre()
{
    if (CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(Com_LocalClients_GetPrimaryOrFirst()))
        cgameGlob->cameraData.vehicleCameraInputTime -= RecenterDelay();
}

void CG_NitrousVehicleMarkMoved(centity_t *cent)
{
    if (!cent->nitrousVeh)
        return;
    // Setting a flag reads and rewrites the whole word, so without the lock a bit set by another
    // thread at the same moment could be lost.
    CriticalSectionScope lock(CRITSECT_PHYSICS);
    cent->nitrousVeh->m_flags |= NVEH_FLAG_POSE_CHANGED;
}

// The early returns leave out untouched; once it has been cleared, a vehicle with no usable
// contact returns false with zeros in it.
bool CG_NitrousVehicleGroundSounds(const centity_t *cent, bool localDriver, CgNitrousGroundSounds *out)
{
    const NitrousVehicle *v = cent->nitrousVeh;
    const VehicleDef *def = CG_GetVehicleDef(cent);
    if (!v || !cent->vehicle || !def)
        return false;
    if (def->type != VEH_TYPE_4_WHEEL && def->type != VEH_TYPE_MOTORCYCLE && def->type != VEH_TYPE_TANK &&
        def->type != VEH_TYPE_BOAT)
        return false;
    *out = {};
    float slide = 0.0f;
    bool found = false;
    for (int i = 0; i < NITROUS_WHEEL_SOUND_COUNT; ++i) {
        const nitrous_wheel_sound_t &wheel = v->m_wheel_sound[i];
        if (wheel.state == NVEH_WHEEL_IN_AIR)
            continue;
        const int surface = v->m_wheel_surface[i];
        // The first wheel on the ground with a usable surface names it for the whole vehicle. The
        // last surface index is left out along with values outside the table.
        if (!found && surface >= 0 && surface < SURF_TYPE_COUNT - 1) {
            out->surface = surface;
            found = true;
        }
        // The rear wheels' slide.
        if (i >= 2 && wheel.state == NVEH_WHEEL_SKIDDING)
            slide = std::max(slide, wheel.intensity);
    }
    // No tyre on the ground: no surface to sound.
    if (!found)
        return false;
    const float top = v->get_max_speed();
    const float quarter = static_cast<float>(M_PI) * 0.5f;
    // Turns a value that is not finite into silence, holds the rest to 0 to 1, and drops what is
    // too quiet to hear to exactly 0.
    const auto volume = [](float v) {
        v = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
        return v < kSilentVolume ? 0.0f : v;
    };
    // The sine over a quarter turn makes the road noise rise quickly at low speed and flatten near
    // the top: half the top speed already gives about 0.71.
    out->volume[CG_GROUND_ROAD] = top > 0.0f ? volume(std::sin(std::fabs(v->m_forward_vel) / top * quarter)) : 0.0f;
    // For other clients these two volumes keep the 0 from the clearing above.
    if (localDriver) {
        out->volume[CG_GROUND_SLIDE] = volume(std::sin(slide * quarter));
        out->volume[CG_GROUND_PEEL_OUT] = v->is_peeling_out() ? 1.0f : 0.0f;
    }
    return true;
}

// May be called again without harm, as the pointer is cleared with the removal. A later
// CG_PlaceNitrousVehicle can then create a new physics vehicle for the entity.
void CG_ReleaseNitrousVehicle(centity_t *cent)
{
    if (!cent->nitrousVeh)
        return;
    CriticalSectionScope lock(CRITSECT_PHYSICS);
    NitrousVehicle::remove_vehicle(cent->nitrousVeh);
    cent->nitrousVeh = nullptr;
}

void CG_LaunchVehicle(int localClientNum, centity_t *cent, const float *point, const float *impulse, bool absolute)
{
    // The point and the impulse come from the event's snapshot.
    if (!cent->nitrousVeh || !SaneVec(point) || !SaneVec(impulse))
        return;
    // SaneVec limits each component, but not the length: an impulse of (90000, 90000, 0) passes it
    // with a length of about 127279 and is refused here. A length of exactly kMaxLaunchForce is
    // refused too.
    if (!(Vec3Length(impulse) < kMaxLaunchForce))
        return;
    CriticalSectionScope lock(CRITSECT_PHYSICS);
    NitrousVehicle_Launch(localClientNum, cent->nitrousVeh, point, impulse, absolute);
}
