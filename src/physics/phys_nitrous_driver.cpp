// The driver controls of a physics vehicle. Each step they rebuild the four drive inputs from
// what drives the vehicle: a goal or path (AI), the path constraint, or the driver's command under
// the scheme of the definition's camera mode and type; then the jump and erratic stages.
#include "physics/phys_nitrous_driver.h"

#include <cmath>

#include "cgame/cg_nitrous_vehicle.h"
#include "game/g_local.h"
#include "physics/phys_nitrous_vehicle.h"
#include "physics/phys_objects.h"
#include "qcommon/com_graph_float.h"
#include "universal/com_vector.h"
#include "universal/com_random.h"
#include "vehicle/vehicle_def.h"
#include "physics/phys_debug_draw.h"
#include "physics/phys_world.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "zk/physics/include/rigid_body.h"

namespace {

// Values of the definition's camera mode. SchemeControls has no branch for CAM_CHASE, so it ends
// in the car scheme like any value not listed.
enum : int {
    CAM_CHASE = 1,
    CAM_VIEW = 2,
    CAM_STRAFE = 3,
    CAM_HORSE = 4,
    CAM_OLDTANK = 5,
    CAM_HOVER = 6,
};

// The number in a gas name is its weight, which runs against the order of the bits: the highest of
// the three bits counts least.
enum : uint32_t {
    BTN_HAND_BRAKE = 0x100,
    BTN_BRAKE = 0x200,
    BTN_GAS_1 = 0x1000,
    BTN_GAS_2 = 0x800,
    BTN_GAS_4 = 0x400,
    // buttons[1]
    BTN_JUMP = 0x08000000,
};

// Seconds the brake must be held at a standstill before a car reverses.
constexpr float kReverseDelay = 0.2f;
// Seconds without headway before an AI vehicle counts as stuck.
constexpr float kStuckLimit = 1.5f;
// Seconds of backing out, kept as a negative stuck time that counts up to zero.
constexpr float kBackOutTime = 2.0f;
// Seconds of holding the button that give a full jump; longer adds nothing.
constexpr float kJumpChargeMax = 0.35f;

float Sign(float v)
{
    // Zero has no sign, so two zeros pass a test for opposite signs. Callers that compare signs
    // therefore also test one side against zero.
    return v < 0.0f ? -1.0f : v > 0.0f ? 1.0f : 0.0f;
}

rigid_body *Body(const NitrousVehicle *v)
{
    return v->m_phys_user_data ? v->m_phys_user_data->body : nullptr;
}

float Mass(const NitrousVehicle *v)
{
    // The body's own mass wins. The definition's is used without a body or when the inverse mass
    // is zero, which can't be divided by.
    const rigid_body *body = Body(v);
    if (body && body->get_inv_mass() > 0.0f)
        return 1.0f / body->get_inv_mass();
    return v->m_params->bodyMass;
}

bool IsTank(const NitrousVehicle *v)
{
    return v->m_def->type == VEH_TYPE_TANK;
}

bool IsBoat(const NitrousVehicle *v)
{
    return v->m_def->type == VEH_TYPE_BOAT;
}

float GroundSpeed(const NitrousVehicle *v)
{
    vec3_t g;
    v->get_ground_relative_velocity(g);
    return Vec3Length(g);
}

float BodyYaw(const NitrousVehicle *v)
{
    const rigid_body *body = Body(v);
    if (!body)
        return 0.0f;
    // Row x of the axes is the body's forward direction in the world; its heading comes out in
    // degrees, counterclockwise positive.
    const phys_vec3 &f = body->m_xform.m_axes.x;
    return std::atan2(f.y, f.x) * (180.0f / static_cast<float>(M_PI));
}

float BodyPitch(const NitrousVehicle *v)
{
    const rigid_body *body = Body(v);
    if (!body)
        return 0.0f;
    const phys_vec3 &f = body->m_xform.m_axes.x;
    // Negated so that nose up is a negative pitch: a forward direction of (1, 0, 1) gives -45
    // degrees.
    return -std::atan2(f.z, std::sqrt(f.x * f.x + f.y * f.y)) * (180.0f / static_cast<float>(M_PI));
}

float Graph(const VehicleGraph &graph, float c)
{
    // The graph is read by magnitude and the sign put back, so one positive half serves both
    // directions. A zero input stays zero whatever the graph holds there, and without a graph the
    // input passes unchanged.
    return graph.graph ? Sign(c) * GraphFloat_GetValue(graph.graph, std::fabs(c)) : c;
}

// A stick byte past a dead zone of 40, as -1..1.
float DeadZone40(int value)
{
    // Starts from zero at the edge of the zone instead of jumping: 40 gives 0, 84 gives 44 / 88 =
    // 0.5 and -128 gives -1.
    const float a = std::fabs(static_cast<float>(value));
    return a >= 40.0f ? Sign(static_cast<float>(value)) * (a - 40.0f) / 88.0f : 0.0f;
}

// A stick byte past a dead zone of 30, as -128/129..128/129.
float DeadZone30(int value)
{
    // Also starts from zero at its edge: 79 gives 49 / 98 = 0.5, scaled to about 0.496.
    const float a = std::fabs(static_cast<float>(value));
    return a >= 30.0f ? Sign(static_cast<float>(value)) * (a - 30.0f) / 98.0f * 128.0f * (1.0f / 129.0f) : 0.0f;
}

const vec4_t kDebugColour = {1.0f, 0.5f, 0.0f, 1.0f};

bool DrawDebug()
{
    return Dvar_GetBool(phys_drawNitrousVehicle);
}

void ToVec3(const phys_vec3 &v, vec3_t out)
{
    Vec3Set(out, v.x, v.y, v.z);
}

void ClearInputs(NitrousVehicle *v)
{
    // Steering is left out on purpose of the callers' order: CarScheme has already set it when it
    // clears these three.
    v->m_throttle = 0.0f;
    v->m_braking = 0.0f;
    v->m_hand_brake = 0.0f;
}

void SetSteer(NitrousVehicle *v, float steer, float scale)
{
    // Only the steering is clamped; the scale is stored as the caller gives it.
    v->m_steer = Clamp(steer, -1.0f, 1.0f);
    v->m_steer_scale = scale;
}

void CarScheme(NitrousVehicle *v, float dt)
{
    nitrous_vehicle_controls_t &c = v->m_controls;
    const VehiclePhysDef *p = v->m_params;
    v->m_coast_torque = p->tireDampCoast * Mass(v);
    // Negated because a stick to the right is positive while a positive steer turns left.
    const float steer = Graph(v->m_def->steerGraph, -static_cast<float>(c.cmd.rightmove) / 128.0f);
    // k is the share of the steering that fades with speed. With k = 0.6 the scale is 1 at rest,
    // 0.7 at half the maximum speed and 0.4 at the maximum. A definition without a maximum speed
    // gets the smallest scale.
    const float k = p->steerAngleSpeedScale;
    const float speedFrac = p->maxSpeed > 0.0f ? Clamp(GroundSpeed(v) / p->maxSpeed, 0.0f, 1.0f) : 1.0f;
    SetSteer(v, steer, (1.0f - k) + (1.0f - speedFrac) * k);

    const uint32_t buttons = c.cmd.buttons[0];
    const float gas = NitrousVehicle_GasValue(buttons);
    ClearInputs(v);
    // Gas restarts the wait for reverse, so braking after it begins with the full delay again.
    if (gas > 0.0f) {
        v->m_throttle = gas;
        c.reverse_time = 0.0f;
    }
    const bool boat = IsBoat(v);
    // A boat brakes with the button that is the hand brake of the other vehicles.
    if (buttons & (boat ? BTN_HAND_BRAKE : BTN_BRAKE)) {
        if (boat && (v->m_flags & NVEH_FLAG_BOAT_RPM_BY_SPEED)) {
            v->m_throttle = -1.0f;
        } else {
            vec3_t ground;
            v->get_ground_relative_velocity(ground);
            const rigid_body *body = Body(v);
            // Speed along the body's left axis, by which a sideways slide is told from standing
            // still.
            const float side = body ? ground[0] * body->m_xform.m_axes.y.x + ground[1] * body->m_xform.m_axes.y.y +
                                          ground[2] * body->m_xform.m_axes.y.z
                                    : 0.0f;
            // Sliding means hardly any forward speed but more than 2 in/s of side speed beyond it:
            // 0.5 forward with 10 sideways qualifies. Once the timer has run out the slide no
            // longer matters, so a reversing car isn't stopped by its own side motion.
            const bool sliding = v->m_forward_vel <= 1.0f && std::fabs(side) - 2.0f > std::fabs(v->m_forward_vel) &&
                                 c.reverse_time < kReverseDelay;
            // While the car rolls or slides the button brakes. A slide sets the timer to -0.2, so
            // reverse then takes 0.4 s of holding instead of 0.2. Hard steering or gas turns the
            // brake into the hand brake.
            if (v->m_forward_vel > 1.0f || sliding) {
                c.reverse_time = sliding ? -kReverseDelay : 0.0f;
                (std::fabs(v->m_steer) > 0.7f || gas > 0.0f ? v->m_hand_brake : v->m_braking) = 1.0f;
            } else {
                // Nearly still: the brake holds until the delay has passed, then the same button
                // drives backwards.
                c.reverse_time += dt;
                if (c.reverse_time > kReverseDelay)
                    v->m_throttle = -1.0f;
                else
                    (gas > 0.0f ? v->m_hand_brake : v->m_braking) = 1.0f;
            }
        }
    }
    if (!boat && (buttons & BTN_HAND_BRAKE))
        v->m_hand_brake = 1.0f;
}

// Steers toward a yaw with throttle x; b scales how far off the target may lie before driving
// backwards.
void HeadingSeek(NitrousVehicle *v, float targetYaw, float x, float b)
{
    const bool tank = IsTank(v);
    const VehiclePhysDef *p = v->m_params;
    const int camera = v->m_def->cameraMode;
    float e = 0.0f;
    // For a tank without throttle, or a paused vehicle, the error stays zero and the steering goes
    // straight.
    if (!(x == 0.0f && tank) && !v->is_physics_paused()) {
        e = AngleDelta(targetYaw, BodyYaw(v));
        const rigid_body *body = Body(v);
        if (DrawDebug() && body) {
            vec3_t from, to;
            ToVec3(body->position(), from);
            from[2] += 100.0f;
            const float yaw = DegToRad(targetYaw);
            Vec3Set(to, from[0] + std::cos(yaw) * 450.0f, from[1] + std::sin(yaw) * 450.0f, from[2]);
            PhysDebug_Line(from, to, kDebugColour);
        }
    }
    if (!tank)
        v->m_coast_torque = p->tireDampCoast * 3.0f * Mass(v);

    const float ground = GroundSpeed(v);
    // Largest heading error, in degrees, still driven forwards. For a slow car b = 4 gives 320,
    // more than any error can be, so it doesn't reverse; b = 0 gives 100, and b = -1.6 gives 12,
    // so it backs up for almost any error.
    const float limit = tank ? 35.0f * b + 100.0f : 55.0f * b + (ground > 90.0f ? 130.0f : 100.0f);
    const bool reversing = std::fabs(e) > limit;
    // In reverse the tail is brought onto the heading, so the error is measured from there: 170
    // degrees becomes -10.
    if (reversing) {
        e -= Sign(e) * 180.0f;
        v->m_throttle = -x;
    } else {
        v->m_throttle = x;
    }

    // The vehicle still rolls at more than 25 in/s against the direction it is to drive in.
    // Steered wheels turn it the other way then, which is why the error is negated below.
    const bool wrongWay = (v->m_forward_vel > 25.0f && reversing) || (v->m_forward_vel < -25.0f && !reversing);
    if (camera == CAM_VIEW) {
        if (x != 0.0f && wrongWay)
            e = -e;
        // The hand brake tested here is the value from before this call; it is renewed only at the
        // end of the function.
        v->m_braking = v->m_hand_brake > 0.1f && wrongWay ? 1.0f : 0.0f;
    } else if (x != 0.0f && wrongWay && !IsBoat(v)) {
        // Above 400 in/s the wheels are kept straight while braking instead of being turned
        // against the roll.
        e = ground > 400.0f ? 0.0f : -e;
        v->m_braking = 1.0f;
    } else {
        v->m_braking = 0.0f;
    }

    // The error is in degrees, the largest steering angle in radians.
    float m = RadToDeg(p->steerAngleMax);
    // Twice the angle halves the steering for small errors in reverse.
    if (reversing && !tank)
        m *= 2.0f;
    float o = reversing ? -Sign(e) : Sign(e);
    // Proportional below the angle m and full beyond it. With a largest steering angle of 30
    // degrees an error of 15 steers 0.5 forwards and, with m doubled, -0.25 in reverse.
    if (m > std::fabs(e))
        o = o * std::fabs(e) / m;
    // A horse without a driver takes its turns at half steering at most.
    if (camera == CAM_HORSE && !(v->m_flags & NVEH_FLAG_DRIVER))
        o = Clamp(o, -0.5f, 0.5f);
    SetSteer(v, o, 1.0f);

    const rigid_body *body = Body(v);
    const float yawRate = body ? body->a_vel.z : 0.0f;
    // The body is already turning away from the wanted heading. The automatic hand brake stays off
    // then, while the driver's button still sets it.
    const bool yawingAway = Sign(yawRate) == -Sign(e) && yawRate != 0.0f;
    const bool held = (v->m_controls.cmd.buttons[0] & BTN_HAND_BRAKE) != 0;
    v->m_hand_brake =
        held || (std::fabs(e) > 30.0f && ground > p->autoHandbrakeMinSpeed && !yawingAway) ? 1.0f : 0.0f;
}

void HeadingScheme(NitrousVehicle *v)
{
    const nitrous_vehicle_controls_t &c = v->m_controls;
    const bool view = v->m_def->cameraMode == CAM_VIEW;
    // Both this negation and the 180 degrees added below belong together: a stick pushed forward
    // gives atan2(0, -1) = 180, and 360 in all is the view yaw itself. A stick to the right gives
    // 90 + 180, which is 90 degrees right of the view.
    const float f = -DeadZone40(c.cmd.forwardmove);
    // Vehicles other than tanks drive along the view in this camera mode, so the sideways stick is
    // dropped.
    const float s = view && !IsTank(v) ? 0.0f : DeadZone40(c.cmd.rightmove);
    const float g = std::fmin(1.0f, std::sqrt(f * f + s * s));
    float yaw;
    if (g > 0.0f)
        yaw = AngleNormalize180(std::atan2(s, f) * (180.0f / static_cast<float>(M_PI)) + c.view_angles[1] + 180.0f);
    else if (view)
        yaw = AngleNormalize180(c.view_angles[1]);
    else
        yaw = BodyYaw(v);
    // Pushing forward gives the seek a limit that rules out reversing for cars. Pulling fully back
    // gives a car b = -4 and a limit of -120 or lower, so it backs up whatever the error; a tank
    // gets b = -1 and reverses beyond 65 degrees.
    const float factor = view ? (c.cmd.forwardmove < -40 ? -1.0f : 1.0f) : -f;
    HeadingSeek(v, yaw, g, IsTank(v) ? factor : 4.0f * factor);
}

// Horses steer by the stick, turn in place toward a stick pushed sideways while the camera looks
// along them, keep the speed they had while turning, and turn toward the view when the sticks rest.
// The camera is the primary local client's: without a client game the scheme does nothing.
void HorseScheme(NitrousVehicle *v)
{
    CgHorseCamera camera;
    if (!CG_NitrousHorseCamera(&camera))
        return;
    nitrous_vehicle_controls_t &c = v->m_controls;
    const VehiclePhysDef *p = v->m_params;
    const float top = v->get_max_speed();
    const float bodyYaw = BodyYaw(v);
    float q = -static_cast<float>(c.cmd.rightmove) / 128.0f;
    float floor = 1.0f;
    const int turn = c.cmd.yawmove;
    // Turning in place needs less than 15 percent of the top speed and a camera within 5 degrees
    // of the body on the pushed side. At 2 degrees the floor is 0.6, which limits the minimum
    // throttle further down to 0.18.
    if (std::fabs(v->m_forward_vel) < 0.15f * top && (turn < -35 || turn > 35)) {
        const float side = turn > 35 ? 1.0f : -1.0f;
        const float off = AngleDelta(camera.cameraYaw, bodyYaw);
        if (off * side >= 0.0f && std::fabs(off) < 5.0f) {
            q = side;
            floor = Clamp(1.0f - std::fabs(off) / 5.0f, 0.0f, 1.0f);
        }
    }
    q = Graph(v->m_def->steerGraph, q);
    const float k = p->steerAngleSpeedScale;
    // Uses the remembered speed, not the current one, so the steering scale stays steady while the
    // horse slows in a turn.
    const float slow = top > 0.0f ? Clamp(1.0f - std::fabs(c.horse_speed) / top, 0.0f, 1.0f) : 1.0f;
    SetSteer(v, q, k * slow + (1.0f - k));

    const float push = DeadZone30(c.cmd.forwardmove) * (129.0f / 128.0f);
    float throttle;
    // While steering, the throttle switches between 1 and 0 to hold a share of the remembered
    // speed: a stick half deflected at 200 holds about 100. A push beyond the remembered fraction
    // of the top speed takes over directly and stores a new speed.
    if (std::fabs(q) > 0.1f && push > -0.75f) {
        const float fm = static_cast<float>(c.cmd.forwardmove), rm = static_cast<float>(c.cmd.rightmove);
        throttle = v->m_forward_vel > std::sqrt(fm * fm + rm * rm) / 129.0f * c.horse_speed ? 0.0f : 1.0f;
        if (top > 0.0f && push > c.horse_speed / top) {
            throttle = push;
            c.horse_speed = v->m_forward_vel;
        }
    } else {
        throttle = push;
        c.horse_speed = v->m_forward_vel;
    }
    // Turning needs some motion, so a weak throttle, even a slight backward one, is replaced by a
    // small forward one.
    if (std::fabs(q) > 0.1f && std::fabs(throttle) < 0.3f)
        throttle = 0.3f * floor;
    v->m_throttle = Clamp(throttle, -1.0f, 1.0f);
    v->m_braking = 0.0f;
    v->m_hand_brake = (c.cmd.buttons[0] & BTN_HAND_BRAKE) ? 1.0f : 0.0f;

    const bool sticksRest = c.cmd.pitchmove >= -35 && c.cmd.pitchmove <= 35 && turn >= -35 && turn <= 35;
    const float yawOff = std::fabs(AngleDelta(bodyYaw, camera.viewYaw));
    // A horse at rest in state 0 lets the view stray 7.5 degrees before it follows, but must come
    // within 2.5 to settle again. The gap keeps it from switching back and forth at the edge.
    const float along = c.horse_state == 0 ? 7.5f : 2.5f;
    if ((sticksRest && yawOff < along) || camera.recentre) {
        if (std::fabs(AngleDelta(BodyPitch(v), camera.viewPitch)) < 2.5f)
            CG_NitrousHorseRecentre();
        c.horse_state = 0;
    } else if (yawOff > 1.0f) {
        // The heading scheme replaces the steering, throttle and brakes worked out above. State 1
        // below is left for a body already facing the view while the look stick is still in use.
        c.horse_state = 2;
        HeadingScheme(v);
    } else {
        c.horse_state = 1;
    }
    // Has to come last, because the heading seek writes a coast torque of its own. Above 15
    // percent of the top speed just 15 percent of the torque remains, so the horse coasts on.
    v->m_coast_torque = p->tireDampCoast * Mass(v) * (std::fabs(v->m_forward_vel) > 0.15f * top ? 0.15f : 1.0f);
}

void TankScheme(NitrousVehicle *v)
{
    const nitrous_vehicle_controls_t &c = v->m_controls;
    v->m_coast_torque = v->m_params->tireDampCoast * Mass(v);
    const float f = -DeadZone40(c.cmd.forwardmove) * 128.0f;
    const float s = DeadZone40(c.cmd.rightmove) * 128.0f;
    const float e = std::sqrt(s * s + f * f);
    // Sideways share of the stick: 0 straight ahead, 1 or -1 fully to the side. A centred stick is
    // caught before the division.
    const float r = e > 0.0f ? s / e : 0.0f;
    float steer = -r * r * Sign(r);
    // A diagonal stick has r squared = 0.5 and steers 0.25 after the halving; from 0.98 on the
    // full value stands, so a sideways stick turns hard.
    if (std::fabs(r * r) < 0.98f)
        steer *= 0.5f;
    const float turnShare = v->m_def->cameraMode == CAM_HORSE || !IsTank(v) ? 1.0f : 0.25f;
    // A sideways stick also drives, or the vehicle wouldn't turn: at 128 it adds 0.992 of
    // throttle, for a tank 0.248.
    const float m = r * s / 129.0f * turnShare;
    float throttle = std::sqrt((f / 129.0f) * (f / 129.0f) + m * m);
    // f is the negated stick, so a positive value is a pull back and means reverse.
    if (f > 0.0f)
        throttle = -throttle;
    // While the vehicle still rolls against the throttle, its steering acts the other way and is
    // flipped to match.
    if (throttle != 0.0f && Sign(v->m_forward_vel) == -Sign(throttle))
        steer = -steer;
    SetSteer(v, steer, 1.0f);
    v->m_throttle = Clamp(throttle, -1.0f, 1.0f);
    v->m_braking = 0.0f;
    v->m_hand_brake = 0.0f;
}

// Hover craft push themselves along the sticks toward a speed, and turn by torque.
void HoverScheme(NitrousVehicle *v, float dt)
{
    rigid_body *body = Body(v);
    if (!body)
        return;
    const nitrous_vehicle_controls_t &c = v->m_controls;
    const VehiclePhysDef *p = v->m_params;
    const float f = static_cast<float>(c.cmd.forwardmove) / 128.0f;
    const float s = -static_cast<float>(c.cmd.rightmove) / 128.0f;
    const float m = std::sqrt(f * f + s * s);
    // Dividing by the stick's length leaves a pure direction for the forces, since the deflection
    // already sets the target speed. The 1 avoids a division by zero at rest.
    const float divisor = m > 0.0f ? m : 1.0f;
    float target = std::fmin(1.0f, m) * p->maxSpeed;
    if (c.cmd.forwardmove > 70 && (c.cmd.buttons[0] & BUTTON_SPRINT))
        target *= 1.7f;
    if (c.jump_charge > 0.0f)
        target *= 0.45f;
    const float speed = Vec3Length(body->t_vel);
    const float mass = Mass(v);
    // The push fades as the speed nears the target: full at rest, half at half the target, none at
    // or above it. Nothing here brakes a craft that is too fast.
    float force = target > 0.0f && speed < target ? p->accel / 17.6f * mass * (1.0f - speed / target) : 0.0f;
    // Grows with long steps: 1 at a sixtieth of a second, 3 at a twentieth, 4 at most.
    force *= Clamp(60.0f * dt, 1.0f, 4.0f);
    const float airborne = v->m_wheels_in_contact > 0 ? 1.0f : 0.75f;
    const phys_mat33 &axes = body->m_xform.m_axes;
    if (c.cmd.forwardmove != 0) {
        const float back = f < 0.0f ? p->reverseScale : 1.0f;
        rigid_body_add_force(body, axes.x * (force * f / divisor * back * airborne), body->position(), 1.0f);
    }
    if (c.cmd.rightmove != 0)
        rigid_body_add_force(body, axes.y * (force * s / divisor * p->reverseScale * airborne), body->position(), 1.0f);
    const float wanted = DeadZone30(c.cmd.yawmove) * v->m_def->rotRate * (static_cast<float>(M_PI) / 180.0f);
    const float yawRate = body->a_vel.z;
    // Torque is applied only while the yaw rate falls short of the wanted one, so it does not slow
    // a turn that is already faster.
    if ((wanted > 0.0f && wanted > yawRate) || (wanted < 0.0f && wanted < yawRate))
        phys_rigid_body_add_torque(body, axes.z * (Sign(wanted) * mass * v->m_def->rotAccel));
}

float StoppingDistance(const NitrousVehicle *v, float factor)
{
    const rigid_body *body = Body(v);
    const float gravity = body ? Vec3Length(body->m_gravity) : 0.0f;
    // The distance is speed squared over twice the braking. Gravity 400, factor 0.1 and a torque
    // of 1000 give 80, so a speed of 200 needs 500 units. Without any braking the result is 0 and
    // the callers don't brake early.
    const float brake = gravity * factor * v->m_hand_brake_torque * 0.001f * 2.0f;
    const float speed = GroundSpeed(v);
    return brake > 0.0f ? speed * speed / brake : 0.0f;
}

// The throttle before the seek eases toward the seek's, or decays above the wanted speed.
float EaseThrottle(const NitrousVehicle *v, float before, float seek, float wanted, float dt)
{
    // With a step of 0.05 s the throttle loses a tenth of itself when too fast, and otherwise
    // closes a tenth of the gap to the seek's.
    if (v->m_forward_vel > wanted)
        return before - 2.0f * before * dt;
    return before + (seek - before) * 2.0f * dt;
}

void AiDrive(NitrousVehicle *v, float dt)
{
    nitrous_vehicle_controls_t &c = v->m_controls;
    const rigid_body *body = Body(v);
    if (!body)
        return;
    // The same code follows a path and a single goal. The goal flag tells them apart, and only a
    // goal is reported as reached.
    const bool pathMode = !(v->m_flags & NVEH_FLAG_AI_GOAL);
    const phys_vec3 &pos = body->position();
    const float dx = c.goal[0] - pos.x, dy = c.goal[1] - pos.y;
    const float dist = std::sqrt(dx * dx + dy * dy);
    float goalYaw = 0.0f;
    if (dist > 0.0f) {
        goalYaw = std::atan2(dy, dx) * (180.0f / static_cast<float>(M_PI));
        if (goalYaw < 0.0f)
            goalYaw += 360.0f;
    }
    // A goal is approached at 10 above the asked speed, a path at exactly its speed.
    const float wanted = pathMode ? c.goal_speed : c.goal_speed + 10.0f;
    if (DrawDebug()) {
        vec3_t from;
        ToVec3(pos, from);
        PhysDebug_Line(from, c.goal, kDebugColour);
        PhysDebug_Sphere(c.goal, 15.0f, kDebugColour);
    }

    // Progress: a vehicle making no headway for a while backs out.
    const float moved = std::sqrt((pos.x - c.last_pos[0]) * (pos.x - c.last_pos[0]) +
                                  (pos.y - c.last_pos[1]) * (pos.y - c.last_pos[1]) +
                                  (pos.z - c.last_pos[2]) * (pos.z - c.last_pos[2]));
    // last_pos stays put while the timer runs, so slow progress adds up: at a wanted speed of 400,
    // having moved 20 units ends the count. A negative timer keeps counting regardless of
    // movement, which lets the backing out run its course. A script brake ends both.
    if (v->m_script_brake == 0.0f && wanted > 0.0f &&
        ((moved < 0.05f * wanted && v->m_throttle > 0.95f) || c.stuck_time < 0.0f)) {
        c.stuck_time += dt;
    } else {
        Vec3Set(c.last_pos, pos.x, pos.y, pos.z);
        c.stuck_time = 0.0f;
    }
    if (c.stuck_time > kStuckLimit) {
        v->m_step_events |= NVEH_EVENT_AI_STUCK;
        v->m_events |= NVEH_EVENT_AI_STUCK;
        c.stuck_time = -kBackOutTime;
    }

    const float dirX = dist > 0.0f ? dx / dist : 0.0f, dirY = dist > 0.0f ? dy / dist : 0.0f;
    const phys_vec3 &fwd = body->m_xform.m_axes.x, &left = body->m_xform.m_axes.y;
    const float fwdDot = fwd.x * dirX + fwd.y * dirY;
    // Within this distance a goal may lie inside the turning circle; vehicles that turn tightly
    // still get at least 100 units.
    const float r0 = 2.5f * v->m_turn_radius_min;
    const float r = std::fmax(r0, 100.0f);
    // Must be saved before a seek overwrites it, because the easing below starts from the last
    // throttle.
    const float before = v->m_throttle;
    // A close goal off to the side can't be reached by turning toward it. Seeking the opposite
    // heading with a small limit makes the vehicle back away while its nose swings toward the
    // goal.
    if (!IsTank(v) && std::fabs(left.x * dirX + left.y * dirY) > 0.8f && dist < r0) {
        HeadingSeek(v, goalYaw + 180.0f, 1.0f, -1.6f);
    } else if (c.stuck_time < 0.0f) {
        // While backing out, a vehicle facing away from a distant goal reverses toward it; one not
        // facing away reverses off from it.
        if (fwdDot < -0.5f)
            HeadingSeek(v, goalYaw, 1.0f, dist > r ? -1.6f : 1.0f);
        else
            HeadingSeek(v, goalYaw + 180.0f, 1.0f, -1.6f);
    } else {
        // Far goals, and all points of a path, are driven to nose first. Close to a goal, b = 0
        // lets the vehicle reverse when it points more than about 100 degrees off.
        const bool far = dist > r || (v->m_forward_vel > 200.0f && fwdDot < -0.8f) || pathMode;
        HeadingSeek(v, goalYaw, 1.0f, far ? 4.0f : 0.0f);
    }
    const float seek = v->m_throttle;

    if (pathMode) {
        v->m_throttle = EaseThrottle(v, before, seek, wanted, dt);
        if (v->m_forward_vel > wanted + 20.0f)
            v->m_hand_brake = 1.0f;
        // Inside the stopping distance the throttle shrinks with what is left, 0.25 at 100 of 400
        // units, with the hand brake on.
        if (c.stop_at_goal) {
            const float stopping = StoppingDistance(v, 0.1f);
            if (dist < stopping) {
                v->m_throttle = dist / stopping;
                v->m_hand_brake = 1.0f;
            }
        }
        return;
    }
    if (dist < c.goal_radius) {
        if (c.stop_at_goal) {
            v->m_throttle = 0.0f;
            v->m_hand_brake = 1.0f;
            // The goal flag stays set until the vehicle is nearly still, so a stopping vehicle
            // reports the goal only after it has come to rest. Without a stop, entering the radius
            // is enough.
            if (std::fabs(v->m_forward_vel) > 1.0f)
                return;
        }
        v->m_flags &= ~NVEH_FLAG_AI_GOAL;
        v->m_events |= NVEH_EVENT_AI_GOAL_REACHED;
        return;
    }
    v->m_throttle = EaseThrottle(v, before, seek, wanted, dt);
    // The factor is a tenth of the path's, which makes the distance ten times longer and the
    // braking begin sooner.
    if (c.stop_at_goal && StoppingDistance(v, 0.01f) > dist) {
        v->m_throttle = 0.0f;
        v->m_hand_brake = 1.0f;
    }
}

void JumpStage(NitrousVehicle *v, float dt)
{
    nitrous_vehicle_controls_t &c = v->m_controls;
    // Holding the button gathers charge and aim; the first step without it jumps and clears both.
    if (c.cmd.buttons[1] & BTN_JUMP) {
        c.jump_charge += dt;
        if (v->m_def->cameraMode != CAM_HORSE)
            SetSteer(v, 0.0f, 1.0f);
        const float sticks[2] = {DeadZone30(c.cmd.rightmove), DeadZone30(c.cmd.forwardmove)};
        for (int i = 0; i < 2; ++i) {
            // The aim gains up to about 50 per second and loses twice itself per second, so a
            // fully held stick settles a little under 25 and a released one fades out.
            c.jump_aim[i] += sticks[i] * 128.0f / 129.0f * dt * 50.0f;
            c.jump_aim[i] -= 2.0f * dt * c.jump_aim[i];
        }
        return;
    }
    rigid_body *body = Body(v);
    // A release in the air gives no jump, yet the charge is still dropped below.
    if (c.jump_charge > 0.0f && v->m_wheels_in_contact > 0 && body) {
        const phys_mat33 &axes = body->m_xform.m_axes;
        phys_vec3 dir;
        // Wall drivers leap along the body's up axis, leaned by the aim and brought to unit
        // length. Others go midway between the body's up and the world's; this isn't normalised,
        // so a body on its side jumps with about 0.71 of the force.
        if (v->m_params->driveOnWalls) {
            dir = axes.z + axes.x * (c.jump_aim[1] * 0.1f) - axes.y * (c.jump_aim[0] * 0.1f);
            const float len = Vec3Length(dir);
            if (len > 0.0f)
                dir = dir * (1.0f / len);
        } else {
            dir = phys_vec3(axes.z.x * 0.5f, axes.z.y * 0.5f, (axes.z.z + 1.0f) * 0.5f);
        }
        const float mass = Mass(v);
        // Holding for 0.175 s gives half the force, 0.35 s or more all of it.
        const float charge = std::fmin(c.jump_charge, kJumpChargeMax) / kJumpChargeMax;
        rigid_body_add_force(body, dir * (charge * v->m_params->jumpForce * mass), body->position(), 1.0f);
        if (!v->m_params->driveOnWalls) {
            phys_rigid_body_add_torque(body, axes.z * (-2.0f * c.jump_aim[0] * 150.0f * mass));
            phys_rigid_body_add_torque(body, axes.y * (c.jump_aim[1] * 150.0f * mass));
        }
    }
    c.jump_charge = 0.0f;
    c.jump_aim[0] = 0.0f;
    c.jump_aim[1] = 0.0f;
}

float ErraticBrakePick(const NitrousVehicle *v)
{
    const nitrous_vehicle_controls_t &c = v->m_controls;
    float brake = v->m_braking;
    // With the brake button held, half the picks release the brake. Of the rest, 60 percent stay
    // below 0.4 of the braking and 40 percent range up to all of it.
    if ((c.cmd.buttons[0] & BTN_BRAKE) && brake > 0.5f) {
        if (RandomFloat() < 0.5f)
            return 0.0f;
        if (RandomFloat() < 0.6f)
            brake *= 0.4f;
        return RandomFloat() * brake;
    }
    // erratic_brake still holds the previous pick here, since the caller stores the new one after
    // the return. A pick that braked is thus followed by one that doesn't.
    if (c.erratic_brake > 0.001f)
        return 0.0f;
    return RandomFloat() < 0.9f ? 1.0f : RandomFloat() * brake;
}

void ErraticStage(NitrousVehicle *v, float dt)
{
    nitrous_vehicle_controls_t &c = v->m_controls;
    if (!(v->m_flags & NVEH_FLAG_ERRATIC)) {
        // Clearing the timer makes the stage pick at once when the flag comes back.
        c.erratic_new = 0;
        c.erratic_timer = 0.0f;
        c.erratic_throttle = 0.0f;
        c.erratic_brake = 0.0f;
        return;
    }
    c.erratic_new = 0;
    // A pick holds for 0.25 to 0.5 s. Throttle is given only when the pick doesn't brake, and
    // grows with its length: 0.375 s gives 0.55 of the throttle at that moment.
    if (c.erratic_timer <= 0.0f) {
        c.erratic_timer = RandomFloatRange(0.25f, 0.5f);
        c.erratic_brake = ErraticBrakePick(v);
        c.erratic_throttle =
            c.erratic_brake <= 0.001f ? ((c.erratic_timer - 0.25f) / 0.25f * 0.9f + 0.1f) * v->m_throttle : 0.0f;
        c.erratic_new = 1;
    }
    // Set again at each step, because the scheme has just written its own inputs.
    v->set_braking(c.erratic_brake);
    v->set_throttle(c.erratic_throttle);
    c.erratic_timer -= dt;
}

// The boat's motor behind the hull pushes along the steered thrust while the hull is in water.
void BoatDrive(NitrousVehicle *v, float dt)
{
    rigid_body *body = Body(v);
    // The null test on the body also covers the physics object, so it must stand before the access
    // to reserved.
    if (!IsBoat(v) || !body || v->m_phys_user_data->reserved < 1)
        return;
    const VehiclePhysDef *p = v->m_params;
    nitrous_vehicle_controls_t &c = v->m_controls;
    const float fwd = v->m_forward_vel;
    const float top = p->waterSpeedMax * v->m_speed_scale;
    // Share of the top speed; a boat without one counts as already there. Without a graph the
    // drive falls off evenly, to 0.75 at a quarter of the top speed.
    const float e = top > 0.0f ? std::fmin(1.0f, std::fabs(fwd) / top) : 1.0f;
    const GraphFloat *graph = v->m_def->accelGraph.graph;
    const float h = graph ? GraphFloat_GetValue(graph, e) : 1.0f - e;
    float driveForce = p->waterAccelMax * 60.0f * dt * v->m_speed_scale * h;
    const float turnForce = 60.0f * dt * p->waterTurnAccel * v->m_drive_path_physics_scale * (1.0f - e) * 0.5f;
    const phys_mat33 &axes = body->m_xform.m_axes;
    const phys_vec3 motor = body->position() + axes.x * p->boatMotorOffset[0] + axes.z * p->boatMotorOffset[2];
    // The thrust turns against the steering: steering left pushes the stern right, which swings
    // the bow left. Touching ground with the wheels leaves a quarter of the angle.
    const float turn = -p->steerAngleMax * v->m_steer * (v->m_wheels_in_contact > 0 ? 0.25f : 1.0f);
    const phys_vec3 thrust = axes.x * std::cos(turn) + axes.y * std::sin(turn);
    if (DrawDebug()) {
        vec3_t from, to;
        ToVec3(motor, from);
        ToVec3(motor - thrust * 50.0f, to);
        PhysDebug_Line(from, to, kDebugColour);
    }
    c.reverse_time = fwd < 250.0f && v->m_throttle <= 0.0f ? c.reverse_time + dt : 0.0f;
    // The hand brake becomes reverse once the boat is slow, has been off the throttle below 250
    // for 0.4 s, or steers less than half. The throttle written here feeds the forces below.
    if (v->m_hand_brake > 0.5f && v->m_throttle <= 0.0f &&
        (fwd < 50.0f || c.reverse_time > 0.4f || std::fabs(v->m_steer) < 0.5f)) {
        driveForce *= p->reverseScale;
        v->m_throttle = -1.0f;
    }
    const bool fast = v->m_hand_brake > 0.5f && fwd > 100.0f;
    // Side thrust for the chase camera doesn't need gas: a coasting boat gets ten times its speed
    // share, so a tenth of the top speed already gives full side force. Part throttle is raised
    // 2.5 times, and reversing while still moving forward keeps the sideways direction.
    float side = v->m_throttle;
    if (v->m_def->cameraMode == CAM_CHASE) {
        if (side > 0.0f && side < 1.0f)
            side *= 2.5f;
        else if (side == 0.0f)
            side = fwd < 0.0f ? -10.0f * e : 10.0f * e;
        else if (side < 0.0f && fwd > 0.0f)
            side = -side;
    }
    side = Clamp(side, -1.0f, 1.0f);
    const float sideForce = phys_dot(axes.y, thrust) * side * turnForce * (fast ? p->boatEbrakePower : 1.0f);
    // Both forces act at the motor instead of the centre of mass, which is what lets the sideways
    // one turn the hull.
    rigid_body_add_force(body, axes.y * sideForce, motor, 1.0f);
    rigid_body_add_force(body, axes.x * (phys_dot(axes.x, thrust) * v->m_throttle * driveForce), motor, 1.0f);
}

void SchemeControls(NitrousVehicle *v, float dt)
{
    const int camera = v->m_def->cameraMode;
    // The hover mode is tested before the type, so it applies to a tank as well.
    if (camera == CAM_HOVER) {
        HoverScheme(v, dt);
    } else if (IsTank(v)) {
        if (camera == CAM_OLDTANK) {
            TankScheme(v);
        } else {
            HeadingScheme(v);
            const float top = v->get_max_speed();
            // Throttle is cut only in the direction that exceeds the top speed, so the driver can
            // still slow down.
            if ((v->m_forward_vel > top && v->m_throttle > 0.0f) || (v->m_forward_vel < -top && v->m_throttle < 0.0f))
                v->m_throttle = 0.0f;
        }
    } else if (camera == CAM_VIEW || camera == CAM_STRAFE) {
        HeadingScheme(v);
    } else if (camera == CAM_HORSE) {
        HorseScheme(v);
    } else if (camera == CAM_OLDTANK) {
        TankScheme(v);
    } else {
        CarScheme(v, dt);
    }
    // Runs after the scheme because a charging jump overrides the steering just set.
    JumpStage(v, dt);
}

} // namespace

float NitrousVehicle_GasValue(uint32_t buttons)
{
    // Three buttons carry a level from 0 to 7: weights 1 and 4 together give 5 / 7, about 0.71.
    const int g = ((buttons & BTN_GAS_1) ? 1 : 0) + ((buttons & BTN_GAS_2) ? 2 : 0) + ((buttons & BTN_GAS_4) ? 4 : 0);
    return static_cast<float>(g) / 7.0f;
}

void NitrousVehicle_UpdateControls(NitrousVehicle *v, float dt)
{
    if (!v->m_def || !v->m_params)
        return;
    nitrous_vehicle_controls_t &c = v->m_controls;
    // A goal needs no driver command and comes before the path constraint. It also leaves out the
    // erratic stage.
    if (v->m_flags & NVEH_FLAG_AI_GOAL) {
        AiDrive(v, dt);
        BoatDrive(v, dt);
        return;
    }
    // Without a command the inputs stay as they are. That is how steering and throttle from a
    // snapshot survive the step.
    if (!c.has_cmd)
        return;
    if (v->m_flags & NVEH_FLAG_PATH_CONSTRAINT) {
        const float steerYaw = v->m_ent ? v->m_ent->s.lerp.u.vehicle.steerYaw : 0.0f;
        // The yaw is in degrees and saturates early: 2 degrees steer 0.38, and about 5.2 reach the
        // full 1.
        SetSteer(v, steerYaw * (static_cast<float>(M_PI) / 180.0f) * 11.0f, 1.0f);
        v->m_throttle = 0.0f;
        v->m_hand_brake = 0.0f;
    } else if (v->m_flags & NVEH_FLAG_AI_PATH) {
        AiDrive(v, dt);
    } else {
        SchemeControls(v, dt);
    }
    // The boat forces use the inputs before the erratic stage changes them for what follows.
    BoatDrive(v, dt);
    ErraticStage(v, dt);
}

void NitrousVehicle_ApplyClientCommand(NitrousVehicle *v, const user_cmd_t *cmd, const vec3_t viewAngles)
{
    // The command, its flag and the view angles are replaced together under the lock.
    Phys_Lock();
    nitrous_vehicle_controls_t &c = v->m_controls;
    c.cmd = *cmd;
    c.has_cmd = 1;
    // The schemes turn toward these: angles that are no number are no direction.
    for (int i = 0; i < 3; ++i)
        c.view_angles[i] = std::isfinite(viewAngles[i]) ? viewAngles[i] : 0.0f;
    Phys_Unlock();
}

float NitrousVehicle_LoadValue(const NitrousVehicle *v)
{
    // The charge as 0 to 1 on the same scale the jump uses, so 1 means holding longer gains
    // nothing.
    return std::fmin(v->m_controls.jump_charge, kJumpChargeMax) / kJumpChargeMax;
}

void NitrousVehicle_DriveTo(NitrousVehicle *v, const vec3_t goal, float radius, float speed, bool stopAtGoal)
{
    nitrous_vehicle_controls_t &c = v->m_controls;
    Vec3Copy(goal, c.goal);
    // The lower bound keeps a radius of 0 from asking for an exact hit on the point.
    c.goal_radius = Clamp(radius, 5.0f, 5000.0f);
    c.goal_speed = speed;
    c.stop_at_goal = stopAtGoal ? 1 : 0;
    // Stays set until the drive clears it on arrival, and makes the controls ignore commands
    // meanwhile.
    v->m_flags |= NVEH_FLAG_AI_GOAL;
}

void NitrousVehicle_ApplyNetworkedInput(NitrousVehicle *v, float steer, int throttle)
{
    if (!Body(v))
        return;
    // Maps a signed 16-bit value to -1..1: 16384 gives about 0.5, and -32768 would fall just below
    // -1 without the clamp.
    v->m_throttle = Clamp(static_cast<float>(throttle) * (1.0f / 32767.0f), -1.0f, 1.0f);
    SetSteer(v, steer, 1.0f);
    // Drops any stored command, or the next control step would rebuild the inputs from it and
    // overwrite these.
    v->m_controls.has_cmd = 0;
}
