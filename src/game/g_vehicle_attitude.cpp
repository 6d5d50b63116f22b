/*
 * Derives a vehicle's pitch, yaw and roll from how it moves. Path movement sets the position,
 * takes the velocity from the distance covered, eases the angles and finally computes the rotation
 * rates. The tilt step compares old and new velocity and leans the body by the acceleration along
 * its own axes. Both ease from prevAngles, so those must hold the last frame's angles before the
 * tilt step runs.
 */
#include "game/g_vehicle_attitude.h"

#include <cmath>

#include "game/g_heli_flight.h"
#include "qcommon/dvar.h"
#include "universal/com_vector.h"
#include "vehicle/vehicle_def.h"

namespace {

// The factors of 20 in this file are the inverse of this step, so they must change with it.
constexpr float kFrame = 0.05f;
constexpr float kInchesToMph = 0.056818184f;

bool IsTilted(const VehicleDef *def)
{
    return def->type == VEH_TYPE_PLANE || def->type == VEH_TYPE_BOAT || def->type == VEH_TYPE_HELICOPTER;
}

void RotVelFromAngles(vehicle_physic_t *phys)
{
    for (int i = 0; i < 3; ++i)
        phys->rotVel[i] = AngleNormalize180(phys->angles[i] - phys->prevAngles[i]) * 20.0f;
}

// A plane and a boat roll toward the goal under their roll rate and roll acceleration limits.
void RollByRate(vehicle_physic_t *phys, const VehicleDef *def, float goal)
{
    // Rate and acceleration are limited in turn. From level and at rest toward 30 degrees, with
    // rotRate 40 and rotAccel 100, the wanted 600 becomes 40, the change 100, the rate 5 and the
    // roll 0.25.
    const float wanted = Clamp(AngleNormalize180(goal - phys->angles[2]) * 20.0f, -def->rotRate, def->rotRate);
    const float change = Clamp((wanted - phys->rotVel[2]) * 20.0f, -def->rotAccel, def->rotAccel);
    phys->rotVel[2] += change * kFrame;
    phys->angles[2] = AngleNormalize180(phys->angles[2] + phys->rotVel[2] * kFrame);
}

} // namespace

// Covers a fixed share of the remaining gap per call: from 0 toward 10 at rate 4, the step is 2. A
// rate of 20 or more arrives at once, without overshoot.
float VEH_Approach(float goal, float current, float rate)
{
    const float diff = goal - current;
    if (std::fabs(diff) <= 0.001f)
        return goal;
    const float step = diff * rate * kFrame;
    return std::fabs(step) >= std::fabs(diff) ? goal : current + step;
}

float VEH_AngleApproach(float goal, float current, float rate)
{
    // Moves the goal to within half a turn of the current angle, so the short way is taken: from
    // 170 to -170 at rate 4 gives 174.
    const float near = current + AngleNormalize180(goal - current);
    return AngleNormalize180(VEH_Approach(near, current, rate));
}

void VEH_UpdatePathPhysics(vehicle_physic_t *phys, const VehicleDef *def, const vec3_t point, const vec3_t angles,
                           bool attitude, float accelLimit)
{
    // Saved before anything is overwritten; velocity, easing and rotation rates all use these
    // copies.
    Vec3Copy(phys->angles, phys->prevAngles);
    Vec3Copy(phys->origin, phys->prevOrigin);
    Vec3Copy(point, phys->origin);
    vec3_t prevVel;
    Vec3Copy(phys->vel, prevVel);
    for (int i = 0; i < 3; ++i)
        phys->vel[i] = (phys->origin[i] - phys->prevOrigin[i]) * 20.0f;
    const vec3_t yawOnly = {0.0f, phys->prevAngles[1], 0.0f};
    vec3_t axis[3];
    AnglesToVectors(yawOnly, axis[0], axis[1], axis[2]);
    for (int i = 0; i < 3; ++i)
        phys->bodyVel[i] = Vec3Dot(phys->vel, axis[i]);

    const bool plane = def->type == VEH_TYPE_PLANE;
    phys->angles[1] = VEH_AngleApproach(angles[1], phys->prevAngles[1], 4.0f);
    if (plane)
        phys->angles[0] = VEH_AngleApproach(angles[0], phys->prevAngles[0], 6.0f);
    if (attitude && IsTilted(def)) {
        // A limit of zero or less selects the vehicle's own acceleration.
        const float limit = (accelLimit > 0.0f ? accelLimit : def->accel) * kInchesToMph;
        VEH_UpdatePhysicsAttitude(phys, def, phys->vel, prevVel, limit, plane ? 0.75f : 1.0f);
    } else {
        phys->angles[0] = VEH_AngleApproach(angles[0], phys->prevAngles[0], 6.0f);
        phys->angles[2] = VEH_AngleApproach(angles[2], phys->prevAngles[2], 6.0f);
        if (IsTilted(def)) {
            phys->tiltPitchFrac = def->maxBodyPitch != 0.0f ? Clamp(phys->angles[0] / def->maxBodyPitch, -1.0f, 1.0f) : 0.0f;
            phys->tiltRollFrac = def->maxBodyRoll != 0.0f ? Clamp(phys->angles[2] / def->maxBodyRoll, -1.0f, 1.0f) : 0.0f;
        }
    }
    // Last, because it measures the change of the finished angles.
    RotVelFromAngles(phys);
}

void VEH_UpdatePhysicsAttitude(vehicle_physic_t *phys, const VehicleDef *def, const vec3_t vel,
                               const vec3_t prevVel, float accelLimit, float prevVelFactor)
{
    // A zero limit would divide by zero below: treat it as no acceleration felt.
    const float a = accelLimit != 0.0f ? std::fabs(accelLimit) : 1.0f;
    const bool plane = def->type == VEH_TYPE_PLANE;
    const bool heli = def->type == VEH_TYPE_HELICOPTER;
    const vec3_t frameAngles = {plane ? phys->angles[0] : 0.0f, phys->angles[1], 0.0f};
    vec3_t axis[3];
    AnglesToVectors(frameAngles, axis[0], axis[1], axis[2]);
    vec3_t c;
    for (int i = 0; i < 3; ++i)
        c[i] = accelLimit != 0.0f ? vel[i] - prevVel[i] * prevVelFactor : 0.0f;
    const float len = Vec3Length(c);
    // Caps the change at the limit, so each share divided by a below stays within -1 to 1.
    if (len > a)
        Vec3Scale(c, a / len, c);
    const float cf = Vec3Dot(c, axis[0]), cr = Vec3Dot(c, axis[1]), cu = Vec3Dot(c, axis[2]);

    float m;
    if (heli) {
        m = cf / a * def->tiltFromAccelerationPitch;
    } else if (plane) {
        // A plane's fraction shows its climb or dive angle instead of its acceleration.
        m = def->maxBodyPitch != 0.0f ? Vec3ToSignedPitch(vel) / def->maxBodyPitch : 0.0f;
    } else {
        // A boat responds to vertical change, and the fraction is held at or below zero.
        m = std::fmin(-(cu / a) * def->tiltFromAccelerationPitch, 0.0f);
    }
    m = Clamp(m, -1.0f, 1.0f);
    const float roll = Clamp(cr / a * def->tiltFromAccelerationRoll, -1.0f, 1.0f);
    // A helicopter's fraction is smoothed by 15 percent of the gap per call: from 0 toward 0.5 it
    // becomes 0.075. Its angles are then eased again below.
    phys->tiltPitchFrac = heli ? VEH_Approach(m, phys->tiltPitchFrac, 3.0f) : m;
    phys->tiltRollFrac = VEH_Approach(roll, phys->tiltRollFrac, 3.0f);

    if (!plane)
        phys->angles[0] = VEH_AngleApproach(def->maxBodyPitch * phys->tiltPitchFrac, phys->prevAngles[0], 1.0f);
    const float rollGoal = def->maxBodyRoll * phys->tiltRollFrac;
    if (heli)
        phys->angles[2] = VEH_AngleApproach(rollGoal, phys->prevAngles[2], 1.0f);
    else
        RollByRate(phys, def, rollGoal);
}

float VEH_AddDefaultPitch(scr_vehicle_t *veh, const VehicleDef *def)
{
    if (def->type != VEH_TYPE_HELICOPTER && def->type != VEH_TYPE_PLANE && def->type != VEH_TYPE_BOAT)
        return 0.0f;
    // A vehicle's own default pitch takes precedence over the dvar. The amount is returned so the
    // caller knows what was added.
    const float pitch = veh->hasDefaultPitch ? veh->defaultPitch : Dvar_GetFloat(vehHelicopterDefaultPitch);
    veh->phys.angles[0] += pitch;
    return pitch;
}

void VEH_RemoveDefaultPitch(scr_vehicle_t *veh, const VehicleDef *def, float pitch)
{
    if (def->type == VEH_TYPE_HELICOPTER || def->type == VEH_TYPE_PLANE)
        veh->phys.angles[0] -= pitch;
}
