#pragma once
// What spawning from the map asks of the parts of the server game and its neighbours not built
// yet: the spawn functions of triggers, use triggers, turrets and script vehicles (an entity of
// theirs keeps only its fields), and the path nodes, zombie barriers,
// weapon items and destructible definitions. Nothing of them is loaded: no node, barrier, weapon
// or destructible definition exists.
#include "game/g_local.h"
#include "game/g_items.h"
#include "game/g_spawnvars.h"

// Spawn functions whose kinds keep only their fields until their code exists.
void SP_FieldsOnly(game_entity_t *ent, const SpawnVar *spawnVar);

// The weapon of a name, registered on first use; 0 when there is none.
// Whether a destructible definition of that name exists and lives on the client only.
bool G_IsClientSideDestructibleDef(const char *name);
