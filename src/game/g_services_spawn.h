#pragma once
// What spawning from the map asks of the parts of the server game and its neighbours not built
// yet: the spawn functions of triggers, use triggers, turrets and script vehicles (an entity of
// theirs keeps only its fields), and the path nodes, zombie barriers,
// weapon items. Nothing of them is loaded: no node, barrier or weapon exists.
#include "game/g_local.h"
#include "game/g_items.h"
#include "game/g_spawnvars.h"

// Spawn functions whose kinds keep only their fields until their code exists.
void SP_FieldsOnly(game_entity_t *ent, const SpawnVar *spawnVar);

// The weapon of a name, registered on first use; 0 when there is none.
