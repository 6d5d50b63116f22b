#pragma once
// What the game's start, frame and entity release and the server ask of the parts of the
// server game not built yet: the systems around the map's entities, items, missiles, clients,
// HUD elements, the script callbacks, combat and bots, vehicles, the actors' corpses, events and
// paths, and the weapon registration writers. A dedicated server with nothing of them loaded:
// no script is loaded, no vehicle, turret, corpse or path node exists, and none of their records
// appears on an entity.
#include <cstdint>

#include "bgame/bg_user_cmd.h"
#include "game/g_client_endframe.h"
#include "game/g_local.h"
#include "game/g_hudelem.h"
#include "game/g_item_drop.h"
#include "game/g_items.h"
#include "game/g_weapon_register.h"

// Scripts: the entity-class scripts of a restart, the saved-record table, host migration.
void GScr_LoadScriptsForEntities();
void Scr_ClearSavedRecordTable();
bool G_IsHostMigrationStatusSet();
void G_ClearRestartMarker();
void G_ReleaseClientScriptPers();

// The map: the systems reset and finished around its entities.
void G_ResetMapSystems(int restart);
void G_FinishMapSpawn(int restart);
void G_FreeMapSystems();

// The clients' entity handles, weapons and items.
void G_ClearClientEntityHandles();

// Clients.
float G_ClientSprintSpeed(const game_client_t *client);
float G_SprintThreshold();

// Combat, weapons.
bool G_IsGasWeaponActive(const game_entity_t *ent);
void G_GasWeaponFrame(game_entity_t *ent);

// AI, sentients and paths.
void G_ResetSentientsActorsAndBots();
void G_ResetPathNodes();
void G_ConnectPaths();
void G_ReleasePathNodeEntityLinks();

// The level's systems after the entity pass and the spawn system: match-state history, actor corpses,
// bad places, the bots' frame and vehicle paths; then entity information, the bullet-hit grid
// and breakable glass.
void G_RunLevelSystems();
void G_RunLevelSystemsAfterFrame();
