#pragma once
// The code callbacks: the script entry points of a map's game-type, level and team-set scripts,
// looked up once when the map's scripts load and started by small native starters; and the
// game type list with its description files.
#include <cstdint>
#include <functional>

#include "game/g_hitloc.h"
#include "game/g_local.h"

struct SpawnVar;

enum : int {
    MAX_GAMETYPES = 32,
    GAMETYPE_NAME_SIZE = 64,
    GAMETYPE_DESCRIPTION_SIZE = 64,
    GAMETYPE_DESCRIPTION_FILE_MAX = 1024,
    MOD_COUNT = 21,
};

struct gameTypeInfo {
    char name[GAMETYPE_NAME_SIZE];
    char description[GAMETYPE_DESCRIPTION_SIZE];
    int32_t isTeamBased;
};

// One animation-script member: the function and its file name as a script string.
struct scr_animscript_member_t {
    const char *func;
    uint16_t name;
};

// The animation scripts of one AI type.
struct scr_animscript_t {
    scr_animscript_member_t combat;
    scr_animscript_member_t death;
    scr_animscript_member_t init;
    scr_animscript_member_t pain;
    scr_animscript_member_t move;
    scr_animscript_member_t scripted;
    scr_animscript_member_t stop;
    scr_animscript_member_t flashed;
    scr_animscript_member_t jump;
    scr_animscript_member_t turn;
};

struct scr_gametype_data_t {
    const char *main;
    const char *startGameType;
    const char *playerConnect;
    const char *playerDisconnect;
    const char *playerDamage;
    const char *playerKilled;
    const char *playerMelee;
    const char *actorDamage;
    const char *actorKilled;
    const char *vehicleDamage;
    const char *vehicleRadiusDamage;
    const char *playerLastStand;
    const char *glassSmash;
    const char *finalizeInitialization;
    const char *playerMigrated;
    const char *hostMigration;
    const char *hostMigrationSave;
    const char *preHostMigrationSave;
    const char *menuResponse;
};

// An actor corpse slot: its anim tree (made at game start outside the zombies mode) and its body.
struct actor_corpse_info_t {
    XAnimTree_s *tree;
    // The tree came from the script memory (made on first use in the zombies mode), not from the
    // level's hunk. Kept with the tree: the session mode may change while the level runs.
    uint8_t treeInScriptMemory;
    int32_t entnum; // -1 while the slot is free
    int32_t time;   // the level time the corpse was made
    uint8_t filled; // set when a corpse takes the slot
};

struct scr_data_t {
    const char *levelCallbackSetup;
    const char *levelMain;
    const char *zmScriptedInit;
    const char *teamSetMain[2];
    const char *delete_;
    const char *initstructs;
    const char *createstruct;
    const char *findstruct;
    const char *destructibleEvent;
    const char *updateSpawnPoints;
    const char *challengeComplete;
    const char *gunChallengeComplete;
    const char *rankUp;
    const char *medal;
    const char *onAddPlayerStat;
    const char *onAddWeaponStat;
    const char *giveContractRewards;
    scr_gametype_data_t gametype;
    int32_t gametypeCount;
    gameTypeInfo gametypes[MAX_GAMETYPES];
    scr_animscript_t dogAnimScripts;
    scr_animscript_t zombieAnimScripts;
    scr_animscript_t zombieDogAnimScripts;
    actor_corpse_info_t actorCorpseInfo[ACTOR_CORPSE_COUNT];
};
extern scr_data_t g_scr_data;

// Loads every script entry point of a new map (game start, not on a restart).
void GScr_LoadCallbacks(int inst, int rebind);
// Zombies: the AI type of each "actor_" class the map's entities name gets the main, precache and
// spawner handles of its "aitype/<type>" script, kept by type name across restarts; with rebind a
// kept type's handles are looked up again. Each "zbarrier_" class registers its barrier type.
void GScr_LoadMapAiTypes(int inst, int rebind);
// Each entity block of the map's entity string; the string is rewound after.
// A map restart: the barrier types kept on the hunk get their numbers again, from 1 in order of
// first appearance in the map's entities.
void GScr_RebuildZBarrierTypes();
// Low hunk memory for data kept by file name.
void *GScr_AnimscriptAlloc(int size);
// The handle of a function of a script; null without loading anything when g_loadScripts is
// off. With required set a missing script or function ends the map.
const char *GScr_LoadScriptAndLabel(int inst, const char *script, const char *function, bool required);
// Releases the six script class maps of the instance (game shutdown).
void GScr_FreeClassMaps(int inst);
// Frees the game's scripts with their handles, names and class maps (a full map change).
void GScr_FreeScripts();

// The game type list (map spawn) and lookups in it, by name in any case.
void Scr_LoadGameTypeList();
const gameTypeInfo *Scr_GetGameTypeInfo(const char *name);
bool Scr_IsValidGameType(const char *name);

// Starters: each pushes its values as the callback's parameters and starts it on its self.
void GScr_LoadGameTypeScript();
void GScr_LoadLevelScript();
void GScr_StartupGameType();
void GScr_FinalizeInitialization();
void GScr_PlayerConnect(game_entity_t *ent);
// CodeCallback_MenuResponse on the player with the menu name and the response.
void GScr_MenuResponse(game_entity_t *ent, const char *menu, const char *response);
void GScr_PlayerDisconnect(game_entity_t *ent);
// CodeCallback_Medal on the player with the medal's row.
void GScr_Medal(game_entity_t *ent, int medalRow);
// CodeCallback_RankUp on the player with the new rank, the prestige and the tokens gained.
void GScr_RankUp(game_entity_t *ent, int rank, int prestige, int tokens);
// CodeCallback_GunChallengeComplete on the player with a gun level's reward, attachment, item
// and level.
void GScr_GunChallengeComplete(game_entity_t *ent, int reward, int attachment, int item, int level);
// CodeCallback_ChallengeComplete on the player with a completed tier's XP reward, target, row and
// table, kind, item (or other index) and XP group.
void GScr_ChallengeComplete(game_entity_t *ent, int reward, int target, int row, int table, int type, int index,
                            int xpGroup);
void GScr_PlayerMigrated(game_entity_t *ent);
void GScr_HostMigration();

// The values a damage or death callback receives. A null inflictor, attacker or vector reaches
// the script as undefined; a means of death above 20 as "badMOD".
struct GScrDamage {
    game_entity_t *inflictor;
    game_entity_t *attacker;
    int damage;
    int dflags;
    int meansOfDeath;
    const char *weaponName;
    const float *point;
    const float *direction;
    const char *hitLocation;
    int timeOffset;
};
void GScr_PlayerDamage(game_entity_t *self, const GScrDamage &d, int boneIndex);
void GScr_ActorDamage(game_entity_t *self, const GScrDamage &d, int boneIndex);
void GScr_PlayerKilled(game_entity_t *self, const GScrDamage &d, int deathAnimDuration);
void GScr_ActorKilled(game_entity_t *self, const GScrDamage &d);
void GScr_PlayerLastStand(game_entity_t *self, const GScrDamage &d);
void GScr_PlayerMelee(game_entity_t *self, game_entity_t *attacker, int damage, const char *weaponName,
                      const float *point, const float *direction, int partIndex, int hitLocation);
void GScr_VehicleDamage(game_entity_t *self, const GScrDamage &d, bool underneath, int modelIndex,
                        unsigned int partName);
// The radius damage a vehicle takes; origin and cone direction may be null (undefined).
struct GScrVehicleRadiusDamage {
    game_entity_t *inflictor;
    game_entity_t *attacker;
    int damage;
    float innerDamage;
    float outerDamage;
    int dflags;
    int meansOfDeath;
    Weapon weapon;
    const float *origin;
    float radius;
    float coneAngleCos;
    const float *coneDirection;
    int timeOffset;
};
void GScr_VehicleRadiusDamage(game_entity_t *self, const GScrVehicleRadiusDamage &d);
void GScr_GlassSmash(const float *position, const float *direction);

// Registers the constant-string registry and g_scr_data with memory tracking (start-up).
void GScr_RegisterConstStringsStorage();

// Pushes the entity, or undefined for null.
void GScr_AddEntityOrUndefined(game_entity_t *ent);
// Pushes the means-of-death name a callback receives ("badMOD" above 20).
void GScr_AddMeansOfDeath(int meansOfDeath);
