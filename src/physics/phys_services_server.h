#pragma once
// What the server and the game ask of the game physics before it is built: bodies and the
// driverless vehicles. No physics body or vehicle exists.

#include "universal/q_shared.h"

struct msg_t;

void Phys_ObjDestroy(int physObjId);
// A body for an entity; 0 when none can be made (no physics world runs, so none can).
int Phys_ObjCreate(const vec3_t position, const vec4_t quat, const vec3_t velocity, int ownerEntNum);
bool Phys_ObjAtRest(int physObjId);
// Clears the control inputs of every vehicle whose driver seat is empty.
void G_ClearVehicleInputs();
// The game-state blocks of the destructible entities and the ropes: nothing for a map
// without them.
void Destructible_WriteGameState(msg_t *msg);
void Rope_WriteGameState(msg_t *msg);
