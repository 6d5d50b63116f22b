/*
 * Chooses a bone name from weapon type, inventory type and hand, then looks it up as a script
 * string; the hand query is the attach query with the left hand switched off.
 */
#include "cgame/cg_weapon_attachments.h"

#include "clientscript/scr_stringlist.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"

namespace {

enum : int {
    WEAPON_TYPE_GRENADE = 1,
    WEAPON_TYPE_MINE = 6,
    INVENTORY_TYPE_ITEM = 2,
};

const char *BoneName(const dvar_t *dvar, const char *fallback)
{
    // A null dvar pointer yields the built-in bone name.
    return dvar ? Dvar_GetString(dvar) : fallback;
}

} // namespace

unsigned int CG_GetWeaponAttachTag(bool attachingLeftHand, int weaponType, int inventoryType)
{
    const char *right = BoneName(bg_weaponrightbone, "tag_weapon_right");
    const char *name = nullptr;
    // The left-hand flag has no effect for these two types.
    if (weaponType == WEAPON_TYPE_GRENADE || weaponType == WEAPON_TYPE_MINE)
        name = inventoryType == INVENTORY_TYPE_ITEM ? right : "tag_inhand";
    else
        name = attachingLeftHand ? BoneName(bg_weaponleftbone, "tag_weapon_left") : right;
    return SL_FindString(name);
}

unsigned int CG_GetWeaponHandTag(int weaponType, int inventoryType)
{
    return CG_GetWeaponAttachTag(false, weaponType, inventoryType);
}
