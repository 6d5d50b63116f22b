/*
 * Flies a player-driven helicopter for one server frame. The driver's command becomes stick axes
 * of about -1..1, the axes become body-space accelerations within the current speed limits, and
 * those drive both the tilt of the hull and the velocity handed to the shared vehicle movement
 * code. State between frames lives in the vehicle's phys, flight and jitter records, so the steps
 * depend on order: accelerations are worked out from the old velocities, attitude comes before the
 * move, and body velocity is stored after it. The dvars read throughout are registered here too,
 * which has to happen before a helicopter is updated.
 */
#include "game/g_heli_flight.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "bgame/bg_vehicle_defs.h"
#include "clientscript/scr_vm_native.h"
#include "game/g_debug_draw.h"
#include "game/g_dobj.h"
#include "game/g_dvar_rows.h"
#include "game/g_local.h"
#include "game/g_plane_flight.h"
#include "game/g_player_link.h"
#include "game/g_scr_const.h"
#include "game/g_spawn.h"
#include "game/g_utils.h"
#include "game/g_vehicle_air.h"
#include "game/g_vehicle_defs.h"
#include "game/g_vehicle_drive.h"
#include "game/g_vehicle_seats.h"
#include "qcommon/cm_tracequery.h"
#include "qcommon/com_graph_float.h"
#include "qcommon/dvar_table.h"
#include "server/sv_world.h"
#include "universal/com_vector.h"
#include "vehicle/vehicle_def.h"
#include "vehicle/vehicle_record.h"

using namespace dvar_rows;

// Each pointer from here to the last vehPlane one is named by a row of s_heliDvarRows, and
// g_vehicleDebug is set separately in HELI_RegisterDvars. A new dvar needs both its pointer and
// its row, or the pointer stays null.
const dvar_t *vehHelicopterHoverSpeedThreshold;
const dvar_t *vehHelicopterRightStickDeadzone;
const dvar_t *vehHelicopterStrafeDeadzone;
const dvar_t *vehHelicopterScaleMovement;
const dvar_t *vehHelicopterYawAltitudeControls;
const dvar_t *vehHelicopterSoftCollisions;
const dvar_t *vehHelicopterInvertUpDown;
const dvar_t *vehHelicopterYawOnLeftStick;
const dvar_t *vehHelicopterTiltFromViewangles;
const dvar_t *vehHelicopterPathTransitionTime;
const dvar_t *vehHelicopterFreeLook;
const dvar_t *vehHelicopterDefaultPitch;
const dvar_t *vehHelicopterRotDecel;
const dvar_t *vehHelicopterMinHeightLockOffset;
const dvar_t *vehHelicopterMaxHeightLockOffset;
const dvar_t *vehHelicopterLookaheadTime;
const dvar_t *vehHelicopterboundsOn;
const dvar_t *vehHelicopterboundMapUpperLeftX;
const dvar_t *vehHelicopterboundMapUpperLeftY;
const dvar_t *vehHelicopterboundMapLowerRightX;
const dvar_t *vehHelicopterboundMapLowerRightY;
const dvar_t *vehHelicopterboundMapHeight;
const dvar_t *vehPlaneAssistedFlying;
const dvar_t *vehPlaneConventionalFlight;
const dvar_t *vehPlaneSpeedControl;
const dvar_t *vehPlanePlayerAvoidance;
const dvar_t *vehPlaneTurnAssistDecayRate;
const dvar_t *g_vehicleDebug;

namespace {

// The position in this list is the dvar's value, so the default of 2 selects bumpers for altitude
// and the thumbstick for yaw. The order must agree with the scheme values compared in
// HELI_UpAndYawBytes, and the null entry ends the list.
const char *s_yawAltitudeControlNames[] = {
    "Altitude and yaw are both controlled by the thumbstick",
    "Altitude: thumbstick         Yaw: bumper buttons",
    "Altitude: bumper buttons     Yaw: thumbstick",
    nullptr,
};

// clang-format off
const EngineDvarRow s_heliDvarRows[] = {
    {"vehHelicopterHoverSpeedThreshold", DVAR_TYPE_FLOAT, Float(400.0f), FloatRange(0.01f, FLT_MAX), 0x80, "The speed below which the player helicopter begins to jitter the tilt, for hovering", &vehHelicopterHoverSpeedThreshold},
    {"vehHelicopterRightStickDeadzone", DVAR_TYPE_FLOAT, Float(0.3f), FloatRange(0.01f, 1.0f), 0x80, "Dead-zone for the axes of the right thumbstick.  This helps to better control the two axes separately.", &vehHelicopterRightStickDeadzone},
    {"vehHelicopterStrafeDeadzone", DVAR_TYPE_FLOAT, Float(0.3f), FloatRange(0.01f, 1.0f), 0x80, "Dead-zone so that you can fly straight forward easily without accidentally strafing (and thus rolling).", &vehHelicopterStrafeDeadzone},
    {"vehHelicopterScaleMovement", DVAR_TYPE_BOOL, Bool(true), NO_DOMAIN, 0x80, "Scales down the smaller of the left stick axes.", &vehHelicopterScaleMovement},
    {"vehHelicopterYawAltitudeControls", DVAR_TYPE_ENUM, Int(2), Enum(s_yawAltitudeControlNames), 0, "Determines how to control yaw and altitude", &vehHelicopterYawAltitudeControls},
    {"vehHelicopterSoftCollisions", DVAR_TYPE_BOOL, Bool(false), NO_DOMAIN, 0x80, "Player helicopters have soft collisions (slow down before they collide).", &vehHelicopterSoftCollisions},
    {"vehHelicopterInvertUpDown", DVAR_TYPE_BOOL, Bool(false), NO_DOMAIN, 0x80, "Invert the altitude control on the player helicopter.", &vehHelicopterInvertUpDown},
    {"vehHelicopterYawOnLeftStick", DVAR_TYPE_FLOAT, Float(5.0f), FloatRange(0.0f, FLT_MAX), 0x80, "The yaw speed created by the left stick when pushing the stick diagonally (e.g., moving forward and strafing slightly).", &vehHelicopterYawOnLeftStick},
    {"vehHelicopterTiltFromViewangles", DVAR_TYPE_FLOAT, Float(3.0f), FloatRange(0.1f, 20.0f), 0x1000, "The amount of tilt caused by the current velocity", &vehHelicopterTiltFromViewangles},
    {"vehHelicopterPathTransitionTime", DVAR_TYPE_FLOAT, Float(1.3f), FloatRange(0.1f, 10.0f), 0x80, "How quickly the helicopter transitions from driving path to locked path.", &vehHelicopterPathTransitionTime},
    {"vehHelicopterFreeLook", DVAR_TYPE_BOOL, Bool(false), NO_DOMAIN, 0x80, "Allow free look with left trigger.", &vehHelicopterFreeLook},
    {"vehHelicopterDefaultPitch", DVAR_TYPE_FLOAT, Float(0.0f), FloatRange(-50.0f, 50.0f), 0x5000, "Set the default pitch of the helicopter.", &vehHelicopterDefaultPitch},
    {"vehHelicopterRotDecel", DVAR_TYPE_FLOAT, Float(1.3f), FloatRange(0.0f, 50.0f), 0x4000, "Set the rotational deceleration or dampening for the helicopter.", &vehHelicopterRotDecel},
    {"vehHelicopterMinHeightLockOffset", DVAR_TYPE_FLOAT, Float(0.0f), FloatRange(-20000.0f, 0.0f), 0x4000, "The maximum the helicopter can move below the height mesh.", &vehHelicopterMinHeightLockOffset},
    {"vehHelicopterMaxHeightLockOffset", DVAR_TYPE_FLOAT, Float(2000.0f), FloatRange(0.0f, 20000.0f), 0x4000, "The maximum the helicopter can move above the height mesh.", &vehHelicopterMaxHeightLockOffset},
    {"vehHelicopterLookaheadTime", DVAR_TYPE_FLOAT, Float(1.0f), FloatRange(0.01f, FLT_MAX), 0x80, "How far ahead (in seconds) the player helicopter looks ahead, to avoid hard collisions.  (Like driving down the highway, you should keep 2 seconds distance between you and the vehicle in front of you)", &vehHelicopterLookaheadTime},
    {"vehHelicopterboundsOn", DVAR_TYPE_BOOL, Bool(false), NO_DOMAIN, 0x80, "Heli bounds on/off.", &vehHelicopterboundsOn},
    {"vehHelicopterboundMapUpperLeftX", DVAR_TYPE_FLOAT, Float(-1000.0f), FloatRange(-FLT_MAX, FLT_MAX), 0x80, "Helicopter Bounding box.", &vehHelicopterboundMapUpperLeftX},
    {"vehHelicopterboundMapUpperLeftY", DVAR_TYPE_FLOAT, Float(-1000.0f), FloatRange(-FLT_MAX, FLT_MAX), 0x80, "Helicopter Bounding box.", &vehHelicopterboundMapUpperLeftY},
    {"vehHelicopterboundMapLowerRightX", DVAR_TYPE_FLOAT, Float(1000.0f), FloatRange(-FLT_MAX, FLT_MAX), 0x80, "Helicopter Bounding box.", &vehHelicopterboundMapLowerRightX},
    {"vehHelicopterboundMapLowerRightY", DVAR_TYPE_FLOAT, Float(1000.0f), FloatRange(-FLT_MAX, FLT_MAX), 0x80, "Helicopter Bounding box.", &vehHelicopterboundMapLowerRightY},
    {"vehHelicopterboundMapHeight", DVAR_TYPE_FLOAT, Float(500.0f), FloatRange(-FLT_MAX, FLT_MAX), 0x80, "Helicopter Bounding height.", &vehHelicopterboundMapHeight},
    {"vehPlaneAssistedFlying", DVAR_TYPE_INT, Int(0), IntRange(0, 1), 0x4000, "This is set when the plane is using assisted flying.", &vehPlaneAssistedFlying},
    {"vehPlaneConventionalFlight", DVAR_TYPE_BOOL, Bool(false), NO_DOMAIN, 0x5000, "Setting this will make the plane fly ctol only. Default is ctol/vtol combo.", &vehPlaneConventionalFlight},
    {"vehPlaneSpeedControl", DVAR_TYPE_BOOL, Bool(false), NO_DOMAIN, 0x5000, "Setting this will give the player speed control.", &vehPlaneSpeedControl},
    {"vehPlanePlayerAvoidance", DVAR_TYPE_BOOL, Bool(true), NO_DOMAIN, 0x5000, "Enable/Disable player building avoidance.", &vehPlanePlayerAvoidance},
    {"vehPlaneTurnAssistDecayRate", DVAR_TYPE_FLOAT, Float(0.85f), FloatRange(0.0f, 0.99f), 0x5000, "The rate at which the yaw and pitch input from the mouse are kept between frames. Used when the flying assisted.", &vehPlaneTurnAssistDecayRate},
};
// clang-format on

enum : uint32_t {
    // Tested in the entity's vehicleState flags; while it is set the height mesh, where one is
    // found, replaces the driver's altitude axis.
    VEH_STATE_HEIGHT_LOCK = 0x2,
    BUTTON_FREE_LOOK = 0x100000,
    // The bumper bits belong to cmd->buttons[1], while the free-look bit above belongs to
    // cmd->buttons[0]. The same bumpers serve as altitude or yaw input and as the control of the
    // height-lock offset.
    BUTTON2_BUMPER_UP = 0x8000000,
    BUTTON2_BUMPER_DOWN = 0x4000000,
    // Two bits in one mask: either of them being set in pm_flags blocks the input.
    PMF_INPUT_BLOCKED = 0xC00,
    OTHERFLAG_INPUT_BLOCKED = 0x400,
};

// Length of one step in seconds. The factor 20 used further down is its reciprocal, and the 50 in
// the jitter code is the same step in milliseconds, so all three must change together.
constexpr float kFrame = 0.05f;
// Added once per update, so a bumper held for 20 updates of 0.05 s moves the offset by 1000 units.
constexpr float kHeightLockStep = 50.0f;
constexpr float kFaceCameraYawGain = 12.0f;
constexpr float kFaceCameraStickShare = 10.0f;
constexpr float kFaceCameraYawLimit = 80.0f;
constexpr float kHeightMeshFullDistance = 50.0f;
constexpr float kViewPitchBlend = 0.65f;

// Lets a definition or limit of 0 switch its term off instead of putting an infinity or NaN into
// the angles.
float SafeRatio(float num, float den)
{
    return den != 0.0f ? num / den : 0.0f;
}

// Full deflection of 127 maps to exactly 1; a byte of -128 would land slightly beyond -1.
float StickAxis(int byte)
{
    return static_cast<float>(byte) / 127.0f;
}

// The yaw-only forward and right axes.
void YawAxes(float yaw, vec3_t forward, vec3_t right)
{
    // Pitch and roll are left at zero so that both axes stay horizontal and of unit length however
    // far the hull leans. The tilt projection and the thrust direction rely on that.
    const vec3_t angles = {0.0f, yaw, 0.0f};
    AnglesToVectors(angles, forward, right, nullptr);
}

// Speed and acceleration limits of the control model.
struct FlightLimits {
    // The horizontal pair serves forward and side alike. The tilt code also divides by it, so a
    // lowered limit makes the same velocity count as a larger share of full tilt.
    float maxH;
    float accelH;
    float maxV;
    float accelV;
};

// A running jolt overrides every axis with its speed cap and rate; then the script's goal speed,
// else its speed cap, limits the horizontal axes.
FlightLimits LimitsOf(const scr_vehicle_t *veh, const VehicleDef *def)
{
    const vehicle_jolt_t &jolt = veh->jolt;
    // Both the remaining time and the cap must be positive; a jolt with a cap of 0 leaves the
    // normal limits in force.
    if (jolt.joltTimeLeft > 0.0f && jolt.joltSpeedCap > 0.0f)
        return {jolt.joltSpeedCap, jolt.joltDecel, jolt.joltSpeedCap, jolt.joltDecel};
    FlightLimits l = {def->maxSpeed, def->accel, def->maxSpeedVertical, def->accelVertical};
    // The goal speed brings its own acceleration, and the vertical limits stay those of the
    // definition.
    if (veh->speedMode == 1) {
        l.maxH = veh->manualSpeed;
        l.accelH = veh->manualAccel;
    } else if (veh->maxSpeedOverride > 0.0f) {
        // The acceleration is kept while the maximum changes, which alters the approach rate
        // derived from the two. With accel 200 and maximum 1000 the ratio is 0.2; an override of
        // 500 makes it 0.4.
        l.maxH = veh->maxSpeedOverride;
    }
    return l;
}

// acceleration / maximum, 1 when the maximum is 0.
float AccelRatio(float accel, float max)
{
    return max != 0.0f ? accel / max : 1.0f;
}

// The graph is read at the magnitude and the sign put back afterwards, so one curve over positive
// inputs serves left and right symmetrically.
float SignedLookup(const VehicleGraph &graph, float x)
{
    const float v = GraphFloat_GetValue(graph.graph, std::fabs(x));
    return x < 0.0f ? -v : v;
}

// The yaw stick (in stick units) that turns the helicopter toward the driver's view.
float FaceCameraYaw(const game_entity_t *ent, const player_state_t *ps, int yawByte)
{
    const VehicleDef *def = G_VehicleDefOf(ent);
    const vehicle_physic_t &phys = ent->vehicle->phys;
    const float rate = Dvar_GetFloat(vehHelicopterAlwaysFaceCameraRate);
    // Normalizing picks the shorter way round: a view at 170 and a hull at -170 differ by -20
    // degrees, not 340.
    const float diff = AngleNormalize180(ps->viewangles[1] - phys.angles[1]);
    // With a steering graph the yaw follows the curve and the stick adds a small share. Without
    // one, the turn is proportional to the angle and damped by the current yaw rate, and yawByte
    // is not used.
    if (def->steerGraph.graph) {
        // The view offset is measured against the left turret span, capped at 60 degrees. With a
        // span of 90 and a rate of 1, a view 30 degrees off gives 30 / 60 = 0.5 as the graph
        // input.
        const float span = std::min(def->turretHorizSpanLeft, 60.0f);
        const float x = span > 0.0f ? std::clamp(diff / span * rate, -1.0f, 1.0f) : 0.0f;
        const float steered = std::clamp(SignedLookup(def->steerGraph, x) * 128.0f, -kFaceCameraYawLimit,
                                         kFaceCameraYawLimit);
        // The stick is added after the clamp to 80, so a full stick of 127 contributes about 9.9
        // units and the total can reach about 90 of 127.
        return steered + static_cast<float>(yawByte) / 128.0f * kFaceCameraStickShare;
    }
    // The damping term eases the turn as the hull gains yaw speed. With a rate of 1, a view 10
    // degrees off and a hull already turning at 0.5 towards it, the result is 10 - 0.5 * 12 = 4
    // stick units.
    const float turn = std::clamp(diff * rate - phys.rotVel[1] * kFaceCameraYawGain, -180.0f, 180.0f);
    return std::clamp(turn, -127.0f, 127.0f);
}

// The driver's input for this frame; false when there is no input to read.
bool ReadDriverInput(game_entity_t *ent, game_entity_t *driver, heli_axes_t *axes)
{
    game_client_t *client = driver->client;
    const player_state_t *ps = &client->ps;
    const user_cmd_t *cmd = &client->sess.cmd;
    const bool faceCamera = Dvar_GetBool(vehHelicopterAlwaysFaceCamera);
    // Returning false does not mean the axes are empty: yaw may have been set here. The caller
    // uses the result to decide whether the command may be read for the bumpers, and the other
    // axes keep the zeros it passed in.
    if ((ps->pm_flags & PMF_INPUT_BLOCKED) || (ps->otherFlags & OTHERFLAG_INPUT_BLOCKED)) {
        // His sticks are ignored, but the helicopter still turns toward where he looks.
        if (faceCamera)
            axes->yaw = FaceCameraYaw(ent, ps, 0) / 127.0f;
        return false;
    }
    // During free look the right stick moves the view, so up and yaw are passed as 0 and the turn
    // towards the camera is skipped as well; the left stick still flies the helicopter.
    if ((cmd->buttons[0] & BUTTON_FREE_LOOK) && Dvar_GetBool(vehHelicopterFreeLook)) {
        *axes = HELI_ConditionSticks(cmd->forwardmove, cmd->rightmove, 0, 0);
        HELI_ClampViewToTurretSpans(driver, ent);
        return true;
    }
    int up = 0;
    int yaw = 0;
    HELI_UpAndYawBytes(cmd, Dvar_GetInt(vehHelicopterYawAltitudeControls), &up, &yaw);
    if (Dvar_GetBool(vehHelicopterInvertUpDown))
        up = -up;
    *axes = HELI_ConditionSticks(cmd->forwardmove, cmd->rightmove, up, yaw);
    // This replaces the yaw that HELI_ConditionSticks produced, so it has to come after it; the
    // raw stick byte goes in again as the small extra share.
    if (faceCamera)
        axes->yaw = FaceCameraYaw(ent, ps, cmd->yawmove) / 127.0f;
    return true;
}

// The bumpers move the height-lock offset within its limits; each limit reached sends its notify.
void UpdateHeightLockOffset(game_entity_t *ent, const user_cmd_t *cmd)
{
    scr_vehicle_t *veh = ent->vehicle;
    const float minOffset = Dvar_GetFloat(vehHelicopterMinHeightLockOffset);
    const float maxOffset = Dvar_GetFloat(vehHelicopterMaxHeightLockOffset);
    const float before = veh->heliHeightLockOffset;
    float offset = before;
    // The command may be null, when there is no driver or his input is blocked; the offset then
    // stays put but is still clamped, so changed limit dvars take effect. Holding both bumpers
    // cancels out.
    if (cmd && (cmd->buttons[1] & BUTTON2_BUMPER_UP))
        offset += kHeightLockStep;
    if (cmd && (cmd->buttons[1] & BUTTON2_BUMPER_DOWN))
        offset -= kHeightLockStep;
    // The dvar domains keep the minimum at or below 0 and the maximum at or above 0, which gives
    // clamp the ordered bounds it requires.
    offset = std::clamp(offset, minOffset, maxOffset);
    veh->heliHeightLockOffset = offset;
    // Comparing with the old offset makes the notify fire on arrival and not again while the
    // bumper stays held. With a maximum of 2000, a step from 1980 is cut to 2000 and notifies; the
    // next frame starts at 2000 and does not.
    if (offset <= minOffset && before > minOffset)
        GScr_Notify(ent, scr_const.veh_heightmesh_min, 0);
    if (offset >= maxOffset && before < maxOffset)
        GScr_Notify(ent, scr_const.veh_heightmesh_max, 0);
}

// The up axis that keeps the helicopter on the height mesh; the given one when there is none.
float HeightMeshUpAxis(game_entity_t *ent, float upAxis)
{
    scr_vehicle_t *veh = ent->vehicle;
    vehicle_physic_t *phys = &veh->phys;
    const bool quad = G_VehicleDefOf(ent)->vehHelicopterQuadRotor != 0;
    vec3_t point;
    // A quad rotor is measured at its origin, now. Other helicopters are measured at the bottom of
    // their bounds where the present velocity would take them in one second, so they react to the
    // mesh before reaching it.
    if (quad)
        Vec3Copy(phys->origin, point);
    else
        Vec3Add(phys->origin, phys->vel, point);
    if (!quad)
        point[2] += phys->mins[2];
    // Subtracting the offset moves the height being held: with an offset of 200 the measured point
    // settles around 200 units above the mesh.
    point[2] -= veh->heliHeightLockOffset;
    float height = 0.0f;
    if (!CM_FindHeightLockHeight(point, &height))
        return upAxis;
    // Written when a mesh is found and left alone otherwise, so it keeps the last height after the
    // helicopter leaves the mesh.
    phys->groundHeight = height;
    const float d = point[2] - height;
    const float ad = std::fabs(d);
    // Small errors give no correction, which prevents constant bobbing about the target. At 10
    // units off, a quad rotor gets 10 / 50 = 0.2 while other helicopters get 0.
    const float deadBand = quad ? 5.0f : 15.0f;
    float strength = ad / kHeightMeshFullDistance;
    if (ad >= kHeightMeshFullDistance)
        strength = 1.0f;
    else if (ad < deadBand)
        strength = 0.0f;
    // Below the target the result pushes up, above it down. Moving away from the target faster
    // than 4 units per second gets the full axis, even inside the dead band, so a drift is stopped
    // before it grows.
    if (d < 0.0f)
        return phys->vel[2] < -4.0f ? 1.0f : strength;
    return phys->vel[2] > 4.0f ? -1.0f : -strength;
}

// One horizontal body axis: the change toward the wanted velocity as an acceleration.
struct AxisApproach {
    // Current and target are velocities along one axis, and rate is the responsiveness handed to
    // ProportionalApproach, not an acceleration in units.
    float current;
    float target;
    float rate;
};

// The approach yields the velocity one frame later, and multiplying the change by 20 (1 / 0.05)
// restates it as an acceleration. Going from 100 to 110 in a frame gives 200, which the caller's
// multiplication by kFrame turns back into 10.
float ApproachAccel(const AxisApproach &a)
{
    return (ProportionalApproach(a.target, a.current, a.rate, kFrame) - a.current) * 20.0f;
}

// Forward and right accelerations toward the wanted horizontal velocity.
void HorizontalAccel(const heli_axes_t &axes, const vec2_t vel, const FlightLimits &l, const VehicleDef *def,
                     vec2_t accel)
{
    // Acceleration over maximum speed sets how briskly velocities approach their target, and the
    // definition's deceleration values scale that figure for braking.
    const float ratio = AccelRatio(l.accelH, l.maxH);
    const float decel[2] = {def->vehHelicopterDecelerationFwd * ratio, def->vehHelicopterDecelerationSide * ratio};
    const vec2_t wanted = {axes.forward * l.maxH, axes.side * l.maxH};
    const float wantedSpeed = std::sqrt(wanted[0] * wanted[0] + wanted[1] * wanted[1]);
    // Below 1 unit per second the wanted direction is meaningless and the division below could be
    // by zero, so each axis simply brakes towards 0 at its own rate.
    if (wantedSpeed < 1.0f) {
        for (int i = 0; i < 2; ++i)
            accel[i] = ApproachAccel({vel[i], 0.0f, decel[i]});
    } else {
        const vec2_t u = {wanted[0] / wantedSpeed, wanted[1] / wantedSpeed};
        // The velocity is split into a part along the wanted direction and a sideways remainder.
        // With velocity (30, 40) and wanted (100, 0), the along part is 30 and is driven to 100,
        // while the remaining 40 is braked to 0. Steering therefore kills the old drift instead of
        // keeping it.
        const float along = vel[0] * u[0] + vel[1] * u[1];
        // Flying against the wanted direction makes the along part negative, which also counts as
        // speeding up and uses the plain ratio rather than the braking rate.
        const bool speedingUp = wantedSpeed > along;
        for (int i = 0; i < 2; ++i) {
            const float across = vel[i] - u[i] * along;
            accel[i] = ApproachAccel({across, 0.0f, decel[i]}) +
                       ApproachAccel({u[i] * along, u[i] * wantedSpeed, speedingUp ? ratio : decel[i]});
        }
    }
    // Each axis is limited separately, so a diagonal acceleration can exceed accelH, up to about
    // 1.41 times it. Taking the absolute value keeps the clamp bounds in order if the limit is
    // negative.
    for (int i = 0; i < 2; ++i)
        accel[i] = std::clamp(accel[i], -std::fabs(l.accelH), std::fabs(l.accelH));
}

// Same scheme as the horizontal axes, for one axis and with its own limits.
float VerticalAccel(float upAxis, float vel, const FlightLimits &l, const VehicleDef *def)
{
    const float ratio = AccelRatio(l.accelV, l.maxV);
    const float wanted = upAxis * l.maxV;
    // Slowing means moving faster than wanted in the present direction, a wish to reverse
    // included. Climbing at 300 with 100 or -100 wanted brakes; climbing at 100 with 300 wanted
    // does not.
    const bool slowing = (vel > 0.0f && vel > wanted) || (vel < 0.0f && vel < wanted);
    const float rate = slowing ? def->vehHelicopterDecelerationUp * ratio : ratio;
    return std::clamp(ApproachAccel({vel, wanted, rate}), -std::fabs(l.accelV), std::fabs(l.accelV));
}

// Produces a yaw acceleration; UpdateAttitude integrates it into the yaw rate and then the angle.
float YawAccel(const heli_axes_t &axes, float yawVel, const VehicleDef *def)
{
    const float rotRate = std::fabs(def->rotRate);
    // Strafing while flying forward also turns the hull. With the dvar at 5, forward 0.5 and side
    // 0.5 add -1.25 to the wanted rate, and the sign flips when backing up. Either axis at 0 gives
    // no such turn.
    const float wanted = std::clamp(def->rotRate * axes.yaw -
                                        Dvar_GetFloat(vehHelicopterYawOnLeftStick) * axes.forward * axes.side,
                                    -rotRate, rotRate);
    // With a rotRate of 0 this is 0 and so are the clamp bounds above, so no division takes place.
    const float rate = SafeRatio(def->rotAccel, def->rotRate);
    return std::clamp(ApproachAccel({yawVel, wanted, rate}), -std::fabs(def->rotAccel), std::fabs(def->rotAccel));
}

// Acceleration and deceleration tilt terms: the part of a body acceleration that speeds the
// axis up, and the part that slows it down.
void SplitAccel(float accel, float vel, float *speeding, float *slowing)
{
    *speeding = accel * vel >= 0.0f ? accel : 0.0f;
    *slowing = accel * vel < 0.0f ? accel : 0.0f;
}

// Weights from the vehicle definition for the four causes of tilt; pitch and roll each fill their
// own set.
struct TiltCoefficients {
    float velocity;
    float controller;
    float acceleration;
    float deceleration;
};

// Each input is first divided by its limit, so the weights apply to fractions: a velocity of 600
// with a limit of 1200 and a weight of 0.4 adds 0.2. The sum is not limited here; the caller
// clamps it. An acceleration at zero velocity counts as speeding up.
float TiltTarget(const TiltCoefficients &c, float vel, float wanted, float accel, const FlightLimits &l)
{
    float speeding = 0.0f;
    float slowing = 0.0f;
    SplitAccel(accel, vel, &speeding, &slowing);
    return SafeRatio(vel, l.maxH) * c.velocity + SafeRatio(wanted, l.maxH) * c.controller +
           SafeRatio(speeding, l.accelH) * c.acceleration + SafeRatio(slowing, l.accelH) * c.deceleration;
}

// Pitch and roll tilt targets (forward, right) in -1..1.
void TiltTargets(const game_entity_t *ent, const game_entity_t *driver, const heli_axes_t &axes,
                 const vec3_t bodyVel, const vec3_t bodyAccel, const FlightLimits &l, vec2_t target)
{
    const VehicleDef *def = G_VehicleDefOf(ent);
    const float yawVel = ent->vehicle->phys.rotVel[1];
    float pitch = TiltTarget({def->tiltFromVelocityPitch, def->vehHelicopterTiltFromControllerAxes,
                              def->tiltFromAccelerationPitch, def->tiltFromDecelerationPitch},
                             bodyVel[0], axes.forward * l.maxH, bodyAccel[0], l);
    // Clamped before the view is mixed in, so that a large motion tilt cannot outweigh the view's
    // fixed share.
    pitch = std::clamp(pitch, -1.0f, 1.0f);
    if (driver && driver->client) {
        // At the dvar's default of 3, a view pitched 30 degrees past the offset already gives 30 *
        // 3 / 90 = 1, full tilt.
        const float view = AngleNormalize180(driver->client->ps.viewangles[0] - def->viewPitchOffset) *
                           Dvar_GetFloat(vehHelicopterTiltFromViewangles) / 90.0f;
        // The view takes 65 percent and motion the rest: a motion pitch of 0.2 with a view term of
        // 1 gives 0.2 + 0.8 * 0.65 = 0.72. With no driver the motion pitch stands alone.
        pitch += (view - pitch) * kViewPitchBlend;
    }
    float roll = TiltTarget({def->tiltFromVelocityRoll, def->vehHelicopterTiltFromControllerAxes,
                             def->tiltFromAccelerationRoll, def->tiltFromDecelerationRoll},
                            bodyVel[1], axes.side * l.maxH, bodyAccel[1], l);
    // Banks into turns during forward flight. The share grows with forward speed up to 1, reached
    // when the speed fraction equals the VelAtMaxTilt value; a value of 0 there turns the banking
    // off through SafeRatio.
    if (bodyVel[0] > 0.0f && yawVel != 0.0f) {
        const float share = std::min(1.0f, SafeRatio(SafeRatio(bodyVel[0], l.maxH),
                                                     def->vehHelicopterTiltFromFwdAndYaw_VelAtMaxTilt));
        roll -= SafeRatio(yawVel, def->rotRate) * def->vehHelicopterTiltFromFwdAndYaw * share;
    }
    target[0] = std::clamp(pitch, -1.0f, 1.0f);
    target[1] = std::clamp(roll, -1.0f, 1.0f);
}

// The tilt follows its targets with momentum; the result is the body's pitch and roll.
void AdvanceTilt(scr_vehicle_t *veh, const VehicleDef *def, float yaw, const vec2_t target, float *pitch,
                 float *roll)
{
    vehicle_flight_t &f = veh->flight;
    vec3_t fwd, right;
    YawAxes(yaw, fwd, right);
    const float speed[2] = {def->tiltSpeedPitch, def->tiltSpeedRoll};
    const float momentum = def->vehHelicopterTiltMomentum;
    // Tilt and its velocity are stored along world axes and projected onto the heading each frame,
    // so yawing does not drag the lean round. A stored tilt of (0.5, 0) is pure pitch at yaw 0 and
    // pure roll at yaw 90.
    const float oldVel[2] = {f.tiltVel[0] * fwd[0] + f.tiltVel[1] * fwd[1],
                             f.tiltVel[0] * right[0] + f.tiltVel[1] * right[1]};
    float newVel[2];
    for (int i = 0; i < 2; ++i) {
        const float goal = speed[i] * target[i];
        // Momentum acts as a time constant: at 0.5 the velocity closes a tenth of the gap to its
        // goal per frame. Zero or less jumps straight to the goal, which also avoids the division.
        newVel[i] = momentum > 0.0f ? oldVel[i] + (goal - oldVel[i]) / momentum * kFrame : goal;
    }
    for (int i = 0; i < 2; ++i) {
        f.tiltVel[i] = fwd[i] * newVel[0] + right[i] * newVel[1];
        // Integrates with the mean of the old and new velocity, so oldVel has to be taken before
        // tiltVel is overwritten.
        f.tilt[i] += (fwd[i] * (oldVel[0] + newVel[0]) + right[i] * (oldVel[1] + newVel[1])) * 0.5f * kFrame;
    }
    *pitch = def->maxBodyPitch * (f.tilt[0] * fwd[0] + f.tilt[1] * fwd[1]);
    *roll = def->maxBodyRoll * (f.tilt[0] * right[0] + f.tilt[1] * right[1]);
}

// One frame of the hover jitter; the smoothed offsets it leaves are added by the caller.
void AdvanceJitter(scr_vehicle_t *veh)
{
    const vehicle_jitter_t &j = veh->jitter;
    vehicle_flight_t &f = veh->flight;
    // With no periods set nothing advances, and the smoothed offsets keep whatever values they
    // last had.
    if (j.jitterPeriodMin == 0 && j.jitterPeriodMax == 0)
        return;
    if (level.time >= j.jitterEndTime) {
        const int minDelay = j.jitterPeriodMin == 0 ? 50 : j.jitterPeriodMin;
        // The inner max keeps the range ordered when the maximum is below the minimum, and the
        // outer one keeps the delay at 1 or more because it is a divisor below.
        const int delay = std::max(G_RandomIntRange(minDelay, std::max(minDelay, j.jitterPeriodMax)), 1);
        veh->jitter.jitterEndTime = level.time + delay;
        for (int i = 0; i < 3; ++i) {
            if (j.jitterOffsetRange[i] == 0.0f)
                continue;
            const float target = G_RandomFloatRange(-j.jitterOffsetRange[i], j.jitterOffsetRange[i]);
            // The step is per 50 ms frame and spreads the distance over the delay. From 0 to 2
            // over 200 ms it is 2 * 50 / 200 = 0.5, so the offset arrives after four frames, when
            // the next target is drawn.
            f.jitterStep[i] = (target - f.jitterOffset[i]) * 50.0f / static_cast<float>(delay);
        }
    }
    const float jerk = Dvar_GetFloat(vehHelicopterJitterJerkyness);
    for (int i = 0; i < 3; ++i) {
        f.jitterOffset[i] += f.jitterStep[i];
        // The raw offset moves in straight segments with sharp corners; this second approach
        // rounds them off, and the jerkiness dvar sets how closely it follows.
        f.jitterSmoothed[i] = ProportionalApproach(f.jitterOffset[i], f.jitterSmoothed[i], jerk, kFrame);
    }
}

// Fades the jitter in as horizontal speed drops: with a threshold of 400, a speed of 100 gives
// (400 - 100) / 400 = 0.75 of it and standstill gives all. Vertical speed does not count. The
// dvar's lower bound of 0.01 keeps the division valid.
void AddHoverJitter(scr_vehicle_t *veh, float *pitch, float *roll)
{
    const float threshold = Dvar_GetFloat(vehHelicopterHoverSpeedThreshold);
    const vec3_t &v = veh->phys.vel;
    const float speed = std::sqrt(v[0] * v[0] + v[1] * v[1]);
    if (speed >= threshold)
        return;
    const float strength = (threshold - speed) / threshold;
    AdvanceJitter(veh);
    *pitch += veh->flight.jitterSmoothed[0] * strength;
    *roll += veh->flight.jitterSmoothed[2] * strength;
}

// The acceleration bends away from what a step-slide over the look-ahead time would hit.
void SoftenCollision(game_entity_t *ent, vec3_t accel)
{
    vehicle_physic_t *phys = &ent->vehicle->phys;
    const float lookahead = Dvar_GetFloat(vehHelicopterLookaheadTime);
    if (Vec3LengthSq(phys->vel) == 0.0f || lookahead <= 0.0f)
        return;
    vec3_t origin, vel, freeEnd, reached;
    Vec3Copy(phys->origin, origin);
    Vec3Copy(phys->vel, vel);
    Vec3Mad(origin, lookahead, vel, freeEnd);
    // The trial move runs on the real vehicle and changes its origin and velocity, so both are
    // saved first and put back before any return; otherwise the helicopter would jump ahead by the
    // look-ahead time.
    const bool blocked = VEH_StepSlideMove(ent, false, lookahead);
    Vec3Copy(phys->origin, reached);
    Vec3Copy(origin, phys->origin);
    Vec3Copy(vel, phys->vel);
    vec3_t miss;
    Vec3Sub(freeEnd, reached, miss);
    // Vec3Normalize returns the length and also leaves miss as a unit vector, which the projection
    // below needs. Falling short by less than 1 unit is ignored.
    if (!blocked || Vec3Normalize(miss) < 1.0f)
        return;
    // The vector from the reached point to the free end points into the obstacle, so a positive
    // dot product is thrust towards it. That part is removed and thrust along or away from the
    // surface is kept.
    const float into = Vec3Dot(accel, miss);
    if (into > 0.0f)
        Vec3Mad(accel, -into, miss, accel);
    // Changes the velocity within one frame to the trial's average. At 400 units per second with a
    // look-ahead of 1 s and 100 units reached, the term is (100 - 400) * 20 = -6000, which takes
    // off 300 over 0.05 s. It is added after the flight limits were applied and so may exceed
    // them.
    for (int i = 0; i < 3; ++i)
        accel[i] += ((reached[i] - origin[i]) / lookahead - vel[i]) * 20.0f;
}

void ClampToMapBounds(game_entity_t *ent)
{
    if (!G_VehicleDefOf(ent)->isDrivable || !Dvar_GetBool(vehHelicopterboundsOn))
        return;
    vec3_t &origin = ent->vehicle->phys.origin;
    origin[2] = Dvar_GetFloat(vehHelicopterboundMapHeight);
    const float x0 = Dvar_GetFloat(vehHelicopterboundMapUpperLeftX);
    const float x1 = Dvar_GetFloat(vehHelicopterboundMapLowerRightX);
    const float y0 = Dvar_GetFloat(vehHelicopterboundMapUpperLeftY);
    const float y1 = Dvar_GetFloat(vehHelicopterboundMapLowerRightY);
    // Sorting each pair lets the two map corners be given in either order and keeps the clamp
    // bounds valid.
    origin[0] = std::clamp(origin[0], std::min(x0, x1), std::max(x0, x1));
    origin[1] = std::clamp(origin[1], std::min(y0, y1), std::max(y0, y1));
}

// Yaw, pitch and roll of the frame: the yaw from its velocity, pitch and roll from the tilt.
void UpdateAttitude(game_entity_t *ent, game_entity_t *driver, const heli_axes_t &axes, const FlightLimits &l,
                    float yawAccel)
{
    scr_vehicle_t *veh = ent->vehicle;
    vehicle_physic_t *phys = &veh->phys;
    const VehicleDef *def = G_VehicleDefOf(ent);
    vec2_t target;
    // Uses the body velocity from before this frame's move but the body acceleration just
    // computed, so the caller must fill bodyAccel first.
    TiltTargets(ent, driver, axes, phys->bodyVel, veh->flight.bodyAccel, l, target);
    float pitch = 0.0f;
    float roll = 0.0f;
    // The heading passed in is still the previous one, as yaw advances further down.
    AdvanceTilt(veh, def, phys->angles[1], target, &pitch, &roll);
    AddHoverJitter(veh, &pitch, &roll);
    phys->rotVel[1] += yawAccel * kFrame;
    // Extra damping for camera-facing mode: at the default of 1.3 it removes 1.3 * 0.05, or 6.5
    // percent, of the yaw rate per frame.
    if (Dvar_GetBool(vehHelicopterAlwaysFaceCamera))
        phys->rotVel[1] -= Dvar_GetFloat(vehHelicopterRotDecel) * phys->rotVel[1] * kFrame;
    // Yaw is advanced from prevAngles, not angles, so prevAngles has to hold the last frame's
    // angles when this runs. Pitch and roll are assigned outright from the tilt.
    phys->angles[1] = AngleNormalize180(phys->prevAngles[1] + phys->rotVel[1] * kFrame);
    phys->angles[0] = pitch;
    phys->angles[2] = roll;
    ASSERT(!std::isnan(phys->angles[0]) && !std::isnan(phys->angles[1]) && !std::isnan(phys->angles[2]));
}

} // namespace

// Fills the dvar pointers defined above, so it has to run before the other functions here read
// them.
void HELI_RegisterDvars()
{
    RegisterRows(s_heliDvarRows);
    PLANE_RegisterDvars();
    g_vehicleDebug = Dvar_RegisterInt("g_vehicleDebug", 0, 0, 4, 0, "Turn on debug information for vehicles");
}

// Turns raw stick bytes into axes. The order matters: diagonals are rescaled first, then the
// strafe dead zone is applied, then the weaker axis is reduced.
heli_axes_t HELI_ConditionSticks(int forward, int side, int up, int yaw)
{
    heli_axes_t a = {StickAxis(forward), StickAxis(side), StickAxis(up), StickAxis(yaw)};
    if (a.forward != 0.0f || a.side != 0.0f) {
        // Shortens diagonals so that the vector is as long as its larger axis: full (1, 1) becomes
        // about (0.71, 0.71), and diagonal flight is no faster than straight flight.
        const float length = std::sqrt(a.forward * a.forward + a.side * a.side);
        const float wanted = std::max(std::fabs(a.forward), std::fabs(a.side));
        a.forward *= wanted / length;
        a.side *= wanted / length;
    }
    // A hard cut without rescaling, so strafe starts at the dead-zone value rather than growing
    // from 0.
    if (std::fabs(a.side) < Dvar_GetFloat(vehHelicopterStrafeDeadzone))
        a.side = 0.0f;
    if (Dvar_GetBool(vehHelicopterScaleMovement)) {
        const float f = std::fabs(a.forward);
        const float s = std::fabs(a.side);
        // The weaker axis shrinks by the difference between the two. Forward 0.8 and side 0.4
        // leave side at 0.4 * (1 - 0.4) = 0.24; equal axes are unchanged. This favours flying
        // straight along one axis.
        if (f > s)
            a.side *= 1.0f - (f - s);
        else
            a.forward *= 1.0f - (s - f);
    }
    const float deadzone = Dvar_GetFloat(vehHelicopterRightStickDeadzone);
    if (std::fabs(a.up) < deadzone)
        a.up = 0.0f;
    if (std::fabs(a.yaw) < deadzone && !Dvar_GetBool(vehHelicopterAlwaysFaceCamera))
        a.yaw = 0.0f;
    return a;
}

// Chooses the source of altitude and yaw. Pressing both bumpers gives 0, and a scheme matching
// neither case leaves both on the thumbstick.
void HELI_UpAndYawBytes(const user_cmd_t *cmd, int scheme, int *up, int *yaw)
{
    int bumpers = 0;
    if (cmd->buttons[1] & BUTTON2_BUMPER_UP)
        bumpers += 127;
    if (cmd->buttons[1] & BUTTON2_BUMPER_DOWN)
        bumpers -= 127;
    *up = cmd->pitchmove;
    *yaw = cmd->yawmove;
    if (scheme == HELI_CONTROLS_BUMPERS_YAW)
        *yaw = bumpers;
    else if (scheme == HELI_CONTROLS_BUMPERS_ALTITUDE)
        *up = bumpers;
}

// Element 0 of goal takes the lower bounds and element 1 the upper ones; looking up and looking
// right are negative angles, hence the minus signs. The player must have a client, as it is used
// unchecked.
void HELI_ClampViewToTurretSpans(game_entity_t *player, const game_entity_t *vehicle)
{
    const VehicleDef *def = G_VehicleDefOf(vehicle);
    playerLinkViewClamp_t *clamp = &player->client->linkViewClamp;
    clamp->goal[0][0] = -def->turretVertSpanUp;
    clamp->goal[1][0] = def->turretVertSpanDown;
    clamp->goal[0][1] = -def->turretHorizSpanRight;
    clamp->goal[1][1] = def->turretHorizSpanLeft;
    G_PlayerLinkClampSetImmediate(clamp);
}

// One frame of player flight. With no driver the axes remain zero, so the helicopter brakes
// towards a stop instead of coasting.
void HELI_UpdatePlayerControl(game_entity_t *ent)
{
    scr_vehicle_t *veh = ent->vehicle;
    vehicle_physic_t *phys = &veh->phys;
    const VehicleDef *def = G_VehicleDefOf(ent);
    heli_axes_t axes = {};
    game_entity_t *driver = VEH_GetSeatOccupant(ent, VEH_POS_DRIVER);
    const user_cmd_t *cmd = nullptr;
    // An occupant without a client has no command or view to read and is treated as an empty seat.
    if (driver && !driver->client)
        driver = nullptr;
    if (driver) {
        driver->client->linkViewFraction = 0.0f;
        // The command is kept only if input was accepted, so a blocked driver cannot move the
        // height-lock offset with the bumpers.
        if (ReadDriverInput(ent, driver, &axes))
            cmd = &driver->client->sess.cmd;
    }
    // The offset is updated before the up axis is computed from it, so a bumper press takes effect
    // in the same frame.
    if (ent->s.un2.vehicleState.flags & VEH_STATE_HEIGHT_LOCK) {
        UpdateHeightLockOffset(ent, cmd);
        axes.up = HeightMeshUpAxis(ent, axes.up);
    }
    const FlightLimits l = LimitsOf(veh, def);
    vec3_t &bodyAccel = veh->flight.bodyAccel;
    HorizontalAccel(axes, phys->bodyVel, l, def, bodyAccel);
    bodyAccel[2] = VerticalAccel(axes.up, phys->bodyVel[2], l, def);
    UpdateAttitude(ent, driver, axes, l, YawAccel(axes, phys->rotVel[1], def));
    VEH_HelicopterTurnVelocity(ent);
    vec3_t fwd, right, accel;
    // The axes are taken after UpdateAttitude so that thrust follows the new heading. They are
    // horizontal, so the loop leaves accel[2] at 0 and the vertical part is added afterwards.
    YawAxes(phys->angles[1], fwd, right);
    for (int i = 0; i < 3; ++i)
        accel[i] = fwd[i] * bodyAccel[0] + right[i] * bodyAccel[1];
    accel[2] += bodyAccel[2];
    if (Dvar_GetBool(vehHelicopterSoftCollisions))
        SoftenCollision(ent, accel);
    // Velocity changes before the move, and the collision check, stored body velocity and speed
    // below are all taken from the result of that move.
    Vec3Mad(phys->vel, kFrame, accel, phys->vel);
    VEH_MoveAndReportCollision(ent, true);
    HELI_CheckPredictedCollision(ent);
    VEH_StoreBodyVelocity(phys);
    veh->speed = Vec3Length(phys->vel);
    // Runs last and changes the position alone, leaving velocity and speed as the move left them.
    ClampToMapBounds(ent);
    if (Dvar_GetInt(g_vehicleDebug))
        VEH_DrawBoundsCircles(*phys);
}

// Rebuilds the stored tilt from the current angles, so that the next projection in AdvanceTilt
// starts from the present attitude instead of snapping the hull.
void HELI_ResetTilt(game_entity_t *ent)
{
    scr_vehicle_t *veh = ent->vehicle;
    const VehicleDef *def = G_VehicleDefOf(ent);
    const vec3_t &angles = veh->phys.angles;
    // A maximum of 0 or less is replaced by 1 to keep the division below valid.
    const float maxRoll = def->maxBodyRoll > 0.0f ? def->maxBodyRoll : 1.0f;
    const float maxPitch = def->maxBodyPitch > 0.0f ? def->maxBodyPitch : 1.0f;
    vec3_t fwd, right;
    YawAxes(angles[1], fwd, right);
    for (int i = 0; i < 2; ++i) {
        // Inverse of the projection in AdvanceTilt: with a maximum pitch of 30, a pitch of 15 is
        // stored as 0.5 along the forward axis. The tilt velocity is cleared so that no old motion
        // carries on.
        veh->flight.tilt[i] = right[i] * (angles[2] / maxRoll) + fwd[i] * (angles[0] / maxPitch);
        veh->flight.tiltVel[i] = 0.0f;
    }
}

// Sweeps the hull along its velocity for the look-ahead time and tells the script when something
// is in the way. It does not alter the flight, and it notifies again on each call while the path
// stays blocked.
void HELI_CheckPredictedCollision(game_entity_t *ent)
{
    const vehicle_physic_t &phys = ent->vehicle->phys;
    const float lookahead = Dvar_GetFloat(vehHelicopterLookaheadTime);
    if (lookahead == 0.0f || Vec3LengthSq(phys.vel) == 0.0f)
        return;
    vec3_t end;
    Vec3Mad(phys.origin, lookahead, phys.vel, end);
    TraceResults tr;
    G_TraceCapsule(&tr, phys.origin, phys.mins, phys.maxs, end, ent->s.number, ent->clipmask, nullptr);
    if (tr.fraction >= 1.0f)
        return;
    // Two values are pushed and the notify is told 2; these must agree. The early returns come
    // before the pushes, so no arguments are left behind without a notify.
    Scr_AddVector(SCRIPTINSTANCE_SERVER, tr.normal);
    Scr_AddVector(SCRIPTINSTANCE_SERVER, phys.vel);
    GScr_Notify(ent, scr_const.veh_predictedcollision, 2);
}
