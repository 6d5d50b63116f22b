/*
 * Launches grenades and rockets as entities and moves them a step per think until they hit,
 * explode or leave the world. A launch spawns the entity, fills in owner, clip mask, fuse,
 * trajectory and bounds, and links it last. A think finds the next origin, traces towards it,
 * snaps bouncing missiles to the surface, passes a hit to MissileImpact and then runs the entity's
 * timed think. The steps share the entity: s.lerp.pos is its path, r.currentOrigin the place it
 * has reached. Several steps can free the entity or change its type, so r.inuse and s.eType are
 * tested again after them.
 */
#include "game/g_missile.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "bgame/bg_dvars.h"
#include "bgame/bg_event_numbers.h"
#include "bgame/bg_trajectory.h"
#include "bgame/bg_weapons.h"
#include "cgame/cg_draw_debug.h"
#include "clientscript/scr_vm_native.h"
#include "game/actor_events.h"
#include "game/g_combat.h"
#include "game/g_csindex.h"
#include "game/g_dvars.h"
#include "game/g_dobj.h"
#include "game/g_dvar_rows.h"
#include "game/g_main.h"
#include "game/g_means_of_death.h"
#include "game/g_missile_attractors.h"
#include "game/g_missile_bounce.h"
#include "game/g_missile_guidance.h"
#include "game/g_missile_impact.h"
#include "game/g_mover.h"
#include "game/g_radius_damage.h"
#include "game/g_scr_const.h"
#include "game/g_scr_mover.h"
#include "game/g_spawn.h"
#include "game/g_tagging.h"
#include "game/g_trigger.h"
#include "game/g_utils.h"
#include "physics/phys_auto_activate.h"
#include "physics/phys_objects.h"
#include "qcommon/cm_tracequery.h"
#include "qcommon/cm_world.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "server/sv_migration.h"
#include "server/sv_world.h"
#include "universal/assertive.h"
#include "universal/com_surfacetypes.h"
#include "universal/com_vector.h"
#include "universal/q_shared.h"
#include "xanim/xmodel.h"

const dvar_t *grenadeRollingEnabled;
const dvar_t *grenadeRestThreshold;
const dvar_t *grenadeFrictionLow;
const dvar_t *grenadeFrictionHigh;
const dvar_t *grenadeFrictionMaxThresh;
const dvar_t *grenadeBumpFreq;
const dvar_t *grenadeBumpMag;
const dvar_t *grenadeBumpMax;
const dvar_t *grenadeWobbleFreq;
const dvar_t *grenadeWobbleFwdMag;
const dvar_t *grenadeWobbleSideMag;
const dvar_t *grenadeWobbleSideDamp;
const dvar_t *grenadeCurveMax;
const dvar_t *grenadeBounceRestitutionMax;
const dvar_t *missilePlantableSize;
const dvar_t *missileWaterMaxDepth;
const dvar_t *missileMolotovBlobNum;
const dvar_t *missileMolotovBlobTime;
const dvar_t *g_minGrenadeDamageSpeed;
const dvar_t *airburstAdjustDistance;

namespace {

enum : int {
    CHEAT = 0x80,
    MISSILE_CONTENTS = 0x2180,
    THROWBACK_CONTENTS = 0x200000,
    // The rocket mask adds bit 0x400 to this one and the plantable mask adds 0x10000. All three
    // hold CONTENTS_SKY, so a trace stops at sky and HitsSky can tell, and none holds
    // CONTENTS_WATER, which TraceMove adds when it wants a splash.
    CLIP_MASK = 0x280e893,
    CLIP_MASK_ROCKET_IMPACT = 0x280ec93,
    CLIP_MASK_PLANTABLE = 0x281e893,
    CLIP_NO_STICK_YAW_BIT = 0x2000000,
    CONTENTS_WATER = 0x20,
    CONTENTS_SKY = 0x800,
    SURF_SKY = 0x4,
    SVF_MISSILE = 0x4,
    PICKUP_CLIENT_NUM = 18,
    NO_CLIENT = 65535,
    // Marks a path that the think advances by hand, adding velocity to trBase, instead of
    // evaluating it from trTime.
    TR_SERVER_INTEGRATED = TR_INTERPOLATE,
    DEBUG_LINE_MS = 500,
    GRENADE_PING_INTERVAL = 250,
};

// The time one hand-integrated step covers, whatever really passed: at 1000 units a second a step
// is 50 units. Speeds hold only while thinks come 20 times a second.
constexpr float kFrameSeconds = 0.05f;

// When each grenade last told the AI of itself, by entity number; cleared at every launch.
int s_lastAiPingTime[MAX_GENTITY_COUNT];
constexpr float kMissileHalfSize = 1.5f;
constexpr float kThrowBackHalfSize = 1.0f;
// A snap trace starts this far outside the surface, so that it does not begin in solid, and runs
// kSnapIn behind the missile's origin.
constexpr float kSnapOut = 0.135f;
constexpr float kSnapIn = 1.5f;

using namespace dvar_rows;

// The last column is the global that receives the dvar. Traces of plantable weapons and airburst
// launches read theirs without a null test, so G_RegisterMissileDvars must run before them.
const EngineDvarRow s_missileDvarRows[] = {
    {"grenadeRollingEnabled", DVAR_TYPE_BOOL, Bool(true), NO_DOMAIN, CHEAT, "Enables rolling grenades", &grenadeRollingEnabled},
    {"grenadeRestThreshold", DVAR_TYPE_FLOAT, Float(20.0f), FloatRange(0.0f, FLT_MAX), CHEAT, "Speed below which a grenade comes to rest", &grenadeRestThreshold},
    {"grenadeFrictionLow", DVAR_TYPE_FLOAT, Float(0.01f), FloatRange(0.0f, 1.0f), CHEAT, "Friction of a slow rolling grenade", &grenadeFrictionLow},
    {"grenadeFrictionHigh", DVAR_TYPE_FLOAT, Float(0.4f), FloatRange(0.0f, 1.0f), CHEAT, "Friction of a fast rolling grenade", &grenadeFrictionHigh},
    {"grenadeFrictionMaxThresh", DVAR_TYPE_FLOAT, Float(100.0f), FloatRange(0.0f, FLT_MAX), CHEAT, "Speed that picks high over low friction", &grenadeFrictionMaxThresh},
    {"grenadeBumpFreq", DVAR_TYPE_FLOAT, Float(0.3f), FloatRange(0.0f, FLT_MAX), CHEAT, "Chance per frame of a bump", &grenadeBumpFreq},
    {"grenadeBumpMag", DVAR_TYPE_FLOAT, Float(0.4f), FloatRange(0.0f, FLT_MAX), CHEAT, "Bump size as a fraction of speed", &grenadeBumpMag},
    {"grenadeBumpMax", DVAR_TYPE_FLOAT, Float(100.0f), FloatRange(0.0f, FLT_MAX), CHEAT, "Largest bump", &grenadeBumpMax},
    {"grenadeWobbleFreq", DVAR_TYPE_FLOAT, Float(0.08f), FloatRange(0.0f, FLT_MAX), CHEAT, "Wobble cycles per unit rolled", &grenadeWobbleFreq},
    {"grenadeWobbleFwdMag", DVAR_TYPE_FLOAT, Float(10.0f), FloatRange(0.0f, FLT_MAX), CHEAT, "Forward speed oscillation", &grenadeWobbleFwdMag},
    {"grenadeWobbleSideMag", DVAR_TYPE_FLOAT, Float(1.0f), FloatRange(0.0f, FLT_MAX), CHEAT, "Side wobble distance", &grenadeWobbleSideMag},
    {"grenadeWobbleSideDamp", DVAR_TYPE_FLOAT, Float(0.01f), FloatRange(0.0f, FLT_MAX), CHEAT, "Side wobble reduction per unit of speed", &grenadeWobbleSideDamp},
    {"grenadeCurveMax", DVAR_TYPE_FLOAT, Float(4.0f), FloatRange(0.0f, FLT_MAX), CHEAT, "Largest rolling curvature", &grenadeCurveMax},
    {"grenadeBounceRestitutionMax", DVAR_TYPE_FLOAT, Float(0.3f), FloatRange(0.0f, FLT_MAX), CHEAT, "Cap of a rolling grenade's restitution", &grenadeBounceRestitutionMax},
    {"missilePlantableSize", DVAR_TYPE_FLOAT, Float(5.0f), FloatRange(0.0f, FLT_MAX), CHEAT, "Half-size of the box traced for plantable equipment", &missilePlantableSize},
    {"missileWaterMaxDepth", DVAR_TYPE_FLOAT, Float(60.0f), FloatRange(0.0f, FLT_MAX), CHEAT, "Deeper under water an explosion plays no effect or sound", &missileWaterMaxDepth},
    {"missileMolotovBlobNum", DVAR_TYPE_INT, Int(5), IntRange(1, 10), CHEAT, "Fire blobs a molotov spawns", &missileMolotovBlobNum},
    {"missileMolotovBlobTime", DVAR_TYPE_FLOAT, Float(2.0f), FloatRange(0.1f, 10.0f), CHEAT, "Life of a napalm blob's fire", &missileMolotovBlobTime},
    {"g_minGrenadeDamageSpeed", DVAR_TYPE_FLOAT, Float(400.0f), FloatRange(0.0f, FLT_MAX), CHEAT, "Minimum speed at which a grenade's contact does damage", &g_minGrenadeDamageSpeed},
    {"airburstAdjustDistance", DVAR_TYPE_FLOAT, Float(40.0f), FloatRange(0.0f, 120.0f), 0x2080, "Distance added to a locked airburst distance", &airburstAdjustDistance},
};

bool IsPlayer(const game_entity_t *ent)
{
    // Null counts as no player, which lets the launch steps take a missing parent.
    return ent && ent->client;
}

int LaunchDelay(float speed)
{
    // Faster missiles get a shorter delay in milliseconds: speed 600 gives 50, 900 gives 32 and
    // 1200 gives 15, raised to 20.
    return std::clamp(static_cast<int>(speed * -35.0f / 600.0f + 85.0f), 20, 50);
}

int TimeOffset(const game_entity_t *parent)
{
    // The gap between the player's last command and the server's time. A command at 9950 handled
    // at 10000 gives -50, and the launch is dated back by that much.
    return IsPlayer(parent) ? parent->client->lastCmdTime - level.time : 0;
}

int Team(const game_entity_t *ent)
{
    return IsPlayer(ent) ? ent->client->sess.cs.team : 0;
}

void SetModelAndBounds(game_entity_t *ent, const WeaponDef *def)
{
    if (!def->projectileModel)
        return;
    // The model was precached with its weapon; a launch never adds one.
    G_SetModelIndexIfPrecached(ent, def->projectileModel->name);
    // Without a precached model the missile keeps the bounds and contents it was given before.
    if (!ent->model)
        return;
    G_UpdateEntityDObj(ent);
    // Adds to the contents, so the launch must assign r.contents before this call. The bounds
    // below replace the fixed box set earlier.
    ent->r.contents |= def->projectileModel->contents;
    G_GetModelBounds(ent->model, ent->r.mins, ent->r.maxs);
}

void SetBounds(game_entity_t *ent, float half)
{
    Vec3Set(ent->r.mins, -half, -half, -half);
    Vec3Set(ent->r.maxs, half, half, half);
}

void TruncateVector(vec3_t v)
{
    // Drops the fraction towards zero: 12.9 becomes 12 and -12.9 becomes -12.
    for (int i = 0; i < 3; ++i)
        v[i] = std::trunc(v[i]);
}

// Grenade launch steps

void SetGrenadeOwner(game_entity_t *grenade, game_entity_t *parent)
{
    game_entity_t *owner = parent;
    // The range test guards the index into g_entities, since the number comes from player state.
    if (IsPlayer(parent) && parent->client->ps.throwBackGrenadeOwner != ENTITYNUM_NONE &&
        parent->client->ps.throwBackGrenadeOwner >= 0 && parent->client->ps.throwBackGrenadeOwner < MAX_GENTITY_COUNT) {
        game_entity_t *first = &g_entities[parent->client->ps.throwBackGrenadeOwner];
        // Script arguments are pushed last first, so the handler receives the first thrower and
        // then the grenade.
        GScr_AddEntity(grenade);
        GScr_AddEntity(first);
        GScr_Notify(parent, scr_const.grenade_throwback, 2);
        // Negative time left keeps the first thrower as owner, or no owner if that entity is gone.
        // SetGrenadeFuse zeroes grenadeTimeLeft, so this must run before it.
        if (parent->client->ps.grenadeTimeLeft < 0)
            owner = first->r.inuse ? first : nullptr;
    }
    grenade->r.ownerNum.setEnt(owner);
    grenade->parent.setEnt(owner);
    // With an owner who is no player, the number SpawnMissile stored from the parent stays.
    if (IsPlayer(owner))
        grenade->s.lerp.u.missile.parentClientNum = owner->s.number;
}

void SetGrenadeClip(game_entity_t *grenade, const WeaponDef *def)
{
    grenade->clipmask = CLIP_MASK;
    if (def->plantable) {
        // Equipment thrown with upward speed clips like an exploding rocket, other equipment with
        // the plantable mask. Both hold the bit that the next test takes out.
        grenade->clipmask = def->projectileSpeedUp > 0 ? CLIP_MASK_ROCKET_IMPACT : CLIP_MASK_PLANTABLE;
        if (def->stickiness == STICK_GROUND_KEEP_YAW)
            grenade->clipmask &= ~CLIP_NO_STICK_YAW_BIT;
    }
    grenade->handler = ENT_HANDLER_GRENADE;
    grenade->r.svFlags = SVF_MISSILE;
    const dvar_t *throwback = Dvar_FindByName("throwback_enabled");
    // A missing dvar counts as enabled. The smaller box replaces the one G_FireGrenade set, and
    // the contents are added to its value, so this step has to follow both.
    if (def->throwBack && (!throwback || Dvar_GetBool(throwback))) {
        SetBounds(grenade, kThrowBackHalfSize);
        grenade->r.contents |= THROWBACK_CONTENTS;
        grenade->s.clientNum = PICKUP_CLIENT_NUM;
    }
}

bool MarkedMoonGravity(const game_entity_t *ent)
{
    // The first test on the string keeps an unset mark from matching.
    return ent && ent->script_noteworthy && ent->script_noteworthy == scr_const.moon_gravity;
}

bool UsesMoonGravity(const game_entity_t *grenade)
{
    return Com_SessionMode_IsZombiesGame() && MarkedMoonGravity(grenade);
}

// At the throw the thrower's mark counts too: a player on the moon throws moon grenades.
bool ThrownWithMoonGravity(const game_entity_t *grenade, const game_entity_t *parent)
{
    // The thrower's mark affects this launch alone; RestartFalling later looks at the grenade's
    // own mark.
    return UsesMoonGravity(grenade) || (Com_SessionMode_IsZombiesGame() && IsPlayer(parent) && MarkedMoonGravity(parent));
}

void SetGrenadeSpin(game_entity_t *grenade, const WeaponDef *def, const vec3_t velocity, bool rotate)
{
    vec3_t angles;
    // The grenade faces along its flight, with or without a spin.
    Vec3ToAngles(velocity, angles);
    if (!rotate || !def->rotate) {
        G_SetEntityAngles(grenade, angles);
        return;
    }
    trajectory_t &apos = grenade->s.lerp.apos;
    apos.trType = TR_LINEAR;
    // Taken before G_FireGrenade adds the launch delay, so the spin starts at the offset launch
    // time and not at the delayed one.
    apos.trTime = grenade->s.lerp.u.missile.launchTime;
    // Tips the grenade back from its flight direction and wraps the result: a pitch of 30 becomes
    // -90, stored as 270.
    angles[0] = AngleNormalize360(angles[0] - 120.0f);
    Vec3Copy(angles, apos.trBase);
    Vec3Copy(angles, grenade->r.currentAngles);
    // A blade tumbles in pitch at a fixed 1500 degrees a second, a little over four turns, with no
    // random part.
    if (def->rotateType == ROTATE_BLADE) {
        Vec3Set(apos.trDelta, 1500.0f, 0.0f, 0.0f);
        return;
    }
    // The lowest random bit picks the direction and a second draw the rate, so a slow spin near
    // zero cannot come up: pitch stays at 340 or more either way.
    const float pitchSign = G_Random() & 1 ? 1.0f : -1.0f;
    apos.trDelta[0] = std::trunc(pitchSign * G_RandomFloatRange(340.0f, 800.0f));
    apos.trDelta[1] = 0.0f;
    const float rollSign = G_Random() & 1 ? 1.0f : -1.0f;
    apos.trDelta[2] = std::trunc(rollSign * G_RandomFloatRange(180.0f, 540.0f));
}

void SetGrenadeFuse(game_entity_t *grenade, game_entity_t *parent, const WeaponDef *def, int fuseMs)
{
    const int timeOffset = grenade->missile.timeOffset;
    int explodeTime = 0;
    // A weapon with an activation distance and no fuse leaves explodeTime at 0, which the default
    // fuse below replaces.
    if (!(def->projectileActivateDist && fuseMs <= 0)) {
        if (IsPlayer(parent)) {
            player_state_t &ps = parent->client->ps;
            // Without timed detonation the fuse argument is ignored for a player and the default
            // fuse applies.
            if (!def->timedDetonation) {
                ps.grenadeTimeLeft = 0;
            } else if (ps.grenadeTimeLeft) {
                // A cooked grenade keeps what is left of its fuse: 1200 ms left at time 10000
                // explodes at 11200. The remainder is then cleared so that it does not shorten the
                // next throw.
                explodeTime = level.time + ps.grenadeTimeLeft;
                ps.grenadeTimeLeft = 0;
            } else {
                explodeTime = level.time + fuseMs;
            }
        } else {
            explodeTime = level.time + fuseMs;
        }
    }
    grenade->missile.launchServerTime = level.time + timeOffset;
    if (!explodeTime)
        explodeTime = level.time + MISSILE_DEFAULT_FUSE;
    // The life limit counts from the offset launch time, while the fuse counts from the server's
    // time.
    grenade->thinkTime = std::min(explodeTime, level.time + timeOffset + MISSILE_MAX_LIFE);
}

bool StandsOnVehicle(const game_entity_t *parent)
{
    if (!IsPlayer(parent))
        return false;
    const int ground = parent->client->ps.groundEntityNum;
    // Numbers from ENTITYNUM_WORLD up are the world or nothing, so they are excluded before the
    // lookup.
    return ground >= 0 && ground < ENTITYNUM_WORLD && g_entities[ground].s.eType == ET_VEHICLE;
}

// "grenade_fire" and kin: (missile, weapon name), and the target (or undefined) for rockets.
void NotifyWeaponFired(game_entity_t *parent, game_entity_t *missile, Weapon weapon, unsigned int name,
                       bool withTarget, game_entity_t *target)
{
    if (!parent)
        return;
    char weaponName[1024];
    BG_GetWeaponName(weapon, weaponName, sizeof(weaponName));
    // Arguments go in last first. Undefined holds the place of a missing target, so a rocket's
    // handler gets three arguments either way.
    if (withTarget) {
        if (target)
            GScr_AddEntity(target);
        else
            Scr_AddUndefined(SCRIPTINSTANCE_SERVER);
    }
    Scr_AddString(SCRIPTINSTANCE_SERVER, weaponName);
    GScr_AddEntity(missile);
    GScr_Notify(parent, name, withTarget ? 3 : 2);
}

// Rocket launch steps

game_entity_t *SpawnMissile(game_entity_t *parent, Weapon weapon, unsigned int classname)
{
    game_entity_t *missile = G_Spawn();
    Scr_SetString(&missile->classname, classname);
    missile->s.eType = ET_MISSILE;
    missile->s.weapon = weapon;
    missile->missile.timeOffset = TimeOffset(parent);
    // The base value for all launches; the launchers may add a delay to it or overwrite it.
    missile->s.lerp.u.missile.launchTime = level.time + missile->missile.timeOffset;
    missile->s.lerp.u.missile.forcedDud = 0;
    missile->s.lerp.u.missile.parentClientNum = IsPlayer(parent) ? parent->s.number : ENTITYNUM_NONE;
    // Entity numbers are reused, and an old missile's time would keep a new grenade silent for up
    // to 250 ms.
    s_lastAiPingTime[missile->s.number] = 0;
    return missile;
}

// A player's locked airburst distance (plus the adjustment) sets when an unguided rocket bursts.
void SetAirburst(game_entity_t *rocket, const WeaponDef *def, const game_entity_t *parent)
{
    if (!IsPlayer(parent) || def->projectileSpeed <= 0 || def->guidedMissileType != MISSILE_GUIDANCE_NONE)
        return;
    const player_state_t &ps = parent->client->ps;
    // Reads the weapon the player holds now, which need not be the one being fired.
    if (ps.airburstDistance <= 0 || !BG_GetWeaponIndex(ps.weapon) || !BG_GetWeaponDef(ps.weapon)->airburstWeapon)
        return;
    // A lock at 1000 with the default adjustment of 40 gives 1040 units, and at speed 2000 a burst
    // time of 0.52 seconds.
    const float distance = Dvar_GetFloat(airburstAdjustDistance) + static_cast<float>(ps.airburstDistance);
    rocket->s.lerp.u.missile.autoDetonateTime = distance / static_cast<float>(def->projectileSpeed);
    rocket->missile.airburstDistance = distance;
}

void SetRocketOwner(game_entity_t *rocket, game_entity_t *parent)
{
    game_entity_t *owner = parent;
    // A turret with this flag and a client number in otherEntityNum passes ownership to that
    // client, so that the rocket counts as the player's. The bound keeps the number to client
    // slots.
    if (parent && parent->s.eType == ET_TURRET && (parent->flags & 0x40000) && parent->s.otherEntityNum >= 0 &&
        parent->s.otherEntityNum < MAX_GENTITY_CLIENTS)
        owner = &g_entities[parent->s.otherEntityNum];
    rocket->r.ownerNum.setEnt(owner);
    rocket->parent.setEnt(owner);
}

void SetFaction(game_entity_t *missile, const game_entity_t *owner)
{
    const int ownerIndex = IsPlayer(owner) ? owner->s.number : 0;
    // The team fills the low four bits and the owner number the bits above: client 5 on team 2
    // gives 82. ownerTeam must be set before this call.
    missile->s.lerp.faction.teamAndOwnerIndex =
        static_cast<uint16_t>(ownerIndex * 16 + (missile->missile.ownerTeam & 0xF));
}

void ApplyCurvature(game_entity_t *missile, const WeaponDef *def)
{
    if (def->projectileCurvature <= 0.0f)
        return;
    // A curving missile can no longer be evaluated from its launch, so its path is integrated.
    missile->s.lerp.pos.trType = TR_SERVER_INTEGRATED;
    vec3_t right;
    vec3_t up;
    AnglesToVectors(missile->r.currentAngles, nullptr, right, up);
    // A random angle around the flight axis and a random strength up to projectileCurvature give a
    // sideways pull, fixed for the whole flight. NextOrigin adds a twentieth of it to the velocity
    // per step.
    const float a = DegToRad(G_RandomFloatRange(0.0f, 360.0f));
    const float r = G_RandomFloat() * def->projectileCurvature;
    for (int i = 0; i < 3; ++i)
        missile->missile.curvature[i] = (right[i] * std::cos(a) + up[i] * std::sin(a)) * r;
}

// The unit direction and the start of a rocket-class launch: a javelin leaves the tube climbing,
// from the launcher's right side by javelinSide.
void LaunchFrame(const game_entity_t *parent, const WeaponDef *def, const vec3_t dir, const vec3_t start,
                 float javelinSide, vec3_t direction, vec3_t origin)
{
    Vec3Copy(dir, direction);
    Vec3Normalize(direction);
    Vec3Copy(start, origin);
    if (def->guidedMissileType != MISSILE_GUIDANCE_JAVELIN)
        return;
    // Adds climb and restores unit length: a level shot rises at about 17 degrees.
    direction[2] += 0.3f;
    Vec3Normalize(direction);
    // Without a parent there is no right side to shift to, so the start stays as given.
    if (!parent)
        return;
    vec3_t right;
    AnglesToVectors(parent->r.currentAngles, nullptr, right, nullptr);
    Vec3Mad(origin, javelinSide, right, origin);
}

void FinishRocketTrajectory(game_entity_t *rocket, game_entity_t *parent, const WeaponDef *def)
{
    // The angles come first because ApplyCurvature builds its sideways plane from them.
    vec3_t angles;
    Vec3ToAngles(rocket->s.lerp.pos.trDelta, angles);
    G_SetEntityAngles(rocket, angles);
    ApplyCurvature(rocket, def);
    if (def->guidedMissileType != MISSILE_GUIDANCE_NONE) {
        rocket->s.lerp.pos.trType = TR_SERVER_INTEGRATED;
        rocket->s.lerp.apos.trType = TR_SERVER_INTEGRATED;
        rocket->s.lerp.pos.trDuration = 0;
        rocket->s.lerp.apos.trDuration = 0;
        // These three start on a gravity path. While that type lasts, NextOrigin evaluates the
        // path and does not add velocity by hand.
        if (def->guidedMissileType == MISSILE_GUIDANCE_JAVELIN || def->guidedMissileType == MISSILE_GUIDANCE_DRONE ||
            def->guidedMissileType == MISSILE_GUIDANCE_BALLISTIC)
            rocket->s.lerp.pos.trType = TR_GRAVITY;
    }
    // A missile that may destabilise keeps the launcher's stability.
    if (!def->destabilizationRateTime)
        rocket->flags |= FL_STABLE_MISSILES;
    else if (parent)
        rocket->flags |= parent->flags & FL_STABLE_MISSILES;
}

// Think steps

int PassEntity(const game_entity_t *ent, const WeaponDef *def)
{
    // Such a weapon ignores its target in traces, so it can pass through it.
    if (def->customBool0 && ent->missileTargetEnt.isDefined())
        return ent->missileTargetEnt.entnum();
    if (!ent->r.ownerNum.isDefined())
        return ENTITYNUM_NONE;
    const game_entity_t *owner = ent->r.ownerNum.ent();
    // For a player riding in a vehicle the trace skips the vehicle instead of the rider, or the
    // missile would hit the hull it was fired from. Vehicle type 2 skips nothing.
    if (IsPlayer(owner) && (owner->client->ps.eFlags & EF_VEHICLE) && owner->tagInfo && owner->tagInfo->parent) {
        if (owner->client->ps.vehicleType == 2)
            return ENTITYNUM_NONE;
        return owner->tagInfo->parent->s.number;
    }
    return owner->s.number;
}

void RestartFalling(game_entity_t *ent, const WeaponDef *def)
{
    trajectory_t &pos = ent->s.lerp.pos;
    // A missile stuck to something other than the world may lose its support when that moves or
    // goes. The probe reaches 1.635 units behind it, the sum of kSnapOut and kSnapIn.
    if (def->stickiness == STICK_ALL_BUT_AI_AND_CLIENTS && pos.trType == TR_STATIONARY &&
        ent->s.groundEntityNum != ENTITYNUM_WORLD) {
        vec3_t end;
        Vec3Mad(ent->r.currentOrigin, -1.635f, ent->missile.stuckNormal, end);
        TraceResults trace;
        G_MissileTrace(&trace, ent->r.currentOrigin, end, ent->s.number, ent->clipmask, ent->s.weapon);
        // Nothing is left to hold it, so it falls from rest at its present place.
        if (trace.fraction == 1.0f) {
            pos.trType = TR_GRAVITY;
            pos.trTime = level.time;
            Vec3Copy(ent->r.currentOrigin, pos.trBase);
            Vec3Clear(pos.trDelta);
        }
    } else if (def->isRollingGrenade && pos.trType == TR_SERVER_INTEGRATED) {
        pos.trType = UsesMoonGravity(ent) ? TR_MOON_GRAVITY : TR_GRAVITY;
        Vec3Copy(ent->r.currentOrigin, pos.trBase);
    }
}

// The actors hear a flying missile: a grenade that warns at most every 250 ms, any other missile
// every frame.
void PingAi(game_entity_t *ent, const WeaponDef *def)
{
    if (entityHandlers[ent->handler].methodOfDeath != MOD_GRENADE) {
        Actor_BroadcastPointEvent(ent, AI_EV_PROJECTILE_PING, AI_EV_ALL_TEAMS, ent->r.currentOrigin, 0.0f);
        return;
    }
    // Zero means no ping since launch, so the first one goes out at once. After a ping at 10000
    // the grenade is quiet at 10200 and heard again at 10250.
    int &last = s_lastAiPingTime[ent->s.number];
    if (!def->offhandClass || (last && level.time - last < GRENADE_PING_INTERVAL))
        return;
    last = level.time;
    Actor_BroadcastPointEvent(ent, AI_EV_GRENADE_PING, AI_EV_ALL_TEAMS, ent->r.currentOrigin, 0.0f);
}

void RemoveFromWorld(game_entity_t *ent)
{
    // The notify comes before the free, while scripts waiting on the entity can still be reached.
    G_MissileNotifyDeath(ent);
    G_FreeEntity(ent);
}

// The origin this frame moves to; false when the missile left the world and is gone.
bool NextOrigin(game_entity_t *ent, const WeaponDef *def, vec3_t origin)
{
    // Tests where the last step ended; the end of G_MissileThink tests where this one was heading.
    if (G_MissileOutOfWorld(ent->r.currentOrigin)) {
        const float *o = ent->r.currentOrigin;
        G_UnlinkPlayerFromMissile(ent);
        Com_Printf(CON_CHANNEL_SERVER, "Removing missile at position  ( %f, %f, %f )\n", o[0], o[1], o[2]);
        RemoveFromWorld(ent);
        return false;
    }
    trajectory_t &pos = ent->s.lerp.pos;
    // Missiles that nothing steers are evaluated from their trajectory: grenades, bombs, linear
    // and ballistic flights, and a rocket until its launch time has passed. The rest of the
    // function is for steered or integrated rockets.
    if (ent->s.lerp.u.missile.launchTime >= level.time || pos.trType == TR_LINEAR ||
        ent->handler != ENT_HANDLER_ROCKET || def->weaponType == WEAPTYPE_BOMB ||
        def->guidedMissileType == MISSILE_GUIDANCE_BALLISTIC) {
        BG_EvaluateTrajectoryFast(&pos, level.time, origin);
        return true;
    }
    // A step taken under direct control has already filled in origin, so acceleration and guidance
    // are skipped.
    if (G_MissileControlledStep(ent, origin))
        return true;
    if (def->timeToAccelerate > 0.0f) {
        vec3_t forward;
        AnglesToVectors(ent->r.currentAngles, forward, nullptr, nullptr);
        const float current = Vec3Dot(forward, pos.trDelta);
        const float speed = static_cast<float>(def->projectileSpeed);
        // Speed 1000 reached over 2 seconds adds 25 per step along the facing direction. Past the
        // top speed the term turns negative and brings the forward part back to exactly 1000.
        const float add = current < speed ? speed / def->timeToAccelerate * kFrameSeconds : speed - current;
        Vec3Mad(pos.trDelta, add, forward, pos.trDelta);
    }
    if (def->projectileCurvature > 0.0f)
        Vec3Mad(pos.trDelta, kFrameSeconds, ent->missile.curvature, pos.trDelta);
    G_MissileGuide(ent);
    // Guidance may have ended the missile, and its trajectory must not be touched after that.
    if (!ent->r.inuse || ent->s.eType != ET_MISSILE)
        return false;
    G_MissileGuidedAdvance(ent, def);
    if ((def->guidedMissileType == MISSILE_GUIDANCE_JAVELIN || def->guidedMissileType == MISSILE_GUIDANCE_DRONE) &&
        pos.trType == TR_GRAVITY) {
        BG_EvaluateTrajectoryFast(&pos, level.time, origin);
        return true;
    }
    // trBase carries the position from step to step, so a change to r.currentOrigin alone is lost
    // on the next one.
    Vec3Mad(pos.trBase, kFrameSeconds, pos.trDelta, pos.trBase);
    Vec3Copy(pos.trBase, origin);
    // The missile keeps its launch angles while it accelerates, then turns to face its velocity.
    // With 0.5 seconds of acceleration that begins 500 ms after trTime.
    if (ent->s.lerp.apos.trType == TR_SERVER_INTEGRATED &&
        def->timeToAccelerate - static_cast<float>(level.time - pos.trTime) / 1000.0f <= 0.0f) {
        vec3_t angles;
        Vec3ToAngles(pos.trDelta, angles);
        // Angles made from a direction carry no roll, so these two types keep the roll they had.
        if (def->guidedMissileType == MISSILE_GUIDANCE_TVGUIDED || def->guidedMissileType == MISSILE_GUIDANCE_DRONE)
            angles[2] = ent->r.currentAngles[2];
        G_SetEntityAngles(ent, angles);
    }
    return true;
}

void SplashEvent(const game_entity_t *ent, const TraceResults &trace, const vec3_t point)
{
    // The event goes on a temporary entity, as the missile itself flies on.
    game_entity_t *event = G_SpawnTempEntity(point, EV_GRENADE_BOUNCE);
    event->s.eventParm = Vec3ToByteDir(trace.normal);
    event->s.surfType = static_cast<uint8_t>(Com_SurfaceTypeFromFlags(trace.sflags));
    event->s.otherEntityNum = static_cast<int16_t>(ent->s.number);
    event->s.weapon = ent->s.weapon;
    event->s.un1 = 0;
}

void PassThroughGlass(game_entity_t *ent, const WeaponDef *def, TraceResults *trace, const vec3_t from,
                      const vec3_t to, int passEnt, int mask)
{
    // Damages the glass and traces again behind it. When it returns early the trace still holds
    // the glass, and the move ends there as an ordinary hit.
    game_entity_t *hit = G_MissileHitEntity(trace);
    vec3_t velocity;
    BG_EvaluateTrajectoryDelta(&ent->s.lerp.pos, level.time, velocity);
    if (!hit || !hit->takedamage || !def->damage || Vec3Length(velocity) < 1.0f)
        return;
    // A destructible takes at least 1000, so that even a weak missile breaks it.
    const int damage = hit->destructible ? std::max(def->damage, 1000) : def->damage;
    G_DamageEntity(hit, ent, ent->r.ownerNum.isDefined() ? ent->r.ownerNum.ent() : nullptr, velocity,
                   ent->r.currentOrigin, damage, 0, MOD_IMPACT, ent->s.weapon, trace->partGroup, trace->modelIndex,
                   trace->partName);
    if (!hit->r.inuse)
        return;
    const int contents = hit->r.contents;
    // With no contents the piece cannot stop the second trace. The old value must go back straight
    // after, or the piece would stay passable.
    hit->r.contents = 0;
    G_MissileTrace(trace, from, to, passEnt, mask, ent->s.weapon);
    hit->r.contents = contents;
}

void TraceMove(game_entity_t *ent, const WeaponDef *def, const vec3_t from, const vec3_t to, float length,
               TraceResults *trace)
{
    const int passEnt = PassEntity(ent, def);
    int mask = ent->clipmask;
    // Water stops the trace only on a move of more than 20 units that starts dry, so slow or
    // submerged missiles make no splash.
    if (length > 20.0f && !G_MissileInWater(from))
        mask |= CONTENTS_WATER;
    G_MissileTrace(trace, from, to, passEnt, mask, ent->s.weapon);
    const int surfType = Com_SurfaceTypeFromFlags(trace->sflags);
    if (trace->fraction < 1.0f && surfType == MISSILE_SURF_WATER) {
        vec3_t point;
        Vec3Lerp(from, to, trace->fraction, point);
        SplashEvent(ent, *trace, point);
        // Traces again without water, so that the move ends at what lies beneath the surface.
        G_MissileTrace(trace, from, to, passEnt, ent->clipmask, ent->s.weapon);
    } else if (trace->fraction < 1.0f && surfType == MISSILE_SURF_GLASS) {
        PassThroughGlass(ent, def, trace, from, to, passEnt, ent->clipmask);
    }
}

bool IsFloor(const TraceResults &trace)
{
    // The normal's height is the cosine of the slope, so surfaces up to about 45 degrees count as
    // floor.
    return trace.normal[2] > 0.7f;
}

void SnapToGround(game_entity_t *ent, const WeaponDef *def, TraceResults *trace, const vec3_t oldOrigin)
{
    const int stick = def->stickiness;
    const bool cut = trace->fraction < 1.0f;
    float *origin = ent->r.currentOrigin;
    TraceResults snap;
    // Surfaces this weapon sticks to: any at all, or floors alone for the two ground kinds.
    if (cut && (stick == STICK_ALL || ((stick == STICK_GROUND || stick == STICK_GROUND_KEEP_YAW) && IsFloor(*trace)))) {
        vec3_t start;
        vec3_t end;
        Vec3Mad(origin, kSnapOut, trace->normal, start);
        Vec3Mad(origin, -kSnapIn, trace->normal, end);
        G_MissileTrace(&snap, start, end, ent->s.number, ent->clipmask, ent->s.weapon);
        if (snap.fraction < 1.0f) {
            *trace = snap;
            vec3_t hit;
            Vec3Lerp(start, end, snap.fraction, hit);
            vec3_t step;
            // With the surface exactly at the origin, step is 1.5 units along the normal, so the
            // missile comes to rest 1.5 units off it. trBase moves by the same step to keep path
            // and position together.
            Vec3Sub(hit, end, step);
            Vec3Add(ent->s.lerp.pos.trBase, step, ent->s.lerp.pos.trBase);
            Vec3Add(hit, step, origin);
        }
        return;
    }
    const int hitNum = Trace_GetEntityHitId(trace);
    // A move that hit nothing is probed as well. A missile passing within 1.5 units above a
    // surface thus gets a trace with a hit, and the caller treats it as an impact.
    if (!cut || hitNum >= MAX_GENTITY_CLIENTS) {
        if (cut && !IsFloor(*trace))
            return;
        const float depth = stick == STICK_ALL_BUT_AI_AND_CLIENTS ? 0.0f : kSnapIn;
        vec3_t start = {origin[0], origin[1], origin[2] + kSnapOut};
        vec3_t end = {origin[0], origin[1], origin[2] - depth};
        G_MissileTrace(&snap, start, end, ent->s.number, ent->clipmask, ent->s.weapon);
        if (snap.fraction < 1.0f) {
            *trace = snap;
            vec3_t hit;
            Vec3Lerp(start, end, snap.fraction, hit);
            // From height 100 with ground at 98 and a depth of 1.5, the missile rests at 99.5 and
            // its base drops by 0.5.
            ent->s.lerp.pos.trBase[2] += depth + hit[2] - oldOrigin[2];
            Vec3Set(origin, hit[0], hit[1], hit[2] + depth);
        }
        return;
    }
    const game_entity_t *player = &g_entities[hitNum];
    if (!player->client)
        return;
    // What remains is a hit on a client, which matters here only when that player holds a riot
    // shield.
    const WeaponDef *held = BG_GetKnownWeaponDef(player->client->ps.weapon);
    if (!held || held->weaponType != WEAPTYPE_RIOTSHIELD)
        return;
    vec3_t m;
    // An integrated path keeps its current velocity in trDelta; other types have to be evaluated
    // at this time.
    if (ent->s.lerp.pos.trType == TR_SERVER_INTEGRATED)
        Vec3Copy(ent->s.lerp.pos.trDelta, m);
    else
        BG_EvaluateTrajectoryDelta(&ent->s.lerp.pos, level.time, m);
    Vec3Normalize(m);
    vec3_t u;
    Vec3Copy(player->client->ps.velocity, u);
    Vec3Normalize(u);
    // When shield and missile approach each other, the missile is pushed ahead by a fifth of the
    // player's velocity: 40 units at speed 200. Without it the advancing shield would run into the
    // missile's place.
    if (Vec3Dot(m, u) < 0.0f) {
        Vec3Mad(origin, 0.2f, player->client->ps.velocity, origin);
        Vec3Mad(ent->s.lerp.pos.trBase, 0.2f, player->client->ps.velocity, ent->s.lerp.pos.trBase);
    }
}

bool HitsSky(const TraceResults &trace)
{
    return (trace.sflags & SURF_SKY) || (trace.contents & CONTENTS_SKY);
}

// A bomb falls through sky brushes: false when it goes on without an impact this frame.
bool BombImpacts(game_entity_t *ent, const vec3_t hitPoint, const vec3_t newOrigin)
{
    TraceResults back;
    // The forward trace shows the near side of the brush, so this one looks back from the end of
    // the step for sky on the far side.
    G_MissileTrace(&back, newOrigin, hitPoint, ent->s.number, ent->clipmask, ent->s.weapon);
    if (!HitsSky(back)) {
        vec3_t far;
        vec3_t d;
        Vec3Sub(newOrigin, hitPoint, d);
        // The end of the step may still lie inside the brush, so the second look starts another
        // step length further on.
        Vec3Mad(newOrigin, 1.0f, d, far);
        G_MissileTrace(&back, far, hitPoint, ent->s.number, ent->clipmask, ent->s.weapon);
        if (!HitsSky(back))
            return true;
    }
    Vec3Lerp(newOrigin, hitPoint, back.fraction, ent->r.currentOrigin);
    return false;
}

void Hit(game_entity_t *ent, const WeaponDef *def, const TraceResults &trace, const vec3_t newOrigin,
         const vec3_t direction)
{
    if (def->weaponType == WEAPTYPE_BOMB) {
        // The entity already stands at the hit point, and newOrigin is where the uncut step would
        // have ended.
        if (!BombImpacts(ent, ent->r.currentOrigin, newOrigin))
            return;
    } else if (HitsSky(trace)) {
        // Other missiles go through sky as if it were open and take the full step; the world
        // bounds remove them later.
        Vec3Copy(newOrigin, ent->r.currentOrigin);
        return;
    }
    vec3_t impact;
    // A copy, so that the point stays the same even if the impact moves the entity.
    Vec3Copy(ent->r.currentOrigin, impact);
    MissileImpact(ent, &trace, impact, direction);
    // The impact may have freed, stopped or changed the missile. A rolling grenade that is still
    // moving after touching a floor goes on from the contact point.
    if (ent->r.inuse && ent->s.eType == ET_MISSILE && def->isRollingGrenade && IsFloor(trace) &&
        ent->s.lerp.pos.trType != TR_STATIONARY) {
        ent->s.lerp.pos.trType = TR_SERVER_INTEGRATED;
        Vec3Copy(ent->r.currentOrigin, ent->s.lerp.pos.trBase);
    }
}

} // namespace

void G_RegisterMissileDvars()
{
    for (const EngineDvarRow &row : s_missileDvarRows)
        Dvar_RegisterRow(row);
    G_RegisterMissileGuidanceDvars();
}

const WeaponDef *G_MissileWeaponDef(const game_entity_t *ent)
{
    ASSERT(BG_GetWeaponIndex(ent->s.weapon));
    return BG_GetWeaponDef(ent->s.weapon);
}

bool G_MissileOutOfWorld(const vec3_t origin)
{
    for (int i = 0; i < 3; ++i) {
        // A missile exactly on the boundary is still inside.
        if (origin[i] < cm_world.mins[i] || origin[i] > cm_world.maxs[i])
            return true;
    }
    return false;
}

game_entity_t *G_MissileHitEntity(const TraceResults *trace)
{
    // A hit on something that is no entity counts as a hit on the world, and a clear trace gives
    // null.
    if (trace->hitType != TRACE_HITTYPE_ENTITY)
        return trace->fraction < 1.0f ? &g_entities[ENTITYNUM_WORLD] : nullptr;
    const int number = Trace_GetEntityHitId(trace);
    return number < MAX_GENTITY_COUNT && number != ENTITYNUM_NONE ? &g_entities[number] : nullptr;
}

bool G_MissileInWater(const vec3_t origin)
{
    return (SV_PointContents(origin, ENTITYNUM_NONE, CONTENTS_WATER) & CONTENTS_WATER) != 0;
}

void G_MissileNotifyDeath(game_entity_t *ent)
{
    GScr_Notify(ent, scr_const.death, 0);
}

bool G_MissileHasRocketImpact(const WeaponDef *def)
{
    return def->impactType == IMPACT_ROCKET_EXPLODE || def->impactType == IMPACT_ROCKET_EXPLODE_XTREME ||
           def->impactType == IMPACT_MORTAR_SHELL;
}

const char *G_MissileSurfaceName(int surfType)
{
    return Com_SurfaceTypeToName(surfType);
}

void G_MissileGrenadeDanger(game_entity_t *ent, const WeaponDef *def)
{
    const float radius = static_cast<float>(def->explosionRadius);
    char weaponName[1024];
    BG_GetWeaponName(ent->s.weapon, weaponName, sizeof(weaponName));
    for (int i = 0; i < level.maxclients; ++i) {
        game_entity_t *player = &g_entities[i];
        if (!player->r.inuse || !player->client || player->client->sess.connected != CON_CONNECTED)
            continue;
        if (!G_EntityWithinRadiusSq(ent->r.currentOrigin, radius * radius, player))
            continue;
        // Pushed last first: the handler gets the missile, its owner or undefined, then the weapon
        // name.
        Scr_AddString(SCRIPTINSTANCE_SERVER, weaponName);
        if (ent->r.ownerNum.isDefined())
            GScr_AddEntity(ent->r.ownerNum.ent());
        else
            Scr_AddUndefined(SCRIPTINSTANCE_SERVER);
        GScr_AddEntity(ent);
        GScr_Notify(player, scr_const.grenade_danger, 3);
    }
}

// The order of steps matters: contents and the plain box come before the clip and model steps that
// alter them, the owner before the fuse that clears the cooking time, and the link after them.
game_entity_t *G_FireGrenade(game_entity_t *parent, const vec3_t start, const vec3_t velocity, Weapon weapon,
                             int weaponModel, bool rotate, int fuseMs)
{
    // A launch from a broken origin or velocity makes no missile.
    if (!Vec3IsFinite(start) || !Vec3IsFinite(velocity) || !BG_GetWeaponIndex(weapon))
        return nullptr;
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    game_entity_t *grenade = SpawnMissile(parent, weapon, scr_const.grenade);
    grenade->s.weaponModel = static_cast<uint8_t>(weaponModel);
    grenade->missile.smokeParam = 55;
    // Without a player, 65535 narrows to -1 in this field.
    grenade->s.attackerEntityNum = static_cast<int16_t>(IsPlayer(parent) ? parent->s.number : NO_CLIENT);
    // This flag is what makes the think call SnapToGround.
    grenade->s.lerp.eFlags = EF_MISSILE_BOUNCE;
    grenade->s.lerp.u.missile.fuseTime = IsPlayer(parent) ? def->fuseTime : def->aifuseTime;
    grenade->r.contents = MISSILE_CONTENTS;
    SetBounds(grenade, kMissileHalfSize);
    SetGrenadeOwner(grenade, parent);
    SetGrenadeClip(grenade, def);
    grenade->missile.ownerTeam = Team(parent);
    grenade->missile.distanceTravelled = 0.0f;
    trajectory_t &pos = grenade->s.lerp.pos;
    pos.trType = ThrownWithMoonGravity(grenade, parent) ? TR_MOON_GRAVITY : TR_GRAVITY;
    // For a player the path starts in the past by the command gap, so the grenade is already under
    // way on its first think.
    pos.trTime = level.time + grenade->missile.timeOffset;
    Vec3Copy(start, pos.trBase);
    Vec3Copy(start, grenade->r.currentOrigin);
    Vec3Copy(velocity, pos.trDelta);
    TruncateVector(pos.trDelta);
    SetGrenadeSpin(grenade, def, velocity, rotate);
    // Added after the spin took its start time, so the delay moves launchTime alone.
    if (IsPlayer(parent))
        grenade->s.lerp.u.missile.launchTime += LaunchDelay(Vec3Length(velocity));
    SetGrenadeFuse(grenade, parent, def, fuseMs);
    SetModelAndBounds(grenade, def);
    // Rigid-body physics takes over for marked weapons thrown from a vehicle, or for every grenade
    // when the dvar exists and is on. The body gets the velocity before truncation.
    if ((def->bUseRigidBodyOnVehicle && StandsOnVehicle(parent)) ||
        (grenadeUseRigidBodyPhysics && Dvar_GetBool(grenadeUseRigidBodyPhysics))) {
        const vec3_t angleDelta = {0.0f, 0.0f, 0.0f};
        // The body starts at the throw's start: the catch-up of the start time is for the flight
        // the missile code runs, which physics does not.
        pos.trTime = level.time;
        G_SetPhysicsTrajectories(&grenade->s.lerp.pos, &grenade->s.lerp.apos, angleDelta, velocity);
    }
    // Linking files the entity by its origin, bounds and contents, so it waits until they are
    // final.
    SV_LinkEntity(grenade);
    NotifyWeaponFired(parent, grenade, weapon,
                      def->projectileActivateDist ? scr_const.grenade_launcher_fire : scr_const.grenade_fire, false,
                      nullptr);
    return grenade;
}

// Rockets whose impact is an explosion also hit what a plain missile passes.
static int RocketClipMask(const WeaponDef *def)
{
    return G_MissileHasRocketImpact(def) ? CLIP_MASK_ROCKET_IMPACT : CLIP_MASK;
}

game_entity_t *G_FireRocket(game_entity_t *parent, Weapon weapon, const vec3_t start, const vec3_t dir,
                            const vec3_t parentVelocity, game_entity_t *target, const vec3_t targetOffset)
{
    if (!Vec3IsFinite(start) || !Vec3IsFinite(dir) || !Vec3IsFinite(parentVelocity) || !BG_GetWeaponIndex(weapon))
        return nullptr;
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    // A weapon with no forward speed cannot be a rocket, and none is spawned.
    if (def->projectileSpeed <= 0)
        return nullptr;
    vec3_t direction;
    vec3_t origin;
    LaunchFrame(parent, def, dir, start, 2.5f, direction, origin);
    // This type starts a further 13 units ahead along its direction.
    if (def->guidedMissileType == MISSILE_GUIDANCE_TVGUIDED)
        Vec3Mad(origin, 13.0f, direction, origin);
    game_entity_t *rocket = SpawnMissile(parent, weapon, scr_const.rocket);
    rocket->s.weaponModel = 0;
    SetAirburst(rocket, def, parent);
    if (IsPlayer(parent))
        rocket->s.lerp.u.missile.launchTime += LaunchDelay(static_cast<float>(def->projectileSpeed));
    SetRocketOwner(rocket, parent);
    rocket->clipmask = RocketClipMask(def);
    rocket->handler = ENT_HANDLER_ROCKET;
    G_SetMissileExplodeTime(def, rocket);
    rocket->missileTargetEnt.setEnt(target);
    // A null offset leaves the field as the spawn made it.
    if (targetOffset)
        Vec3Copy(targetOffset, rocket->missile.targetOffset);
    // Read back from the rocket, since a turret may have passed ownership to its user, whose team
    // then counts.
    game_entity_t *owner = rocket->r.ownerNum.isDefined() ? rocket->r.ownerNum.ent() : nullptr;
    rocket->missile.ownerTeam = Team(owner);
    if (def->forceBounce)
        rocket->s.lerp.eFlags |= EF_MISSILE_BOUNCE;
    SetFaction(rocket, owner);
    trajectory_t &pos = rocket->s.lerp.pos;
    pos.trType = TR_LINEAR;
    Vec3Scale(direction, static_cast<float>(def->projectileSpeed), pos.trDelta);
    pos.trDelta[2] += static_cast<float>(def->projectileSpeedUp);
    // A missile that accelerates starts from zero and gains speed in NextOrigin. A heat seeker
    // starts at 15 percent: 300 for a speed of 2000.
    if (def->timeToAccelerate > 0.0f) {
        pos.trType = TR_SERVER_INTEGRATED;
        Vec3Clear(pos.trDelta);
        if (def->guidedMissileType == MISSILE_GUIDANCE_HEATSEEKING) {
            Vec3Scale(direction, 0.15f * static_cast<float>(def->projectileSpeed), pos.trDelta);
            pos.trDelta[2] += static_cast<float>(def->projectileSpeedUp);
        }
    }
    pos.trTime = level.time + rocket->missile.timeOffset;
    Vec3Copy(origin, pos.trBase);
    Vec3Copy(origin, rocket->r.currentOrigin);
    // Added after the clearing above, so a rocket fired on the move keeps its launcher's velocity
    // even when it has to accelerate.
    Vec3Add(pos.trDelta, parentVelocity, pos.trDelta);
    TruncateVector(pos.trDelta);
    FinishRocketTrajectory(rocket, parent, def);
    rocket->s.lerp.u.missile.forcedDud = 0;
    rocket->r.contents = MISSILE_CONTENTS;
    G_MissileGuidedLaunch(rocket, def);
    SetModelAndBounds(rocket, def);
    SV_LinkEntity(rocket);
    NotifyWeaponFired(parent, rocket, weapon, scr_const.missile_fire, true, target);
    return rocket;
}

// Unlike G_FireRocket, the caller gives the velocity, the flight starts under gravity at the
// server's time, and scripts get no fire notify. The direction serves just to place the start,
// which for a javelin shifts 10 units to the right.
game_entity_t *G_FireMissileWithVelocity(game_entity_t *parent, Weapon weapon, const vec3_t start, const vec3_t dir,
                                         const vec3_t velocity, game_entity_t *target, const vec3_t targetOffset)
{
    if (!Vec3IsFinite(start) || !Vec3IsFinite(dir) || !Vec3IsFinite(velocity) || !BG_GetWeaponIndex(weapon))
        return nullptr;
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    vec3_t direction;
    vec3_t origin;
    LaunchFrame(parent, def, dir, start, 10.0f, direction, origin);
    game_entity_t *missile = SpawnMissile(parent, weapon, scr_const.rocket);
    // Replaces the time SpawnMissile dated back by the player's command gap.
    missile->s.lerp.u.missile.launchTime = level.time;
    if (IsPlayer(parent))
        missile->s.lerp.u.missile.launchTime += LaunchDelay(static_cast<float>(def->projectileSpeed));
    missile->r.ownerNum.setEnt(parent);
    missile->parent.setEnt(parent);
    missile->clipmask = RocketClipMask(def);
    missile->handler = ENT_HANDLER_ROCKET;
    // A lifetime of 10 seconds gives the present time plus 10000, cut off at the longest life a
    // missile may have.
    missile->thinkTime = std::min(level.time + static_cast<int>(def->projectileLifetime * 1000.0f),
                                  level.time + MISSILE_MAX_LIFE);
    missile->missileTargetEnt.setEnt(target);
    if (targetOffset)
        Vec3Copy(targetOffset, missile->missile.targetOffset);
    missile->missile.ownerTeam = Team(parent);
    if (def->forceBounce)
        missile->s.lerp.eFlags |= EF_MISSILE_BOUNCE;
    trajectory_t &pos = missile->s.lerp.pos;
    pos.trType = TR_GRAVITY;
    pos.trTime = level.time;
    Vec3Copy(origin, pos.trBase);
    Vec3Copy(origin, missile->r.currentOrigin);
    Vec3Copy(velocity, pos.trDelta);
    TruncateVector(pos.trDelta);
    FinishRocketTrajectory(missile, parent, def);
    // Must follow FinishRocketTrajectory, which marks the angles of guided missiles as integrated.
    // The missile rolls about its axis at 75 degrees a second.
    if (def->guidedMissileType == MISSILE_GUIDANCE_BALLISTIC) {
        missile->s.lerp.apos.trType = TR_LINEAR;
        missile->s.lerp.apos.trTime = level.time;
        Vec3Set(missile->s.lerp.apos.trDelta, 0.0f, 0.0f, 75.0f);
    }
    missile->r.contents = MISSILE_CONTENTS;
    G_MissileGuidedLaunch(missile, def);
    SetModelAndBounds(missile, def);
    SV_LinkEntity(missile);
    return missile;
}

void G_MissileTrace(TraceResults *results, const vec3_t start, const vec3_t end, int passEntNum, int clipMask,
                    Weapon weapon)
{
    const WeaponDef *def = BG_GetKnownWeaponDef(weapon);
    std::memset(results, 0, sizeof(*results));
    results->fraction = 1.0f;
    if (def && def->plantable) {
        const float s = Dvar_GetFloat(missilePlantableSize);
        // The box stands on the origin and is not centred on it: with the default size of 5 it is
        // 10 wide and reaches from 0 to 10 in height.
        const vec3_t mins = {-s, -s, 0.0f};
        const vec3_t maxs = {s, s, 2.0f * s};
        G_TraceCapsule(results, start, mins, maxs, end, passEntNum, clipMask, nullptr);
    } else {
        G_TraceFiltered(results, start, end, passEntNum, clipMask, nullptr, nullptr);
    }
    // A trace that begins in solid has no surface to report, so it becomes a hit at the start with
    // a normal facing back along the move. Moving along +x gives (-1, 0, 0).
    if (results->startsolid) {
        results->fraction = 0.0f;
        Vec3Sub(start, end, results->normal);
        Vec3Normalize(results->normal);
    }
}

// A rigid-body grenade hurts what its body ran into: the physics object's newest contact with
// an entity, taken once.
static void PhysicsContactDamage(game_entity_t *ent)
{
    const physObjId id = G_EntityPhysObj(ent);
    if (id == PHYS_OBJ_ID_NULL || id == PHYS_OBJ_ID_DEAD)
        return;
    int entityNum = ENTITYNUM_NONE;
    vec3_t normal;
    // Taking the contact removes it, so one collision hurts once and not on every think.
    if (!phys_take_entity_contact(id, &entityNum, normal) || entityNum < 0 || entityNum >= MAX_GENTITY_COUNT)
        return;
    game_entity_t *hit = &g_entities[entityNum];
    const WeaponDef *def = G_MissileWeaponDef(ent);
    if (!def || !def->damage || !hit->r.inuse || !hit->takedamage)
        return;
    // The blow runs against the contact normal.
    const vec3_t dir = {-normal[0], -normal[1], -normal[2]};
    G_DamageEntity(hit, ent, ent->r.ownerNum.isDefined() ? ent->r.ownerNum.ent() : nullptr, dir,
                   ent->r.currentOrigin, def->damage, 0, MOD_IMPACT, ent->s.weapon, 0, 0, 0);
}

void G_MissileThink(game_entity_t *ent)
{
    if (ent->s.eType != ET_MISSILE)
        return;
    // While the host migrates, the missiles players fly by camera wait for them.
    if (SV_IsMigrating() && BG_GetWeaponIndex(ent->s.weapon) &&
        BG_GetWeaponDef(ent->s.weapon)->guidedMissileType == MISSILE_GUIDANCE_TVGUIDED)
        return;
    // A body in physics moves by its rigid body, whatever launched it.
    if (ent->s.lerp.pos.trType == TR_PHYSICS) {
        G_RunPhysicsEntity(ent);
        SV_LinkEntity(ent);
        // The timed think may free the missile, so the contact is looked at only if it survived.
        G_RunThink(ent);
        if (ent->r.inuse)
            PhysicsContactDamage(ent);
        return;
    }
    const WeaponDef *def = G_MissileWeaponDef(ent);
    PingAi(ent, def);
    RestartFalling(ent, def);
    vec3_t oldOrigin;
    // Kept because the steps below overwrite r.currentOrigin, while the trace, the distance and
    // the triggers need the start.
    Vec3Copy(ent->r.currentOrigin, oldOrigin);
    vec3_t newOrigin;
    if (!NextOrigin(ent, def, newOrigin))
        return;
    if (G_TVGuidedDetonateRequested(ent)) {
        G_MissileExplode(ent);
        if (!ent->r.inuse || ent->s.eType != ET_MISSILE)
            return;
    }
    vec3_t direction;
    Vec3Sub(newOrigin, oldOrigin, direction);
    const float length = Vec3Normalize(direction);
    // A missile at rest skips trace and impact but still runs its timed think, or a grenade lying
    // still would never explode.
    if (length < 0.001f) {
        G_RunThink(ent);
        return;
    }
    if (G_TVGuidedChargeFlightTime(ent))
        return;
    // A bolt points along the step it really takes, so it drops its nose as it falls.
    if (def->weaponType == WEAPTYPE_PROJECTILE && def->projExplosionType == PROJEXP_BOLT) {
        vec3_t angles;
        Vec3ToAngles(direction, angles);
        Vec3Copy(angles, ent->r.currentAngles);
    }
    Vec3Copy(oldOrigin, ent->missile.pathStart);
    TraceResults trace;
    TraceMove(ent, def, oldOrigin, newOrigin, length, &trace);
    // The missile goes as far as the trace was clear; a fraction of 1 reaches newOrigin.
    Vec3Lerp(oldOrigin, newOrigin, trace.fraction, ent->r.currentOrigin);
    if ((missileDebugDraw && Dvar_GetBool(missileDebugDraw)) || (g_debugBullets && Dvar_GetInt(g_debugBullets) >= 5)) {
        const vec4_t white = {1.0f, 1.0f, 1.0f, 1.0f};
        CG_DebugLine(oldOrigin, ent->r.currentOrigin, white, 0, DEBUG_LINE_MS);
    }
    // Comes after the move and before the link, as it shifts the origin and may turn a clear trace
    // into a hit.
    if (ent->s.lerp.eFlags & EF_MISSILE_BOUNCE)
        SnapToGround(ent, def, &trace, oldOrigin);
    SV_LinkEntity(ent);
    // Measured after the snap, so it counts the distance covered and not the one planned.
    if (def->projectileActivateDist > 0 || def->airburstWeapon)
        ent->missile.distanceTravelled += Vec3Distance(oldOrigin, ent->r.currentOrigin);
    if (entityHandlers[ent->handler].methodOfDeath == MOD_GRENADE) {
        game_entity_t *owner = ent->r.ownerNum.isDefined() ? ent->r.ownerNum.ent() : nullptr;
        G_CheckRadiusTriggerDamage(oldOrigin, ent->r.currentOrigin, owner, def->explosionInnerDamage, MOD_GRENADE);
    }
    if (trace.fraction == 1.0f) {
        // Flying free with some velocity, the missile has left whatever it rested on.
        if (ent->s.lerp.pos.trDelta[0] || ent->s.lerp.pos.trDelta[1] || ent->s.lerp.pos.trDelta[2])
            ent->s.groundEntityNum = ENTITYNUM_NONE;
        if (G_MissileDestabilizes(ent, def))
            G_MissileDestabilize(ent);
    } else {
        Hit(ent, def, trace, newOrigin, direction);
    }
    if (!ent->r.inuse || ent->s.eType != ET_MISSILE)
        return;
    Missile_DrawAttractors();
    G_RunThink(ent);
    // Tests the planned end of the step, as the position itself may have stopped at a surface
    // inside the world.
    if (ent->r.inuse && G_MissileOutOfWorld(newOrigin)) {
        // This kind of weapon is put back where the step began and lives on.
        if (G_IsZombiesWeaponFlag(def)) {
            G_SetEntityOrigin(ent, oldOrigin);
            return;
        }
        // The player's view is released while the missile still exists, before the free below.
        if (def->guidedMissileType == MISSILE_GUIDANCE_TVGUIDED)
            G_ReleaseGuidedMissileView(ent);
        G_UnlinkPlayerFromMissile(ent);
        RemoveFromWorld(ent);
    }
}
