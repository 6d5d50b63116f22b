#include "physics/phys_services_server.h"

void Phys_ObjDestroy(int physObjId)
{
}

void G_ClearVehicleInputs()
{
}

void Destructible_WriteGameState(msg_t *msg)
{
}

void Rope_WriteGameState(msg_t *msg)
{
}
