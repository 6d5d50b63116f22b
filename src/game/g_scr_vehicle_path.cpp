/*
 * Server script methods that steer a vehicle: attaching it to node paths, sending it to goal
 * points, and setting its speeds, brakes, yaw, jolts, plane curves and avoidance. A call resolves
 * the script object to its vehicle, reads arguments by index, then writes state on `scr_vehicle_t`
 * and, for physics vehicles, on its `NitrousVehicle` under the physics lock. `flags`, `moveMode`,
 * `pathPos` and the manual speed values are shared by many of the methods, so one call can decide
 * what another accepts. Path driving expects `AttachPath` before `StartPath`, and a goal position
 * on a vehicle without nitrous physics expects nonzero speed, acceleration and deceleration first.
 */
#include "game/g_scr_vehicle_path.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "bgame/bg_vehicle_defs.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "EffectsCore/fx_effectdef.h"
#include "game/g_avoid.h"
#include "game/g_debug_draw.h"
#include "game/g_dobj.h"
#include "game/g_local.h"
#include "game/g_scr_const.h"
#include "game/g_spawn.h"
#include "game/g_utils.h"
#include "game/g_vehicle_defs.h"
#include "game/g_heli_flight.h"
#include "game/g_vehicle_air.h"
#include "game/g_vehicle_motion.h"
#include "game/g_vehicle_path_links.h"
#include "game/g_vehicle_path_move.h"
#include "game/g_vehicle_path_nodes.h"
#include "game/g_vehicle_path_pos.h"
#include "game/g_vehicle_plant.h"
#include "game/g_vehicle_seats.h"
#include "game/g_vehicle_spawn.h"
#include "gfx_d3d/r_debug.h"
#include "physics/phys_nitrous_driver.h"
#include "physics/phys_nitrous_path.h"
#include "physics/phys_nitrous_vehicle.h"
#include "physics/phys_world.h"
#include "qcommon/cm_tracequery.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "universal/CurveManager.h"
#include "universal/com_matrix.h"
#include "universal/com_surfacetypes.h"
#include "universal/com_vector.h"
#include "vehicle/vehicle_def.h"
#include "xanim/xmodel_utils.h"

namespace {

constexpr scriptInstance_t kInst = SCRIPTINSTANCE_SERVER;
// Inches per second to miles per hour: 3600 seconds over 63360 inches per mile, so 176 inches per
// second gives 10 mph.
constexpr float kInchesToMph = 0.056818184f;

// Null means the entity carries no vehicle. Methods that get null return without pushing a result.
scr_vehicle_t *Self(scr_entref_t entref)
{
    game_entity_t *ent = VEH_GetScriptVehicleSelf(entref);
    return ent ? ent->vehicle : nullptr;
}

unsigned int NumArgs()
{
    return Scr_GetNumParam(kInst);
}

// The fallback covers only an argument left off the end of the call. One that was passed is read
// whatever it holds.
int MsecArg(unsigned int index, int fallback)
{
    return NumArgs() > index ? Scr_GetMsec(kInst, index) : fallback;
}

// These types may drive a path without a nitrous vehicle; `DrivePath` and `StartGoalRoute` refuse
// the others unless they have one.
bool IsAirOrBoat(const VehicleDef *def)
{
    return VEH_IsHelicopterOrPlane(def) || VEH_IsBoat(def);
}

// A nitrous definition whose physics vehicle is not made yet.
bool PhysicsNotReady(const game_entity_t *ent)
{
    return G_VehicleDefOf(ent)->isNitrous && !ent->vehicle->nitrousVehicle;
}

// Returns the pointer even after raising the error, so a caller must still test it for null before
// using it.
NitrousVehicle *RequireNitrous(scr_vehicle_t *veh, const char *error)
{
    if (!veh->nitrousVehicle)
        Scr_Error(kInst, error, false);
    return veh->nitrousVehicle;
}

// Pushes one array of two vectors, a first. `Scr_AddArray` appends the value pushed just before
// it, so the pairs of calls must stay in this order.
void AddVectorArray(const float *a, const float *b)
{
    Scr_MakeArray(kInst);
    Scr_AddVector(kInst, a);
    Scr_AddArray(kInst);
    Scr_AddVector(kInst, b);
    Scr_AddArray(kInst);
}

// The wheel heights from the wheel tags, and a ground vehicle planted where the pose stands.
void PlantPose(game_entity_t *ent, vehicle_physic_t *phys)
{
    // `phys` may be a copy rather than the vehicle's own state, which lets a caller plant a trial
    // pose and decide afterwards what to keep.
    scr_vehicle_t *veh = ent->vehicle;
    for (int wheel = 0; wheel < VEH_NUM_WHEELS; ++wheel) {
        vec3_t local;
        // A wheel whose bone gives no position keeps the rest height already in `phys`.
        if (VEH_GetBoneLocalPos(ent, veh->wheelBones[wheel], local))
            phys->wheelRestZ[wheel] = local[2];
    }
    // Types other than four-wheelers and tanks keep the pose they came with; only their wheel
    // heights are refreshed.
    const int type = G_VehicleDefOf(ent)->type;
    if (type == VEH_TYPE_4_WHEEL || type == VEH_TYPE_TANK)
        VEH_GroundPlant(ent, phys, VEH_WHEELS_SNAP);
}

// Where attaching at the node puts the vehicle: the path point and angles, planted on the ground.
void AttachPose(game_entity_t *ent, int node, vehicle_physic_t *phys)
{
    // A local path position is used, so asking where a node would put the vehicle does not disturb
    // the path it is on.
    vehicle_pathpos_t pos;
    VP_InitPathPos(&pos);
    VP_StartPathPos(&pos, node);
    Vec3Copy(pos.origin, phys->origin);
    Vec3Copy(pos.angles, phys->angles);
    // Previous and current pose are made equal, so the jump to the node does not read as movement
    // between two steps.
    Vec3Copy(pos.origin, phys->prevOrigin);
    Vec3Copy(pos.angles, phys->prevAngles);
    PlantPose(ent, phys);
}

// The physics side shares the controls, so the goal speed is written under the physics lock.
void NitrousTargetSpeed(NitrousVehicle *nv, float speed)
{
    Phys_Lock();
    nv->m_controls.goal_speed = speed;
    Phys_Unlock();
}

void DriveNitrousTo(scr_vehicle_t *veh)
{
    NitrousVehicle *nv = veh->nitrousVehicle;
    // Speed mode 1, set by `VEH_SetSpeed`, keeps the scripted speed. In another mode, such as the
    // 2 from `ResumeSpeed`, the model's own top speed is used.
    const float speed = veh->speedMode == 1 ? veh->manualSpeed : nv->get_max_speed();
    Phys_Lock();
    // The goal and its flag change under one lock, so the physics cannot see one without the
    // other.
    NitrousVehicle_DriveTo(nv, veh->goalPosition, 30.0f, speed, veh->stopAtGoal != 0);
    nv->m_flags |= NVEH_FLAG_AI_GOAL;
    Phys_Unlock();
}

// The route of setvehgoalpos: over the graph nodes (1) or through the AI network (2 or more).
int FindGoalRoute(game_entity_t *ent, int usePath, bool useDefRadius)
{
    scr_vehicle_t *veh = ent->vehicle;
    const VehicleDef *def = G_VehicleDefOf(ent);
    // The old route goes first, so a failed search cannot leave the vehicle holding a path to an
    // earlier goal.
    VP_ClearPathPos(&veh->pathPos);
    if (usePath == 1)
        return VP_FindGraphPathToGoal(veh->phys.origin, veh->goalPosition, &veh->pathPos);
    // The width is 15 unless the definition's radius is asked for. With that radius at 0, half the
    // box counts: a `maxs[1]` of 40 gives 40, and one of 10 still gives 15.
    float width = 15.0f;
    if (useDefRadius)
        width = def->radius > 0.0f ? def->radius : std::max(15.0f, veh->phys.maxs[1]);
    // Clearance grows with width: 15 asks for at least 31, 40 for at least 81. The floor of 20
    // matters only for a small definition radius, such as 5, which alone would give 11.
    const float height = std::max(2.0f * width + 1.0f, std::max(veh->phys.maxs[2], 20.0f));
    // Copies, because the height change for aircraft must not move the vehicle or the goal that
    // script set.
    vec3_t start, goal;
    Vec3Copy(veh->phys.origin, start);
    Vec3Copy(veh->goalPosition, goal);
    const bool air = VEH_IsHelicopterOrPlane(def);
    if (air) {
        // Flying routes start and end on the height-lock surfaces below and above them.
        for (float *point : {start, goal}) {
            float height;
            // A point with no surface found within the trace keeps its own height.
            if (CM_TraceBrushModelsVertical(point, 700.0f, &height, 0))
                point[2] = height;
        }
        // A fixed path offset set earlier by script is dropped for a flying route; script has to
        // set it again after this call if it is still wanted.
        veh->pathOffset.pathOffsetFlags &= ~VEH_PATH_OFFSET_FIXED;
    }
    return VP_FindAIPathToGoal(start, goal, &veh->pathPos, ent, air, width, height);
}

// With the vehicle debug dvar: the vehicle's bounds at both ends of the route not found.
void DrawMissingRoute(const scr_vehicle_t *veh)
{
    // The dvar pointer is tested first because it can be null.
    if (!g_vehicleDebug || Dvar_GetInt(g_vehicleDebug) == 0)
        return;
    static const float kColor[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    const vehicle_physic_t &phys = veh->phys;
    G_DebugBox(phys.origin, phys.mins, phys.maxs, phys.angles[1], kColor, 0, 0);
    G_DebugBox(veh->goalPosition, phys.mins, phys.maxs, phys.angles[1], kColor, 0, 0);
    G_DebugLine(phys.origin, veh->goalPosition, kColor, 0);
}

// Runs after a successful search by `FindGoalRoute` and turns the route held in `pathPos` into
// movement.
void StartGoalRoute(game_entity_t *ent, int usePath)
{
    scr_vehicle_t *veh = ent->vehicle;
    const VehicleDef *def = G_VehicleDefOf(ent);
    // A route is held through either index; a negative value in both means that there is no path
    // to follow.
    const bool held = veh->pathPos.customPath >= 0 || veh->pathPos.aiPath >= 0;
    // A graph search can succeed without leaving a path. A physics vehicle then drives straight at
    // the goal, with no path flags set.
    if (usePath == 1 && !held && veh->nitrousVehicle) {
        DriveNitrousTo(veh);
        return;
    }
    veh->pathPos.flags |= VPP_DRIVE_PATH;
    // Ground vehicles without nitrous physics are refused here, after the search, so script gets
    // the error only when a route was found.
    if (!IsAirOrBoat(def) && !veh->nitrousVehicle) {
        Scr_Error(kInst, "SetVehGoalPos with 'usePath' can only be called on helicopters and physics vehicles", false);
        return;
    }
    if (veh->nitrousVehicle)
        NitrousVehicle_AttachToPath(veh->nitrousVehicle, true);
    // The path flags are raised only with a path behind them; otherwise the vehicle keeps just the
    // goal flag set by `SetGoalPos`.
    if (held)
        veh->flags |= VEH_FLAG_ON_PATH | VEH_FLAG_GOAL_ON_PATH;
}

} // namespace

// Separates two failures: a script object that is not an entity raises an error, while an entity
// without a vehicle quietly gives null.
game_entity_t *VEH_GetScriptVehicleSelf(scr_entref_t entref)
{
    if (entref.classnum != CLASS_NUM_ENTITY) {
        Scr_ObjectError(kInst, "not an entity");
        return nullptr;
    }
    game_entity_t *ent = G_GetVehicleEntity(entref.entnum);
    return ent->vehicle ? ent : nullptr;
}

// Paths

void VehCmd_AttachPath(scr_entref_t entref)
{
    game_entity_t *ent = VEH_GetScriptVehicleSelf(entref);
    // The argument is read before the vehicle is tested, so a bad node is dealt with even when
    // self is no vehicle. A negative result means no usable node.
    const int node = VP_GetNodeParam(0);
    if (!ent || node < 0)
        return;
    scr_vehicle_t *veh = ent->vehicle;
    VP_StartPathPos(&veh->pathPos, node);
    veh->flags &= ~VEH_FLAG_GOAL_ON_PATH;
    // A target yaw set before attaching is switched off; a script that wants one on this path must
    // set it after this call.
    veh->hasTargetYaw = 0;
    // Without a transition time the vehicle jumps to the path point. With one it stays put, and
    // `StartPath` later records the gap to blend away.
    if (veh->pathTransition.totalTime <= 0.0f) {
        VEH_Teleport(ent, veh->pathPos.origin, veh->pathPos.angles, nullptr);
        // The teleport must not look like a step of motion, so the previous pose is brought level
        // with the new one.
        Vec3Copy(veh->phys.origin, veh->phys.prevOrigin);
        Vec3Copy(veh->phys.angles, veh->phys.prevAngles);
    }
    // Planted where it now stands: at the path point, or where a transition will start from.
    vehicle_physic_t pose = veh->phys;
    // Planting works on the copy, and only origin, angles and wheel heights are taken back.
    // Whatever else it changes in the pose is discarded.
    PlantPose(ent, &pose);
    Vec3Copy(pose.origin, veh->phys.origin);
    Vec3Copy(pose.angles, veh->phys.angles);
    std::memcpy(veh->phys.wheelRestZ, pose.wheelRestZ, sizeof(pose.wheelRestZ));
    // The entity is moved last, once the planted pose is final, so that it and the physics state
    // agree.
    G_VehicleSetPosition(ent, veh->phys.origin, veh->phys.vel, veh->phys.angles);
}

// Answers where `AttachPath` would place the vehicle, as an array of origin and angles. The pose
// is built on a copy of the physics state, so the vehicle stays where it is.
void VehCmd_GetAttachPos(scr_entref_t entref)
{
    game_entity_t *ent = VEH_GetScriptVehicleSelf(entref);
    const int node = VP_GetNodeParam(0);
    if (!ent || node < 0)
        return;
    vehicle_physic_t pose = ent->vehicle->phys;
    AttachPose(ent, node, &pose);
    AddVectorArray(pose.origin, pose.angles);
}

void VehCmd_StartPath(scr_entref_t entref)
{
    game_entity_t *ent = VEH_GetScriptVehicleSelf(entref);
    if (!ent)
        return;
    scr_vehicle_t *veh = ent->vehicle;
    // A negative node index means no path position was started, so `AttachPath` has to come first.
    if (veh->pathPos.nodeIdx < 0) {
        Scr_Error(kInst, "Can't start path on a vehicle that hasn't been attached", false);
        return;
    }
    if (PhysicsNotReady(ent)) {
        Scr_Error(kInst, "Can't start physics vehicles on path until the physics is setup", false);
        return;
    }
    veh->flags |= VEH_FLAG_ON_PATH;
    vehicle_path_transition_t &tr = veh->pathTransition;
    if (tr.totalTime > 0.0f) {
        // The countdown is refilled from the total on each start, so one transition time serves
        // repeated starts.
        tr.timeLeft = tr.totalTime;
        Vec3Sub(veh->phys.origin, veh->pathPos.origin, tr.originOffset);
        // Angles are wrapped to the short way round: a vehicle at yaw 350 on a path at yaw 10
        // stores -20, not 340, and so does not spin nearly a full turn while blending.
        for (int i = 0; i < 3; ++i)
            tr.anglesOffset[i] = AngleNormalize180(veh->phys.angles[i] - veh->pathPos.angles[i]);
    }
    // A physics vehicle is taken off its driven path here, whereas `DrivePath` normally attaches
    // it.
    if (veh->nitrousVehicle)
        NitrousVehicle_DetachFromPath(veh->nitrousVehicle);
}

void VehCmd_DrivePath(scr_entref_t entref)
{
    game_entity_t *ent = VEH_GetScriptVehicleSelf(entref);
    if (!ent)
        return;
    scr_vehicle_t *veh = ent->vehicle;
    if (PhysicsNotReady(ent)) {
        Scr_Error(kInst, "Can't start physics vehicles on path until the physics is setup", false);
        return;
    }
    // -1 stands for no node given: the vehicle goes on from the path position it already has.
    int node = -1;
    if (NumArgs() > 0) {
        const scr_entref_t ref = Scr_GetEntityRef(kInst, 0);
        // Both the class and the index are checked, since the number is used as a node index
        // afterwards.
        if (ref.classnum != CLASS_NUM_VEHICLENODE || ref.entnum >= s_numNodes) {
            Scr_Error(kInst, "Invalid start node to DrivePath", false);
            return;
        }
        node = ref.entnum;
    }
    NitrousVehicle *nv = veh->nitrousVehicle;
    if (!IsAirOrBoat(G_VehicleDefOf(ent)) && !nv) {
        Scr_Error(kInst, "DrivePath can only be called on helicopters and physics vehicles", false);
        return;
    }
    // A brake left on by `SetBrake` blocks the call; script must set it back to 0 first.
    if (nv && nv->m_script_brake > 0.0f) {
        Scr_Error(kInst, "The script brake is set on vehicle that is tyring to drive a path.", false);
        return;
    }
    // The path position and movement state change only from here on, after the refusals, so a
    // refused call leaves the vehicle's course as it was.
    if (node >= 0)
        VP_StartPathPos(&veh->pathPos, node);
    veh->pathPos.flags |= VPP_DRIVE_PATH;
    veh->stopAtGoal = 0;
    veh->stopping = 0;
    veh->moveMode = VEH_MOVE_TO_GOAL;
    veh->flags |= VEH_FLAG_ON_PATH | VEH_FLAG_GOAL_ON_PATH;
    if (nv) {
        // A nonzero second argument keeps the path data and flags but leaves the physics vehicle
        // detached. It can be given only together with a start node.
        if (NumArgs() > 1 && Scr_GetInt(kInst, 1))
            NitrousVehicle_DetachFromPath(nv);
        else
            NitrousVehicle_AttachToPath(nv, true);
    }
    // In spline mode the path position starts from where the entity stands, not from the node, so
    // the vehicle does not snap.
    if (veh->pathPos.splineMode) {
        Vec3Copy(ent->r.currentOrigin, veh->pathPos.origin);
        Vec3Copy(ent->r.currentAngles, veh->pathPos.angles);
        // The node is pushed first because it is the single argument that the notify takes from
        // the script stack.
        VP_AddNodeToScript(VP_PathPosNode(&veh->pathPos));
        GScr_Notify(ent, scr_const.reached_node, 1);
    }
}

// Builds a rigid transform that carries the whole path so that the given node lands on the given
// origin and angles. The path nodes themselves stay unchanged.
void VehCmd_PathMove(scr_entref_t entref)
{
    scr_vehicle_t *veh = Self(entref);
    const int node = VP_GetNodeParam(0);
    if (!veh || node < 0)
        return;
    vec3_t origin, angles;
    Scr_GetVector(kInst, 1, origin);
    Scr_GetVector(kInst, 2, angles);
    const vehicle_node_t &n = s_nodes[node];
    vec3_t nodeAxis[3], givenAxis[3], nodeAxisT[3];
    AnglesToAxis(n.angles, nodeAxis);
    AnglesToAxis(angles, givenAxis);
    // The transpose of a rotation is its inverse, so this undoes the node's own orientation before
    // the given one is applied.
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            nodeAxisT[i][j] = nodeAxis[j][i];
    }
    vec3_t *t = veh->pathOffset.pathMoveTransform;
    AxisMultiply(nodeAxisT, givenAxis, t);
    // The translation is what remains after rotating the node's origin. A node at (100,0,0) with
    // no rotation, sent to (0,50,0) at yaw 90, rotates to (0,100,0) and leaves (0,-50,0). A path
    // point at (110,0,0) then lands on (0,60,0), ten units ahead along the new heading.
    for (int i = 0; i < 3; ++i)
        t[3][i] = origin[i] - (n.origin[0] * t[0][i] + n.origin[1] * t[1][i] + n.origin[2] * t[2][i]);
    veh->pathOffset.pathOffsetFlags |= VEH_PATH_OFFSET_MOVE;
}

// Only the flag falls; the stored transform stays but is no longer marked as in use.
void VehCmd_PathMoveClear(scr_entref_t entref)
{
    if (scr_vehicle_t *veh = Self(entref))
        veh->pathOffset.pathOffsetFlags &= ~VEH_PATH_OFFSET_MOVE;
}

void VehCmd_PathFixedOffset(scr_entref_t entref)
{
    scr_vehicle_t *veh = Self(entref);
    if (!veh)
        return;
    Scr_GetVector(kInst, 0, veh->pathOffset.pathFixedOffset);
    // The flag is what marks the offset as set. A flying route found by `SetGoalPos` clears it
    // again.
    veh->pathOffset.pathOffsetFlags |= VEH_PATH_OFFSET_FIXED;
}

void VehCmd_PathFixedOffsetClear(scr_entref_t entref)
{
    if (scr_vehicle_t *veh = Self(entref))
        veh->pathOffset.pathOffsetFlags &= ~VEH_PATH_OFFSET_FIXED;
}

// Changes the wander of the offset without a jump: the offset reached so far becomes the start of
// the new swing.
void VehCmd_PathVariableOffset(scr_entref_t entref)
{
    scr_vehicle_t *veh = Self(entref);
    if (!veh)
        return;
    vec3_t amplitude;
    Scr_GetVector(kInst, 0, amplitude);
    const float period = Scr_GetFloat(kInst, 1);
    vehicle_path_offset_t &var = veh->pathOffset;
    const float p = var.pathVariableOffsetTime;
    // The weight eases from 0 to 1 over a period. After 1 of 4 seconds it is about 0.146, so a
    // swing from 0 to 20 stands near 2.9; halfway through it is 0.5. A period of 0, as before the
    // first call, gives 0 and avoids the division.
    const float w = p != 0.0f ? (std::cos(var.pathVariableOffsetElapsed / p * static_cast<float>(M_PI) -
                                          static_cast<float>(M_PI)) + 1.0f) * 0.5f
                              : 0.0f;
    // This must run before the period and elapsed time are replaced, because the weight belongs to
    // the old swing.
    for (int i = 0; i < 3; ++i)
        var.pathVariableOffset[i] += (var.pathVariableOffsetTarget[i] - var.pathVariableOffset[i]) * w;
    Vec3Copy(amplitude, var.pathVariableOffsetRange);
    var.pathVariableOffsetTime = period;
    var.pathVariableOffsetElapsed = 0.0f;
    VEH_PickVariableOffsetTarget(veh, false);
    var.pathOffsetFlags |= VEH_PATH_OFFSET_VARIABLE;
}

void VehCmd_PathVariableOffsetClear(scr_entref_t entref)
{
    if (scr_vehicle_t *veh = Self(entref))
        veh->pathOffset.pathOffsetFlags &= ~VEH_PATH_OFFSET_VARIABLE;
}

void VehCmd_GetPathFixedOffset(scr_entref_t entref)
{
    scr_vehicle_t *veh = Self(entref);
    if (!veh)
        return;
    const vec3_t zero = {0.0f, 0.0f, 0.0f};
    // Clearing the offset leaves the old vector in place, so the flag decides and a cleared offset
    // reads as zero.
    const bool set = veh->pathOffset.pathOffsetFlags & VEH_PATH_OFFSET_FIXED;
    Scr_AddVector(kInst, set ? veh->pathOffset.pathFixedOffset : zero);
}

void VehCmd_GetPathVariableOffset(scr_entref_t entref)
{
    scr_vehicle_t *veh = Self(entref);
    if (!veh)
        return;
    const vec3_t zero = {0.0f, 0.0f, 0.0f};
    const bool set = veh->pathOffset.pathOffsetFlags & VEH_PATH_OFFSET_VARIABLE;
    // Script gets back the amplitude it set, not the offset at this moment.
    Scr_AddVector(kInst, set ? veh->pathOffset.pathVariableOffsetRange : zero);
}

void VehCmd_SetDrivePathPhysicsScale(scr_entref_t entref)
{
    game_entity_t *ent = VEH_GetScriptVehicleSelf(entref);
    if (!ent)
        return;
    // A physics definition still waiting for its vehicle gets its own message here; otherwise it
    // would be told that it is not a physics vehicle.
    if (PhysicsNotReady(ent)) {
        Scr_Error(kInst, "Can't SetDrivePathPhysicsScale until the physics is setup", false);
        return;
    }
    NitrousVehicle *nv = RequireNitrous(ent->vehicle, "SetDrivePathPhysicsScale can only be called on physics vehicles");
    if (!nv)
        return;
    // Leaving the argument out restores a scale of 3.
    const float scale = Scr_GetOptionalFloat(kInst, 0, 3.0f);
    Phys_Lock();
    nv->m_drive_path_physics_scale = scale;
    Phys_Unlock();
}

void VehCmd_SetSwitchNode(scr_entref_t entref)
{
    scr_vehicle_t *veh = Self(entref);
    const int from = VP_GetNodeParam(0);
    const int to = VP_GetNodeParam(1);
    if (veh)
        VP_SetSwitchNode(&veh->pathPos, from, to);
}

// Set this before `AttachPath`, which teleports the vehicle when the total is 0 or less. A
// positive time makes `StartPath` blend from the current pose.
void VehCmd_SetPathTransitionTime(scr_entref_t entref)
{
    if (scr_vehicle_t *veh = Self(entref))
        veh->pathTransition.timeLeft = veh->pathTransition.totalTime = Scr_GetFloat(kInst, 0);
}

// Speeds

void VEH_SetSpeed(game_entity_t *ent)
{
    scr_vehicle_t *veh = ent->vehicle;
    // Mode 1 marks the speed as set by script; `DriveNitrousTo` relies on it to choose between
    // this speed and the model's maximum.
    veh->speedMode = 1;
    veh->manualSpeed = Scr_GetFloat(kInst, 0) * VEH_MPH_TO_INCHES;
    if (veh->nitrousVehicle)
        NitrousTargetSpeed(veh->nitrousVehicle, veh->manualSpeed);
    // Negative speeds are accepted only in spline mode; elsewhere the stored speed becomes 0 and
    // the rest of the arguments are not read.
    if (veh->manualSpeed < 0.0f && !veh->pathPos.splineMode) {
        veh->manualSpeed = 0.0f;
        Scr_ParamError(kInst, 0, "Cannot set negative speed on vehicle");
        return;
    }
    const unsigned int args = NumArgs();
    if (args >= 2)
        veh->manualAccel = Scr_GetFloat(kInst, 1) * VEH_MPH_TO_INCHES;
    // Deceleration defaults to half the acceleration: speed 30 with acceleration 10 gives 5. With
    // the speed alone, the acceleration from earlier is kept and the deceleration is reset to half
    // of it.
    veh->manualDecel = args >= 3 ? Scr_GetFloat(kInst, 2) * VEH_MPH_TO_INCHES : veh->manualAccel * 0.5f;
    if (veh->manualAccel > 0.0f && veh->manualDecel > 0.0f)
        return;
    // If either rate is 0 or less, both fall back to 1 mph per second. They are stored before the
    // error is raised, so the vehicle is left with usable rates.
    veh->manualAccel = veh->manualDecel = VEH_MPH_TO_INCHES;
    // A call without the acceleration argument has none to blame.
    if (args >= 2)
        Scr_ParamError(kInst, 1, "Acceleration/deceleration must be > 0");
    else
        Scr_Error(kInst, "Acceleration/deceleration must be > 0", false);
}

void VehCmd_SetSpeed(scr_entref_t entref)
{
    if (game_entity_t *ent = VEH_GetScriptVehicleSelf(entref))
        VEH_SetSpeed(ent);
}

void VehCmd_SetSpeedImmediate(scr_entref_t entref)
{
    game_entity_t *ent = VEH_GetScriptVehicleSelf(entref);
    if (!ent)
        return;
    VEH_SetSpeed(ent);
    scr_vehicle_t *veh = ent->vehicle;
    vec3_t dir;
    // A goal of exactly zero on all axes counts as no goal.
    const bool noGoal = !veh->goalPosition[0] && !veh->goalPosition[1] && !veh->goalPosition[2];
    Vec3Sub(veh->goalPosition, ent->r.currentOrigin, dir);
    // The normalize inside the condition also prepares `dir` as the unit vector used below. The
    // facing direction replaces it when the vehicle rests without a goal, or stands on its goal
    // and the length is 0.
    if ((veh->speed <= 0.0f && noGoal) || Vec3Normalize(dir) == 0.0f) {
        vec3_t right, up;
        AnglesToVectors(ent->r.currentAngles, dir, right, up);
    }
    // Scalar speed, forward body speed and world velocity are set together; changing just one
    // would leave them telling different speeds.
    veh->speed = veh->manualSpeed;
    veh->phys.bodyVel[0] = veh->manualSpeed;
    Vec3Scale(dir, veh->manualSpeed, veh->phys.vel);
}

void VehCmd_GetSpeed(scr_entref_t entref)
{
    if (scr_vehicle_t *veh = Self(entref))
        Scr_AddFloat(kInst, veh->speed);
}

void VehCmd_GetSpeedMPH(scr_entref_t entref)
{
    if (scr_vehicle_t *veh = Self(entref))
        Scr_AddFloat(kInst, veh->speed * kInchesToMph);
}

// This is the speed that was ordered, which may differ from the current one returned by
// `GetSpeedMPH`.
void VehCmd_GetGoalSpeedMPH(scr_entref_t entref)
{
    if (scr_vehicle_t *veh = Self(entref))
        Scr_AddFloat(kInst, veh->manualSpeed * kInchesToMph);
}

void VehCmd_ResumeSpeed(scr_entref_t entref)
{
    scr_vehicle_t *veh = Self(entref);
    if (!veh)
        return;
    // Leaving mode 1 hands the choice of speed back, so a later straight drive uses the model's
    // maximum and not `manualSpeed`.
    veh->speedMode = 2;
    veh->manualAccel = Scr_GetFloat(kInst, 0) * VEH_MPH_TO_INCHES;
    if (NitrousVehicle *nv = veh->nitrousVehicle) {
        NitrousTargetSpeed(nv, nv->get_max_speed());
        Phys_Lock();
        // Undoes the scaling that `SetVehMaxSpeed` put on the physics model. The stored
        // `maxSpeedOverride` is not touched.
        nv->m_speed_scale = 1.0f;
        Phys_Unlock();
    }
    if (veh->manualAccel <= 0.0f)
        Scr_ParamError(kInst, 0, "Cannot set negative or zero acceleration on vehicle");
}

// Any rate is stored: the movement copes with 0 or less, and setvehgoalpos refuses a zero one.
void VehCmd_SetAcceleration(scr_entref_t entref)
{
    if (scr_vehicle_t *veh = Self(entref))
        veh->manualAccel = Scr_GetFloat(kInst, 0) * VEH_MPH_TO_INCHES;
}

void VehCmd_SetDeceleration(scr_entref_t entref)
{
    if (scr_vehicle_t *veh = Self(entref))
        veh->manualDecel = Scr_GetFloat(kInst, 0) * VEH_MPH_TO_INCHES;
}

void VehCmd_SetVehMaxSpeed(scr_entref_t entref)
{
    scr_vehicle_t *veh = Self(entref);
    if (!veh)
        return;
    NitrousVehicle *nv = veh->nitrousVehicle;
    // Only physics vehicles are refused in online games; the others take the override.
    if (nv && Com_SessionMode_IsOnlineGame()) {
        Scr_Error(kInst, "Can not use SetVehMaxSpeed in online games for physics vehicles.", false);
        return;
    }
    const float mph = Scr_GetFloat(kInst, 0);
    veh->maxSpeedOverride = mph * VEH_MPH_TO_INCHES;
    if (nv) {
        // The model's top speed is its own, unscaled.
        const float top = nv->get_max_speed();
        Phys_Lock();
        // The limit reaches the physics as a ratio: an override of 440 on a top speed of 880 gives
        // 0.5. A limit of 0 or less, or a model without a top speed, gives 1, which is no scaling.
        nv->m_speed_scale = mph > 0.0f && top > 0.0f ? veh->maxSpeedOverride / top : 1.0f;
        Phys_Unlock();
    }
}

void VehCmd_GetMaxSpeed(scr_entref_t entref)
{
    game_entity_t *ent = VEH_GetScriptVehicleSelf(entref);
    // Only an argument of exactly 1 turns the option on; other values count as if it were left
    // out.
    if (ent)
        Scr_AddFloat(kInst, VEH_GetMaxSpeed(ent, NumArgs() > 0 && Scr_GetInt(kInst, 0) == 1));
}

// Brakes and controls of physics vehicles

void VehCmd_SetBrake(scr_entref_t entref)
{
    scr_vehicle_t *veh = Self(entref);
    if (!veh)
        return;
    NitrousVehicle *nv = RequireNitrous(veh, "SetBrake can only be called on nitrous physics vehicles");
    if (!nv)
        return;
    const float value = Scr_GetFloat(kInst, 0);
    Phys_Lock();
    nv->m_script_brake = value;
    Phys_Unlock();
    // The flag mirrors whether a script brake is set, so it has to change together with
    // `m_script_brake`. Setting 0 releases both.
    if (value != 0.0f)
        veh->flags |= VEH_FLAG_SCRIPT_BRAKE;
    else
        veh->flags &= ~VEH_FLAG_SCRIPT_BRAKE;
}

// Reads the braking the physics vehicle currently has; the value that script asked for comes from
// `GetScriptBrake`.
void VehCmd_GetBrake(scr_entref_t entref)
{
    if (scr_vehicle_t *veh = Self(entref)) {
        if (NitrousVehicle *nv = RequireNitrous(veh, "GetBrake can only be called on nitrous physics vehicles"))
            Scr_AddFloat(kInst, nv->m_braking);
    }
}

void VehCmd_GetHandBrake(scr_entref_t entref)
{
    if (scr_vehicle_t *veh = Self(entref)) {
        if (NitrousVehicle *nv = RequireNitrous(veh, "GetHandBrake can only be called on nitrous physics vehicles"))
            Scr_AddFloat(kInst, nv->m_hand_brake);
    }
}

void VehCmd_GetScriptBrake(scr_entref_t entref)
{
    if (scr_vehicle_t *veh = Self(entref)) {
        if (NitrousVehicle *nv = RequireNitrous(veh, "GetScriptBrake can only be called on nitrous physics vehicles"))
            Scr_AddFloat(kInst, nv->m_script_brake);
    }
}

void VehCmd_GetSteering(scr_entref_t entref)
{
    scr_vehicle_t *veh = Self(entref);
    if (!veh)
        return;
    const NitrousVehicle *nv = veh->nitrousVehicle;
    // Gives the share of full lock: 15 degrees of a maximum of 30 reads as 0.5. A vehicle without
    // nitrous physics, or with a maximum of 0, reads 0 instead of raising an error or dividing by
    // zero.
    Scr_AddFloat(kInst, nv && nv->m_steer_angle_max != 0.0f ? nv->m_steer_angle / nv->m_steer_angle_max : 0.0f);
}

void VehCmd_GetThrottle(scr_entref_t entref)
{
    if (scr_vehicle_t *veh = Self(entref))
        Scr_AddFloat(kInst, veh->nitrousVehicle ? veh->nitrousVehicle->m_throttle : 0.0f);
}

// Orientation and motion settings

void VehCmd_SetYawSpeed(scr_entref_t entref)
{
    scr_vehicle_t *veh = Self(entref);
    if (!veh)
        return;
    const float speed = Scr_GetFloat(kInst, 0);
    const float accel = Scr_GetFloat(kInst, 1);
    // An omitted deceleration equals the acceleration, so the turn stops as sharply as it starts.
    const float decel = Scr_GetOptionalFloat(kInst, 2, accel);
    if (NumArgs() > 3) {
        const float overshoot = Scr_GetFloat(kInst, 3);
        if (overshoot < 0.0f || overshoot > 1.0f) {
            Scr_ParamError(kInst, 3, "Overshoot must be in 0 to 1 range");
            return;
        }
        veh->yawOvershoot = overshoot;
    }
    if (speed < 0.0f) {
        Scr_ParamError(kInst, 0, "Cannot set negative yaw speed on vehicle");
        return;
    }
    if (accel < 0.0f) {
        Scr_ParamError(kInst, 1, "Cannot set negative yaw acceleration on vehicle");
        return;
    }
    // The three yaw values are stored together after the checks on speed and acceleration, so a
    // refused call leaves the old set whole.
    veh->phys.maxAngleVel[1] = speed;
    veh->phys.yawAccel = accel;
    veh->phys.yawDecel = decel;
}

void VehCmd_SetMaxPitchRoll(scr_entref_t entref)
{
    game_entity_t *ent = VEH_GetScriptVehicleSelf(entref);
    if (!ent)
        return;
    if (!VEH_IsHelicopterOrPlane(G_VehicleDefOf(ent))) {
        Scr_Error(kInst, "Max Pitch Roll only valid for helicopters and planes.", false);
        return;
    }
    const float pitch = Scr_GetFloat(kInst, 0);
    const float roll = Scr_GetFloat(kInst, 1);
    // Both limits are checked before either is stored, so an error cannot leave a new pitch beside
    // an old roll.
    if (pitch < 0.0f) {
        Scr_ParamError(kInst, 0, "Cannot set negative max pitch");
        return;
    }
    if (roll < 0.0f) {
        Scr_ParamError(kInst, 1, "Cannot set negative max roll");
        return;
    }
    ent->vehicle->phys.maxPitchAngle = pitch;
    ent->vehicle->phys.maxRollAngle = roll;
}

void VehCmd_SetTurningAbility(scr_entref_t entref)
{
    if (scr_vehicle_t *veh = Self(entref))
        veh->turningAbility = Scr_GetFloat(kInst, 0);
}

void VehCmd_SetJitterParams(scr_entref_t entref)
{
    scr_vehicle_t *veh = Self(entref);
    if (!veh)
        return;
    Scr_GetVector(kInst, 0, veh->jitter.jitterOffsetRange);
    // Omitted periods become 500 and 1000, so a call with the range alone still gets a spread of
    // periods.
    veh->jitter.jitterPeriodMin = MsecArg(1, 500);
    veh->jitter.jitterPeriodMax = MsecArg(2, 1000);
    veh->jitter.jitterEndTime = 0;
}

void VehCmd_SetAirResistance(scr_entref_t entref)
{
    if (scr_vehicle_t *veh = Self(entref))
        veh->maxDragSpeed = Scr_GetFloat(kInst, 0) * VEH_MPH_TO_INCHES;
}

void VehCmd_SetPhysAngles(scr_entref_t entref)
{
    scr_vehicle_t *veh = Self(entref);
    if (!veh)
        return;
    // The old angles must be saved before the new ones overwrite them. `SetPlaneBarrelRoll` reads
    // the difference between the two.
    Vec3Copy(veh->phys.angles, veh->phys.prevAngles);
    Scr_GetVector(kInst, 0, veh->phys.angles);
}

void VehCmd_SetHoverParams(scr_entref_t entref)
{
    scr_vehicle_t *veh = Self(entref);
    if (!veh)
        return;
    veh->hover.hoverRadius = Scr_GetFloat(kInst, 0);
    if (NumArgs() > 1)
        veh->hover.hoverSpeed = Scr_GetFloat(kInst, 1);
    // A zero acceleration would stall the hover for good: it keeps the one it has.
    if (NumArgs() > 2 && Scr_GetFloat(kInst, 2) != 0.0f)
        veh->hover.hoverAccel = Scr_GetFloat(kInst, 2);
}

void VEH_Jolt(game_entity_t *ent, const vec3_t dir, float intensity, float speedFraction, float decel)
{
    scr_vehicle_t *veh = ent->vehicle;
    const VehicleDef *def = G_VehicleDefOf(ent);
    // Nitrous vehicles and definitions without the jolt option ignore the call, so callers need
    // not check the type.
    if (def->isNitrous || !def->joltVehicle)
        return;
    vec3_t forward, right, up;
    AnglesToVectors(veh->phys.angles, forward, right, up);
    // Left is the negated right.
    vec2_t pr = {Vec3Dot(dir, forward), Vec3Dot(dir, right)};
    vehicle_jolt_t &jolt = veh->jolt;
    // Jolts in quick succession add up to a ceiling: with a jolt time of 0.5 and a maximum of 1.2,
    // three at once give 0.5, 1.0 and then 1.2.
    jolt.joltTimeLeft = std::min(jolt.joltTimeLeft + def->joltTime, def->joltMaxTime);
    jolt.joltWavePhase = 0.0f;
    const float length = std::sqrt(pr[0] * pr[0] + pr[1] * pr[1]);
    // Scaling the two parts to unit length keeps a steep push as strong as a level one. A push
    // with no forward or side part leaves both at 0 and skips the division.
    if (length > 0.0f) {
        pr[0] /= length;
        pr[1] /= length;
    }
    // The direction shares the tilt between pitch and roll: a body pitch limit of 10, an intensity
    // of 0.5 and a forward part of 0.6 give 3.
    jolt.joltPitch = def->maxBodyPitch * intensity * pr[0];
    jolt.joltRoll = def->maxBodyRoll * intensity * pr[1];
    // The cap is taken from the speed at the moment of the jolt: 400 with a fraction of 0.25 gives
    // 100. A later change of speed does not move it.
    jolt.joltSpeedCap = veh->speed * speedFraction;
    jolt.joltDecel = decel;
}

void VehCmd_JoltBody(scr_entref_t entref)
{
    game_entity_t *ent = VEH_GetScriptVehicleSelf(entref);
    if (!ent)
        return;
    vec3_t point, dir;
    Scr_GetVector(kInst, 0, point);
    const float intensity = Scr_GetFloat(kInst, 1);
    // Without the optional arguments the jolt carries a speed cap and a deceleration of 0.
    float fraction = 0.0f, decel = 0.0f;
    if (NumArgs() > 2) {
        fraction = Scr_GetFloat(kInst, 2);
        if (fraction < 0.0f || fraction > 1.0f) {
            Scr_ParamError(kInst, 2, "Speed fraction must be between [0,1]");
            return;
        }
        decel = Scr_GetOptionalFloat(kInst, 3, 0.0f) * VEH_MPH_TO_INCHES;
        if (decel < 0.0f) {
            Scr_ParamError(kInst, 3, "Deceleration can't be negative");
            return;
        }
    }
    // The push runs from the given point towards the vehicle, so the body is thrown away from the
    // point. Its length is dropped, and distance does not weaken the jolt.
    Vec3Sub(ent->r.currentOrigin, point, dir);
    Vec3Normalize(dir);
    VEH_Jolt(ent, dir, intensity, fraction, decel);
}

void VehCmd_GetAngularVelocity(scr_entref_t entref)
{
    if (scr_vehicle_t *veh = Self(entref))
        Scr_AddVector(kInst, veh->phys.rotVel);
}

void VehCmd_SetAngularVelocity(scr_entref_t entref)
{
    if (scr_vehicle_t *veh = Self(entref))
        Scr_GetVector(kInst, 0, veh->phys.rotVel);
}

void VehCmd_SetVehVelocity(scr_entref_t entref)
{
    if (scr_vehicle_t *veh = Self(entref))
        Scr_GetVector(kInst, 0, veh->phys.vel);
}

void VehCmd_GetPhysAcceleration(scr_entref_t entref)
{
    if (scr_vehicle_t *veh = Self(entref))
        Scr_AddVector(kInst, veh->phys.accel);
}

void VehCmd_SetPhysAcceleration(scr_entref_t entref)
{
    if (scr_vehicle_t *veh = Self(entref))
        Scr_GetVector(kInst, 0, veh->phys.accel);
}

void VehCmd_SetRotorSpeed(scr_entref_t entref)
{
    game_entity_t *ent = VEH_GetScriptVehicleSelf(entref);
    if (ent) {
        const float fraction = std::clamp(Scr_GetFloat(kInst, 0), 0.0f, 1.0f);
        // The speed travels as one byte: 0.5 becomes 127 and 1 becomes 255. Without the clamp
        // above, a fraction outside 0 to 1 would not fit the byte.
        ent->s.lerp.u.vehicle.targetRotorSpeed = static_cast<uint8_t>(fraction * 255.0f);
    }
}

namespace {

// A float the vehicle holds with the flag that says it is set; clearing zeroes both.
void SetFlaggedValue(scr_entref_t entref, float scr_vehicle_t::*value, int32_t scr_vehicle_t::*flag, bool set)
{
    if (scr_vehicle_t *veh = Self(entref)) {
        // The separate flag lets 0 be a real setting. A yaw of 0 that was set differs from no yaw,
        // although both store the same number.
        veh->*value = set ? Scr_GetFloat(kInst, 0) : 0.0f;
        veh->*flag = set ? 1 : 0;
    }
}

} // namespace

void VehCmd_SetDefaultPitch(scr_entref_t entref)
{
    SetFlaggedValue(entref, &scr_vehicle_t::defaultPitch, &scr_vehicle_t::hasDefaultPitch, true);
}

void VehCmd_ClearDefaultPitch(scr_entref_t entref)
{
    SetFlaggedValue(entref, &scr_vehicle_t::defaultPitch, &scr_vehicle_t::hasDefaultPitch, false);
}

// `SetPlaneGoalPos` uses this yaw for the end of its curve and then switches it off, so it must be
// set again before each plane goal that needs it.
void VehCmd_SetGoalYaw(scr_entref_t entref)
{
    SetFlaggedValue(entref, &scr_vehicle_t::goalYaw, &scr_vehicle_t::hasGoalYaw, true);
}

void VehCmd_ClearGoalYaw(scr_entref_t entref)
{
    SetFlaggedValue(entref, &scr_vehicle_t::goalYaw, &scr_vehicle_t::hasGoalYaw, false);
}

void VehCmd_SetTargetYaw(scr_entref_t entref)
{
    SetFlaggedValue(entref, &scr_vehicle_t::targetYaw, &scr_vehicle_t::hasTargetYaw, true);
}

void VehCmd_ClearTargetYaw(scr_entref_t entref)
{
    SetFlaggedValue(entref, &scr_vehicle_t::targetYaw, &scr_vehicle_t::hasTargetYaw, false);
}

// Goals and modes

void VehCmd_SetGoalPos(scr_entref_t entref)
{
    game_entity_t *ent = VEH_GetScriptVehicleSelf(entref);
    if (!ent)
        return;
    scr_vehicle_t *veh = ent->vehicle;
    // The goal is stored before anything else because the straight drive, the route search and the
    // debug drawing read it from the vehicle.
    Scr_GetVector(kInst, 0, veh->goalPosition);
    veh->stopAtGoal = NumArgs() > 1 && Scr_GetInt(kInst, 1) != 0;
    // 0 heads straight for the goal, 1 searches the graph nodes, and 2 or more uses the AI
    // network.
    const int usePath = NumArgs() > 2 ? Scr_GetInt(kInst, 2) : 0;
    const bool useDefRadius = NumArgs() > 3 && Scr_GetInt(kInst, 3) != 0;
    if (NitrousVehicle *nv = veh->nitrousVehicle) {
        // A physics vehicle leaves its old path whatever the new route is. With a path asked for,
        // the driving waits until `StartGoalRoute` knows the result.
        NitrousVehicle_DetachFromPath(nv);
        if (!usePath)
            DriveNitrousTo(veh);
    } else if (veh->manualSpeed == 0.0f || veh->manualAccel == 0.0f || veh->manualDecel == 0.0f) {
        // Vehicles without nitrous physics move by these three values, and any of them at 0 stops
        // the call before the movement state changes.
        Scr_Error(kInst, "Speed and acceleration must not be zero before setting goal pos", false);
        return;
    }
    // The old path flags are dropped and the goal flag raised in one step; `StartGoalRoute` puts
    // the path flags back when a route is held.
    veh->flags = (veh->flags & ~(VEH_FLAG_ON_PATH | VEH_FLAG_GOAL_ON_PATH)) | VEH_FLAG_MOVING_TO_GOAL;
    veh->moveMode = VEH_MOVE_TO_GOAL;
    veh->stopping = 0;
    if (usePath < 1) {
        Scr_AddInt(kInst, 1);
        return;
    }
    if (!FindGoalRoute(ent, usePath, useDefRadius)) {
        // A goal without a route must not be chased in a straight line, so the movement state set
        // above is withdrawn before script receives 0.
        veh->flags &= ~(VEH_FLAG_MOVING_TO_GOAL | VEH_FLAG_ON_PATH | VEH_FLAG_GOAL_ON_PATH);
        veh->moveMode = VEH_MOVE_NONE;
        DrawMissingRoute(veh);
        Scr_AddInt(kInst, 0);
        return;
    }
    StartGoalRoute(ent, usePath);
    Scr_AddInt(kInst, 1);
}

void VehCmd_ClearGoalPos(scr_entref_t entref)
{
    scr_vehicle_t *veh = Self(entref);
    if (!veh)
        return;
    if (NitrousVehicle *nv = veh->nitrousVehicle) {
        NitrousVehicle_DetachFromPath(nv);
        // A custom path is freed only while the goal uses it, and the index is set to -1 so the
        // same path cannot be freed again.
        if ((veh->flags & VEH_FLAG_GOAL_ON_PATH) && veh->pathPos.customPath >= 0) {
            VP_FreeCustomPath(veh->pathPos.customPath);
            veh->pathPos.customPath = -1;
        }
    } else {
        // Only a vehicle without nitrous physics has its move mode cleared; a physics vehicle is
        // stopped from following by the detach above.
        veh->moveMode = VEH_MOVE_NONE;
    }
    veh->flags &= ~(VEH_FLAG_ON_PATH | VEH_FLAG_GOAL_ON_PATH);
}

void VehCmd_SetNearGoalNotifyDist(scr_entref_t entref)
{
    scr_vehicle_t *veh = Self(entref);
    if (!veh)
        return;
    veh->nearGoalNotifyDist = Scr_GetFloat(kInst, 0);
    // For physics vehicles, 30 or less is replaced by 35 and reported, since the goal drive itself
    // works with 30. A distance of 31 is kept as given.
    if (veh->nitrousVehicle && veh->nearGoalNotifyDist <= 30.0f) {
        veh->nearGoalNotifyDist = 35.0f;
        Scr_Errorf(kInst, "SetNearGoalNotifyDist set too small. May not get notify. Must be at least %g", 30.0);
    }
}

// The roll needs a plane on its goal curve: checked here, on the calling thread.
void VehCmd_SetPlaneBarrelRoll(scr_entref_t entref)
{
    game_entity_t *ent = VEH_GetScriptVehicleSelf(entref);
    if (!ent)
        return;
    scr_vehicle_t *veh = ent->vehicle;
    if (const char *refusal = VEH_BarrelRollRefusal(ent)) {
        Scr_Error(kInst, refusal, false);
        return;
    }
    vehicle_barrel_roll_t &roll = veh->barrelRoll;
    roll.turns = Scr_GetInt(kInst, 0);
    roll.duration = Scr_GetOptionalFloat(kInst, 1, 2.0f);
    roll.elapsed = 0.0f;
    roll.active = 1;
    const float d = veh->phys.prevAngles[1] - veh->phys.angles[1];
    float sign = d < 0.0f ? -1.0f : 1.0f;
    // A plane flying straight has no turn to follow, so the side is picked at random.
    if (d == 0.0f)
        sign = (G_RandomFloat() < 0.5f) ? -1.0f : 1.0f;
    // The sign follows the current turn: a yaw going from 10 to 15 gives a difference of -5, so
    // two turns become -720 degrees.
    roll.totalAngle = static_cast<float>(roll.turns) * 360.0f * sign;
}

namespace {

constexpr int kMaxPlanePoints = 10;

// The leading vector arguments; the number after them, when there is one, is the speed.
int PlaneGoalPoints(vec3_t points[kMaxPlanePoints], unsigned int *speedArg)
{
    const unsigned int args = NumArgs();
    int count = 0;
    // Counting stops at the first argument that is not a vector, or at ten points. Three vectors
    // and then 60 give a count of 3 and speed argument 3.
    while (count < kMaxPlanePoints && static_cast<unsigned int>(count) < args &&
           Scr_GetType(kInst, count) == VAR_VECTOR) {
        Scr_GetVector(kInst, count, points[count]);
        ++count;
    }
    *speedArg = static_cast<unsigned int>(count);
    return count;
}

// The curve from the vehicle through the points; its length (without a final leg for the yaw).
float BuildPlaneCurve(scr_vehicle_t *veh, const vec3_t *points, int count, bool goalYaw)
{
    vehicle_physic_t &phys = veh->phys;
    const dvar_t *curveTime = Dvar_FindVar("g_vehiclePlaneCurveTime");
    const float span = (curveTime ? Dvar_GetFloat(curveTime) : 0.0f) + (goalYaw ? 1.2f : 0.2f);
    const int curve = g_curveManager.AllocateCurve();
    // The index is stored before the test, so when no curve could be allocated the vehicle holds a
    // negative one.
    phys.curveIndex = curve;
    if (curve < 0)
        return 0.0f;
    vec3_t forward, right, up;
    AnglesToVectors(phys.angles, forward, right, up);
    const float d = Vec3Distance(phys.origin, points[0]);
    vec3_t lead[2];
    // Two nodes straight ahead, at 5 and 10 percent of the way to the first point, make the curve
    // leave along the present heading. For a first point 2000 away they lie at 100 and 200.
    Vec3Mad(phys.origin, d * 0.05f, forward, lead[0]);
    Vec3Mad(phys.origin, d * 0.1f, forward, lead[1]);
    CurveManager_AddNodeWithLength(curve, phys.origin, 0.0f);
    CurveManager_AddNodeWithLength(curve, lead[0], 0.1f);
    CurveManager_AddNodeWithLength(curve, lead[1], 0.1f);
    const float *before = lead[1];
    for (int i = 0; i < count; ++i) {
        // The node lengths are flight times, not distances: 1800 units at a speed of 600 take 3
        // seconds, shortened by the factor 0.9 to 2.7. This divides by `manualSpeed`, which the
        // caller has checked to be above 0.
        CurveManager_AddNodeWithLength(curve, points[i], Vec3Distance(before, points[i]) / veh->manualSpeed * 0.9f);
        before = points[i];
    }
    if (goalYaw) {
        const vec3_t yawOnly = {0.0f, veh->goalYaw, 0.0f};
        vec3_t yawForward, final;
        AnglesToVectors(yawOnly, yawForward, right, up);
        // The extra node lies one second of flight past the goal along the goal yaw, which bends
        // the curve so the plane crosses the goal with that heading.
        Vec3Mad(veh->goalPosition, veh->manualSpeed, yawForward, final);
        CurveManager_AddNodeWithLength(curve, final, 1.0f);
    }
    // The curve keeps the flight's time span with its four parameter words.
    const float param[4] = {span, 0.0f, 0.0f, 0.0f};
    CurveManager_SetParam(curve, param);
    CurveManager_Finalize(curve);
    // The extra leg lies beyond the goal, so its straight length, equal to `manualSpeed`, is taken
    // off. The floor of 1 keeps the caller's divisions by the length of a built curve sound.
    const float length = CurveManager_GetLength(curve) - (goalYaw ? veh->manualSpeed : 0.0f);
    return std::max(length, 1.0f);
}

} // namespace

void VehCmd_SetPlaneGoalPos(scr_entref_t entref)
{
    game_entity_t *ent = VEH_GetScriptVehicleSelf(entref);
    if (!ent)
        return;
    scr_vehicle_t *veh = ent->vehicle;
    vec3_t points[kMaxPlanePoints];
    unsigned int speedArg;
    const int count = PlaneGoalPoints(points, &speedArg);
    // A call without a leading vector does nothing, and the goal yaw stays set for the next one.
    if (!count)
        return;
    Vec3Copy(points[count - 1], veh->goalPosition);
    // The goal yaw shapes this curve's end; later goals start without it.
    const bool goalYaw = veh->hasGoalYaw != 0;
    veh->hasGoalYaw = 0;
    // The type is asked only when the argument exists. Anything but a number means going on at the
    // current speed, which needs the plane to be moving already.
    const int speedType = NumArgs() > speedArg ? Scr_GetType(kInst, speedArg) : VAR_UNDEFINED;
    if (speedType == VAR_FLOAT || speedType == VAR_INTEGER) {
        veh->manualSpeed = Scr_GetFloat(kInst, speedArg) * VEH_MPH_TO_INCHES;
    } else {
        veh->manualSpeed = veh->speed;
        if (veh->speed <= 0.0f) {
            Scr_Errorf(kInst, "entity %i is at rest ( speed of 0 ), new speed is needed to make plane move.",
                       ent->s.number);
            return;
        }
    }
    if (veh->manualSpeed <= 0.0f)
        return;
    // The old curve is released before a new one is allocated. The index counts as a curve of this
    // vehicle only in plane curve mode, so in other modes nothing is freed.
    if (veh->moveMode == VEH_MOVE_PLANE_CURVE && veh->phys.curveIndex >= 0)
        CurveManager_FreeCurve(veh->phys.curveIndex);
    veh->phys.curveIndex = -1;
    veh->phys.curveTime = 0.0f;
    const float length = BuildPlaneCurve(veh, points, count, goalYaw);
    veh->phys.curveLength = length;
    veh->speedMode = 1;
    // The speed change is spread over the whole curve: from 400 to 600 along 5000 units the mean
    // is 500, the flight takes 10 seconds and the rate is 20. Slowing from 600 to 400 gives -20,
    // stored as a deceleration of 20.
    const float a = (veh->manualSpeed - veh->speed) / (length / ((veh->manualSpeed + veh->speed) * 0.5f));
    if (veh->manualSpeed >= veh->speed)
        veh->manualAccel = a;
    else
        veh->manualDecel = -a;
    veh->flags |= VEH_FLAG_MOVING_TO_GOAL;
    veh->moveMode = VEH_MOVE_PLANE_CURVE;
    // The step is a share of the curve that stands for 40 units: 0.008 on a length of 5000.
    veh->phys.curveStep = 40.0f / length;
    veh->stopping = 0;
    VEH_DebugDrawPlaneCurve(ent);
}

void VehCmd_CancelAIMove(scr_entref_t entref)
{
    game_entity_t *ent = VEH_GetScriptVehicleSelf(entref);
    if (!ent)
        return;
    // Only the goal flag falls; path flags, move mode and the goal position stay as they were.
    ent->vehicle->flags &= ~VEH_FLAG_MOVING_TO_GOAL;
    if (G_VehicleDefOf(ent)->type == VEH_TYPE_HELICOPTER)
        HELI_ResetTilt(ent);
}

void VehCmd_SetVehicleAvoidance(scr_entref_t entref)
{
    game_entity_t *ent = VEH_GetScriptVehicleSelf(entref);
    if (!ent)
        return;
    scr_vehicle_t *veh = ent->vehicle;
    const bool avoid = Scr_GetInt(kInst, 0) != 0;
    // An undefined argument counts as left out, so script can pass a priority without choosing a
    // radius.
    const bool radiusGiven = NumArgs() > 1 && Scr_GetType(kInst, 1) != VAR_UNDEFINED;
    const float radius = radiusGiven ? Scr_GetFloat(kInst, 1) : 0.0f;
    if (radiusGiven && radius <= 0.0f)
        Scr_ParamError(kInst, 1, va("avoidance radius %g must be positive", radius));
    if (avoid) {
        veh->flags |= VEH_FLAG_AVOIDANCE;
        // A type without a top speed never moves among the agents, as at its spawn.
        if (ent->avoidHandle == AVOID_HANDLE_NONE && G_VehicleDefOf(ent)->maxSpeed > 0.0f) {
            const vehicle_physic_t &p = veh->phys;
            // The radius covers the farthest side of the box from its origin: sides at -120, 130,
            // -50 and 50 give 130. Small boxes are raised to 15.
            const float extent = std::max({std::fabs(p.mins[0]), std::fabs(p.mins[1]), std::fabs(p.maxs[0]),
                                           std::fabs(p.maxs[1])});
            ent->avoidHandle = Avoid_Register(ent->s.number, p.origin, std::max(15.0f, extent), 2.0f,
                                              G_VehicleDefOf(ent)->maxSpeed, false);
        }
    } else {
        veh->flags &= ~VEH_FLAG_AVOIDANCE;
        if (ent->avoidHandle != AVOID_HANDLE_NONE)
            Avoid_Unregister(ent->avoidHandle);
        // Forgetting the handle goes with unregistering it: it keeps a second call from releasing
        // it again and lets a later enable register anew.
        ent->avoidHandle = AVOID_HANDLE_NONE;
    }
    // A vehicle whose type has no top speed can carry the avoidance flag without a handle, and
    // then there is no agent to take a radius or priority.
    if (ent->avoidHandle == AVOID_HANDLE_NONE)
        return;
    if (radiusGiven)
        Avoid_SetRadius(ent->avoidHandle, radius);
    if (NumArgs() > 2 && Scr_GetType(kInst, 2) != VAR_UNDEFINED)
        Avoid_SetPriority(ent->avoidHandle, Scr_GetInt(kInst, 2));
}

void VehCmd_GetVehicleAvoidance(scr_entref_t entref)
{
    if (scr_vehicle_t *veh = Self(entref))
        Scr_AddInt(kInst, (veh->flags & VEH_FLAG_AVOIDANCE) ? 1 : 0);
}

void VehCmd_SetMantleEnabled(scr_entref_t entref)
{
    scr_vehicle_t *veh = Self(entref);
    if (!veh)
        return;
    if (Scr_GetInt(kInst, 0))
        veh->flags |= VEH_FLAG_MANTLE;
    else
        veh->flags &= ~VEH_FLAG_MANTLE;
}

void VehCmd_DrawTrajectory(scr_entref_t entref)
{
    scr_vehicle_t *veh = Self(entref);
    if (!veh)
        return;
    const int mode = Scr_GetInt(kInst, 0);
    // Only 1 turns the flag on. 0 also wipes the debug polygons, while another value, such as 2,
    // clears the flag but leaves what was drawn.
    if (mode == 1)
        veh->flags |= VEH_FLAG_AIRCRAFT_COLLISION_ENABLED;
    else
        veh->flags &= ~VEH_FLAG_AIRCRAFT_COLLISION_ENABLED;
    if (mode == 0)
        R_ClearDebugPolygons();
}

void VehCmd_SetVehicleType(scr_entref_t entref)
{
    game_entity_t *ent = VEH_GetScriptVehicleSelf(entref);
    if (!ent)
        return;
    const int index = G_FindVehicleInfo(Scr_GetString(kInst, 0));
    if (index < 0)
        return;
    // The definition index is held both in the vehicle and in the entity state, and the two must
    // change together. An unknown name changes neither.
    ent->vehicle->defIndex = static_cast<int16_t>(index);
    ent->s.un2.vehicleState.vehicleDefIndex = static_cast<uint8_t>(index);
}

void VehCmd_GetWheelSurface(scr_entref_t entref)
{
    // The order matters: a name's position here is the wheel's index in `wheelSurfType`, with the
    // middle wheels at 4 and 5.
    static const char *const kWheels[] = {"front_left", "front_right", "back_left",
                                          "back_right", "middle_left", "middle_right"};
    game_entity_t *ent = VEH_GetScriptVehicleSelf(entref);
    if (!ent)
        return;
    const VehicleDef *def = G_VehicleDefOf(ent);
    if (def->type != VEH_TYPE_4_WHEEL && def->type != VEH_TYPE_MOTORCYCLE && def->type != VEH_TYPE_TANK) {
        Scr_Errorf(kInst, "Vehicle type [%s] has no wheels\n", def->name);
        return;
    }
    const char *name = Scr_GetString(kInst, 0);
    int wheel = 0;
    while (wheel < VEH_NUM_WHEELS && std::strcmp(kWheels[wheel], name))
        ++wheel;
    // Reaching the end of the list means no name matched; going on would read past the wheel
    // array.
    if (wheel == VEH_NUM_WHEELS) {
        Scr_ParamError(kInst, 0, "Valid wheel names are: [front_left, front_right, back_left, back_right, "
                                 "middle_left, middle_right]\n");
        return;
    }
    if (wheel >= 4 && def->type == VEH_TYPE_4_WHEEL) {
        Scr_ParamError(kInst, 0, "Vehicle has no middle wheels\n");
        return;
    }
    const int surface = ent->vehicle->phys.wheelSurfType[wheel];
    // Surface type 0 is reported as "none" without asking for a name.
    Scr_AddString(kInst, surface ? Com_SurfaceTypeToName(surface) : "none");
}

void VehCmd_GetModel(scr_entref_t entref)
{
    scr_vehicle_t *veh = Self(entref);
    if (!veh)
        return;
    // The name comes from the model of the physics vehicle, so a vehicle without nitrous physics
    // raises the error.
    const NitrousVehicle *nv = veh->nitrousVehicle;
    if (!nv || !nv->m_xmodel) {
        Scr_Error(kInst, "Incorrect usage of GetModelName()", false);
        return;
    }
    Scr_AddString(kInst, XModelGetName(nv->m_xmodel));
}

// Functions

void GScr_GetNumVehicles()
{
    Scr_AddInt(kInst, G_GetNumVehicles());
}

void GScr_GetVehicleTreadFxArray()
{
    const char *name = Scr_GetString(kInst, 0);
    const int index = G_FindVehicleInfo(name);
    // A negative index must not reach the definition lookup; both failures end in the same error.
    const VehicleDef *def = index >= 0 ? BG_GetVehicleDef(index) : nullptr;
    if (!def) {
        Scr_Errorf(kInst, "Cannot find vehicle info for [%s]\n", name);
        return;
    }
    Scr_MakeArray(kInst);
    for (const FxEffectDef *fx : def->treadFx) {
        // An empty slot still adds an entry, as an empty string, so a position in the script array
        // matches the slot in the definition.
        Scr_AddString(kInst, fx && fx->name ? fx->name : "");
        Scr_AddArray(kInst);
    }
}
