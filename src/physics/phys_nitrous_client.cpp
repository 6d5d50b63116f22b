/*
 * Keeps a client's vehicle body close to the snapshots without visible jumps. A correction or a
 * prediction reset moves the body at once and adds the opposite displacement to a smoothing error
 * stored in the vehicle; the render transform adds that error to the interpolated physics pose and
 * lets it shrink as time passes. Driver input is passed on to the driver controls even when the
 * pose is left alone. The rest draws the debug display from the current physics pose.
 */
#include "physics/phys_nitrous_client.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "client/cl_debug.h"
#include "game/g_local.h"
#include "physics/phys_auto_activate.h"
#include "physics/phys_nitrous_driver.h"
#include "physics/phys_nitrous_vehicle.h"
#include "physics/phys_objects.h"
#include "physics/phys_debug_draw.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "sound/snd_core.h"
#include "universal/assertive.h"
#include "universal/com_quat.h"
#include "universal/com_vector.h"
#include "vehicle/vehicle_def.h"
#include "win32/win_critsect_scope.h"
#include "zk/physics/include/rbc_defs/rbc_wheel.h"

namespace {

// A snapshot this far off in time, either way, still delivers its driver input but corrects
// neither pose nor velocity.
constexpr float kIgnoredOffset = 0.8f;        // seconds
// Below this difference the body keeps its own velocity, so small disagreements don't disturb the
// simulation at each snapshot.
constexpr float kVelocityTolerance = 3.0f;    // in/s
constexpr float kAngularTolerance = 0.1f;
// Distance between the centres of mass from which the body is moved.
constexpr float kSnapDistance = 10.0f;
constexpr int kCorrectionDrawDuration = 100;
// Applied to a turn in radians, before the conversion to degrees.
constexpr float kMaxCorrectionAngle = 1000.0f;
constexpr float kInchesPerMph = 17.6f;

bool IsNaN3(const vec3_t v)
{
    return std::isnan(v[0]) || std::isnan(v[1]) || std::isnan(v[2]);
}

void InterpolatedPose(const NitrousVehicle *v, vec3_t origin, vec3_t angles)
{
    vec4_t quat;
    Phys_ObjGetInterpolatedState(v->m_phys_user_data, origin, quat);
    QuatToAngles(quat, angles);
}

void CurrentPose(const NitrousVehicle *v, vec3_t origin, vec3_t angles)
{
    vec3_t axis[3];
    Phys_ObjGetTransform(v->m_phys_user_data, origin, axis);
    AxisToAngles(axis, angles);
}

// The pose moved to (origin, angles); the visual error keeps the rendered vehicle where it was.
void MoveBodyKeepingView(NitrousVehicle *v, const vec3_t origin, const vec3_t angles)
{
    // The displacement is added to whatever is left of earlier corrections. A body moved from x =
    // 100 to x = 112 adds -12 to the error, so the next frame still shows it near 100.
    vec3_t oldOrigin, oldAngles, diff;
    CurrentPose(v, oldOrigin, oldAngles);
    Phys_ObjSetTransform(v->m_phys_user_data, origin, angles);
    // The new pose is read back instead of taken from the arguments, so both angle triples in the
    // difference come out of the same axis conversion.
    vec3_t newOrigin, newAngles;
    CurrentPose(v, newOrigin, newAngles);
    Vec3Sub(oldOrigin, newOrigin, diff);
    Vec3Add(v->m_smooth_origin, diff, v->m_smooth_origin);
    AnglesSubtract(oldAngles, newAngles, diff);
    Vec3Add(v->m_smooth_angles, diff, v->m_smooth_angles);
}

// The snapshot axis turned on by the angular velocity over the time offset.
void PredictAngles(const nitrous_snapshot_t &s, vec3_t angles)
{
    vec3_t axis[3];
    AnglesToAxis(s.angles, axis);
    vec3_t dir;
    // The length of the angular velocity is the rate in radians per second and its direction the
    // axis. At 2 rad/s and an offset of 0.1 s the turn is 0.2 rad, passed on as about 11.5
    // degrees. A zero rate has no axis, so the rotation is skipped.
    const float rate = Vec3NormalizeTo(s.angularVelocity, dir);
    const float turn = std::clamp(s.timeOffset * rate, -kMaxCorrectionAngle, kMaxCorrectionAngle);
    if (rate > 0.0f && turn != 0.0f) {
        // Each row is a body axis in world space, so turning all three about the same world
        // direction turns the whole body. The temporary keeps the input row intact while the
        // result is written.
        for (vec3_t &row : axis) {
            vec3_t turned;
            RotatePointAroundVector(turned, dir, row, RadToDeg(turn));
            Vec3Copy(turned, row);
        }
    }
    AxisToAngles(axis, angles);
}

// Kept for 100 frames of the debug lists, so that a correction stays readable.
void DrawCorrection(const vec3_t base, const vec3_t now, const vec3_t before)
{
    const vec4_t green = {0.0f, 1.0f, 0.0f, 1.0f};
    const vec4_t red = {1.0f, 0.0f, 0.0f, 1.0f};
    CL_AddDebugStar(base, green, kCorrectionDrawDuration);
    CL_AddDebugStar(now, green, kCorrectionDrawDuration);
    CL_AddDebugStar(before, red, kCorrectionDrawDuration);
    phys_debug_draw_line(base, now, green, kCorrectionDrawDuration, false);
    phys_debug_draw_line(now, before, red, kCorrectionDrawDuration, false);
}

// Local points of the body to the world.
void ToWorld(const vec3_t origin, const vec3_t axis[3], const vec3_t local, vec3_t out)
{
    for (int i = 0; i < 3; ++i)
        out[i] = origin[i] + local[0] * axis[0][i] + local[1] * axis[1][i] + local[2] * axis[2][i];
}

void DrawCircle(const vec3_t centre, float radius, const vec4_t color)
{
    constexpr int kSegments = 16;
    // The circle lies flat in world space at the height of its centre, however the vehicle is
    // tilted.
    for (int i = 0; i < kSegments; ++i) {
        const float a0 = static_cast<float>(i) * 2.0f * static_cast<float>(M_PI) / kSegments;
        const float a1 = static_cast<float>(i + 1) * 2.0f * static_cast<float>(M_PI) / kSegments;
        const vec3_t p0 = {centre[0] + std::cos(a0) * radius, centre[1] + std::sin(a0) * radius, centre[2]};
        const vec3_t p1 = {centre[0] + std::cos(a1) * radius, centre[1] + std::sin(a1) * radius, centre[2]};
        PhysDebug_Line(p0, p1, color);
    }
}

void DrawBodyBox(const NitrousVehicle *v, const vec3_t origin, const vec3_t axis[3])
{
    const vec4_t white = {1.0f, 1.0f, 1.0f, 1.0f};
    phys_vec3 mins, maxs;
    NitrousVehicle_BodyBox(v, &mins, &maxs);
    vec3_t corners[8];
    // The bits of the corner number choose the maximum on x, y and z: corner 5 (binary 101) has
    // the largest x, the smallest y and the largest z.
    for (int c = 0; c < 8; ++c) {
        const vec3_t local = {c & 1 ? maxs.x : mins.x, c & 2 ? maxs.y : mins.y, c & 4 ? maxs.z : mins.z};
        ToWorld(origin, axis, local, corners[c]);
    }
    for (int c = 0; c < 8; ++c) {
        // Corners that differ in one bit share an edge. Drawing just from the corner whose bit is
        // clear gives each of the 12 edges once.
        for (int bit : {1, 2, 4}) {
            if (!(c & bit))
                PhysDebug_Line(corners[c], corners[c | bit], white);
        }
    }
}

void DrawFrameAndDrive(const NitrousVehicle *v, const vec3_t origin, const vec3_t axis[3])
{
    const vec4_t colors[3] = {{1.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 1.0f}};
    for (int i = 0; i < 3; ++i) {
        vec3_t tip;
        Vec3Mad(origin, 20.0f, axis[i], tip);
        PhysDebug_Line(origin, tip, colors[i]);
    }
    const vec4_t yellow = {1.0f, 1.0f, 0.0f, 1.0f};
    const float steer = v->m_steer_angle;
    // The steering angle is in radians within the body's frame; a positive one swings the yellow
    // line toward axis[1].
    const vec3_t local = {std::cos(steer) * 40.0f, std::sin(steer) * 40.0f, 0.0f};
    vec3_t tip;
    ToWorld(origin, axis, local, tip);
    PhysDebug_Line(origin, tip, yellow);
    // The centre lies one radius along axis[1], so the circle passes through the vehicle's origin.
    // It is drawn on that side whichever way the wheels are turned.
    if (v->m_turn_radius_min > 0.0f) {
        vec3_t centre;
        Vec3Mad(origin, v->m_turn_radius_min, axis[1], centre);
        DrawCircle(centre, v->m_turn_radius_min, yellow);
    }
}

void DrawWheels(const NitrousVehicle *v, const vec3_t origin, const vec3_t axis[3], bool effects)
{
    const vec4_t mark = {1.0f, 0.5f, 0.0f, 1.0f};
    for (int i = 0; i < NITROUS_WHEEL_COUNT; ++i) {
        const rbc_wheel *w = v->m_wheel_constraint[i];
        if (!w)
            continue;
        const vec3_t hub = {w->m_hub.x, w->m_hub.y, w->m_hub.z};
        vec3_t at;
        ToWorld(origin, axis, hub, at);
        PhysDebug_Star(at, mark);
        // Sound states exist for the first NITROUS_WHEEL_SOUND_COUNT wheels only, so the index
        // must be checked before the array is read.
        if (!effects || i >= NITROUS_WHEEL_SOUND_COUNT)
            continue;
        const nitrous_wheel_sound_t &sound = v->m_wheel_sound[i];
        // Green is a wheel in neither special state and pale blue one in the air. A skid runs from
        // yellow to red with its intensity: 0.25 gives (1, 0.75, 0).
        vec4_t color = {0.0f, 1.0f, 0.0f, 1.0f};
        if (sound.state == NVEH_WHEEL_IN_AIR)
            Vec3Set(color, 0.5f, 0.5f, 1.0f);
        else if (sound.state == NVEH_WHEEL_SKIDDING)
            Vec3Set(color, 1.0f, 1.0f - sound.intensity, 0.0f);
        DrawCircle(at, w->m_radius, color);
    }
}

void DrawTexts(const NitrousVehicle *v, const vec3_t origin, const vec3_t axis[3], bool effects)
{
    const vec4_t white = {1.0f, 1.0f, 1.0f, 1.0f};
    vec3_t at;
    Vec3Copy(origin, at);
    at[2] += 50.0f;
    if (v->m_flags & NVEH_FLAG_DRIVER)
        Vec3Mad(at, 100.0f, axis[0], at);
    char text[128];
    // The same speed is printed twice, in miles per hour and in inches per second: 352 in/s reads
    // "20.0 352".
    std::snprintf(text, sizeof(text), "Speed %.1f %.0f", v->m_forward_vel / kInchesPerMph, v->m_forward_vel);
    PhysDebug_Text(at, white, 1.0f, text);
    at[2] -= 20.0f;
    std::snprintf(text, sizeof(text), "Gas %.2f Rpm %.2f", v->m_throttle, v->m_rpm);
    PhysDebug_Text(at, white, 1.0f, text);
    if (SND_BoatUsingLerpRpm()) {
        at[2] -= 20.0f;
        // The variable is looked up by name and may not exist, in which case the text shows 0.
        const dvar_t *rpm = Dvar_FindVar("snd_boat_current_rpm");
        std::snprintf(text, sizeof(text), "boat rpm %.2f", rpm ? Dvar_GetFloat(rpm) : 0.0f);
        PhysDebug_Text(at, white, 1.0f, text);
    }
    if (!effects)
        return;
    if (v->is_peeling_out())
        PhysDebug_Star(origin, white);
    float speeds[4] = {};
    for (int i = 0; i < 4; ++i) {
        // Spin times radius is the speed of the tread, which can be compared with the vehicle's
        // speed above. A missing wheel keeps its 0.
        if (const rbc_wheel *w = v->m_wheel_constraint[i])
            speeds[i] = w->m_spin_speed * w->m_radius;
    }
    at[2] -= 20.0f;
    std::snprintf(text, sizeof(text), "Wheel Speeds %.0f %.0f %.0f %.0f", speeds[0], speeds[1], speeds[2],
                  speeds[3]);
    PhysDebug_Text(at, white, 0.1f, text);
}

void DrawVehicle(const NitrousVehicle *v)
{
    vec3_t origin, axis[3];
    // This is the physics pose without the smoothing error, so during a correction the drawing may
    // stand apart from the rendered vehicle.
    Phys_ObjGetTransform(v->m_phys_user_data, origin, axis);
    const bool effects = Dvar_GetBool(phys_drawNitrousVehicleEffects);
    DrawFrameAndDrive(v, origin, axis);
    DrawBodyBox(v, origin, axis);
    DrawWheels(v, origin, axis, effects);
    DrawTexts(v, origin, axis, effects);
}

} // namespace

bool NitrousVehicle_GetRenderTransform(NitrousVehicle *v, vec3_t origin, vec3_t angles, int timeMs, bool raw)
{
    // Held to the end of the function, so the pose and the error added to it are read under the
    // same lock.
    CriticalSectionScope lock(CRITSECT_PHYSICS_JOB);
    if (!v->m_phys_user_data)
        return false;
    InterpolatedPose(v, origin, angles);
    // A raw request leaves the error and its clock untouched; the next smoothed call decays over
    // the whole time since the last smoothed one.
    if (raw)
        return true;
    // Decays once per new time, so further calls for the same frame get the same pose. After 16 ms
    // the position error loses 6.4 percent and the angle error 3.2 percent; a gap of 250 ms drops
    // the first entirely, one of 500 ms the second.
    if (timeMs > v->m_time_ms) {
        const float s = static_cast<float>(timeMs - v->m_time_ms) * 0.001f;
        vec3_t decay;
        Vec3Scale(v->m_smooth_origin, std::clamp(4.0f * s, 0.0f, 1.0f), decay);
        Vec3Sub(v->m_smooth_origin, decay, v->m_smooth_origin);
        Vec3Scale(v->m_smooth_angles, std::clamp(2.0f * s, 0.0f, 1.0f), decay);
        AnglesSubtract(v->m_smooth_angles, decay, v->m_smooth_angles);
        v->m_time_ms = timeMs;
    }
    Vec3Add(origin, v->m_smooth_origin, origin);
    Vec3Add(angles, v->m_smooth_angles, angles);
    ASSERT_MSG(!IsNaN3(origin), "(!IS_NAN((origin)[0]) && !IS_NAN((origin)[1]) && !IS_NAN((origin)[2]))");
    ASSERT_MSG(!IsNaN3(angles), "(!IS_NAN((angles)[0]) && !IS_NAN((angles)[1]) && !IS_NAN((angles)[2]))");
    return true;
}

void NitrousVehicle_CorrectFromSnapshot(NitrousVehicle *v, const nitrous_snapshot_t *s)
{
    if (!v->m_phys_user_data)
        return;
    // Comes before the time test, so that even an ignored snapshot updates steering and throttle.
    NitrousVehicle_ApplyNetworkedInput(v, s->steer, s->throttle);
    if (std::fabs(s->timeOffset) >= kIgnoredOffset)
        return;
    physObjId id = v->m_phys_user_data;
    // The correction works on centres of mass: the snapshot's under the snapshot axis, the
    // body's under its own, the new one under the predicted axis.
    vec3_t snapshotAxis[3];
    AnglesToAxis(s->angles, snapshotAxis);
    vec3_t base, target, before, vel, angVel, d;
    Phys_ObjGetCenterOfMassUnder(id, s->origin, snapshotAxis, base);
    // Moves the snapshot on to the client's time: 300 in/s with an offset of 0.1 s puts the target
    // 30 inches ahead.
    Vec3Mad(base, s->timeOffset, s->velocity, target);
    Phys_ObjGetCenterOfMass(id, before);
    Phys_ObjGetVelocity(id, vel, angVel);
    // The velocities are corrected independently of the distance test below, so a body that is in
    // place but drifting is still brought into line.
    Vec3Sub(vel, s->velocity, d);
    if (Vec3Length(d) >= kVelocityTolerance)
        Phys_ObjSetVelocity(id, s->velocity);
    Vec3Sub(angVel, s->angularVelocity, d);
    if (Vec3Length(d) >= kAngularTolerance)
        Phys_ObjSetAngularVelocity(id, s->angularVelocity);
    if (Vec3Distance(target, before) < kSnapDistance)
        return;
    // A moved body takes both velocities exactly, including a difference the tolerances above let
    // pass.
    Phys_ObjSetVelocity(id, s->velocity);
    Phys_ObjSetAngularVelocity(id, s->angularVelocity);
    // The object's origin that puts the centre of mass at the target under the predicted axis.
    const vec3_t zero = {};
    vec3_t angles, axis[3], lift, origin;
    PredictAngles(*s, angles);
    AnglesToAxis(angles, axis);
    // With the origin at zero the call yields just the rotated offset of the centre of mass. An
    // offset of (0, 0, 20) and a target of (100, 0, 50) give an origin of (100, 0, 30).
    Phys_ObjGetCenterOfMassUnder(id, zero, axis, lift);
    Vec3Sub(target, lift, origin);
    MoveBodyKeepingView(v, origin, angles);
    // The step sweeps from the snapshot's own pose, without the time offset's extrapolation.
    Phys_ObjSetLastPosition(id, s->origin, snapshotAxis);
    if (Dvar_GetBool(phys_drawNitrousVehicle))
        DrawCorrection(base, target, before);
}

void NitrousVehicle_ApplyLocalPrediction(NitrousVehicle *v, const user_cmd_t *cmd, const vec3_t viewAngles,
                                         const nitrous_prediction_t *predicted)
{
    // The command is stored for each call; the body is moved only when a prediction is given and
    // asks for a reset. The call takes and releases its own lock before the one below is entered.
    NitrousVehicle_ApplyClientCommand(v, cmd, viewAngles);
    if (!predicted || !predicted->reset || !v->m_phys_user_data)
        return;
    CriticalSectionScope lock(CRITSECT_PHYSICS);
    vec3_t before, beforeAngles;
    // Read before the move, since the debug star for the old position needs it.
    CurrentPose(v, before, beforeAngles);
    MoveBodyKeepingView(v, predicted->origin, predicted->angles);
    Phys_ObjSetVelocity(v->m_phys_user_data, predicted->velocity);
    Phys_ObjSetAngularVelocity(v->m_phys_user_data, predicted->angularVelocity);
    if (Dvar_GetBool(phys_drawNitrousVehicle)) {
        const vec4_t blue = {0.0f, 0.0f, 1.0f, 1.0f};
        PhysDebug_Star(before, blue);
        PhysDebug_Star(predicted->origin, blue);
    }
}

bool NitrousVehicle_IsActive(const NitrousVehicle *v)
{
    // A paused vehicle counts as inactive even if it still has a physics object. Null is allowed.
    return v && !v->is_physics_paused() && v->m_phys_user_data;
}

bool NitrousVehicle_IsLocallySimulated(const NitrousVehicle *v)
{
    return v && v->m_ent != nullptr;
}

void NitrousVehicle_Launch(int kind, NitrousVehicle *v, const vec3_t point, const vec3_t force, bool absolute)
{
    (void)absolute; // both forms arrive as world points
    if (kind != 0 || !v)
        return;
    // Waking comes before the test for a body, so that the test sees the state unpause() leaves
    // behind.
    if (v->is_physics_paused())
        v->unpause();
    if (!v->m_phys_user_data)
        return;
    Phys_ObjAddForce(v->m_phys_user_data, point, force, false);
}

void NitrousVehicle_DrawDebugAll()
{
    const bool all = Dvar_GetBool(phys_drawNitrousVehicle);
    for (NitrousVehicle *v = NitrousVehicle::first(); v; v = NitrousVehicle::next(v)) {
        // A vehicle without a physics object has to be skipped here, because the drawing reads its
        // transform without checking.
        if ((all || (v->m_flags & NVEH_FLAG_DEBUG_DRAW)) && v->m_phys_user_data)
            DrawVehicle(v);
    }
}
