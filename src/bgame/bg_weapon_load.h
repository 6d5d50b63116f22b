#pragma once
// Loading weapons at map start: the default weapon, then every weapon of the unlockable item table
// with its variants, alternates and dual-wield weapons; each definition from the fast-file asset
// database or, with a mod folder or without fast files, from weapon files, merged on the fly from
// a base file and one file per attachment. Also the lists read while parsing: player animation
// types, surface-sound lists, grip-animation substrings and flame tables.
#include "bgame/bg_weapons.h"

enum : int {
    MAX_SURFACE_TYPE_SOUND_LISTS = 64,
    MAX_GRIP_ANIM_SUBSTRINGS = 64,
    MAX_FLAME_TABLES = 8,
    SURFACE_TYPE_COUNT = 32,
    MAX_WEAPON_TABLE_ALT_STEPS = 10,
};

// Whether a mod folder (fs_game) is in use.
bool BG_FsGameIsSet();
// "_zm" in the zombies session mode, else "_mp".
const char *BG_GetWeaponNameSuffix();

bool BG_LoadWeaponTable(const char *suffix, WeaponRegisterCallback callback);
WeaponVariantDef *BG_LoadWeaponVariantDef(const char *name);
WeaponVariantDef *BG_LoadWeaponVariantDefInternal(const char *folder, const char *name, const char *suffix);
flameTable *BG_LoadFlameTable(const char *folder, const char *name);
flameTable *BG_LoadFlameTableInternal(const char *folder, const char *name);
void BG_LoadWeaponMergeSupport();

void BG_LoadPlayerAnimTypes();
// Forgets the anim type names (copies on the hunk the game clears) and the special kinds.
void BG_ClearPlayerAnimTypes();
const char *BG_GetPlayerAnimTypeName(int index);
// 0 revivee, 1 sniper, 2 rearclipsniper, 3 briefcase; -1 for any other kind.
int BG_GetSpecialPlayerAnimType(int kind);
const char *const *BG_RegisterSurfaceTypeSounds(const char *baseName);
// Live updates of loaded definitions from a configuration string; false when the named definition
// is not loaded or a field fails.
bool BG_UpdateWeaponDefFromString(const char *name, const char *configString);
bool BG_UpdateAttachmentFromString(const char *name, const char *configString);
bool BG_UpdateAttachmentUniqueFromString(const char *name, const char *configString);
// A loaded camouflage's entry values, material constants and map flags from "\\key\\value" pairs;
// false when no camouflage of that name is loaded or a value is no finite number.
bool BG_UpdateWeaponCamoFromString(const char *name, const char *configString);

// Forgets the surface-sound lists and the flame tables (the weapon table is set up anew).
void BG_ResetWeaponLoadLists();
int BG_GetNumFlameTables();
