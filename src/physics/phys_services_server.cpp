#include "physics/phys_services_server.h"

void Phys_ObjDestroy(int physObjId)
{
}

int Phys_ObjCreate(const vec3_t, const vec4_t, const vec3_t, int)
{
    return 0;
}

bool Phys_ObjAtRest(int)
{
    return true;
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
