/*
 * Keeps the rounds a player carries and the tables that tell which weapons share ammo, clips and
 * caps. Counts are stored per held-weapon slot, and each access first maps the weapon to its
 * owner, so alternate modes, left-hand guns and charge-shot variants draw on one store. Reloading
 * moves rounds from the owner's reserve to the owner's clip, and caps are summed over the held
 * weapons. The tables are cleared first, then seeded with weapon 0, and after that filled weapon
 * by weapon; setting a weapon up again keeps entries that already belong to it.
 */
#include "bgame/bg_weapon_ammo.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <cstring>

#include "bgame/bg_dvars.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_event_numbers.h"
#include "bgame/bg_player_state.h"
#include "bgame/bg_pmove.h"
#include "bgame/bg_mantle.h"
#include "bgame/bg_weapon_value.h"
#include "bgame/bg_weapon_aim.h"
#include "bgame/bg_weapon_fire.h"
#include "bgame/bg_weapon_moves.h"
#include "bgame/bg_weapon_offhand.h"
#include "bgame/bg_weapon_switch.h"
#include "bgame/bg_weapon_view.h"
#include "bgame/bg_weapon_state.h"
#include "riotshield/bg_riotshield.h"
#include "bgame/bg_weapon_attachments.h"
#include "bgame/bg_weapon_fields.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapon_reload.h"
#include "bgame/bg_weapons.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "universal/q_shared.h"

// One entry per distinct ammo type, represented by the variant that registered it first. Other
// variants refer to it by position, so entries are appended and not moved.
WeaponVariantDef *bg_weapAmmoTypes[MAX_AMMO_TYPES];
int bg_numAmmoTypes;
WeaponVariantDef *bg_weapClips[MAX_CLIP_TYPES];
int bg_numWeapClips;
// The entry is the first weapon definition that named the cap, and its sharedAmmoCap is the size
// that counts.
WeaponDef *bg_sharedAmmoCaps[MAX_SHARED_AMMO_CAPS];
int bg_numSharedAmmoCaps;

enum : int {
    FIRETYPE_CHARGE_SHOT = 8,
};

// Charge-shot variants draw on their base weapon's clip and reserve.
static Weapon BG_FollowChargeShotBase(Weapon owner, Weapon weapon)
{
    if (BG_GetWeaponFireType(weapon) != FIRETYPE_CHARGE_SHOT)
        return owner;
    // A negative variantCount points to the base weapon: -12 means weapon index 12. The step limit
    // ends the walk even if such links form a circle.
    for (int steps = 0; steps < MAX_WEAPONS; ++steps) {
        const int count = BG_GetWeaponVariantDef(owner)->variantCount;
        if (count >= 0)
            break;
        owner = BG_SetWeaponIndex(owner, -count);
    }
    return owner;
}

// Finds whose slot holds the clip. An alternate mode uses its main weapon's clip, but dual-wield
// guns keep separate clips even though their reserve is shared.
Weapon BG_GetClipOwnerWeapon(Weapon weapon)
{
    Weapon owner = weapon;
    if (BG_GetWeaponInventoryType(weapon) == WEAPINVENTORY_ALTMODE && !BG_WeaponIgnoresAttachments(weapon) &&
        !BG_GetWeaponDef(weapon)->dualWield)
        owner = BG_GetAltWeapon(weapon);
    return BG_FollowChargeShotBase(owner, weapon);
}

Weapon BG_GetAmmoOwnerWeapon(Weapon weapon)
{
    Weapon owner = weapon;
    if (BG_GetWeaponInventoryType(weapon) == WEAPINVENTORY_ALTMODE && !BG_WeaponIgnoresAttachments(weapon))
        owner = BG_GetAltWeapon(weapon);
    // The left gun draws on its partner's reserve. This comes after the alternate-mode choice and
    // replaces it.
    if (BG_IsDualWieldWeapon(weapon) && BG_IsLeftHandDualWieldWeapon(weapon))
        owner = BG_GetDualWieldWeapon(weapon);
    return BG_FollowChargeShotBase(owner, weapon);
}

// A dual-wield weapon counts as left-handed through its inventory type or, failing that, its
// animation type.
bool BG_IsLeftHandDualWieldWeapon(Weapon weapon)
{
    if (BG_GetWeaponInventoryType(weapon) == WEAPINVENTORY_DWLEFTHAND)
        return true;
    return BG_IsDualWieldWeapon(weapon) && BG_GetWeaponDef(weapon)->playerAnimType == 1;
}

int BG_GetHeldWeaponSlot(const player_state_t *ps, Weapon weapon)
{
    // Empty slots hold weapon 0: no weapon is never held.
    if (BG_GetWeaponIndex(weapon) == 0)
        return -1;
    // Compares the whole weapon value, not just the index, so the same gun with a different value
    // is not a match.
    for (int slot = 0; slot < MAX_HELD_WEAPONS; ++slot) {
        if (ps->heldWeapons[slot].weapon.weaponData == weapon.weaponData)
            return slot;
    }
    return -1;
}

// The pointer leads into ps itself, so changes through it take effect directly; it is null when
// the weapon is not held.
PlayerHeldWeapon *BG_GetHeldWeapon(player_state_t *ps, Weapon weapon)
{
    const int slot = BG_GetHeldWeaponSlot(ps, weapon);
    return slot < 0 ? nullptr : &ps->heldWeapons[slot];
}

// Multiplies the variant's clip size by the dvar and the scale of each attachment, then rounds.
int BG_GetClipSize(Weapon weapon)
{
    float scale = Dvar_GetFloat(player_clipSizeMultiplier);
    WeaponAttachment *attachments[3];
    BG_GetWeaponAttachments(weapon, attachments);
    for (const WeaponAttachment *attachment : attachments) {
        // The list ends at its first empty entry.
        if (!attachment)
            break;
        // A stacked-fire attachment dictates the size outright; scales gathered so far, including
        // the dvar's, are dropped.
        if (attachment->attachmentType == ATTACHMENT_STACKFIRE)
            return attachment->clipSize;
        ASSERT(attachment->clipSizeScale > 0.0f);
        scale *= attachment->clipSizeScale;
    }
    const int clipSize = BG_GetWeaponVariantDef(weapon)->clipSize;
    // Single-round and clipless weapons are not scaled, so a multiplier cannot turn them into
    // magazine weapons.
    if (clipSize <= 1)
        return clipSize;
    // Halves round up.
    const double product = static_cast<double>(static_cast<float>(clipSize) * scale);
    // Large scales (the multiplier dvar has no upper bound) stop at the largest count.
    if (!(product < static_cast<double>(WEAPON_MAX_COUNT)))
        return WEAPON_MAX_COUNT;
    // nearbyint normally rounds halves to the even number, so 12.5 would become 12; the tiny
    // addition tips it to 13. The negated comparison above also catches a NaN before the
    // conversion.
    const int scaled = static_cast<int>(std::nearbyint(product + 0x1p-30));
    // A small scale may not leave a magazine weapon without a clip, so at least one round remains.
    return scaled > 0 ? scaled : 1;
}

bool BG_WeaponIsClipOnly(Weapon weapon)
{
    return BG_GetWeaponDef(weapon)->clipOnly;
}

// Zero can mean an empty clip or that the clip's owner is not held; callers that must tell them
// apart need the slot.
int BG_GetAmmoInClip(const player_state_t *ps, Weapon weapon)
{
    const int slot = BG_GetHeldWeaponSlot(ps, BG_GetClipOwnerWeapon(weapon));
    return slot < 0 ? 0 : ps->ammoInClip[slot];
}

int BG_GetAmmoNotInClip(const player_state_t *ps, Weapon weapon)
{
    const int slot = BG_GetHeldWeaponSlot(ps, BG_GetAmmoOwnerWeapon(weapon));
    return slot < 0 ? 0 : ps->ammoNotInClip[slot];
}

int BG_GetTotalAmmo(const player_state_t *ps, Weapon weapon)
{
    return BG_GetAmmoNotInClip(ps, weapon) + BG_GetAmmoInClip(ps, weapon);
}

// The owner's slot, or -1 with the refusal printed: a weapon not held gets no ammo.
static int BG_HeldOwnerSlot(const player_state_t *ps, Weapon owner, Weapon weapon, const char *refusal)
{
    // The slot is looked up for the owner, but the message names the weapon the caller asked for.
    // The refusal text must contain exactly one %s.
    const int slot = BG_GetHeldWeaponSlot(ps, owner);
    if (slot < 0) {
        char name[256];
        BG_GetWeaponName(weapon, name, sizeof(name));
        Com_PrintError(CON_CHANNEL_SYSTEM, refusal, name);
    }
    return slot;
}

int BG_SetAmmoInClip(player_state_t *ps, Weapon weapon, int count)
{
    const int slot = BG_HeldOwnerSlot(ps, BG_GetClipOwnerWeapon(weapon), weapon,
                                      "Tried to set ammo but we are not holding the weapon %s\n");
    if (slot >= 0)
        ps->ammoInClip[slot] = std::max(count, 0);
    // Returns the requested count, even when it was raised to zero or refused; read the clip back
    // to learn what was stored.
    return count;
}

int BG_AddAmmoToClip(player_state_t *ps, Weapon weapon, int delta)
{
    const int slot = BG_HeldOwnerSlot(ps, BG_GetClipOwnerWeapon(weapon), weapon,
                                      "Tried to add ammo but we are not holding the weapon %s\n");
    if (slot < 0)
        return 0;
    // Accepts negative amounts and stops at zero. There is no upper limit here, so the caller must
    // respect the clip size. The result is the new count, or 0 if refused.
    const int count = ps->ammoInClip[slot] + delta;
    ps->ammoInClip[slot] = count < 1 ? 0 : count;
    return ps->ammoInClip[slot];
}

int32_t *BG_SetAmmoInPool(player_state_t *ps, Weapon weapon, int count)
{
    const int slot = BG_HeldOwnerSlot(ps, BG_GetAmmoOwnerWeapon(weapon), weapon,
                                      "Tried to set ammo but we are not holding the weapon %s\n");
    if (slot < 0)
        return nullptr;
    // The returned pointer addresses the stored reserve inside ps, so a later write through it
    // bypasses the floor of zero.
    ps->ammoNotInClip[slot] = std::max(count, 0);
    return &ps->ammoNotInClip[slot];
}

void BG_AddAmmoToPool(player_state_t *ps, Weapon weapon, int delta)
{
    const int slot = BG_HeldOwnerSlot(ps, BG_GetAmmoOwnerWeapon(weapon), weapon,
                                      "Tried to set ammo but we are not holding the weapon %s\n");
    if (slot >= 0)
        ps->ammoNotInClip[slot] = std::max(ps->ammoNotInClip[slot] + delta, 0);
}

int BG_GetMaxAmmo(Weapon weapon)
{
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    // The limit may be given in clips: maxAmmo 4 with a clip of 30 allows 120 rounds.
    return def->ammoCountClipRelative ? def->maxAmmo * BG_GetClipSize(weapon) : def->maxAmmo;
}

static int BG_CapIndex(Weapon weapon)
{
    return BG_GetWeaponDef(weapon)->sharedAmmoCapIndex;
}

// The reserve limit for a weapon, as if excluded were not carried. A shared cap comes first, then
// the clip size of clip-only weapons; otherwise the limits of held weapons with the same reserve
// owner are added, so two allowing 120 and 30 give 150.
int BG_GetMaxPoolAmmo(const player_state_t *ps, Weapon weapon, Weapon excluded)
{
    if (BG_CapIndex(weapon) >= 0)
        return BG_GetSharedAmmoCap(BG_CapIndex(weapon));
    if (BG_WeaponIsClipOnly(weapon))
        return BG_GetClipSize(weapon);
    const uint32_t owner = BG_GetAmmoOwnerWeapon(weapon).weaponData;
    int total = 0;
    for (const PlayerHeldWeapon &held : ps->heldWeapons) {
        const Weapon other = held.weapon;
        if (!BG_GetWeaponIndex(other) || other.weaponData == excluded.weaponData)
            continue;
        if (BG_GetAmmoOwnerWeapon(other).weaponData != owner)
            continue;
        // Leaving out a weapon leaves out its alternate mode too, or that mode would still
        // contribute a limit. The index test keeps an excluded weapon of 0 from matching anything.
        const bool pairedWithExcluded = BG_GetWeaponInventoryType(other) == WEAPINVENTORY_ALTMODE &&
                                        BG_GetWeaponIndex(excluded) &&
                                        BG_GetWeaponIndex(BG_GetAltWeapon(other)) == BG_GetWeaponIndex(excluded);
        if (pairedWithExcluded)
            continue;
        // One capped weapon in the group settles the matter: the cap replaces whatever has been
        // summed.
        if (BG_CapIndex(other) >= 0)
            return BG_GetSharedAmmoCap(BG_CapIndex(other));
        total += BG_GetMaxAmmo(other);
    }
    return total;
}

// What the held weapons with this cap index have, each clip-owner and reserve-owner slot once.
static int BG_SharedCapUsed(const player_state_t *ps, int capIndex)
{
    // Several held weapons can map to the same slot; these marks keep its rounds from being
    // counted twice.
    bool clipCounted[MAX_HELD_WEAPONS] = {};
    bool reserveCounted[MAX_HELD_WEAPONS] = {};
    int used = 0;
    for (const PlayerHeldWeapon &held : ps->heldWeapons) {
        if (!BG_GetWeaponIndex(held.weapon) || BG_CapIndex(held.weapon) != capIndex)
            continue;
        // Clip-only weapons count by their clip, others by their reserve alone, so rounds loaded
        // in an ordinary gun do not use up the cap.
        if (BG_WeaponIsClipOnly(held.weapon)) {
            const int slot = BG_GetHeldWeaponSlot(ps, BG_GetClipOwnerWeapon(held.weapon));
            if (slot >= 0 && !clipCounted[slot]) {
                clipCounted[slot] = true;
                used += ps->ammoInClip[slot];
            }
        } else {
            const int slot = BG_GetHeldWeaponSlot(ps, BG_GetAmmoOwnerWeapon(held.weapon));
            if (slot >= 0 && !reserveCounted[slot]) {
                reserveCounted[slot] = true;
                used += ps->ammoNotInClip[slot];
            }
        }
    }
    return used;
}

// How many more rounds can be picked up. The difference is not clamped, so it can be negative when
// the player holds more than the limit.
int BG_GetAmmoRoomLeft(const player_state_t *ps, Weapon weapon)
{
    const int capIndex = BG_CapIndex(weapon);
    if (capIndex < 0) {
        if (BG_WeaponIsClipOnly(weapon))
            return BG_GetClipSize(weapon) - BG_GetAmmoInClip(ps, weapon);
        return BG_GetMaxPoolAmmo(ps, weapon, Weapon{0}) - BG_GetAmmoNotInClip(ps, weapon);
    }
    return BG_GetSharedAmmoCap(capIndex) - BG_SharedCapUsed(ps, capIndex);
}

int BG_GetSharedAmmoTotal(const player_state_t *ps, Weapon weapon)
{
    const int capIndex = BG_CapIndex(weapon);
    // Without a cap the total is the weapon's own: the clip if it has no reserve, otherwise the
    // reserve.
    if (capIndex < 0)
        return BG_WeaponIsClipOnly(weapon) ? BG_GetAmmoInClip(ps, weapon) : BG_GetAmmoNotInClip(ps, weapon);
    return BG_SharedCapUsed(ps, capIndex);
}

// leftGunPass says which gun is being processed; reload and empty-clip checks follow it, so one
// routine serves both hands.
static Weapon BG_CurrentHandWeapon(const player_state_t *ps)
{
    return ps->leftGunPass ? BG_GetDualWieldWeapon(ps->weapon) : ps->weapon;
}

static bool BG_IsReloadStartState(int state)
{
    return state == WEAPON_RELOAD_START || state == WEAPON_RELOAD_START_RECHAMBER ||
           state == WEAPON_RELOAD_START_INTERUPT;
}

// How many rounds one transfer moves: all that fit, or the per-transfer amounts of the weapon.
static int BG_ReloadTransferCount(const player_state_t *ps, Weapon weapon, int state, int room, int startAdd)
{
    const int size = BG_GetClipSize(weapon);
    // During the start of a reload the start amount is used if it is smaller than both the clip
    // and the room; otherwise the clip is topped up.
    if (BG_IsReloadStartState(state))
        return startAdd < size && startAdd < room ? startAdd : room;
    const int add = BG_GetReloadAmmoAdd(weapon);
    // With a clip of 8, room for 5 and an add of 1, one round moves and the rest wait for later
    // transfers. In a vehicle where weapons are allowed, everything moves at once.
    if (add && add < size && add < room && !BG_WeaponsAllowedInVehicle(ps))
        return add;
    return room;
}

// Performs one transfer from reserve to clip for the current hand and tells whether any rounds
// moved. Segmented reloads need a call per segment.
bool BG_ReloadAmmo(player_state_t *ps)
{
    const Weapon weapon = BG_CurrentHandWeapon(ps);
    const int state = ps->leftGunPass ? ps->weaponstateLeft : ps->weaponstate;
    const int startAdd = BG_GetReloadStartAdd(weapon);
    // Starting states without a start amount only play their animation; the rounds come in a later
    // state.
    if (BG_IsReloadStartState(state) && startAdd == 0)
        return false;
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    // A fuel tank is replaced rather than topped up: what is left is discarded, so the room
    // counted below is the whole tank.
    if (def->fuelTankWeapon)
        BG_SetAmmoInClip(ps, weapon, 0);
    const int reserve = BG_GetAmmoNotInClip(ps, weapon);
    const int clip = BG_GetAmmoInClip(ps, weapon);
    // Limited by both sides: 20 in reserve with 5 of 30 loaded moves 20, not 25.
    const int room = std::min(reserve, BG_GetClipSize(weapon) - clip);
    const int moved = BG_ReloadTransferCount(ps, weapon, state, room, startAdd);
    if (moved <= 0)
        return false;
    BG_AddAmmoToPool(ps, weapon, -moved);
    BG_AddAmmoToClip(ps, weapon, moved);
    ps->eFlags2 &= ~EF2_CLIP_EMPTY;
    // The new tank starts with its fuel time at zero.
    if (def->fuelTankWeapon) {
        if (PlayerHeldWeapon *held = BG_GetHeldWeapon(ps, weapon))
            held->fuelTime = 0;
    }
    PM_AddEvent(ps, EV_RELOAD_ADDAMMO);
    return true;
}

// Takes rounds from the owner's clip without going below zero: using 5 from a clip of 3 leaves 0.
// With sustained ammo on, or the owner not held, nothing changes.
void BG_UseAmmo(player_state_t *ps, Weapon weapon, int count)
{
    if (Dvar_GetBool(player_sustainAmmo))
        return;
    const int slot = BG_GetHeldWeaponSlot(ps, BG_GetClipOwnerWeapon(weapon));
    if (slot >= 0)
        ps->ammoInClip[slot] -= std::min(ps->ammoInClip[slot], count);
}

int BG_GetCurrentClipAmmo(const player_state_t *ps)
{
    return BG_GetAmmoInClip(ps, BG_CurrentHandWeapon(ps));
}

bool BG_IsCurrentClipEmpty(const player_state_t *ps)
{
    // Unlimited weapons have no meaningful clip count, so they are ruled out before zero is taken
    // to mean empty.
    if (BG_WeaponHasUnlimitedAmmo(BG_CurrentHandWeapon(ps)))
        return false;
    return BG_GetCurrentClipAmmo(ps) == 0;
}

int BG_GetSharedAmmoCap(int capIndex)
{
    // Weapons without a cap carry -1, so callers must test the index before asking.
    ASSERT_MSG(capIndex >= 0 && capIndex < bg_numSharedAmmoCaps,
               "capIndex doesn't index bg_numSharedAmmoCaps\n\t%i not in [0, %i)", capIndex, bg_numSharedAmmoCaps);
    return bg_sharedAmmoCaps[capIndex]->sharedAmmoCap;
}

// ---- registries -------------------------------------------------------------------------------

// Index of the first entry whose variant has this exact name (ammoName or clipName), -1 when none.
static int BG_FindTypeByName(WeaponVariantDef *const *types, int count, const char *WeaponVariantDef::*field,
                             const char *name)
{
    // The match is exact, including case. A missing name on either side matches nothing, so
    // unnamed types are not merged.
    for (int i = 0; i < count; ++i) {
        const char *other = types[i]->*field;
        if (other && name && !std::strcmp(other, name))
            return i;
    }
    return -1;
}

// Tests whether a stored index really belongs to this variant: it must be in range and the entry
// must point back. Leftover or default indices fail and lead to a new registration.
static bool BG_TypePointsAt(WeaponVariantDef *const *types, int count, int index, const WeaponVariantDef *variant)
{
    return index >= 0 && index < count && types[index] == variant;
}

static const char *const AMMO_TYPES_FULL =
    "bg_numAmmoTypes doesn't index ARRAY_COUNT( bg_weapAmmoTypes )\n\t%i not in [0, %i)\n";
static const char *const CLIP_TYPES_FULL = "bg_numWeapClips doesn't index ARRAY_COUNT( bg_weapClips )\n\t%i not in [0, %i)\n";

// Appends variant; a full registry refuses it with fallback.
static int BG_AppendType(WeaponVariantDef **types, int *count, int capacity, WeaponVariantDef *variant,
                         const char *refusal, int fallback)
{
    // The fallback differs by table: ammo types fall back to entry 0, clips to -1 for none.
    if (*count >= capacity) {
        Com_PrintError(CON_CHANNEL_SYSTEM, refusal, *count, capacity);
        return fallback;
    }
    types[*count] = variant;
    // The old count is the new entry's index: with 5 entries, the variant goes to 5 and the count
    // becomes 6.
    return (*count)++;
}

// Finds the partner's ammo type so that both guns share one. If the partner is not registered yet
// the answer is -1; this gun then gets its own entry, which the partner can find when its turn
// comes.
static int BG_DualWieldAmmoType(WeaponVariantDef *variant)
{
    const WeaponDef *def = variant->weapDef;
    if (!def->dualWield || !def->DualWieldWeapon || !*def->DualWieldWeapon)
        return -1;
    const int dual = BG_GetWeaponIndexForName(def->DualWieldWeapon);
    if (!dual)
        return -1;
    const int index = bg_weaponVariantDefs[dual]->ammoIndex;
    return BG_TypePointsAt(bg_weapAmmoTypes, bg_numAmmoTypes, index, bg_weaponVariantDefs[dual]) ? index : -1;
}

static void BG_SetupVariantAmmoType(int weaponIndex)
{
    WeaponVariantDef *variant = bg_weaponVariantDefs[weaponIndex];
    // The choices run from most to least shared: an entry of the same name, the variant's existing
    // entry, the partner's entry, and only then a new one.
    if (BG_WeaponHasSharedAmmo(BG_MakeWeapon(weaponIndex))) {
        const int shared = BG_FindTypeByName(bg_weapAmmoTypes, bg_numAmmoTypes, &WeaponVariantDef::ammoName,
                                             variant->ammoName);
        if (shared >= 0) {
            variant->ammoIndex = shared;
            return;
        }
    }
    // Makes repeated setup harmless: a variant that already has its entry does not take another.
    if (BG_TypePointsAt(bg_weapAmmoTypes, bg_numAmmoTypes, variant->ammoIndex, variant))
        return;
    const int dual = BG_DualWieldAmmoType(variant);
    variant->ammoIndex = dual >= 0 ? dual
                                   : BG_AppendType(bg_weapAmmoTypes, &bg_numAmmoTypes, MAX_AMMO_TYPES, variant,
                                                   AMMO_TYPES_FULL, 0);
}

static void BG_SetupUniqueAmmoTypes(int weaponIndex)
{
    WeaponVariantDef *variant = bg_weaponVariantDefs[weaponIndex];
    // Alternate modes are skipped, as are variants without both attachment tables, which the loop
    // reads in parallel.
    if (variant->weapDef->inventoryType == WEAPINVENTORY_ALTMODE || !variant->attachmentUniques ||
        !variant->attachments)
        return;
    for (int n = 0; n < WEAPON_VARIANT_ATTACHMENTS; ++n) {
        WeaponAttachmentUnique *unique = variant->attachmentUniques[n];
        const WeaponAttachment *attachment = variant->attachments[n];
        // Only attachments that share ammo need an index of their own.
        if (!unique || !attachment || !attachment->sharedAmmo)
            continue;
        const int shared =
            BG_FindTypeByName(bg_weapAmmoTypes, bg_numAmmoTypes, &WeaponVariantDef::ammoName, variant->ammoName);
        if (shared >= 0)
            unique->ammoIndex = shared;
        else if (!BG_TypePointsAt(bg_weapAmmoTypes, bg_numAmmoTypes, unique->ammoIndex, variant))
            unique->ammoIndex =
                BG_AppendType(bg_weapAmmoTypes, &bg_numAmmoTypes, MAX_AMMO_TYPES, variant, AMMO_TYPES_FULL, 0);
    }
}

// Used for the mismatch message, since a definition does not carry its name; the first variant
// using it supplies one.
static const char *BG_NameOfWeaponDef(const WeaponDef *def)
{
    for (int i = 0; i <= bg_lastParsedWeaponIndex; ++i) {
        if (bg_weaponVariantDefs[i] && bg_weaponVariantDefs[i]->weapDef == def)
            return bg_weaponVariantDefs[i]->szInternalName;
    }
    return "";
}

static void BG_SetupSharedAmmoCap(int weaponIndex)
{
    WeaponVariantDef *variant = bg_weaponVariantDefs[weaponIndex];
    WeaponDef *def = variant->weapDef;
    // Set before anything else, so weapons without a cap name, or refused by a full table, end up
    // uncapped.
    def->sharedAmmoCapIndex = -1;
    if (!def->sharedAmmoCapName || !*def->sharedAmmoCapName)
        return;
    Com_DPrintf(CON_CHANNEL_SYSTEM, "%s: %s\n", variant->szInternalName, def->sharedAmmoCapName);
    for (int i = 0; i < bg_numSharedAmmoCaps; ++i) {
        const WeaponDef *cap = bg_sharedAmmoCaps[i];
        // Cap names match regardless of case, unlike ammo and clip names.
        if (!cap->sharedAmmoCapName || I_stricmp(cap->sharedAmmoCapName, def->sharedAmmoCapName))
            continue;
        def->sharedAmmoCapIndex = i;
        // The first weapon to name a cap fixes its size, and a later one must agree or loading
        // stops with an error. Entry 0, seeded from weapon 0, is exempt from this check.
        if (cap->sharedAmmoCap != def->sharedAmmoCap && i != 0)
            Com_Error(ERR_DROP,
                      "Shared ammo cap mismatch for \"%s\" shared ammo cap: '%s\" set it to %i, but \"%s\" already set it to %i.\n",
                      def->sharedAmmoCapName, variant->szInternalName, def->sharedAmmoCap, BG_NameOfWeaponDef(cap),
                      cap->sharedAmmoCap);
        return;
    }
    if (bg_numSharedAmmoCaps >= MAX_SHARED_AMMO_CAPS) {
        Com_PrintError(CON_CHANNEL_SYSTEM, "Too many shared ammo caps; \"%s\" gets none\n", def->sharedAmmoCapName);
        return;
    }
    bg_sharedAmmoCaps[bg_numSharedAmmoCaps] = def;
    def->sharedAmmoCapIndex = bg_numSharedAmmoCaps++;
}

static void BG_SetupVariantClip(int weaponIndex)
{
    WeaponVariantDef *variant = bg_weaponVariantDefs[weaponIndex];
    // Unlimited weapons need no clip entry; -1 marks that.
    if (BG_WeaponHasUnlimitedAmmo(BG_MakeWeapon(weaponIndex))) {
        variant->clipIndex = -1;
        return;
    }
    // With shared ammo, a clip of the same name is reused; other weapons keep or receive their own
    // entry.
    if (BG_WeaponHasSharedAmmo(BG_MakeWeapon(weaponIndex))) {
        const int shared =
            BG_FindTypeByName(bg_weapClips, bg_numWeapClips, &WeaponVariantDef::clipName, variant->clipName);
        if (shared >= 0) {
            variant->clipIndex = shared;
            return;
        }
    }
    if (BG_TypePointsAt(bg_weapClips, bg_numWeapClips, variant->clipIndex, variant))
        return;
    variant->clipIndex = BG_AppendType(bg_weapClips, &bg_numWeapClips, MAX_CLIP_TYPES, variant, CLIP_TYPES_FULL, -1);
}

// An attachment needs its own clip when its size differs from that of the first attachment or it
// scales the clip at all.
static bool BG_AttachmentChangesClip(const WeaponAttachment *attachment, const WeaponAttachment *base)
{
    return (base && attachment->clipSize != base->clipSize) || attachment->clipSizeScale != 1.0f;
}

static void BG_SetupUniqueClips(int weaponIndex)
{
    WeaponVariantDef *variant = bg_weaponVariantDefs[weaponIndex];
    if (variant->weapDef->inventoryType == WEAPINVENTORY_ALTMODE || !variant->attachments)
        return;
    for (int n = 0; n < WEAPON_VARIANT_ATTACHMENTS; ++n) {
        const WeaponAttachment *attachment = variant->attachments[n];
        if (!attachment || !BG_AttachmentChangesClip(attachment, variant->attachments[0]))
            continue;
        WeaponAttachmentUnique *unique = variant->attachmentUniques ? variant->attachmentUniques[n] : nullptr;
        // The index is stored in the attachment's unique record. A record shared with slot 0 will
        // not do, because writing to it would change slot 0's clip as well.
        if (!unique || unique == variant->attachmentUniques[0]) {
            Com_DPrintf(CON_CHANNEL_SYSTEM,
                        "Couldn't create a unique clip for \"%s\" attachment \"%s\" because it did not have a WeaponAttachmentUnique\n",
                        variant->szInternalName, attachment->szInternalName);
            continue;
        }
        if (!BG_TypePointsAt(bg_weapClips, bg_numWeapClips, unique->clipIndex, variant))
            unique->clipIndex =
                BG_AppendType(bg_weapClips, &bg_numWeapClips, MAX_CLIP_TYPES, variant, CLIP_TYPES_FULL, -1);
    }
}

// The variant's own types are registered before those of its attachments, so the attachment search
// by name can find the entry just made. Call it after BG_InitWeaponAmmo, which resets the counts
// to 1.
void BG_SetupWeaponAmmo(int weaponIndex)
{
    BG_SetupVariantAmmoType(weaponIndex);
    BG_SetupUniqueAmmoTypes(weaponIndex);
    BG_SetupSharedAmmoCap(weaponIndex);
    BG_SetupVariantClip(weaponIndex);
    BG_SetupUniqueClips(weaponIndex);
}

// Drops the tables only; indices stored in the weapons remain, and the check that an entry points
// back keeps them from being taken as valid.
void BG_ClearWeaponAmmo()
{
    std::fill(std::begin(bg_weapAmmoTypes), std::end(bg_weapAmmoTypes), nullptr);
    bg_numAmmoTypes = 0;
    std::fill(std::begin(bg_weapClips), std::end(bg_weapClips), nullptr);
    bg_numWeapClips = 0;
    std::fill(std::begin(bg_sharedAmmoCaps), std::end(bg_sharedAmmoCaps), nullptr);
    bg_numSharedAmmoCaps = 0;
}

void BG_InitWeaponAmmo()
{
    // Weapon 0 occupies entry 0 of each table, so its definition must be loaded first. It is also
    // where ammo types land when their table is full.
    bg_weapAmmoTypes[0] = bg_weaponVariantDefs[0];
    bg_numAmmoTypes = 1;
    bg_weapClips[0] = bg_weaponVariantDefs[0];
    bg_numWeapClips = 1;
    bg_sharedAmmoCaps[0] = bg_weaponVariantDefs[0]->weapDef;
    bg_numSharedAmmoCaps = 1;
}
