#pragma once
// What the server and the game ask of the game physics by an entity's stored id: entity bodies
// built from their brush model or model geometry, and the driverless physics vehicles.

#include "universal/q_shared.h"


// The entity's stored id: drops one reference of a live object; nothing for null or dead.
void Phys_ObjDestroy(int storedId);
// A body for an entity from its brush model's or model instance's geometry and preset; 0 when it
// has neither.
int Phys_ObjCreate(const vec3_t position, const vec4_t quat, const vec3_t velocity, int ownerEntNum);
bool Phys_ObjAtRest(int physObjId);
// Zeroes the command block of every physics vehicle with a server entity and no driver.
void G_ClearVehicleInputs();
