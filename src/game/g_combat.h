#pragma once
// The damage routine every hit ends in, the hit-location table and a player's death.
#include "bgame/bg_weapon_value.h"
#include "game/g_hitloc.h"
#include "game/g_local.h"

struct scr_entref_t;

enum : int {
    DAMAGE_RADIUS = 0x1,
    DAMAGE_RADIUS_PASSED = 0x4, // set by radius damage with DAMAGE_RADIUS, carried through
    DAMAGE_KEEP_FULL_AMOUNT = 0x10,
    DAMAGE_RIOTSHIELD_ABSORBED = 0x80,
};

// Damage from any source; players, actors and vehicles go to their script callbacks, every other
// entity loses health natively.
void G_DamageEntity(game_entity_t *target, game_entity_t *inflictor, game_entity_t *attacker, const vec3_t dir,
                    const vec3_t point, int damage, int dflags, int mod, Weapon weapon, int hitLoc,
                    int modelIndex = 0, unsigned int partName = 0, int timeOffset = 0, int boneIndex = 0);
void G_DamageClient(game_entity_t *target, game_entity_t *inflictor, game_entity_t *attacker, const vec3_t dir,
                    const vec3_t point, int damage, int dflags, int mod, Weapon weapon, int hitLoc, int modelIndex,
                    unsigned int partName, int timeOffset, int boneIndex);
void G_DamageActor(game_entity_t *target, game_entity_t *inflictor, game_entity_t *attacker, const vec3_t dir,
                   const vec3_t point, int damage, int dflags, int mod, Weapon weapon, int hitLoc, int modelIndex,
                   unsigned int partName, int timeOffset, int boneIndex);
void G_DamageVehicle(game_entity_t *target, game_entity_t *inflictor, game_entity_t *attacker, const vec3_t dir,
                     const vec3_t point, int damage, int dflags, int mod, Weapon weapon, int hitLoc, int modelIndex,
                     unsigned int partName, int timeOffset, int boneIndex);
// Damage a player's riot shield took: reported to the player callback at "riotshield".
void G_DamageRiotShield(game_entity_t *target, game_entity_t *inflictor, game_entity_t *attacker, const vec3_t dir,
                        const vec3_t point, int damage, int dflags, int mod, Weapon weapon, int timeOffset);
void G_DamageNotify(unsigned int notifyName, game_entity_t *target, game_entity_t *attacker, const vec3_t dir,
                    const vec3_t point, int damage, int mod, int dflags, int modelIndex, unsigned int partName,
                    const char *weaponName, game_entity_t *inflictor);

// With "g_debugDamage" on, the damage about to be taken and the health it is taken from.
void G_DebugDamagePrint(const game_entity_t *target, int damage);
void G_DropCookedGrenade(game_entity_t *ent);
void player_die(game_entity_t *self, game_entity_t *inflictor, game_entity_t *attacker, int damage, int mod,
                Weapon weapon, const float *dir, int hitLoc, int timeOffset);

// Hit locations.
void G_RegisterHitLocStorage();
void G_LoadHitLocDamageTable();
// Parses the table's info string (after the leading word) over the defaults; false when malformed.
bool G_ParseHitLocDamageTable(const char *infoString);
// Takes the table from its text (after the leading word); a malformed one drops the map.
void G_LoadHitLocDamageTableFromText(const char *infoString);
unsigned int G_GetHitLocationString(int hitLoc);
int G_GetHitLocationIndex(unsigned int name);
float G_GetHitLocationMultiplier(int hitLoc, Weapon weapon);
Weapon G_GetWeaponForEntity(const game_entity_t *ent);
int G_MeansOfDeathFromScriptParam(unsigned int paramIndex);

// The murderline method: everything on the line from start to end takes lethal damage.
void G_MurderLine(game_entity_t *self, Weapon weapon, const vec3_t start, const vec3_t end);
void PlayerCmd_MurderLine(scr_entref_t entref);

extern const char *g_HitLocNames[HITLOC_NUM];
extern uint16_t g_HitLocConstNames[HITLOC_NUM];
extern float g_fHitLocDamageMult[HITLOC_NUM];
