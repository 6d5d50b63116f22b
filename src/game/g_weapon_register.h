#pragma once
// Which weapons the level uses: each weapon registered once precaches its hint strings, models
// and rumbles; the weapon list and the registration bits reach clients in config strings.
#include <cstdint>

#include "cgame/cg_weapons_configstring.h"

enum : int {
    CS_HINTSTRINGS = 392,
    MAX_HINTSTRINGS = 96,
    CS_ITEMS_REGISTERED = 2689,
    MAX_REGISTERED_ITEMS = 256,
};

// The hint-string slot holding text, else the first empty one set to it; -1 when all 96 hold
// other texts.
int G_FindHintStringIndex(const char *text);

void G_ResetItemRegistry();
void G_RegisterWeaponItem(int weaponIndex);
bool G_IsWeaponRegistered(int weaponIndex);
// The hint-string slots of a registered weapon's use and drop hints, -1 when it has none.
int G_GetWeaponUseHintStringIndex(int weaponIndex);
int G_GetWeaponDropHintStringIndex(int weaponIndex);
void SaveRegisteredWeapons();
void SaveRegisteredItems();
void DumpWeaponConfigStrings();
