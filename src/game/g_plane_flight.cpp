/*
 * Flies a plane one fixed frame at a time from its driver's command. PLANE_UpdatePlayerControl
 * reads the sticks, eases the three turn rates kept in the vehicle's flight state, turns the
 * angles, rebuilds the velocity along the new nose, sweeps the path for a collision and then moves
 * the origin. The tuning values are dvars, so PLANE_RegisterDvars has to run before a frame is
 * flown.
 */
#include "game/g_plane_flight.h"

#include <algorithm>
#include <cfloat>

#include "bgame/bg_vehicle_defs.h"
#include "game/g_dvar_rows.h"
#include "game/g_heli_flight.h"
#include "game/g_local.h"
#include "game/g_vehicle_air.h"
#include "game/g_vehicle_seats.h"
#include "qcommon/dvar_table.h"
#include "server/sv_world.h"
#include "universal/com_vector.h"
#include "vehicle/vehicle_def.h"
#include "vehicle/vehicle_record.h"

using namespace dvar_rows;

const dvar_t *vehPlaneRollDeadZone;
const dvar_t *vehPlaneRollAccel;
const dvar_t *vehPlanePitchAccel;
const dvar_t *vehPlaneYawFromRollScale;
const dvar_t *vehPlaneFakeLiftForce;
const dvar_t *vehPlaneGravityForce;
const dvar_t *vehPlaneLiftForce;
const dvar_t *vehPlaneLowSpeed;

namespace {

const dvar_t *s_vehPlaneYawSpeed;

// clang-format off
const EngineDvarRow s_planeDvarRows[] = {
    {"vehPlaneRollDeadZone", DVAR_TYPE_FLOAT, Float(0.15f), FloatRange(0.0f, 1.0f), 0, "", &vehPlaneRollDeadZone},
    {"vehPlaneRollAccel", DVAR_TYPE_FLOAT, Float(16.0f), FloatRange(0.0f, FLT_MAX), 0, "", &vehPlaneRollAccel},
    {"vehPlanePitchAccel", DVAR_TYPE_FLOAT, Float(16.0f), FloatRange(0.0f, FLT_MAX), 0, "", &vehPlanePitchAccel},
    // The plane turns at its definition's rate: nothing reads this one.
    {"vehPlaneYawSpeed", DVAR_TYPE_FLOAT, Float(0.0f), FloatRange(0.0f, FLT_MAX), 0, "", &s_vehPlaneYawSpeed},
    {"vehPlaneYawFromRollScale", DVAR_TYPE_FLOAT, Float(0.1f), FloatRange(-FLT_MAX, FLT_MAX), 0, "", &vehPlaneYawFromRollScale},
    {"vehPlaneFakeLiftForce", DVAR_TYPE_FLOAT, Float(0.0f), FloatRange(-FLT_MAX, FLT_MAX), 0, "", &vehPlaneFakeLiftForce},
    {"vehPlaneGravityForce", DVAR_TYPE_FLOAT, Float(0.0f), FloatRange(-FLT_MAX, FLT_MAX), 0, "", &vehPlaneGravityForce},
    {"vehPlaneLiftForce", DVAR_TYPE_FLOAT, Float(0.0f), FloatRange(-FLT_MAX, FLT_MAX), 0, "", &vehPlaneLiftForce},
    {"vehPlaneLowSpeed", DVAR_TYPE_FLOAT, Float(1500.0f), FloatRange(0.0f, FLT_MAX), 0, "", &vehPlaneLowSpeed},
};
// clang-format on

enum : uint32_t {
    BUTTON_FREE_LOOK = 0x100000,
    // Two bits: either one set is enough to block the input.
    PMF_INPUT_BLOCKED = 0xC00,
    OTHERFLAG_INPUT_BLOCKED = 0x400,
};

constexpr float kFrame = 0.05f;

struct PlaneInput {
    float roll;
    float pitch;
    float yaw;
    float throttle;
};

// A blocked driver, free look or another control scheme gives zero input, which does not stop the
// plane: the turn rates ease back and the forward speed holds.
PlaneInput ReadInput(game_entity_t *ent, game_entity_t *driver)
{
    PlaneInput in = {};
    game_client_t *client = driver->client;
    const player_state_t *ps = &client->ps;
    const user_cmd_t *cmd = &client->sess.cmd;
    // Reset on each read so that free look lasts just while its button is held. The player link
    // uses this fraction to decide how much of the plane's turning the view takes on: none at 0,
    // all at 1.
    client->linkViewFraction = 0.0f;
    if ((ps->pm_flags & PMF_INPUT_BLOCKED) || (ps->otherFlags & OTHERFLAG_INPUT_BLOCKED))
        return in;
    if (cmd->buttons[0] & BUTTON_FREE_LOOK) {
        client->linkViewFraction = 1.0f;
        HELI_ClampViewToTurretSpans(driver, ent);
        return in;
    }
    if (Dvar_GetInt(vehHelicopterYawAltitudeControls) != HELI_CONTROLS_STICK_BOTH)
        return in;
    // One stick axis both yaws and rolls, with opposite signs. A rightmove of 64 gives yaw -0.5,
    // while the roll passes through the dead zone and comes out near 0.41 at the default of 0.15.
    in.yaw = -static_cast<float>(cmd->rightmove) / 128.0f;
    in.pitch = static_cast<float>(cmd->forwardmove) / 128.0f;
    in.throttle = -static_cast<float>(cmd->pitchmove) / 128.0f;
    in.roll = PLANE_ApplyRollDeadZone(static_cast<float>(cmd->rightmove) / 128.0f);
    return in;
}

// Turns the orientation about its own forward, left and up axes (degrees).
void TurnAboutOwnAxes(vec3_t angles, float roll, float pitch, float yaw)
{
    vec3_t axis[3];
    AnglesToAxis(angles, axis);
    const struct {
        int about;
        float degrees;
    } turns[3] = {{0, roll}, {1, pitch}, {2, yaw}};
    // The order matters, since every turn carries the other two axes along: pitch acts about the
    // already rolled left axis and yaw about the rolled and pitched up axis. After a 90 degree
    // roll, pitching therefore swings the nose sideways in the world.
    for (const auto &turn : turns) {
        vec3_t about;
        Vec3Copy(axis[turn.about], about);
        for (int i = 0; i < 3; ++i) {
            if (i == turn.about)
                continue;
            vec3_t turned;
            RotatePointAroundVector(turned, about, axis[i], turn.degrees);
            Vec3Copy(turned, axis[i]);
        }
    }
    AxisToAngles(axis, angles);
}

} // namespace

void PLANE_RegisterDvars()
{
    RegisterRows(s_planeDvarRows);
}

float PLANE_ApplyRollDeadZone(float axis)
{
    const float d = Dvar_GetFloat(vehPlaneRollDeadZone);
    ASSERT(d >= 0.0f && d < 128.0f);
    if (axis >= -d && axis <= d)
        return 0.0f;
    // A dead zone of the whole stick leaves nothing to rescale.
    if (d >= 1.0f)
        return 0.0f;
    // Subtracting the dead zone before dividing keeps the output continuous at its edge and still
    // reaches 1 at full stick. With 0.15, an axis of 0.575 gives 0.425 / 0.85 = 0.5.
    return axis > d ? (axis - d) / (1.0f - d) : (axis + d) / (1.0f - d);
}

void PLANE_CheckCollision(game_entity_t *ent, const vec3_t newOrigin)
{
    const vehicle_physic_t &phys = ent->vehicle->phys;
    if (Vec3LengthSq(phys.vel) == 0.0f)
        return;
    TraceResults tr;
    // Sweeps the vehicle's box from its present origin, so it must run before the origin is
    // overwritten. The entity's own number is passed so that the sweep ignores the plane itself.
    G_TraceCapsule(&tr, phys.origin, phys.mins, phys.maxs, newOrigin, ent->s.number, ent->clipmask, nullptr);
    if (tr.fraction < 1.0f)
        VEH_NotifyCollision(ent, phys.vel, tr.normal);
}

void PLANE_UpdatePlayerControl(game_entity_t *ent)
{
    scr_vehicle_t *veh = ent->vehicle;
    vehicle_physic_t *phys = &veh->phys;
    vehicle_flight_t &f = veh->flight;
    const VehicleDef *def = BG_GetVehicleDef(veh->defIndex);
    game_entity_t *driver = VEH_OwnerOf(ent);
    const PlaneInput in = driver && driver->client ? ReadInput(ent, driver) : PlaneInput{};
    // These rates are degrees per frame, not per second: the targets already contain kFrame, and
    // the turn below applies them unscaled. They persist between frames, which smooths the
    // steering.
    f.rollRate = ProportionalApproach(def->maxBodyRoll * kFrame * in.roll, f.rollRate,
                                      Dvar_GetFloat(vehPlaneRollAccel), kFrame);
    f.yawRate = ProportionalApproach(def->rotRate * kFrame * in.yaw, f.yawRate, def->rotRate, kFrame);
    f.pitchRate = ProportionalApproach(def->maxBodyPitch * kFrame * in.pitch, f.pitchRate,
                                       Dvar_GetFloat(vehPlanePitchAccel), kFrame);
    vec3_t fwd, right, up;
    AnglesToVectors(phys->angles, fwd, right, up);
    // How upright the plane is: 1 when level, 0.5 at a 60 degree bank, and 0 on its side or
    // inverted. The pitch offset below grows as this falls, so the 60 degree bank applies half of
    // vehPlaneFakeLiftForce.
    const float lift = std::max(up[2], 0.0f);
    // Right stick makes yaw negative and roll positive, so with a positive scale the subtraction
    // tightens the turn in the direction of the roll.
    const float yaw = f.yawRate - Dvar_GetFloat(vehPlaneYawFromRollScale) * f.rollRate;
    const float pitch = f.pitchRate - Dvar_GetFloat(vehPlaneFakeLiftForce) * (1.0f - lift);
    TurnAboutOwnAxes(phys->angles, f.rollRate, pitch, yaw);
    float &forwardSpeed = phys->bodyVel[0];
    forwardSpeed += in.throttle * kFrame * def->accel;
    // The low speed is applied last and wins over the maximum: at the default 1500, a definition
    // with a maxSpeed of 1200 still flies at 1500.
    forwardSpeed = std::max(std::min(forwardSpeed, def->maxSpeed), Dvar_GetFloat(vehPlaneLowSpeed));
    // The angles have just changed, so the axes are taken again; the earlier ones would move the
    // plane along last frame's nose.
    AnglesToVectors(phys->angles, fwd, right, up);
    // Velocity is replaced, not added to, so no sideways drift survives a turn.
    Vec3Scale(fwd, forwardSpeed, phys->vel);
    vec3_t next;
    Vec3Mad(phys->origin, kFrame, phys->vel, next);
    // Gravity and lift shift this frame's position without entering the velocity, so neither
    // builds up from frame to frame. Lift acts along the plane's own up axis and pushes sideways
    // in a bank.
    next[2] -= Dvar_GetFloat(vehPlaneGravityForce) * kFrame;
    Vec3Mad(next, Dvar_GetFloat(vehPlaneLiftForce) * kFrame, up, next);
    PLANE_CheckCollision(ent, next);
    Vec3Copy(next, phys->origin);
    veh->speed = Vec3Length(phys->bodyVel);
    ASSERT(veh->speed >= 0.0f);
}
