#pragma once
// What spawning from the map asks of the parts of the server game and its neighbours not built
// yet: the spawn functions of triggers, use triggers, turrets and script vehicles (an entity of
// theirs keeps only its fields), the script models, origins and brush models of the movers, and
// the actors, path nodes, zombie barriers, vehicle nodes, height locks, weapon items and
// destructible definitions. Nothing of them is loaded: no actor, node, barrier, weapon or
// destructible definition exists.
#include "game/g_local.h"
#include "game/g_items.h"
#include "game/g_spawnvars.h"

// Spawn functions whose kinds keep only their fields until their code exists.
void SP_FieldsOnly(game_entity_t *ent, const SpawnVar *spawnVar);
// The movers' script entities: a model, a point for scripts, and a brush model.
void SP_script_model(game_entity_t *ent, const SpawnVar *spawnVar);
void SP_script_origin(game_entity_t *ent, const SpawnVar *spawnVar);
void SP_script_brushmodel(game_entity_t *ent, const SpawnVar *spawnVar);

void G_SpawnPathNode(const SpawnVar *spawnVar);
void G_AddVehicleNode(const SpawnVar *spawnVar, bool rotate);
void G_AddHeliHeightLockPatch(const SpawnVar *spawnVar);
// The weapon of a name, registered on first use; 0 when there is none.
// Whether a destructible definition of that name exists and lives on the client only.
bool G_IsClientSideDestructibleDef(const char *name);
