/*
 * Answers with a constant, so a caller is never told to skip.
 */
#include "client/cl_services_zones.h"

bool CL_ShouldSkipWeaponReload()
{
    return false;
}
