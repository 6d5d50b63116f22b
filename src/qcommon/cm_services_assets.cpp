/*
 * Defines the single collision map and world, both reported unused.
 */
#include "qcommon/cm_services_assets.h"

clipMap_t cm;
ComWorld comWorld;

bool CM_IsInUse()
{
    return false;
}

bool Com_IsWorldInUse()
{
    return false;
}
