#pragma once
// Grenades, rockets and bolts: entities of type ET_MISSILE that a launch creates and the game
// frame moves once per 50 ms frame by their trajectory, tracing their path; a hit bounces, rolls,
// rests, sticks or explodes them (the bounce and sticking, the impact and the explosion follow).
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapons_def.h"
#include "game/g_local.h"
#include "qcommon/cm_traceresults.h"

struct dvar_t;

enum : int {
    MISSILE_STATUS_COASTING = 0x8,
    FL_STABLE_MISSILES = 0x20000,
    FL_CARRIES_GRENADE = 0x100000,
    MISSILE_MAX_LIFE = 60000,
    MISSILE_DEFAULT_FUSE = 30000,
    MISSILE_SURF_FLESH = 7,
    MISSILE_SURF_GLASS = 9,
    MISSILE_SURF_MUD = 14,
    MISSILE_SURF_WATER = 20,
    MISSILE_SURF_RIOTSHIELD = 31,
    SURF_FLAGS_FLESH = 0x700000,
    SURF_FLAGS_RIOTSHIELD = 0x1f00000,
    HITLOC_RIOTSHIELD_INDEX = 20,
};

// projExplosionType, guidedMissileType, stickiness, rotateType and impactType of the weapon files
// (the weapon types are the weapon machine's).
enum : int {
    PROJEXP_GRENADE = 0,
    PROJEXP_ROCKET = 1,
    PROJEXP_FLASHBANG = 2,
    PROJEXP_NONE = 3,
    PROJEXP_DUD = 4,
    PROJEXP_SMOKE = 5,
    PROJEXP_HEAVY_EXPLOSIVE = 6,
    PROJEXP_FIRE = 7,
    PROJEXP_NAPALMBLOB = 8,
    PROJEXP_BOLT = 9,
    PROJEXP_SHRAPNELSPAN = 10,
    MISSILE_GUIDANCE_NONE = 0,
    MISSILE_GUIDANCE_SIDEWINDER = 1,
    MISSILE_GUIDANCE_HELLFIRE = 2,
    MISSILE_GUIDANCE_JAVELIN = 3,
    MISSILE_GUIDANCE_BALLISTIC = 4,
    MISSILE_GUIDANCE_WIREGUIDED = 5,
    MISSILE_GUIDANCE_TVGUIDED = 6,
    MISSILE_GUIDANCE_DRONE = 7,
    MISSILE_GUIDANCE_HEATSEEKING = 8,
    STICK_NONE = 0,
    STICK_ALL = 1,
    STICK_ALL_BUT_AI_AND_CLIENTS = 2,
    STICK_GROUND = 3,
    STICK_GROUND_KEEP_YAW = 4,
    STICK_FLESH = 5,
    ROTATE_GRENADE = 0,
    ROTATE_BLADE = 1,
    ROTATE_CYLINDER = 2,
    IMPACT_ROCKET_EXPLODE = 9,
    IMPACT_ROCKET_EXPLODE_XTREME = 10,
    IMPACT_MORTAR_SHELL = 12,
};

extern const dvar_t *grenadeRollingEnabled;
extern const dvar_t *grenadeRestThreshold;
extern const dvar_t *grenadeFrictionLow;
extern const dvar_t *grenadeFrictionHigh;
extern const dvar_t *grenadeFrictionMaxThresh;
extern const dvar_t *grenadeBumpFreq;
extern const dvar_t *grenadeBumpMag;
extern const dvar_t *grenadeBumpMax;
extern const dvar_t *grenadeWobbleFreq;
extern const dvar_t *grenadeWobbleFwdMag;
extern const dvar_t *grenadeWobbleSideMag;
extern const dvar_t *grenadeWobbleSideDamp;
extern const dvar_t *grenadeCurveMax;
extern const dvar_t *grenadeBounceRestitutionMax;
extern const dvar_t *missilePlantableSize;
extern const dvar_t *missileWaterMaxDepth;
extern const dvar_t *missileMolotovBlobNum;
extern const dvar_t *missileMolotovBlobTime;
extern const dvar_t *g_minGrenadeDamageSpeed;
extern const dvar_t *airburstAdjustDistance;

// The missile tuning dvars (part of the game's dvar registration).
void G_RegisterMissileDvars();

// Launches; null when the start or velocity is not a finite number.
game_entity_t *G_FireGrenade(game_entity_t *parent, const vec3_t start, const vec3_t velocity, Weapon weapon,
                             int weaponModel, bool rotate, int fuseMs);
game_entity_t *G_FireRocket(game_entity_t *parent, Weapon weapon, const vec3_t start, const vec3_t dir,
                            const vec3_t parentVelocity, game_entity_t *target, const vec3_t targetOffset);
game_entity_t *G_FireMissileWithVelocity(game_entity_t *parent, Weapon weapon, const vec3_t start, const vec3_t dir,
                                         const vec3_t velocity, game_entity_t *target, const vec3_t targetOffset);

// The per-frame step of a missile (the game frame's, and once right after a launch).
void G_MissileThink(game_entity_t *ent);
// The one trace every missile uses; a start in solid has fraction 0 and faces back along the path.
void G_MissileTrace(TraceResults *results, const vec3_t start, const vec3_t end, int passEntNum, int clipMask,
                    Weapon weapon);

// Shared by the bounce and the impact.
const WeaponDef *G_MissileWeaponDef(const game_entity_t *ent);
game_entity_t *G_MissileHitEntity(const TraceResults *trace);
bool G_MissileInWater(const vec3_t origin);
// Outside the bounds of the world the map gives.
bool G_MissileOutOfWorld(const vec3_t origin);
void G_MissileNotifyDeath(game_entity_t *ent);
void G_MissileGrenadeDanger(game_entity_t *ent, const WeaponDef *def);
const char *G_MissileSurfaceName(int surfType);
// Rocket, extreme rocket and mortar impacts: they play their explosion in water too.
bool G_MissileHasRocketImpact(const WeaponDef *def);
