/*
 * Judges a stored class by rebuilding it: entries start at zero, each rule accepts the stored
 * value of a slot it approves, and the class passes when the rebuilt slots equal the stored ones.
 * BG_UnlockablesInitClassValidator has to run first, then BG_UnlockablesValidateClass runs the
 * rules and ends in validateCACStatus. Rules read the stored class through Get, not what other
 * rules accepted, so their order is mostly free. The exception is the two attachment allowances,
 * which ValidateWeapons sets and ValidateAttachments reads. The class must also have the right
 * version and stay within the allocation limit.
 */
#include "bgame/bg_unlockable_validation.h"

#include <cstring>
#include <initializer_list>
#include <string>

#include "bgame/bg_unlockable_gunlevels.h"
#include "bgame/bg_unlockable_items.h"
#include "bgame/bg_weapon_attachments.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "qcommon/com_gametype_settings.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "universal/assertive.h"

namespace {

// The three greed cards must stay consecutive and in this order, because PerkCardHolds computes
// the card from the slot number.
enum BonusCard : int {
    CARD_PRIMARY_GUNFIGHTER = 0,
    CARD_SECONDARY_GUNFIGHTER = 1,
    CARD_OVERKILL = 2,
    CARD_PERK_1_GREED = 3,
    CARD_PERK_2_GREED = 4,
    CARD_PERK_3_GREED = 5,
    CARD_DANGER_CLOSE = 6,
    CARD_TWO_TACTICALS = 7,
};

// The allowance is the number of attachments a weapon of the group may carry before a gunfighter
// card adds one.
struct WeaponGroupAllowance {
    const char *group;
    int allowance;
};

const WeaponGroupAllowance s_primaryGroups[] = {
    {"weapon_smg", 2},
    {"weapon_assault", 2},
    {"weapon_cqb", 2},
    {"weapon_lmg", 2},
    {"weapon_sniper", 2},
    {"weapon_special", 2},
};

// An allowance of 0 still lets the weapon be equipped, just without attachments; a weapon in none
// of these groups gets -1 from GroupAllowance and is refused.
const WeaponGroupAllowance s_secondaryGroups[] = {
    {"weapon_pistol", 1},
    {"weapon_launcher", 0},
    {"weapon_special", 1},
};

// The option group each of a weapon's six option slots holds, from its camo slot on.
const int s_optionSlotGroups[6] = {0, 3, 5, 4, 2, 1};

enum : int {
    ATTACHMENT_DUALOPTIC = 3,
    ATTACHMENT_HOLO = 13,
    ATTACHMENT_REFLEX = 20,
};

// The member pointer lets ValidateAttachments serve both weapons: it names the validator field
// that holds this weapon's allowance.
struct WeaponAttachmentSlots {
    int weaponSlot;
    int card;
    uint32_t ClassValidator::*allowance;
};

const WeaponAttachmentSlots s_primaryAttachments = {LOADOUTSLOT_PRIMARY, CARD_PRIMARY_GUNFIGHTER,
                                                    &ClassValidator::primaryAttachmentAllowance};
const WeaponAttachmentSlots s_secondaryAttachments = {LOADOUTSLOT_SECONDARY, CARD_SECONDARY_GUNFIGHTER,
                                                      &ClassValidator::secondaryAttachmentAllowance};

// Reads the stored class, never the accepted entries, so a rule sees a neighbouring slot's content
// even when that slot has been refused.
int Get(const ClassValidator *v, int slot)
{
    return BG_UnlockablesGetLoadoutItem(&v->root, v->classIndex, slot);
}

// A slot that cannot be read (-1) is never accepted, so it never matches.
void Accept(ClassValidator *v, int slot, int value)
{
    // Without this test -1 would survive the cast to unsigned and back, and validateCACStatus
    // would find it equal to the unreadable slot.
    if (value >= 0)
        v->entries[slot].value = static_cast<uint32_t>(value);
}

void Check(ClassValidator *v, int slot)
{
    // The mark is for the printout; the verdict compares values and does not look at it.
    v->entries[slot].checked = 1;
}

bool IsValidItem(int item)
{
    return item >= 0 && item < UNLOCKABLE_ITEM_COUNT && BG_UnlockablesGetItemInfo(item);
}

bool Owned(const ClassValidator *v, int item)
{
    return BG_UnlockablesIsItemPurchased(v->controller, item) && !BG_UnlockablesIsItemLocked(v->controller, item);
}

int CardOf(int item)
{
    // The range test comes before any table lookup. BONUSCARD_INVALID is -1 and equals none of the
    // cards, so an empty or unknown item cannot count as an equipped card.
    if (!IsValidItem(item))
        return BONUSCARD_INVALID;
    return BG_UnlockablesGetBonusCardForRefHash(BG_UnlockablesGetItemRefHash(item));
}

// Pass -1 as exceptSlot to search all three bonus card slots.
bool CardInBonusSlots(const ClassValidator *v, int card, int exceptSlot)
{
    for (int slot = LOADOUTSLOT_FIRST_BONUSCARD; slot <= LOADOUTSLOT_LAST_BONUSCARD; ++slot) {
        if (slot != exceptSlot && CardOf(Get(v, slot)) == card)
            return true;
    }
    return false;
}

// A card counts here even if ValidateBonusCards refuses it. That cannot let a class through, since
// the refused card's own slot then differs from the stored one.
bool CardEquipped(const ClassValidator *v, int card)
{
    return CardInBonusSlots(v, card, -1);
}

struct GroupSearch {
    int item;
    bool found;
};

template <size_t N> const WeaponGroupAllowance *FindWeaponGroup(const WeaponGroupAllowance (&groups)[N], int item)
{
    for (const WeaponGroupAllowance &group : groups) {
        GroupSearch search = {item, false};
        // The callback is a plain function pointer, so the lambda captures nothing and gets its
        // state through context. The walk cannot be stopped early, hence found is or-ed and a
        // later item does not clear it.
        BG_UnlockablesForEachItemInGroup(group.group, &search, [](int, int listed, void *context) {
            auto *s = static_cast<GroupSearch *>(context);
            s->found = s->found || listed == s->item;
        });
        if (search.found)
            return &group;
    }
    return nullptr;
}

// A weapon that accepts no attachment is allowed none, whatever its group.
template <size_t N> int GroupAllowance(const WeaponGroupAllowance (&groups)[N], int item)
{
    const WeaponGroupAllowance *group = FindWeaponGroup(groups, item);
    // -1 means the weapon may not sit in this slot at all, while 0 means it may but without
    // attachments. Callers depend on the difference.
    if (!group)
        return -1;
    return BG_UnlockablesGetNumItemAttachments(item) > 1 ? group->allowance : 0;
}

// Tells whether the rest of the stored class justifies the card; slot is the bonus card slot being
// judged. An unknown card falls to the default and is refused.
bool BonusCardRequirementHolds(const ClassValidator *v, int card, int slot)
{
    switch (card) {
    case CARD_PRIMARY_GUNFIGHTER: return GroupAllowance(s_primaryGroups, Get(v, LOADOUTSLOT_PRIMARY)) > 0;
    case CARD_SECONDARY_GUNFIGHTER:
        // With Overkill the secondary may be a primary weapon, which the secondary table need not
        // list, so that table is not consulted.
        return CardEquipped(v, CARD_OVERKILL) || GroupAllowance(s_secondaryGroups, Get(v, LOADOUTSLOT_SECONDARY)) > 0;
    case CARD_OVERKILL: {
        const int primary = Get(v, LOADOUTSLOT_PRIMARY);
        const int secondary = Get(v, LOADOUTSLOT_SECONDARY);
        // Two empty weapon slots are fine; the same non-empty item in both is not.
        return !primary || !secondary || primary != secondary;
    }
    case CARD_PERK_1_GREED:
    case CARD_PERK_2_GREED:
    case CARD_PERK_3_GREED: return true;
    // Danger Close and Two Tacticals exclude each other. With both stored, each refuses the other
    // and neither slot is accepted.
    case CARD_DANGER_CLOSE: return !CardInBonusSlots(v, CARD_TWO_TACTICALS, slot);
    case CARD_TWO_TACTICALS: return !CardInBonusSlots(v, CARD_DANGER_CLOSE, slot);
    default: return false;
    }
}

// Finds duplicates within a slot range. Both copies see each other, so both are refused. Two empty
// slots also compare equal, which is why callers test for item 0 first.
bool SameItemInOtherSlot(const ClassValidator *v, int slot, int first, int last)
{
    const int value = Get(v, slot);
    for (int other = first; other <= last; ++other) {
        if (other != slot && Get(v, other) == value)
            return true;
    }
    return false;
}

void ValidateBonusCards(ClassValidator *v)
{
    for (int slot = LOADOUTSLOT_FIRST_BONUSCARD; slot <= LOADOUTSLOT_LAST_BONUSCARD; ++slot) {
        Check(v, slot);
        const int item = Get(v, slot);
        // An empty slot needs no acceptance: its entry is already 0 and equals the stored value.
        if (item && !SameItemInOtherSlot(v, slot, LOADOUTSLOT_FIRST_BONUSCARD, LOADOUTSLOT_LAST_BONUSCARD) &&
            BonusCardRequirementHolds(v, CardOf(item), slot) && BG_UnlockablesIsItemPurchased(v->controller, item))
            Accept(v, slot, item);
    }
}

// Must run before ValidateAttachments, which reads the allowances set here. A refused weapon
// leaves its allowance at 0.
void ValidateWeapons(ClassValidator *v)
{
    const int primary = Get(v, LOADOUTSLOT_PRIMARY);
    Check(v, LOADOUTSLOT_PRIMARY);
    const int primaryAllowance = GroupAllowance(s_primaryGroups, primary);
    if (BG_UnlockablesIsItemPurchased(v->controller, primary) && primaryAllowance >= 0) {
        Accept(v, LOADOUTSLOT_PRIMARY, primary);
        v->primaryAttachmentAllowance = static_cast<uint32_t>(primaryAllowance);
    }
    const int secondary = Get(v, LOADOUTSLOT_SECONDARY);
    Check(v, LOADOUTSLOT_SECONDARY);
    if (!BG_UnlockablesIsItemPurchased(v->controller, secondary))
        return;
    // Overkill takes a second primary: one attachment fewer than the primary table allows, at most one.
    const bool overkill = CardEquipped(v, CARD_OVERKILL);
    int allowance = overkill ? GroupAllowance(s_primaryGroups, secondary) : GroupAllowance(s_secondaryGroups, secondary);
    if (allowance < 0)
        return;
    // A primary weapon allowed 2 attachments gets 1 as a secondary; one allowed 0 stays at 0
    // instead of dropping to -1.
    if (overkill)
        allowance = allowance - 1 > 1 ? 1 : (allowance > 0 ? allowance - 1 : 0);
    Accept(v, LOADOUTSLOT_SECONDARY, secondary);
    v->secondaryAttachmentAllowance = static_cast<uint32_t>(allowance);
}

// Compares the attachment in slot with those in the weapon's other two attachment slots. The
// caller has already made sure that slot holds a real attachment. With the dvar off the rule
// always holds.
bool ConflictRuleHolds(const ClassValidator *v, int weapon, int slot, int first)
{
    if (!Dvar_IsOnByName("tu6_conflictingAttachmentCheck"))
        return true;
    const int type = BG_UnlockablesGetItemAttachment(weapon, Get(v, slot));
    for (int other = first; other < first + 3; ++other) {
        const int number = Get(v, other);
        // Empty and unreadable slots cannot conflict.
        if (other == slot || number <= 0)
            continue;
        const int otherType = BG_UnlockablesGetItemAttachment(weapon, number);
        if (!otherType)
            continue;
        // The same attachment type twice refuses both slots, since each finds the other.
        if (otherType == type || !BG_AttachmentsAreCompatible(type, otherType))
            return false;
    }
    return true;
}

bool UnusedSlotsEmpty(const ClassValidator *v, int first, uint32_t allowance)
{
    if (!Dvar_IsOnByName("tu6_verifyUnusedAttachmentSlotsCheck"))
        return true;
    // Attachments have to fill the slots from the front. With first 1 and allowance 1, slots 2 and
    // 3 must be empty, so a lone attachment in slot 2 fails here although the count is within the
    // allowance. With allowance 3 the loop has nothing to test.
    for (int slot = first + static_cast<int>(allowance); slot < first + 3; ++slot) {
        if (Get(v, slot) != 0)
            return false;
    }
    return true;
}

void ValidateAttachments(ClassValidator *v, const WeaponAttachmentSlots &slots)
{
    const int first = slots.weaponSlot + 1;
    const int weapon = Get(v, slots.weaponSlot);
    // The gunfighter card adds one: a primary goes from 2 to 3 and fills all its slots, a pistol
    // from 1 to 2.
    const uint32_t allowance = v->*slots.allowance + (CardEquipped(v, slots.card) ? 1 : 0);
    uint32_t used = 0;
    for (int slot = first; slot < first + 3; ++slot)
        used += Get(v, slot) != 0 ? 1 : 0;
    // A non-empty weapon that is not a known item leaves its attachment slots unchecked at 0, so
    // any stored attachment fails the comparison.
    if (weapon && !IsValidItem(weapon))
        return;
    // This decides for the three slots together: one attachment too many refuses them all, not
    // just the last.
    const bool acceptable = UnusedSlotsEmpty(v, first, allowance) && used <= allowance && IsValidItem(weapon);
    for (int slot = first; slot < first + 3; ++slot) {
        Check(v, slot);
        const int number = Get(v, slot);
        // The stored number is a position in this weapon's attachment list, so it means nothing
        // without the weapon. The lookup must precede ConflictRuleHolds, which expects a real
        // attachment type.
        if (acceptable && number && !BG_UnlockablesIsItemAttachmentLocked(v->controller, weapon, number) &&
            BG_UnlockablesGetItemAttachment(weapon, number) && ConflictRuleHolds(v, weapon, slot, first))
            Accept(v, slot, number);
    }
}

bool IsReticleAttachment(int type)
{
    return type == ATTACHMENT_ACOG || type == ATTACHMENT_DUALOPTIC || type == ATTACHMENT_HOLO || type == ATTACHMENT_REFLEX;
}

// Sight options unlock through the sight attachment that carries them.
bool SightOptionUnlocked(const ClassValidator *v, int weaponSlot, int weapon, int option, bool reticleSlot)
{
    bool anyReticle = false;
    bool decided = false;
    bool unlocked = false;
    for (int slot = weaponSlot + 1; slot <= weaponSlot + 3; ++slot) {
        const int number = Get(v, slot);
        const int type = number > 0 ? BG_UnlockablesGetItemAttachment(weapon, number) : ATTACHMENT_NONE;
        anyReticle = anyReticle || IsReticleAttachment(type);
        // The first attachment on the top point decides, and a later one cannot overturn it. The
        // loop still runs on because anyReticle needs all three slots.
        if (!decided && type != ATTACHMENT_NONE && BG_GetAttachmentPoint(type) == ATTACHMENT_POINT_TOP) {
            decided = true;
            unlocked = !BG_UnlockablesItemOptionLocked(v->controller, type, option);
        }
    }
    // Without a reticle sight, a stored reticle is accepted as it is. Lens and reticle colour get
    // no such exception and need a top attachment that unlocks them.
    return unlocked || (reticleSlot && !anyReticle);
}

void ValidateOption(ClassValidator *v, int slot, int weaponSlot)
{
    Check(v, slot);
    const int value = Get(v, slot);
    if (!value)
        return;
    const int weapon = Get(v, weaponSlot);
    // The slot must lie 4 to 9 above its weapon slot to stay inside the table. For secondary slot
    // 16 the index is 16 - 10 - 4 = 2, which gives group 5.
    const int group = s_optionSlotGroups[slot - weaponSlot - 4];
    const int option = BG_GetWeaponOptionForGroupIndex(group, value);
    const bool sight = group == WEAPONOPTION_GROUP_RETICLE || group == WEAPONOPTION_GROUP_LENS ||
                       group == WEAPONOPTION_GROUP_RETICLE_COLOR;
    const bool reticle = group == WEAPONOPTION_GROUP_RETICLE;
    // Sight options are looked up under the attachment type, the others under the weapon item.
    const bool unlocked = sight ? SightOptionUnlocked(v, weaponSlot, weapon, option, reticle)
                                : !BG_UnlockablesItemOptionLocked(v->controller, weapon, option);
    if (unlocked && BG_UnlockablesIsItemPurchased(v->controller, weapon))
        Accept(v, slot, value);
}

void ValidateOptions(ClassValidator *v)
{
    // Covers slots 4 to 9 for the primary and 14 to 19 for the secondary.
    for (int k = 0; k < 6; ++k) {
        ValidateOption(v, LOADOUTSLOT_PRIMARY + 4 + k, LOADOUTSLOT_PRIMARY);
        ValidateOption(v, LOADOUTSLOT_SECONDARY + 4 + k, LOADOUTSLOT_SECONDARY);
    }
}

// Gives -1 when the item has no reference or its weapon is not loaded; GrenadeRuleHolds then
// applies no ammo limit.
int GrenadeMaxAmmo(int item)
{
    const char *ref = BG_UnlockablesGetItemRef(item);
    // Only weapons already loaded count: a console check loads nothing.
    const int index = ref ? BG_FindWeaponIndexForName((std::string(ref) + "_mp").c_str()) : 0;
    const WeaponDef *def = index ? BG_GetWeaponDef(BG_MakeWeapon(index)) : nullptr;
    return def ? def->maxAmmo : -1;
}

// Judges the grenade in slot together with its count in slot + 1. A count that breaks these rules
// refuses the grenade itself, as ValidateGrenades holds the count slot merely to the limit of 2.
bool GrenadeRuleHolds(const ClassValidator *v, int slot)
{
    if (!Dvar_IsOnByName("tu7_additionalGrenadeChecks"))
        return true;
    const int item = Get(v, slot);
    const int primary = Get(v, LOADOUTSLOT_PRIMARYGRENADE);
    const int special = Get(v, LOADOUTSLOT_SPECIALGRENADE);
    if (primary && special && primary == special)
        return false;
    const bool twoTacticals = CardEquipped(v, CARD_TWO_TACTICALS);
    // With Two Tacticals both grenade slots must hold items that belong to the special grenade
    // slot; otherwise each item must belong to the slot it is in.
    if (BG_UnlockablesGetItemLoadoutSlot(item) != (twoTacticals ? LOADOUTSLOT_SPECIALGRENADE : slot))
        return false;
    const int count = Get(v, slot + 1);
    const int maxAmmo = GrenadeMaxAmmo(item);
    if (maxAmmo >= 0 && count > maxAmmo)
        return false;
    // Two grenades in the primary grenade slot need Danger Close, unless Two Tacticals makes that
    // slot a tactical one.
    return twoTacticals || slot != LOADOUTSLOT_PRIMARYGRENADE || count < 2 || CardEquipped(v, CARD_DANGER_CLOSE);
}

void ValidateGrenades(ClassValidator *v)
{
    for (const int slot : {LOADOUTSLOT_PRIMARYGRENADE, LOADOUTSLOT_SPECIALGRENADE}) {
        Check(v, slot);
        const int item = Get(v, slot);
        if (item && !BG_UnlockablesIsItemLocked(v->controller, item) && GrenadeRuleHolds(v, slot))
            Accept(v, slot, item);
        Check(v, slot + 1);
        const int count = Get(v, slot + 1);
        if (count <= 2)
            Accept(v, slot + 1, count);
        // The three slots after the count are accepted as stored, so they can fail only if they
        // cannot be read.
        for (int status = slot + 2; status <= slot + 4; ++status) {
            Check(v, status);
            Accept(v, status, Get(v, status));
        }
    }
}

void ValidateKillstreaks(ClassValidator *v)
{
    for (int slot = LOADOUTSLOT_FIRST_GLOBAL; slot <= LOADOUTSLOT_GLOBAL_ITEMS_END; ++slot) {
        Check(v, slot);
        const int item = Get(v, slot);
        // An empty slot ends at 0 whether or not item 0 counts as owned.
        if (Owned(v, item))
            Accept(v, slot, item);
    }
}

bool PerkCardHolds(const ClassValidator *v, int slot)
{
    if (!Dvar_IsOnByName("tu6_perkBonusCardCheck") || slot < LOADOUTSLOT_FIRST_SPECIALTY + 3)
        return true;
    // Slots 24, 25 and 26 need greed cards 3, 4 and 5 in turn: slot 25 gives 3 + 25 - 24 = 4. The
    // first three perk slots need no card.
    return CardEquipped(v, CARD_PERK_1_GREED + slot - (LOADOUTSLOT_FIRST_SPECIALTY + 3));
}

void ValidateSpecialties(ClassValidator *v)
{
    for (int slot = LOADOUTSLOT_FIRST_SPECIALTY; slot <= LOADOUTSLOT_LAST_SPECIALTY; ++slot) {
        Check(v, slot);
        const int item = Get(v, slot);
        const int own = BG_UnlockablesGetItemLoadoutSlot(item);
        // A perk fits its own slot or the one three above it, so a perk of slot 22 may also sit in
        // slot 25. Stored in both, it is refused in both.
        if (item && (own == slot || own == slot - 3) &&
            !SameItemInOtherSlot(v, slot, LOADOUTSLOT_FIRST_SPECIALTY, LOADOUTSLOT_LAST_SPECIALTY) && Owned(v, item) &&
            PerkCardHolds(v, slot))
            Accept(v, slot, item);
    }
}

void ValidateKnifeCamo(ClassValidator *v)
{
    // The knife camo sits between the secondary's last option slot, 19, and the first perk slot,
    // 21.
    const int slot = 20;
    Check(v, slot);
    const int camo = Get(v, slot);
    const int knife = BG_UnlockablesGetItemIndexFromRef("knife_held");
    if (camo && !BG_UnlockablesItemOptionLocked(v->controller, knife,
                                                BG_GetWeaponOptionForGroupIndex(WEAPONOPTION_GROUP_CAMO, camo)))
        Accept(v, slot, camo);
}

} // namespace

// Prepares a validator for one class. The class data is read through buffer during validation, so
// buffer must outlive the validator's use and stay unchanged until the verdict.
void BG_UnlockablesInitClassValidator(ClassValidator *validator, int controller, uint8_t *buffer,
                                      const ddlState_t *rootState, int classIndex)
{
    ASSERT(controller == 0);
    // The rules rely on these zeros: a refused slot is simply never written, and 0 matches nothing
    // but an empty stored slot.
    std::memset(validator, 0, sizeof(*validator));
    validator->root.buffer = buffer;
    validator->root.rootState = *rootState;
    validator->controller = controller;
    validator->classIndex = classIndex;
    validator->loadoutVersionOK = LiveStats_CheckClassVersion(controller) ? 1 : 0;
}

// Initialise the validator anew before each call, because nothing here clears entries accepted by
// an earlier run. The controller used is the one stored at initialisation.
bool BG_UnlockablesValidateClass(ClassValidator *validator, int controller)
{
    (void)controller;
    // A class of the wrong version skips the rules and fails in any case, but validateCACStatus
    // still runs so that the failure is reported.
    if (validator->loadoutVersionOK) {
        ValidateBonusCards(validator);
        ValidateWeapons(validator);
        ValidateAttachments(validator, s_primaryAttachments);
        ValidateAttachments(validator, s_secondaryAttachments);
        ValidateOptions(validator);
        ValidateGrenades(validator);
        ValidateKillstreaks(validator);
        ValidateSpecialties(validator);
        ValidateKnifeCamo(validator);
    }
    return validateCACStatus(validator);
}

bool validateCACStatus(ClassValidator *validator)
{
    bool slotsRight = true;
    for (int slot = 0; slot < LOADOUTSLOT_COUNT; ++slot) {
        ClassValidatorEntry &entry = validator->entries[slot];
        // If slot 40 stores item 57 and its rule refused it, the entry is 0 and the slot fails; a
        // stored 0 passes. The loop goes on after a mismatch so that the printout has a result for
        // each slot.
        if (Get(validator, slot) == static_cast<int>(entry.value))
            entry.ok = 1;
        else
            slotsRight = false;
    }
    const int limit = static_cast<int>(Com_GametypeSettings_GetSetting(GAMETYPE_SETTINGS_MAX_ALLOCATION));
    // Using exactly the allowed allocation still passes.
    const bool allocationRight = limit >= BG_UnlockablesGetUsedAllocation(&validator->root, validator->classIndex);
    if (validator->loadoutVersionOK && allocationRight && slotsRight) {
        if (Dvar_IsOnByName("printCACValidationSuccesses"))
            BG_UnlockablesPrintClassValidation(validator);
        Com_Printf(CON_CHANNEL_SERVER, "validateCACStatus - Success!\n");
        return true;
    }
    if (Dvar_IsOnByName("printCACValidationErrors"))
        BG_UnlockablesPrintClassValidation(validator);
    Com_Printf(CON_CHANNEL_SERVER, "validateCACStatus - Failure!\n");
    return false;
}

// Call it after validateCACStatus has compared the slots, as that sets ok. In the output src is
// the stored value and val the accepted one, so a line with src 57, val 0 and error shows a
// refused item.
void BG_UnlockablesPrintClassValidation(const ClassValidator *validator)
{
    Com_Printf(CON_CHANNEL_SERVER, "loadoutVersion %s", validator->loadoutVersionOK ? "OK\n" : "ERROR\n");
    for (int slot = 0; slot < LOADOUTSLOT_COUNT; ++slot) {
        const ClassValidatorEntry &entry = validator->entries[slot];
        const int stored = Get(validator, slot);
        Com_Printf(CON_CHANNEL_SERVER, "[%s] %d (%s) - src: %d val: %d [%s]\n", entry.checked ? "Checked" : "Unchecked",
                   slot, BG_UnlockablesGetLoadoutSlotName(slot), stored, static_cast<int>(entry.value),
                   entry.ok ? "ok" : "error");
    }
}
