#pragma once
// The script-vehicle set-up before the vehicle code exists: a vehicle entity takes one of the 16
// vehicle records and the loaded definition of its type.
struct game_entity_t;

// Gives the entity a vehicle record of the named type; false (printed) when the type is not
// loaded or every record is taken.
bool G_VehicleSpawn(game_entity_t *ent, const char *vehicleType, bool helicopter);
// Gives the entity's vehicle record back.
void G_FreeVehicle(game_entity_t *ent);
// Hiding a vehicle removes its physics vehicle; the stand-in's vehicles hold none.
void G_VehicleHide(game_entity_t *ent);
