/*
 * Accepts the weapon reload request and does nothing with it.
 */
#include "cgame/cg_services_zones.h"

void CG_ReloadWeapons()
{
}
