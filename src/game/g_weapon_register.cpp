/*
 * Tracks which weapons are in use and publishes them through config strings. G_ResetItemRegistry
 * has to run first; G_RegisterWeaponItem then marks a weapon, indexes its assets, stores its hint
 * slots and raises two level flags. SaveRegisteredWeapons and SaveRegisteredItems lower those
 * flags and write the weapon list and the registration bits.
 */
#include "game/g_weapon_register.h"

#include <cstdio>
#include <cstring>

#include "bgame/bg_weapons.h"
#include "game/g_csindex.h"
#include "game/g_local.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "server/sv_init.h"
#include "universal/assertive.h"
#include "xanim/xmodel.h"

static int32_t itemRegistered[MAX_REGISTERED_ITEMS];
static int s_useHintStringIndex[MAX_REGISTERED_ITEMS];
static int s_dropHintStringIndex[MAX_REGISTERED_ITEMS];

// The search ends at the first empty slot, so it relies on the slots being filled without gaps: a
// text stored beyond a gap would get a second slot.
int G_FindHintStringIndex(const char *text)
{
    char current[1024];
    for (int i = 0; i < MAX_HINTSTRINGS; ++i) {
        SV_GetConfigstring(CS_HINTSTRINGS + i, current, sizeof(current));
        if (!current[0]) {
            SV_SetConfigstring(CS_HINTSTRINGS + i, text);
            return i;
        }
        if (!std::strcmp(current, text))
            return i;
    }
    return -1;
}

void G_ResetItemRegistry()
{
    std::memset(itemRegistered, 0, sizeof(itemRegistered));
    // Index 0 counts as registered from the start, so registering it trips the assertion in
    // G_RegisterWeaponItem.
    itemRegistered[0] = 1;
    for (int i = 0; i < MAX_REGISTERED_ITEMS; ++i) {
        // Slot 0 is a valid hint string, so "no hint" needs -1 rather than zeroed memory.
        s_useHintStringIndex[i] = -1;
        s_dropHintStringIndex[i] = -1;
    }
}

static int G_RegisterWeaponHintString(const char *text)
{
    // An empty text has to stop here, because G_FindHintStringIndex would give it the first free
    // slot without occupying it.
    if (!text || !*text)
        return -1;
    const int index = G_FindHintStringIndex(text);
    if (index < 0)
        Com_Error(ERR_DROP, "\x15Too many different hintstring values on weapons. Max allowed is %i different strings",
                  MAX_HINTSTRINGS);
    return index;
}

static void G_RegisterWeaponModel(const XModel *model)
{
    if (model && model->name)
        G_ModelIndex(model->name);
}

static void G_RegisterWeaponRumble(const char *name)
{
    if (name && *name)
        G_RumbleIndex(name);
}

static void G_RegisterWeaponWorldModel(const WeaponDef *def)
{
    const XModel *model = def->worldModel ? def->worldModel[0] : nullptr;
    if (!model || !model->name)
        return;
    const int index = G_ModelIndex(model->name);
    // A bad model keeps the index it was given, and that index is pointed at the default weapon
    // model instead.
    if (XModelBad(model))
        G_OverrideModelIndex(index, "defaultweapon");
}

void G_RegisterWeaponItem(int weaponIndex)
{
    ASSERT(weaponIndex >= 0 && weaponIndex < MAX_REGISTERED_ITEMS);
    ASSERT(!itemRegistered[weaponIndex]);
    // The mark is set before the definition is looked up, so a weapon without a definition still
    // counts as registered, with both hints left at -1.
    itemRegistered[weaponIndex] = 1;
    level.registerWeapons = 1;
    level.registerItems = 1;
    const WeaponDef *def = BG_GetWeaponDef(BG_MakeWeapon(weaponIndex));
    if (!def)
        return;
    s_useHintStringIndex[weaponIndex] = G_RegisterWeaponHintString(def->useHintString);
    s_dropHintStringIndex[weaponIndex] = G_RegisterWeaponHintString(def->dropHintString);
    G_RegisterWeaponWorldModel(def);
    G_RegisterWeaponModel(def->projectileModel);
    G_RegisterWeaponModel(def->worldModel ? def->worldModel[1] : nullptr);
    G_RegisterWeaponModel(def->AdditionalMeleeModel);
    G_RegisterWeaponModel(def->worldClipModel);
    G_RegisterWeaponRumble(def->fireRumble);
    G_RegisterWeaponRumble(def->reloadRumble);
    G_RegisterWeaponRumble(def->meleeImpactRumble);
}

bool G_IsWeaponRegistered(int weaponIndex)
{
    ASSERT_MSG(weaponIndex >= 0 && weaponIndex < MAX_REGISTERED_ITEMS, "((iItemIndex >= 0) && (iItemIndex < ( 1 << 8 )))");
    return itemRegistered[weaponIndex] != 0;
}

int G_GetWeaponUseHintStringIndex(int weaponIndex)
{
    // The mask keeps the lookup inside the 256 entries: 0x105 reads entry 5.
    return s_useHintStringIndex[weaponIndex & 0xFF];
}

int G_GetWeaponDropHintStringIndex(int weaponIndex)
{
    return s_dropHintStringIndex[weaponIndex & 0xFF];
}

void DumpWeaponConfigStrings()
{
    char text[1024];
    Com_Printf(CON_CHANNEL_SERVER, "Weapon Config Strings Dump\n");
    for (int i = 0; i < MAX_WEAPON_CONFIGSTRINGS; ++i) {
        SV_GetConfigstring(CS_WEAPONFILES + i, text, sizeof(text));
        Com_Printf(CON_CHANNEL_SERVER, "%i: %s\n", i, text);
    }
}

void SaveRegisteredWeapons()
{
    level.registerWeapons = 0;
    int written = 0;
    char text[1024];
    for (int index = 1; index < BG_GetNumWeapons(); ++index) {
        const WeaponVariantDef *variant = BG_GetWeaponVariantDef(BG_MakeWeapon(index));
        // Skipped weapons leave no hole in the config strings, so a slot number is not a weapon
        // index. If weapon 3 is skipped, weapon 4 lands in slot 2, which is why the text itself
        // starts with the index.
        if (!variant || variant->variantCount < 0)
            continue;
        // The check comes before the write, so exactly MAX_WEAPON_CONFIGSTRINGS weapons fit and
        // one more drops the level after the list is printed.
        if (written == MAX_WEAPON_CONFIGSTRINGS) {
            DumpWeaponConfigStrings();
            Com_Error(ERR_DROP, "SaveRegisteredWeapons: Too many weapon configstrings.  Max is %i.\n",
                      MAX_WEAPON_CONFIGSTRINGS);
        }
        if (variant->variantCount)
            std::snprintf(text, sizeof(text), "%i %s %i", index, variant->szInternalName, variant->variantCount);
        else
            std::snprintf(text, sizeof(text), "%i %s", index, variant->szInternalName);
        SV_SetConfigstring(CS_WEAPONFILES + written++, text);
    }
    CG_SetupWeaponConfigString(0);
}

// Packs four items into each hex digit, the lowest index in the lowest bit. Items 0, 1 and 6 give
// bits 3 and 4, so the string is "34".
void SaveRegisteredItems()
{
    level.registerItems = 0;
    char text[MAX_REGISTERED_ITEMS / 4 + 1];
    int length = 0;
    for (int digit = 0; digit < MAX_REGISTERED_ITEMS / 4; ++digit) {
        int bits = 0;
        for (int j = 0; j < 4; ++j) {
            if (itemRegistered[digit * 4 + j])
                bits |= 1 << j;
        }
        text[digit] = "0123456789abcdef"[bits];
        if (bits)
            length = digit + 1;
    }
    // Trailing zero digits are cut off; zeros between set digits stay, since a digit's position
    // gives its item numbers.
    text[length] = 0;
    SV_SetConfigstring(CS_ITEMS_REGISTERED, text);
}
