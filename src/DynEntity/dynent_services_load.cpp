/*
 * Both steps are empty, so the message gains no bytes.
 */
#include "DynEntity/dynent_services_load.h"

void DynEnt_LoadEntities()
{
}

void DynEnt_WriteGameState(msg_t *msg)
{
}
