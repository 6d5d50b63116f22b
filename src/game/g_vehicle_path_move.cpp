/*
 * Moves a vehicle along its path once per frame. VEH_UpdatePathMovement asks
 * VEH_UpdatePathPosition for a point and angles, which come from an AI route, a spline or plain
 * node steps. It then shifts them by the vehicle's offsets and hands them to the physics update,
 * or lets flyers and boats steer for the look-ahead point when the path leads to a goal.
 * VEH_CheckPathEnd runs last, because it may free the route the earlier steps read. The state
 * lives in the vehicle's pathPos, pathOffset and pathTransition.
 */
#include "game/g_vehicle_path_move.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "bgame/bg_vehicle_defs.h"
#include "clientscript/scr_vm_native.h"
#include "game/g_avoid.h"
#include "game/g_debug_draw.h"
#include "game/g_dobj.h"
#include "game/g_local.h"
#include "game/g_scr_const.h"
#include "game/g_spawn.h"
#include "game/g_vehicle_air.h"
#include "game/g_vehicle_attitude.h"
#include "game/g_vehicle_defs.h"
#include "game/g_vehicle_motion.h"
#include "game/g_vehicle_path_links.h"
#include "game/g_vehicle_path_nodes.h"
#include "game/g_vehicle_path_pos.h"
#include "game/g_vehicle_plant.h"
#include "game/path_find.h"
#include "physics/phys_nitrous_driver.h"
#include "physics/phys_nitrous_path.h"
#include "physics/phys_nitrous_vehicle.h"
#include "physics/phys_world.h"
#include "qcommon/dvar.h"
#include "universal/com_matrix.h"
#include "universal/com_vector.h"
#include "vehicle/vehicle_def.h"

namespace {

// The 20.0f in PlantGroundVehicle is the inverse of this step, so the two have to change together.
constexpr float kFrame = 0.05f;
// vehicle_pathpos_t::flags beside VPP_DRIVE_PATH: the AI route's end lies within a tick of the
// vehicle.
constexpr int32_t VPP_NEAR_END = 0x20;

bool IsAirOrBoat(const VehicleDef *def)
{
    return VEH_IsHelicopterOrPlane(def) || VEH_IsBoat(def);
}

void NotifyReachedNode(game_entity_t *ent, int node)
{
    if (node < 0)
        return;
    VP_AddNodeToScript(node);
    GScr_Notify(ent, scr_const.reached_node, 1);
}

// "reached_node" for every node after from up to and including to, in path order. The node that
// ends the path is left to the end of the path, which reports it after "reached_end_node".
void NotifyNodesPassed(game_entity_t *ent, const vehicle_pathpos_t *pos, int from, int to)
{
    if (from == to)
        return;
    // No node or position is -1, so a path still under way reports to as well. On a custom route
    // with from 2 and to 5, positions 3, 4 and 5 are reported, or 3 and 4 once endReached is set.
    const int last = pos->endReached ? to : -1;
    // On a custom route from and to are positions in route->nodes, not node numbers, so the walk
    // counts up instead of following the chain.
    if (const vehicle_custom_path_t *route = VP_GetCustomPath(pos->customPath)) {
        for (int i = std::max(from + 1, 0); i <= to && i < VEHICLE_CUSTOM_PATH_NODES && i != last; ++i)
            NotifyReachedNode(ent, route->nodes[i]);
        return;
    }
    // With no earlier node the walk starts at to, which is then the one node reported.
    int n = from >= 0 ? s_nodes[from].link.splineNode.nextIdx : to;
    // The step limit ends the walk on a closed loop of nodes that does not contain to.
    for (int steps = 0; n >= 0 && n != last && steps < s_numNodes; ++steps) {
        NotifyReachedNode(ent, n);
        if (n == to)
            return;
        n = s_nodes[n].link.splineNode.nextIdx;
    }
}

bool DrawPathDvarIsOne()
{
    const dvar_t *draw = Dvar_FindVar("g_vehicleDrawPath");
    return draw && !std::strcmp(Dvar_GetString(draw), "1");
}

bool VehicleDebugOn()
{
    const dvar_t *debug = Dvar_FindVar("g_vehicleDebug");
    return debug && Dvar_GetInt(debug) != 0;
}

void DrawDebugBoxes(const vehicle_pathpos_t *pos)
{
    const float yellow[4] = {1.0f, 1.0f, 0.0f, 1.0f};
    const vec3_t small[2] = {{-4.0f, -4.0f, -4.0f}, {4.0f, 4.0f, 4.0f}};
    const vec3_t large[2] = {{-10.0f, -10.0f, -10.0f}, {10.0f, 10.0f, 10.0f}};
    G_DebugBox(pos->lookaheadPoint, small[0], small[1], 0.0f, yellow, 1, 0);
    G_DebugBox(pos->origin, large[0], large[1], 0.0f, yellow, 1, 0);
}

void UpdateAIPathPosition(vec3_t angles, game_entity_t *ent, vehicle_pathpos_t *pos, vec3_t origin)
{
    scr_vehicle_t *veh = ent->vehicle;
    VP_UpdateAIPathProgress(veh->phys.origin, veh);
    VP_UpdateAIPathPos(veh->phys.origin, pos);
    pos->speed = veh->speedMode == 1 ? veh->manualSpeed : G_VehicleDefOf(veh)->maxSpeed;
    Vec3Copy(pos->origin, origin);
    Vec3Copy(pos->angles, angles);
    // The route's end, offset as the path point is, counts as near once the vehicle lies within a
    // tick of its speed plus 15 (flying routes measure the height too).
    const path_t *path = VP_GetAIPath(pos->aiPath);
    if (!path || path->wPathLen <= 0)
        return;
    vec3_t end;
    Vec3Copy(path->pts[0].vOrigPoint, end);
    // VEH_ApplyPathOffsets would also advance the variable offset's clock, which the move itself
    // does later in the frame.
    VEH_OffsetPathPoint(veh, G_VehicleDefOf(veh), end, nullptr);
    vec3_t d;
    Vec3Sub(end, veh->phys.origin, d);
    if (!(path->flags & PATH_FLYING))
        d[2] = 0.0f;
    // At a speed of 600 the vehicle covers 30 units in a frame, so the end counts as near within
    // 45 units.
    const float reach = veh->speed * kFrame + 15.0f;
    if (Vec3LengthSq(d) < reach * reach)
        pos->flags |= VPP_NEAR_END;
    else
        pos->flags &= ~VPP_NEAR_END;
}

void UpdateSplinePosition(vec3_t angles, game_entity_t *ent, vehicle_pathpos_t *pos, vec3_t origin)
{
    scr_vehicle_t *veh = ent->vehicle;
    if (veh->speedMode == 1) {
        pos->speed = veh->speed;
        pos->useNodeSpeeds = 0;
    }
    // Kept before the update, which can move nodeIdx over several nodes that all need their
    // notify.
    const int before = pos->nodeIdx;
    VP_UpdatePathPos(pos);
    Vec3Copy(pos->origin, origin);
    Vec3Copy(pos->angles, angles);
    NotifyNodesPassed(ent, pos, before, pos->nodeIdx);
}

// Steps whole 0.05 s steps of path speed for the vehicle's speed, then lies the rest of the way
// toward the next step.
void UpdateNodePathPosition(vec3_t angles, game_entity_t *ent, vehicle_pathpos_t *pos, vec3_t origin)
{
    scr_vehicle_t *veh = ent->vehicle;
    const bool toGoal = (veh->flags & VEH_FLAG_GOAL_ON_PATH) != 0;
    // The number of path steps to make this frame. Vehicle speed 300 over path speed 200 with 0.25
    // carried gives 1.75: one whole step, then 0.75 of the next. Toward a goal t is held to 1 and
    // nothing carried is added.
    float t;
    if (toGoal)
        t = pos->speed > 0.0f ? std::min(veh->speed / pos->speed, 1.0f) : 1.0f;
    else
        t = (pos->speed > 0.0f ? veh->speed / pos->speed : 0.0f) + pos->carriedFraction;
    // The steps run on a copy, so that pos ends at the last whole step and q one step beyond it,
    // the two ends to blend between.
    vehicle_pathpos_t q = *pos;
    int last = q.nodeIdx;
    for (int steps = 0; t >= 1.0f && steps < 1000; ++steps) {
        VP_UpdatePathPos(&q);
        t -= 1.0f;
        NotifyNodesPassed(ent, &q, last, q.nodeIdx);
        last = q.nodeIdx;
    }
    *pos = q;
    // With nothing left over q stays equal to pos and the blend returns pos unchanged. This extra
    // step only looks forward and raises no notifies.
    if (t > 0.0f)
        VP_UpdatePathPos(&q);
    if (DrawPathDvarIsOne() && pos->customPath >= 0)
        VP_DebugDrawCustomPath(pos);
    else if (DrawPathDvarIsOne())
        VP_DebugDrawPath(pos);
    if ((pos->flags & VPP_NEAR_END) && !toGoal)
        veh->speed = 0.0f;
    for (int i = 0; i < 3; ++i) {
        origin[i] = pos->origin[i] + (q.origin[i] - pos->origin[i]) * t;
        // The difference is brought into -180 to 180 so that the turn goes the short way: from 350
        // to 10 it is 20, not -340, and half of it gives 360, the same heading as 0.
        angles[i] = pos->angles[i] + AngleNormalize180(q.angles[i] - pos->angles[i]) * t;
    }
    if (veh->speedMode != 0 || toGoal) {
        for (int i = 0; i < 3; ++i)
            pos->lookaheadPoint[i] += (q.lookaheadPoint[i] - pos->lookaheadPoint[i]) * t;
        // frac starts again on the next node, so 1 is added to compare the two. With pos at 0.9
        // and q at 0.2 on the next node, t of 0.5 gives 0.9 + 0.3 * 0.5 = 1.05, which passes the
        // node and leaves 0.05.
        const float qFrac = q.frac + (q.nodeIdx != pos->nodeIdx ? 1.0f : 0.0f);
        pos->frac += (qFrac - pos->frac) * t;
        if (pos->frac > 1.0f) {
            pos->frac -= 1.0f;
            pos->prevNodeIdx = pos->nodeIdx;
            pos->nodeIdx = q.nodeIdx;
            NotifyReachedNode(ent, VP_PathPosNode(pos));
        }
    }
    pos->carriedFraction = t;
}

void MovePhysicsVehicle(scr_vehicle_t *veh, const VehicleDef *def, vec3_t point, vec3_t angles)
{
    VEH_ApplyPathOffsets(veh, def, point, angles);
    VEH_UpdatePathPhysics(&veh->phys, def, point, angles, false, 0.0f);
}

void MoveKinematic(game_entity_t *ent, const VehicleDef *def, vec3_t point, vec3_t angles)
{
    scr_vehicle_t *veh = ent->vehicle;
    const bool attitude = IsAirOrBoat(def) && VEH_PathUsesPhysicsAttitude(veh);
    VEH_ApplyPathOffsets(veh, def, point, angles);
    // An entity to look at wins over a target yaw; one no longer in use falls back to that yaw.
    // Pitch and roll still come from the path.
    const game_entity_t *look = veh->lookAtEnt != ENTITYNUM_NONE ? &g_entities[veh->lookAtEnt] : nullptr;
    if (look && look->r.inuse) {
        vec3_t to;
        Vec3Sub(look->r.currentOrigin, veh->phys.origin, to);
        angles[1] = Vec3ToYaw(to);
    } else if (veh->hasTargetYaw) {
        angles[1] = veh->targetYaw;
    }
    // Applied after the yaw has been replaced, so the fading offset acts on the final yaw as well.
    VEH_ApplyPathTransition(veh, angles, point);
    const float limit = veh->speedMode == 1 ? def->accel : veh->manualAccel;
    VEH_UpdatePathPhysics(&veh->phys, def, point, angles, attitude, limit);
}

void PlantGroundVehicle(game_entity_t *ent, const VehicleDef *def)
{
    scr_vehicle_t *veh = ent->vehicle;
    if ((def->type != VEH_TYPE_4_WHEEL && def->type != VEH_TYPE_TANK) || (veh->flags & VEH_FLAG_GOAL_ON_PATH))
        return;
    VEH_GroundPlant(ent, &veh->phys, VEH_WHEELS_FALL);
    // Planting can change the origin, so the velocity is taken again from the distance moved in
    // the frame: 15 units in 0.05 s make 300 per second.
    for (int i = 0; i < 3; ++i)
        veh->phys.vel[i] = (veh->phys.origin[i] - veh->phys.prevOrigin[i]) * 20.0f;
}

// The goal at the end of a route: the physics vehicle drives to it by itself; others go straight.
void FinishRouteToGoal(game_entity_t *ent)
{
    scr_vehicle_t *veh = ent->vehicle;
    NitrousVehicle *nv = veh->nitrousVehicle;
    // Asked before the indices are cleared below; without a route the physics vehicle gets no new
    // drive order.
    const bool heldRoute = veh->pathPos.customPath >= 0 || veh->pathPos.aiPath >= 0;
    if (nv)
        NitrousVehicle_DetachFromPath(nv);
    // The buffers go back to their pools after the physics vehicle has left the path. The indices
    // then become -1, so that a later call cannot free a buffer another vehicle may hold by then.
    VP_FreeCustomPath(veh->pathPos.customPath);
    VP_FreeAIPath(veh->pathPos.aiPath);
    veh->pathPos.customPath = -1;
    veh->pathPos.aiPath = -1;
    if (nv && heldRoute) {
        const float speed = veh->speedMode == 1 ? veh->manualSpeed : nv->get_max_speed();
        // The lock covers both the drive order and the flag, so a physics step cannot see one
        // without the other.
        Phys_Lock();
        NitrousVehicle_DriveTo(nv, veh->goalPosition, 30.0f, speed, veh->stopAtGoal != 0);
        nv->m_flags |= NVEH_FLAG_AI_GOAL;
        Phys_Unlock();
    }
    veh->flags = (veh->flags & ~(VEH_FLAG_ON_PATH | VEH_FLAG_GOAL_ON_PATH)) | VEH_FLAG_MOVING_TO_GOAL;
    veh->moveMode = VEH_MOVE_TO_GOAL;
    veh->stopping = 0;
    // A helicopter ends the route by hovering in place: its present position becomes the goal, and
    // the mode set just above is replaced.
    if (VEH_IsHelicopter(G_VehicleDefOf(veh))) {
        veh->hasTargetYaw = 0;
        veh->moveMode = VEH_MOVE_HOVER;
        Vec3Copy(veh->phys.origin, veh->goalPosition);
    }
}

} // namespace

void VEH_UpdateAvoidance(game_entity_t *ent)
{
    if (ent->avoidHandle == AVOID_HANDLE_NONE)
        return;
    const vehicle_physic_t &phys = ent->vehicle->phys;
    const vec2_t vel = {phys.vel[0], phys.vel[1]};
    Avoid_UpdateAgent(ent->avoidHandle, phys.origin, vel);
}

void VEH_UpdatePathMovement(game_entity_t *ent)
{
    scr_vehicle_t *veh = ent->vehicle;
    const VehicleDef *def = G_VehicleDefOf(veh);
    // A path never started has no point to move to: it ends where the vehicle is.
    if (veh->pathPos.nodeIdx < 0 && veh->pathPos.aiPath < 0) {
        veh->pathPos.endReached = 1;
        VEH_CheckPathEnd(ent);
        return;
    }
    vec3_t point, angles;
    VEH_UpdatePathPosition(angles, ent, &veh->pathPos, point);
    if (veh->flags & VEH_FLAG_GOAL_ON_PATH) {
        // The path leads to the goal: flyers and boats head for its look-ahead point.
        vec3_t used;
        if (def->type == VEH_TYPE_HELICOPTER || def->type == VEH_TYPE_PLANE)
            VEH_MoveToGoalAir(veh->pathPos.lookaheadPoint, ent, used);
        else if (def->type == VEH_TYPE_BOAT)
            VEH_MoveToGoalBoat(veh->pathPos.lookaheadPoint, ent);
    } else {
        if (veh->nitrousVehicle) {
            MovePhysicsVehicle(veh, def, point, angles);
        } else {
            // The order matters: planting corrects the origin and velocity that the move produced,
            // and the avoidance agent then takes both.
            MoveKinematic(ent, def, point, angles);
            PlantGroundVehicle(ent, def);
            VEH_UpdateAvoidance(ent);
        }
    }
    // Every frame at the end says so again: a script that starts waiting later still hears it.
    VEH_CheckPathEnd(ent);
}

void VEH_UpdatePathPosition(vec3_t angles, game_entity_t *ent, vehicle_pathpos_t *pathPos, vec3_t origin)
{
    scr_vehicle_t *veh = ent->vehicle;
    if (pathPos->aiPath >= 0) {
        UpdateAIPathPosition(angles, ent, pathPos, origin);
    } else {
        if (veh->speedMode != 0 || (veh->flags & VEH_FLAG_GOAL_ON_PATH)) {
            float accel;
            veh->speed = VEH_UpdateSpeed(veh, kFrame, false, 1.0f, &accel);
        } else {
            // While the path's own speed is above zero, the ratio in UpdateNodePathPosition is
            // then 1: one path step a frame.
            veh->speed = pathPos->speed;
        }
        if (pathPos->splineMode)
            UpdateSplinePosition(angles, ent, pathPos, origin);
        else
            UpdateNodePathPosition(angles, ent, pathPos, origin);
    }
    if (VehicleDebugOn())
        DrawDebugBoxes(pathPos);
}

void VEH_CheckPathEnd(game_entity_t *ent)
{
    scr_vehicle_t *veh = ent->vehicle;
    vehicle_pathpos_t &pos = veh->pathPos;
    if (!pos.endReached)
        return;
    GScr_Notify(ent, scr_const.reached_end_node, 0);
    if (pos.aiPath < 0)
        NotifyReachedNode(ent, VP_PathPosNode(&pos));
    // Last, because it frees the custom route that the node notify above still needs.
    if (veh->flags & VEH_FLAG_GOAL_ON_PATH)
        FinishRouteToGoal(ent);
}

void VEH_OffsetPathPoint(const scr_vehicle_t *veh, const VehicleDef *def, vec3_t point, vec3_t angles)
{
    const vehicle_path_offset_t &off = veh->pathOffset;
    if (off.pathOffsetFlags & VEH_PATH_OFFSET_MOVE) {
        // Copied because each component of the result needs all three old ones while point is
        // being overwritten. Row 3 of the transform is the translation.
        const vec3_t in = {point[0], point[1], point[2]};
        for (int i = 0; i < 3; ++i)
            point[i] = in[0] * off.pathMoveTransform[0][i] + in[1] * off.pathMoveTransform[1][i] +
                       in[2] * off.pathMoveTransform[2][i] + off.pathMoveTransform[3][i];
        if (angles) {
            vec3_t axis[3], moved[3];
            AnglesToAxis(angles, axis);
            AxisMultiply(axis, off.pathMoveTransform, moved);
            AxisToAngles(moved, angles);
        }
    }
    // The direction the offsets are measured along: toward the look-ahead point on a path,
    // otherwise from the vehicle to the point.
    vec3_t d;
    if (veh->flags & VEH_FLAG_ON_PATH)
        Vec3Sub(veh->pathPos.lookaheadPoint, veh->pathPos.origin, d);
    else
        Vec3Sub(point, veh->phys.origin, d);
    Vec3Normalize(d);
    const vec3_t up = {0.0f, 0.0f, 1.0f};
    if (off.pathOffsetFlags & VEH_PATH_OFFSET_FIXED) {
        vec3_t s, u;
        // With d along +x, s is -y, the right-hand side. A fixed offset of 10, 20, 30 then moves
        // the point by +10 in x, -20 in y and +30 in z.
        Vec3Cross(d, up, s);
        if (VEH_IsPlane(def)) {
            Vec3Normalize(s);
            Vec3Cross(s, d, u);
            Vec3Normalize(u);
        } else {
            Vec3Copy(up, u);
        }
        for (int i = 0; i < 3; ++i)
            point[i] += d[i] * off.pathFixedOffset[0] + s[i] * off.pathFixedOffset[1] + u[i] * off.pathFixedOffset[2];
    }
    if (!(off.pathOffsetFlags & VEH_PATH_OFFSET_VARIABLE))
        return;
    const vehicle_path_offset_t &var = veh->pathOffset;
    vec3_t s, u, o;
    Vec3Cross(d, up, s);
    Vec3Normalize(s);
    Vec3Cross(s, d, u);
    Vec3Normalize(u);
    const float period = var.pathVariableOffsetTime;
    // A cosine eases from the old offset to the target: w is 0 at the start, about 0.15 after a
    // quarter of the period, 0.5 at half and 1 at the end. The rate is zero at both ends, so a
    // change of target causes no jerk.
    const float w = period > 0.0f
                        ? (std::cos(var.pathVariableOffsetElapsed / period * static_cast<float>(M_PI) -
                                    static_cast<float>(M_PI)) + 1.0f) * 0.5f
                        : 0.0f;
    for (int i = 0; i < 3; ++i)
        o[i] = var.pathVariableOffset[i] + (var.pathVariableOffsetTarget[i] - var.pathVariableOffset[i]) * w;
    for (int i = 0; i < 3; ++i)
        point[i] += d[i] * o[0] + s[i] * o[1] + u[i] * o[2];
}

void VEH_ApplyPathOffsets(scr_vehicle_t *veh, const VehicleDef *def, vec3_t point, vec3_t angles)
{
    VEH_OffsetPathPoint(veh, def, point, angles);
    vehicle_path_offset_t &var = veh->pathOffset;
    if (!(var.pathOffsetFlags & VEH_PATH_OFFSET_VARIABLE))
        return;
    const float period = var.pathVariableOffsetTime;
    var.pathVariableOffsetElapsed += kFrame;
    // Forty steps of 0.05 make 2 s only up to rounding.
    if (var.pathVariableOffsetElapsed >= period - 0.001f) {
        var.pathVariableOffsetElapsed = 0.0f;
        // The target reached becomes the new start before the next is picked, since the pick for
        // boats reads it. With elapsed at 0 the weight is 0 too, so the offset carries on from the
        // same place.
        Vec3Copy(var.pathVariableOffsetTarget, var.pathVariableOffset);
        VEH_PickVariableOffsetTarget(veh, VEH_IsBoat(def));
    }
}

void VEH_PickVariableOffsetTarget(scr_vehicle_t *veh, bool boat)
{
    vehicle_path_offset_t &var = veh->pathOffset;
    for (int i = 0; i < 3; ++i) {
        const float a = var.pathVariableOffsetRange[i];
        // A boat swings from side to side: with a range of 40 and an offset of -12 the target lies
        // in 20 to 40, and from 0 or above in -40 to -20. Other vehicles take a value from -40 to
        // 40.
        if (!boat)
            var.pathVariableOffsetTarget[i] = G_RandomFloatRange(-a, a);
        else if (var.pathVariableOffset[i] < 0.0f)
            var.pathVariableOffsetTarget[i] = G_RandomFloatRange(a * 0.5f, a);
        else
            var.pathVariableOffsetTarget[i] = G_RandomFloatRange(-a, -a * 0.5f);
    }
}

bool VEH_PathUsesPhysicsAttitude(const scr_vehicle_t *veh)
{
    // A custom route answers here, because its nodeIdx is a position in the route and must not
    // index s_nodes.
    if ((veh->flags & VEH_FLAG_GOAL_ON_PATH) || !(veh->flags & VEH_FLAG_ON_PATH) || veh->pathPos.customPath >= 0)
        return true;
    const int node = veh->pathPos.nodeIdx;
    return node < 0 || node >= s_numNodes || !(s_nodes[node].spawnflags & VNODE_ROTATE);
}

void VEH_ApplyPathTransition(scr_vehicle_t *veh, vec3_t angles, vec3_t point)
{
    vehicle_path_transition_t &tr = veh->pathTransition;
    if (tr.timeLeft <= 0.0f)
        return;
    // The offset fades linearly: with a total of 2 s and 1.5 s left, f is 0.75. It is applied
    // before the time is reduced, so a transition starting with its whole time left shows the full
    // offset in its first frame.
    const float f = tr.totalTime > 0.0f ? std::clamp(tr.timeLeft / tr.totalTime, 0.0f, 1.0f) : 0.0f;
    for (int i = 0; i < 3; ++i) {
        point[i] += tr.originOffset[i] * f;
        angles[i] += tr.anglesOffset[i] * f;
    }
    tr.timeLeft = std::max(tr.timeLeft - kFrame, 0.0f);
}
