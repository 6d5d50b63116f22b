#pragma once
// Level-script pieces of the vehicle end-to-end tests: precaching a vehicle definition with the
// test vehicle model and spawning it with spawnvehicle into level.car.
class GscObjWriter;

// precachevehicle(definition); precachemodel(the test model);
// level.car = spawnvehicle(the test model, "car", definition, at, (0, 0, 0));
void VehicleLevelScript_SpawnCar(GscObjWriter &w, const char *definition, const float (&at)[3]);
