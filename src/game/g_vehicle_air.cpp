/*
 * Moves helicopters, planes and boats by one 0.05-second step. Goal flight for all three runs
 * through MoveToGoal: it bends the goal around obstacles, plans a wanted velocity in an AirStep,
 * limits the change from the current velocity, moves the origin, and then turns and tilts the
 * body. Curve, straight and free flight skip that planning and work on the same vehicle_physic_t
 * directly. The order within a step matters, because velocity is planned with the angles of the
 * previous step and body velocity is stored after the turn. Blocked moves are reported to script,
 * and one table of avoidance nodes serves both the steering and a script query.
 */
#include "game/g_vehicle_air.h"

#include <algorithm>
#include <cmath>

#include "bgame/bg_vehicle_defs.h"
#include "client/cl_debug.h"
#include "clientscript/scr_vm_native.h"
#include "game/g_avoid.h"
#include "game/g_debug_draw.h"
#include "game/g_heli_flight.h"
#include "game/g_local.h"
#include "game/g_scr_const.h"
#include "game/g_spawn.h"
#include "game/g_vehicle_attitude.h"
#include "game/g_vehicle_defs.h"
#include "game/g_vehicle_drive.h"
#include "game/g_vehicle_motion.h"
#include "game/g_vehicle_path_move.h"
#include "game/g_scr_vehicle_path.h"
#include "physics/phys_nitrous_vehicle.h"
#include "qcommon/cm_tracequery.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "universal/CurveManager.h"
#include "universal/com_vector.h"
#include "vehicle/vehicle_def.h"
#include "vehicle/vehicle_record.h"

vehicle_avoid_node_t g_vehicleAvoidNodes[VEH_MAX_AVOID_NODES];
// Only the first g_vehicleAvoidNodeCount entries are meaningful. The loops index the table by this
// count alone, so it must stay within VEH_MAX_AVOID_NODES.
int g_vehicleAvoidNodeCount;

namespace {

enum : uint32_t {
    // Tested against the entity's vehicleState.flags, not against the vehicle's own flags word
    // that holds the VEH_FLAG bits.
    VEH_STATE_HEIGHT_LOCK = 0x2,
};

// Seconds per step. Velocities are in units per second, so a speed of 200 covers 10 units in one
// step.
constexpr float kFrame = 0.05f;
// One mile per hour is 17.6 inches per second; this is the reciprocal of kInchPerMph, so the two
// must change together.
constexpr float kMphPerInch = 0.056818184f;
constexpr float kInchPerMph = 17.6f;
// Applied to both signs of the height, so the lower bound is -40000.
constexpr float kFlightCeiling = 40000.0f;
// A push-back direction with a larger z lies within about 18 degrees of straight up and counts as
// a floor hit.
constexpr float kFloorNormalZ = 0.95f;
constexpr float kPlaneBoxHalfWidth = 1000.0f;
constexpr int kPlaneBoxFrames = 5;

float Length2(const vec3_t v)
{
    return std::sqrt(v[0] * v[0] + v[1] * v[1]);
}

// Pitch and roll are left at zero, so forward and right stay horizontal however the vehicle is
// tilted.
void YawForward(float yaw, vec3_t fwd, vec3_t right, vec3_t up)
{
    const vec3_t angles = {0.0f, yaw, 0.0f};
    AnglesToVectors(angles, fwd, right, up);
}

// The goal height of a height-locked vehicle: the lock surface under the point one second ahead.
void ApplyHeightLock(game_entity_t *ent, vec3_t goal)
{
    VEH_HeightLockGoal(ent, goal, ent->vehicle->heliHeightLockOffset);
}

// Avoidance steering of the goal and the horizontal speed (vehicles with an avoidance slot).
void SteerWithAvoidance(game_entity_t *ent, bool hovering, vec3_t goal)
{
    scr_vehicle_t *veh = ent->vehicle;
    vehicle_physic_t *phys = &veh->phys;
    if (ent->avoidHandle == AVOID_HANDLE_NONE || !(veh->flags & VEH_FLAG_AVOIDANCE))
        return;
    // The avoidance system works in the horizontal plane, so the vertical part is left out of the
    // speed here and put back at the end.
    veh->speed = Length2(phys->vel);
    float accel = 0.0f;
    float speed = VEH_UpdateSpeed(veh, kFrame, hovering, 1.0f, &accel);
    const vec2_t vel = {phys->vel[0], phys->vel[1]};
    Avoid_ComputeVelocity(ent->avoidHandle, phys->origin, vel, goal, &speed, AVOID_TEAM_ANY);
    // Rebuilds the full speed from both parts: a vertical velocity of 30 and a horizontal speed of
    // 40 give 50.
    veh->speed = std::sqrt(phys->vel[2] * phys->vel[2] + speed * speed);
}

enum class AirKind { Helicopter, Plane, Boat };

AirKind KindOf(const VehicleDef *def)
{
    if (def->type == VEH_TYPE_PLANE)
        return AirKind::Plane;
    if (def->type == VEH_TYPE_BOAT)
        return AirKind::Boat;
    // Any type other than plane or boat is moved with the helicopter rules.
    return AirKind::Helicopter;
}

// Goal corrections before the move: avoidance nodes, avoidance, path facing and height lock.
void PrepareGoal(game_entity_t *ent, AirKind kind, bool hovering, vec3_t g)
{
    scr_vehicle_t *veh = ent->vehicle;
    const vehicle_physic_t &phys = veh->phys;
    // The bounds may be off centre, so the larger side is taken on each axis to cover the whole
    // vehicle.
    const float radius = std::max({std::fabs(phys.mins[0]), std::fabs(phys.mins[1]), std::fabs(phys.maxs[0]),
                                   std::fabs(phys.maxs[1])});
    const float halfHeight = std::max(std::fabs(phys.mins[2]), std::fabs(phys.maxs[2]));
    VEH_SteerAroundAvoidNodes(phys.origin, g, radius, halfHeight);
    // A boat steers around others too, without the hovering speed; it keeps no path facing and no
    // height lock.
    SteerWithAvoidance(ent, kind != AirKind::Boat && hovering, g);
    if (kind == AirKind::Boat)
        return;
    // A helicopter on a path faces along the path rather than toward its goal. This must be set
    // before PlanStep asks for the desired yaw.
    if (kind == AirKind::Helicopter && (veh->flags & VEH_FLAG_GOAL_ON_PATH)) {
        veh->hasTargetYaw = 1;
        veh->targetYaw = veh->pathPos.angles[1];
    }
    // Comes last because the node and avoidance steering may replace the goal, height included.
    if (ent->s.un2.vehicleState.flags & VEH_STATE_HEIGHT_LOCK)
        ApplyHeightLock(ent, g);
}

struct AirStep {
    float t;      // the part of the frame before braking
    float speed;  // S
    float accel;  // A
    float yaw;    // desired yaw
    // The velocity aimed for, in units per second, before the limits on acceleration, turning and
    // stopping.
    vec3_t wanted;
};

// Turns the unit direction n and distance d to the goal into a velocity to aim for. Changes
// neither the velocity nor the origin itself; LimitedChange and Integrate use the result.
AirStep PlanStep(game_entity_t *ent, AirKind kind, bool hovering, const vec3_t n, float d)
{
    scr_vehicle_t *veh = ent->vehicle;
    const VehicleDef *def = G_VehicleDefOf(ent);
    AirStep s = {kFrame, 0.0f, 0.0f, 0.0f, {}};
    const bool hover = kind != AirKind::Boat && hovering;
    // Without a stop at the goal, t stays the whole frame.
    if (veh->stopAtGoal)
        s.t = VEH_UpdateStopping(veh, d);
    s.speed = VEH_UpdateSpeed(veh, s.t, hover, 1.0f, &s.accel);
    s.yaw = VEH_GetDesiredYaw(veh, n);
    // A plane can only fly where its nose points, so the goal direction affects it through the
    // turn in TurnTowardGoal and not through the wanted velocity.
    if (kind == AirKind::Plane) {
        vec3_t fwd;
        AnglesToVectors(veh->phys.angles, fwd, nullptr, nullptr);
        Vec3Scale(fwd, s.speed, s.wanted);
        return s;
    }
    float unused = 0.0f;
    // Climb and descent have their own ceiling. With n = (0.6, 0, 0.8), a speed of 100 and a
    // vertical maximum of 50, a helicopter wants (60, 0, 40).
    const float vertical = std::min(VEH_UpdateSpeed(veh, s.t, hover, 1.0f, &unused), def->maxSpeedVertical);
    // A boat drives along its heading, not sideways toward the goal; only its vertical part
    // follows the goal direction.
    if (kind == AirKind::Boat) {
        vec3_t fwd, right, up;
        YawForward(veh->phys.angles[1], fwd, right, up);
        Vec3Set(s.wanted, fwd[0] * s.speed, fwd[1] * s.speed, n[2] * vertical);
    } else {
        Vec3Set(s.wanted, n[0] * s.speed, n[1] * s.speed, n[2] * vertical);
    }
    return s;
}

// The velocity change toward the wanted velocity, limited by acceleration, turning and stopping.
void LimitedChange(game_entity_t *ent, const AirStep &s, const vec3_t delta, vec3_t change)
{
    scr_vehicle_t *veh = ent->vehicle;
    Vec3Sub(s.wanted, veh->phys.vel, change);
    // MoveToGoal multiplies by 17.6 again, so the factor cancels out. An acceleration of 176 gives
    // a limit of 10 here, becomes 176 in phys->accel and adds 8.8 to the velocity in one frame.
    const float limit = s.accel * kMphPerInch;
    // The whole vector is scaled, which keeps the direction of the change: a length of 25 under a
    // limit of 10 is multiplied by 0.4.
    const float len = Vec3Length(change);
    if (len > limit && len > 0.0f)
        Vec3Scale(change, limit / len, change);
    VEH_LimitTurnToGoal(veh, delta, s.accel, change);
    // With the goal level with the vehicle there is no height to stop within.
    if (delta[2] != 0.0f)
        VEH_LimitVerticalStop(veh, change, delta[2]);
}

// Moves the origin with the velocity MoveToGoal has just stored in phys->vel; oldVel is the
// velocity from before that change.
void Integrate(game_entity_t *ent, AirKind kind, bool hovering, const AirStep &s, const vec3_t oldVel)
{
    scr_vehicle_t *veh = ent->vehicle;
    vehicle_physic_t *phys = &veh->phys;
    // Collision is tested only for a helicopter or plane that has it enabled and is on a path or
    // hovering; otherwise the origin moves freely through the world.
    const bool collide = kind != AirKind::Boat && (veh->flags & VEH_FLAG_AIRCRAFT_COLLISION_ENABLED) &&
                         ((veh->flags & VEH_FLAG_GOAL_ON_PATH) || hovering);
    // The collision move advances the origin by a whole frame itself, so falling through to the
    // lines below would move the vehicle twice.
    if (collide) {
        VEH_AirCollisionMove(ent);
        return;
    }
    // The two parts add up to one frame: with t = 0.03, the vehicle moves 0.02 seconds at the old
    // velocity and 0.03 at the new one.
    if (s.t < kFrame)
        Vec3Mad(phys->origin, kFrame - s.t, oldVel, phys->origin);
    Vec3Mad(phys->origin, s.t, phys->vel, phys->origin);
}

void TurnTowardGoal(game_entity_t *ent, AirKind kind, const AirStep &s, const vec3_t n)
{
    vehicle_physic_t *phys = &ent->vehicle->phys;
    VEH_UpdateYaw(ent, s.yaw);
    // Helicopters and boats get their pitch from VEH_UpdatePhysicsAttitude, which leaves the pitch
    // angle of a plane alone.
    if (kind != AirKind::Plane)
        return;
    vec3_t angles;
    Vec3ToAngles(n, angles);
    VEH_AccelerateAngleToGoal(phys, 0, AngleNormalize180(angles[0]), G_VehicleDefOf(ent)->rotAccel);
}

// The one frame of a helicopter, plane or boat toward g.
void MoveToGoal(game_entity_t *ent, AirKind kind, vec3_t g)
{
    scr_vehicle_t *veh = ent->vehicle;
    vehicle_physic_t *phys = &veh->phys;
    const VehicleDef *def = G_VehicleDefOf(ent);
    // Sampled once so that goal, plan, move and arrival test agree on it for the whole frame.
    const bool hovering = VEH_IsHovering(veh);
    // Offsets go in first, so that obstacle steering sees the point the vehicle would really head
    // for. From here on g is changed in place, and VEH_MoveToGoalAir returns it to its caller.
    VEH_ApplyPathOffsets(veh, def, g, nullptr);
    PrepareGoal(ent, kind, hovering, g);
    vec3_t delta;
    Vec3Sub(g, phys->origin, delta);
    const float d = Vec3Length(delta);
    vec3_t oldVel;
    Vec3Copy(phys->vel, oldVel);
    // The limit the attitude is scaled by. The vehicle's own acceleration serves when hovering or
    // already at the goal; other moves replace it below with the planned one.
    float accelLimit = def->accel * kMphPerInch;
    // Exactly on the goal there is no direction to divide out, so move and turn are skipped while
    // body velocity and attitude are still refreshed.
    if (d > 0.0f) {
        vec3_t n;
        Vec3Scale(delta, 1.0f / d, n);
        const AirStep s = PlanStep(ent, kind, hovering, n, d);
        vec3_t change;
        LimitedChange(ent, s, delta, change);
        // Only a vehicle moving to a goal, or a hovering aircraft, builds up speed gradually;
        // others take the wanted velocity at once.
        const bool accelerate = (veh->flags & VEH_FLAG_MOVING_TO_GOAL) || (kind != AirKind::Boat && hovering);
        if (accelerate) {
            Vec3Scale(change, kInchPerMph, phys->accel);
            Vec3Mad(oldVel, kFrame, phys->accel, phys->vel);
        } else {
            Vec3Copy(s.wanted, phys->vel);
        }
        veh->speed = Vec3Length(phys->vel);
        Integrate(ent, kind, hovering, s, oldVel);
        TurnTowardGoal(ent, kind, s, n);
        if (kind == AirKind::Boat || !hovering)
            accelLimit = s.accel * kMphPerInch;
    }
    // Must follow the turn, since it projects the velocity onto the new yaw.
    VEH_StoreBodyVelocity(phys);
    if (accelLimit != 0.0f)
        VEH_UpdatePhysicsAttitude(phys, def, phys->vel, oldVel, accelLimit, 1.0f);
    // A vehicle that does not steer by avoidance itself still reports where it is and how it moves
    // through its slot.
    if (ent->avoidHandle != AVOID_HANDLE_NONE && !(veh->flags & VEH_FLAG_AVOIDANCE)) {
        const vec2_t vel = {phys->vel[0], phys->vel[1]};
        Avoid_UpdateAgent(ent->avoidHandle, phys->origin, vel);
    }
    // Keeps the path position on the place the vehicle really reached, which may differ from the
    // path point after steering or a collision.
    if (veh->flags & VEH_FLAG_GOAL_ON_PATH)
        Vec3Copy(phys->origin, veh->pathPos.origin);
    // A hovering helicopter or plane gets no arrival test. The adjusted goal is tested, not the
    // one the caller passed.
    if (kind == AirKind::Boat || !hovering)
        VEH_CheckGoalReached(g, ent);
}

// The node's climb-over or pass-beside goal; false when the node does not lie in the way.
struct AvoidTrack {
    vec3_t origin;
    vec3_t u; // horizontal unit direction to the goal
    float m;  // horizontal distance to the goal
    float a;  // horizontal radius
    float b;  // half height
};

bool RedirectAroundNode(const AvoidTrack &t, const vehicle_avoid_node_t &node, float *best, vec3_t goal)
{
    const vec3_t &o = t.origin;
    const vec3_t &c = node.origin;
    const float r = node.radius;
    const float h = node.height;
    // How far along the track the vehicle comes level with the node's centre; negative means the
    // node is behind.
    const float along = (c[0] - o[0]) * t.u[0] + (c[1] - o[1]) * t.u[1];
    // Height of the vehicle's underside above the node's top. The node matters only while this
    // lies between -h and 0. With a base at 0, h = 300, the vehicle at 250 and b = 50, the
    // underside is at 200 and f is -100.
    const float f = (o[2] - t.b) - (c[2] + h);
    if (along < 0.0f || along > t.m || f < -h || f > 0.0f)
        return false;
    const vec3_t p = {o[0] + t.u[0] * along, o[1] + t.u[1] * along, o[2]};
    const float hx = p[0] - c[0];
    const float hy = p[1] - c[1];
    const float lateral = std::sqrt(hx * hx + hy * hy);
    // Ignores a node the vehicle's radius clears, and one farther along than a node already
    // handled. The nearest obstacle therefore decides the goal, whatever the table order.
    if (lateral >= t.a + r || along >= *best)
        return false;
    *best = along;
    // Climbs when the rise needed is smaller than the sideways offset from the centre. With f =
    // -100 and b = 50, an offset above 150 climbs. The goal is then the node's far edge, ten half
    // heights above its top: 800 for a node top of 300.
    if (lateral > std::fabs(f) + t.b) {
        Vec3Set(goal, c[0] + t.u[0] * r, c[1] + t.u[1] * r, c[2] + h + 10.0f * t.b);
        return true;
    }
    // Passes on the side where the track already runs. A track straight through the centre has no
    // such side, so its left normal is used, which also avoids dividing by zero.
    const float ux = lateral > 0.0f ? hx / lateral : -t.u[1];
    const float uy = lateral > 0.0f ? hy / lateral : t.u[0];
    vec3_t side = {c[0] + ux * (t.a + r), c[1] + uy * (t.a + r), o[2]};
    vec3_t dir;
    Vec3Sub(side, o, dir);
    Vec3Normalize(dir);
    // The new goal keeps the old horizontal distance, so only the heading changes; its height
    // becomes the vehicle's current height.
    Vec3Mad(o, t.m, dir, goal);
    return true;
}

void DrawAvoidNode(const AvoidTrack &t, const vehicle_avoid_node_t &node)
{
    const float color[4] = {1.0f, 0.5f, 0.0f, 1.0f};
    const vec3_t end = {t.origin[0] + t.u[0] * t.m, t.origin[1] + t.u[1] * t.m, t.origin[2]};
    G_DebugLine(t.origin, end, color, 0);
    G_DebugCylinderCircles(node.origin, color, node.height, node.radius, 0, 1);
}

// Banks a plane on its curve by one degree per call, according to the yaw change since the last
// frame.
void RollTowardTurn(vehicle_physic_t *phys, float prevYaw, float prevRoll)
{
    const float e = AngleNormalize180(prevYaw - phys->angles[1]);
    // Twice the yaw change serves as the roll to compare with; within two degrees of it the roll
    // is left alone, which prevents jitter.
    if (std::fabs(2.0f * e - prevRoll) <= 2.0f)
        return;
    if (e > 0.0f && phys->angles[2] <= phys->maxRollAngle)
        phys->angles[2] += 1.0f;
    else if (e < 0.0f && phys->angles[2] >= -phys->maxRollAngle)
        phys->angles[2] -= 1.0f;
}

// Samples the curve from tau0 until the flown distance is covered; true when it ran out.
bool AdvanceCurveTime(scr_vehicle_t *veh, float distance)
{
    vehicle_physic_t *phys = &veh->phys;
    const float tau0 = phys->curveTime;
    float tau = tau0;
    float summed = 0.0f;
    vec3_t prev;
    Vec3Copy(phys->origin, prev);
    // Measures chords between samples, starting at the current origin, so the caller must not move
    // the origin first. Stops at the first sample that covers the distance.
    while (summed < distance && tau < 1.0f) {
        tau = std::min(tau + phys->curveStep, 1.0f);
        vec3_t p;
        CurveManager_GetPoint(phys->curveIndex, tau, p);
        summed += Vec3Distance(prev, p);
        Vec3Copy(p, prev);
    }
    // Interpolates back to the distance really flown. From 0.2 with a step of 0.1, a distance of
    // 30 and two chords of 20, tau reaches 0.4 and the result is 0.2 + 0.2 * 30 / 40 = 0.35.
    phys->curveTime = summed > 0.0f ? tau0 + (tau - tau0) * (distance / summed) : tau;
    // Holding the time one step before the end leaves a point ahead to look at, so the final
    // heading is still defined.
    if (phys->curveTime + phys->curveStep > 1.0f) {
        phys->curveTime = 1.0f - phys->curveStep;
        return true;
    }
    return false;
}

void DrawCurve(int curve)
{
    constexpr int kSegments = 20;
    const float color[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    vec3_t from;
    CurveManager_GetPoint(curve, 0.0f, from);
    for (int i = 1; i <= kSegments; ++i) {
        vec3_t to;
        CurveManager_GetPoint(curve, static_cast<float>(i) / kSegments, to);
        G_DebugLine(from, to, color, 0);
        Vec3Copy(to, from);
    }
}

} // namespace

// With yaw 90 and a velocity of (0, 100, 0) the result is (100, 0, 0): all of it is forward
// motion.
void VEH_StoreBodyVelocity(vehicle_physic_t *phys)
{
    vec3_t fwd, right, up;
    YawForward(phys->angles[1], fwd, right, up);
    Vec3Set(phys->bodyVel, Vec3Dot(phys->vel, fwd), Vec3Dot(phys->vel, right), Vec3Dot(phys->vel, up));
}

void VEH_DrawBoundsCircles(const vehicle_physic_t &phys)
{
    const float color[4] = {0.0f, 1.0f, 1.0f, 1.0f};
    const float radius = std::max(std::fabs(phys.mins[0]), std::fabs(phys.maxs[0]));
    const vec3_t bottom = {phys.origin[0], phys.origin[1], phys.origin[2] + phys.mins[2]};
    G_DebugCylinderCircles(bottom, color, phys.maxs[2] - phys.mins[2], radius, 0, 1);
}

void VEH_ClearAvoidNodes()
{
    // The old entries stay in the table but are out of reach, since readers stop at the count.
    g_vehicleAvoidNodeCount = 0;
}

void VehCmd_GetVehicleAvoidanceNodes(scr_entref_t entref)
{
    const game_entity_t *ent = VEH_GetScriptVehicleSelf(entref);
    if (!ent)
        return;
    // Whether a radius was given is tested apart from its value, because an explicit 0 limits the
    // list while a missing one does not.
    const bool limited = Scr_HasParam(SCRIPTINSTANCE_SERVER, 0);
    const float radius = Scr_GetOptionalFloat(SCRIPTINSTANCE_SERVER, 0, 0.0f);
    const vec3_t &origin = ent->vehicle->phys.origin;
    Scr_MakeArray(SCRIPTINSTANCE_SERVER);
    for (int i = 0; i < g_vehicleAvoidNodeCount; ++i) {
        const vec3_t &at = g_vehicleAvoidNodes[i].origin;
        // Horizontal, as the avoidance steering measures.
        const float dx = at[0] - origin[0];
        const float dy = at[1] - origin[1];
        if (limited && dx * dx + dy * dy > radius * radius)
            continue;
        Scr_AddVector(SCRIPTINSTANCE_SERVER, at);
        Scr_AddArray(SCRIPTINSTANCE_SERVER);
    }
}

void VEH_NotifyCollision(game_entity_t *ent, const vec3_t vel, const vec3_t dir)
{
    // Arguments are pushed in reverse: the last one pushed, the velocity, is the first the script
    // receives.
    Scr_AddVector(SCRIPTINSTANCE_SERVER, dir);
    Scr_AddVector(SCRIPTINSTANCE_SERVER, vel);
    GScr_Notify(ent, scr_const.veh_collision, 2);
}

void VEH_MoveAndReportCollision(game_entity_t *ent, bool stepMove)
{
    vehicle_physic_t *phys = &ent->vehicle->phys;
    if (Vec3LengthSq(phys->vel) == 0.0f)
        return;
    // Both must be taken before the move, which changes the origin and may change the velocity.
    vec3_t freeEnd, velBefore;
    Vec3Mad(phys->origin, kFrame, phys->vel, freeEnd);
    Vec3Copy(phys->vel, velBefore);
    const bool clipped = stepMove ? VEH_StepSlideMove(ent, false, kFrame) : VEH_SlideMove(ent, false, kFrame);
    if (!clipped)
        return;
    // The direction in which the obstacle held the vehicle back. Falling 10 units in a frame but
    // stopped after 4, it ends 6 above its free end, giving (0, 0, 1), a floor hit.
    vec3_t dir;
    Vec3Sub(phys->origin, freeEnd, dir);
    // A clipped move that still ended at the free end point has no direction to report, so no
    // event is sent.
    if (Vec3Normalize(dir) <= 0.0f)
        return;
    VEH_NotifyCollision(ent, velBefore, dir);
    if (dir[2] > kFloorNormalZ)
        Vec3Scale(phys->vel, 0.5f, phys->vel);
}

void VEH_AirCollisionMove(game_entity_t *ent)
{
    if (Vec3LengthSq(ent->vehicle->phys.vel) == 0.0f)
        return;
    // Ground contact is cleared before the slide move, so an aircraft does not carry it over from
    // an earlier move.
    VEH_ClearGroundState();
    VEH_MoveAndReportCollision(ent, false);
}

void VEH_MoveToGoalAir(const vec3_t goal, game_entity_t *ent, vec3_t out)
{
    vec3_t g;
    Vec3Copy(goal, g);
    MoveToGoal(ent, KindOf(G_VehicleDefOf(ent)), g);
    Vec3Copy(g, out);
}

void VEH_MoveToGoalBoat(const vec3_t goal, game_entity_t *ent)
{
    vec3_t g;
    Vec3Copy(goal, g);
    MoveToGoal(ent, AirKind::Boat, g);
}

void VEH_SteerAroundAvoidNodes(const vec3_t origin, vec3_t goal, float radius, float halfHeight)
{
    // The track is fixed from the original goal, so a goal rewritten for one node does not affect
    // the test of the next.
    AvoidTrack t = {};
    Vec3Copy(origin, t.origin);
    t.u[0] = goal[0] - origin[0];
    t.u[1] = goal[1] - origin[1];
    t.m = Length2(t.u);
    // With the goal straight above or below, the direction stays zero instead of being divided by
    // zero.
    if (t.m > 0.0f) {
        t.u[0] /= t.m;
        t.u[1] /= t.m;
    }
    t.a = radius;
    t.b = halfHeight;
    float best = 9999999.0f;
    const bool draw = g_vehicleDebug && Dvar_GetInt(g_vehicleDebug) == 2;
    for (int i = 0; i < g_vehicleAvoidNodeCount; ++i) {
        RedirectAroundNode(t, g_vehicleAvoidNodes[i], &best, goal);
        if (draw)
            DrawAvoidNode(t, g_vehicleAvoidNodes[i]);
    }
}

void VEH_UpdateFreeFlight(game_entity_t *ent)
{
    scr_vehicle_t *veh = ent->vehicle;
    vehicle_physic_t *phys = &veh->phys;
    const VehicleDef *def = G_VehicleDefOf(ent);
    if (def->type != VEH_TYPE_HELICOPTER && def->type != VEH_TYPE_BOAT)
        return;
    // A paused simulation stops the rotation: with a zero step the angles stay at prevAngles.
    const float step = veh->nitrousVehicle && veh->nitrousVehicle->is_physics_paused() ? 0.0f : kFrame;
    // Angles are rebuilt from the previous ones, so prevAngles must be current before this call;
    // anything else written to angles is overwritten.
    for (int i = 0; i < 3; ++i)
        phys->angles[i] = AngleNormalize180(phys->prevAngles[i] + phys->rotVel[i] * step);
    ASSERT(!std::isnan(phys->angles[0]) && !std::isnan(phys->angles[1]) && !std::isnan(phys->angles[2]));
    Vec3Mad(phys->vel, kFrame, phys->accel, phys->vel);
    VEH_AirCollisionMove(ent);
    // This reports the height to script as a collision with an upward direction, but does not hold
    // the vehicle back.
    if (phys->origin[2] < -kFlightCeiling || phys->origin[2] > kFlightCeiling) {
        const vec3_t up = {0.0f, 0.0f, 1.0f};
        VEH_NotifyCollision(ent, phys->vel, up);
    }
    if (veh->flags & VEH_FLAG_CHECK_FOR_PREDICTED_CRASH)
        HELI_CheckPredictedCollision(ent);
    VEH_StoreBodyVelocity(phys);
    veh->speed = Vec3Length(phys->vel);
    if (Dvar_GetInt(g_vehicleDebug))
        VEH_DrawBoundsCircles(*phys);
}

void VEH_UpdatePlaneCurve(game_entity_t *ent)
{
    scr_vehicle_t *veh = ent->vehicle;
    vehicle_physic_t *phys = &veh->phys;
    float accel = 0.0f;
    const float speed = VEH_UpdateSpeed(veh, kFrame, false, 1.0f, &accel);
    // A curve without a slot or a step cannot be sampled: it is over.
    bool finished = phys->curveIndex < 0 || !(phys->curveStep > 0.0f);
    if (!finished) {
        // Advances the time first, measuring from the old origin; the origin is then placed at the
        // new time.
        finished = AdvanceCurveTime(veh, speed * kFrame);
        vec3_t look;
        CurveManager_GetPoint(phys->curveIndex, phys->curveTime, phys->origin);
        CurveManager_GetPoint(phys->curveIndex, std::min(phys->curveTime + phys->curveStep, 1.0f), look);
        // Saved before the new heading overwrites them, since the bank depends on the difference.
        const float prevYaw = phys->angles[1];
        const float prevRoll = phys->angles[2];
        Vec3Copy(phys->angles, phys->prevAngles);
        vec3_t n, angles;
        Vec3Sub(look, phys->origin, n);
        Vec3Normalize(n);
        Vec3ToAngles(n, angles);
        phys->angles[0] = AngleNormalize180(angles[0]);
        phys->angles[1] = AngleNormalize180(angles[1]);
        // A running barrel roll owns the roll angle; banking waits until it ends, and also until a
        // fifth of the curve is flown.
        if (veh->barrelRoll.active)
            VEH_UpdateBarrelRoll(ent);
        else if (phys->curveTime > 0.2f)
            RollTowardTurn(phys, prevYaw, prevRoll);
        veh->speed = speed;
        Vec3Scale(n, speed, phys->vel);
        VEH_DebugDrawPlaneCurve(ent);
    }
    // The second test also catches a time that lands exactly one step before the end, which
    // AdvanceCurveTime does not count as finished.
    if (finished || phys->curveTime + phys->curveStep >= 1.0f) {
        VEH_ReleasePlaneCurve(ent);
        GScr_Notify(ent, scr_const.curve_end, 0);
    }
}

void VEH_ReleasePlaneCurve(game_entity_t *ent)
{
    vehicle_physic_t *phys = &ent->vehicle->phys;
    ent->vehicle->moveMode = VEH_MOVE_STRAIGHT;
    // The index is reset afterwards, so a second call does not free the slot again.
    if (phys->curveIndex >= 0 && phys->curveIndex < CURVE_MANAGER_CURVE_COUNT)
        CurveManager_FreeCurve(phys->curveIndex);
    phys->curveIndex = -1;
    phys->curveTime = 0.0f;
}

void VEH_UpdateStraightFlight(game_entity_t *ent)
{
    scr_vehicle_t *veh = ent->vehicle;
    vec3_t dir;
    Vec3Copy(veh->phys.vel, dir);
    // A vehicle at rest has no direction and stays where it is. Otherwise velocity gives only the
    // direction and veh->speed the distance, with no collision test.
    if (Vec3Normalize(dir) <= 0.0f)
        return;
    Vec3Mad(veh->phys.origin, veh->speed * kFrame, dir, veh->phys.origin);
}

const char *VEH_BarrelRollRefusal(const game_entity_t *ent)
{
    const scr_vehicle_t *veh = ent->vehicle;
    if (G_VehicleDefOf(ent)->type != VEH_TYPE_PLANE)
        return "Vehicle type has to be plane to set Roll. \n";
    if (!(veh->flags & VEH_FLAG_MOVING_TO_GOAL) ||
        (veh->moveMode != VEH_MOVE_PLANE_CURVE && veh->moveMode != VEH_MOVE_STRAIGHT))
        return "Can not set roll on non moving plane. \n";
    return nullptr;
}

void VEH_UpdateBarrelRoll(game_entity_t *ent)
{
    scr_vehicle_t *veh = ent->vehicle;
    vehicle_barrel_roll_t &roll = veh->barrelRoll;
    // The script method refuses a roll it cannot run; one that can no longer run (the plane
    // stopped mid-roll) says why and ends, and the match goes on.
    if (const char *refusal = VEH_BarrelRollRefusal(ent)) {
        Com_PrintError(CON_CHANNEL_ERROR, "%s", refusal);
        roll.active = 0;
        return;
    }
    if (!(roll.duration > 0.0f)) {
        roll.active = 0;
        return;
    }
    roll.elapsed += kFrame;
    // Phase runs from 0 to 90 degrees, so the roll starts fast and eases out. A total of 360 over
    // 2 seconds stands at about 254.6 degrees after 1 second.
    const float phase = DegToRad(roll.elapsed * 90.0f / roll.duration);
    veh->phys.angles[2] = AngleNormalize360(std::sin(phase) * roll.totalAngle);
    if (roll.elapsed >= roll.duration)
        roll.active = 0;
}

// The square follows the plane horizontally but is drawn at height 0, not at the plane's altitude.
void VEH_DebugDrawPlaneBox(const game_entity_t *ent)
{
    const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    const vec3_t &o = ent->vehicle->phys.origin;
    const float w = kPlaneBoxHalfWidth;
    const vec3_t corners[4] = {
        {o[0] - w, o[1] - w, 0.0f}, {o[0] + w, o[1] - w, 0.0f}, {o[0] + w, o[1] + w, 0.0f}, {o[0] - w, o[1] + w, 0.0f}};
    for (int i = 0; i < 4; ++i)
        CL_AddDebugLine(corners[i], corners[(i + 1) % 4], red, 0, kPlaneBoxFrames);
}

void VEH_DebugDrawPlaneCurve(const game_entity_t *ent)
{
    if (!g_vehicleDebug || !Dvar_GetInt(g_vehicleDebug))
        return;
    if (ent->vehicle->phys.curveIndex >= 0)
        DrawCurve(ent->vehicle->phys.curveIndex);
    VEH_DebugDrawPlaneBox(ent);
}

// Carries part of the forward speed over to the new heading, so a turning helicopter drifts less
// along its old one. Needs last frame's yaw in prevAngles.
void VEH_HelicopterTurnVelocity(game_entity_t *ent)
{
    scr_vehicle_t *veh = ent->vehicle;
    vehicle_physic_t *phys = &veh->phys;
    vec3_t before, now, right, up;
    YawForward(phys->prevAngles[1], before, right, up);
    YawForward(phys->angles[1], now, right, up);
    const float k = Vec3Dot(phys->vel, before);
    // Slow, sideways or backward flight is left unchanged.
    if (k <= 50.0f)
        return;
    // With a forward speed of 200 and a turningAbility of 0.3, 60 units per second move from the
    // old heading to the new.
    const float share = veh->turningAbility * k;
    Vec3Mad(phys->vel, -share, before, phys->vel);
    Vec3Mad(phys->vel, share, now, phys->vel);
}

void VEH_LimitVerticalStop(const scr_vehicle_t *veh, vec3_t delta, float dz)
{
    const float w = veh->phys.vel[2];
    if (std::fabs(delta[2]) < 0.001f || std::fabs(w) < 0.001f)
        return;
    // Matters only when the change brakes the vertical motion and that motion leads toward the
    // goal height; this also makes tau below positive.
    if (!(delta[2] * w < 0.0f && w * dz > 0.0f))
        return;
    // Time to stop over dz under even braking, where the average speed is half of w: 100 units per
    // second over 50 units takes 1 second.
    const float tau = dz / (w * 0.5f);
    // Compares that with the time the planned change needs to reach zero. A change of -4 per frame
    // takes 1.25 seconds from 100, too long for 1 second, so -5 is needed.
    if (!(w * kFrame / -delta[2] > tau))
        return;
    const float needed = -w * kFrame / tau;
    if (needed * needed <= delta[2] * delta[2])
        return;
    // Stronger braking is allowed up to three times what manualAccel gives in one frame.
    const float cap = std::fabs(veh->manualAccel) * kFrame * 3.0f;
    delta[2] = std::clamp(needed, -cap, cap);
}
