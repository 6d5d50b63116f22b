/*
 * Steers guided missiles by rewriting the velocity in their position trajectory, and handles
 * launch, detonation and the owner's view lock. G_MissileGuide picks a method from the weapon's
 * guidance type: the pursuit types derive an aim point, split it into a part along the heading and
 * a part to the right, and turn these into limited accelerations. TV-guided and drone missiles are
 * then moved by G_MissileGuidedAdvance, while a Hellfire linked to its owner is moved by
 * G_MissileControlledStep. Boost, coast and trigger state is kept as bits in missile.status, and
 * the link between player and missile is the player's viewlocked_entNum plus a flag.
 */
#include "game/g_missile_guidance.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_event_numbers.h"
#include "bgame/bg_pmove.h"
#include "bgame/bg_trajectory.h"
#include "bgame/bg_user_cmd.h"
#include "bgame/bg_weapon_ammo.h"
#include "bgame/bg_weapons.h"
#include "game/g_client_view.h"
#include "cgame/cg_draw_debug.h"
#include "game/g_debug_draw.h"
#include "game/g_dobj.h"
#include "game/g_dvar_rows.h"
#include "game/g_main.h"
#include "game/g_missile.h"
#include "game/g_missile_attractors.h"
#include "game/g_missile_flight.h"
#include "game/g_missile_impact.h"
#include "game/g_player_link.h"
#include "game/g_scr_const.h"
#include "game/g_spawn.h"
#include "game/g_target.h"
#include "game/g_utils.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "server/sv_world.h"
#include "turret/turret_use.h"
#include "universal/com_vector.h"

namespace {

// These pointers are null until registration, and the steering code reads most of them without a
// check, so G_RegisterMissileGuidanceDvars has to run before a missile is steered.
const dvar_t *missileHellfireMaxSlope;
const dvar_t *missileHellfireUpAccel;
const dvar_t *missileTVGuidedStickDeadzone;
const dvar_t *missileTVGuidedTurnRate;
const dvar_t *missileTVGuidedMaxRollAngle;
const dvar_t *missileTVGuidedTurningRollAccel;
const dvar_t *missileTVGuidedFlatteningRollAccel;
const dvar_t *missileTVGuidedBoost;
const dvar_t *missileTVGuidedBoostSpeedUp;
const dvar_t *missileTVGuidedBoostSpeedDown;
const dvar_t *missileTVGuidedMPSpecific;

using namespace dvar_rows;

const EngineDvarRow s_guidanceDvarRows[] = {
    {"missileHellfireMaxSlope", DVAR_TYPE_FLOAT, Float(0.3f), FloatRange(0.0f, FLT_MAX), 0, "How steeply a Hellfire may climb", &missileHellfireMaxSlope},
    {"missileHellfireUpAccel", DVAR_TYPE_FLOAT, Float(20.0f), FloatRange(0.1f, FLT_MAX), 0, "Largest upward acceleration of a Hellfire", &missileHellfireUpAccel},
    {"missileTVGuidedStickDeadzone", DVAR_TYPE_INT, Int(15), IntRange(-128, 127), 0, "Stick dead zone of a TV-guided missile", &missileTVGuidedStickDeadzone},
    {"missileTVGuidedTurnRate", DVAR_TYPE_FLOAT, Float(3.0f), FloatRange(0.0f, FLT_MAX), 0, "Degrees per frame at full stick", &missileTVGuidedTurnRate},
    {"missileTVGuidedMaxRollAngle", DVAR_TYPE_FLOAT, Float(35.0f), FloatRange(0.0f, FLT_MAX), 0, "Largest roll when turning", &missileTVGuidedMaxRollAngle},
    {"missileTVGuidedTurningRollAccel", DVAR_TYPE_FLOAT, Float(1.5f), FloatRange(0.0f, FLT_MAX), 0, "Roll approach rate while turning", &missileTVGuidedTurningRollAccel},
    {"missileTVGuidedFlatteningRollAccel", DVAR_TYPE_FLOAT, Float(2.0f), FloatRange(0.0f, FLT_MAX), 0, "Roll approach rate when flattening", &missileTVGuidedFlatteningRollAccel},
    {"missileTVGuidedBoost", DVAR_TYPE_FLOAT, Float(2.0f), FloatRange(0.1f, 10.0f), 0, "Boost speed as a multiple of the projectile speed", &missileTVGuidedBoost},
    {"missileTVGuidedBoostSpeedUp", DVAR_TYPE_INT, Int(1000), IntRange(0, 10000), 0, "Speed gain per second while boosting", &missileTVGuidedBoostSpeedUp},
    {"missileTVGuidedBoostSpeedDown", DVAR_TYPE_INT, Int(-1000), IntRange(-10000, 0), 0, "Speed change per second above normal speed", &missileTVGuidedBoostSpeedDown},
    {"missileTVGuidedMPSpecific", DVAR_TYPE_BOOL, Bool(true), NO_DOMAIN, 0, "TV-guided missiles behave as in multiplayer", &missileTVGuidedMPSpecific},
};

enum : int {
    CONTENTS_SKY = 0x800,
    WIRE_GUIDED_CLIP_MASK = 0x280e833,
    TV_GUIDED_CONTENTS = 0x2100,
    SVF_TV_GUIDED = 0x10,
    TV_GUIDED_HEALTH = 10000,
    PWF_GUIDED_MISSILE_VIEW = 0x200,
    PWF_BIT21 = 0x200000,
    BUTTON_TV_BOOST = 0x10000,
    BUTTON_LINKED_BOOST = 0x100000,
};

// Motion and rates are integrated with this fixed step, not with measured time, so the tuning
// assumes 20 frames per second.
constexpr float kFrameSeconds = 0.05f;
constexpr float kStickFull = 126.0f;
// A linked Hellfire flies at these speeds; the weapon's projectileSpeed plays no part in
// LinkedSpeed.
constexpr float kLinkedSpeed = 3000.0f;
constexpr float kLinkedBoostSpeed = 6000.0f;
constexpr float kLinkedCoastSpeed = 750.0f;

const WeaponDef *DefOf(const game_entity_t *ent)
{
    return G_MissileWeaponDef(ent);
}

// Gives null for a missile without an owner and also for an owner that is not a client, so callers
// need one check before touching player state.
game_entity_t *OwnerPlayer(const game_entity_t *missile)
{
    if (!missile->r.ownerNum.isDefined())
        return nullptr;
    game_entity_t *owner = missile->r.ownerNum.ent();
    return owner && owner->client ? owner : nullptr;
}

// A missile without an owning player reads as having no button held.
uint32_t OwnerButtons(const game_entity_t *missile)
{
    const game_entity_t *owner = OwnerPlayer(missile);
    return owner ? owner->client->sess.cmd.buttons[0] : 0;
}

// Unlike Clamp, NaN and a range whose low passes its high give low: the limits come from the
// weapon's steering setting, which may be zero or negative.
float ClampToLow(float value, float low, float high)
{
    // The argument order matters: both functions return their first argument when the comparison
    // is false, so min passes a NaN on and max then picks low.
    return std::max(low, std::min(value, high));
}

// Approaches want by half the difference (rate 10/s over a frame), snapping when close.
float Approach(float value, float want)
{
    // The step is half the gap: going from 0 to 100 gives 50, then 75, then 87.5.
    const float step = (want - value) * 10.0f * kFrameSeconds;
    if (std::fabs(want - value) < 0.001f || std::fabs(step) >= std::fabs(want - value))
        return want;
    return value + step;
}

// The weapon index is tested before the definition is looked up, so a target missile with no
// weapon counts as not TV-guided.
bool TargetIsTVGuided(const game_entity_t *ent)
{
    const game_entity_t *target = ent->missileTargetEnt.ent();
    if (!target || target->s.eType != ET_MISSILE || !BG_GetWeaponIndex(target->s.weapon))
        return false;
    return BG_GetWeaponDef(target->s.weapon)->guidedMissileType == MISSILE_GUIDANCE_TVGUIDED;
}

// The acceleration along the missile's right for a target at (x, y) of its frame; the missile may
// explode on a TV-guided target in reach.
float HorizontalSteering(game_entity_t *ent, const WeaponDef *def, float x, float y, float s, float reach)
{
    const float maxAccel = def->maxSteeringAccel;
    const float speed = static_cast<float>(def->projectileSpeed);
    // The tightest circle the missile can fly at full speed, v * v / a: speed 1000 with an
    // acceleration of 2000 gives 500. PursuitSteering has already ruled out a zero speed or
    // acceleration.
    const float minRadius = speed * speed / maxAccel;
    // Radius of the circle that starts along the current heading and passes through the target. A
    // target 400 ahead and 200 to the right gives (160000 + 40000) / 400 = 500; one to the left
    // gives a negative radius. With y at zero the path is straight, and FLT_MAX avoids the
    // division.
    float radius = y == 0.0f ? FLT_MAX : (x * x + y * y) / (2.0f * y);
    if (x > 0.0f) {
        if (y == 0.0f || radius == 0.0f)
            return 0.0f;
        // A circle tighter than the missile can fly is widened to the limit, keeping the sign and
        // so the side to turn to.
        if (std::fabs(radius) < minRadius)
            radius = std::copysign(minRadius, radius);
        // This is twice the acceleration that would hold the circle, so the heading comes round
        // early. At s = 1000 and a radius of 2000 it asks for 1000; at a radius of 500 it asks for
        // 4000 and is cut to maxAccel.
        return ClampToLow(2.0f * s * s / radius, -maxAccel, maxAccel);
    }
    float accel = 0.0f;
    // The target is abeam or behind. Far enough out, the missile turns as hard as it can, to the
    // left if the target is exactly behind. A target inside the turning circle can't be reached by
    // turning, so the missile flies straight on to gain room. With a minimum radius of 500 the
    // limit is 560: x = -100, y = 200 gives 125 and no turn, x = -1000, y = 200 gives 2600 and a
    // full turn right.
    if (std::fabs(radius) >= minRadius + 60.0f)
        accel = y <= 0.0f ? -maxAccel : maxAccel;
    // Reached only once the target is no longer ahead, so this catches a near miss. The caller
    // must check the entity again afterwards, because it may have exploded here.
    if (TargetIsTVGuided(ent) && reach <= static_cast<float>(def->explosionRadius))
        G_MissileExplode(ent);
    return accel;
}

// The factor 20 is one over the frame time, so an unclamped result reaches the wanted speed in one
// frame: from 40 to 100 takes 1200, and 1200 * 0.05 adds the missing 60.
float SteerVerticalSpeed(const game_entity_t *ent, float want, float low, float high)
{
    return ClampToLow((want - ent->s.lerp.pos.trDelta[2]) * 20.0f, low, high);
}

// Wants the climb rate that follows the slope to the aim point, scaled down by how far the point
// lies off the heading. With x = 800, h = 1000, z = -500 and s = 1000 that is 800 * -0.5 = -400.
// An aim point behind or directly above or below gives no acceleration, so the vertical speed is
// kept.
float PursuitVertical(const game_entity_t *ent, const WeaponDef *def, float x, float z, float s, float h)
{
    if (h == 0.0f || x / h < 0.0f)
        return 0.0f;
    const float want = std::fabs(x / h * s) * z / h;
    return SteerVerticalSpeed(ent, want, -def->maxSteeringAccel, def->maxSteeringAccel);
}

// A Hellfire climbs until its ballistic arc reaches the target, then dives for good.
float HellfireVertical(game_entity_t *ent, const WeaponDef *def, float x, float z, float s, float h)
{
    trajectory_t &pos = ent->s.lerp.pos;
    // For a Hellfire, trDuration serves as the flag that the dive has begun. It is set below and
    // not cleared here, so the climb can't resume.
    if (pos.trDuration)
        return PursuitVertical(ent, def, x, z, s, h);
    // Estimated time to the target at projectile speed. The distance along the heading is used if
    // the target is ahead, otherwise the plain horizontal distance.
    const float t = (x > 0.0f && s != 0.0f ? x : h) / static_cast<float>(def->projectileSpeed);
    if (t <= 0.0f)
        return 0.0f;
    // The vertical speed needed now to arrive at height z after t seconds while being pulled down
    // at maxSteeringAccel, less a tenth. With z = 0, t = 2 and an acceleration of 500 it is 500 *
    // 0.9 = 450; at s = 1000 the default slope limit of 0.3 then cuts it to 300.
    float want = (z / t + def->maxSteeringAccel * 0.5f * t) * 0.9f;
    want = std::min(want, Dvar_GetFloat(missileHellfireMaxSlope) * s);
    // Still too slow upward, so keep climbing. At the default limit of 20 the climb rate gains at
    // most 1 unit per second each frame.
    if (want > pos.trDelta[2])
        return SteerVerticalSpeed(ent, want, -def->maxSteeringAccel, Dvar_GetFloat(missileHellfireUpAccel));
    // The climb rate has caught up with the falling demand. This frame adds nothing vertical, and
    // pursuit takes over from the next one.
    pos.trDuration = 1;
    return 0.0f;
}

float VerticalSteering(game_entity_t *ent, const WeaponDef *def, float x, float z, float s, float h)
{
    switch (def->guidedMissileType) {
    case MISSILE_GUIDANCE_SIDEWINDER:
    case MISSILE_GUIDANCE_WIREGUIDED:
    case MISSILE_GUIDANCE_TVGUIDED:
        return PursuitVertical(ent, def, x, z, s, h);
    case MISSILE_GUIDANCE_HELLFIRE:
        return HellfireVertical(ent, def, x, z, s, h);
    // Other types that come through here are steered sideways only.
    default:
        return 0.0f;
    }
}

// Without a target the missile keeps its velocity. Each component approaches its goal separately,
// so sharp turns cost speed: going from (1000, 0, 0) toward (0, 1000, 0) gives (500, 500, 0) after
// one frame, a speed of about 707.
void HeatSeek(game_entity_t *ent, const WeaponDef *def)
{
    if (!ent->missileTargetEnt.isDefined())
        return;
    vec3_t target;
    G_GetMissileTargetPos(ent, target);
    vec3_t want;
    Vec3Sub(target, ent->s.lerp.pos.trBase, want);
    Vec3Normalize(want);
    Vec3Scale(want, static_cast<float>(def->projectileSpeed), want);
    for (int i = 0; i < 3; ++i)
        ent->s.lerp.pos.trDelta[i] = Approach(ent->s.lerp.pos.trDelta[i], want[i]);
}

// The TV-guided aim point from the owner's stick; the lateral acceleration it asks for.
float TVGuidedAim(game_entity_t *ent, const WeaponDef *def, vec3_t aim)
{
    const game_entity_t *owner = OwnerPlayer(ent);
    const float p = owner ? owner->client->sess.cmd.pitchmove : 0.0f;
    const float y = owner ? owner->client->sess.cmd.yawmove : 0.0f;
    const float deadzone = static_cast<float>(Dvar_GetInt(missileTVGuidedStickDeadzone));
    const float maxRoll = Dvar_GetFloat(missileTVGuidedMaxRollAngle);
    vec3_t angles;
    Vec3Copy(ent->r.currentAngles, angles);
    const bool pitching = std::fabs(p) > deadzone;
    const bool yawing = std::fabs(y) > deadzone;
    if (pitching)
        angles[0] += p / kStickFull * Dvar_GetFloat(missileTVGuidedTurnRate);
    float wantRoll = 0.0f;
    float approach = Dvar_GetFloat(missileTVGuidedFlatteningRollAccel);
    float lateral = 0.0f;
    if (yawing) {
        // Positive yawmove turns left, so the roll and the acceleration along the right vector
        // take the opposite sign. Half stick, 63, gives 1.5 degrees of yaw, a wanted roll of -17.5
        // and half of maxSteeringAccel to the left with the default settings.
        angles[1] += y / kStickFull * Dvar_GetFloat(missileTVGuidedTurnRate);
        wantRoll = -(y / kStickFull * maxRoll);
        lateral = -(def->maxSteeringAccel * y / kStickFull);
        approach = Dvar_GetFloat(missileTVGuidedTurningRollAccel);
    }
    float &roll = ent->s.lerp.apos.trBase[2];
    // The roll closes a fixed share of the gap each frame, 0.05 * 1.5 = 7.5 percent while turning
    // by default. It is kept in the angle trajectory because G_MissileGuidedAdvance rebuilds pitch
    // and yaw from the velocity, which holds no roll.
    roll += (wantRoll - roll) * kFrameSeconds * approach;
    if (!pitching && !yawing) {
        angles[0] += p;
        angles[1] += y;
        roll = std::max(ent->r.currentAngles[2], -maxRoll);
    }
    vec3_t forward;
    AnglesToVectors(angles, forward, nullptr, nullptr);
    // The point ahead feeds the vertical steering and the debug drawing; the sideways turn comes
    // from the returned value.
    Vec3Mad(ent->r.currentOrigin, 300.0f, forward, aim);
    return lateral;
}

// Aims at the spot the owner is looking at: a trace from his eye along his view, cut off at the
// first hit. If nothing is hit the fraction is 1 and the aim point is the far end, 30000 units
// out. Without an owning player it returns false and the missile flies on unsteered.
bool WireGuidedAim(const game_entity_t *ent, vec3_t aim)
{
    const game_entity_t *owner = OwnerPlayer(ent);
    if (!owner)
        return false;
    vec3_t eye;
    G_GetPlayerViewOrigin(&owner->client->ps, eye, false);
    vec3_t forward;
    AnglesToVectors(owner->client->ps.viewangles, forward, nullptr, nullptr);
    vec3_t end;
    Vec3Mad(eye, 30000.0f, forward, end);
    TraceResults trace;
    G_TraceFiltered(&trace, eye, end, owner->s.number, WIRE_GUIDED_CLIP_MASK, nullptr, nullptr);
    for (int i = 0; i < 3; ++i)
        aim[i] = eye[i] + trace.fraction * (end[i] - eye[i]);
    return true;
}

void DrawAim(const game_entity_t *ent, const vec3_t aim)
{
    if (!missileDebugDraw || !Dvar_GetBool(missileDebugDraw))
        return;
    const vec4_t red = {1.0f, 0.0f, 0.0f, 1.0f};
    CG_DebugLine(ent->s.lerp.pos.trBase, aim, red, 0, 200);
    G_DebugCircle(aim, 10.0f, red, 0, true, 500);
}

// Steering toward an aim point: Sidewinder, Hellfire, Ballistic, wire-guided and TV-guided.
void PursuitSteering(game_entity_t *ent, const WeaponDef *def)
{
    // Weapon data without a turning ability leaves the missile unsteered.
    if (def->maxSteeringAccel <= 0.0f || def->projectileSpeed <= 0)
        return;
    trajectory_t &pos = ent->s.lerp.pos;
    const float s = std::sqrt(pos.trDelta[0] * pos.trDelta[0] + pos.trDelta[1] * pos.trDelta[1]);
    vec3_t f = {pos.trDelta[0], pos.trDelta[1], 0.0f};
    Vec3Normalize(f);
    // The heading turned a quarter to the right in the horizontal plane: (1, 0) gives (0, -1).
    // Positive y below therefore means the aim point is on the right.
    const vec3_t r = {f[1], -f[0], 0.0f};
    vec3_t aim;
    float stickLateral = 0.0f;
    const int type = def->guidedMissileType;
    if (type == MISSILE_GUIDANCE_TVGUIDED)
        stickLateral = TVGuidedAim(ent, def, aim);
    else if (type == MISSILE_GUIDANCE_WIREGUIDED) {
        if (!WireGuidedAim(ent, aim))
            return;
    } else
        G_GetMissileTargetPos(ent, aim);
    DrawAim(ent, aim);
    vec3_t d;
    Vec3Sub(aim, pos.trBase, d);
    const float x = d[0] * f[0] + d[1] * f[1];
    const float y = d[0] * r[0] + d[1] * r[1];
    const float h = std::sqrt(x * x + y * y);
    float lateral = stickLateral;
    if (type != MISSILE_GUIDANCE_TVGUIDED) {
        lateral = HorizontalSteering(ent, def, x, y, s, Vec3Length(d));
        // HorizontalSteering may have exploded the missile, so its velocity must not be touched
        // unless it is still a live missile.
        if (!ent->r.inuse || ent->s.eType != ET_MISSILE)
            return;
    }
    const float vertical = VerticalSteering(ent, def, x, d[2], s, h);
    // Only the velocity changes here; moving the missile is left to later steps.
    pos.trDelta[0] += r[0] * lateral * kFrameSeconds;
    pos.trDelta[1] += r[1] * lateral * kFrameSeconds;
    pos.trDelta[2] += vertical * kFrameSeconds;
}

// Adjusts the speed along the nose; velocity across the nose is left as it is.
void TVGuidedThrottle(game_entity_t *ent, const WeaponDef *def)
{
    ent->clipmask &= ~CONTENTS_SKY;
    vec3_t forward;
    AnglesToVectors(ent->r.currentAngles, forward, nullptr, nullptr);
    float *velocity = ent->s.lerp.pos.trDelta;
    const float v = Vec3Dot(velocity, forward);
    const float speed = static_cast<float>(def->projectileSpeed);
    uint8_t &status = ent->missile.status;
    const bool held = (OwnerButtons(ent) & BUTTON_TV_BOOST) != 0;
    // The boost is armed by a frame with the button up, so a button still held from before launch
    // does nothing until it is released and pressed again.
    if (!held || !(status & MISSILE_STATUS_BOOST_ARMED)) {
        if (!held)
            status |= MISSILE_STATUS_BOOST_ARMED;
        status &= ~MISSILE_STATUS_BOOSTING;
        // Below normal speed the shortfall is made up at once. Otherwise the default of -1000
        // takes off 50 each frame, so 1200 becomes 1150.
        const float add = v < speed ? speed - v : static_cast<float>(Dvar_GetInt(missileTVGuidedBoostSpeedDown)) * kFrameSeconds;
        Vec3Mad(velocity, add, forward, velocity);
        return;
    }
    status |= MISSILE_STATUS_BOOSTING;
    // The setting is added to one: with the default 2 and a projectile speed of 1000 the ceiling
    // is 3000.
    const float boostSpeed = speed * (1.0f + Dvar_GetFloat(missileTVGuidedBoost));
    // Gains 50 a frame by default. The last step may overshoot the ceiling, and the other branch
    // then takes off exactly the excess.
    const float add = v < boostSpeed ? static_cast<float>(Dvar_GetInt(missileTVGuidedBoostSpeedUp)) * kFrameSeconds
                                     : boostSpeed - v;
    Vec3Mad(velocity, add, forward, velocity);
}

// Returns the new speed of a linked Hellfire from its speed v along the nose. Coasting takes
// precedence over boosting, and boosting over the return to cruise speed.
float LinkedSpeed(game_entity_t *ent, float v)
{
    uint8_t &status = ent->missile.status;
    if (status & MISSILE_STATUS_COASTING) {
        // The armed bit is used up here, so the event is sent once and not on each coasting frame.
        if (status & MISSILE_STATUS_BOOST_ARMED) {
            G_AddEntityEvent(ent, EV_MISSILE_REMOTE_BOOST, 0);
            status &= ~MISSILE_STATUS_BOOST_ARMED;
        }
        return kLinkedCoastSpeed;
    }
    // The boost is a single kick to 6000, not a held throttle. The boosting bit blocks this branch
    // from the next frame on, and since LinkedSpeed doesn't clear that bit, the speed then decays
    // by 25 a frame, taking 120 frames to get back to 3000.
    if ((OwnerButtons(ent) & BUTTON_LINKED_BOOST) && (status & MISSILE_STATUS_BOOST_ARMED) &&
        !(status & MISSILE_STATUS_BOOSTING)) {
        // Within 500 of boost speed the missile is topped up without spending the boost or
        // notifying scripts.
        if (kLinkedBoostSpeed - v > 500.0f) {
            status |= MISSILE_STATUS_BOOSTING;
            G_AddEntityEvent(ent, EV_MISSILE_REMOTE_BOOST, 0);
            // The owner can't be null here, because a held button was read from him.
            GScr_Notify(OwnerPlayer(ent), scr_const.missile_boost, 0);
        }
        return kLinkedBoostSpeed;
    }
    if (v < kLinkedSpeed - 0.001f)
        return std::min(v + 100.0f, kLinkedSpeed);
    if (v > kLinkedSpeed + 0.001f)
        return std::max(v - 25.0f, kLinkedSpeed);
    return v;
}

void TakeGuidedMissileView(game_entity_t *missile)
{
    game_entity_t *owner = OwnerPlayer(missile);
    if (!owner)
        return;
    player_state_t &ps = owner->client->ps;
    // The turret has to be released before the view lock is overwritten, since that lock is the
    // only thing used here to find it. The range is checked before the number indexes g_entities.
    if ((ps.eFlags & EF_TURRET) && ps.viewlocked_entNum >= 0 && ps.viewlocked_entNum < ENTITYNUM_WORLD &&
        g_entities[ps.viewlocked_entNum].s.eType == ET_TURRET)
        Turret_StopUse(&g_entities[ps.viewlocked_entNum]);
    ps.viewlocked_entNum = static_cast<int16_t>(missile->s.number);
    ps.weapFlags |= PWF_GUIDED_MISSILE_VIEW;
    ps.weapFlags &= ~static_cast<uint64_t>(PWF_BIT21);
    // Keeps the view angles the player had when the missile took over his view.
    Vec3Copy(ps.viewangles, owner->client->guidedMissileReturnAngles);
}

int FlightMode(const game_entity_t *missile)
{
    const game_entity_t *target = missile->missileTargetEnt.isDefined() ? missile->missileTargetEnt.ent() : nullptr;
    // No target, or one that is not in the target list (index MAX_TARGETS), flies direct.
    const int index = target ? G_GetTargetIndex(target) : MAX_TARGETS;
    // Must come before the slot lookup, so that MAX_TARGETS is not used as a slot index.
    if (index >= MAX_TARGETS)
        return MISSILEFLIGHTMODE_DIRECT;
    const target_t *slot = G_GetTargetSlot(index);
    return (slot->flags & TARGET_FLAG_TOP_ATTACK) ? MISSILEFLIGHTMODE_TOP : MISSILEFLIGHTMODE_DIRECT;
}

// Starts the interval that G_TVGuidedChargeFlightTime bills and empties the count on the weapon
// the owner holds now.
void StartFlightTime(game_entity_t *missile)
{
    missile->missile.guidedFlightStart = level.time;
    game_entity_t *owner = OwnerPlayer(missile);
    if (!owner)
        return;
    if (PlayerHeldWeapon *held = BG_GetHeldWeapon(&owner->client->ps, owner->client->ps.weapon))
        held->fuelTime = 0;
}

// New random turn rates: the first in [-c, c), later ones in [0, c) with signs that keep the
// missile wandering around its course.
void NewCurvature(game_entity_t *ent, float c)
{
    float *curvature = ent->missile.curvature;
    if (!(ent->flags & FL_MISSILE_DESTABILIZING)) {
        for (int i = 0; i < 3; ++i)
            curvature[i] = G_RandomFloatRange(-1.0f, 1.0f) * c;
        return;
    }
    // The old signs are needed after the loop has overwritten the rates.
    const vec3_t old = {curvature[0], curvature[1], curvature[2]};
    for (int i = 0; i < 3; ++i)
        curvature[i] = G_RandomFloat() * c;
    // The signs of the first two rates step through a cycle of four: (+, +), (+, -), (-, -), (-,
    // +) and back to (+, +). Pitch and yaw thus each reverse after two changes, and the missile
    // doesn't drift steadily to one side.
    if (old[1] < 0.0f)
        curvature[0] = -curvature[0];
    if (old[0] > 0.0f)
        curvature[1] = -curvature[1];
}

} // namespace

void G_RegisterMissileGuidanceDvars()
{
    RegisterRows(s_guidanceDvarRows);
    G_RegisterMissileFlightDvars();
}

void G_SetMissileExplodeTime(const WeaponDef *weapDef, game_entity_t *missile)
{
    const float autoDetonate = missile->s.lerp.u.missile.autoDetonateTime;
    const float seconds = autoDetonate > 0.0f ? autoDetonate : weapDef->projectileLifetime;
    // The result is an absolute level time in milliseconds: 2.5 seconds becomes level.time + 2500.
    // Even a long lifetime is capped at MISSILE_MAX_LIFE from now.
    missile->thinkTime = std::min(level.time + static_cast<int>(seconds * 1000.0f), level.time + MISSILE_MAX_LIFE);
}

// Sets up the per-type state that the later steps rely on: the flight stage and mode for Javelin
// and drone, and for TV-guided missiles the health, the owner's view and the flight clock.
void G_MissileGuidedLaunch(game_entity_t *missile, const WeaponDef *weapDef)
{
    const int type = weapDef->guidedMissileType;
    if (type == MISSILE_GUIDANCE_JAVELIN || type == MISSILE_GUIDANCE_DRONE) {
        missile->missile.stage = 0;
        missile->missile.flightMode = FlightMode(missile);
    }
    // Converts the distance flown before wandering into milliseconds: 500 units at speed 1000
    // gives 500. The test keeps a zero speed out of the division.
    if (weapDef->projectileSpeed > 0)
        missile->missile.destabilizeTime = static_cast<int>(static_cast<float>(weapDef->destabilizeDistance) /
                                                            static_cast<float>(weapDef->projectileSpeed) * 1000.0f);
    if (type != MISSILE_GUIDANCE_TVGUIDED)
        return;
    missile->r.contents |= TV_GUIDED_CONTENTS;
    missile->r.svFlags |= SVF_TV_GUIDED;
    missile->takedamage = 1;
    missile->health = TV_GUIDED_HEALTH;
    TakeGuidedMissileView(missile);
    StartFlightTime(missile);
}

// The offset is in the target's own axes, so the aimed spot turns with the target. The target is
// used without a check, so callers must make sure there is one.
void G_GetMissileTargetPos(const game_entity_t *ent, vec3_t out)
{
    const game_entity_t *target = ent->missileTargetEnt.ent();
    vec3_t axis[3];
    AnglesToAxis(target->r.currentAngles, axis);
    const float *offset = ent->missile.targetOffset;
    Vec3Copy(target->r.currentOrigin, out);
    for (int i = 0; i < 3; ++i)
        Vec3Mad(out, offset[i], axis[i], out);
}

void G_MissileGuide(game_entity_t *ent)
{
    const WeaponDef *def = DefOf(ent);
    const int type = def->guidedMissileType;
    if (type == MISSILE_GUIDANCE_NONE)
        return;
    // Wire-guided and TV-guided missiles aim from their owner's input, and HeatSeek checks for a
    // target itself.
    const bool needsTarget =
        type != MISSILE_GUIDANCE_WIREGUIDED && type != MISSILE_GUIDANCE_TVGUIDED && type != MISSILE_GUIDANCE_HEATSEEKING;
    if (needsTarget && !ent->missileTargetEnt.isDefined())
        return;
    // No steering until timeToAccelerate seconds have passed since trTime: with 0.5, a missile 300
    // ms into flight still has 0.2 to go and is skipped.
    if (def->timeToAccelerate - static_cast<float>(level.time - ent->s.lerp.pos.trTime) / 1000.0f > 0.0f)
        return;
    if (type == MISSILE_GUIDANCE_JAVELIN)
        Projectile_JavelinSteering(ent, def);
    else if (type == MISSILE_GUIDANCE_DRONE)
        Projectile_DroneSteering(ent, def);
    else if (type == MISSILE_GUIDANCE_HEATSEEKING)
        HeatSeek(ent, def);
    else
        PursuitSteering(ent, def);
}

// Moves a linked Hellfire itself and returns the new position. On false, origin is left unwritten
// and the missile has not moved.
bool G_MissileControlledStep(game_entity_t *ent, vec3_t origin)
{
    if (!G_IsMissileControlledByOwner(ent))
        return false;
    ent->clipmask &= ~CONTENTS_SKY;
    vec3_t forward;
    AnglesToVectors(ent->s.lerp.apos.trBase, forward, nullptr, nullptr);
    trajectory_t &pos = ent->s.lerp.pos;
    const float speed = LinkedSpeed(ent, Vec3Dot(pos.trDelta, forward));
    // The whole velocity is laid along the nose, so the missile goes exactly where it points and
    // sideways drift is dropped.
    Vec3Scale(forward, speed, pos.trDelta);
    Vec3Mad(pos.trBase, kFrameSeconds, pos.trDelta, pos.trBase);
    Vec3Copy(pos.trBase, origin);
    return true;
}

// Moves the missile by the velocity G_MissileGuide left, then points it along that velocity.
void G_MissileGuidedAdvance(game_entity_t *ent, const WeaponDef *weapDef)
{
    const int type = weapDef->guidedMissileType;
    if (type != MISSILE_GUIDANCE_TVGUIDED && type != MISSILE_GUIDANCE_DRONE)
        return;
    trajectory_t &pos = ent->s.lerp.pos;
    Vec3Mad(pos.trBase, kFrameSeconds, pos.trDelta, pos.trBase);
    vec3_t angles;
    Vec3ToAngles(pos.trDelta, angles);
    // The roll from steering is put back before the angles are set, since a direction alone can't
    // supply it.
    angles[2] = ent->s.lerp.apos.trBase[2];
    G_SetEntityAngles(ent, angles);
    ent->s.lerp.apos.trType = TR_INTERPOLATE;
    // Runs after the move, so the changed speed counts from the next frame.
    if (type == MISSILE_GUIDANCE_TVGUIDED)
        TVGuidedThrottle(ent, weapDef);
}

// Detonation takes a fresh press: the attack button must be seen up once after launch, so holding
// it from the shot doesn't set the missile off. This has to be called regularly to notice the
// release.
bool G_TVGuidedDetonateRequested(game_entity_t *missile)
{
    if (DefOf(missile)->guidedMissileType != MISSILE_GUIDANCE_TVGUIDED)
        return false;
    if (!(OwnerButtons(missile) & BUTTON_ATTACK)) {
        missile->missile.status |= MISSILE_STATUS_FIRE_RELEASED;
        return false;
    }
    return (missile->missile.status & MISSILE_STATUS_FIRE_RELEASED) != 0;
}

// Bills the flight time since the last call to the owner's held weapon and explodes the missile
// when the lifetime is used up. True means it has exploded and must not be processed further as a
// flying missile. Without an owner or held weapon nothing is billed.
bool G_TVGuidedChargeFlightTime(game_entity_t *missile)
{
    const WeaponDef *def = DefOf(missile);
    if (def->guidedMissileType != MISSILE_GUIDANCE_TVGUIDED)
        return false;
    game_entity_t *owner = OwnerPlayer(missile);
    PlayerHeldWeapon *held = owner ? BG_GetHeldWeapon(&owner->client->ps, owner->client->ps.weapon) : nullptr;
    if (!held)
        return false;
    int elapsed = level.time - missile->missile.guidedFlightStart;
    // Boosting costs double: a 50 ms frame uses 100 ms of the lifetime.
    if (missile->missile.status & MISSILE_STATUS_BOOSTING)
        elapsed *= 2;
    held->fuelTime += elapsed;
    const int limit = static_cast<int>(def->projectileLifetime * 1000.0f);
    if (limit < held->fuelTime) {
        held->fuelTime = limit;
        G_MissileExplode(missile);
        return true;
    }
    // Starts a new interval, so the same time isn't billed twice.
    missile->missile.guidedFlightStart = level.time;
    return false;
}

bool G_MissileDestabilizes(const game_entity_t *ent, const WeaponDef *weapDef)
{
    if (weapDef->weaponType != WEAPTYPE_PROJECTILE || (ent->flags & FL_STABLE_MISSILES))
        return false;
    return weapDef->guidedMissileType == MISSILE_GUIDANCE_NONE ||
           (weapDef->guidedMissileType == MISSILE_GUIDANCE_SIDEWINDER && weapDef->destabilizeDistance > 0);
}

void G_MissileDestabilize(game_entity_t *ent)
{
    const WeaponDef *def = DefOf(ent);
    trajectory_t &pos = ent->s.lerp.pos;
    // trTime marks the last change of course. The first wait is the launch delay from
    // G_MissileGuidedLaunch, later ones last destabilizationRateTime.
    if (pos.trTime + ent->missile.destabilizeTime < level.time) {
        // The range test below is written so that NaN fails it as well.
        const float c = def->destabilizationCurvatureMax;
        // Weapon data out of range leaves the missile on its course.
        if (!(c >= 0.0f && c < 1e9f))
            return;
        // Must precede setting the flag, which NewCurvature reads to tell the first change from
        // later ones.
        NewCurvature(ent, c);
        // This also restarts the timeToAccelerate delay that G_MissileGuide measures from trTime.
        pos.trTime = level.time;
        ent->flags |= FL_MISSILE_DESTABILIZING;
        ent->missile.destabilizeTime = static_cast<int>(def->destabilizationRateTime * 1000.0f);
    }
    if (!(ent->flags & FL_MISSILE_DESTABILIZING))
        return;
    vec3_t angles;
    // The curvature is in degrees per second: a rate of 40 turns the missile 2 degrees a frame.
    Vec3Mad(ent->s.lerp.apos.trBase, kFrameSeconds, ent->missile.curvature, angles);
    G_SetEntityAngles(ent, angles);
    vec3_t forward;
    AnglesToVectors(angles, forward, nullptr, nullptr);
    Vec3Scale(forward, static_cast<float>(def->projectileSpeed), pos.trDelta);
    Vec3Copy(ent->r.currentOrigin, pos.trBase);
    pos.trType = TR_INTERPOLATE;
    ent->s.lerp.apos.trType = TR_INTERPOLATE;
    // Comes last because the velocity is rebuilt from the angles above, which would wipe out an
    // earlier change to it.
    Missile_ApplyAttractors(ent);
}

// The flag alone isn't enough: the locked entity must still be a live Hellfire missile, as its
// slot may have been freed or reused. The number is range-checked before it indexes g_entities.
bool G_IsClientControlledMissile(const player_state_t *ps)
{
    if (!(ps->eFlags2 & EF2_REMOTE_CONTROL) || ps->viewlocked_entNum < 0 || ps->viewlocked_entNum >= ENTITYNUM_WORLD)
        return false;
    const game_entity_t *missile = &g_entities[ps->viewlocked_entNum];
    if (!missile->r.inuse || missile->s.eType != ET_MISSILE || !BG_GetWeaponIndex(missile->s.weapon))
        return false;
    return BG_GetWeaponDef(missile->s.weapon)->guidedMissileType == MISSILE_GUIDANCE_HELLFIRE;
}

bool G_IsMissileControlledByOwner(const game_entity_t *missile)
{
    const game_entity_t *owner = OwnerPlayer(missile);
    // The lock must name this very missile, because one player may own several.
    return owner && G_IsClientControlledMissile(&owner->client->ps) &&
           owner->client->ps.viewlocked_entNum == missile->s.number;
}

// Does nothing unless this missile is the one being controlled, so the end of another missile
// leaves the player's link intact.
bool G_UnlinkPlayerFromMissile(game_entity_t *missile)
{
    if (!G_IsMissileControlledByOwner(missile))
        return false;
    player_state_t &ps = OwnerPlayer(missile)->client->ps;
    ps.eFlags2 &= ~EF2_REMOTE_CONTROL;
    ps.viewlocked_entNum = ENTITYNUM_NONE;
    return true;
}

bool G_IsViewLockedByUse(const player_state_t *ps)
{
    return (ps->eFlags & (EF_TURRET | EF_VEHICLE)) || (ps->linkFlags & LINK_FLAG_WEAPON_VIEW);
}

// Everything that reads the view lock of a rider, a turret user or a weapon-view link takes it for
// his vehicle, turret or link parent: such a player cannot be linked.
bool G_LinkPlayerToMissile(game_entity_t *missile)
{
    game_entity_t *owner = OwnerPlayer(missile);
    if (!missile->r.inuse || !owner || !BG_GetWeaponIndex(missile->s.weapon) ||
        DefOf(missile)->guidedMissileType != MISSILE_GUIDANCE_HELLFIRE || G_IsViewLockedByUse(&owner->client->ps))
        return false;
    // Flag and lock are set together, because G_IsClientControlledMissile requires both.
    owner->client->ps.eFlags2 |= EF2_REMOTE_CONTROL;
    owner->client->ps.viewlocked_entNum = static_cast<int16_t>(missile->s.number);
    return true;
}

void G_ReleaseGuidedMissileView(game_entity_t *missile)
{
    game_entity_t *owner = OwnerPlayer(missile);
    if (!owner)
        return;
    player_state_t &ps = owner->client->ps;
    // A rider's view goes back to the vehicle he rides, which the missile's view replaced.
    const game_entity_t *vehicle = owner->r.ownerNum.isDefined() ? owner->r.ownerNum.ent() : nullptr;
    // A rider whose vehicle can't be found falls through to the next case and loses the lock. A
    // turret user's lock is left alone, as it stands for his turret.
    if ((ps.eFlags & EF_VEHICLE) && vehicle && vehicle->vehicle)
        ps.viewlocked_entNum = static_cast<int16_t>(vehicle->s.number);
    else if (!(ps.eFlags & EF_TURRET))
        ps.viewlocked_entNum = ENTITYNUM_NONE;
    ps.weapFlags &= ~static_cast<uint64_t>(PWF_GUIDED_MISSILE_VIEW);
}
