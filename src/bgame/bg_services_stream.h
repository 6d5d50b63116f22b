#pragma once
// What the streaming, level-zone and game-type-settings code ask of the shared weapons and
// loadouts: the pack-name hash, the weapon definitions' release, and the unlockables lookups.
// No weapon or unlockables table is loaded in this build.
#include <cstdint>

struct ddlState_t;

enum : int32_t {
    TOTAL_CLASS_COUNT = 15,
    ATTACHMENT_NONE_INDEX = 30, // BG_GetAttachmentIndexFromName's answer for no attachment
};

// lookup2 hash (initial value 0) over the lower-cased name with '\' read as '/'.
uint32_t Com_HashPackName(const char *name);

// Frees the loaded weapon definitions.
void BG_ReleaseWeaponDefs();
// Index of an unlockable item by reference, -1 when there is none.
int BG_UnlockablesGetItemIndexFromRef(const char *reference);
// Attachment index 0..29, ATTACHMENT_NONE_INDEX when there is none or the name is empty.
int BG_GetAttachmentIndexFromName(const char *name);
// Writes the default items of classSlot into custom class loadoutIndex under the DDL root state.
void BG_UnlockablesSetDefaultClassLoadout(const ddlState_t *root, uint8_t *buffer, int loadoutIndex, int classSlot,
                                          bool withExtras);
// The default name of a class slot 0..14.
const char *BG_UnlockablesGetDefaultClassName(int classSlot);
