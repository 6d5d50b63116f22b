/*
 * Turns down a camouflage update by returning false without reading either argument.
 */
#include "bgame/bg_services_liveupdate.h"

bool BG_LiveUpdateWeaponCamo(const char *assetName, const char *text)
{
    (void)assetName;
    (void)text;
    return false;
}
