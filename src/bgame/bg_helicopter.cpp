/*
 * Flies a helicopter steered by a player for one movement frame. BG_HelicopterMove loads the
 * vehicle's motion from the player state into a local vehicle_move_t, turns the command into a
 * stick vector, derives accelerations and body tilt from it, integrates them, slides the craft
 * through the world and stores the result back. Acceleration works in axes turned by yaw alone, so
 * pitch and roll follow from the motion and do not steer the thrust. Without a vertical button the
 * height hold supplies the vertical input. Its target and ground reference, the turn rate and the
 * tilt rates carry over between frames in the player state. The last two functions derive rotor
 * arm angles for the entity state from the stored motion.
 */
#include <algorithm>
#include <cmath>

#include "bgame/bg_dvars.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_player_state.h"
#include "bgame/bg_vehicle_defs.h"
#include "bgame/bg_vehicle_move.h"
#include "qcommon/cm_tracequery.h"
#include "qcommon/dvar.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"

namespace {

constexpr float kDeadZone = 0.3f;
// Moving away from the wanted height faster than this makes the height controls push back at full
// strength, however small the error.
constexpr float kVerticalSpeedThreshold = 4.0f;
// Converts degrees to 16-bit angle units, in which a full turn is about 65534.
constexpr float kAngleUnitsPerDegree = 182.0389f;
constexpr int kButtonUp = 36;
constexpr int kButtonDown = 37;
constexpr int kButtonAttack = 0;

// Buttons are numbered from the top bit of each 32-bit word: button 36 is in word 1 under the mask
// 0x08000000.
bool ButtonHeld(const user_cmd_t &cmd, int button)
{
    return (cmd.buttons[button / 32] & (0x80000000u >> (button % 32))) != 0;
}

// A definition the flight model can divide by.
bool HelicopterDefUsable(const VehicleDef *def)
{
    // Each of these is a divisor further on: maxSpeed and accel in the tilt targets, rotRate in
    // the turning, the momentum in the tilt spring and the last one in the banking.
    return def->maxSpeed > 0.0f && def->accel > 0.0f && def->rotRate > 0.0f &&
           def->vehHelicopterTiltMomentum != 0.0f && def->vehHelicopterTiltFromFwdAndYaw_VelAtMaxTilt != 0.0f;
}

// Pitch and roll are left at zero, so forward and right stay level and up stays vertical however
// far the body tilts.
void YawAxes(float yaw, vec3_t forward, vec3_t right, vec3_t up)
{
    const vec3_t angles = {0.0f, yaw, 0.0f};
    AnglesToVectors(angles, forward, right, up);
}

// A vertical point trace; the end height, and whether it hit.
bool PointTrace(pmove_t *pm, const vehicle_move_t *move, const vec3_t start, float dz, float *endHeight)
{
    // A negative dz looks down, a positive one up. Without a hit the end height is start[2] + dz,
    // so it is usable either way.
    const vec3_t end = {start[0], start[1], start[2] + dz};
    const vec3_t zero = {0.0f, 0.0f, 0.0f};
    TraceResults trace;
    PM_trace(pm, &trace, start, zero, zero, end, move->entityNum, move->contentMask);
    *endHeight = start[2] + dz * std::min(trace.fraction, 1.0f);
    return trace.fraction < 1.0f;
}

// Works from where the bottom of the bounds will be in one second at the current velocity, and
// answers in stick units from -127 to 127.
float HoverHeightInput(const vehicle_move_t *move)
{
    vec3_t p;
    Vec3Add(move->origin, move->velocity, p);
    p[2] += move->mins[2];
    // The height mesh of the map's brush models; without one below there is nothing to hug.
    float ground;
    if (!CM_FindHeightLockHeight(p, &ground))
        return 0.0f;
    const float h = p[2] - ground;
    const float magnitude = std::fabs(h);
    // 30 units above the surface give 30 / 50 = 0.6, a push down of 76 after rounding. Below 15
    // units the push is zero unless the craft is moving away fast.
    const float strength = magnitude >= 50.0f ? 1.0f : (magnitude < 15.0f ? 0.0f : magnitude / 50.0f);
    if (h < 0.0f)
        return 127.0f * (move->velocity[2] < -kVerticalSpeedThreshold ? 1.0f : strength);
    return -127.0f * (move->velocity[2] > kVerticalSpeedThreshold ? 1.0f : strength);
}

// Returns -1 to 1, positive for up. d is how far the craft is above the height it should have, so
// a positive d pushes down. targetHeightDelta is that error carried from frame to frame.
float MaintainHeightInput(pmove_t *pm, const VehicleDef *def, vehicle_move_t *move)
{
    float g;
    const bool hit = PointTrace(pm, move, move->origin, -def->vehHelicopterMaintainHeightMaximum, &g);
    bool tooLow = false;
    const float minimum = def->vehHelicopterMaintainHeightMinimum;
    if (def->vehHelicopterMaintainHeight && hit) {
        // Both at zero means the hold has not run yet. Taking the present ground as reference
        // keeps its whole height from counting as a change.
        if (move->targetHeightDelta == 0.0f && move->lastGroundHeight == 0.0f)
            move->lastGroundHeight = g;
        // Ground rising by 20 takes 20 off the delta; from zero it becomes -20, which makes the
        // craft climb.
        const float change = g - move->lastGroundHeight;
        const float limit = def->vehHelicopterMaintainHeightLimit;
        // A limit of zero means no limit. Otherwise both the single change and the sum stay within
        // it: with a limit of 50, a step of 80 counts as 50.
        if (limit == 0.0f)
            move->targetHeightDelta -= change;
        else
            move->targetHeightDelta =
                std::clamp(move->targetHeightDelta - std::clamp(change, -limit, limit), -limit, limit);
        tooLow = minimum > 0.001f && move->targetHeightDelta < minimum && move->origin[2] - g < minimum;
    }
    const float ceilingMinimum = def->vehHelicopterMaintainCeilingMinimum;
    float c = 0.0f;
    // The upward trace is only as long as the wanted clearance, so a hit already means the ceiling
    // is too near.
    const bool ceiling = ceilingMinimum > 0.001f && PointTrace(pm, move, move->origin, ceilingMinimum, &c);
    float d;
    // Squeezed from both sides, the craft aims midway between the lowest and highest heights
    // allowed. With ground at 0, ceiling at 180 and both clearances 100, these are 100 and 80, so
    // it aims for 90.
    if (tooLow && ceiling)
        d = move->origin[2] - (c + g + minimum - ceilingMinimum) * 0.5f;
    else if (tooLow)
        d = move->origin[2] - g - minimum;
    else if (ceiling)
        d = ceilingMinimum - (c - move->origin[2]);
    else
        d = move->targetHeightDelta;
    // The push fades over the last 15 units and ends below 1: an error of 6 gives 0.4.
    const float magnitude = std::fabs(d);
    const float s = magnitude >= 15.0f ? 1.0f : (magnitude < 1.0f ? 0.0f : magnitude / 15.0f);
    float value;
    if (d >= 0.0f)
        value = move->velocity[2] > kVerticalSpeedThreshold ? -1.0f : -s;
    else
        value = move->velocity[2] < -kVerticalSpeedThreshold ? 1.0f : s;
    // Stored without a hit too, when g is the lower end of the trace, so ground that comes into
    // reach near that depth counts as a small change.
    move->lastGroundHeight = g;
    return std::clamp(value, -1.0f, 1.0f);
}

} // namespace

// Hovering overrides the buttons, and the buttons override the height hold. Up and down together
// cancel out and leave the hold in charge. The result is in the -127 to 127 range of the command's
// other axes.
int BG_HelicopterVerticalInput(pmove_t *pm, const VehicleDef *def, vehicle_move_t *move)
{
    if (pm->ps->vehicleState.flags & VEH_STATE_HOVER_GROUND)
        return static_cast<int>(std::lround(HoverHeightInput(move)));
    float v = 0.0f;
    if (ButtonHeld(pm->cmd, kButtonUp))
        v += 1.0f;
    if (ButtonHeld(pm->cmd, kButtonDown))
        v -= 1.0f;
    if (v == 0.0f)
        v = MaintainHeightInput(pm, def, move);
    return static_cast<int>(std::lround(v * 127.0f));
}

namespace {

// body and yawAccel still have to be integrated over the frame, whereas the pitch and roll are
// finished angles, the tilt spring having done its integration already.
struct HeliAccel {
    vec3_t body;      // forward, right, up
    float pitchAngle;
    float yawAccel;
    float rollAngle;
};

// Puts the current value first; ProportionalApproach expects the goal first.
float Approach(float value, float goal, float rate, float dt)
{
    return ProportionalApproach(goal, value, rate, dt);
}

// Body acceleration along forward and right, with the driving and braking parts kept for the tilt.
void HorizontalAccel(const VehicleDef *def, const vec3_t wish, const vec3_t local, float dt, float r, float *driving,
                     float *braking, HeliAccel *out)
{
    const float A = def->accel;
    const float wishLength = std::sqrt(wish[0] * wish[0] + wish[1] * wish[1]);
    vec2_t along = {0.0f, 0.0f};
    vec3_t lateral = {local[0], local[1], local[2]};
    float k = 0.0f;
    float wishSpeed = 0.0f;
    // Splits the velocity into a part along the wish and a part across it. Wishing (100, 0) while
    // moving at (60, 80) gives along (60, 0) and lateral (0, 80). A wish shorter than 1 has no
    // usable direction, so the whole velocity counts as lateral and is braked.
    if (wishLength >= 1.0f) {
        const vec2_t u = {wish[0] / wishLength, wish[1] / wishLength};
        k = u[0] * local[0] + u[1] * local[1];
        along[0] = u[0] * k;
        along[1] = u[1] * k;
        lateral[0] = local[0] - along[0];
        lateral[1] = local[1] - along[1];
        lateral[2] = 0.0f;
        wishSpeed = wishLength;
    }
    const float decel[2] = {def->vehHelicopterDecelerationFwd, def->vehHelicopterDecelerationSide};
    for (int i = 0; i < 2; ++i) {
        const float b = r * decel[i];
        braking[i] = (Approach(lateral[i], 0.0f, b, dt) - lateral[i]) / dt;
        driving[i] = 0.0f;
        // Already as fast along the wish as wanted, the excess is braked away at the deceleration
        // rate. Slower, or moving against the wish, the craft is driven at the plain rate.
        if (wishSpeed <= k)
            braking[i] += (Approach(along[i], wish[i], b, dt) - along[i]) / dt;
        else
            driving[i] += (Approach(along[i], wish[i], r, dt) - along[i]) / dt;
        // The parts are limited separately because the tilt uses them separately, and their sum
        // again so that together they do not exceed accel.
        braking[i] = std::clamp(braking[i], -A, A);
        driving[i] = std::clamp(driving[i], -A, A);
        out->body[i] = std::clamp(driving[i] + braking[i], -A, A);
    }
}

float VerticalAccel(const VehicleDef *def, float wishUp, float localUp, float dt)
{
    const float rv = def->maxSpeedVertical != 0.0f ? def->accelVertical / def->maxSpeedVertical : 1.0f;
    // Braking means the wish asks for less speed in the direction of travel: rising at 50 with a
    // wish of 20 brakes, with a wish of 80 it does not.
    const bool braking = (localUp > 0.0f && wishUp < localUp) || (localUp < 0.0f && wishUp > localUp);
    const float rate = braking ? rv * def->vehHelicopterDecelerationUp : rv;
    const float Av = def->accelVertical;
    return std::clamp((Approach(localUp, wishUp, rate, dt) - localUp) / dt, -Av, Av);
}

// Turns the craft towards the view yaw. The yaw step wanted for this frame becomes a turn rate
// within rotRate, and the change from the current rate is held within rotAccel.
float YawAccel(const VehicleDef *def, const vehicle_move_t *move, float viewYaw, float dt)
{
    const float y = def->rotAccel / def->rotRate;
    const float startYaw = move->startAngles[1];
    const float t = ProportionalApproachAngle(viewYaw, startYaw, y, dt);
    // Normalizing takes the short way round: from 178 to -178 is a step of 4 degrees, not -356.
    float wished = std::clamp(AngleNormalize180(t - startYaw) / dt, -def->rotRate, def->rotRate);
    const float current = move->angVelocity[1];
    // Only a faster turn is eased in. A slower wished rate is taken as it is, so the craft does
    // not swing past the view for lack of slowing down.
    if (std::fabs(current) < std::fabs(wished))
        wished = ProportionalApproach(wished, current, y, dt);
    return std::clamp((wished - current) / dt, -def->rotAccel, def->rotAccel);
}

// Targets are fractions of the largest body angles, from -1 to 1. Each term is a share of maxSpeed
// or accel weighted by a factor of the definition.
void TiltTargets(const VehicleDef *def, const vehicle_move_t *move, const vec3_t wish, const float *driving,
                 const float *braking, float *pitch, float *roll)
{
    const float A = def->accel, M = def->maxSpeed;
    *pitch = std::clamp(driving[0] / A * def->tiltFromAccelerationPitch + braking[0] / A * def->tiltFromDecelerationPitch +
                            move->localVelocity[0] / M * def->tiltFromVelocityPitch +
                            wish[0] / M * def->vehHelicopterTiltFromControllerAxes,
                        -1.0f, 1.0f);
    *roll = std::clamp(driving[1] / A * def->tiltFromAccelerationRoll + braking[1] / A * def->tiltFromDecelerationRoll +
                           wish[1] / M * def->vehHelicopterTiltFromControllerAxes +
                           move->localVelocity[1] / M * def->tiltFromVelocityRoll,
                       -1.0f, 1.0f);
    // Banks against the yaw rate when turning in forward flight. The effect grows with speed until
    // the given fraction of maxSpeed: if that is 0.5, half speed already gives f = 1.
    const float yawRate = move->angVelocity[1];
    if (move->localVelocity[0] > 0.0f && yawRate != 0.0f) {
        const float f = std::min(1.0f, move->localVelocity[0] / M / def->vehHelicopterTiltFromFwdAndYaw_VelAtMaxTilt);
        *roll = std::clamp(*roll + (-1.0f / def->rotRate) * yawRate * def->vehHelicopterTiltFromFwdAndYaw * f, -1.0f,
                           1.0f);
    }
}

// Expects the stick scaled to -1 to 1. The horizontal part must come before the tilt targets,
// which need its driving and braking shares.
void ComputeAccel(pmove_t *pm, const VehicleDef *def, vehicle_move_t *move, const vec3_t stick, float dt,
                  HeliAccel *out)
{
    const float M = def->maxSpeed;
    const float r = M != 0.0f ? def->accel / M : 1.0f;
    vec3_t wish = {stick[0] * M, stick[1] * M, stick[2] * def->maxSpeedVertical};
    // Forward input follows the view pitch until the weapon position fraction reaches 1 or attack
    // is held. Looking 30 degrees down with a forward wish of 100 gives 86.6 forward and 50 down.
    // The vertical share is taken first, because the next step overwrites wish[0].
    if (def->vehHelicopterAccelTwardsView && pm->ps->fWeaponPosFrac < 1.0f && !ButtonHeld(pm->cmd, kButtonAttack)) {
        const float p = DegToRad(pm->ps->viewangles[0]);
        wish[2] += -std::sin(p) * wish[0];
        wish[0] = std::cos(p) * wish[0];
    }
    float driving[2], braking[2];
    HorizontalAccel(def, wish, move->localVelocity, dt, r, driving, braking, out);
    out->body[2] = VerticalAccel(def, wish[2], move->localVelocity[2], dt);
    out->yawAccel = YawAccel(def, move, pm->ps->viewangles[1], dt);
    float pitchTarget, rollTarget;
    TiltTargets(def, move, wish, driving, braking, &pitchTarget, &rollTarget);
    const float m = def->vehHelicopterTiltMomentum;
    BG_HelicopterTiltSpring(&move->tilt[0], &move->tiltVelocity[0], pitchTarget, def->tiltSpeedPitch, m, dt);
    BG_HelicopterTiltSpring(&move->tilt[1], &move->tiltVelocity[1], rollTarget, def->tiltSpeedRoll, m, dt);
    out->pitchAngle = def->maxBodyPitch * move->tilt[0];
    out->rollAngle = def->maxBodyRoll * move->tilt[1];
    ASSERT(std::isfinite(out->pitchAngle) && std::isfinite(out->rollAngle) && std::isfinite(out->yawAccel));
}

// Takes the height gained or lost in the move off the remaining error, stopping at zero: -20 after
// climbing 5 becomes -15, and after climbing 25 becomes 0. Errors of up to 1 unit are left alone,
// as is the error while a vertical button is held.
void UpdateHeightDelta(const pmove_t *pm, vehicle_move_t *move)
{
    if (ButtonHeld(pm->cmd, kButtonUp) || ButtonHeld(pm->cmd, kButtonDown) || std::fabs(move->targetHeightDelta) <= 1.0f)
        return;
    const float m = move->origin[2] - move->startOrigin[2] + move->targetHeightDelta;
    move->targetHeightDelta = move->targetHeightDelta < 0.0f ? std::min(m, 0.0f) : std::max(m, 0.0f);
}

// The fields written here feed the next frame's turning, tilt spring and height hold, so a field
// added to that state has to be stored too.
void StoreHelicopter(player_state_t *ps, const vehicle_move_t *move)
{
    BG_VehicleStoreMove(ps, move);
    PlayerVehicleState &vs = ps->vehicleState;
    Vec3Copy(move->angVelocity, vs.angVelocity);
    Vec2Copy(move->tiltVelocity, vs.tiltVelocity);
    vs.targetHeightDelta = move->targetHeightDelta;
    vs.lastGroundHeight = move->lastGroundHeight;
}

} // namespace

void BG_HelicopterTiltSpring(float *tilt, float *rate, float target, float speed, float momentum, float dt)
{
    const float oldRate = *rate;
    const float newRate = oldRate + dt * (-oldRate / momentum + speed / momentum * (target - *tilt));
    *tilt += dt * (oldRate + newRate) * 0.5f;
    *rate = newRate;
    // At a stop the outward rate is dropped, so the tilt can leave the limit as soon as the target
    // turns back. An inward rate is kept.
    if (*tilt >= 1.0f) {
        *tilt = 1.0f;
        if (*rate > 0.0f)
            *rate = 0.0f;
    } else if (*tilt <= -1.0f) {
        *tilt = -1.0f;
        if (*rate < 0.0f)
            *rate = 0.0f;
    }
}

// Takes stick values of -127 to 127 and replaces them with -1 to 1.
void BG_HelicopterScaleInput(float *forward, float *right, float *up)
{
    float f = *forward / 127.0f;
    float r = *right / 127.0f;
    if (f != 0.0f || r != 0.0f) {
        // Maps the square range of the stick onto a circle, so diagonals are no faster: (1, 1)
        // becomes (0.71, 0.71), of length 1.
        const float circle = std::max(std::fabs(f), std::fabs(r)) / std::sqrt(f * f + r * r);
        f *= circle;
        r *= circle;
    }
    if (std::fabs(r) < kDeadZone)
        r = 0.0f;
    // Weakens the smaller axis by its distance from the larger, which makes straight flight easier
    // to hold: 0.8 forward with 0.4 right leaves 0.4 * 0.6 = 0.24 right. Equal axes stay as they
    // are.
    const float a = std::fabs(f), b = std::fabs(r);
    if (a <= b)
        f *= 1.0f - (b - a);
    else
        r *= 1.0f - (a - b);
    float u = *up / 127.0f;
    if (std::fabs(u) < kDeadZone)
        u = 0.0f;
    *forward = f;
    *right = r;
    *up = u;
}

void BG_HelicopterMove(pmove_t *pm, pml_t *pml)
{
    const VehicleDef *def = BG_GetVehicleDefForPmove(pm);
    // A definition that would divide by zero is not flown.
    if (!def || !HelicopterDefUsable(def))
        return;
    const float dt = pml->frametime;
    vehicle_move_t move;
    // The motion and bounds must be in place before the vertical input is worked out, since that
    // traces from the origin and reads mins.
    BG_VehicleLoadMove(pm->ps, &move, VEHICLE_CONTENTS_HELICOPTER);
    BG_GetVehicleBounds(pm, def, move.mins, move.maxs);
    vec3_t stick = {static_cast<float>(pm->cmd.forwardmove), static_cast<float>(pm->cmd.rightmove),
                    static_cast<float>(BG_HelicopterVerticalInput(pm, def, &move))};
    vec3_t forward, right, up;
    // The local velocity uses the heading before this frame's turn, and ComputeAccel depends on
    // it.
    YawAxes(move.angles[1], forward, right, up);
    move.localVelocity[0] = Vec3Dot(move.velocity, forward);
    move.localVelocity[1] = Vec3Dot(move.velocity, right);
    move.localVelocity[2] = Vec3Dot(move.velocity, up);
    BG_HelicopterScaleInput(&stick[0], &stick[1], &stick[2]);

    HeliAccel accel{};
    ComputeAccel(pm, def, &move, stick, dt, &accel);
    // The rate is updated first, so the angle already moves with the new rate.
    move.angVelocity[1] += dt * accel.yawAccel;
    move.angles[1] = AngleNormalize180(move.angles[1] + dt * move.angVelocity[1]);
    move.angles[0] = accel.pitchAngle;
    move.angles[2] = accel.rollAngle;
    ASSERT(std::isfinite(move.angles[0]) && std::isfinite(move.angles[1]) && std::isfinite(move.angles[2]));

    // The axes are taken again after the turn, so the acceleration acts along the new heading.
    YawAxes(move.angles[1], forward, right, up);
    for (int i = 0; i < 3; ++i)
        move.velocity[i] += dt * (forward[i] * accel.body[0] + right[i] * accel.body[1] + up[i] * accel.body[2]);
    // A craft at an exact standstill skips the traces and keeps the position and ground normal it
    // was loaded with.
    if (move.velocity[0] != 0.0f || move.velocity[1] != 0.0f || move.velocity[2] != 0.0f) {
        vehicle_ground_trace_t ground;
        BG_VehicleGroundTrace(pm, &move, &ground);
        if (ground.groundPlane)
            Vec3Copy(ground.trace.normal, move.groundNormal);
        BG_VehicleSlideMove(pm, def, &move, &ground, false, dt);
        UpdateHeightDelta(pm, &move);
    }
    StoreHelicopter(pm->ps, &move);
}

// Divides by rotRate and maxSpeed without checking them, so the caller must make sure neither is
// zero.
void BG_HelicopterQuadRotorArms(const VehicleDef *def, const vec3_t velocity, const vec3_t angles,
                                const vec3_t angVelocity, entity_state_t *es, float scale)
{
    vec3_t forward, right;
    AnglesToVectors(angles, forward, right, nullptr);
    const float f = velocity[0] * forward[0] + velocity[1] * forward[1];
    const float turn = std::clamp(-angVelocity[1] / def->rotRate, -1.0f, 1.0f);
    const float fwd = std::clamp(f / def->maxSpeed, -1.0f, 1.0f);
    const vec2_t sideways = {velocity[0] - forward[0] * f, velocity[1] - forward[1] * f};
    const float side = std::clamp((sideways[0] * right[0] + sideways[1] * right[1]) / def->maxSpeed, -1.0f, 1.0f);
    const float a = def->maxRotorArmRotationAngle * turn * scale;
    const float b = def->maxRotorArmMovementAngle * fwd * scale;
    const float c = def->maxRotorArmMovementAngle * side;
    // Turning moves the four arms alike, while forward and sideways motion add or subtract by arm:
    // a = 10, b = 5, c = 0 gives 15, 5, 15, 5.
    const float arms[4] = {a + b + c, a - b + c, a + b - c, a - b - c};
    // The arm angles travel in the yaw of the gunner angles as rounded 16-bit units: 10 degrees
    // become 1820.
    for (int i = 0; i < 4; ++i)
        es->lerp.u.vehicle.gunnerAngles[i].yaw =
            static_cast<int16_t>(static_cast<int>(std::floor(arms[i] * kAngleUnitsPerDegree + 0.5f)));
}

// Leaves the entity untouched for other helicopters and for definitions whose rotRate or maxSpeed
// could not serve as a divisor.
void BG_HelicopterUpdateQuadRotor(const player_state_t *ps, entity_state_t *es, const VehicleDef *def)
{
    if (!def->vehHelicopterQuadRotor || def->rotRate <= 0.0f || def->maxSpeed <= 0.0f)
        return;
    const PlayerVehicleState &vs = ps->vehicleState;
    BG_HelicopterQuadRotorArms(def, vs.velocity, vs.angles, vs.angVelocity, es, 1.0f);
}
