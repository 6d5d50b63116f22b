#pragma once
// What the level editor's live updates ask of the server game's vehicles: an entity's vehicle
// data.

struct SpawnVar;
struct VelmoorCommand;
struct game_entity_t;

bool G_EntityHasVehicle(const game_entity_t *ent);
void G_ReinitEntityVehicle(game_entity_t *ent);
