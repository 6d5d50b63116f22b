#pragma once
// What the server and the game ask of the game physics before it is built: the physics lock,
// bodies and the driverless vehicles. No physics body or vehicle exists.

void Phys_Lock();
void Phys_Unlock();
void Phys_ObjDestroy(int physObjId);
// Clears the control inputs of every vehicle whose driver seat is empty.
void G_ClearVehicleInputs();
