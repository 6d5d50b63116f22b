#pragma once
// The packed weapon value and the weapon table: up to 256 registered variants (entry 0 is "none"),
// found by name through a sorted hash table, with the alternate, dual-wield and mounted weapons
// each variant names resolved at registration.
#include <cstdint>

#include "bgame/bg_weapon_value.h"
#include "bgame/bg_weapons_def.h"

struct player_state_t;

enum : int {
    MAX_WEAPONS = 256,
    // The index byte of a weapon value that names no weapon because none was given.
    WEAPON_NOT_GIVEN = 0xFF,
    WEAPON_ATTACHMENT_BITS = 6,
    WEAPON_MAX_ATTACHMENTS = 3,
    WEAPON_NAME_COMPONENTS = 8,
    WEAPON_NAME_COMPONENT_LENGTH = 64,
};

struct WeaponNameHash {
    int32_t hash;
    int32_t index;
};

struct WeaponTableRange {
    int32_t first;
    int32_t last;
};

extern WeaponVariantDef *bg_weaponVariantDefs[MAX_WEAPONS];
extern int bg_lastParsedWeaponIndex;
// After a batch of assets was linked: each registered weapon takes the definition its name finds
// now (an override replaces the record the table held).
void BG_RefreshWeaponDefs();
extern WeaponNameHash bg_weaponVariantNameHashTable[MAX_WEAPONS];
extern WeaponTableRange bg_weaponTableRange;
extern WeaponAttachment *bg_weaponAttachmentDefault;

typedef void (*WeaponRegisterCallback)(int index);
typedef int (*WeaponIndexLookup)(const char *name);

// Attachment field n (1..3) of a weapon value: bits 8-13, 14-19 and 20-25.
inline int BG_GetWeaponAttachmentField(Weapon weapon, int n)
{
    return static_cast<int>((weapon.weaponData >> (8 + WEAPON_ATTACHMENT_BITS * (n - 1))) & 0x3F);
}

inline Weapon BG_SetWeaponAttachmentField(Weapon weapon, int n, int attachment)
{
    const int shift = 8 + WEAPON_ATTACHMENT_BITS * (n - 1);
    weapon.weaponData = (weapon.weaponData & ~(0x3Fu << shift)) | ((static_cast<uint32_t>(attachment) & 0x3F) << shift);
    return weapon;
}

inline Weapon BG_SetWeaponIndex(Weapon weapon, int index)
{
    weapon.weaponData = (weapon.weaponData & ~0xFFu) | (static_cast<uint32_t>(index) & 0xFF);
    return weapon;
}

// The index byte of a packed weapon value.
inline int BG_GetWeaponIndex(Weapon weapon)
{
    return static_cast<int>(weapon.weaponData & 0xFF);
}

inline Weapon BG_MakeWeapon(int index)
{
    return Weapon{static_cast<uint32_t>(index) & 0xFF};
}

int BG_GetNumWeapons();
// Whether the index is below the weapon count: the range a table slot exists for, which the
// server's corrupt-command test, the client's table-mismatch drop and a saved state are held to.
bool BG_IsValidWeaponIndex(int index);
bool BG_ValidateWeaponNumber(Weapon weapon);

// The weapon checks. Packets, fast files and scripts name weapons by index, so the check is made
// where the index enters, with the member whose rule the use needs:
// - known: the index is below the weapon count, is neither none (0) nor "not given" (0xFF), and
//   its slot holds a variant with a weapon definition;
// - known or none: known, or index 0 (what a command or a server message may name to clear);
// - held (BG_PlayerHasWeapon): known and in one of the player's held-weapon slots.
// BG_GetWeaponDef falls back to entry 0 for any index; BG_GetKnownWeaponDef is null unless known.
bool BG_IsKnownWeapon(Weapon weapon);
bool BG_IsKnownWeaponOrNone(Weapon weapon);
// The weapon when it is known; none (0) otherwise.
Weapon BG_KnownWeaponOrNone(Weapon weapon);
bool BG_PlayerHasWeapon(const player_state_t *ps, Weapon weapon);
WeaponDef *BG_GetKnownWeaponDef(Weapon weapon);
WeaponVariantDef *BG_GetWeaponVariantDef(Weapon weapon);
WeaponDef *BG_GetWeaponDef(Weapon weapon);
int BG_FindWeaponIndexForName(const char *name);
int BG_GetWeaponIndexForName(const char *name, WeaponRegisterCallback callback = nullptr);
Weapon BG_GetWeaponForName(const char *name, WeaponIndexLookup lookup);
int BG_RegisterWeaponVariantDef(WeaponVariantDef *variant, WeaponRegisterCallback callback = nullptr);
Weapon BG_NormalizeWeaponAttachmentOrder(Weapon weapon);
int BG_GetWeaponAttachmentCount(Weapon weapon);
int BG_GetBaseWeaponIndex(Weapon weapon);
int BG_GetWeaponItemIndex(Weapon weapon);
void BG_InitWeaponDefs();
void BG_ClearWeaponDefs();
void BG_ResolveAllWeaponLinks();
void BG_ReregisterAllWeaponAmmo();
// Frees the loaded weapon definitions: the table is cleared.
void BG_ReleaseWeaponDefs();
// Writes the variant's name and a "+" with each attachment's short name.
void BG_GetWeaponName(Weapon weapon, char *buffer, int size);
