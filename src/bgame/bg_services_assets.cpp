/*
 * Supplies the weapon definition refresh as an empty call that changes nothing.
 */
#include "bgame/bg_services_assets.h"

void BG_RefreshWeaponDefs()
{
}
