/*
 * Picks out and sorts what a bot may attack, tests whether it can see a point, and works out view
 * kick and grenade throws. Bot_GetThreats runs entities through the candidate and facing tests and
 * sorts the survivors; sight is a separate call. A toss begins in Bot_ThrowGrenade, which solves
 * and traces an arc, and the result sits in the bot's grenadeWeapon and grenadeTarget.
 * Bot_UpdateGrenadeThrow then solves it anew on each call from the bot's present eye point and
 * works the offhand button. Bot_ApplyWeaponKick leaves a velocity that Bot_KickAngles springs back
 * to rest.
 */
#include "game/g_bot_threat.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "bgame/bg_dvars.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_player_state.h"
#include "bgame/bg_pmove.h"
#include "bgame/bg_trajectory.h"
#include "bgame/bg_weapon_ammo.h"
#include "bgame/bg_weapon_offhand.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapon_state.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "clientscript/scr_stringlist.h"
#include "game/g_bot.h"
#include "game/g_bot_aim.h"
#include "game/g_bot_goals.h"
#include "game/g_client_view.h"
#include "game/g_local.h"
#include "game/g_missile.h"
#include "game/g_target.h"
#include "game/g_team.h"
#include "game/sentient.h"
#include "qcommon/cm_traceresults.h"
#include "qcommon/com_dvars.h"
#include "server/server.h"
#include "server/sv_client.h"
#include "server/sv_fx_visblocker.h"
#include "server/sv_world.h"
#include "universal/com_filters.h"
#include "universal/com_vector.h"

namespace {

constexpr float kCloseDistSq = 3025.0f; // 55 units
constexpr float kCloseFacing = 0.7f;
constexpr int kSightContents = 0x810001;
constexpr int kArcContents = 0x801;
// 64 units squared: how near the target an arc may hit something without being refused.
constexpr float kArcHitNearSq = 4096.0f;
constexpr float kMinFxVisibility = 0.2f;
// One Bot_KickAngles call covers 10 steps of 0.005 s, which is 0.05 s of spring motion.
constexpr int kKickSteps = 10;
constexpr float kKickStepSeconds = 0.005f;
constexpr float kKickMax = 10.0f;
// Movement toward 0 is cut to 6 percent of the step; movement away from 0 keeps its full size.
constexpr float kKickReturnScale = 0.06f;
constexpr float kNoWeaponKickAccel = 2400.0f;
constexpr int kGrenadeRetryMsec = 1000;
constexpr int kOffhandClassSmoke = 2;
constexpr int kFlagNoBotTarget = 0x20;
constexpr int kPredictFrameMsec = 50;
constexpr int kClientFlagNoclip = 0x1;

bool IsFiringState(int state)
{
    return state == WEAPON_FIRING || state == WEAPON_CONT_FIRE_LOOP;
}

bool IsOffhandState(int state)
{
    return state >= WEAPON_OFFHAND_INIT && state <= WEAPON_OFFHAND_END;
}

// The spring's pull toward 0 for the weapon in use.
float KickAcceleration(const player_state_t *ps)
{
    const Weapon weapon = BG_GetViewmodelWeapon(ps);
    if (!BG_GetWeaponIndex(weapon))
        return kNoWeaponKickAccel;
    const WeaponVariantDef *variant = BG_GetWeaponVariantDef(weapon);
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    // Past half way into the sights the ADS speed applies, scaled for prone or crouch; up to there
    // the hip speed does.
    if (ps->fWeaponPosFrac > 0.5f) {
        float accel = variant->adsViewKickCenterSpeed;
        const int stance = PM_GetEffectiveStance(ps);
        if (stance == PM_EFF_STANCE_PRONE)
            accel *= def->adsViewKickCenterProneScale;
        else if (stance == PM_EFF_STANCE_DUCKED)
            accel *= def->adsViewKickCenterDuckedScale;
        return accel;
    }
    if (BG_IsDualWieldWeapon(weapon)) {
        const WeaponVariantDef *left = BG_GetWeaponVariantDef(BG_GetDualWieldWeapon(weapon));
        const bool rightFiring = IsFiringState(ps->weaponstate);
        const bool leftFiring = IsFiringState(ps->weaponstateLeft);
        // Both guns firing add their speeds and the left alone gives its own. All other cases fall
        // through to the right gun's speed.
        if (rightFiring && leftFiring && left)
            return variant->hipViewKickCenterSpeed + left->hipViewKickCenterSpeed;
        if (leftFiring && left)
            return left->hipViewKickCenterSpeed;
    }
    return variant->hipViewKickCenterSpeed;
}

// Advances one axis by a step: the pull changes the velocity first, then the velocity moves the
// angle. With an angle of 2, no velocity and a pull of 2400, the velocity becomes -12 and the raw
// step -0.06; as a return it shrinks to -0.0036, which leaves 1.9964.
void StepKickAxis(float *a, float *v, float accel)
{
    if (*a == 0.0f && *v == 0.0f)
        return;
    // Angle 0 has no side to pull from, so a fresh kick moves out unopposed in its first step.
    if (*a != 0.0f)
        *v += (*a < 0.0f ? 1.0f : -1.0f) * accel * kKickStepSeconds;
    float d = *v * kKickStepSeconds;
    if (*a * d < 0.0f)
        d *= kKickReturnScale;
    // A step that would carry the angle past 0 ends the motion there, so the spring does not swing
    // over to the other side.
    if ((*a + d) * *a < 0.0f) {
        *a = 0.0f;
        *v = 0.0f;
        return;
    }
    *a += d;
    // Dropping the velocity at the limit lets the next step begin the return at once, with no
    // leftover kick to brake first.
    if (*a == 0.0f) {
        *v = 0.0f;
    } else if (std::fabs(*a) > kKickMax) {
        *a = *a < 0.0f ? -kKickMax : kKickMax;
        *v = 0.0f;
    }
}

// The owner and team of an entity that may be a threat: an actor's sentient, else its faction.
bool OwnedByBotSide(const bot_t *bot, const game_entity_t *ent, int team)
{
    const int botNum = bot->ent->s.number;
    if (ent->actor && ent->sentient) {
        const sentient_t *sentient = ent->sentient;
        if (sentient->scriptOwner.isDefined() && sentient->scriptOwner.entnum() == botNum)
            return true;
        return team != 0 && sentient->eTeam == team;
    }
    // The low 4 bits hold the team and the 5 bits above them the owner's number: 0x32 is team 2,
    // owner 3.
    const int faction = ent->s.lerp.faction.teamAndOwnerIndex & 0x1ff;
    if ((faction >> 4) == botNum)
        return true;
    // Team 0 has no allies, so there only ownership counts.
    return team != 0 && (faction & 0xf) == team;
}

// svs.clients can be indexed by entity number here because client n plays entity n, and that test
// runs only for entities that have a game client.
bool IsThreatCandidate(const bot_t *bot, const game_entity_t *ent, int team)
{
    if (ent->s.number == ENTITYNUM_NONE || ent->s.number == ENTITYNUM_WORLD || !ent->r.inuse || !ent->takedamage)
        return false;
    if (ent->destructible || (ent->flags & kFlagNoBotTarget) || ent->health <= 0)
        return false;
    // Damage triggers that got past the takedamage test above are turned away by class name.
    if (ent->classname && !strcmp(SL_ConvertToString(ent->classname), "trigger_damage"))
        return false;
    if (ent->client && !Bot_IsThreatClient(bot, &svs.clients[ent->s.number], team))
        return false;
    return !OwnedByBotSide(bot, ent, team);
}

// The launch speed squared: the sum of the weapon's four projectile speeds squared.
float GrenadeSpeedSq(const WeaponDef *def)
{
    // A projectileSpeed of 900 with 200 up gives 850000, a speed of about 922.
    const float speeds[4] = {static_cast<float>(def->projectileSpeed), static_cast<float>(def->projectileSpeedForward),
                             static_cast<float>(def->projectileSpeedUp),
                             static_cast<float>(def->projectileSpeedRelativeUp)};
    return speeds[0] * speeds[0] + speeds[1] * speeds[1] + speeds[2] * speeds[2] + speeds[3] * speeds[3];
}

// Gives degrees, negative for upward: a height part of 0.5 is -30. The clamp keeps a value rounded
// just past 1 from turning asin into NaN.
float DirectionPitch(const vec3_t dir)
{
    return -std::asin(std::clamp(dir[2], -1.0f, 1.0f)) * (180.0f / static_cast<float>(M_PI));
}

// Goes through the angles of dir, so dir must have unit length for the pitch to come out right.
// projectileSpeedRelativeUp follows the tilt of the throw, while projectileSpeedUp acts straight
// up and projectileSpeedForward along the ground.
void LaunchVelocity(const vec3_t dir, const WeaponDef *def, vec3_t velocity)
{
    const vec3_t angles = {DirectionPitch(dir), Vec3ToYaw(dir), 0.0f};
    vec3_t forward, right, up;
    AnglesToVectors(angles, forward, right, up);
    for (int i = 0; i < 3; ++i)
        velocity[i] = forward[i] * static_cast<float>(def->projectileSpeed) +
                      up[i] * static_cast<float>(def->projectileSpeedRelativeUp);
    velocity[2] += static_cast<float>(def->projectileSpeedUp);
    if (def->projectileSpeedForward) {
        vec3_t flat = {forward[0], forward[1], 0.0f};
        Vec3Normalize(flat);
        Vec3Mad(velocity, static_cast<float>(def->projectileSpeedForward), flat, velocity);
    }
}

} // namespace

// Team 0 means play without teams: every other active client passes unless it is in noclip, a
// spectator, or a human while bot_IgnoreHumans is set.
bool Bot_IsThreatClient(const bot_t *bot, const server_client_t *cl, int team)
{
    if (cl->header.state != CS_ACTIVE || !cl->gentity || cl->gentity == bot->ent || !cl->gentity->client)
        return false;
    const game_client_t *client = cl->gentity->client;
    if (client->clientFlags & kClientFlagNoclip)
        return false;
    if (!cl->bIsTestClient && Dvar_GetBool(bot_IgnoreHumans))
        return false;
    const int otherTeam = client->sess.cs.team;
    if (otherTeam == TEAM_SPECTATOR)
        return false;
    return team == 0 || otherTeam != team;
}

// Fills facing and distSq for any non-null candidate, even when the answer is false. Within 55
// units the caller's threshold gives way to the fixed 0.7.
bool Bot_IsFacingEnemy(const bot_t *bot, const game_entity_t *candidate, float *facing, float *distSq,
                       float threshold)
{
    const PixNamedEventScope label("Bot_IsFacingEnemy");
    if (!candidate)
        return false;
    const float *from = bot->ent->r.currentOrigin;
    const float *to = candidate->r.currentOrigin;
    float dx = to[0] - from[0];
    float dy = to[1] - from[1];
    float len = std::sqrt(dx * dx + dy * dy);
    // A target straight above or below has no horizontal direction; this leaves facing at 0
    // instead of dividing by zero.
    if (len == 0.0f)
        len = 1.0f;
    vec3_t forward;
    // The forward vector keeps its pitch, so looking steeply up or down lowers facing: at 60
    // degrees it is 0.5 at most.
    AnglesToVectors(Bot_GetPlayerState(bot)->viewangles, forward, nullptr, nullptr);
    *facing = dx / len * forward[0] + dy / len * forward[1];
    *distSq = Vec3DistanceSq(from, to);
    return *distSq < kCloseDistSq ? *facing > kCloseFacing : *facing > threshold;
}

// Returns true if a goes first: players before other entities, then the close before the far, then
// the better faced. A player at 50 units (2500) beats one at 60 (3600) whatever their facing.
bool Bot_CompareThreats(const bot_threat_t &a, const bot_threat_t &b)
{
    const PixNamedEventScope label("Bot_CompareThreats");
    const bool aPlayer = a.ent->s.eType == ET_PLAYER;
    const bool bPlayer = b.ent->s.eType == ET_PLAYER;
    if (aPlayer != bPlayer)
        return aPlayer;
    if (a.distSq < kCloseDistSq && b.distSq > kCloseDistSq)
        return true;
    if (a.distSq > kCloseDistSq && b.distSq < kCloseDistSq)
        return false;
    return a.facing > b.facing;
}

// Returns how many entries were filled. The array must have room for max entries, or for 1024 if
// max is larger; a negative max yields none.
int Bot_GetThreats(bot_t *bot, float threshold, bot_threat_t *threats, int max)
{
    const PixNamedEventScope label("Bot_GetThreats");
    max = std::clamp(max, 0, static_cast<int>(BOT_MAX_THREATS));
    const int team = bot->ent->client->sess.cs.team;
    int count = 0;
    // The scan stops once the array is full and sorting comes later, so a small max keeps the
    // lowest entity numbers, not the best threats.
    for (int i = 0; i < level.num_entities && count < max; ++i) {
        game_entity_t *ent = &g_entities[i];
        if (!IsThreatCandidate(bot, ent, team))
            continue;
        bot_threat_t threat = {ent, 0.0f, 0.0f};
        if (Bot_IsFacingEnemy(bot, ent, &threat.facing, &threat.distSq, threshold))
            threats[count++] = threat;
    }
    // Being stable, the sort leaves equal threats in entity order, so the result does not flicker
    // between calls.
    std::stable_sort(threats, threats + count, Bot_CompareThreats);
    return count;
}

int Bot_FindThreats(server_client_t *cl, float threshold, bot_threat_t *threats, int max)
{
    return Bot_GetThreats(Bot_GetClientRecord(cl), threshold, threats, max);
}

bool Bot_SightCheck(const vec3_t eye, const vec3_t point, int botEntNum, int targetEntNum)
{
    const PixNamedEventScope label("Bot_SightCheck");
    // Effects that cut visibility below 0.2 end the check before any trace is spent.
    if (SV_FX_GetVisibility(eye, point) < kMinFxVisibility)
        return false;
    IgnoreEntParams params;
    IgnoreEntParams_InitWithBase(&params, kSightContents);
    IgnoreEntParams_SetParentAndChild(&params, botEntNum, targetEntNum);
    int hit = 0;
    // A static model can block the line with no brush reported.
    if (SV_SightTracePoint(&hit, eye, point, &params))
        return true;
    const game_entity_t *target = &g_entities[targetEntNum];
    const bool human = target->client && !svs.clients[targetEntNum].bIsTestClient;
    // The second trace is a fallback only for human players and for entities registered as
    // targets; for others the first answer stands.
    if (!human && G_GetTargetIndex(target) >= MAX_TARGETS)
        return false;
    TraceResults trace;
    G_TracePriority(&trace, eye, point, botEntNum, kSightContents, nullptr);
    // Reaching the point counts, and so does stopping on the target itself.
    return trace.fraction >= 1.0f || (trace.hitType == TRACE_HITTYPE_ENTITY && trace.hitId == targetEntNum);
}

bool Bot_SightTracePassed(server_client_t *cl, const game_entity_t *target, const vec3_t point)
{
    const bot_t *bot = Bot_GetClientRecord(cl);
    vec3_t eye;
    G_GetPlayerViewOrigin(Bot_GetPlayerState(bot), eye, true);
    return Bot_SightCheck(eye, point, bot->ent->s.number, target->s.number);
}

// Extends a client's present velocity in a straight line, 50 ms per frame, without gravity or
// collision: 200 units per second over 3 frames moves it 30 units. Other entities stay where they
// are.
void Bot_PredictPosition(const game_entity_t *ent, vec3_t out, int frames)
{
    const PixNamedEventScope label("Bot_PredictPosition");
    if (!ent->client) {
        Vec3Copy(ent->r.currentOrigin, out);
        return;
    }
    trajectory_t tr = {};
    tr.trType = TR_LINEAR;
    tr.trTime = level.time;
    Vec3Copy(ent->r.currentOrigin, tr.trBase);
    Vec3Copy(ent->client->ps.velocity, tr.trDelta);
    BG_EvaluateTrajectory(&tr, level.time + frames * kPredictFrameMsec, out);
}

// The pull is worked out once and held for all ten steps, so a change of weapon or stance counts
// from the next call.
void Bot_KickAngles(bot_t *bot)
{
    const PixNamedEventScope label("Bot_KickAngles");
    player_state_t *ps = Bot_GetPlayerState(bot);
    const float accel = KickAcceleration(ps);
    for (int step = 0; step < kKickSteps; ++step) {
        for (int axis = 0; axis < 3; ++axis)
            StepKickAxis(&bot->kickAngles[axis], &bot->kickVelocity[axis], accel);
    }
    // Once pitch and yaw kick have settled, the aim starts again from the player's real view
    // angles. Roll is not waited for.
    if (bot->kickAngles[0] == 0.0f && bot->kickAngles[1] == 0.0f) {
        bot->aim.viewPitch = ps->viewangles[0];
        bot->aim.viewYaw = ps->viewangles[1];
    }
}

// The new velocity replaces the old one, so kicks do not add up. The range test comes first
// because clientNum indexes the bot records.
void Bot_ApplyWeaponKick(int clientNum, const vec3_t kickVelocity)
{
    if (clientNum < 0 || clientNum >= MAX_BOTS || !svs.clients || !SV_IsTestClient(clientNum))
        return;
    bot_t *bot = Bot_GetRecord(clientNum);
    if (bot->ent && bot->ent->health > 0)
        Vec3Copy(kickVelocity, bot->kickVelocity);
}

// Flies the toss in about three straight segments and fails if one hits something away from the
// target.
bool Bot_TraceGrenadeArc(const vec3_t start, const vec3_t velocity, const vec3_t target, float t, Weapon weapon)
{
    // The samples are whole milliseconds of the flight: a longer one than they count is no toss.
    if (!(t > 0.0f && t * 999.99994f < 2147483647.0f))
        return false;
    trajectory_t tr = {};
    tr.trType = TR_GRAVITY;
    tr.trTime = 0;
    Vec3Copy(start, tr.trBase);
    Vec3Copy(velocity, tr.trDelta);
    // For t = 1 this is 999 ms, sampled at 333, 666 and 999.
    const int total = static_cast<int>(t * 999.99994f);
    // A flight under 3 ms would otherwise give a step of 0 and a loop without end.
    const int step = std::max(total / 3, 1);
    vec3_t from;
    Vec3Copy(start, from);
    for (int time = step; time <= total; time += step) {
        vec3_t to;
        BG_EvaluateTrajectory(&tr, time, to);
        TraceResults trace;
        G_MissileTrace(&trace, from, to, ENTITYNUM_NONE, kArcContents, weapon);
        if (trace.fraction < 1.0f) {
            vec3_t hit;
            for (int i = 0; i < 3; ++i)
                hit[i] = from[i] + trace.fraction * (to[i] - from[i]);
            if (Vec3DistanceSq(hit, target) >= kArcHitNearSq)
                return false;
            continue;
        }
        Vec3Copy(to, from);
    }
    return true;
}

// Turns down throws steeper than the view may pitch, since the bot must look along dir to throw,
// then traces the rest.
bool Bot_CheckGrenadeLaunch(const vec3_t start, const vec3_t dir, const vec3_t target, float t, Weapon weapon)
{
    if (std::fabs(DirectionPitch(dir)) > Dvar_GetFloat(player_view_pitch_up))
        return false;
    vec3_t velocity;
    LaunchVelocity(dir, BG_GetWeaponDef(weapon), velocity);
    return Bot_TraceGrenadeArc(start, velocity, target, t, weapon);
}

// Tries the shorter flight first, which is the flatter throw, and writes dir only on success. A
// flight time of 0 or NaN is skipped.
bool Bot_SolveGrenadeToss(bot_t *bot, const vec3_t start, const vec3_t delta, float t1, float t2, Weapon weapon,
                          vec3_t dir)
{
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    const float g = -Dvar_GetFloat(bg_gravity);
    const float s = std::sqrt(GrenadeSpeedSq(def));
    const float times[2] = {std::min(t1, t2), std::max(t1, t2)};
    vec3_t target;
    Vec3Add(start, delta, target);
    for (const float t : times) {
        if (!(t > 0.0f))
            continue;
        // Except for the smoke class, the flight must end within 100 ms after the fuse: a fuse of
        // 3500 allows times below 3.6 s.
        if (def->offhandClass != kOffhandClassSmoke && !(t < (static_cast<float>(def->fuseTime) + 100.0f) * 0.001f))
            continue;
        // Solves delta = s * dir * t + g * t * t / 2 for dir. With speed 1000, gravity 800 and a
        // level target 1200 away, t = 1.5 gives (0.8, 0, 0.6), which has unit length.
        vec3_t candidate = {2.0f * delta[0] / (2.0f * s * t), 2.0f * delta[1] / (2.0f * s * t),
                            (2.0f * delta[2] - g * t * t) / (2.0f * s * t)};
        if (Bot_CheckGrenadeLaunch(start, candidate, target, t, weapon)) {
            Vec3Copy(candidate, dir);
            return true;
        }
    }
    return false;
}

// Success also stores the weapon in the bot, which marks the throw as pending. On failure dir
// stays zero and the stored weapon and target are untouched.
bool Bot_GetGrenadeTossDir(bot_t *bot, const vec3_t target, Weapon weapon, vec3_t dir)
{
    Vec3Clear(dir);
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    // A weapon with no projectile speed needs no aim: it succeeds with a zero dir and leaves
    // grenadeTarget alone.
    if (!def->projectileSpeed) {
        bot->grenadeWeapon = weapon;
        return true;
    }
    vec3_t eye, d;
    G_GetPlayerViewOrigin(Bot_GetPlayerState(bot), eye, true);
    Vec3Sub(target, eye, d);
    const float g = -Dvar_GetFloat(bg_gravity);
    const float s2 = GrenadeSpeedSq(def);
    // Requiring the launch speed over the flight gives a quadratic in T = t * t: g*g*T*T + b*T +
    // 4*|d|*|d| = 0. c is its 4ac term.
    const float b = -4.0f * (g * d[2] + s2);
    const float c = 16.0f * g * g * Vec3LengthSq(d);
    // c above b * b leaves no real root: the target is out of reach. Zero gravity would divide by
    // zero below.
    if (c > b * b || g == 0.0f)
        return false;
    const float root = std::sqrt(b * b - c);
    // At speed 1000, gravity 800 and a level target 1200 away these are 2 s for the high arc and
    // 1.5 s for the flat one.
    const float t1 = std::sqrt((root - b) / (2.0f * g * g));
    const float t2 = std::sqrt((-b - root) / (2.0f * g * g));
    if (!(t1 > 0.0f || t2 > 0.0f) || !Bot_SolveGrenadeToss(bot, eye, d, t1, t2, weapon, dir))
        return false;
    bot->grenadeWeapon = weapon;
    Vec3Copy(target, bot->grenadeTarget);
    return true;
}

bool Bot_ThrowGrenade(server_client_t *cl, vec3_t target, Weapon weapon)
{
    bot_t *bot = Bot_GetClientRecord(cl);
    const player_state_t *ps = Bot_GetPlayerState(bot);
    if (!Dvar_GetBool(bot_AllowGrenades) || !BG_GetWeaponIndex(weapon) || BG_GetTotalAmmo(ps, weapon) <= 0)
        return false;
    // One throw at a time: a weapon still stored from the last toss blocks a new one.
    if (BG_GetWeaponIndex(bot->grenadeWeapon) || level.time < bot->nextGrenadeTime)
        return false;
    // Changes the caller's vector, and only once the checks above have passed.
    target[2] -= ps->viewHeightCurrent;
    vec3_t dir;
    Bot_GetGrenadeTossDir(bot, target, weapon, dir);
    // Set whether or not an arc was found, so a hopeless target is not solved again for a second.
    bot->nextGrenadeTime = level.time + kGrenadeRetryMsec;
    // The stored weapon was empty on entry, so a set one means that this call found a throw.
    return BG_GetWeaponIndex(bot->grenadeWeapon) != 0;
}

// Returns false with cmd untouched if no arc exists from where the bot now stands. Otherwise the
// button is held until the release conditions below are met.
bool Bot_UpdateGrenadeThrow(bot_t *bot, user_cmd_t *cmd)
{
    const player_state_t *ps = Bot_GetPlayerState(bot);
    const Weapon weapon = bot->grenadeWeapon;
    vec3_t dir;
    if (!Bot_GetGrenadeTossDir(bot, bot->grenadeTarget, weapon, dir))
        return false;
    const Weapon primaryOffhand = BG_FindOffhandWeaponForSlot(ps, 1);
    const uint32_t button =
        primaryOffhand.weaponData == weapon.weaponData ? BOT_BUTTON_FRAG : BOT_BUTTON_SECONDARY_OFFHAND;
    cmd->buttons[0] |= button;
    if (!BG_GetWeaponDef(weapon)->projectileSpeed) {
        // Nothing to aim, so the button is let go as soon as the offhand state is reached.
        if (IsOffhandState(ps->weaponstate))
            cmd->buttons[0] &= ~button;
        return true;
    }
    Bot_SetSmoothedAimTarget(bot, Vec3ToPitch(dir), Vec3ToYaw(dir), 4.0f);
    Bot_UpdateView(bot, cmd);
    const float pitchGap = std::fabs(bot->aim.targetPitch - AngleNormalize360(bot->aim.viewPitch));
    const float yawGap = std::fabs(bot->aim.targetYaw - AngleNormalize360(bot->aim.viewYaw));
    // Release needs both the offhand state and a view within one degree of the throw;
    // Bot_UpdateView above has just moved that view.
    if (pitchGap <= 1.0f && yawGap <= 1.0f && IsOffhandState(ps->weaponstate))
        cmd->buttons[0] &= ~button;
    return true;
}
