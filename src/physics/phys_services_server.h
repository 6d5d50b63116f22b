#pragma once
// What the server and the game ask of the game physics before it is built: bodies and the
// driverless vehicles. No physics body or vehicle exists.

struct msg_t;

void Phys_ObjDestroy(int physObjId);
// Clears the control inputs of every vehicle whose driver seat is empty.
void G_ClearVehicleInputs();
// The game-state blocks of the destructible entities and the ropes: nothing for a map
// without them.
void Destructible_WriteGameState(msg_t *msg);
void Rope_WriteGameState(msg_t *msg);
