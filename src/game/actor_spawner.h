#pragma once
// Actor spawners: map entities of their own type that scripts tell to spawn actors ("dospawn"),
// checked once at game start; the player-sight test of teleports.
#include <cstdint>

#include "clientscript/scr_entity.h"
#include "universal/q_shared.h"

struct SpawnVar;
struct game_entity_t;

// What a spawner keeps besides its entity (whose spawner-team word holds its team).
struct actor_spawner_t {
    int32_t lastSpawnTime; // -1 before the first spawn
};

actor_spawner_t *Actor_GetSpawner(const game_entity_t *ent);
bool Actor_InitSpawner(game_entity_t *ent, const SpawnVar *spawnVar);
// Game start: spawners drop to the floor; one in solid is reported and made unusable.
void Actor_CheckSpawnersInSolid();
// The new actor, or null after the refusal's message.
game_entity_t *Actor_SpawnFromSpawner(game_entity_t *spawner, unsigned int targetname, bool shareTeamKnowledge,
                                      bool updateSenses);
// The actor takes part in the avoidance of moving agents: at its spawn and again after a
// migrated game state brought it back.
void Actor_RegisterAvoidance(game_entity_t *ent);
bool Actor_PlayerCanSeePoint(const vec3_t eye, const vec3_t point, int ignore1, int ignore2);
// The spawner method "dospawn"([keep own knowledge], [targetname]).
void ScrCmd_DoSpawn(scr_entref_t entref);
