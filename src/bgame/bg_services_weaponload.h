#pragma once
// What the weapon table asks of weapon loading, not built yet: a definition by name comes from
// the fast-file asset database; weapon files are not read yet, so without fast files no weapon
// loads. The text-file mode's merge support reads the attachment table when the game data has one.
struct WeaponVariantDef;

WeaponVariantDef *BG_LoadWeaponVariantDef(const char *name);
void BG_LoadWeaponMergeSupport();
// Whether a mod folder (fs_game) is in use.
bool BG_FsGameIsSet();
