/*
 * Reads and writes class loadouts, item locks, purchases, unlock tokens and prestige tokens, which
 * live in stats buffers laid out by DDL definitions. The usual path is to get a buffer and a root
 * state, walk to a member by name, and read or write an unsigned number there. Class access starts
 * from a cacRoot picked from the gametype settings, the local profile or the online stats, so the
 * slot functions need not know the source. Lock checks weigh rank and prestige against the item
 * table, and purchases build on them. The unlock table has to be loaded before a purchase, because
 * it maps an item's group to the token pool that pays.
 */
#include "bgame/bg_unlockable_items.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "bgame/bg_factions.h"
#include "bgame/bg_unlockable_items_mp.h"
#include "bgame/bg_weapon_attachments.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "client/cl_rank.h"
#include "game/g_gamerprofile.h"
#include "qcommon/com_gametype_settings.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "stringed/stringed_hooks.h"
#include "universal/assertive.h"
#include "universal/com_stringtable.h"
#include "universal/memtrack.h"
#include "universal/q_parse.h"
#include "universal/q_shared.h"

namespace {

// Indexed by token type and used as the last path step under "tokenType", so the order has to
// match the type numbers callers pass. BG_UnlockablesGetNumCustomClasses compares with a bare 2,
// the place of the extra class entry here.
const char *const s_prestigeTokenTypes[PRESTIGE_TOKEN_COUNT] = {"PRESTIGE_RESPEC", "PRESTIGE_RESET_STATS",
                                                                  "PRESTIGE_EXTRA_CAC"};

// One token pool of the unlock table: name comes from column 2 and is searched without regard to
// case, locString comes from column 3. Both copies are bounded by the 64-byte arrays.
struct UnlockEntry {
    char name[64];
    char locString[64];
};

// itemGroupToUnlock gives a group's index into unlocks. As a static the block starts zeroed, and 0
// is a valid pool, so the -1 that means "no pool" is there only once
// BG_UnlockablesLoadUnlockMapping has filled it in.
struct UnlockableItemsShared {
    UnlockEntry unlocks[UNLOCK_ENTRY_COUNT];
    int itemGroupToUnlock[ITEMGROUP_COUNT];
};

UnlockableItemsShared s_unlockableItemsShared;

// Decimal text of a number, for DDL path steps and table lookups that take strings. The text lives
// inside the object, so the object has to outlast the call that uses it. The longest 32-bit value,
// -2147483648, takes 11 characters and fits.
struct Index {
    char text[16];
    explicit Index(int n) { std::snprintf(text, sizeof(text), "%d", n); }
};

// Zombies and league matches grant everything whatever the dvar says. In a public online game the
// dvar alone decides. Past that point the session is offline or private: split screen, system link
// and private online games outside the theater grant everything, and the rest fall back to the
// normal checks.
bool AllItemsRule(const char *dvarName)
{
    if (Com_SessionMode_IsZombiesGame() || Com_GameMode_IsMode(GAMEMODE_LEAGUE_MATCH))
        return true;
    if (Com_SessionMode_IsOnlineGame() && !Com_SessionMode_IsPrivateOnlineGame())
        return Dvar_IsOnByName(dvarName);
    return Com_GameMode_IsMode(GAMEMODE_LOCAL_SPLITSCREEN) || Com_SessionMode_IsMode(SESSIONMODE_SYSTEMLINK) ||
           (Com_SessionMode_IsPrivateOnlineGame() && !Com_GameMode_IsMode(GAMEMODE_THEATER));
}

// ---- class slots ----

bool ClassSlotState(const cacRoot *root, int classIndex, int slot, ddlState_t *state)
{
    // Slots are addressed by name, not by number, so the order of members in the DDL need not
    // follow the slot enum. A class in the path is one of the root's own entries, counted from 0.
    const Index c(classIndex);
    return DDL_MoveToPath(&root->rootState, state, 3, "customClass", c.text, BG_UnlockablesGetLoadoutSlotName(slot));
}

bool RootUsable(const cacRoot *root)
{
    // BG_UnlockablesGetCACRoot returns no status, so a root that could not be filled is noticed
    // here, before a path is walked or the buffer is touched.
    return root && root->buffer && root->rootState.ddlDef;
}

int Read(const cacRoot *root, int classIndex, int slot)
{
    return BG_UnlockablesGetLoadoutItem(root, classIndex, slot);
}

bool ValidNonNull(int item)
{
    return BG_UnlockablesIsItemAvailable(item);
}

// ---- stats members ----

bool StatsPath(ddlState_t *state, int count, const char *a, const char *b = nullptr, const char *c = nullptr,
               const char *d = nullptr)
{
    // count has to match the names given: the unused ones default to null, so a count of 3 with
    // two names would put a null step in the path. Any count other than 2 or 3 is taken as 4.
    ddlState_t root;
    if (!LiveStats_GetStatsDDLState(&root))
        return false;
    switch (count) {
    case 2: return DDL_MoveToPath(&root, state, 2, a, b);
    case 3: return DDL_MoveToPath(&root, state, 3, a, b, c);
    default: return DDL_MoveToPath(&root, state, 4, a, b, c, d);
    }
}

bool ItemStat(ddlState_t *state, int item, const char *member)
{
    const Index n(item);
    return StatsPath(state, 3, "itemStats", n.text, member);
}

bool PrestigeTokenStat(ddlState_t *state, int prestige, const char *member, const char *type = nullptr)
{
    const Index p(prestige);
    // A type adds a fourth step, as in prestigeTokens, 3, tokenType, PRESTIGE_RESPEC. Without one
    // the path ends at the member, as in prestigeTokens, 3, tokenSpent.
    return type ? StatsPath(state, 4, "prestigeTokens", p.text, member, type)
                : StatsPath(state, 3, "prestigeTokens", p.text, member);
}

void ItemNotFound(int item)
{
    Com_PrintError(CON_CHANNEL_DDL, "DDL: Error could not find item %d\n", item);
}

int Prestige(const uint8_t *stats)
{
    return LiveStats_GetIntStat(STAT_PLEVEL, stats);
}

int Rank(const uint8_t *stats)
{
    // The rank is worked out from the stored XP on each call, so a lock check follows a change of
    // XP without a separate rank having to be updated.
    return CL_GetRankForXp(LiveStats_GetIntStat(STAT_RANKXP, stats));
}

uint8_t *ControllerStats(int controller)
{
    return LiveStorage_GetStatsBuffer(controller, STATS_LOCATION_NORMAL);
}

// The team of the local client in the client game; team 0 without one (the dedicated server).
int LocalClientTeam()
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
    if (!cgameGlob || cgameGlob->clientNum < 0 || cgameGlob->clientNum >= CG_MAX_CLIENTS)
        return 0;
    return cgameGlob->clientinfo[cgameGlob->clientNum].team;
}

} // namespace

// ---- class roots and slots ----

void BG_UnlockablesGetCACRoot(cacRoot *root, int controller, int classIndex)
{
    // Preset classes are settled first because they come from the gametype settings whatever
    // source the custom classes use. They differ by team only in a team game with the per-team
    // setting on; otherwise the root of team 0 serves everyone.
    if (classIndex >= CUSTOM_CLASS_COUNT && classIndex < TOTAL_CLASS_COUNT) {
        const int team = LocalClientTeam();
        const bool perTeam = BG_IsTeamBasedGame() &&
                             Com_GametypeSettings_GetSetting(GAMETYPE_SETTINGS_PRESET_CLASSES_PER_TEAM) != 0;
        Com_GametypeSettings_GetCACRoot(perTeam ? team : 0, &root->rootState, &root->buffer);
        return;
    }
    // A base other than CLASS_SOURCE_STATS moves the custom classes into the gametype settings,
    // and the base is then itself the number of the root to use. The controller has no influence
    // in that case.
    const int source = Com_GametypeSettings_GetClassSlotBase();
    if (source != CLASS_SOURCE_STATS) {
        Com_GametypeSettings_GetCACRoot(source, &root->rootState, &root->buffer);
        return;
    }
    if (Com_SessionMode_IsMode(SESSIONMODE_SYSTEMLINK) || Com_GameMode_IsMode(GAMEMODE_LOCAL_SPLITSCREEN))
        GamerProfile_GetCACRoot(root, controller);
    else
        LiveStats_GetCACRoot(root, controller, STATS_LOCATION_NORMAL);
}

int BG_UnlockablesGetGlobalItemIndex(int slot, const cacRoot *root)
{
    ddlState_t state;
    // Global slots sit directly under the root, so the path is the slot name alone, with no class
    // step. -1 tells the caller that nothing could be read.
    if (!RootUsable(root) || !DDL_MoveToPath(&root->rootState, &state, 1, BG_UnlockablesGetLoadoutSlotName(slot)))
        return -1;
    return static_cast<int>(DDL_GetUInt(&state, root->buffer));
}

void BG_UnlockablesSetGlobalItemIndex(const cacRoot *root, int slot, int value)
{
    ddlState_t state;
    if (RootUsable(root) && DDL_MoveToPath(&root->rootState, &state, 1, BG_UnlockablesGetLoadoutSlotName(slot)))
        DDL_SetUInt(&state, static_cast<uint32_t>(value), root->buffer);
}

int BG_UnlockablesGetLoadoutItem(const cacRoot *root, int classIndex, int slot)
{
    if (slot < 0 || slot >= LOADOUTSLOT_COUNT) {
        // LOADOUTSLOT_INVALID is turned away quietly, while any other number outside the range is
        // reported first. The caller gets -1 either way.
        if (slot != LOADOUTSLOT_INVALID)
            Com_PrintWarning(CON_CHANNEL_USERPROFILE, "Unknown loadout slot '%d' passed to BG_UnlockablesGetLoadoutItem\n",
                             slot);
        return -1;
    }
    if (!RootUsable(root))
        return -1;
    if (slot >= LOADOUTSLOT_FIRST_GLOBAL)
        return BG_UnlockablesGetGlobalItemIndex(slot, root);
    // The preset classes 10..14 are classes 0..4 of their root.
    if (classIndex >= CUSTOM_CLASS_COUNT)
        classIndex -= CUSTOM_CLASS_COUNT;
    // The root must have been fetched for the same classIndex. Class 12 has become entry 2 by now,
    // which is the third preset class in a preset root but custom class 2 in a stats root.
    ddlState_t state;
    if (!ClassSlotState(root, classIndex, slot, &state))
        return -1;
    return static_cast<int>(DDL_GetUInt(&state, root->buffer));
}

void BG_UnlockablesSetLoadoutItem(const cacRoot *root, int classIndex, int slot, int value)
{
    // Writing is stricter than reading: indices from CUSTOM_CLASS_COUNT on are refused instead of
    // being folded onto 0 to 4, so preset classes cannot be changed here. The test comes before
    // the global branch, so a global slot needs a custom class index too. -1 is refused without a
    // warning.
    if (classIndex < 0 || classIndex >= CUSTOM_CLASS_COUNT) {
        if (classIndex != -1)
            Com_PrintWarning(CON_CHANNEL_ERROR, "Unknown class '%d' passed to BG_UnlockablesSetLoadoutItem\n", classIndex);
        return;
    }
    if (slot < 0 || slot >= LOADOUTSLOT_COUNT) {
        if (slot != LOADOUTSLOT_INVALID)
            Com_PrintWarning(CON_CHANNEL_ERROR, "Unknown loadout slot '%d' passed to BG_UnlockablesSetLoadoutItem\n",
                             slot);
        return;
    }
    if (!RootUsable(root))
        return;
    if (slot >= LOADOUTSLOT_FIRST_GLOBAL) {
        BG_UnlockablesSetGlobalItemIndex(root, slot, value);
        return;
    }
    ddlState_t state;
    if (ClassSlotState(root, classIndex, slot, &state))
        DDL_SetUInt(&state, static_cast<uint32_t>(value), root->buffer);
}

void BG_UnlockablesSetLoadoutItemIfChanged(const cacRoot *root, int classIndex, int value, const char *slotName)
{
    const int slot = BG_UnlockablesGetLoadoutSlotFromName(slotName);
    // Returning on an equal value also skips the reset below, so equipping the weapon a class
    // already has keeps its attachments and options.
    if (Read(root, classIndex, slot) == value)
        return;
    BG_UnlockablesSetLoadoutItem(root, classIndex, slot, value);
    // Only the two weapon slots go further. The nested calls below pass longer names such as
    // "primaryattachment1", which fail this test, so the recursion stops after one level.
    if (I_stricmp(slotName, "primary") && I_stricmp(slotName, "secondary"))
        return;
    // A new weapon keeps none of the old one's attachments and options.
    char name[64];
    for (int n = 1; n <= 3; ++n) {
        std::snprintf(name, sizeof(name), "%sattachment%d", slotName, n);
        BG_UnlockablesSetLoadoutItemIfChanged(root, classIndex, 0, name);
    }
    // Each format joins the slot name to an option, giving "primarycamo" or "secondarylens". These
    // names and the attachment names above have to match the loadout slot names, as they are the
    // only link to the slots being cleared.
    for (const char *option : {"%scamo", "%sreticle", "%sreticlecolor", "%slens", "%stag", "%semblem"}) {
        std::snprintf(name, sizeof(name), option, slotName);
        BG_UnlockablesSetLoadoutItemIfChanged(root, classIndex, 0, name);
    }
}

int BG_UnlockablesGetClassItemForSlotName(int controller, int classIndex, const char *slotName)
{
    const int slot = BG_UnlockablesGetLoadoutSlotFromName(slotName);
    if (slot < 0)
        return -1;
    cacRoot root;
    BG_UnlockablesGetCACRoot(&root, controller, classIndex);
    return Read(&root, classIndex, slot);
}

bool BG_UnlockablesIsItemEquipped(int controller, int classIndex, int item)
{
    const int slot = BG_UnlockablesGetItemLoadoutSlot(item);
    if (!BG_UnlockablesGetItemInfo(item) || slot < 0)
        return false;
    // Only the slot that the item table gives the item is compared. The same item lying in another
    // slot of the class does not count as equipped.
    return BG_UnlockablesGetClassItemForSlotName(controller, classIndex, BG_UnlockablesGetLoadoutSlotName(slot)) == item;
}

void BG_UnlockablesEquipItem(int item, int controller, int classIndex)
{
    if (!BG_UnlockablesGetItemInfo(item)) {
        Com_Printf(CON_CHANNEL_ERROR, "Item %d is invalid\n", item);
        return;
    }
    const int slot = BG_UnlockablesGetItemLoadoutSlot(item);
    if (slot < 0) {
        Com_Printf(CON_CHANNEL_ERROR, "Item %s has an invalid loadout slot\n", BG_UnlockablesGetItemName(item));
        return;
    }
    cacRoot root;
    BG_UnlockablesGetCACRoot(&root, controller, classIndex);
    // Equipping goes through the setter that compares first, so a different weapon sheds the old
    // attachments and options while the same weapon leaves the class as it was.
    BG_UnlockablesSetLoadoutItemIfChanged(&root, classIndex, item, BG_UnlockablesGetLoadoutSlotName(slot));
}

void BG_UnlockablesEquipDefaultClass(const cacRoot *root, int classIndex, int defaultClass, bool withGlobals)
{
    // lastSlot is inclusive. Without globals the loop ends just before the first global slot,
    // because those slots are shared by the root's classes and resetting one class would otherwise
    // change the others.
    const int lastSlot = withGlobals ? LOADOUTSLOT_GLOBAL_ITEMS_END : LOADOUTSLOT_FIRST_GLOBAL - 1;
    for (int slot = 0; slot <= lastSlot; ++slot) {
        int value = BG_UnlockablesGetDefaultLoadoutItem(defaultClass, slot);
        // -1 means the default class names nothing for this slot, so the slot's own default is
        // used. The plain setter is enough here, since the loop writes the attachment and option
        // slots itself.
        if (value == -1)
            value = BG_UnlockablesGetDefaultSlotItem(slot);
        BG_UnlockablesSetLoadoutItem(root, classIndex, slot, value);
    }
}

// An item slot costs its item's allocation (times the grenade count); an attachment costs 1.
static int SlotAllocation(const cacRoot *root, int classIndex, int slot)
{
    const bool itemSlot = slot == LOADOUTSLOT_PRIMARY || slot == LOADOUTSLOT_SECONDARY ||
                          (slot >= LOADOUTSLOT_FIRST_SPECIALTY && slot <= LOADOUTSLOT_PRIMARYGRENADE) ||
                          slot == LOADOUTSLOT_SPECIALGRENADE ||
                          (slot >= LOADOUTSLOT_FIRST_BONUSCARD && slot <= LOADOUTSLOT_LAST_BONUSCARD);
    if (itemSlot) {
        const int item = Read(root, classIndex, slot);
        if (!ValidNonNull(item))
            return 0;
        // A grenade's count slot costs nothing on its own and enters only as this multiplier: a
        // grenade with a cost of 1 carried twice adds 2. The other item slots keep the factor 1.
        int multiplier = 1;
        if (slot == LOADOUTSLOT_PRIMARYGRENADE)
            multiplier = Read(root, classIndex, LOADOUTSLOT_PRIMARYGRENADECOUNT);
        else if (slot == LOADOUTSLOT_SPECIALGRENADE)
            multiplier = Read(root, classIndex, LOADOUTSLOT_SPECIALGRENADECOUNT);
        return BG_UnlockablesGetItemAllocationCost(item) * multiplier;
    }
    const bool primaryAttachment = slot >= 1 && slot <= 3;
    const bool secondaryAttachment = slot >= 11 && slot <= 13;
    if (!primaryAttachment && !secondaryAttachment)
        return 0;
    const int weapon = Read(root, classIndex, primaryAttachment ? LOADOUTSLOT_PRIMARY : LOADOUTSLOT_SECONDARY);
    const int number = Read(root, classIndex, slot);
    // Attachment numbers start at 1 and 0 is an empty slot. For a weapon with 6 attachments,
    // number 6 costs 1 while number 7 is past its list and costs nothing, as does an attachment
    // whose weapon cannot be read.
    if (weapon < 0 || number <= 0)
        return 0;
    return number <= BG_UnlockablesGetNumItemAttachments(weapon) ? 1 : 0;
}

int BG_UnlockablesGetUsedAllocation(const cacRoot *root, int classIndex)
{
    int used = 0;
    // Global slots belong to no single class and are left out. A primary of cost 2 with two
    // attachments and a grenade of cost 1 carried twice adds up to 2 + 2 + 2 = 6.
    for (int slot = 0; slot < LOADOUTSLOT_FIRST_GLOBAL; ++slot)
        used += SlotAllocation(root, classIndex, slot);
    return used;
}

// The weapon-option group a camo, reticle, reticle colour, lens or emblem slot holds; -1 otherwise.
static int OptionGroupOfSlot(int slot)
{
    // Slots 14 to 18 mirror 4 to 8, ten higher, and 20 shares the camo group with 4 and 14. The
    // numbers are written out, so a change in the slot order has to be carried into these cases
    // and into the attachment ranges 1 to 3 and 11 to 13.
    switch (slot) {
    case 4: case 14: case 20: return WEAPONOPTION_GROUP_CAMO;
    case 5: case 15: return 3;
    case 6: case 16: return 5;
    case 7: case 17: return WEAPONOPTION_GROUP_LENS;
    case 8: case 18: return 2;
    default: return -1;
    }
}

static const char *AttachmentSlotRef(const cacRoot *root, int classIndex, int slot, int value)
{
    // An attachment number counts within its own weapon's list, so the weapon is read first; the
    // same number can name different attachments on two weapons. The caller lets in only slots 1
    // to 3 and 11 to 13, which is why testing for 3 is enough.
    const int weapon = Read(root, classIndex, slot <= 3 ? LOADOUTSLOT_PRIMARY : LOADOUTSLOT_SECONDARY);
    if (value <= 0 || !BG_UnlockablesGetItemInfo(weapon))
        return nullptr;
    // An attachment number past the weapon's list is warned about and names nothing.
    if (!BG_UnlockablesGetItemAttachment(weapon, value))
        return nullptr;
    return BG_UnlockablesGetItemAttachmentName(weapon, value);
}

const char *BG_UnlockablesGetClassSlotRef(const cacRoot *root, int classIndex, int slot)
{
    // The kind of string returned depends on the slot: an item ref for weapons, grenades and
    // global items, an attachment or option name for those slots, and an image name for
    // specialties. Null stands for an empty or unusable value, and also for a slot with no lookup.
    const int value = Read(root, classIndex, slot);
    const bool itemSlot = slot == LOADOUTSLOT_PRIMARY || slot == LOADOUTSLOT_SECONDARY ||
                          slot == LOADOUTSLOT_PRIMARYGRENADE || slot == LOADOUTSLOT_SPECIALGRENADE ||
                          (slot >= LOADOUTSLOT_FIRST_GLOBAL && slot <= LOADOUTSLOT_GLOBAL_ITEMS_END);
    if (itemSlot)
        return ValidNonNull(value) ? BG_UnlockablesGetItemRef(value) : nullptr;
    if ((slot >= 1 && slot <= 3) || (slot >= 11 && slot <= 13))
        return AttachmentSlotRef(root, classIndex, slot, value);
    if (OptionGroupOfSlot(slot) >= 0)
        return value < 0 ? nullptr : BG_GetWeaponOptionName(BG_GetWeaponOptionForGroupIndex(OptionGroupOfSlot(slot), value));
    if (slot >= LOADOUTSLOT_FIRST_SPECIALTY && slot <= LOADOUTSLOT_LAST_SPECIALTY)
        return ValidNonNull(value) ? BG_UnlockablesGetItemImage(value) : nullptr;
    Com_PrintWarning(CON_CHANNEL_ERROR, "Add reference lookup for loadoutslot %s\n",
                     BG_UnlockablesGetLoadoutSlotName(slot) ? BG_UnlockablesGetLoadoutSlotName(slot) : "");
    return nullptr;
}

// ---- bonus cards ----

int BG_UnlockablesGetBonusCardSet(int controller, int classIndex)
{
    cacRoot root;
    BG_UnlockablesGetCACRoot(&root, controller, classIndex);
    // Bit k stands for the k-th bonus card slot, so cards in the first and third slots give 1 + 4
    // = 5. This numbering by slot differs from the use list built further down, whose bits are
    // card numbers; the two must not be mixed.
    int set = 0;
    for (int k = 0; k < 3; ++k) {
        if (Read(&root, classIndex, LOADOUTSLOT_FIRST_BONUSCARD + k) > 0)
            set |= 1 << k;
    }
    return set;
}

bool BG_UnlockablesIsBonusCardInSet(int set, const char *itemRef)
{
    if (set <= 0 || !itemRef || !*itemRef)
        return false;
    const int item = BG_UnlockablesGetItemIndexFromRef(itemRef);
    const int slot = BG_UnlockablesGetItemLoadoutSlot(item);
    if (slot < LOADOUTSLOT_FIRST_BONUSCARD || slot > LOADOUTSLOT_LAST_BONUSCARD)
        return false;
    // The set records which slots are filled, not which card fills them, so the answer rests on
    // the slot the item table gives the card. With set 5, a card of the third slot gives (5 >> 2)
    // & 1 = 1 and one of the second slot gives 0.
    return (set >> (slot - LOADOUTSLOT_FIRST_BONUSCARD)) & 1;
}

int BG_UnlockablesEquipBonusCard(int controller, int classIndex, const char *itemRef, bool equip)
{
    const int item = BG_UnlockablesGetItemIndexFromRef(itemRef);
    const int slot = BG_UnlockablesGetItemLoadoutSlot(item);
    if (item < 0 || slot < 0)
        return 0;
    cacRoot root;
    BG_UnlockablesGetCACRoot(&root, controller, classIndex);
    // Taking a card off writes 0 to its slot whichever card is there. The 1 returned below means
    // that the item and its slot were found, not that the stored value changed.
    BG_UnlockablesSetLoadoutItemIfChanged(&root, classIndex, equip ? item : 0, BG_UnlockablesGetLoadoutSlotName(slot));
    return 1;
}

// Decides whether class c makes real use of a bonus card, as opposed to just having it equipped.
// The slot numbers are written out and follow the slot enum. Card 0, for instance, needs slots 1,
// 2 and 3 all filled, so two attachments are not enough. A card number without a case is never in
// use.
static bool BonusCardConditionHolds(int card, const cacRoot *root, int c)
{
    auto slot = [&](int s) { return Read(root, c, s); };
    switch (card) {
    case 0: return slot(1) && slot(2) && slot(3);
    case 1: return slot(11) && slot(12);
    case 2: {
        // The group is read before the item is checked, but both have to hold: slot 10 must have a
        // known item, and one of groups 0 to 4. The lower bound rejects a negative group.
        const int group = BG_UnlockablesGetItemGroup(slot(10));
        return slot(0) && BG_UnlockablesGetItemInfo(slot(10)) && group >= 0 && group <= 4;
    }
    case 3: return slot(21) && slot(24);
    case 4: return slot(22) && slot(25);
    case 5: return slot(23) && slot(26);
    // A filled slot 27 is not enough, as its count in slot 28 has to be at least 2. The next case
    // instead asks where the item in slot 27 belongs by the item table.
    case 6: return slot(27) && slot(28) > 1;
    case 7: return BG_UnlockablesGetItemLoadoutSlot(slot(27)) == LOADOUTSLOT_SPECIALGRENADE && slot(32);
    default: return false;
    }
}

void BG_UnlockablesBuildBonusCardUseList(uint8_t *statsBuffer, uint8_t *list, int size)
{
    ASSERT(size >= CUSTOM_CLASS_COUNT);
    // Cleared before the mode test, so outside a public online game, and in zombies, the caller
    // gets a list that says no card is in use.
    std::memset(list, 0, size);
    if (!Com_SessionMode_IsPublicOnlineGame() || Com_SessionMode_IsZombiesGame())
        return;
    cacRoot root;
    // The root is built on the buffer passed in, not on a controller's, and the purchase test
    // below reads the same buffer. The list therefore fits whichever player's stats are given.
    LiveStats_GetCACRootForBuffer(&root, statsBuffer);
    for (int c = 0; c < CUSTOM_CLASS_COUNT; ++c) {
        for (int slot = LOADOUTSLOT_FIRST_BONUSCARD; slot <= LOADOUTSLOT_LAST_BONUSCARD; ++slot) {
            const int item = Read(&root, c, slot);
            if (item <= 0 || !BG_UnlockablesIsItemPurchasedOrAllPurchased(statsBuffer, item))
                continue;
            const int card = BG_UnlockablesGetBonusCardForRefHash(BG_UnlockablesGetItemRefHash(item));
            // Bits are numbered by card and not by slot: cards 0 and 3 in use give 1 + 8 = 9. Each
            // class has a single byte, so only card numbers 0 to 7 can be recorded.
            if (card != BONUSCARD_INVALID && BonusCardConditionHolds(card, &root, c))
                list[c] |= static_cast<uint8_t>(1u << card);
        }
    }
}

bool BG_UnlockablesIsBonusCardActive(int card, int classIndex, const uint8_t *list, int size)
{
    // Preset classes have no entry in the list, so they report no active card, as does a class
    // beyond the list's size.
    if (classIndex < 0 || classIndex >= CUSTOM_CLASS_COUNT || classIndex >= size)
        return false;
    return (list[classIndex] >> card) & 1;
}

bool BG_UnlockablesHasBonusCardOutside(int classIndex, const uint8_t *list, int size, int mask)
{
    if (classIndex < 0 || classIndex >= CUSTOM_CLASS_COUNT || classIndex >= size)
        return false;
    // mask holds the cards to leave out of account. With 9 in the list, a mask of 1 leaves 8 and
    // the answer is true; a mask of 9 leaves nothing.
    return (list[classIndex] & ~mask) != 0;
}

// ---- class sets ----

static bool ClassSetsEnabled()
{
    return Dvar_IsOnByName("tu8_useClassSets");
}

bool BG_UnlockablesGetClassSetsState(ddlState_t *state, int mode)
{
    if (!ClassSetsEnabled())
        return false;
    // The three match modes keep separate sets, so the state found here is good for one mode only.
    // Any other mode has no sets and gets false.
    const char *name = mode == GAMEMODE_PUBLIC_MATCH    ? "publicMatchClassSets"
                       : mode == GAMEMODE_PRIVATE_MATCH ? "customMatchClassSets"
                       : mode == GAMEMODE_LEAGUE_MATCH  ? "leagueMatchClassSets"
                                                        : nullptr;
    const ddlDef_t *ddl = LiveStats_GetClassSetsDDL();
    if (!name || !ddl)
        return false;
    // Class sets have a DDL definition of their own, apart from the player stats. A state made
    // here goes with the buffer from LiveStats_GetClassSetsBuffer and not with the stats buffer.
    ddlState_t root;
    DDL_GetRootState(&root, ddl);
    return DDL_MoveToPath(&root, state, 1, name);
}

// The set's class and name arrays, each standing at entry 0; false (refused) for a set outside
// the ten.
static bool ClassSetArrays(int setIndex, const ddlState_t *setsState, ddlState_t *classes, ddlState_t *names)
{
    if (setIndex < 0 || setIndex >= MAX_CLASS_SETS) {
        Com_PrintError(CON_CHANNEL_SERVER, "Class set %d is out of range\n", setIndex);
        return false;
    }
    const Index set(setIndex);
    return DDL_MoveToPath(setsState, classes, 3, set.text, "customclass", "0") &&
           DDL_MoveToPath(setsState, names, 3, set.text, "customClassName", "0");
}

void BG_UnlockablesZeroClassSet(int setIndex, const ddlState_t *setsState, int controller)
{
    uint8_t *buffer = LiveStats_GetClassSetsBuffer(controller);
    ddlState_t classEntry;
    ddlState_t nameEntry;
    if (!ClassSetsEnabled() || !buffer || !ClassSetArrays(setIndex, setsState, &classEntry, &nameEntry))
        return;
    // position counts from 1 for the text key while the arrays start at 0, so entry 0 is named by
    // CLASS_SLOT1. Both cursors move together and the loop ends when either array runs out. A
    // missing text is reported, and that entry keeps the name it had.
    for (int position = 1;; ++position) {
        DDL_ZeroMember(&classEntry, buffer);
        char key[32];
        std::snprintf(key, sizeof(key), "CLASS_SLOT%d", position);
        const char *text = SEH_TranslateMessage(key, "class set name string", 0);
        if (text && *text)
            DDL_SetString(&nameEntry, text, buffer);
        else
            Com_PrintError(CON_CHANNEL_SERVER, "Class set name %s has no text\n", key);
        if (!DDL_MoveToNextIndex(&classEntry, &classEntry) || !DDL_MoveToNextIndex(&nameEntry, &nameEntry))
            break;
    }
    LiveStats_SetClassSetsChanged(controller, true);
}

void copyToClassSet(int setIndex, const ddlState_t *setsState, const cacRoot *root, int controller)
{
    uint8_t *buffer = LiveStats_GetClassSetsBuffer(controller);
    ddlState_t toClass;
    ddlState_t toName;
    ddlState_t fromClass;
    ddlState_t fromName;
    // All the cursors are placed before anything is copied, so a bad set number or an unusable
    // source leaves the set as it was.
    if (!ClassSetsEnabled() || !buffer || !RootUsable(root) ||
        !ClassSetArrays(setIndex, setsState, &toClass, &toName) ||
        !DDL_MoveToPath(&root->rootState, &fromClass, 2, "customclass", "0") ||
        !DDL_MoveToPath(&root->rootState, &fromName, 2, "customClassName", "0"))
        return;
    // Four cursors step in parallel, two through the source buffer and two through the set's. The
    // first array to end stops the copy, so with unequal lengths the extra target entries stay
    // untouched. A failed copy is reported and the loop moves on to the next class.
    for (;;) {
        if (!DDL_CopyMember(&fromClass, &toClass, root->buffer, buffer))
            Com_PrintError(CON_CHANNEL_SERVER, "copyToClassSet: Error copying class to class set\n");
        if (!DDL_CopyMember(&fromName, &toName, root->buffer, buffer))
            Com_PrintError(CON_CHANNEL_SERVER, "copyToClassSet: Error copying class name to class set\n");
        if (!DDL_MoveToNextIndex(&fromClass, &fromClass) || !DDL_MoveToNextIndex(&fromName, &fromName) ||
            !DDL_MoveToNextIndex(&toClass, &toClass) || !DDL_MoveToNextIndex(&toName, &toName))
            break;
    }
    LiveStats_SetClassSetsChanged(controller, true);
}

void BG_UnlockablesSetClassSetName(int setIndex, const ddlState_t *setsState, const char *text)
{
    uint8_t *buffer = LiveStats_GetClassSetsBuffer(0);
    if (!ClassSetsEnabled() || !buffer)
        return;
    if (setIndex < 0 || setIndex >= MAX_CLASS_SETS) {
        Com_PrintError(CON_CHANNEL_SERVER, "Class set %d is out of range\n", setIndex);
        return;
    }
    // The translated text is what gets stored, so the name stays in the language in use at this
    // moment. An empty translation changes nothing. The buffer and the changed flag both belong to
    // controller 0, whichever player asked.
    const char *localised = SEH_TranslateMessage(text, "class set name string", 0);
    const Index set(setIndex);
    ddlState_t name;
    if (localised && *localised && DDL_MoveToPath(setsState, &name, 2, set.text, "classSetName")) {
        DDL_SetString(&name, localised, buffer);
        LiveStats_SetClassSetsChanged(0, true);
    }
}

// ---- switches and unlock tokens ----

bool BG_UnlockablesAllItemsPurchased()
{
    return AllItemsRule("allItemsPurchased");
}

bool BG_UnlockablesAllItemsUnlocked()
{
    return AllItemsRule("allItemsUnlocked");
}

void BG_UnlockablesLoadUnlockMapping(const char *tableName)
{
    if (!Dvar_GetBool(useFastFile))
        return;
    UnlockableItemsShared &shared = s_unlockableItemsShared;
    // Clearing comes before the table is looked up, so a missing table leaves blank names and
    // unmapped groups instead of an earlier mapping. The groups need a loop of their own because 0
    // is a valid pool.
    std::memset(shared.unlocks, 0, sizeof(shared.unlocks));
    for (int &unlock : shared.itemGroupToUnlock)
        unlock = -1;
    const StringTable *table = BG_UnlockablesFindTable(tableName);
    if (!table)
        return;
    for (int i = 0; i < UNLOCK_ENTRY_COUNT; ++i) {
        const Index index(i);
        // Column 0 holds the pool number, so the rows may stand in any order. A number without a
        // row leaves its entry blank.
        const int row = StringTable_FindRowForValue(table, 0, index.text);
        if (row < 0)
            continue;
        I_strlcpy(shared.unlocks[i].name, StringTable_GetColumnValueForRow(table, row, 2), sizeof(shared.unlocks[i].name));
        I_strlcpy(shared.unlocks[i].locString, StringTable_GetColumnValueForRow(table, row, 3),
                  sizeof(shared.unlocks[i].locString));
        Com_BeginParseSession("grouplist");
        const char *p = StringTable_GetColumnValueForRow(table, row, 1);
        // Column 1 lists the pool's item groups. An empty token ends the loop, and once p is null
        // the parser is not called again. Unknown group names are skipped. A group listed under
        // pools 1 and 3 ends up with 3, since later indices overwrite earlier ones.
        for (const char *token = Com_Parse(&p); *token; token = p ? Com_Parse(&p) : "") {
            const int group = BG_UnlockablesGetItemGroupFromName(token);
            if (group >= 0)
                shared.itemGroupToUnlock[group] = i;
        }
        Com_EndParseSession();
    }
}

int BG_UnlockablesGetUnlockIndexForGroup(int group)
{
    if (group < 0 || group >= ITEMGROUP_COUNT)
        return -1;
    return s_unlockableItemsShared.itemGroupToUnlock[group];
}

int BG_UnlockablesGetUnlockIndexFromName(const char *name)
{
    // A null name skips the loop and gives -1.
    for (int i = 0; name && i < UNLOCK_ENTRY_COUNT; ++i) {
        if (!I_stricmp(s_unlockableItemsShared.unlocks[i].name, name))
            return i;
    }
    return -1;
}

const char *BG_UnlockablesGetUnlockLocString(int unlockIndex)
{
    return unlockIndex >= 0 && unlockIndex < UNLOCK_ENTRY_COUNT ? s_unlockableItemsShared.unlocks[unlockIndex].locString
                                                                : "";
}

int BG_UnlockablesGetCurrentUnlocks(int controller, int unlockIndex)
{
    const uint8_t *stats = ControllerStats(controller);
    ddlState_t state;
    // A failed lookup reads as an empty pool, so a purchase with a price above 0 is then turned
    // down for lack of tokens.
    if (!stats || !LiveStats_MoveToUnlocks(&state, unlockIndex)) {
        Com_PrintError(CON_CHANNEL_DDL, "DDL: Error could not find unlock %d\n", unlockIndex);
        return 0;
    }
    return static_cast<int>(DDL_GetUInt(&state, stats));
}

void BG_UnlockablesSpendUnlocks(int controller, int unlockIndex, int amount)
{
    uint8_t *stats = ControllerStats(controller);
    ddlState_t state;
    if (!stats || !LiveStats_MoveToUnlocks(&state, unlockIndex)) {
        Com_PrintError(CON_CHANNEL_DDL, "DDL: Error could not find unlock %d\n", unlockIndex);
        return;
    }
    // A pool never goes below 0 and a negative price spends nothing.
    const uint32_t current = DDL_GetUInt(&state, stats);
    // The amounts are unsigned, so they are compared before subtracting; 3 - 5 would wrap to a
    // huge pool. With 3 tokens, an amount of 5 stores 0 and an amount of -2 stores 3 again.
    const uint32_t spend = amount > 0 ? static_cast<uint32_t>(amount) : 0;
    DDL_SetUInt(&state, spend < current ? current - spend : 0, stats);
}

// ---- locks ----

static bool LockedByRule(int prestige, int rank, const itemInfo *info)
{
    // Callers pass null for an index outside the item table, so an unknown item counts as locked.
    if (!info)
        return true;
    // A negative unlockPLevel drops the level requirement once the player has prestiged. With
    // unlockLevel 20 and unlockPLevel -1, rank 5 is locked at prestige 0 but open at prestige 1.
    // With unlockPLevel 2, the last line asks for rank 20 and prestige 2 together.
    if (info->unlockPLevel < 0 && prestige != 0)
        return false;
    return !(rank >= info->unlockLevel && prestige >= info->unlockPLevel);
}

bool BG_UnlockablesIsItemLockedForRankAndPrestige(int prestige, int rank, int item)
{
    if (BG_UnlockablesAllItemsUnlocked())
        return false;
    return LockedByRule(prestige, rank, item >= 0 && item < UNLOCKABLE_ITEM_COUNT ? BG_UnlockablesGetItemInfo(item)
                                                                                   : nullptr);
}

bool BG_UnlockablesIsItemLockedForStats(const uint8_t *statsBuffer, int item)
{
    if (BG_UnlockablesAllItemsUnlocked())
        return false;
    // An item recorded under one of the player's prestiges is open at any rank, so this has to be
    // settled before the rank and prestige rule, which could still lock it.
    if (BG_UnlockablesIsItemUnlockedByPrestigeToken(statsBuffer, item))
        return false;
    return LockedByRule(Prestige(statsBuffer), Rank(statsBuffer),
                        item >= 0 && item < UNLOCKABLE_ITEM_COUNT ? BG_UnlockablesGetItemInfo(item) : nullptr);
}

bool BG_UnlockablesIsItemLocked(int controller, int item)
{
    // Locks are worked out for controller 0 with stats present. For any other controller, or
    // before stats exist, the answer is "not locked", so callers that go on to read stats check
    // the buffer themselves.
    if (controller != 0 || !LiveStorage_DoWeHaveStats(controller))
        return false;
    const uint8_t *stats = ControllerStats(controller);
    return stats && BG_UnlockablesIsItemLockedForStats(stats, item);
}

bool BG_UnlockablesIsItemDualWieldLocked(int controller, int item)
{
    if (!BG_UnlockablesGetItemInfo(item) || !BG_UnlockablesItemHasDualWield(item))
        return true;
    // The dual-wield version is an item with its own index and its own unlock level, so it can
    // stay locked while the base weapon is open. An item without such a version counts as locked.
    return BG_UnlockablesIsItemLocked(controller, BG_UnlockablesGetItemDualWieldIndex(item));
}

bool BG_UnlockablesIsItemUnlockedByPrestigeToken(const uint8_t *statsBuffer, int item)
{
    const int prestige = Prestige(statsBuffer);
    // Each prestige has its own itemUnlocked entry, counted from 1. A player at prestige 3 has
    // entries 1, 2 and 3 searched; at prestige 0 there is nothing to search.
    for (int p = 1; statsBuffer && p <= prestige; ++p) {
        ddlState_t state;
        if (PrestigeTokenStat(&state, p, "itemUnlocked") &&
            static_cast<int>(DDL_GetUInt(&state, statsBuffer)) == item)
            return true;
    }
    return false;
}

// ---- purchases ----

bool BG_UnlockablesIsItemPurchasedForStats(int item, const uint8_t *statsBuffer)
{
    if (Prestige(statsBuffer) == CL_GetMaxPrestige() || BG_UnlockablesIsItemUnlockedByPrestigeToken(statsBuffer, item))
        return true;
    const itemInfo *info = item >= 0 && item < UNLOCKABLE_ITEM_COUNT ? BG_UnlockablesGetItemInfo(item) : nullptr;
    // Only the rank is compared here. The prestige requirement belongs to the lock check, which
    // BG_UnlockablesIsItemPurchased runs before it calls this.
    if (!info || Rank(statsBuffer) < info->unlockLevel)
        return false;
    // A cost of 0 or less needs no stored flag: the item counts as bought as soon as the rank is
    // reached.
    if (info->cost < 1)
        return true;
    ddlState_t state;
    if (!ItemStat(&state, item, "purchased")) {
        ItemNotFound(item);
        return false;
    }
    return DDL_GetUInt(&state, statsBuffer) != 0;
}

bool BG_UnlockablesIsItemPurchasedOrAllPurchased(const uint8_t *statsBuffer, int item)
{
    return BG_UnlockablesAllItemsPurchased() || BG_UnlockablesIsItemPurchasedForStats(item, statsBuffer);
}

bool BG_UnlockablesIsItemPurchased(int controller, int item)
{
    // The switch is asked before the lock, so while it is on even a locked item reads as bought.
    if (BG_UnlockablesAllItemsPurchased())
        return true;
    const uint8_t *stats = ControllerStats(controller);
    if (BG_UnlockablesIsItemLocked(controller, item) || !stats)
        return false;
    return BG_UnlockablesIsItemPurchasedForStats(item, stats);
}

bool BG_UnlockablesIsItemDualWieldPurchased(int controller, int item)
{
    if (BG_UnlockablesAllItemsPurchased())
        return true;
    if (!BG_UnlockablesGetItemInfo(item) || !BG_UnlockablesItemHasDualWield(item) ||
        BG_UnlockablesIsItemDualWieldLocked(controller, item))
        return false;
    // The price of the dual-wield version stands in the base item's entry, while its purchased
    // flag is kept under the dual-wield item's own index. If item 10 has version 60, the cost
    // comes from 10 and the flag from 60.
    if (BG_UnlockablesGetItemInfo(item)->dualWieldCost == 0)
        return true;
    const int dual = BG_UnlockablesGetItemDualWieldIndex(item);
    const uint8_t *stats = ControllerStats(controller);
    ddlState_t state;
    if (!stats || !ItemStat(&state, dual, "purchased")) {
        ItemNotFound(dual);
        return false;
    }
    return DDL_GetUInt(&state, stats) != 0;
}

bool BG_UnlockablesSetItemPurchased(int item, int controller, bool purchased)
{
    uint8_t *stats = ControllerStats(controller);
    ddlState_t state;
    if (!stats || !ItemStat(&state, item, "purchased")) {
        ItemNotFound(item);
        return false;
    }
    // Only the flag is written and no tokens move. BG_UnlockablesPurchaseItem is the function that
    // keeps payment and flag together.
    if (!DDL_SetUInt(&state, purchased ? 1 : 0, stats)) {
        Com_PrintError(CON_CHANNEL_DDL, "DDL: Error could not set purchased flag for item %d\n", item);
        return false;
    }
    return true;
}

bool BG_UnlockablesClearItemPurchased(int controller, int item)
{
    return BG_UnlockablesSetItemPurchased(item, controller, false);
}

// A dual-wield item has no price of its own (its cost is -1, which reads as bought): whether it is
// bought is its base's dual-wield purchase.
static bool AlreadyPurchased(int controller, int item)
{
    if (BG_UnlockablesItemIsDualWield(item))
        return BG_UnlockablesIsItemDualWieldPurchased(controller, BG_UnlockablesGetItemDualWieldBaseIndex(item));
    return BG_UnlockablesIsItemPurchased(controller, item);
}

bool BG_UnlockablesPurchaseItem(int controller, int item, int price)
{
    if (AlreadyPurchased(controller, item)) {
        Com_PrintError(CON_CHANNEL_SERVER, "Item %s is already purchased.\n", BG_UnlockablesGetItemName(item));
        return false;
    }
    if (item < 0 || item >= UNLOCKABLE_ITEM_COUNT || !BG_UnlockablesGetItemInfo(item))
        return false;
    // The purchase test above reports a locked item simply as not bought, so the lock needs its
    // own check before any tokens are touched.
    if (BG_UnlockablesIsItemLocked(controller, item)) {
        Com_PrintError(CON_CHANNEL_SERVER, "Item %s is locked for the current level\n", BG_UnlockablesGetItemName(item));
        return false;
    }
    // The pool is found in two steps, from the item to its group and from the group to the pool
    // the unlock table gave it. The same index serves the balance, the spending and the refund.
    const int pool = BG_UnlockablesGetUnlockIndexForGroup(BG_UnlockablesGetItemGroup(item));
    const int tokens = BG_UnlockablesGetCurrentUnlocks(controller, pool);
    if (tokens < price) {
        Com_PrintError(CON_CHANNEL_SERVER, "Item %s costs %d and you only have %d\n", BG_UnlockablesGetItemName(item),
                       price, tokens);
        return false;
    }
    // The flag is set only once the tokens are spent; a flag that cannot be written gives them back.
    BG_UnlockablesSpendUnlocks(controller, pool, price);
    if (!BG_UnlockablesSetItemPurchased(item, controller, true)) {
        // tokens is the balance read before spending, so writing it back restores the pool in full
        // without reversing the subtraction.
        ddlState_t state;
        if (LiveStats_MoveToUnlocks(&state, pool))
            DDL_SetUInt(&state, static_cast<uint32_t>(tokens), ControllerStats(controller));
        return false;
    }
    // Reached only after both the payment and the flag have gone through, so a purchase that was
    // refunded is not counted as currency spent.
    LiveStats_AddCurrencySpent(controller, price, 5, item);
    return true;
}

// ---- new flags ----

bool BG_UnlockablesIsItemNew(int controller, int item)
{
    // With everything unlocked nothing counts as new, and a locked item is not new until it opens.
    if (BG_UnlockablesAllItemsUnlocked() || BG_UnlockablesIsItemLocked(controller, item))
        return false;
    if (item < 0 || item >= UNLOCKABLE_ITEM_COUNT)
        return false;
    const itemInfo *info = BG_UnlockablesGetItemInfo(item);
    if (!info || info->allocationCost < 0)
        return false;
    const uint8_t *stats = ControllerStats(controller);
    ddlState_t state;
    if (!stats || !ItemStat(&state, item, "markedOld")) {
        ItemNotFound(item);
        return false;
    }
    // The stored flag is the reverse of the answer: 0 means the item has not been marked old, so
    // an entry never written reads as new without any setup.
    return DDL_GetUInt(&state, stats) == 0;
}

bool BG_UnlockablesIsItemGroupNew(int controller, const char *groupName, const char *slotName)
{
    if (BG_UnlockablesAllItemsUnlocked() || !groupName || !*groupName)
        return false;
    const int group = BG_UnlockablesGetItemGroupFromName(groupName);
    if (group < 0) {
        Com_Printf(CON_CHANNEL_SERVER, "Item Group %s not found\n", groupName);
        return false;
    }
    // -2 stands for "no slot filter" and is told apart from a slot looked up from a given name.
    // Without a slot name, any item of the group can make it new.
    const int slot = slotName && *slotName ? BG_UnlockablesGetLoadoutSlotFromName(slotName) : -2;
    // maxItem is itself a used index, hence the <=, and the second bound keeps the walk inside the
    // table. The table is read directly, so entries without the valid flag have to be skipped by
    // hand.
    for (int item = 0; item <= s_unlockableItems.maxItem && item < UNLOCKABLE_ITEM_COUNT; ++item) {
        const itemInfo *info = &s_unlockableItems.itemTable[item];
        if (!(info->flags & ITEMFLAG_VALID) || info->itemGroup != group)
            continue;
        if (slot != -2 && info->loadoutSlot != slot)
            continue;
        if (BG_UnlockablesIsItemNew(controller, item))
            return true;
    }
    return false;
}

void BG_UnlockablesClearItemNew(int controller, int item)
{
    // BG_UnlockablesIsItemNew also says no for locked items, so these are never marked old here
    // and still show as new when they unlock later. The same holds when all items are cleared at
    // once.
    if (!BG_UnlockablesIsItemNew(controller, item))
        return;
    uint8_t *stats = ControllerStats(controller);
    ddlState_t state;
    if (!stats || !ItemStat(&state, item, "markedOld")) {
        ItemNotFound(item);
        return;
    }
    if (!DDL_SetUInt(&state, 1, stats))
        Com_PrintError(CON_CHANNEL_DDL, "DDL: Error could not set markedOld flag for item %d\n", item);
}

void BG_UnlockablesClearAllItemsNew(int controller)
{
    for (int item = 0; item < UNLOCKABLE_ITEM_COUNT; ++item) {
        if (BG_UnlockablesIsItemAvailable(item))
            BG_UnlockablesClearItemNew(controller, item);
    }
}

// ---- prestige tokens ----

bool BG_UnlockablesIsPrestigeTokenSpent(const uint8_t *statsBuffer, int prestige)
{
    ddlState_t state;
    // A token that cannot exist or cannot be read counts as spent, so nobody is offered it.
    // Prestige 0 has no token.
    if (prestige <= 0 || !statsBuffer || !PrestigeTokenStat(&state, prestige, "tokenSpent"))
        return true;
    return DDL_GetUInt(&state, statsBuffer) != 0;
}

bool BG_UnlockablesSpendPrestigeToken(uint8_t *statsBuffer, int tokenType)
{
    const int p = Prestige(statsBuffer);
    ddlState_t spent;
    // Only the token of the current prestige can be spent here, and only once. A token left over
    // from an earlier prestige is not reachable through this function.
    if (p <= 0 || tokenType < 0 || tokenType >= PRESTIGE_TOKEN_COUNT || !PrestigeTokenStat(&spent, p, "tokenSpent") ||
        DDL_GetUInt(&spent, statsBuffer) != 0)
        return false;
    // Spending leaves two records, the spent flag and the type chosen.
    // BG_UnlockablesGetPrestigeTokenType needs both before it names a type.
    DDL_SetUInt(&spent, 1, statsBuffer);
    ddlState_t type;
    return PrestigeTokenStat(&type, p, "tokenType", s_prestigeTokenTypes[tokenType]) &&
           DDL_SetUInt(&type, 1, statsBuffer);
}

int BG_UnlockablesGetPrestigeTokenType(const uint8_t *statsBuffer, int prestige)
{
    // PRESTIGE_TOKEN_COUNT, one past the last type, serves as "no type" for a token that is
    // unspent or does not exist.
    if (prestige <= 0 || !BG_UnlockablesIsPrestigeTokenSpent(statsBuffer, prestige))
        return PRESTIGE_TOKEN_COUNT;
    int found = PRESTIGE_TOKEN_COUNT;
    for (int type = 0; type < PRESTIGE_TOKEN_COUNT; ++type) {
        ddlState_t state;
        if (!PrestigeTokenStat(&state, prestige, "tokenType", s_prestigeTokenTypes[type]) ||
            !DDL_GetUInt(&state, statsBuffer))
            continue;
        // Exactly one type may be flagged. If types 0 and 2 are both set the record is ambiguous,
        // and the result is "no type" rather than the first one found.
        if (found != PRESTIGE_TOKEN_COUNT)
            return PRESTIGE_TOKEN_COUNT;
        found = type;
    }
    return found;
}

int BG_UnlockablesGetNumCustomClasses(const uint8_t *statsBuffer)
{
    const int prestige = Prestige(statsBuffer);
    // Five classes to start with, plus one for each prestige whose token went on the extra class,
    // up to CUSTOM_CLASS_COUNT. At prestige 4 with token types 2, 0, 2 and one unspent, the count
    // is 7.
    int classes = 5;
    for (int p = 1; p <= prestige && classes < CUSTOM_CLASS_COUNT; ++p) {
        if (BG_UnlockablesGetPrestigeTokenType(statsBuffer, p) == 2)
            ++classes;
    }
    return classes;
}

bool BG_UnlockablesIsItemUnlockedWithCreateAClass(int item)
{
    // -2 means "not looked up yet". The lookup runs once, on the first call, and its result is
    // kept even if it failed, so the item table has to be loaded by then.
    static int s_createAClassItem = -2;
    if (s_createAClassItem == -2)
        s_createAClassItem = BG_UnlockablesGetItemIndexFromName("FEATURE_CREATE_A_CLASS");
    const itemInfo *feature = s_createAClassItem >= 0 ? BG_UnlockablesGetItemInfo(s_createAClassItem) : nullptr;
    const itemInfo *info = item >= 0 && item < UNLOCKABLE_ITEM_COUNT ? BG_UnlockablesGetItemInfo(item) : nullptr;
    // The item comes with the feature if it asks for neither a higher level nor a higher prestige.
    // With the feature at level 4 and prestige 0, an item at level 3 qualifies, while one at level
    // 5, or at level 4 with prestige 1, does not.
    return feature && info && feature->unlockLevel >= info->unlockLevel && feature->unlockPLevel >= info->unlockPLevel;
}

void BG_UnlockableItems_RegisterStaticBuffers()
{
    // The block is a plain static and goes through no allocator, so it is reported to the memory
    // tracker by hand, with its full size.
    track_static_alloc(&s_unlockableItemsShared, sizeof(s_unlockableItemsShared), "s_unlockableItemsShared",
                       TRACK_ONLINE);
}
