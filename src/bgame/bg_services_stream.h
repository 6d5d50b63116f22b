#pragma once
// What the streaming, level-zone and game-type-settings code ask of the shared weapons and
// loadouts: the pack-name hash and the unlockables lookups; the weapon definitions' release and
// the attachment names are the real ones. No unlockables table is loaded in this build.
#include <cstdint>

#include "bgame/bg_weapon_attachments.h"
#include "bgame/bg_weapons.h"

struct ddlState_t;

enum : int32_t {
    TOTAL_CLASS_COUNT = 15,
};

// lookup2 hash (initial value 0) over the lower-cased name with '\' read as '/'.
uint32_t Com_HashPackName(const char *name);

// Index of an unlockable item by reference, -1 when there is none.
int BG_UnlockablesGetItemIndexFromRef(const char *reference);
// Whether every unlockable counts as unlocked; no table, so nothing is.
bool BG_UnlockablesAllItemsUnlocked();
// Writes the default items of classSlot into custom class loadoutIndex under the DDL root state.
void BG_UnlockablesSetDefaultClassLoadout(const ddlState_t *root, uint8_t *buffer, int loadoutIndex, int classSlot,
                                          bool withExtras);
// The default name of a class slot 0..14.
const char *BG_UnlockablesGetDefaultClassName(int classSlot);
