/*
 * Checks that each non-empty weapon config string agrees with the weapons known locally, and
 * raises a drop error where it does not. The level's weapon table step runs first, and when it
 * reports that paths are being connected no string is read. Each string is then parsed as an
 * index, a name and an optional variant count, and on the way the weapon's definition takes over
 * its parent's item index.
 */
#include "cgame/cg_weapons_configstring.h"

#include <cstdlib>

#include "bgame/bg_weapon_attachments.h"
#include "bgame/bg_unlockable_items.h"
#include "bgame/bg_unlockable_items_mp.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapon_load.h"
#include "bgame/bg_weapons_def.h"
#include "game/g_dvars.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "server/sv_init.h"
#include "universal/q_parse.h"
#include "universal/q_shared.h"

namespace {

constexpr int CONFIGSTRING_READ_SIZE = 2048;

// A named parent's item replaces the definition's own itemIndex. Without a parent the own index
// stays, and a zero one is merely reported, not treated as an error.
void CG_ResolveParentWeaponItem(const WeaponVariantDef *variant)
{
    if (Com_SessionMode_IsZombiesGame() || !variant || !variant->weapDef)
        return;
    WeaponDef *def = variant->weapDef;
    if (def->parentWeaponName && def->parentWeaponName[0]) {
        const int item = BG_UnlockablesGetItemIndexFromRef(def->parentWeaponName);
        if (item == -1)
            Com_Error(ERR_DROP, "Parent weapon '%s' not found for '%s'", def->parentWeaponName, variant->szInternalName);
        def->itemIndex = item;
        return;
    }
    if (!def->itemIndex)
        Com_Printf(CON_CHANNEL_SYSTEM, "weapon %s not found in weapon table\n", variant->szInternalName);
}

// A text such as "5 name 2" passes when that name sits at index 5 and its variant definition
// counts 2 variants.
void CheckWeaponConfigString(const char *text)
{
    const char *parse = text;
    const char *token = Com_Parse(&parse);
    if (!token || !token[0])
        Com_Error(ERR_DROP, "CG_SetupWeaponConfigString: Invalid weapon config string index");
    // The mask keeps the index within 0 to 255, so 261 is read as 5.
    const int index = std::atoi(token) & 0xFF;
    token = Com_Parse(&parse);
    if (!token || !token[0])
        Com_Error(ERR_DROP, "CG_SetupWeaponConfigString: Invalid weapon config string name");
    char name[CONFIGSTRING_READ_SIZE];
    I_strlcpy(name, token, sizeof(name));
    if (BG_GetWeaponIndexForName(name) != index)
        Com_Error(ERR_DROP, "Weapon index mismatch for '%s'", name);
    const WeaponVariantDef *variant = BG_GetWeaponVariantDef(BG_MakeWeapon(index));
    CG_ResolveParentWeaponItem(variant);
    // A string without a third token stands for zero variants, so it matches a weapon whose
    // variantCount is 0.
    int variantCount = 0;
    token = Com_Parse(&parse);
    if (token && token[0]) {
        variantCount = std::atoi(token);
        if (variantCount < 0)
            Com_Error(ERR_DROP, "CG_SetupWeaponConfigString: Invalid weapon config variant count");
    }
    if (!variant || variant->variantCount != variantCount)
        Com_Error(ERR_DROP, "Weapon variant count mismatch for '%s'", variant ? variant->szInternalName : name);
}

} // namespace

bool CG_LoadLevelWeaponTable()
{
    const int defaultWeapon = BG_GetWeaponIndexForName("defaultweapon_mp");
    if (G_IsConnectingPaths())
        return false;
    // Does nothing once this level's table is loaded (the server game loads it before it writes);
    // the table follows the default weapon, so without one (no weapon files) there is none.
    if (defaultWeapon)
        BG_LoadWeaponTable(BG_GetWeaponNameSuffix(), nullptr);
    return true;
}

void CG_SetupWeaponConfigString(int)
{
    if (!CG_LoadLevelWeaponTable())
        return;
    for (int n = 0; n < MAX_WEAPON_CONFIGSTRINGS; ++n) {
        char text[CONFIGSTRING_READ_SIZE];
        SV_GetConfigstring(CS_WEAPONFILES + n, text, sizeof(text));
        if (text[0])
            CheckWeaponConfigString(text);
    }
}
