// Everything a physics vehicle does once per physics step: inputs into wheel motors and brakes,
// steering with a turning centre and a speed differential, springs shifted by throttle, tyre
// friction by state, boost, engine speed, contact events, the upright constraint, wall driving,
// and the wheel sound states after the step.
#include <cmath>
#include <cstring>

#include "physics/phys_nitrous_driver.h"
#include "physics/phys_nitrous_path.h"
#include "physics/phys_nitrous_vehicle.h"
#include "physics/phys_objects.h"
#include "physics/phys_debug_draw.h"
#include "physics/phys_world.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "qcommon/com_graph_float.h"
#include "sound/snd_core.h"
#include "universal/com_filters.h"
#include "universal/com_vector.h"
#include "vehicle/vehicle_def.h"
#include "zk/physics/include/phys_assert.h"
#include "zk/physics/include/physics_system.h"
#include "zk/physics/include/rigid_body.h"

namespace {

enum { CAMERA_MODE_HORSE = 4 };
enum { TRACTION_ALL = 2 };
constexpr int SURFACE_TYPE_ICE = 12;
constexpr uint32_t BOOST_BUTTON = 0x1;

// Null until the vehicle has physics user data, so callers test the result or fall back to neutral
// values.
rigid_body *Step_Body(const NitrousVehicle *v)
{
    return v->m_phys_user_data ? v->m_phys_user_data->body : nullptr;
}

bool Step_WheelInContact(const rbc_wheel *w)
{
    return (w->m_flags & rbc_wheel::FLAG_GROUND_CONTACT) != 0;
}

float Step_StuckFactor(NitrousVehicle *v, float dt)
{
    const rigid_body *body = Step_Body(v);
    if (!body)
        return 1.0f;
    const float steer = std::fabs(v->m_steer);
    // Light steering is judged by travel speed and hard steering by turn rate, since a tank
    // turning on the spot barely travels. Steer between 0.3 and 0.5 never counts as stuck, nor
    // does reverse throttle. One step that isn't stuck resets the timer.
    const bool stuck = v->m_throttle > 0.2f && ((Vec3Length(body->t_vel) < 10.0f && steer < 0.3f) ||
                                                 (Vec3Length(body->a_vel) < 0.3f && steer > 0.5f));
    v->m_stuck_time = stuck ? v->m_stuck_time + dt : 0.0f;
    if (v->m_stuck_time > 0.4f)
        return std::fmin(40.0f, 1.0f + 30.0f * (v->m_stuck_time - 0.4f));
    return 1.0f;
}

// The button only starts a boost. Once on, it runs until m_boost_time_left is used up, whether or
// not the button is still held, and the time drains only while boosting.
void Step_Boost(NitrousVehicle *v, float dt)
{
    const bool was = v->is_boosting();
    // Time is taken off before the test below, so the boost ends in the same step that uses up the
    // last of it.
    if (was)
        v->m_boost_time_left -= dt;
    const bool requested = (v->m_controls.cmd.buttons[1] & BOOST_BUTTON) != 0;
    const bool on = v->m_boost_time_left > 0.0f && (was || requested);
    if (on && !was) {
        v->m_flags |= NVEH_FLAG_BOOST;
        v->m_boost_start_time = Phys_GetTime();
    } else if (!on && was) {
        v->m_flags &= ~NVEH_FLAG_BOOST;
    }
}

// Works out the torque and target speed that Step_WheelMotors later hands to the wheels.
// m_forward_vel is still the previous step's value here, because Step_DriveRules refreshes it
// afterwards.
void Step_DriveForce(NitrousVehicle *v, float dt)
{
    const VehiclePhysDef *p = v->m_params;
    const VehicleDef *def = v->m_def;
    const bool boosting = v->is_boosting();
    const float a = boosting ? p->accel * static_cast<float>(def->boostAccelMultiplier) : p->accel;
    const float force = p->bodyMass * a;
    float speed = (boosting ? p->maxSpeed * def->boostSpeedIncrease : p->maxSpeed) * v->m_speed_scale;
    // At or above top speed the flag drops, so the wheels stop being driven and Step_DriveRules
    // lets them coast. Reverse throttle never sets this flag; it gets its own in Step_DriveRules.
    const bool accelerate = v->m_throttle > 0.0f && speed > v->m_forward_vel;
    v->m_drive_flags = accelerate ? v->m_drive_flags | NVEH_DRIVE_ACCELERATE : v->m_drive_flags & ~NVEH_DRIVE_ACCELERATE;
    v->m_drive_flags = v->m_hand_brake > 0.0f ? v->m_drive_flags | NVEH_DRIVE_HAND_BRAKE
                                              : v->m_drive_flags & ~NVEH_DRIVE_HAND_BRAKE;
    const float throttle = std::fabs(v->m_throttle);
    float torque;
    if (def->type == VEH_TYPE_TANK) {
        int inContact = 0;
        for (const rbc_wheel *w : v->m_wheel_constraint)
            inContact += w && Step_WheelInContact(w);
        // Torque is shared out over the wheels that touch the ground: six in contact give a factor
        // of 1, three give 2. The floor of two caps it at 3 and avoids dividing by zero in the
        // air.
        const int n = inContact < 2 ? 2 : inContact;
        torque = Step_StuckFactor(v, dt) * throttle * (6.0f / static_cast<float>(n)) * force;
    } else {
        torque = throttle * force;
        if (v->m_throttle < 0.0f) {
            speed *= p->reverseScale;
            torque *= p->reverseScale;
        }
    }
    const rigid_body *body = Step_Body(v);
    // The z part of the forward axis is the sine of the pitch, so help on a hill is full from 0.4,
    // about 24 degrees. Below, throttle times slope is positive only when driving uphill, either
    // nose first or backing up, and full steering removes the extra torque.
    const float slope = Clamp(2.5f * (body ? body->m_xform.m_axes.x.z : 0.0f), -1.0f, 1.0f);
    torque += p->bodyMass * a * Clamp((1.0f - std::fabs(v->m_steer)) * v->m_throttle * slope, 0.0f, 1.0f);
    const float forward = std::fabs(v->m_forward_vel);
    // The graph is read at the current fraction of top speed. Without one, low speeds get a launch
    // bonus that fades out at 300: torque is 2.5 times at rest, 1.75 times at 150 and unchanged
    // from 300 up.
    if (def->accelGraph.graph) {
        torque *= GraphFloat_GetValue(def->accelGraph.graph, speed > 0.0f ? Clamp(forward / speed, 0.0f, 1.0f) : 0.0f);
    } else if (forward < 300.0f) {
        torque += (1.0f - forward / 300.0f) * torque * 1.5f;
    }
    v->m_drive_torque = torque;
    // Half throttle therefore aims for half the top speed instead of merely getting there more
    // slowly. Throttle enters as a magnitude, and Step_WheelMotors adds the minus sign for
    // reverse.
    v->m_drive_speed = throttle * speed;
}

// Turns pedals and motion into the drive flags that Step_WheelMotors reads. It must follow
// Step_DriveForce, since it tests that function's accelerate flag and may double its torque.
void Step_DriveRules(NitrousVehicle *v)
{
    const VehiclePhysDef *p = v->m_params;
    uint32_t &f = v->m_drive_flags;
    // Coast is also set while reversing, because the accelerate flag is clear then. That is
    // harmless to driven wheels, as Step_WheelMotors tests reverse before coast; the undriven ones
    // get the coast torque.
    f = (v->m_hand_brake > 0.0f || (f & NVEH_DRIVE_ACCELERATE)) ? f & ~NVEH_DRIVE_COAST : f | NVEH_DRIVE_COAST;
    f = v->m_braking > 0.0f ? f | NVEH_DRIVE_BRAKE : f & ~NVEH_DRIVE_BRAKE;
    f &= ~NVEH_DRIVE_REVERSE;
    if (p->tractionType == TRACTION_ALL && v->m_hand_brake > 0.0f)
        v->m_drive_torque *= 2.0f;
    if (const rigid_body *body = Step_Body(v)) {
        // Speed is measured against the ground's own velocity, so a vehicle parked on a moving
        // surface reads as standing still. With no body the old value is kept.
        const phys_vec3 rel = body->t_vel - phys_vec3(v->m_ground_vel[0], v->m_ground_vel[1], v->m_ground_vel[2]);
        v->m_forward_vel = phys_dot(rel, body->m_xform.m_axes.x);
    }
    PHYS_ASSERT(v->m_forward_vel == v->m_forward_vel, "(!IS_NAN(m_forward_vel))");
    // Reverse throttle first acts as a brake while the vehicle rolls forward faster than 10 on at
    // least two wheels; in the air or below that speed it selects reverse at once. The contact
    // count is from the previous step, since Step_Springs updates it later.
    if (v->m_throttle < 0.0f) {
        if (v->m_forward_vel > 10.0f && v->m_wheels_in_contact >= 2)
            f |= NVEH_DRIVE_BRAKE;
        else
            f |= NVEH_DRIVE_REVERSE;
    } else if (v->m_throttle > 0.0f && p->peelOutMaxSpeed > 5.0f && v->m_forward_vel < -p->peelOutMaxSpeed) {
        f |= NVEH_DRIVE_BRAKE;
    }
    if (v->m_script_brake > 0.0f)
        f |= NVEH_DRIVE_BRAKE;
}

// Gives each wheel exactly one command. The order is the priority: hand brake, brake, forward
// drive, reverse, coast. A wheel whose role fits none of the active flags falls through to a zero
// brake, which clears any torque left from an earlier step.
void Step_WheelMotors(NitrousVehicle *v)
{
    const uint32_t f = v->m_drive_flags;
    // Linear speed over radius gives spin: a drive speed of 600 on a radius of 20 asks for 30
    // radians per second.
    const float spin = v->m_wheel_radius != 0.0f ? v->m_drive_speed / v->m_wheel_radius : 0.0f;
    for (rbc_wheel *w : v->m_wheel_constraint) {
        if (!w)
            continue;
        const uint32_t role = w->m_flags;
        if ((f & NVEH_DRIVE_HAND_BRAKE) && (role & NVEH_WHEEL_HAND_BRAKE))
            rbc_wheel_set_brake(w, v->m_hand_brake_torque);
        else if ((f & NVEH_DRIVE_BRAKE) && (role & NVEH_WHEEL_BRAKE))
            rbc_wheel_set_brake(w, v->m_brake_torque);
        else if ((f & NVEH_DRIVE_ACCELERATE) && (role & NVEH_WHEEL_DRIVEN))
            rbc_wheel_set_drive(w, spin, v->m_drive_torque);
        else if ((f & NVEH_DRIVE_REVERSE) && (role & NVEH_WHEEL_DRIVEN))
            rbc_wheel_set_drive(w, -spin, v->m_drive_torque);
        else if (f & NVEH_DRIVE_COAST)
            rbc_wheel_set_brake(w, v->m_coast_torque);
        else
            rbc_wheel_set_brake(w, 0.0f);
    }
}

// Undoes everything Step_Steering writes per wheel, so that no yaw or speed differential lingers
// once the steering is back at centre.
void Step_StraightAxles(NitrousVehicle *v)
{
    for (int i = 0; i < NITROUS_WHEEL_COUNT; ++i) {
        if (rbc_wheel *w = v->m_wheel_constraint[i]) {
            w->m_axle = phys_vec3(0.0f, 1.0f, 0.0f);
            w->m_drive_gain = 1.0f;
            w->m_drive_softness = 1.0f;
        }
        v->m_wheel_yaw[i] = 0.0f;
    }
}

// Places a turning centre beside the vehicle, points the axles of the steered wheels at it, and
// scales each driven wheel's speed by its distance from it.
void Step_Steering(NitrousVehicle *v, float dt)
{
    const float target = Clamp(v->m_steer * v->m_steer_scale, -1.0f, 1.0f) * v->m_steer_angle_max;
    // The angle moves toward its target by at most this much per step, so a sudden input still
    // turns the wheels at m_steer_speed.
    const float most = v->m_steer_speed * dt;
    v->m_steer_angle += Clamp(target - v->m_steer_angle, -most, most);
    // Near zero the tangent below would push the turning centre toward infinity, and at exactly
    // zero it would divide by zero, so small angles count as straight ahead.
    if (std::fabs(v->m_steer_angle) <= 0.005f) {
        Step_StraightAxles(v);
        return;
    }
    bool everyWheelSteers = true;
    for (const rbc_wheel *w : v->m_wheel_constraint)
        everyWheelSteers = everyWheelSteers && (!w || (w->m_flags & NVEH_WHEEL_STEERED));
    // The centre lies on a line one wheelbase behind the front, or halfway back when every wheel
    // steers. Empty wheel slots don't stop a vehicle from counting as steering with all wheels.
    const float dx = everyWheelSteers ? -v->m_wheelbase * 0.5f : -v->m_wheelbase;
    const float len = everyWheelSteers ? v->m_wheelbase * 0.5f : v->m_wheelbase;
    // With a length of 120 and an angle of 0.5 radians the centre is about 220 to the side. The
    // side takes the sign of the angle, and positive y is left.
    const float side = len / std::tan(v->m_steer_angle);
    const float cx = v->m_front_mid[0] + dx, cy = v->m_front_mid[1] + side;
    const float r0 = std::sqrt(dx * dx + side * side);
    const float sign = v->m_steer_angle > 0.0f ? 1.0f : -1.0f;
    float ratios[NITROUS_WHEEL_COUNT] = {};
    float sum = 0.0f;
    int count = 0;
    for (int i = 0; i < NITROUS_WHEEL_COUNT; ++i) {
        rbc_wheel *w = v->m_wheel_constraint[i];
        if (!w)
            continue;
        const float ax = cx - w->m_hub.x, ay = cy - w->m_hub.y;
        const float d = std::sqrt(ax * ax + ay * ay);
        if (w->m_flags & NVEH_WHEEL_STEERED) {
            // Multiplying by the sign keeps the axle pointing to the left in right turns too;
            // otherwise it would flip end for end when the steering crosses centre. A hub sitting
            // on the centre has no direction and gets the straight axle.
            w->m_axle = d > 0.001f ? phys_vec3(ax * sign / d, ay * sign / d, 0.0f) : phys_vec3(0.0f, 1.0f, 0.0f);
            // A straight axle along y reads as 90 degrees, hence the subtraction below. An axle at
            // 120 degrees with a steer scale of 0.5 is stored as 30 / 0.5 = 60.
            const float yaw = std::atan2(w->m_axle.y, w->m_axle.x) * (180.0f / static_cast<float>(M_PI));
            // A zero scale shows the wheels straight rather than dividing by it.
            v->m_wheel_yaw[i] = v->m_steer_scale != 0.0f ? (yaw - 90.0f) / v->m_steer_scale : 0.0f;
        }
        if ((w->m_flags & NVEH_WHEEL_DRIVEN) && r0 > 0.0f) {
            // Outer wheels travel a longer arc. With the front midpoint 200 from the centre, a
            // wheel at 180 gets 0.9 and one at 220 gets 1.1.
            ratios[i] = d / r0;
            sum += ratios[i];
            ++count;
        }
    }
    // A second pass is needed because softness divides by the average ratio, known only after all
    // wheels are visited. Undriven wheels still hold a ratio of zero here.
    for (int i = 0; i < NITROUS_WHEEL_COUNT; ++i) {
        rbc_wheel *w = v->m_wheel_constraint[i];
        if (!w)
            continue;
        // With no driven wheel there is nothing to average: the wheels keep full speed.
        w->m_drive_gain = count ? ratios[i] : 1.0f;
        w->m_drive_softness = count && sum > 0.0f ? ratios[i] * static_cast<float>(count) / sum : 1.0f;
    }
}

// Springs follow the throttle; contact changes become events.
void Step_Springs(NitrousVehicle *v)
{
    const VehiclePhysDef *p = v->m_params;
    const float tilt = v->m_throttle > 0.5f ? p->tiltFakey : v->m_throttle < -0.5f ? -p->tiltFakey : 0.0f;
    // A charging jump loads the springs: they give up to a fifth.
    const float load = NitrousVehicle_LoadValue(v);
    const float soften = load > 0.0f ? -0.2f * load : 0.0f;
    const rigid_body *body = Step_Body(v);
    // A body with zero inverse mass can't be inverted, so the mass from the definition stands in.
    const float mass = body && body->get_inv_mass() > 0.0f ? 1.0f / body->get_inv_mass() : p->bodyMass;
    const float g = Dvar_GetFloat(phys_vehicleGravityMultiplier);
    int inContact = 0;
    bool bottomed = false;
    for (int i = 0; i < NITROUS_WHEEL_COUNT; ++i) {
        rbc_wheel *w = v->m_wheel_constraint[i];
        if (!w)
            continue;
        // Springs weaken with distance from the body origin. A hub half a wheelbase away gives 2 *
        // (1 - 0.5) = 1, the plain spring constant times gravity and mass; a full wheelbase away
        // gives zero.
        const float u = v->m_wheelbase != 0.0f ? Clamp(std::fabs(w->m_hub.x) / v->m_wheelbase, 0.0f, 1.0f) : 0.0f;
        float k = g * p->suspSpringK * 2.0f * (1.0f - u) * mass;
        if (i < 2)
            k *= 1.0f + tilt;
        else if (i < 4)
            k *= 1.0f - tilt;
        // A full load of 1 leaves 80 percent of the stiffness.
        w->m_stiffness = (1.0f + soften) * k;
        inContact += Step_WheelInContact(w);
        bottomed = bottomed || (w->m_flags & rbc_wheel::FLAG_BUMP_STOP);
    }
    // The first step with a body has no earlier contact count to compare with, so it raises no
    // event; otherwise a vehicle spawned on the ground would report a landing.
    if (body && ++v->m_body_steps > 1) {
        uint32_t events = 0;
        if (v->m_wheels_in_contact && !inContact)
            events |= NVEH_EVENT_AIRBORNE;
        if (!v->m_wheels_in_contact && inContact)
            events |= NVEH_EVENT_LANDED;
        if (bottomed)
            events |= NVEH_EVENT_BOTTOMED_OUT;
        // step() empties m_step_events each time but leaves m_events alone, so the latter gathers
        // events over several steps.
        v->m_step_events |= events;
        v->m_events |= events;
    }
    // Must come after the comparison above, which needs the old count. The orientation and wall
    // driving code later in the step then sees the new one.
    v->m_wheels_in_contact = inContact;
    if (v->m_controls.erratic_new) {
        v->m_step_events |= NVEH_EVENT_ERRATIC_PICK;
        v->m_events |= NVEH_EVENT_ERRATIC_PICK;
    }
}

void Step_EngineSpeed(NitrousVehicle *v, float dt)
{
    const bool peelOut = v->is_peeling_out();
    bool spinning = peelOut && v->m_throttle > 0.7f;
    if (v->m_def->type != VEH_TYPE_TANK) {
        for (rbc_wheel *w : v->m_wheel_constraint) {
            if (!w || w->m_mode != rbc_wheel::MODE_DRIVE)
                continue;
            // Driven wheels that are peeling out, or off the ground under heavy throttle, gain
            // extra spin on top of their motor: 2 per step at a dt of 0.05. Spinning also keeps
            // the engine speed target at 0.8 or more.
            if (peelOut || (v->m_throttle > 0.7f && !Step_WheelInContact(w))) {
                w->m_spin_speed += 40.0f * dt;
                spinning = true;
            }
        }
    }
    const float top = v->get_max_speed();
    float r = top != 0.0f ? std::fabs(v->m_forward_vel / top) * std::fabs(v->m_throttle) : 0.0f;
    // Boats rev with throttle, not just speed: at least 80 percent of it. Unless the by-speed flag
    // is set, any forward throttle asks for full revs.
    if (v->m_def->type == VEH_TYPE_BOAT) {
        r = std::fmax(r, v->m_throttle * 0.8f);
        if (!(v->m_flags & NVEH_FLAG_BOAT_RPM_BY_SPEED) && v->m_throttle > 0.0f)
            r = 1.0f;
    }
    if (spinning)
        r = std::fmax(r, 0.8f);
    // Easing alone would only creep toward the target, so a gap this small is closed at once.
    if (std::fabs(r - v->m_rpm) <= 0.001f) {
        v->m_rpm = r;
        return;
    }
    const float rate = SND_BoatUsingLerpRpm() ? SND_BoatLerpRpm() : 1.5f;
    v->m_rpm += (r - v->m_rpm) * dt * rate;
}

void Step_TyreFriction(NitrousVehicle *v, float dt)
{
    if (v->m_flags & NVEH_FLAG_PATH_CONSTRAINT)
        return;
    const VehiclePhysDef *p = v->m_params;
    // The timer holds hand brake friction for 0.3 s after the lever is released, so grip doesn't
    // snap back in mid-slide.
    v->m_hand_brake_timer -= dt;
    if (v->m_hand_brake > 0.1f && p->tireFricHandBrake > 0.0f)
        v->m_hand_brake_timer = 0.3f;
    float t = 1.0f;
    const rigid_body *body = Step_Body(v);
    const float upZ = body ? body->m_xform.m_axes.z.z : 1.0f;
    // upZ is the cosine of the tilt, so the limit is compared as a cosine too. With a limit of
    // 0.5, a maxFricTilt of 0.8 and upZ of 0.25, grip falls to 0.4; on its roof the vehicle keeps
    // the floor of 0.15.
    if (v->m_def->maxFricTiltAngle > 0.0f && upZ < v->m_def->maxFricTiltAngle)
        t = Clamp(v->m_def->maxFricTilt / v->m_def->maxFricTiltAngle * upZ, 0.15f, 1.0f);
    if (v->m_braking > 0.1f) {
        v->m_side_fric = v->m_fwd_fric = p->tireFricBrake * t;
    } else if (v->m_hand_brake_timer > 0.0f) {
        v->m_side_fric = p->tireFricHandBrake * t;
        // Throttle during a hand brake turn restores forward grip while the sideways grip stays at
        // the hand brake value, so the vehicle can power through the slide.
        v->m_fwd_fric = std::fabs(v->m_throttle) > 0.1f ? p->tireFricFwd * t : v->m_side_fric;
    } else {
        v->m_side_fric = p->tireFricSide * t;
        v->m_fwd_fric = p->tireFricFwd * t;
    }
}

// Runs every step but creates at most once; if creation returns null it is tried again next step.
void Step_CreateOrientationConstraint(NitrousVehicle *v)
{
    if (v->m_orientation_constraint)
        return;
    v->m_orientation_constraint = phys_create_rbc_custom_orientation(Step_Body(v), phys_get_world_rigid_body(), true);
    if (v->m_orientation_constraint)
        NitrousVehicle_SetOrientationStrengths(v);
}

// A unit direction per wheel; the body's gravity turns toward their sum.
void Step_WallDriving(NitrousVehicle *v, float dt)
{
    rigid_body *body = Step_Body(v);
    if (!v->m_params->driveOnWalls || !body)
        return;
    const phys_mat33 &r = body->m_xform.m_axes;
    const phys_vec3 up = r.z, fwd = r.x, left = r.y;
    // Directions used by wheels on their bump stops. They lean opposite to the ones for wheels in
    // the air, so a wheel pushed right in and one hanging free pull the sum in opposite ways.
    const phys_vec3 limited[NITROUS_WHEEL_COUNT] = {up - fwd, up - fwd, up + fwd, up + fwd, up - left, up + left};
    const phys_vec3 free[NITROUS_WHEEL_COUNT] = {up + fwd, up + fwd, up - fwd, up - fwd, up + left, up - left};
    float dir[3];
    Dvar_GetVec3(phys_gravity_dir, dir);
    const phys_vec3 gravityDir(dir[0], dir[1], dir[2]);
    phys_vec3 sum(0.0f, 0.0f, 0.0f);
    for (int i = 0; i < NITROUS_WHEEL_COUNT; ++i) {
        const rbc_wheel *w = v->m_wheel_constraint[i];
        if (!w)
            continue;
        phys_vec3 d;
        if (w->m_flags & rbc_wheel::FLAG_BUMP_STOP)
            d = limited[i];
        else if (Step_WheelInContact(w))
            d = v->m_wheel_surface[i] == SURFACE_TYPE_ICE ? gravityDir : rbc_wheel_get_world_ground_normal(w);
        else
            d = free[i];
        // Each wheel is normalised first so that all have an equal say, whatever the length of
        // their direction.
        const float len = Vec3Length(d);
        sum = len > 0.0f ? sum + d * (1.0f / len) : sum;
    }
    float rate = 10.0f;
    // With no contact, or with directions that cancel out, there is no surface to follow. Gravity
    // then returns to the world direction at half the rate.
    if (!v->m_wheels_in_contact || Vec3Length(sum) < 0.0001f) {
        sum = gravityDir;
        rate = 5.0f;
    }
    const float len = Vec3Length(sum);
    const float g = Dvar_GetFloat(phys_gravity) * Dvar_GetFloat(phys_vehicleGravityMultiplier);
    const phys_vec3 target = len > 0.0f ? sum * (g / len) : body->m_gravity;
    // Blending avoids a jolt when the surface changes: at a dt of 0.02, a rate of 10 closes a
    // fifth of the gap per step.
    body->m_gravity = body->m_gravity + (target - body->m_gravity) * (rate * dt);
    const float magnitude = Vec3Length(body->m_gravity);
    if (Dvar_GetBool(phys_drawNitrousVehicle) && magnitude > 0.0f) {
        const phys_vec3 &at = body->position();
        const phys_vec3 tip = at + body->m_gravity * (-8.0f / magnitude);
        const vec3_t from = {at.x, at.y, at.z}, to = {tip.x, tip.y, tip.z};
        const vec4_t colour = {1.0f, 1.0f, 0.0f, 1.0f};
        PhysDebug_Line(from, to, colour);
    }
}

// Picks the wheel's sound state in order: in the air, braking at speed, sliding, else rolling. The
// wheel must exist; update_wheel_sounds checks that before calling.
void Step_WheelSound(NitrousVehicle *v, int i, float dt)
{
    const rbc_wheel *w = v->m_wheel_constraint[i];
    nitrous_wheel_sound_t &sound = v->m_wheel_sound[i];
    const float top = v->get_max_speed();
    int state = NVEH_WHEEL_ROLLING;
    float intensity = top != 0.0f ? v->m_forward_vel / top : 0.0f;
    if (!Step_WheelInContact(w)) {
        state = NVEH_WHEEL_IN_AIR;
        intensity = 0.0f;
    } else if ((v->m_drive_flags & NVEH_DRIVE_BRAKE) && std::fabs(v->m_forward_vel) > 100.0f) {
        state = NVEH_WHEEL_SKIDDING;
        intensity = 1.0f;
    } else if ((w->m_flags & rbc_wheel::FLAG_SLIDING) && Step_Body(v)) {
        const rigid_body *body = Step_Body(v);
        const phys_mat33 &r = body->m_xform.m_axes;
        // Velocities are turned into body axes because the hub, axle and suspension axis are held
        // in that space.
        const phys_vec3 tv(phys_dot(body->t_vel, r.x), phys_dot(body->t_vel, r.y), phys_dot(body->t_vel, r.z));
        const phys_vec3 av(phys_dot(body->a_vel, r.x), phys_dot(body->a_vel, r.y), phys_dot(body->a_vel, r.z));
        const phys_vec3 point = w->m_hub + w->m_suspension_axis * (w->m_radius - w->m_compression);
        // Velocity of the tyre surface at the contact point due to spin. In free rolling it runs
        // backward and cancels the body's forward motion, so the slide sum is near zero; a locked
        // or spinning wheel leaves a remainder.
        const phys_vec3 rim = phys_cross(w->m_axle, w->m_suspension_axis) * (w->m_spin_speed * w->m_radius);
        phys_vec3 slide = tv + phys_cross(av, point) + rim;
        // Dropping the part along the suspension axis keeps bouncing from counting as skidding.
        slide = slide - w->m_suspension_axis * phys_dot(slide, w->m_suspension_axis);
        const float speed = Vec3Length(slide);
        const float lo = v->m_def->skidSpeedMin, hi = v->m_def->skidSpeedMax;
        if (speed > lo) {
            state = NVEH_WHEEL_SKIDDING;
            // With limits of 100 and 300, a slide speed of 200 gives 0.5. Equal or reversed limits
            // give 1 instead of a division by zero.
            intensity = hi > lo ? (speed - lo) / (hi - lo) : 1.0f;
        } else {
            intensity = top != 0.0f ? speed / top : 0.0f;
        }
    }
    sound.intensity = intensity;
    sound.state = state;
    // The time measures how long the current state has lasted and restarts on each change.
    if (state == sound.timedState) {
        sound.time += dt;
    } else {
        sound.timedState = state;
        sound.time = 0.0f;
    }
}

} // namespace

// Strengths scale with mass so that one set of tuning values turns light and heavy vehicles alike.
// Does nothing until both the constraint and the body exist.
void NitrousVehicle_SetOrientationStrengths(NitrousVehicle *v)
{
    rbc_custom_orientation *c = v->m_orientation_constraint;
    const rigid_body *body = Step_Body(v);
    if (!c || !body)
        return;
    const float mass = body->get_inv_mass() > 0.0f ? 1.0f / body->get_inv_mass() : v->m_params->bodyMass;
    c->m_align_strength = v->m_params->rollResistance * mass;
    c->m_yaw_strength = v->m_params->yawResistance * mass;
    c->m_upright_strength = v->m_params->uprightStrength * mass;
}

void NitrousVehicle_RefreshOrientation(NitrousVehicle *v)
{
    rbc_custom_orientation *c = v->m_orientation_constraint;
    const rigid_body *body = Step_Body(v);
    if (!c || !body)
        return;
    const VehiclePhysDef *p = v->m_params;
    const uint32_t f = v->m_flags;
    bool stabilise = ((f & (NVEH_FLAG_AI_GOAL | NVEH_FLAG_DRIVER | NVEH_FLAG_AI_PATH)) && !(f & NVEH_FLAG_NO_STABILISER)) ||
                     (f & NVEH_FLAG_PATH_CONSTRAINT);
    // Upright help is for flight only: no wheel and no other part of the body may be touching
    // anything.
    bool upright = !v->m_wheels_in_contact && !body->get_flag(rigid_body::FLAG_HAS_CONTACT) &&
                   v->m_def->cameraMode != CAMERA_MODE_HORSE &&
                   (v->m_def->type != VEH_TYPE_BOAT || v->m_phys_user_data->reserved > 0);
    // Wall drivers replace both choices: alignment works in the air, and upright help while wheels
    // touch a surface.
    if (p->driveOnWalls) {
        stabilise = !v->m_wheels_in_contact;
        upright = v->m_wheels_in_contact > 0;
    }
    const bool driverFast = std::fabs(v->m_forward_vel) > p->peelOutMaxSpeed && (f & NVEH_FLAG_DRIVER);
    // Full strengths are written back before any are zeroed, so a zero from an earlier step
    // doesn't stick once its reason is gone.
    NitrousVehicle_SetOrientationStrengths(v);
    if (!stabilise)
        c->m_align_strength = 0.0f;
    c->m_yaw_ref_speed = driverFast ? p->maxSpeed : 0.0f;
    c->m_upright_enabled = upright;
    if (f & NVEH_FLAG_DISABLED) {
        c->m_align_strength = c->m_yaw_strength = c->m_upright_strength = 0.0f;
        c->m_upright_enabled = 1;
        for (rbc_wheel *w : v->m_wheel_constraint) {
            if (w)
                w->m_suspension_arm_offset = w->m_fwd_arm_offset = 0.0f;
        }
    }
}

// The order matters. Boost state feeds the drive force, the drive rules amend that force, and the
// motors use the result. Springs refresh the contact count before the orientation and wall driving
// steps read it.
void NitrousVehicle::step(float dt)
{
    if (rigid_body *body = Step_Body(this))
        body->m_flags |= rigid_body::FLAG_KEEP_AWAKE;
    m_flags &= ~NVEH_FLAG_POSE_CHANGED;
    if (is_physics_paused())
        unpause();
    m_step_events = 0;
    // Tested again because unpause() may leave the vehicle paused. Speed is then zeroed and the
    // rest skipped, with the step events already cleared.
    if (is_physics_paused()) {
        m_forward_vel = 0.0f;
        return;
    }
    NitrousVehicle_UpdateControls(this, dt);
    Step_Boost(this, dt);
    Step_DriveForce(this, dt);
    Step_DriveRules(this);
    Step_WheelMotors(this);
    Step_Steering(this, dt);
    Step_Springs(this);
    Step_CreateOrientationConstraint(this);
    Step_EngineSpeed(this, dt);
    Step_TyreFriction(this, dt);
    NitrousVehicle_RefreshOrientation(this);
    Step_WallDriving(this, dt);
    NitrousVehicle_StepPathConstraint(this);
}

void NitrousVehicle::update_wheel_sounds(float dt)
{
    if (is_physics_paused())
        return;
    for (int i = 0; i < NITROUS_WHEEL_SOUND_COUNT; ++i) {
        if (m_wheel_constraint[i])
            Step_WheelSound(this, i, dt);
    }
}

void NitrousVehicle::frame_prolog(float dt)
{
    PIXBeginNamedEvent(0, "NitrousVehicle::frame_prolog");
    for (NitrousVehicle *v = first(); v; v = next(v))
        v->step(dt);
    PIXEndNamedEvent();
}

// Runs after the physics step so that sounds reflect the new contacts and velocities. Paused
// vehicles skip the sound update, but their path strength is still ramped.
void NitrousVehicle::frame_epilog(float dt)
{
    PIXBeginNamedEvent(0, "NitrousVehicle::frame_epilog");
    for (NitrousVehicle *v = first(); v; v = next(v)) {
        v->update_wheel_sounds(dt);
        NitrousVehicle_RampPathStrength(v, dt);
    }
    PIXEndNamedEvent();
}
