/*
 * Steers javelin and drone missiles through soft launch, ascent and descent, one 0.05 second step
 * per call. FlightAim advances the stage and yields the aim point; the turn code then bends the
 * velocity toward it within a turn rate, sets the speed and writes the result to the position
 * trajectory's trDelta. Both types share the stage logic through a FlightProfile, but the drone
 * also looks ahead for obstacles, banks in turns and moves its own trajectory base. The tuning
 * dvars must be registered by G_RegisterMissileFlightDvars before either steering function runs.
 */
#include "game/g_missile_flight.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "bgame/bg_trajectory.h"
#include "cgame/cg_draw_debug.h"
#include "game/g_dvar_rows.h"
#include "game/g_missile.h"
#include "game/g_missile_guidance.h"
#include "game/g_utils.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "universal/com_filters.h"
#include "universal/com_quat.h"
#include "universal/com_vector.h"

namespace {

// These pointers are passed to Dvar_GetFloat without a null check, unlike the two debug dvars, so
// steering depends on their registration.
const dvar_t *missileJavClimbCeilingTop;
const dvar_t *missileJavClimbCeilingDirect;
const dvar_t *missileJavClimbAngleTop;
const dvar_t *missileJavClimbAngleDirect;
const dvar_t *missileJavClimbHeightTop;
const dvar_t *missileJavClimbHeightDirect;
const dvar_t *missileJavClimbToOwner;
const dvar_t *missileJavTurnRateTop;
const dvar_t *missileJavTurnRateDirect;
const dvar_t *missileJavAccelClimb;
const dvar_t *missileJavSpeedLimitClimb;
const dvar_t *missileJavAccelDescend;
const dvar_t *missileJavSpeedLimitDescend;
const dvar_t *missileJavTurnDecel;
const dvar_t *missileDroneClimbCeilingTop;
const dvar_t *missileDroneClimbCeilingDirect;
const dvar_t *missileDroneClimbAngleTop;
const dvar_t *missileDroneClimbAngleDirect;
const dvar_t *missileDroneClimbMaxDist;
const dvar_t *missileDroneClimbHeightTop;
const dvar_t *missileDroneClimbHeightDirect;
const dvar_t *missileDroneClimbToOwner;
const dvar_t *missileDroneTurnRateAscent;
const dvar_t *missileDroneTurnRateDecent;
const dvar_t *missileDroneTurnRateAvoidance;
const dvar_t *missileDroneTurnRateSmallAdjustments;
const dvar_t *missileDroneflattenRollRatio;
const dvar_t *missileDroneTurnMaxRoll;
const dvar_t *missileDroneTurnMaxRollChange;
const dvar_t *missileDroneTurnMaxRate;
const dvar_t *missileDroneDistanceAvoidance;
const dvar_t *missileDroneDistanceAvoidanceSec;
const dvar_t *missileDroneDistSqTargetAvoidanceDisabled;
const dvar_t *missileDroneAccelClimb;
const dvar_t *missileDroneSpeedLimitClimb;
const dvar_t *missileDroneAccelDescend;
const dvar_t *missileDroneSpeedLimitDescend;
const dvar_t *missileDroneTurnDecel;

using namespace dvar_rows;

constexpr DvarLimits kAny = FloatRange(0.0f, FLT_MAX);
constexpr DvarLimits kUnit = FloatRange(0.0f, 1.0f);
// Also limits missileDroneTurnMaxRate, which is compared with a turn measure and not with an
// angle.
constexpr DvarLimits kDegrees = FloatRange(0.0f, 360.0f);

// Each row ends with the address of the pointer it belongs to; a new dvar needs both the pointer
// above and a row here.
const EngineDvarRow s_flightDvarRows[] = {
    {"missileJavClimbCeilingTop", DVAR_TYPE_FLOAT, Float(3000.0f), kAny, 0, "Height above the target a climbing top-attack javelin must pass", &missileJavClimbCeilingTop},
    {"missileJavClimbCeilingDirect", DVAR_TYPE_FLOAT, Float(0.0f), kAny, 0, "Height above the target a climbing direct javelin must pass", &missileJavClimbCeilingDirect},
    {"missileJavClimbAngleTop", DVAR_TYPE_FLOAT, Float(50.0f), kAny, 0, "Climb angle test of a top-attack javelin", &missileJavClimbAngleTop},
    {"missileJavClimbAngleDirect", DVAR_TYPE_FLOAT, Float(85.0f), kAny, 0, "Climb angle test of a direct javelin", &missileJavClimbAngleDirect},
    {"missileJavClimbHeightTop", DVAR_TYPE_FLOAT, Float(15000.0f), kAny, 0, "How far above the target a top-attack javelin aims", &missileJavClimbHeightTop},
    {"missileJavClimbHeightDirect", DVAR_TYPE_FLOAT, Float(10000.0f), kAny, 0, "How far above the target a direct javelin aims", &missileJavClimbHeightDirect},
    {"missileJavClimbToOwner", DVAR_TYPE_FLOAT, Float(700.0f), kAny, 0, "Shift of a direct javelin's climb aim toward its owner", &missileJavClimbToOwner},
    {"missileJavTurnRateTop", DVAR_TYPE_FLOAT, Float(100.0f), kAny, 0, "Turn rate of a top-attack javelin", &missileJavTurnRateTop},
    {"missileJavTurnRateDirect", DVAR_TYPE_FLOAT, Float(60.0f), kAny, 0, "Turn rate of a direct javelin", &missileJavTurnRateDirect},
    {"missileJavAccelClimb", DVAR_TYPE_FLOAT, Float(300.0f), kAny, 0, "Javelin acceleration while climbing", &missileJavAccelClimb},
    {"missileJavSpeedLimitClimb", DVAR_TYPE_FLOAT, Float(1000.0f), kAny, 0, "Javelin speed limit while climbing", &missileJavSpeedLimitClimb},
    {"missileJavAccelDescend", DVAR_TYPE_FLOAT, Float(3000.0f), kAny, 0, "Javelin acceleration while descending", &missileJavAccelDescend},
    {"missileJavSpeedLimitDescend", DVAR_TYPE_FLOAT, Float(6000.0f), kAny, 0, "Javelin speed limit while descending", &missileJavSpeedLimitDescend},
    {"missileJavTurnDecel", DVAR_TYPE_FLOAT, Float(0.05f), kUnit, 0, "Javelin speed loss in turns", &missileJavTurnDecel},
    {"missileDroneClimbCeilingTop", DVAR_TYPE_FLOAT, Float(3000.0f), kAny, 0, "Height above the target a climbing top-attack drone must pass", &missileDroneClimbCeilingTop},
    {"missileDroneClimbCeilingDirect", DVAR_TYPE_FLOAT, Float(0.0f), kAny, 0, "Height above the target a climbing direct drone must pass", &missileDroneClimbCeilingDirect},
    {"missileDroneClimbAngleTop", DVAR_TYPE_FLOAT, Float(50.0f), kAny, 0, "Climb angle test of a top-attack drone", &missileDroneClimbAngleTop},
    {"missileDroneClimbAngleDirect", DVAR_TYPE_FLOAT, Float(90.0f), kAny, 0, "Climb angle test of a direct drone", &missileDroneClimbAngleDirect},
    {"missileDroneClimbMaxDist", DVAR_TYPE_FLOAT, Float(400.0f), kAny, 0, "Drone horizontal distance test", &missileDroneClimbMaxDist},
    {"missileDroneClimbHeightTop", DVAR_TYPE_FLOAT, Float(15000.0f), kAny, 0, "How far above the target a top-attack drone aims", &missileDroneClimbHeightTop},
    {"missileDroneClimbHeightDirect", DVAR_TYPE_FLOAT, Float(0.0f), kAny, 0, "How far above the target a direct drone aims", &missileDroneClimbHeightDirect},
    {"missileDroneClimbToOwner", DVAR_TYPE_FLOAT, Float(700.0f), kAny, 0, "Shift of a direct drone's climb aim toward its owner", &missileDroneClimbToOwner},
    {"missileDroneTurnRateAscent", DVAR_TYPE_FLOAT, Float(25.0f), kAny, 0, "Drone turn rate while climbing", &missileDroneTurnRateAscent},
    {"missileDroneTurnRateDecent", DVAR_TYPE_FLOAT, Float(45.0f), kAny, 0, "Drone turn rate while descending", &missileDroneTurnRateDecent},
    {"missileDroneTurnRateAvoidance", DVAR_TYPE_FLOAT, Float(100.0f), kAny, 0, "Drone turn rate away from an obstacle", &missileDroneTurnRateAvoidance},
    {"missileDroneTurnRateSmallAdjustments", DVAR_TYPE_FLOAT, Float(0.9f), kUnit, 0, "Part of a small remaining turn a drone takes in one frame", &missileDroneTurnRateSmallAdjustments},
    {"missileDroneflattenRollRatio", DVAR_TYPE_FLOAT, Float(0.85f), kUnit, 0, "Bank a drone keeps per frame when flying straight", &missileDroneflattenRollRatio},
    {"missileDroneTurnMaxRoll", DVAR_TYPE_FLOAT, Float(40.0f), kDegrees, 0, "Largest wanted drone bank", &missileDroneTurnMaxRoll},
    {"missileDroneTurnMaxRollChange", DVAR_TYPE_FLOAT, Float(3.0f), kDegrees, 0, "Largest drone bank change per frame", &missileDroneTurnMaxRollChange},
    {"missileDroneTurnMaxRate", DVAR_TYPE_FLOAT, Float(300.0f), kDegrees, 0, "Turn measure at which a drone wants its full bank", &missileDroneTurnMaxRate},
    {"missileDroneDistanceAvoidance", DVAR_TYPE_FLOAT, Float(800.0f), kAny, 0, "Longest drone look-ahead", &missileDroneDistanceAvoidance},
    {"missileDroneDistanceAvoidanceSec", DVAR_TYPE_FLOAT, Float(2.0f), kAny, 0, "Drone look-ahead time in seconds", &missileDroneDistanceAvoidanceSec},
    {"missileDroneDistSqTargetAvoidanceDisabled", DVAR_TYPE_FLOAT, Float(640000.0f), kAny, 0, "Squared distance to the aim point within which a drone does not look ahead", &missileDroneDistSqTargetAvoidanceDisabled},
    {"missileDroneAccelClimb", DVAR_TYPE_FLOAT, Float(1.0f), kAny, 0, "Drone acceleration while climbing", &missileDroneAccelClimb},
    {"missileDroneSpeedLimitClimb", DVAR_TYPE_FLOAT, Float(300.0f), kAny, 0, "Drone speed limit while climbing", &missileDroneSpeedLimitClimb},
    {"missileDroneAccelDescend", DVAR_TYPE_FLOAT, Float(900.0f), kAny, 0, "Drone acceleration while descending", &missileDroneAccelDescend},
    {"missileDroneSpeedLimitDescend", DVAR_TYPE_FLOAT, Float(2000.0f), kAny, 0, "Drone speed limit while descending", &missileDroneSpeedLimitDescend},
    {"missileDroneTurnDecel", DVAR_TYPE_FLOAT, Float(0.02f), kUnit, 0, "Drone speed loss in turns", &missileDroneTurnDecel},
};

enum : int {
    // Removed from the drone's own clip mask for the look-ahead trace, so these contents do not
    // make it swerve.
    DRONE_LOOKAHEAD_DROPPED_CONTENTS = 0x2000000 | 0x800000,
    CONTENTS_GLASS_SHARD = 0x10,
};

// The turn code multiplies by 20, the inverse of this step, to turn a change per frame into a rate
// per second; the two have to change together.
constexpr float kFrameSeconds = 0.05f;
constexpr float kJavelinClimbDistance = 400.0f;
constexpr int kDebugMsec = 200;

// What differs between the two types: the dvars of each flight mode and the message names.
struct FlightProfile {
    const char *name;
    const char *shortName;
    // In these pairs index 0 is the top-attack value and index 1 the direct one, matching the
    // flight mode. They hold addresses of the dvar pointers, not the pointers, because the
    // profiles are set up before registration fills those in.
    const dvar_t *const *ceiling[2];
    const dvar_t *const *angle[2];
    const dvar_t *const *height[2];
    const dvar_t *const *toOwner;
};

// Some functions tell the types apart by comparing a profile's address with this one, so profiles
// must be passed by reference; a copy would be handled as a drone.
const FlightProfile kJavelin = {"Javelin", "Jav",
                                {&missileJavClimbCeilingTop, &missileJavClimbCeilingDirect},
                                {&missileJavClimbAngleTop, &missileJavClimbAngleDirect},
                                {&missileJavClimbHeightTop, &missileJavClimbHeightDirect},
                                &missileJavClimbToOwner};
const FlightProfile kDrone = {"Drone", "Drone",
                              {&missileDroneClimbCeilingTop, &missileDroneClimbCeilingDirect},
                              {&missileDroneClimbAngleTop, &missileDroneClimbAngleDirect},
                              {&missileDroneClimbHeightTop, &missileDroneClimbHeightDirect},
                              &missileDroneClimbToOwner};

// The flight mode is used directly as the array index, so any other mode would read past the pair;
// the assertion guards that.
float ByMode(const game_entity_t *ent, const dvar_t *const *const (&dvars)[2])
{
    ASSERT(ent->missile.flightMode == MISSILEFLIGHTMODE_TOP || ent->missile.flightMode == MISSILEFLIGHTMODE_DIRECT);
    return Dvar_GetFloat(*dvars[ent->missile.flightMode]);
}

bool DebugText()
{
    // The null check lets steering run when this dvar has not been registered.
    return missileDebugText && Dvar_GetBool(missileDebugText);
}

bool DebugDraw()
{
    return missileDebugDraw && Dvar_GetBool(missileDebugDraw);
}

void DebugLine(const vec3_t from, const vec3_t dir, float length, const vec4_t color)
{
    vec3_t end;
    Vec3Mad(from, length, dir, end);
    CG_DebugLine(from, end, color, 0, kDebugMsec);
}

// 0 when aligned, 90 at right angles, 180 when opposite.
float TurnMeasure(const vec3_t c, const vec3_t d)
{
    // Linear in the cosine, so it is no angle: directions 60 degrees apart give 45, not 60. Both
    // inputs must be unit vectors.
    return 90.0f * (1.0f - Vec3Dot(c, d));
}

// Turns by way of quaternions, so the result stays a unit direction and moves along the arc
// between c and d; fraction 0 gives c and 1 gives d.
void Interpolate(const vec3_t c, const vec3_t d, float fraction, vec3_t n)
{
    vec3_t angles;
    vec4_t q1;
    vec4_t q2;
    Vec3ToAngles(c, angles);
    AnglesToQuat(angles, q1);
    Vec3ToAngles(d, angles);
    AnglesToQuat(angles, q2);
    vec4_t q;
    QuatSlerp(q1, q2, fraction, q);
    Vec4Normalize(q);
    QuatToForward(q, n);
}

float HorizontalDistance(const vec3_t a, const vec3_t b)
{
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]));
}

bool ClimbAngleExceeded(const game_entity_t *ent, const FlightProfile &profile, const vec3_t target)
{
    const float *base = ent->s.lerp.pos.trBase;
    vec3_t u = {ent->s.lerp.pos.trDelta[0], ent->s.lerp.pos.trDelta[1], 0.0f};
    Vec3Normalize(u);
    // Distance to the target along the horizontal heading, so a sideways offset does not count.
    const float along = (target[0] - base[0]) * u[0] + (target[1] - base[1]) * u[1];
    const float dz = target[2] - base[2];
    // Angle between straight down and the target: 4000 above it and 3000 short gives about 36.9
    // degrees, under the top-attack limit of 50, so the climb ends. Equal heights give 90
    // directly, which avoids a division by zero.
    const float angle = dz == 0.0f ? 90.0f : RadToDeg(std::fabs(std::atan(along / dz)));
    return ByMode(ent, profile.angle) > angle;
}

bool ClimbDistanceExceeded(const game_entity_t *ent, const FlightProfile &profile, const vec3_t target)
{
    const float distance = HorizontalDistance(target, ent->s.lerp.pos.trBase);
    // The javelin's test passes when the target is horizontally nearer than 400; the drone's
    // compares the other way, against its own dvar.
    if (&profile == &kJavelin)
        return distance < kJavelinClimbDistance;
    return distance > Dvar_GetFloat(missileDroneClimbMaxDist);
}

bool ClimbEnds(const game_entity_t *ent, const FlightProfile &profile, const vec3_t target, float h)
{
    // The height comes first: at or below the ceiling neither of the other tests can end the
    // climb. A top-attack javelin therefore climbs more than 3000 above its target by default.
    if (h <= ByMode(ent, profile.ceiling))
        return false;
    if (ClimbAngleExceeded(ent, profile, target)) {
        if (DebugText())
            Com_Printf(CON_CHANNEL_SERVER, &profile == &kJavelin ? "Javelin: *** Exceeded climb angle ***\n"
                                                                 : "Drone: *** Exceeded angle to target ***\n");
        return true;
    }
    if (ClimbDistanceExceeded(ent, profile, target)) {
        if (DebugText())
            Com_Printf(CON_CHANNEL_SERVER, &profile == &kJavelin ? "Javelin: *** Exceeded climb distance ***\n"
                                                                 : "Drone: *** Exceeded 2D distance to target ***\n");
        return true;
    }
    return false;
}

void RaiseClimbAim(const game_entity_t *ent, const FlightProfile &profile, vec3_t target)
{
    target[2] += ByMode(ent, profile.height);
    if (ent->missile.flightMode != MISSILEFLIGHTMODE_DIRECT)
        return;
    // Without an owner the ENTITYNUM_NONE slot stands in, so the direction can still be worked
    // out.
    const game_entity_t *owner = ent->r.ownerNum.isDefined() ? ent->r.ownerNum.ent() : &g_entities[ENTITYNUM_NONE];
    const game_entity_t *aimed = ent->missileTargetEnt.ent();
    // With z at 0 the shift is purely horizontal: the default of 700 draws the aim point back
    // toward the owner and leaves the raised height alone.
    vec3_t toOwner = {owner->s.lerp.pos.trBase[0] - aimed->s.lerp.pos.trBase[0],
                      owner->s.lerp.pos.trBase[1] - aimed->s.lerp.pos.trBase[1], 0.0f};
    Vec3Normalize(toOwner);
    const float shift = Dvar_GetFloat(*profile.toOwner);
    target[0] += toOwner[0] * shift;
    target[1] += toOwner[1] * shift;
}

// The stage steps and the aim point; false while the missile has not ignited.
bool FlightAim(game_entity_t *ent, const WeaponDef *def, const FlightProfile &profile, vec3_t target, float *h)
{
    ASSERT(ent->missileTargetEnt.isDefined());
    trajectory_t &pos = ent->s.lerp.pos;
    if (ent->missile.stage == MISSILESTAGE_SOFTLAUNCH) {
        // Until the ignition delay has run out after launch, the callers return without touching
        // the velocity.
        if (level.time - ent->s.lerp.u.missile.launchTime < def->projIgnitionDelay) {
            if (DebugText())
                Com_Printf(CON_CHANNEL_SERVER, "%s: softlaunch\n", profile.name);
            return false;
        }
        ent->missile.stage = MISSILESTAGE_ASCENT;
        pos.trType = TR_INTERPOLATE;
        // The trajectory base restarts at the current origin, since all steering from here on
        // measures from trBase. The same call goes on into the ascent, so no frame is lost.
        Vec3Copy(ent->r.currentOrigin, pos.trBase);
    }
    G_GetMissileTargetPos(ent, target);
    *h = pos.trBase[2] - target[2] - ent->missile.targetOffset[2];
    // The height was computed above from the real target position. Raising the aim point first
    // would put the missile thousands of units below it and the climb test would fail. The stage
    // never goes back to ascent here, so descent always aims at the unraised target.
    if (ent->missile.stage == MISSILESTAGE_ASCENT) {
        if (ClimbEnds(ent, profile, target, *h))
            ent->missile.stage = MISSILESTAGE_DESCENT;
        else
            RaiseClimbAim(ent, profile, target);
    }
    return true;
}

void PrintFlight(const game_entity_t *ent, const FlightProfile &profile, const vec3_t target, float h)
{
    if (!DebugText())
        return;
    const float *base = ent->s.lerp.pos.trBase;
    // The distances go to the aim point, which is the raised one during ascent, while h is the
    // height above the real target.
    Com_Printf(CON_CHANNEL_SERVER, "%s:%s h:%.0f/%.0f dist 2d:%.0f 3d:%.0f\n", profile.shortName,
               ent->missile.stage == MISSILESTAGE_ASCENT ? "A" : "D", h, ByMode(ent, profile.ceiling),
               HorizontalDistance(target, base), Vec3Distance(target, base));
}

// Speeds up by the phase's acceleration up to its limit; a faster missile falls to the limit.
float PhaseSpeed(const game_entity_t *ent, float s, const dvar_t *accelClimb, const dvar_t *limitClimb,
                 const dvar_t *accelDescend, const dvar_t *limitDescend)
{
    // A missile already in descent still uses the climb values while its velocity points up. By
    // default a javelin gains 15 units/s a frame here, up to 1000.
    if (ent->missile.stage == MISSILESTAGE_ASCENT || ent->s.lerp.pos.trDelta[2] > 0.0f)
        return std::min(s + Dvar_GetFloat(accelClimb) * kFrameSeconds, Dvar_GetFloat(limitClimb));
    ASSERT(ent->missile.stage == MISSILESTAGE_DESCENT);
    // The default javelin gains 150 units/s a frame on the way down, up to 6000.
    return std::min(s + Dvar_GetFloat(accelDescend) * kFrameSeconds, Dvar_GetFloat(limitDescend));
}

void JavelinTurnAndSpeed(game_entity_t *ent, const vec3_t d)
{
    float *velocity = ent->s.lerp.pos.trDelta;
    vec3_t c;
    float s = Vec3NormalizeTo(velocity, c);
    const float rate = ByMode(ent, {&missileJavTurnRateTop, &missileJavTurnRateDirect});
    const float theta = TurnMeasure(c, d);
    vec3_t n;
    // 0.1 is about 2.7 degrees, close enough to take the wanted direction outright.
    if (theta <= 0.1f) {
        Vec3Copy(d, n);
        if (DebugText())
            Com_Printf(CON_CHANNEL_SERVER, "dot:%.2f ", theta);
    } else if (20.0f * theta < rate) {
        // The remaining turn fits in this frame's rate.
        Vec3Copy(d, n);
        if (DebugText())
            Com_Printf(CON_CHANNEL_SERVER, "dot:%.2f (%.0f > %.0f) ", theta, rate, 20.0f * theta);
    } else {
        // The share of the turn this frame's rate allows: at rate 100 and a theta of 90, 100 /
        // 1800 turns about 5.6 percent of the way. This branch is reached only when the rate is at
        // most 20 times theta, so the share does not exceed 1.
        const float fraction = rate / (20.0f * theta);
        Interpolate(c, d, fraction, n);
        if (DebugText())
            Com_Printf(CON_CHANNEL_SERVER, "dot:%.2f frac:%.2f =%.0f/%.0f ", theta, fraction, rate, 20.0f * theta);
    }
    if (DebugDraw()) {
        const vec4_t colors[3] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
        DebugLine(ent->s.lerp.pos.trBase, c, 100.0f, colors[0]);
        DebugLine(ent->s.lerp.pos.trBase, d, 100.0f, colors[1]);
        DebugLine(ent->s.lerp.pos.trBase, n, 100.0f, colors[2]);
    }
    // The missile gains speed only when nearly on course; 30 stands for about 48 degrees.
    if (theta < 30.0f)
        s = PhaseSpeed(ent, s, missileJavAccelClimb, missileJavSpeedLimitClimb, missileJavAccelDescend,
                       missileJavSpeedLimitDescend);
    // The turn also costs speed: a theta of 90 with the default 0.05 takes 2.5 percent in this
    // frame.
    s *= 1.0f - theta / 180.0f * Dvar_GetFloat(missileJavTurnDecel);
    Vec3Scale(n, s, velocity);
}

// Avoidance overrides the stage: its default rate of 100 is well above the 25 of ascent and 45 of
// descent, so an obstacle turns the drone faster than its target does.
float DroneTurnRate(const game_entity_t *ent, bool avoiding)
{
    if (avoiding)
        return Dvar_GetFloat(missileDroneTurnRateAvoidance);
    ASSERT(ent->missile.stage == MISSILESTAGE_ASCENT || ent->missile.stage == MISSILESTAGE_DESCENT);
    return Dvar_GetFloat(ent->missile.stage == MISSILESTAGE_ASCENT ? missileDroneTurnRateAscent
                                                                   : missileDroneTurnRateDecent);
}

// Moves the drone by its velocity and faces it with the given bank.
void DroneMove(game_entity_t *ent, float bank)
{
    trajectory_t &pos = ent->s.lerp.pos;
    // trDelta still holds the previous velocity here, because DroneLookAheadAndSpeed writes the
    // new one after its turns are done.
    Vec3Mad(pos.trBase, kFrameSeconds, pos.trDelta, pos.trBase);
    vec3_t angles;
    Vec3ToAngles(pos.trDelta, angles);
    // Pitch and yaw follow the velocity; only the bank is the caller's choice.
    angles[2] = bank;
    G_SetEntityAngles(ent, angles);
}

float DroneBank(float theta, float yawChange, float bank)
{
    float maxRoll = Dvar_GetFloat(missileDroneTurnMaxRoll);
    if (yawChange < 0.0f)
        maxRoll = -maxRoll;
    // The wanted bank grows with the turn: a theta of 30 with the defaults 300 and 40 asks for 4
    // degrees, signed by the side of the turn.
    const float want = theta / Dvar_GetFloat(missileDroneTurnMaxRate) * maxRoll;
    const float maxChange = Dvar_GetFloat(missileDroneTurnMaxRollChange);
    // The bank moves at most this much a frame: from level, a wish for 4 degrees gives 3 now and 4
    // in the next frame if the turn stays the same.
    if (std::fabs(want - bank) > maxChange)
        return bank + std::copysign(maxChange, want - bank);
    return want;
}

// Corrects the difference of two yaws across the 0/360 seam: 350 minus 10 gives 340, which becomes
// -20. One correction is enough for yaws within a single turn.
float WrapYaw(float delta)
{
    if (delta > 180.0f)
        return delta - 360.0f;
    if (delta < -180.0f)
        return delta + 360.0f;
    return delta;
}

// Turns from c toward d; returns the turn measure and the new direction.
float DroneTurn(game_entity_t *ent, const vec3_t c, const vec3_t d, float bank, bool avoiding, vec3_t n)
{
    float rate = DroneTurnRate(ent, avoiding);
    const float theta = TurnMeasure(c, d);
    if (theta <= 0.1f) {
        Vec3Copy(d, n);
        if (DebugText())
            Com_Printf(CON_CHANNEL_SERVER, "dot:%.2f ", theta);
        // Flying straight, the drone levels out gradually: at the default 0.85 a bank of 10
        // becomes 8.5.
        DroneMove(ent, bank * Dvar_GetFloat(missileDroneflattenRollRatio));
        return theta;
    }
    const float p = 20.0f * theta;
    if (p < rate) {
        // A small remaining turn is not taken whole. With the default 0.9 the rate becomes nine
        // tenths of p, so the interpolation below covers 90 percent of it and the drone eases onto
        // its course. An avoiding drone takes the wanted direction at once instead.
        rate = p * Dvar_GetFloat(missileDroneTurnRateSmallAdjustments);
        if (avoiding || p < rate) {
            Vec3Copy(d, n);
            if (DebugText())
                Com_Printf(CON_CHANNEL_SERVER, "dot:%.2f ", theta);
            return theta;
        }
    }
    Interpolate(c, d, rate / p, n);
    if (DebugText())
        Com_Printf(CON_CHANNEL_SERVER, "dot:%.2f frac:%.2f =%.0f/%.0f \n", theta, rate / p, rate, p);
    if (DebugDraw()) {
        const vec4_t colors[3] = {{0, 1, 0, 1}, {0, 0, 1, 1}, {1, 0, 0, 1}};
        DebugLine(ent->s.lerp.pos.trBase, d, 100.0f, colors[0]);
        DebugLine(ent->s.lerp.pos.trBase, n, 100.0f, colors[1]);
        DebugLine(ent->s.lerp.pos.trBase, c, 100.0f, colors[2]);
    }
    const float yawC = Vec3ToYaw(c);
    const float yawN = Vec3ToYaw(n);
    if (DebugText() && avoiding) {
        Com_Printf(CON_CHANNEL_SERVER, "target: %.2f current:%.2f result:%.2f diff:%.2f \n", d[1], c[1], n[1],
                   n[1] - c[1]);
        Com_Printf(CON_CHANNEL_SERVER, "YAWOUT current: %.2f result:%.2f diff:%.2f \n", yawC, yawN, yawC - yawN);
    }
    // Old yaw minus new, so a turn toward larger yaw gives a negative difference and a negative
    // bank.
    DroneMove(ent, DroneBank(theta, WrapYaw(yawC - yawN), bank));
    return theta;
}

// The look-ahead: true with the obstacle's normal when something lies in the drone's way.
bool DroneObstacle(const game_entity_t *ent, const vec3_t n, float length, vec3_t normal)
{
    vec3_t end;
    Vec3Mad(ent->r.currentOrigin, length, n, end);
    int mask = ent->clipmask & ~DRONE_LOOKAHEAD_DROPPED_CONTENTS;
    TraceResults trace;
    G_MissileTrace(&trace, ent->r.currentOrigin, end, ent->s.number, mask, ent->s.weapon);
    // Glass in the way is traced again without the shard contents, so that shards alone do not
    // count as an obstacle.
    if (trace.hitType == TRACE_HITTYPE_GLASS) {
        mask &= ~CONTENTS_GLASS_SHARD;
        G_MissileTrace(&trace, ent->r.currentOrigin, end, ent->s.number, mask, ent->s.weapon);
    }
    // A trace that starts inside something gives no usable surface to turn from, so it is treated
    // as a clear path.
    if (trace.startsolid || trace.fraction >= 1.0f)
        return false;
    if (DebugDraw()) {
        const vec4_t yellow = {1, 1, 0, 1};
        vec3_t hit;
        for (int i = 0; i < 3; ++i)
            hit[i] = ent->r.currentOrigin[i] + trace.fraction * (end[i] - ent->r.currentOrigin[i]);
        CG_DebugLine(ent->r.currentOrigin, hit, yellow, 0, kDebugMsec);
        DebugLine(hit, trace.normal, 100.0f, yellow);
    }
    Vec3Copy(trace.normal, normal);
    return true;
}

void DroneLookAheadAndSpeed(game_entity_t *ent, const vec3_t d, float aimDistSq)
{
    float *velocity = ent->s.lerp.pos.trDelta;
    vec3_t c;
    float s = Vec3NormalizeTo(velocity, c);
    // Read before the first turn, which sets new angles, so that both turns start from the same
    // bank.
    const float bank = ent->s.lerp.apos.trBase[2];
    // Two seconds of flight by default, capped at 800: at 300 units/s the drone looks 600 ahead,
    // from 400 on the full 800.
    const float length = std::min(Dvar_GetFloat(missileDroneDistanceAvoidance),
                                  s * Dvar_GetFloat(missileDroneDistanceAvoidanceSec));
    vec3_t n;
    float theta = DroneTurn(ent, c, d, bank, false, n);
    vec3_t normal;
    // Close to the aim point the look-ahead is off, by default within 800 units (640000 squared),
    // or the target itself would be dodged as an obstacle.
    if (aimDistSq > Dvar_GetFloat(missileDroneDistSqTargetAvoidanceDisabled) && DroneObstacle(ent, n, length, normal)) {
        // Starts again from the old direction c, with the obstacle's normal as the wanted one; n
        // and theta of the first turn are replaced, so the speed below follows the avoiding turn.
        theta = DroneTurn(ent, c, normal, bank, true, n);
        if (DebugText())
            Com_Printf(CON_CHANNEL_SERVER, "Drone Avoidance Active\n");
    }
    if (theta < 30.0f)
        s = PhaseSpeed(ent, s, missileDroneAccelClimb, missileDroneSpeedLimitClimb, missileDroneAccelDescend,
                       missileDroneSpeedLimitDescend);
    s *= 1.0f - theta / 180.0f * Dvar_GetFloat(missileDroneTurnDecel);
    Vec3Scale(n, s, velocity);
}

} // namespace

void G_RegisterMissileFlightDvars()
{
    RegisterRows(s_flightDvarRows);
}

void Projectile_JavelinSteering(game_entity_t *ent, const WeaponDef *weapDef)
{
    vec3_t target;
    float h;
    // Before ignition target and h are not filled in, so nothing below may run.
    if (!FlightAim(ent, weapDef, kJavelin, target, &h))
        return;
    vec3_t d;
    Vec3Sub(target, ent->s.lerp.pos.trBase, d);
    Vec3Normalize(d);
    JavelinTurnAndSpeed(ent, d);
    PrintFlight(ent, kJavelin, target, h);
}

void Projectile_DroneSteering(game_entity_t *ent, const WeaponDef *weapDef)
{
    PIXBeginNamedEvent(0, "Projectile_DroneSteering");
    vec3_t target;
    float h;
    // No early return here, unlike in the javelin's function: the profiling event opened above has
    // to be closed on both paths.
    if (FlightAim(ent, weapDef, kDrone, target, &h)) {
        vec3_t d;
        Vec3Sub(target, ent->s.lerp.pos.trBase, d);
        // Must be measured before d is normalised, which loses the distance the look-ahead test
        // needs.
        const float aimDistSq = Vec3LengthSq(d);
        Vec3Normalize(d);
        DroneLookAheadAndSpeed(ent, d, aimDistSq);
        PrintFlight(ent, kDrone, target, h);
    }
    PIXEndNamedEvent();
}
