#include "cgame/cg_services_playerweapon.h"

bool BG_AnimHidesWeapon(int)
{
    return false;
}

const char *CG_GetWeaponHandTag(int, int)
{
    return "tag_weapon_right";
}
