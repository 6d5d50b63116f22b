#pragma once
// The client game's check of the weapon config strings: every weapon the server names is
// registered locally at the same index with the same number of variants, and each base weapon
// finds its parent weapon's item. On the dedicated server it checks the strings just written.

enum : int {
    CS_WEAPONFILES = 2346,
    MAX_WEAPON_CONFIGSTRINGS = 256,
};

void CG_SetupWeaponConfigString(int localClientNum);
// Its first steps alone: the default weapon and the level's weapon table; false while paths are
// being connected (nothing loads then).
bool CG_LoadLevelWeaponTable();
