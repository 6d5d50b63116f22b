#include "DynEntity/dynent_services_load.h"

void DynEnt_LoadEntities()
{
}
