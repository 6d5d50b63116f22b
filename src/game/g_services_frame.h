#pragma once
// What the game's start, frame and entity release and the server ask of the parts of the
// server game not built yet: spawning from the map, triggers and targets, movers, items,
// missiles, clients, corpses, tag links, HUD elements, the spawn system, handles, config-string
// indices, the game dvars and log, the script builtins and callbacks, combat and bots, vehicles,
// AI actors, sentients and paths. A dedicated server with nothing of them loaded: no script is
// loaded, no actor, vehicle, turret, path node or handle exists, and none of their records
// appears on an entity.
#include <cstdint>

#include "bgame/bg_user_cmd.h"
#include "game/g_local.h"

// Game dvars and the game log.
void G_RegisterDvars();
void G_OpenGameLog();
void G_CloseGameLog();
void G_LogPrintf(const char *format, ...) __attribute__((format(printf, 1, 2)));
bool G_ConsoleCommand();

// Scripts: loading, callbacks, constant strings, the saved-record table and game types.
void GScr_LoadCallbacks(int inst, int savegame);
void GScr_LoadScriptsForEntities();
void GScr_StartGameTypeScripts();
void GScr_FreeScripts();
void Scr_ClearSavedRecordTable();
bool Scr_IsValidGameType(const char *name);
bool G_IsHostMigrationStatusSet();
int G_GetScriptSavePersist();
void G_ClearRestartMarker();
void G_ReleaseClientScriptPers();
void GScr_AddEntity(game_entity_t *ent);
void GScr_Notify(game_entity_t *ent, unsigned int stringValue, unsigned int paramcount);
void G_RunDeleteScript(game_entity_t *ent);
// Releases the entity's script-string fields and its script object (the entity field table).
void G_FreeEntityScriptData(game_entity_t *ent);

// The map: entity spawning, the systems reset and finished around it, targets.
void G_ResetMapSystems(int restart);
void G_SpawnEntitiesFromString();
void G_FinishMapSpawn(int restart);
void G_FreeMapSystems();
void G_ResetTargets();
void G_FreeTargets();
void G_TargetForgetEntity(game_entity_t *ent);

// Handles, config-string indices, the shared random generator, weapons and items.
void EntHandle_Init();
void EntHandle_Shutdown();
void EntHandle_ClearReferencesTo(game_entity_t *ent);
void G_ClearClientEntityHandles();
// The brush model a model index names, or -1.
int G_ModelIndexToBrushModel(int modelIndex);
const char *G_ModelName(int modelIndex);
void G_SeedRandom(uint32_t seed);
int G_Random();
void G_SetupWeaponDef();
// The registered weapons and items in their config strings.
void SaveRegisteredWeapons();
void SaveRegisteredItems();
// The precached leaderboard list in its config string.
void G_PublishPrecachedLeaderboards();

// Clients.
void G_CheckEntityTouches(game_entity_t *ent);
float G_ClientSprintSpeed(const game_client_t *client);
float G_SprintThreshold();
void ClientEndFrame(game_entity_t *ent);
void G_UpdateHudElemsToClients();

// Entities by kind, links and animations.
void G_RunCorpse(game_entity_t *ent);
void PlayerCorpse_Free(game_entity_t *ent);
void G_RunItem(game_entity_t *ent);
void Touch_Item(game_entity_t *self, game_entity_t *other, int touched);
void G_RunMissile(game_entity_t *ent);
void G_MissileDropTarget(game_entity_t *ent);
void G_RunZBarrier(game_entity_t *ent);
void G_RunMover(game_entity_t *ent);
void G_ClearMovers();
// The server's mover list: the count (the list holds 64) and the entity numbers.
int G_GetMovers(const int **outList);
void G_GeneralLink(game_entity_t *ent);
game_entity_t *G_GetLinkParent(game_entity_t *ent);
void G_UpdateTagLinkInfo(game_entity_t *ent);
void G_UnlinkEntityFromTags(game_entity_t *ent);
void G_ProcessNoteTracks(game_entity_t *ent);
void G_ClearEntityAnimTree(game_entity_t *ent);
void G_FreeEntityDObj(int entnum);
// The bones of the set computed in the skeleton of the entity's server model instance (which it
// must have) for the server's current skeleton pass; no entity handler is here to adjust bones
// before.
void G_DObjCalcPose(game_entity_t *ent, const uint32_t *partBits);

// Combat, bots, weapons.
void G_BotThink(game_entity_t *ent, user_cmd_t *cmd);
void G_AntiLagStoreActors();
void G_AntiLagStoreVehicles();
bool G_IsGasWeaponActive(const game_entity_t *ent);
void G_GasWeaponFrame(game_entity_t *ent);
void G_UpdateWeaponHeat(game_entity_t *ent);
void G_FreeTurret(game_entity_t *ent);
void G_FreeVehicle(game_entity_t *ent);
void G_FreeDestructible(game_entity_t *ent);

// AI, sentients, paths and the spawn system.
sentient_t *G_GetSentients();
actor_t *G_GetActors();
bot_t *G_GetBots();
int G_GetActorSize();
void G_ResetSentientsActorsAndBots();
void G_ResetPathNodes();
void G_ConnectPaths();
void G_FreeActor(game_entity_t *ent);
void G_FreeAllActors();
void G_ClearActorCorpseSlot(game_entity_t *ent);
void G_RemoveFromEventListeners(game_entity_t *ent);
void G_ReleaseMovingPath(game_entity_t *ent);
void G_RemoveDynamicPathBlocker(game_entity_t *ent);
void G_ReleasePathNodeEntityLinks();
void G_ReleaseAvoidance(game_entity_t *ent);
void SpawnSystem_RemoveInfluencers(game_entity_t *ent);

// The level's systems after the entity pass: spawn system, match-state history, actor corpses,
// bad places, the bots' frame and vehicle paths; then entity information, the bullet-hit grid
// and breakable glass.
void G_RunLevelSystems();
void G_RunLevelSystemsAfterFrame();
