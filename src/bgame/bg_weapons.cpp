/*
 * Keeps the table that maps small weapon indices to weapon definitions, with entry 0 standing for
 * "no weapon". A name is looked up through a hash table. On a miss the definition is loaded and
 * registered, which in turn loads the alt-fire, dual-wield and mounted weapons it names, so
 * registration is recursive. Lookups by Weapon value fall back to entry 0, so callers get a
 * definition even for an unregistered index. BG_InitWeaponDefs must run on an empty table before
 * weapons are registered, and BG_ClearWeaponDefs empties it again. Weapon names of the form
 * base+attachment+attachment are converted to and from packed Weapon values at the end of this
 * chain.
 */
#include "bgame/bg_weapons.h"

#include <algorithm>
#include <cstring>

#include "bgame/bg_animscript.h"
#include "bgame/bg_unlockable_items.h"
#include "bgame/bg_unlockable_items_mp.h"
#include "bgame/bg_weapon_load.h"
#include "bgame/bg_weapon_ammo.h"
#include "bgame/bg_weapon_attachments.h"
#include "bgame/bg_weapon_fields.h"
#include "bgame/bg_weapon_props.h"
#include "client/cl_challenges.h"
#include "clientscript/scr_stringlist.h"
#include "game/g_weapon_load_obj.h"
#include "database/db_registry.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "universal/memtrack.h"
#include "universal/q_shared.h"

// Indexed by weapon index. Slots above bg_lastParsedWeaponIndex hold nothing usable, so code that
// reads the table directly needs an index it has already checked.
WeaponVariantDef *bg_weaponVariantDefs[MAX_WEAPONS];
// The highest index in use, not a count: 0 means that only the default entry exists, and the next
// weapon registered gets index 1.
int bg_lastParsedWeaponIndex;
// Holds bg_lastParsedWeaponIndex + 1 entries. Sorting reorders them by hash, so an entry's
// position says nothing about its weapon; use its index member.
WeaponNameHash bg_weaponVariantNameHashTable[MAX_WEAPONS];
WeaponTableRange bg_weaponTableRange;
WeaponAttachment *bg_weaponAttachmentDefault;

// False whenever an entry was added since the last sort. The sort waits for the next name lookup,
// so registration itself need not keep the order.
static bool s_weaponNameHashSorted;
static WeaponFullDef bg_defaultWeaponFullDefs;
static WeaponAttachment s_defaultAttachment;

// Ignores case, to agree with the I_stricmp test in BG_FindWeaponIndexForName; a case-sensitive
// hash would miss names that differ only in case.
static int32_t BG_WeaponNameHash(const char *name)
{
    return name ? static_cast<int32_t>(Com_HashStringNoCase(name, 0)) : 0;
}

int BG_GetNumWeapons()
{
    return bg_lastParsedWeaponIndex + 1;
}

// Accepts 0, the "none" entry. With bg_lastParsedWeaponIndex at 5 there are 6 entries, and 0 to 5
// pass while 6 fails.
bool BG_IsValidWeaponIndex(int index)
{
    return index >= 0 && index < BG_GetNumWeapons();
}

bool BG_ValidateWeaponNumber(Weapon weapon)
{
    return BG_IsValidWeaponIndex(BG_GetWeaponIndex(weapon));
}

// Stricter than BG_ValidateWeaponNumber: index 0 and an empty slot both fail here, while the other
// one only tests the range.
bool BG_IsKnownWeapon(Weapon weapon)
{
    return BG_GetKnownWeaponDef(weapon) != nullptr;
}

bool BG_IsKnownWeaponOrNone(Weapon weapon)
{
    return BG_GetWeaponIndex(weapon) == 0 || BG_IsKnownWeapon(weapon);
}

// Replaces an unregistered weapon with the zero Weapon, so the result can be stored or compared
// without another check.
Weapon BG_KnownWeaponOrNone(Weapon weapon)
{
    return BG_IsKnownWeapon(weapon) ? weapon : Weapon{};
}

bool BG_PlayerHasWeapon(const player_state_t *ps, Weapon weapon)
{
    return BG_IsKnownWeapon(weapon) && BG_GetHeldWeaponSlot(ps, weapon) >= 0;
}

// The slot itself, not the entry-0 fallback of BG_GetWeaponDef: an empty slot is not known.
WeaponDef *BG_GetKnownWeaponDef(Weapon weapon)
{
    const int index = BG_GetWeaponIndex(weapon);
    // The range test has to come before the slot is read, since the index may lie past the
    // registered entries.
    if (index == 0 || index == WEAPON_NOT_GIVEN || index > bg_lastParsedWeaponIndex || !bg_weaponVariantDefs[index])
        return nullptr;
    return bg_weaponVariantDefs[index]->weapDef;
}

// The built-in default weapon's own values; it holds entry 0, so it carries what the weapon and
// AI code read of any weapon.
static void BG_InitBuiltInDefaultWeapon()
{
    // Fills the whole structure with its defaults first; the values set below would be lost if
    // this ran after them.
    BG_InitWeaponFullDef(&bg_defaultWeaponFullDefs);
    bg_defaultWeaponFullDefs.weapVariantDef.szInternalName = "none";
    WeaponDef &def = bg_defaultWeaponFullDefs.weapDef;
    def.aiVsAiAccuracyGraph = "noweapon.accu";
    def.aiVsPlayerAccuracyGraph = "noweapon.accu";
    def.sprintDurationScale = 1.75f;
}

// The built-in default weapon: entry 0 until the table is set up, and whenever no asset gives one.
static WeaponVariantDef *BG_BuiltInDefaultWeapon()
{
    // A null weapDef marks the static structure as not filled yet. This makes entry 0 available
    // even to a lookup that runs before BG_InitWeaponDefs.
    if (!bg_defaultWeaponFullDefs.weapVariantDef.weapDef)
        BG_InitBuiltInDefaultWeapon();
    return &bg_defaultWeaponFullDefs.weapVariantDef;
}

// Weapon values arrive in user commands: an index outside the registered range reads entry 0.
static WeaponVariantDef *BG_CheckedVariant(Weapon weapon)
{
    const int index = BG_GetWeaponIndex(weapon);
    // Three steps lead to a non-null result: the weapon's own slot, then entry 0, then the
    // built-in definition if entry 0 is not set yet. With 5 weapons registered, index 9 reads
    // entry 0.
    WeaponVariantDef *variant = index <= bg_lastParsedWeaponIndex ? bg_weaponVariantDefs[index] : nullptr;
    if (!variant)
        variant = bg_weaponVariantDefs[0];
    return variant ? variant : BG_BuiltInDefaultWeapon();
}

WeaponVariantDef *BG_GetWeaponVariantDef(Weapon weapon)
{
    return BG_CheckedVariant(weapon);
}

WeaponDef *BG_GetWeaponDef(Weapon weapon)
{
    return BG_CheckedVariant(weapon)->weapDef;
}

static void BG_SortWeaponNameHashes()
{
    // Includes entry 0, hence the + 1. The order is by signed hash, the same comparison the binary
    // search uses.
    std::sort(bg_weaponVariantNameHashTable, bg_weaponVariantNameHashTable + bg_lastParsedWeaponIndex + 1,
              [](const WeaponNameHash &a, const WeaponNameHash &b) { return a.hash < b.hash; });
    s_weaponNameHashSorted = true;
}

// Only searches and never loads. A result of 0 means not found, which is also what the name of
// entry 0 gives.
int BG_FindWeaponIndexForName(const char *name)
{
    if (!name)
        return 0;
    const int32_t hash = BG_WeaponNameHash(name);
    if (!s_weaponNameHashSorted)
        BG_SortWeaponNameHashes();
    const WeaponNameHash *begin = bg_weaponVariantNameHashTable;
    const WeaponNameHash *end = begin + bg_lastParsedWeaponIndex + 1;
    // Finds the first entry with this hash; entries with an equal hash follow it directly, so the
    // loop below can stop at the first different one.
    const WeaponNameHash *found =
        std::lower_bound(begin, end, hash, [](const WeaponNameHash &entry, int32_t h) { return entry.hash < h; });
    // Two names may share a hash: only the entries whose variant has this name answer.
    for (; found != end && found->hash == hash; ++found) {
        const WeaponVariantDef *variant = bg_weaponVariantDefs[found->index];
        if (variant && variant->szInternalName && !I_stricmp(variant->szInternalName, name))
            return found->index;
    }
    return 0;
}

// Finds a weapon or loads and registers it. The callback is passed on to registration only, so it
// does not run for a weapon that was already in the table.
int BG_GetWeaponIndexForName(const char *name, WeaponRegisterCallback callback)
{
    if (!name || !*name || !I_stricmp(name, "none"))
        return 0;
    const int index = BG_FindWeaponIndexForName(name);
    if (index)
        return index;
    WeaponVariantDef *variant = BG_LoadWeaponVariantDef(name);
    if (!variant) {
        Com_DPrintf(CON_CHANNEL_PLAYERWEAP, "Couldn't find weapon \"%s\"\n", name);
        return 0;
    }
    // With fast files the database can answer a missing name with its default asset. Registering
    // that would give the unknown name an index of its own, so it counts as not found.
    if (!BG_FsGameIsSet() && Dvar_GetBool(useFastFile) && DB_IsXAssetDefault(ASSET_TYPE_WEAPON, name))
        return 0;
    return BG_RegisterWeaponVariantDef(variant, callback);
}

// Makes a linked weapon a variant of its owner. The negative variantCount is the owner's index,
// which BG_GetBaseWeaponIndex turns back: owner 12 stores -12 and is read as 12. The attachment
// tables are shared by pointer, not copied.
static void BG_ShareVariantTables(WeaponVariantDef *found, const WeaponVariantDef *owner, int ownerIndex)
{
    found->variantCount = -ownerIndex;
    found->attachments = owner->attachments;
    found->attachmentUniques = owner->attachmentUniques;
}

static int BG_ResolveLinkedWeapon(const char *name, WeaponRegisterCallback callback)
{
    return BG_GetWeaponIndexForName(name, callback);
}

// Turns alt weapon names into indices, first those of the attachments, then the weapon's own. Each
// lookup may register the named weapon and so re-enter this function for another index. A name
// that cannot be found drops the game with an error.
static void BG_ResolveAltWeapons(int index, WeaponRegisterCallback callback)
{
    WeaponVariantDef *variant = bg_weaponVariantDefs[index];
    variant->altWeaponIndex = 0;
    // An alt-mode weapon may carry its owner's table from BG_ShareVariantTables. Walking that
    // table for it would find the weapon itself and make it its own owner.
    if (variant->weapDef->inventoryType != WEAPINVENTORY_ALTMODE && variant->attachmentUniques) {
        for (int slot = 0; slot < WEAPON_VARIANT_UNIQUES; ++slot) {
            WeaponAttachmentUnique *unique = variant->attachmentUniques[slot];
            if (!unique)
                continue;
            unique->altWeaponIndex = 0;
            if (!unique->altWeapon || !*unique->altWeapon)
                continue;
            const int found = BG_ResolveLinkedWeapon(unique->altWeapon, callback);
            if (!found) {
                char fullName[256];
                BG_GetWeaponName(BG_MakeWeapon(index), fullName, sizeof(fullName));
                Com_Error(ERR_DROP, "could not find altWeapon '%s' for attachment '%s' on weapon '%s'",
                          unique->altWeapon, unique->szInternalName, fullName);
            }
            // The links go both ways. If weapon 5 has an attachment whose alt weapon is 9, variant
            // 9 gets variantCount -5 and altWeaponIndex 5, and the attachment gets altWeaponIndex
            // 9. This has to follow the lookup, because registering 9 resets its altWeaponIndex.
            WeaponVariantDef *alt = bg_weaponVariantDefs[found];
            BG_ShareVariantTables(alt, variant, index);
            alt->altWeaponIndex = index;
            unique->altWeaponIndex = found;
            // A launcher's item index comes from the weapon named as its parent, not from the
            // launcher's own name.
            if (unique->attachmentType == ATTACHMENT_GL && alt->weapDef->parentWeaponName)
                alt->weapDef->itemIndex = BG_UnlockablesGetItemIndexFromRef(alt->weapDef->parentWeaponName);
        }
    }
    // Runs after the attachments, and for alt-mode weapons too, so that an alt weapon can name the
    // weapon it switches back to.
    if (variant->altWeapon && *variant->altWeapon) {
        const int found = BG_ResolveLinkedWeapon(variant->altWeapon, callback);
        if (!found)
            Com_Error(ERR_DROP, "could not find altWeapon '%s' for weapon '%s'", variant->altWeapon,
                      variant->szInternalName);
        variant->altWeaponIndex = found;
    }
}

// The dual-wield counterpart of BG_ResolveAltWeapons. The link back to the owner is stored in the
// WeaponDef here, not in the variant.
static void BG_ResolveDualWieldWeapons(int index, WeaponRegisterCallback callback)
{
    WeaponVariantDef *variant = bg_weaponVariantDefs[index];
    for (int slot = 0; variant->attachmentUniques && slot < WEAPON_VARIANT_UNIQUES; ++slot) {
        WeaponAttachmentUnique *unique = variant->attachmentUniques[slot];
        if (!unique)
            continue;
        unique->dualWieldWeaponIndex = 0;
        if (!unique->DualWieldWeapon || !*unique->DualWieldWeapon)
            continue;
        const int found = BG_ResolveLinkedWeapon(unique->DualWieldWeapon, callback);
        if (!found) {
            char fullName[256];
            BG_GetWeaponName(BG_MakeWeapon(index), fullName, sizeof(fullName));
            Com_Error(ERR_DROP, "could not find dualwield '%s' for attachment '%s' on weapon '%s'",
                      unique->DualWieldWeapon, unique->szInternalName, fullName);
        }
        WeaponVariantDef *dual = bg_weaponVariantDefs[found];
        BG_ShareVariantTables(dual, variant, index);
        dual->weapDef->dualWieldWeaponIndex = index;
        unique->dualWieldWeaponIndex = found;
    }
    // The weapon's own partner name counts only for a dual-wield weapon. For others the return
    // leaves def->dualWieldWeaponIndex as it is.
    if (!BG_IsDualWieldWeapon(BG_MakeWeapon(index)))
        return;
    WeaponDef *def = variant->weapDef;
    def->dualWieldWeaponIndex = 0;
    if (def->DualWieldWeapon && *def->DualWieldWeapon) {
        const int found = BG_ResolveLinkedWeapon(def->DualWieldWeapon, callback);
        if (!found)
            Com_Error(ERR_DROP, "could not find alt Dual Wield Weapon '%s' for weapon '%s'", def->DualWieldWeapon,
                      variant->szInternalName);
        def->dualWieldWeaponIndex = found;
    }
}

// Resolves one stance's mounted weapon into mountedIndex; an empty name leaves 0. The error text
// is a format that must take three strings: the mounted name, the weapon's name and the mounted
// name again.
static void BG_ResolveMountedWeapon(const char *name, int32_t *mountedIndex, const char *error, int index,
                                    WeaponRegisterCallback callback)
{
    *mountedIndex = 0;
    if (!name || !*name)
        return;
    *mountedIndex = BG_ResolveLinkedWeapon(name, callback);
    if (!*mountedIndex)
        Com_Error(ERR_DROP, error, name, bg_weaponVariantDefs[index]->szInternalName, name);
}

static void BG_ResolveMountedWeapons(int index, WeaponRegisterCallback callback)
{
    WeaponDef *def = bg_weaponVariantDefs[index]->weapDef;
    BG_ResolveMountedWeapon(def->standMountedWeapdef, &def->standMountedIndex,
                            "could not find standingWeapdef '%s' for weapon '%s' Please add the line 'weapon,sp/%s' to your level csv",
                            index, callback);
    BG_ResolveMountedWeapon(def->crouchMountedWeapdef, &def->crouchMountedIndex,
                            "could not find crouchingWeapdef '%s' for weapon '%s' Please add the line 'weapon,sp/%s' to your level csv",
                            index, callback);
    BG_ResolveMountedWeapon(def->proneMountedWeapdef, &def->proneMountedIndex,
                            "could not find proneWeapdef '%s' for weapon '%s' Please add the line 'weapon,sp/%s' to your level csv",
                            index, callback);
}

// Adds a loaded definition and returns its index, or 0 if the table is full. It does not look for
// an existing entry of the same name; BG_GetWeaponIndexForName does that first.
int BG_RegisterWeaponVariantDef(WeaponVariantDef *variant, WeaponRegisterCallback callback)
{
    // A full table refuses the weapon instead of wrapping its index onto "none".
    if (bg_lastParsedWeaponIndex + 1 >= MAX_WEAPONS) {
        Com_PrintError(CON_CHANNEL_SYSTEM,
                       "bg_lastParsedWeaponIndex doesn't index ARRAY_COUNT( bg_weaponVariantDefs )\n\t%i not in [0, %i)\n",
                       bg_lastParsedWeaponIndex + 1, MAX_WEAPONS);
        return 0;
    }
    BG_CheckWeaponAttachmentScales(variant);
    // The slot, the hash entry and the count must be in place before the links are resolved. If
    // weapon A names B and B names A, registering B looks up A, finds it here and stops; otherwise
    // the two would load each other without end. The local copy is needed because nested
    // registrations raise bg_lastParsedWeaponIndex.
    const int index = ++bg_lastParsedWeaponIndex;
    bg_weaponVariantDefs[index] = variant;
    bg_weaponVariantNameHashTable[index] = {BG_WeaponNameHash(variant->szInternalName), index};
    s_weaponNameHashSorted = false;
    BG_ResolveAltWeapons(index, callback);
    BG_ResolveDualWieldWeapons(index, callback);
    BG_SetupWeaponAmmo(index);
    BG_ResolveMountedWeapons(index, callback);
    // Runs last, when this weapon's links and ammo are set up. Weapons registered through those
    // links have had their own callback by then, so callbacks do not come in index order.
    if (callback)
        callback(index);
    return index;
}

// Sorts the attachment fields in ascending order with the empty ones last, so the same set of
// attachments gives the same Weapon value whatever order it was named in.
Weapon BG_NormalizeWeaponAttachmentOrder(Weapon weapon)
{
    int a[3] = {BG_GetWeaponAttachmentField(weapon, 1), BG_GetWeaponAttachmentField(weapon, 2),
                BG_GetWeaponAttachmentField(weapon, 3)};
    // Swaps neighbours if the left one is empty or the right one is set and smaller. Three steps
    // sort three fields: 0,7,3 becomes 7,0,3, then 7,3,0, then 3,7,0.
    auto step = [&a](int i) {
        if (!a[i] || (a[i + 1] && a[i + 1] < a[i]))
            std::swap(a[i], a[i + 1]);
    };
    step(0);
    step(1);
    step(0);
    for (int n = 1; n <= WEAPON_MAX_ATTACHMENTS; ++n)
        weapon = BG_SetWeaponAttachmentField(weapon, n, a[n - 1]);
    return weapon;
}

// Stops at the first empty field, so it relies on the order BG_NormalizeWeaponAttachmentOrder
// gives: fields 0,7,3 would count as 0.
int BG_GetWeaponAttachmentCount(Weapon weapon)
{
    if (!BG_GetWeaponAttachmentField(weapon, 1))
        return 0;
    if (!BG_GetWeaponAttachmentField(weapon, 2))
        return 1;
    return BG_GetWeaponAttachmentField(weapon, 3) ? 3 : 2;
}

int BG_GetBaseWeaponIndex(Weapon weapon)
{
    const WeaponVariantDef *variant = BG_GetWeaponVariantDef(weapon);
    return variant->variantCount < 0 ? -variant->variantCount : BG_GetWeaponIndex(weapon);
}

// Alt and dual-wield weapons answer with the item of their owner.
int BG_GetWeaponItemIndex(Weapon weapon)
{
    const int base = BG_GetBaseWeaponIndex(weapon);
    // The base index can be the caller's own index unchanged, even one past the registered range,
    // so it is checked again here. The result is then -1 instead of the item of entry 0.
    const WeaponVariantDef *variant = base <= bg_lastParsedWeaponIndex ? bg_weaponVariantDefs[base] : nullptr;
    return variant && variant->weapDef ? variant->weapDef->itemIndex : -1;
}

// Splits name at '+' into components of at most 63 characters; the number of components.
static int BG_SplitWeaponName(const char *name, char components[WEAPON_NAME_COMPONENTS][WEAPON_NAME_COMPONENT_LENGTH])
{
    int count = 0;
    const char *start = name;
    while (count < WEAPON_NAME_COMPONENTS) {
        // Empty parts are kept, so "a++b" gives three components, the middle one empty. Text after
        // the last component that fits is ignored.
        const char *plus = std::strchr(start, '+');
        const int length = plus ? static_cast<int>(plus - start) : static_cast<int>(std::strlen(start));
        const int copy = std::min(length, WEAPON_NAME_COMPONENT_LENGTH - 1);
        std::memcpy(components[count], start, copy);
        components[count][copy] = 0;
        ++count;
        if (!plus)
            break;
        start = plus + 1;
    }
    return count;
}

// Builds a Weapon from a name such as base+first+second. The lookup decides whether an unknown
// base is loaded or only searched for; a nonzero result must be a registered index, since its slot
// is read without a check.
Weapon BG_GetWeaponForName(const char *name, WeaponIndexLookup lookup)
{
    char components[WEAPON_NAME_COMPONENTS][WEAPON_NAME_COMPONENT_LENGTH];
    const int count = BG_SplitWeaponName(name, components);
    int attachments[WEAPON_NAME_COMPONENTS] = {};
    int attachmentCount = 0;
    for (int i = 1; i < count; ++i) {
        const int attachment = BG_GetAttachmentIndexFromName(components[i]);
        // Unknown attachment names are dropped without a message. The array cannot overflow,
        // because at most count - 1 names reach it.
        if (attachment != ATTACHMENT_NONE && attachment != ATTACHMENT_INVALID)
            attachments[attachmentCount++] = attachment;
    }
    const int index = lookup(components[0]);
    if (attachmentCount > WEAPON_MAX_ATTACHMENTS)
        Com_PrintWarning(CON_CHANNEL_SERVER, "More than %d attachments on weapon named %s\n", WEAPON_MAX_ATTACHMENTS,
                         name);
    Weapon weapon = BG_MakeWeapon(index);
    if (!index || !attachmentCount)
        return weapon;
    const WeaponVariantDef *variant = bg_weaponVariantDefs[index];
    int kept = 0;
    for (int i = 0; i < attachmentCount && kept < WEAPON_MAX_ATTACHMENTS; ++i) {
        // Only attachments the weapon has an entry for use up a field. With four names of which
        // the second is unsupported, the other three are kept, although the warning above was
        // printed.
        if (variant->attachments && variant->attachments[attachments[i]])
            weapon = BG_SetWeaponAttachmentField(weapon, ++kept, attachments[i]);
    }
    return BG_NormalizeWeaponAttachmentOrder(weapon);
}

// The built-in default weapon as a map start sets it up, once the anim type names are read.
static void BG_SetupBuiltInDefaultWeapon()
{
    BG_InitBuiltInDefaultWeapon();
    WeaponDef &def = bg_defaultWeaponFullDefs.weapDef;
    // A failed search gives a negative number, which becomes type 0 so that the field stays usable
    // as an index.
    def.playerAnimType = std::max(BG_FindPlayerAnimType("hold"), 0);
    G_ParseWeaponAccurayGraphs(&def);
}

// Points each slot at the definition the database holds now; the indices stay the same, so stored
// Weapon values remain valid. The link indices live inside the definitions, so a different object
// does not have them until BG_ResolveAllWeaponLinks runs.
void BG_RefreshWeaponDefs()
{
    if (!Dvar_GetBool(useFastFile))
        return;
    for (int index = 1; index <= bg_lastParsedWeaponIndex; ++index) {
        // A reference to the slot, so the assignment below changes the table itself.
        WeaponVariantDef *&variant = bg_weaponVariantDefs[index];
        if (!variant || !variant->szInternalName || !DB_XAssetExists(ASSET_TYPE_WEAPON, variant->szInternalName))
            continue;
        if (WeaponVariantDef *found = DB_FindXAssetHeader(ASSET_TYPE_WEAPON, variant->szInternalName, false, 0).weapon)
            variant = found;
    }
}

static void BG_InitDefaultWeapon()
{
    bg_weaponVariantDefs[0] = nullptr;
    bg_weaponAttachmentDefault = nullptr;
    if (Dvar_GetBool(useFastFile)) {
        bg_weaponVariantDefs[0] = DB_FindXAssetHeader(ASSET_TYPE_WEAPON, "none", true, -1).weapon;
        bg_weaponAttachmentDefault = DB_FindXAssetHeader(ASSET_TYPE_ATTACHMENT, "defaultattachment", true, -1).attachment;
    }
    // An asset without a weapDef is refused too, because BG_GetWeaponDef returns that pointer to
    // callers that expect one.
    if (!bg_weaponVariantDefs[0] || !bg_weaponVariantDefs[0]->weapDef)
        bg_weaponVariantDefs[0] = BG_BuiltInDefaultWeapon();
    if (!bg_weaponAttachmentDefault) {
        std::memset(&s_defaultAttachment, 0, sizeof(s_defaultAttachment));
        s_defaultAttachment.szInternalName = "defaultattachment";
        bg_weaponAttachmentDefault = &s_defaultAttachment;
    }
}

void BG_InitWeaponDefs()
{
    // The tables are static and the function runs again for later maps, so they are reported to
    // memory tracking only once.
    static bool tracked;
    if (!tracked) {
        BG_TrackWeaponFieldTables();
        track_static_alloc(&bg_defaultWeaponFullDefs, sizeof(bg_defaultWeaponFullDefs), "bg_defaultWeaponFullDefs",
                           TRACK_MISC);
        tracked = true;
    }
    // Expects a fresh or cleared table: only hash entry 0 is rewritten below, and weapons still
    // registered would keep their old entries.
    ASSERT(bg_lastParsedWeaponIndex == 0);
    BG_InitDefaultWeapon();
    bg_weaponVariantNameHashTable[0] = {BG_WeaponNameHash(bg_weaponVariantDefs[0]->szInternalName), 0};
    s_weaponNameHashSorted = false;
    BG_InitWeaponAmmo();
    BG_ResetWeaponLoadLists();
    BG_LoadPlayerAnimTypes();
    // Has to follow BG_LoadPlayerAnimTypes, since the setup looks up an animation type by name. An
    // entry 0 that came from an asset is left alone.
    if (bg_weaponVariantDefs[0] == &bg_defaultWeaponFullDefs.weapVariantDef)
        BG_SetupBuiltInDefaultWeapon();
    BG_LoadWeaponMergeSupport();
    // The animation script's player-anim-type condition names come from the list just read.
    BG_ResetPlayerAnimTypeNames();
}

static void BG_ReleaseScriptStrings(const uint16_t *strings, int count)
{
    // The array may be null, and zero entries hold no reference, so both are skipped.
    for (int i = 0; strings && i < count; ++i) {
        if (strings[i])
            SL_RemoveRefToString(strings[i]);
    }
}

// Gives back one reference for each script string the variant, its WeaponDef and its attachments
// hold. It reads all of these, so it must run while they are still in memory.
static void BG_ReleaseWeaponScriptStrings(const WeaponVariantDef *variant)
{
    BG_ReleaseScriptStrings(variant->hideTags, WEAPON_VARIANT_SCRIPT_STRINGS);
    BG_ReleaseScriptStrings(variant->weapDef->notetrackSoundMapKeys, WEAPON_DEF_SCRIPT_STRINGS);
    BG_ReleaseScriptStrings(variant->weapDef->notetrackSoundMapValues, WEAPON_DEF_SCRIPT_STRINGS);
    for (int slot = 0; variant->attachmentUniques && slot < WEAPON_VARIANT_UNIQUES; ++slot) {
        if (const WeaponAttachmentUnique *unique = variant->attachmentUniques[slot])
            BG_ReleaseScriptStrings(unique->hideTags, WEAPON_UNIQUE_SCRIPT_STRINGS);
    }
}

void BG_ClearWeaponDefs()
{
    // Has to come before the table is emptied, which drops the pointers to the definitions whose
    // strings are released.
    if (BG_FsGameIsSet()) {
        for (int index = 1; index <= bg_lastParsedWeaponIndex; ++index)
            BG_ReleaseWeaponScriptStrings(bg_weaponVariantDefs[index]);
    }
    // The parsed definitions and every text the parser copied live on the game's hunk.
    std::fill(bg_weaponVariantDefs + 1, bg_weaponVariantDefs + MAX_WEAPONS, nullptr);
    bg_lastParsedWeaponIndex = 0;
    bg_weaponTableRange = {0, 0};
    // The built-in default weapon's accuracy graphs lie on the hunk as well.
    WeaponDef &def = bg_defaultWeaponFullDefs.weapDef;
    // The structure itself is static and outlives the hunk, so pointers left in it would refer to
    // memory that is gone. The counts go to 0 with them, so no knots are read through the null
    // pointers.
    def.aiVsAiAccuracyGraphKnots = def.originalAiVsAiAccuracyGraphKnots = nullptr;
    def.aiVsPlayerAccuracyGraphKnots = def.originalAiVsPlayerAccuracyGraphKnots = nullptr;
    def.aiVsAiAccuracyGraphKnotCount = def.aiVsPlayerAccuracyGraphKnotCount = 0;
    BG_ResetWeaponLoadLists();
    BG_ClearPlayerAnimTypes();
    BG_ClearWeaponAmmo();
    // Weapon 0 and the default attachment may come from the level's zone, which goes with the
    // weapons: until the next start they are the built-in ones.
    bg_weaponVariantDefs[0] = BG_BuiltInDefaultWeapon();
    std::memset(&s_defaultAttachment, 0, sizeof(s_defaultAttachment));
    s_defaultAttachment.szInternalName = "defaultattachment";
    bg_weaponAttachmentDefault = &s_defaultAttachment;
}

// Repeats the link step of registration for the whole table. A linked weapon missing from the
// table is registered on the way, and as the loop reads the count on each pass, it visits that one
// too.
void BG_ResolveAllWeaponLinks()
{
    for (int index = 1; index <= bg_lastParsedWeaponIndex; ++index) {
        BG_ResolveAltWeapons(index, nullptr);
        BG_ResolveDualWieldWeapons(index, nullptr);
        BG_ResolveMountedWeapons(index, nullptr);
    }
}

void BG_ReregisterAllWeaponAmmo()
{
    for (int index = 1; index <= bg_lastParsedWeaponIndex; ++index)
        BG_SetupWeaponAmmo(index);
}

// The reverse of BG_GetWeaponForName: writes the internal name, then "+" and the attachment name
// for each field that is set. A variant without an attachment table gets its plain name, whatever
// the fields hold.
void BG_GetWeaponName(Weapon weapon, char *buffer, int size)
{
    ASSERT(buffer);
    const WeaponVariantDef *variant = BG_GetWeaponVariantDef(weapon);
    I_strlcpy(buffer, variant->szInternalName ? variant->szInternalName : "", size);
    if (!BG_HasAttachmentTable(variant))
        return;
    for (int n = 1; n <= WEAPON_MAX_ATTACHMENTS; ++n) {
        const int attachment = BG_GetWeaponAttachmentField(weapon, n);
        if (!attachment)
            continue;
        // Attachment numbers above ATTACHMENT_TYPE_COUNT are lowered to it, so the name lookup is
        // not given a larger number from a malformed Weapon value.
        const char *name = BG_GetAttachmentName(attachment > ATTACHMENT_TYPE_COUNT ? ATTACHMENT_TYPE_COUNT : attachment);
        ASSERT(name);
        I_strncat(buffer, size, "+");
        I_strncat(buffer, size, name ? name : "");
    }
}

void BG_ReleaseWeaponDefs()
{
    BG_ClearWeaponDefs();
}
