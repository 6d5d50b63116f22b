/*
 * Answers that no torso animation hides the weapon.
 */
#include "cgame/cg_services_playerweapon.h"

bool BG_AnimHidesWeapon(int)
{
    return false;
}
