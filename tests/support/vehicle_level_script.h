#pragma once
// Level-script pieces of the vehicle end-to-end tests: precaching a vehicle definition with the
// test vehicle model and spawning it with spawnvehicle into level.car.
class GscObjWriter;
struct game_entity_t;

// precachevehicle(definition); precachemodel(the test model);
// level.car = spawnvehicle(the test model, "car", definition, at, (0, 0, 0));
void VehicleLevelScript_SpawnCar(GscObjWriter &w, const char *definition, const float (&at)[3]);
// Pushes level.car.
void VehicleLevelScript_PushCar(GscObjWriter &w);
// level.<name> = 1;
void VehicleLevelScript_SetLevelFlag(GscObjWriter &w, const char *name);
// The first live vehicle entity with a record; null when none.
game_entity_t *VehicleLevelScript_FirstVehicle();
