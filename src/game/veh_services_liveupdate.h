#pragma once
// What the editors' live updates ask of the server game's vehicles: the vehicle asset update,
// and an entity's vehicle data. No vehicle asset exists here.

struct SpawnVar;
struct VelmoorCommand;
struct game_entity_t;

bool VEH_LiveUpdateVehicle(const char *assetName, const char *text);
bool G_EntityHasVehicle(const game_entity_t *ent);
void G_ReinitEntityVehicle(game_entity_t *ent);
