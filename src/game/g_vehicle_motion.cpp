/*
 * Moves script-driven vehicles in fixed steps of 0.05 towards a goal point, along a path or around
 * a hover point. VEH_UpdateGoalMovement picks a mover from the move mode. The ground mover works
 * out a yaw, a stopping point and a speed, turns them into a capped velocity change, integrates
 * the position and then tilts the body or plants it on the ground. VEH_CheckGoalReached closes the
 * step: it notifies scripts and may change the move mode. Vehicles with a nitrous body skip that
 * integration, and VEH_SteerNitrousVehicle hands a target and speed to their physics driver
 * instead. The stopping flag links the helpers, so VEH_UpdateStopping has to run before
 * VEH_UpdateSpeed and VEH_GetDesiredYaw's later callers read it.
 */
#include "game/g_vehicle_motion.h"
#include "game/g_vehicle_plant.h"

#include <algorithm>
#include <cmath>

#include "bgame/bg_vehicle_defs.h"
#include "game/g_debug_draw.h"
#include "game/g_dobj.h"
#include "game/g_heli_flight.h"
#include "game/g_local.h"
#include "game/g_scr_const.h"
#include "game/g_spawn.h"
#include "game/g_vehicle_defs.h"
#include "game/g_vehicle_air.h"
#include "game/g_vehicle_path_move.h"
#include "game/g_vehicle_spawn.h"
#include "physics/phys_nitrous_driver.h"
#include "physics/phys_nitrous_vehicle.h"
#include "qcommon/cm_trace.h"
#include "qcommon/dvar.h"
#include "qcommon/cm_traceresults.h"
#include "qcommon/cm_tracequery.h"
#include "game/g_avoid.h"
#include "universal/com_vector.h"
#include "vehicle/vehicle_def.h"

namespace {

// Length of one step. The literal 20 used further down is its inverse, so the two have to change
// together.
constexpr float kFrame = 0.05f;
constexpr int VEH_STATE_HEIGHT_LOCK = 0x2;
// Both snap limits are squares: an angle error under 0.01 degrees together with a turn rate under
// 0.05 counts as having arrived.
constexpr float kSnapAngleSq = 0.0001f;
constexpr float kSnapRateSq = 0.0025f;

bool G_IsAir(const VehicleDef *def)
{
    return def->type == VEH_TYPE_HELICOPTER || def->type == VEH_TYPE_PLANE;
}

// Wraps an angle into -180 up to but not including 180 by subtracting the nearest whole number of
// turns: 190 becomes -170, and 180 becomes -180.
float G_Normalize(float a)
{
    return (a / 360.0f - std::floor(a / 360.0f + 0.5f)) * 360.0f;
}

float G_YawOf(const vec3_t dir)
{
    return std::atan2(dir[1], dir[0]) * (180.0f / static_cast<float>(M_PI));
}

// Stops exactly on the target instead of passing it. The step must not be negative, or the value
// would move away from the target, so callers pass a clamped or absolute amount.
float G_MoveToward(float from, float to, float step)
{
    if (from < to)
        return std::min(from + step, to);
    return std::max(from - step, to);
}

float G_Length2(const vec3_t v)
{
    return std::sqrt(v[0] * v[0] + v[1] * v[1]);
}

// The goal yaw once turning takes at least as long as stopping; -1 when the next rules decide.
bool G_GoalYawWins(const scr_vehicle_t *veh)
{
    const float rate = veh->phys.maxAngleVel[1];
    // A missing rate or deceleration would make the divisions below meaningless, so the goal yaw
    // simply wins.
    if (rate == 0.0f || veh->manualDecel == 0.0f || veh->phys.yawAccel == 0.0f)
        return true;
    const float stop = veh->speed / veh->manualDecel;
    // Time to spin up to full rate and back down again. With rate 60 and acceleration 30 that is
    // 4, and the turn covers 60 * 0.5 * 4 = 120 degrees meanwhile.
    float turn = rate / veh->phys.yawAccel * 2.0f;
    const float error = std::fabs(VEH_AngleDiff(veh->goalYaw, veh->phys.angles[1]));
    // Degrees beyond that are turned at full rate: an error of 180 adds 60 / 60 = 1, giving 5.
    // This is only worked out when it can still change the answer.
    if (stop > turn && error > rate * 0.5f * turn)
        turn += (error - rate * 0.5f * turn) / rate;
    return stop <= turn;
}

// With the vehicle debug dvar: a line to the goal and a small box on it.
void G_DrawGoalDebug(const vec3_t origin, const vec3_t goal)
{
    if (!g_vehicleDebug || Dvar_GetInt(g_vehicleDebug) < 1)
        return;
    static const float kColor[4] = {1.0f, 1.0f, 0.0f, 1.0f};
    static const vec3_t kBoxMins = {-4.0f, -4.0f, -4.0f};
    static const vec3_t kBoxMaxs = {4.0f, 4.0f, 4.0f};
    G_DebugLine(origin, goal, kColor, 0);
    G_DebugBox(goal, kBoxMins, kBoxMaxs, 0.0f, kColor, 0, 0);
}

// Only shortens: a vector already within the length, or a zero vector, is left as it is, and the
// direction is kept. The count selects whether the vertical part takes part.
void G_ScaleToLength(vec3_t v, int count, float length)
{
    float sq = 0.0f;
    for (int i = 0; i < count; ++i)
        sq += v[i] * v[i];
    const float l = std::sqrt(sq);
    if (l > length && l > 0.0f) {
        for (int i = 0; i < count; ++i)
            v[i] *= length / l;
    }
}

} // namespace

// Signed shortest turn from b to a, so 10 against 350 gives 20 rather than -340.
float VEH_AngleDiff(float a, float b)
{
    return G_Normalize(a - b);
}

bool VEH_IsHovering(const scr_vehicle_t *veh)
{
    return veh->moveMode == VEH_MOVE_HOVER;
}

// A script override counts only when it is above zero; definitionOnly skips it.
float VEH_GetMaxSpeed(const game_entity_t *ent, bool definitionOnly)
{
    const VehicleDef *def = G_VehicleDefOf(ent->vehicle);
    if (!definitionOnly && ent->vehicle->maxSpeedOverride > 0.0f)
        return ent->vehicle->maxSpeedOverride;
    return def->maxSpeed;
}

// Returns the next speed without storing it; the caller derives veh->speed from the final
// velocity. Hover settings take precedence over a script speed, which takes precedence over the
// definition. outAccel receives the rate that applied, which the caller uses to cap the velocity
// change.
float VEH_UpdateSpeed(scr_vehicle_t *veh, float timeSlice, bool hovering, float scale, float *outAccel)
{
    const VehicleDef *def = G_VehicleDefOf(veh);
    float target, accel, decel;
    if (hovering) {
        target = veh->hover.hoverSpeed;
        accel = veh->hover.hoverAccel;
        decel = accel * 0.5f;
    } else if (veh->speedMode == 1 || veh->speedMode == 2) {
        // A resumed speed goes back to the speed the path gives here.
        target = veh->speedMode == 1 ? veh->manualSpeed : veh->pathPos.speed;
        accel = veh->manualAccel;
        decel = veh->manualDecel;
    } else {
        // Without a script speed the path sets the pace while the goal lies on a path; otherwise
        // the definition's top speed does.
        accel = def->accel;
        decel = accel * 0.5f;
        target = (veh->flags & VEH_FLAG_GOAL_ON_PATH) ? veh->pathPos.speed : def->maxSpeed;
    }
    float speed;
    // Stopping ignores both the target and the scale and brakes to zero. When not stopping, even a
    // drop to a lower target uses the acceleration value, not the deceleration.
    if (veh->stopping) {
        speed = G_MoveToward(veh->speed, 0.0f, std::max(decel, 0.0f) * timeSlice);
        *outAccel = decel;
    } else {
        target = std::max(target * scale, 0.0f);
        speed = G_MoveToward(veh->speed, target, std::max(accel, 0.0f) * timeSlice);
        *outAccel = accel;
    }
    // No change in speed means the resumed speed has been reached, so the script's hold on the
    // speed ends here.
    if (veh->speedMode == 2 && speed == veh->speed)
        veh->speedMode = 0;
    return speed;
}

// Advances one angle by one step with limited acceleration, braking in time to come to rest on the
// goal. Rate and angle both live in phys, so each axis must be stepped once per frame.
void VEH_UpdateAngleToGoal(vehicle_physic_t *phys, int i, float goal, float accel, float decel, float overshoot)
{
    const float e = VEH_AngleDiff(goal, phys->angles[i]);
    float w = phys->rotVel[i];
    // Snapping when close and slow ends the endless small corrections around the goal.
    if (e * e < kSnapAngleSq && w * w < kSnapRateSq) {
        phys->rotVel[i] = 0.0f;
        phys->angles[i] = goal;
        return;
    }
    float rate = phys->maxAngleVel[i];
    float change = accel;
    // A zero deceleration cannot brake: the angle holds still rather than divide by it.
    if (decel == 0.0f) {
        phys->rotVel[i] = 0.0f;
        return;
    }
    // While turning towards the goal, brake once the braking angle w * w / (2 * decel) covers the
    // remaining error. At rate 40 and deceleration 80 that is 10 degrees; an overshoot of 0.5
    // halves it to 5, so braking starts late and the angle swings past.
    if (w * e >= 0.0f && w * w / (2.0f * decel) * (1.0f - overshoot) >= std::fabs(e)) {
        rate = 0.0f;
        change = decel;
    }
    rate = e < 0.0f ? -std::fabs(rate) : std::fabs(rate);
    // A rate small enough to be cancelled within this step, yet large enough to carry the angle
    // past the goal, ends on the goal instead of oscillating.
    if (std::fabs(w) < change * kFrame && std::fabs(w) * kFrame > std::fabs(e)) {
        phys->rotVel[i] = 0.0f;
        phys->angles[i] = goal;
        return;
    }
    // A turn going the wrong way is first slowed and then reversed, since the wanted rate carries
    // the sign of the error.
    w = G_MoveToward(w, rate, std::fabs(change) * kFrame);
    phys->rotVel[i] = w;
    phys->angles[i] = G_Normalize(phys->angles[i] + w * kFrame);
}

// Variant without a braking phase: it speeds up towards the goal until the cap below takes over.
void VEH_AccelerateAngleToGoal(vehicle_physic_t *phys, int i, float goal, float accel)
{
    const float e = VEH_AngleDiff(goal, phys->angles[i]);
    if (e * e < kSnapAngleSq && phys->rotVel[i] * phys->rotVel[i] < kSnapRateSq) {
        phys->rotVel[i] = 0.0f;
        phys->angles[i] = goal;
        return;
    }
    float w = phys->rotVel[i] + (e < 0.0f ? -std::fabs(accel) : std::fabs(accel)) * kFrame;
    w = std::clamp(w, -std::fabs(phys->maxAngleVel[i]), std::fabs(phys->maxAngleVel[i]));
    // This cap is the rate that lands on the goal in exactly one step: an error of 2 degrees
    // allows 40, and 40 * 0.05 = 2. On the next step the error is zero, so the rate drops to zero
    // too.
    if (std::fabs(w) > std::fabs(e * 20.0f))
        w = e * 20.0f;
    phys->rotVel[i] = w;
    phys->angles[i] = G_Normalize(phys->angles[i] + w * kFrame);
}

// Picks the yaw by priority: a look-at entity in use, the goal yaw when stopping or hovering, the
// target yaw, the direction of travel, and last the present yaw. dir must have unit length for the
// steepness test to hold.
float VEH_GetDesiredYaw(const scr_vehicle_t *veh, const vec3_t dir)
{
    const game_entity_t *look = veh->lookAtEnt != ENTITYNUM_NONE ? &g_entities[veh->lookAtEnt] : nullptr;
    if (look && look->r.inuse) {
        vec3_t to;
        Vec3Sub(look->r.currentOrigin, veh->phys.origin, to);
        return G_YawOf(to);
    }
    if (veh->hasGoalYaw && (veh->stopping || veh->moveMode == VEH_MOVE_HOVER) && G_GoalYawWins(veh))
        return veh->goalYaw;
    if (veh->hasTargetYaw)
        return veh->targetYaw;
    // A nearly vertical direction has too little horizontal part to give a steady heading. A
    // hovering vehicle also keeps its yaw rather than follow its small drifting moves.
    if (veh->moveMode != VEH_MOVE_HOVER && std::fabs(dir[2]) < 0.98f)
        return G_YawOf(dir);
    return veh->phys.angles[1];
}

// Turns towards desiredYaw but measures progress against the goal or target yaw, which can differ,
// for instance while a look-at entity takes precedence.
void VEH_UpdateYaw(game_entity_t *ent, float desiredYaw)
{
    scr_vehicle_t *veh = ent->vehicle;
    vehicle_physic_t *phys = &veh->phys;
    const bool aimed = veh->hasGoalYaw || veh->hasTargetYaw;
    const float reference = veh->hasGoalYaw ? veh->goalYaw : veh->hasTargetYaw ? veh->targetYaw : desiredYaw;
    const float before = VEH_AngleDiff(phys->angles[1], reference);
    // Watching only starts from 1.5 degrees or more away, so a vehicle resting on its yaw does not
    // repeat the goal_yaw notify every step.
    const bool watch = aimed && std::fabs(before) >= 1.5f;
    // A new desired yaw cancels the slow correction left over from the previous turn.
    if (desiredYaw != veh->lastDesiredYaw) {
        veh->yawSlow = 0;
        veh->lastDesiredYaw = desiredYaw;
    }
    float accel = phys->yawAccel;
    float decel = phys->yawDecel;
    // Small corrections, and those after a swing past the goal, run at a fifth of the normal rates
    // to settle gently.
    if (veh->yawSlow || (!watch && std::fabs(before) < 15.0f)) {
        accel *= 0.2f;
        decel *= 0.2f;
    }
    const float rateBefore = phys->rotVel[1];
    VEH_UpdateAngleToGoal(phys, 1, desiredYaw, accel, decel, aimed ? veh->yawOvershoot : 0.0f);
    if (!watch)
        return;
    // A change of sign in the rate means the turn has reversed, so the rest of the way back is
    // slowed.
    if (rateBefore * phys->rotVel[1] < 0.0f)
        veh->yawSlow = 1;
    // Arrival is either crossing the reference during this step or ending within 1.5 degrees of
    // it; a fast turn could otherwise jump over the window.
    const float after = VEH_AngleDiff(phys->angles[1], reference);
    if ((after < 0.0f) != (before < 0.0f) || std::fabs(after) <= 1.5f)
        GScr_Notify(ent, scr_const.goal_yaw, 0);
}

// Shares the slow flag with VEH_UpdateYaw, but allows no overshoot and sends no goal_yaw notify.
void VEH_UpdateTankYaw(game_entity_t *ent, float desiredYaw)
{
    scr_vehicle_t *veh = ent->vehicle;
    vehicle_physic_t *phys = &veh->phys;
    if (desiredYaw != veh->lastDesiredYaw) {
        veh->yawSlow = 0;
        veh->lastDesiredYaw = desiredYaw;
    }
    const float scale = veh->yawSlow ? 0.2f : 1.0f;
    VEH_UpdateAngleToGoal(phys, 1, desiredYaw, phys->yawAccel * scale, phys->yawDecel * scale, 0.0f);
}

// Decides whether braking must begin in this step and returns how much of the step is left for
// changing speed. The stopping flag is worked out afresh on each call.
float VEH_UpdateStopping(scr_vehicle_t *veh, float dist)
{
    const float next = G_MoveToward(veh->speed, veh->manualSpeed, std::fabs(veh->manualAccel) * kFrame);
    // Without a deceleration the vehicle cannot brake for its goal.
    if (veh->manualDecel <= 0.0f) {
        veh->stopping = 0;
        return kFrame;
    }
    const float braking = next * next / (2.0f * veh->manualDecel);
    // The test looks one step ahead, so braking does not start a step late.
    if (braking >= dist - next * kFrame && veh->speed > 0.0f) {
        veh->stopping = 1;
        if (dist <= braking)
            return kFrame;
        // The time before the braking point is coasted. At speed 200, deceleration 100 and 205 to
        // go, braking needs 200; the other 5 take 0.025, which leaves 0.025 of the step for
        // braking.
        return std::clamp(kFrame - (dist - braking) / veh->speed, 0.0f, kFrame);
    }
    veh->stopping = 0;
    return kFrame;
}

// Adjusts the planned velocity change so that the vehicle can stop at the goal or curve onto it
// instead of circling it. Only horizontal distance and velocity are considered.
void VEH_LimitTurnToGoal(const scr_vehicle_t *veh, const vec3_t toGoal, float maxAccel, vec3_t delta)
{
    const float h = G_Length2(toGoal);
    if (h < 1.0f)
        return;
    const vec3_t v = {veh->phys.vel[0], veh->phys.vel[1], 0.0f};
    const float s = G_Length2(v);
    const float nx = v[0] + delta[0];
    const float ny = v[1] + delta[1];
    const float n = std::sqrt(nx * nx + ny * ny);
    if (veh->stopAtGoal && n > 0.0f) {
        // Speed to lose in this step for an even stop over the distance left: at speed 100 with
        // 100 to go it is 10000 / 200 * 0.05 = 2.5. If the planned change in speed is smaller, the
        // new velocity keeps its direction but gets the length 97.5.
        const float k = s * s / (2.0f * h) * kFrame;
        if (k > std::fabs(n - s)) {
            delta[0] = nx * ((s - k) / n) - v[0];
            delta[1] = ny * ((s - k) / n) - v[1];
            G_ScaleToLength(delta, 3, maxAccel);
        }
        return;
    }
    if (s <= 0.0f)
        return;
    const float cross = std::fabs(toGoal[0] * v[1] - toGoal[1] * v[0]);
    // Also keeps q above zero for the division below when the vehicle is heading straight at the
    // goal.
    if (cross <= h)
        return;
    const float q = cross / s;
    const float l = (toGoal[0] * v[0] + toGoal[1] * v[1]) / s;
    // Radius of the circle that touches the present velocity and passes through the goal, from l
    // along the heading and q to the side: l = 30 and q = 10 give 1000 / 20 = 50.
    const float radius = (l * l + q * q) / (2.0f * q);
    // The curve can be held while the sideways acceleration s * s / radius stays within maxAccel;
    // otherwise the vehicle has to slow down.
    if (radius <= 1.0f || s * s <= radius * maxAccel)
        return;
    // At speed 100, radius 50 and maxAccel 100 the curve would need 200, which is capped at the
    // speed, 100. With an ability of 1 the step then takes off 100 * 0.05 = 5 along the velocity.
    const float c = std::min(s * s / radius, s);
    const float ability = veh->stopAtGoal ? 1.0f : veh->turningAbility;
    delta[0] -= v[0] * (ability * c * kFrame / s);
    delta[1] -= v[1] * (ability * c * kFrame / s);
}

// Turns the body and leans it into its acceleration. Yaw is stepped first because pitch and roll
// are split along the new heading.
void VEH_UpdateAnglesFromAccel(game_entity_t *ent, const vec3_t dir)
{
    scr_vehicle_t *veh = ent->vehicle;
    vehicle_physic_t *phys = &veh->phys;
    const VehicleDef *def = G_VehicleDefOf(veh);
    VEH_UpdateYaw(ent, VEH_GetDesiredYaw(veh, dir));
    // A zero drag speed or acceleration leaves the body level.
    if (veh->maxDragSpeed == 0.0f || !(def->accel > 0.0f))
        return;
    float s = G_Length2(phys->vel);
    const float dragScale = std::min(s, veh->maxDragSpeed) / veh->maxDragSpeed;
    if (s == 0.0f)
        s = 1.0f;
    // Adds a lean in the direction of travel that grows with the square of the speed, up to 5 at
    // the drag speed, so steady flight keeps some tilt without any acceleration.
    vec3_t tilt = {phys->accel[0] + phys->vel[0] / s * 5.0f * dragScale * dragScale,
                   phys->accel[1] + phys->vel[1] / s * 5.0f * dragScale * dragScale, phys->accel[2]};
    // phys->accel holds a velocity change per step, so 20 converts it to the unit of def->accel
    // before the two are compared.
    const float g = G_Length2(tilt) * 20.0f;
    float full = Vec3Length(tilt);
    if (full == 0.0f)
        full = 1.0f;
    const float kx = tilt[0] / full;
    const float ky = tilt[1] / full;
    const float f = std::clamp(g, 0.0f, def->accel) / def->accel;
    float stopFactor = 1.0f;
    // Eases the tilt out before a stop. At speed 100 and g 100 the stop takes 1; with f = 1 the
    // threshold is 2.5, so the tilt shrinks to 0.4 of its size.
    if (veh->stopAtGoal && g > 0.0f) {
        const float stopTime = f * 2.5f + (1.0f - f) * 3.5f;
        const float speed = G_Length2(phys->vel);
        if (stopTime > speed / g)
            stopFactor = (speed / g) / stopTime;
    }
    const float yaw = phys->angles[1] * static_cast<float>(M_PI) / 180.0f;
    const float c = std::cos(yaw);
    const float sn = std::sin(yaw);
    // Even a faint acceleration keeps a tenth of the full lean; f = 0.5 gives 0.05 + 0.5 = 0.55.
    const float scale = stopFactor * ((1.0f - f) * 0.1f + f);
    // Pitch takes the part of the lean along the heading and roll the part across it: at yaw 90 a
    // lean along +y is all pitch.
    const float pitchGoal = phys->maxPitchAngle * (kx * c + ky * sn) * scale;
    const float rollGoal = phys->maxRollAngle * (sn * kx - c * ky) * scale;
    VEH_UpdateAngleToGoal(phys, 0, pitchGoal, phys->yawAccel, phys->yawAccel * 0.4f, 0.0f);
    VEH_UpdateAngleToGoal(phys, 2, rollGoal, phys->yawAccel, phys->yawAccel * 0.4f, 0.0f);
}

void VEH_MoveToGoalGround(const vec3_t goal, game_entity_t *ent)
{
    scr_vehicle_t *veh = ent->vehicle;
    vehicle_physic_t *phys = &veh->phys;
    const VehicleDef *def = G_VehicleDefOf(veh);
    // The physics body owns this vehicle's position, and integrating it here as well would move it
    // twice.
    if (def->isNitrous)
        return;
    const bool hovering = VEH_IsHovering(veh);
    const bool tank = def->type == VEH_TYPE_TANK;
    vec3_t lockedGoal;
    Vec3Copy(goal, lockedGoal);
    // The lock changes only the height of the local copy; steering below stays horizontal.
    if (ent->s.un2.vehicleState.flags & VEH_STATE_HEIGHT_LOCK)
        VEH_HeightLockGoal(ent, lockedGoal, 0.0f);
    goal = lockedGoal;
    G_DrawGoalDebug(phys->origin, goal);
    vec3_t delta = {goal[0] - phys->origin[0], goal[1] - phys->origin[1], 0.0f};
    const float d = Vec3Length(delta);
    // Exactly on the goal there is no direction to normalize, and dividing by d would fail.
    if (d <= 0.0f) {
        Vec3Clear(phys->vel);
        if (tank)
            VEH_GroundPlant(ent, phys, VEH_WHEELS_FALL);
        return;
    }
    vec3_t n;
    Vec3Scale(delta, 1.0f / d, n);
    const float desired = VEH_GetDesiredYaw(veh, n);
    float t = kFrame;
    // A tank turns before its speed is chosen, so the heading error below already includes this
    // step's turn. The others turn at the end, together with their tilt.
    if (tank)
        VEH_UpdateTankYaw(ent, desired);
    if (veh->stopAtGoal)
        t = VEH_UpdateStopping(veh, d);
    const float limit = (veh->flags & VEH_FLAG_GOAL_ON_PATH) || !tank ? 90.0f : 30.0f;
    const float e = std::fabs(VEH_AngleDiff(desired, phys->angles[1]));
    // Slows down for a poor heading: 45 degrees off with a limit of 90 halves the target speed. At
    // or beyond the limit the target is zero, so a tank turns nearly on the spot.
    const float scale = e < limit ? 1.0f - e / limit : 0.0f;
    float accel = 0.0f;
    const float speed = VEH_UpdateSpeed(veh, t, hovering, scale, &accel);
    vec3_t change = {n[0] * speed - phys->vel[0], n[1] * speed - phys->vel[1], -phys->vel[2]};
    const float velDotW = phys->vel[0] * n[0] + phys->vel[1] * n[1];
    const float changeDotVel = change[0] * phys->vel[0] + change[1] * phys->vel[1];
    const float velLen = G_Length2(phys->vel);
    // A turn at speed should bend the velocity, not brake it, so the part of the change against
    // the motion is removed. From (100, 0) to a wanted (80, 60) the change (-20, 60) becomes (0,
    // 60).
    if (!veh->stopping && veh->manualSpeed >= veh->speed && velDotW > 0.0f && changeDotVel < 0.0f && velLen > 0.0f) {
        const float along = changeDotVel / velLen;
        change[0] -= phys->vel[0] / velLen * along;
        change[1] -= phys->vel[1] / velLen * along;
    }
    // Largest change the acceleration allows in the part of the step left after coasting; vertical
    // change gets half of it.
    const float m = accel * t;
    G_ScaleToLength(change, 2, m);
    change[2] = std::clamp(change[2], -m * 0.5f, m * 0.5f);
    if (!hovering)
        VEH_LimitTurnToGoal(veh, delta, accel, change);
    vec3_t oldVel;
    Vec3Copy(phys->vel, oldVel);
    Vec3Add(phys->vel, change, phys->vel);
    // Taken from the capped velocity, so the next step starts from the speed really reached.
    veh->speed = Vec3Length(phys->vel);
    // Tracks do not slide sideways, so the whole speed is turned along the hull's forward axis.
    if (tank) {
        vec3_t axis[3];
        AnglesToAxis(ent->r.currentAngles, axis);
        Vec3Scale(axis[0], veh->speed, phys->vel);
    }
    // Averaging with the previous value smooths the acceleration that drives the body's tilt.
    for (int i = 0; i < 3; ++i)
        phys->accel[i] += (change[i] - phys->accel[i]) * 0.5f;
    if (!veh->stopAtGoal)
        G_ScaleToLength(phys->accel, 3, m * 0.5f);
    // The coasting part runs at the old velocity; the rest of the step uses the mean of old and
    // new velocity.
    if (t < kFrame)
        Vec3Mad(phys->origin, kFrame - t, oldVel, phys->origin);
    for (int i = 0; i < 3; ++i)
        phys->origin[i] += (oldVel[i] + phys->vel[i]) * 0.5f * t;
    if (!tank)
        VEH_UpdateAnglesFromAccel(ent, n);
    else
        VEH_GroundPlant(ent, phys, VEH_WHEELS_FALL);
    // A hovering vehicle stays around its goal, so checking here could send the goal notify over
    // and over.
    if (!hovering)
        VEH_CheckGoalReached(goal, ent);
}

// Returns true only in the step that sends the goal notify. near_goal has its own distance and may
// be sent on many steps before that.
bool VEH_CheckGoalReached(const vec3_t pathGoal, game_entity_t *ent)
{
    scr_vehicle_t *veh = ent->vehicle;
    vehicle_physic_t *phys = &veh->phys;
    const VehicleDef *def = G_VehicleDefOf(veh);
    vec3_t goal;
    Vec3Copy(pathGoal, goal);
    if (veh->flags & VEH_FLAG_GOAL_ON_PATH) {
        // Along a route the goal is the route's end, not the point the vehicle steers for.
        if (veh->pathPos.customPath < 0 && veh->pathPos.aiPath < 0)
            return false;
        Vec3Copy(veh->goalPosition, goal);
        VEH_OffsetPathPoint(veh, def, goal, nullptr);
    }
    const float dx = goal[0] - phys->origin[0];
    const float dy = goal[1] - phys->origin[1];
    const float dz = goal[2] - phys->origin[2];
    // Height counts only for aircraft; a ground vehicle's origin need not match the goal's height.
    const float q = dx * dx + dy * dy + (G_IsAir(def) ? dz * dz : 0.0f);
    const float travel = veh->speed * kFrame;
    if (veh->nearGoalNotifyDist != 0.0f &&
        q < (travel + veh->nearGoalNotifyDist) * (travel + veh->nearGoalNotifyDist))
        GScr_Notify(ent, scr_const.near_goal, 0);
    if (veh->stopAtGoal) {
        const float r = veh->hover.hoverRadius;
        // Without a hover radius the vehicle must be almost still, and either braking or within 2
        // units. With one, being inside the radius is enough at whatever speed.
        const bool arrived = r == 0.0f ? (veh->stopping || q <= 4.0f) && veh->speed <= 2.0f : q <= r * r;
        if (!arrived)
            return false;
        // Leaving the moving mode keeps a ground mover from running again next step. A helicopter
        // holds its place by hovering, unless it is still on a path.
        if (def->type != VEH_TYPE_HELICOPTER)
            veh->moveMode = VEH_MOVE_NONE;
        else if (!(veh->flags & VEH_FLAG_ON_PATH))
            veh->moveMode = VEH_MOVE_HOVER;
        if (r == 0.0f) {
            Vec3Clear(phys->accel);
            Vec3Clear(phys->vel);
        }
        GScr_Notify(ent, scr_const.near_goal, 0);
    } else {
        // A goal to pass through counts once it lies within one step of travel: 10 units at speed
        // 200.
        if (q > travel * travel)
            return false;
        // Aircraft and nitrous vehicles keep their mode and carry on past the goal.
        if (!G_IsAir(def) && !def->isNitrous)
            veh->moveMode = VEH_MOVE_NONE;
    }
    GScr_Notify(ent, scr_const.goal, 0);
    return true;
}

// Drifts between random points around the goal position; the move comes first, so a newly picked
// offset takes effect on the next step.
void VEH_UpdateHover(game_entity_t *ent)
{
    scr_vehicle_t *veh = ent->vehicle;
    vec3_t target;
    Vec3Add(veh->goalPosition, veh->hover.hoverOffset, target);
    if (G_IsAir(G_VehicleDefOf(veh)))
        VEH_MoveToGoalAir(target, ent, target);
    else
        VEH_MoveToGoalGround(target, ent);
    const float r = veh->hover.hoverRadius * 0.25f;
    // Keeps heading for the same point until the vehicle is within a quarter of the radius.
    if (r * r <= Vec3DistanceSq(veh->phys.origin, target))
        return;
    vec3_t &offset = veh->hover.hoverOffset;
    if (veh->hover.hoverRadius == 0.0f) {
        Vec3Clear(offset);
        return;
    }
    const float h = veh->hover.hoverRadius;
    const float r1 = G_RandomFloatRange(-h, h);
    const float r2 = G_RandomFloatRange(-h, h);
    const float r3 = G_RandomFloatRange(-h, h);
    // Subtracting half the old offset favours the opposite side: with radius 100, an old offset of
    // 80 and a random 20 give -20. Vertical drift gets half the random range.
    Vec3Set(offset, r1 - offset[0] * 0.5f, r2 - offset[1] * 0.5f, r3 * 0.5f - offset[2] * 0.5f);
}

void VEH_UpdateGoalMovement(game_entity_t *ent)
{
    scr_vehicle_t *veh = ent->vehicle;
    switch (veh->moveMode) {
    case VEH_MOVE_TO_GOAL: {
        const VehicleDef *def = G_VehicleDefOf(veh);
        vec3_t used;
        if (G_IsAir(def))
            VEH_MoveToGoalAir(veh->goalPosition, ent, used);
        else if (def->type == VEH_TYPE_BOAT)
            VEH_MoveToGoalBoat(veh->goalPosition, ent);
        else
            VEH_MoveToGoalGround(veh->goalPosition, ent);
        break;
    }
    case VEH_MOVE_HOVER:
        VEH_UpdateHover(ent);
        break;
    case VEH_MOVE_PLANE_CURVE:
        VEH_UpdatePlaneCurve(ent);
        break;
    case VEH_MOVE_STRAIGHT:
        VEH_UpdateStraightFlight(ent);
        break;
    default:
        break;
    }
}

// Sets the goal height so that the bottom of the vehicle's box rests offset above the height
// found: height 100 and mins -20 give 120. When no height is found the goal is left alone.
void VEH_HeightLockGoal(game_entity_t *ent, vec3_t goal, float offset)
{
    vehicle_physic_t *phys = &ent->vehicle->phys;
    vec3_t point;
    // Samples a full unit of velocity ahead, 20 steps of travel, so the height starts to change
    // before the vehicle gets there.
    Vec3Add(phys->origin, phys->vel, point);
    point[2] += phys->mins[2];
    float height = 0.0f;
    if (!CM_FindHeightLockHeight(point, &height))
        return;
    phys->groundHeight = height;
    goal[2] = phys->groundHeight - phys->mins[2] + offset;
}

// Needs a nitrous body, which is not checked for null, and does nothing unless an AI path or goal
// flag is set on it. A path takes precedence over a goal.
void VEH_SteerNitrousVehicle(game_entity_t *ent)
{
    scr_vehicle_t *veh = ent->vehicle;
    NitrousVehicle *nv = veh->nitrousVehicle;
    const bool onPath = (nv->m_flags & NVEH_FLAG_AI_PATH) != 0;
    if (!onPath && !(nv->m_flags & NVEH_FLAG_AI_GOAL))
        return;
    const VehicleDef *def = G_VehicleDefOf(veh);
    vec3_t target;
    Vec3Copy(onPath ? veh->pathPos.lookaheadPoint : veh->goalPosition, target);
    float speed = onPath ? veh->pathPos.speed : def->maxSpeed;
    // Only a held script speed applies here; a resumed one falls back to the path or definition
    // speed at once.
    if (veh->speedMode == 1)
        speed = veh->manualSpeed;
    vec3_t angles = {0.0f, 0.0f, 0.0f};
    // Offsets come before avoidance, so that avoidance works from the shifted target and the
    // driver receives the final one.
    VEH_ApplyPathOffsets(veh, def, target, angles);
    if (onPath && (veh->flags & VEH_FLAG_AVOIDANCE))
        VEH_AvoidanceMove(target, ent, VEH_GetHorizontalRadius(veh), veh->phys.origin, veh->phys.vel, &speed);
    NitrousVehicle_DriveTo(nv, target, 30.0f, speed, veh->stopAtGoal != 0);
    VEH_CheckGoalReached(target, ent);
}

namespace {

constexpr int kAvoidTraceMask = 0x20000; // world brushes

} // namespace

// Accepts a target that is close to the lookahead point, has a clear line from the box centre, or
// is blocked only far away.
bool VEH_AvoidTracePassed(const vec3_t target, game_entity_t *ent, float radius, const vec3_t origin,
                          const vec3_t lookahead)
{
    if (Vec2DistanceSq(target, lookahead) <= radius * radius)
        return true;
    vec3_t centre;
    for (int i = 0; i < 3; ++i)
        centre[i] = (ent->r.absmin[i] + ent->r.absmax[i]) * 0.5f;
    TraceResults trace;
    const vec3_t zero = {0.0f, 0.0f, 0.0f};
    CM_BoxTrace(&trace, centre, target, zero, zero, kAvoidTraceMask, nullptr);
    if (trace.startsolid || trace.allsolid)
        return false;
    if (trace.fraction >= 1.0f)
        return true;
    vec3_t halfway;
    for (int i = 0; i < 3; ++i)
        halfway[i] = centre[i] + (target[i] - centre[i]) * trace.fraction * 0.5f;
    // The midpoint to the obstacle must lie outside the radius, so there has to be room of about
    // two radii: with radius 50, a hit 200 away passes and one 80 away fails.
    return Vec2DistanceSq(halfway, origin) > radius * radius;
}

// Lets the avoidance code adjust target and speed in place, then checks the outcome against the
// world. Vehicles without an AI path or an avoid handle keep both values.
void VEH_AvoidanceMove(vec3_t target, game_entity_t *ent, float radius, const vec3_t origin, const vec3_t velocity,
                       float *speed)
{
    scr_vehicle_t *veh = ent->vehicle;
    if (!(veh->nitrousVehicle->m_flags & NVEH_FLAG_AI_PATH) || ent->avoidHandle == AVOID_HANDLE_NONE)
        return;
    // A speed of zero or less is replaced by the path's speed before avoidance runs.
    if (*speed <= 0.0f)
        *speed = veh->pathPos.speed;
    const vec2_t vel = {velocity[0], velocity[1]};
    Avoid_ComputeVelocity(ent->avoidHandle, origin, vel, target, speed, AVOID_TEAM_ANY);
    if (VEH_AvoidTracePassed(target, ent, radius, origin, veh->pathPos.lookaheadPoint))
        return;
    // With the way blocked, the vehicle is told to stay where it is at zero speed rather than
    // drive into the obstacle.
    Vec3Copy(origin, target);
    *speed = 0.0f;
}
