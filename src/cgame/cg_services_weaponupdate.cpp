/*
 * Does nothing when weapon definitions change, so the caller needs no special case.
 */
#include "cgame/cg_services_weaponupdate.h"

void CG_RefreshWeaponAfterUpdate()
{
}
