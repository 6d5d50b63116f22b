/*
 * Loads the unlockable items from a stats string table into one fixed array and answers questions
 * about them by number, name, reference, group, slot or weapon. BG_UnlockablesInit drives a load:
 * attachment names first, then the item records, then the default loadouts built from them.
 * Records keep numbers, hashes and their table row, while texts such as names and images are read
 * from the row on demand. The list builders share one result array in s_unlockableItems, so each
 * build replaces the list before it. Lookups treat a record without ITEMFLAG_VALID as absent.
 */
#include "bgame/bg_unlockable_items_mp.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "bgame/bg_perks.h"
#include "bgame/bg_unlockable_clantags.h"
#include "bgame/bg_unlockable_commands.h"
#include "bgame/bg_unlockable_gunlevels.h"
#include "bgame/bg_unlockable_items.h"
#include "bgame/bg_weapon_attachments.h"
#include "bgame/bg_weapons.h"
#include "client/cl_challenges.h"
#include "database/db_registry.h"
#include "demo/demo.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "universal/com_largelocal.h"
#include "universal/com_stringtable.h"
#include "universal/q_parse.h"
#include "universal/q_shared.h"

// The single store behind this code. An item's number is its index in itemTable, and other parts
// hold pointers into that array, so a reload refills it in place.
UnlockableItemTable s_unlockableItems;

namespace {

// Zero-based columns of the stats table; index 15 has no name here. The values must follow the
// table's layout, since cells are fetched by number and not by heading.
enum StatsColumn : int {
    COL_NUMBER = 0,
    COL_TYPE = 1,
    COL_GROUP = 2,
    COL_NAME = 3,
    COL_REF = 4,
    COL_COUNT = 5,
    COL_IMAGE = 6,
    COL_DESC = 7,
    COL_ATTACHMENTS = 8,
    COL_SORTKEY = 9,
    COL_UNLOCKLEVEL = 10,
    COL_DEFAULTCLASSES = 11,
    COL_ALLOCATION = 12,
    COL_SLOT = 13,
    COL_UNLOCKPLEVEL = 14,
    COL_MOMENTUM = 16,
    COL_COST = 17,
    COL_DEMOVERSION = 18,
};

// Indexed by item group, so the order must match the ITEMGROUP_ values. A group column that
// matches none of these gives group -1.
const char *const s_itemGroupNames[ITEMGROUP_COUNT] = {
    "weapon_smg",       "weapon_assault",   "weapon_cqb",       "weapon_lmg",           "weapon_sniper",
    "weapon_pistol",    "weapon_launcher",  "weapon_special",   "weapon_shotgun",       "weapon_explosive",
    "weapon_grenade",   "weapon_masterkey", "weapon_grenadelauncher", "weapon_flamethrower", "specialty",
    "specialgrenade",   "miscweapon",       "feature",          "bonuscard",            "killstreak",
};

// Indexed by loadout slot. The order is fixed by more than the names: PlaceWeapon counts on
// attachments starting at 1 and 11, and PlaceDefaultItem on bonus cards at 37 to 39 and
// killstreaks at 40 to 43.
const char *const s_loadoutNames[LOADOUTSLOT_COUNT] = {
    "primary",
    "primaryattachment1",
    "primaryattachment2",
    "primaryattachment3",
    "primarycamo",
    "primaryreticle",
    "primaryreticlecolor",
    "primarylens",
    "primaryemblem",
    "primarytag",
    "secondary",
    "secondaryattachment1",
    "secondaryattachment2",
    "secondaryattachment3",
    "secondarycamo",
    "secondaryreticle",
    "secondaryreticlecolor",
    "secondarylens",
    "secondaryemblem",
    "secondarytag",
    "knifecamo",
    "specialty1",
    "specialty2",
    "specialty3",
    "specialty4",
    "specialty5",
    "specialty6",
    "primarygrenade",
    "primarygrenadecount",
    "primarygrenadestatus1",
    "primarygrenadestatus2",
    "primarygrenadestatus3",
    "specialgrenade",
    "specialgrenadecount",
    "specialgrenadestatus1",
    "specialgrenadestatus2",
    "specialgrenadestatus3",
    "bonuscard1",
    "bonuscard2",
    "bonuscard3",
    "killstreak1",
    "killstreak2",
    "killstreak3",
    "killstreak4",
};

// Indexed by bonus card number. HashBonusCards hashes these texts at load, so a card can be found
// from an item's reference hash.
const char *const s_bonusCardNames[BONUSCARD_COUNT] = {
    "bonuscard_primary_gunfighter", "bonuscard_secondary_gunfighter", "bonuscard_overkill",
    "bonuscard_perk_1_greed",       "bonuscard_perk_2_greed",         "bonuscard_perk_3_greed",
    "bonuscard_danger_close",       "bonuscard_two_tacticals",
};

// The index is both the class's bit in defaultClassMask and its row in defaultLoadouts, so
// reordering the names changes which class a loadout belongs to.
const char *const s_classNames[TOTAL_CLASS_COUNT] = {
    "CLASS_CUSTOM_ASSAULT", "CLASS_CUSTOM_SMG", "CLASS_CUSTOM_LMG", "CLASS_CUSTOM_CQB", "CLASS_CUSTOM_SNIPER",
    "CLASS_CUSTOM_6",       "CLASS_CUSTOM_7",   "CLASS_CUSTOM_8",   "CLASS_CUSTOM_9",   "CLASS_CUSTOM_10",
    "CLASS_SMG",            "CLASS_CQB",        "CLASS_ASSAULT",    "CLASS_LMG",        "CLASS_SNIPER",
};

// Item number of the last successful name lookup, or -1. It is checked again on use, so a stale
// number costs no more than a full search.
int s_lastNameLookup = -1;

const StringTable *StatsTable()
{
    // Zombies and the other modes have separate stats tables, so the same item number can mean
    // different items after a mode change until the tables are loaded again.
    const bool zombies = Com_SessionMode_IsZombiesGame();
    // With fast files on, a table that is not present gives null before it is requested.
    if (Dvar_GetBool(useFastFile) &&
        !DB_XAssetExists(ASSET_TYPE_STRINGTABLE, zombies ? "zm/zm_statstable.csv" : "mp/statstable.csv"))
        return nullptr;
    const StringTable *table = nullptr;
    StringTable_GetCoreTable(zombies ? CORE_TABLE_STATS_ZM : CORE_TABLE_STATS_MP, &table);
    return table;
}

bool IsValid(const itemInfo *info)
{
    return (info->flags & ITEMFLAG_VALID) != 0;
}

const itemInfo *ValidItem(int item)
{
    // Rejects bad numbers quietly, which lets callers pass -1 from a failed lookup straight in. An
    // unused record gives null as well.
    if (item < 0 || item >= UNLOCKABLE_ITEM_COUNT)
        return nullptr;
    const itemInfo *info = &s_unlockableItems.itemTable[item];
    return IsValid(info) ? info : nullptr;
}

int FindName(const char *const *names, int count, const char *name)
{
    // An empty cell is "no name" and gives -1, the same result as an unknown name.
    if (!name || !*name)
        return -1;
    for (int i = 0; i < count; ++i) {
        if (!I_stricmp(names[i], name))
            return i;
    }
    return -1;
}

const char *RowColumn(const itemInfo *info, int column)
{
    // The record stores just the row number, so the text comes from the string table each time. It
    // needs a record whose statsRow has been filled in.
    return StringTable_GetColumnValueForRow(StatsTable(), info->statsRow, column);
}

uint32_t HashName(const char *text)
{
    // The hash ignores case to agree with the I_stricmp checks that follow a hash match. Names and
    // references must go through this same function, or lookups would miss.
    return Com_HashStringNoCase(text, 0);
}

// One parser session for the item's list texts, ended however the walk leaves.
struct ItemParseSession {
    // Tied to scope, so that leaving the parse loop by break or by its condition still ends the
    // session.
    explicit ItemParseSession(const char *name) { Com_BeginParseSession(name); }
    ~ItemParseSession() { Com_EndParseSession(); }
};

bool IsNonZeroNumber(const char *token)
{
    char *end = nullptr;
    const long value = std::strtol(token, &end, 10);
    // end equals token when no digits were read, which tells a word from a number. "12" passes;
    // "0" and "reflex" do not.
    return end != token && value != 0;
}

// Column 8: attachment short names (cut at the first "_"), each maybe followed by a number.
void ParseItemAttachments(itemInfo *info, const char *list)
{
    // Counts start at 1 because entry 0 of the list is reserved for "no attachment". The first
    // attachment lands in attachments[1] and raises the total to 2, so an item with three
    // attachments reports 4.
    std::memset(info->numAttachments, 1, sizeof(info->numAttachments));
    std::memset(info->attachments, 0, sizeof(info->attachments));
    ItemParseSession session("attachments");
    const char *p = list;
    while (p) {
        const char *token = Com_Parse(&p);
        if (!*token)
            break;
        char name[260];
        I_strlcpy(name, token, sizeof(name));
        if (char *cut = std::strchr(name, '_'))
            *cut = 0;
        const int type = BG_GetAttachmentIndexFromName(name);
        if (type < 0 || type >= ATTACHMENT_TYPE_COUNT) {
            Com_PrintWarning(CON_CHANNEL_PLAYERWEAP, "Attachment %s not found\n", name);
            continue;
        }
        if (info->numAttachments[0] >= UNLOCKABLE_MAX_ATTACHMENTS) {
            // The list holds 30 entries; a longer column is reported, not written past.
            Com_PrintWarning(CON_CHANNEL_PLAYERWEAP, "Attachment %s does not fit the attachment list\n", name);
            continue;
        }
        // numAttachments[0] is the total and also the next free position. The list stores
        // attachment types; an attachment's position here is the "attachment number" used in
        // loadouts.
        info->attachments[info->numAttachments[0]++] = static_cast<uint8_t>(type);
        const int point = BG_GetAttachmentPoint(type);
        // Point 0 is excluded because its counter is the total, which has just been raised.
        if (point > ATTACHMENT_POINT_NONE && point < ATTACHMENT_POINT_COUNT)
            ++info->numAttachments[point];
        // Reads ahead on a copy of the pointer. A number is consumed by moving p past it; a word
        // stays unread and becomes the next attachment name.
        const char *peek = p;
        if (peek && IsNonZeroNumber(Com_Parse(&peek)))
            p = peek;
    }
}

// Column 11: "all" and class names, each class name followed by its options.
void ParseDefaultClasses(itemInfo *info, const char *list, UnlockableDefaultClassScratch *scratch)
{
    info->defaultClassMask = 0;
    // The item's own count is the starting value for a class; a number after the class name can
    // replace it for grenades. Flags and loadoutSlot must therefore be filled in before this runs.
    const int count = (info->flags & ITEMFLAG_COUNT_MASK) >> ITEMFLAG_COUNT_SHIFT;
    const bool weapon = info->loadoutSlot == LOADOUTSLOT_PRIMARY || info->loadoutSlot == LOADOUTSLOT_SECONDARY;
    const bool grenade =
        info->loadoutSlot == LOADOUTSLOT_PRIMARYGRENADE || info->loadoutSlot == LOADOUTSLOT_SPECIALGRENADE;
    ItemParseSession session("defaultClasses");
    const char *p = list;
    const char *token = Com_Parse(&p);
    while (*token) {
        if (!I_stricmp(token, "all")) {
            // Sets the lowest TOTAL_CLASS_COUNT bits, so 15 classes would give 0x7FFF.
            info->defaultClassMask = (1u << TOTAL_CLASS_COUNT) - 1;
            token = p ? Com_Parse(&p) : "";
            continue;
        }
        const int c = BG_UnlockablesGetClassFromName(token);
        if (c < 0) {
            Com_PrintWarning(CON_CHANNEL_ERROR, "Default Class %s not found\n", token);
            // Com_Parse moves p and can leave it null at the end of the text, so each read checks
            // p first and uses an empty token to stop the loop.
            token = p ? Com_Parse(&p) : "";
            continue;
        }
        info->defaultClassMask |= 1u << c;
        scratch->count[c] = static_cast<uint8_t>(count);
        // Takes options for class c until a token is neither an attachment nor a grenade count.
        // That token is kept, and the outer loop reads it as the next class name.
        for (token = p ? Com_Parse(&p) : ""; *token; token = p ? Com_Parse(&p) : "") {
            const int type = weapon ? BG_GetAttachmentIndexFromName(token) : -1;
            if (type > 0 && type < ATTACHMENT_TYPE_COUNT) {
                // One bit per attachment type in a 32-bit shift, so types must stay below 32.
                scratch->attachments[c] |= 1u << type;
                continue;
            }
            const int number = std::atoi(token);
            // A count above zero is accepted for grenade slots only. For other items a number ends
            // the options and is then looked up as a class name.
            if (grenade && number > 0) {
                scratch->count[c] = static_cast<uint8_t>(number);
                continue;
            }
            break;
        }
    }
}

// A "<base>_DW" item takes its base's dual-wield link and moves its price to the base.
void LinkDualWield(itemInfo *info)
{
    // -1 means "no link" in these three fields. Zero would not do, because it is a possible item
    // number.
    info->dualWieldIndex = -1;
    info->dualWieldBaseIndex = -1;
    info->dualWieldCost = -1;
    const char *name = RowColumn(info, COL_NAME);
    // Com_WildcardMatch returns 0 on a match, so items without the "_DW" ending leave here with
    // their links at -1.
    if (Com_WildcardMatch("*_DW", name) != 0)
        return;
    char base[256];
    I_strlcpy(base, name, sizeof(base));
    // Drops the three characters of "_DW", turning "pistol_DW" into "pistol".
    base[std::strlen(base) - 3] = 0;
    // The search goes no further than maxItem, which during loading is the highest row read so
    // far. The base weapon therefore needs a lower item number than its dual-wield partner.
    const int baseIndex = BG_UnlockablesGetItemIndexFromName(base);
    if (baseIndex < 0) {
        Com_PrintWarning(CON_CHANNEL_ERROR, "WARNING: Dual Wield ONLY weapon: %s was added to the unlockable items.\n",
                         name);
        // Without a base there is nowhere to move the price. The -1 still keeps the item out of
        // the lists that ask for cost >= 0.
        info->cost = -1;
        return;
    }
    itemInfo *baseInfo = &s_unlockableItems.itemTable[baseIndex];
    // The link is stored on both sides: the base knows its partner and the partner's price, and
    // the partner knows its base. The partner's own cost becomes -1, so menu lists show the base
    // alone.
    baseInfo->dualWieldIndex = info->itemIndex;
    baseInfo->dualWieldCost = info->cost;
    info->dualWieldBaseIndex = static_cast<int16_t>(baseIndex);
    info->cost = -1;
}

void AddSpecialtyCollection(const itemInfo *info)
{
    if (info->itemGroup != ITEMGROUP_SPECIALTY)
        return;
    UnlockableItemTable &table = s_unlockableItems;
    // Perk items past the limit stay in the item table but get no collection entry.
    if (table.numSpecialtyCollection >= MAX_SPECIALTY_COLLECTIONS) {
        Com_PrintError(CON_CHANNEL_UI, "Only %d perk collections supported cannot add %s\n",
                       MAX_SPECIALTY_COLLECTIONS, RowColumn(info, COL_NAME));
        return;
    }
    SpecialtyCollection &collection = table.specialtyCollection[table.numSpecialtyCollection++];
    collection.itemIndex = info->itemIndex;
    collection.perks = 0;
    char perks[1024];
    // Works on a copy because the loop cuts the text at each bar, and the string table's text must
    // stay whole.
    I_strlcpy(perks, RowColumn(info, COL_REF), sizeof(perks));
    for (char *name = perks; name;) {
        char *bar = std::strchr(name, '|');
        if (bar)
            *bar = 0;
        const int perk = BG_GetPerkIndexForName(name);
        // One bit per perk in a 64-bit set, so perk numbers must stay below 64. For the reference
        // "a|b" with perks 3 and 5 the set is 0x28. Unknown names add no bit.
        if (perk != PERK_NONE)
            collection.perks |= 1ull << perk;
        name = bar ? bar + 1 : nullptr;
    }
}

int ReadInt(const StringTable *table, int row, int column)
{
    return std::atoi(StringTable_GetColumnValueForRow(table, row, column));
}

void ReadItemColumns(itemInfo *info, const StringTable *table, int row, int itemNumber)
{
    info->statsRow = static_cast<int16_t>(row);
    // Looks for "null" anywhere in the reference, so "weapon_null" is marked and so would be a
    // longer name that contains the word.
    if (I_stristr(StringTable_GetColumnValueForRow(table, row, COL_REF), "null"))
        info->flags |= ITEMFLAG_NULL;
    info->itemIndex = static_cast<int16_t>(itemNumber);
    if (!I_stricmp(StringTable_GetColumnValueForRow(table, row, COL_TYPE), "passive"))
        info->flags |= ITEMFLAG_PASSIVE;
    info->itemGroup = BG_UnlockablesGetItemGroupFromName(StringTable_GetColumnValueForRow(table, row, COL_GROUP));
    // Two bits hold the count, so 0 to 3 survive and a 5 in the table would be stored as 1.
    info->flags |= static_cast<uint8_t>((ReadInt(table, row, COL_COUNT) & 3) << ITEMFLAG_COUNT_SHIFT);
    info->sortKey = static_cast<uint8_t>(ReadInt(table, row, COL_SORTKEY));
    info->unlockLevel = static_cast<int8_t>(ReadInt(table, row, COL_UNLOCKLEVEL));
    info->unlockPLevel = static_cast<int8_t>(ReadInt(table, row, COL_UNLOCKPLEVEL));
    info->allocationCost = static_cast<int8_t>(ReadInt(table, row, COL_ALLOCATION));
    info->loadoutSlot = BG_UnlockablesGetLoadoutSlotFromName(StringTable_GetColumnValueForRow(table, row, COL_SLOT));
    info->momentumCost = static_cast<int16_t>(ReadInt(table, row, COL_MOMENTUM));
    // Costs share a signed byte, which limits a price to 127. Negative means the item is not
    // offered by itself.
    info->cost = static_cast<int8_t>(ReadInt(table, row, COL_COST));
}

// ---- item lists ----

template <class Pred> int BuildList(Pred matches)
{
    // Fills the shared list with pointers into itemTable, so a built list follows a later reload
    // of those records. It also resets the usable count; callers that need that count run
    // CountUsable next.
    UnlockableItemTable &table = s_unlockableItems;
    table.numItemsInSlot = 0;
    table.numUsableItemsInSlot = 0;
    for (const itemInfo &info : table.itemTable) {
        if (IsValid(&info) && matches(info))
            table.itemsInSlot[table.numItemsInSlot++] = &info;
    }
    // Lower sort keys come first and equal keys fall back to item number: keys 2, 1, 1 on items 5,
    // 9, 7 give the order 7, 9, 5.
    std::stable_sort(table.itemsInSlot, table.itemsInSlot + table.numItemsInSlot,
                     [](const itemInfo *a, const itemInfo *b) {
                         return a->sortKey != b->sortKey ? a->sortKey < b->sortKey : a->itemIndex < b->itemIndex;
                     });
    return table.numItemsInSlot;
}

int CountUsable(int controller)
{
    UnlockableItemTable &table = s_unlockableItems;
    table.numUsableItemsInSlot = 0;
    for (int n = 0; n < table.numItemsInSlot; ++n) {
        const itemInfo *info = table.itemsInSlot[n];
        if (!IsValid(info))
            continue;
        // An item is usable when it is both unlocked and purchased. With everything purchased, the
        // lock is not looked at.
        if (BG_UnlockablesAllItemsPurchased() || (!BG_UnlockablesIsItemLocked(controller, info->itemIndex) &&
                                                  BG_UnlockablesIsItemPurchased(controller, info->itemIndex)))
            ++table.numUsableItemsInSlot;
    }
    // Returns the length of the whole list; the usable count is left in numUsableItemsInSlot.
    return table.numItemsInSlot;
}

// ---- default loadouts ----

void PlaceWeapon(int16_t *loadout, const itemInfo *info, uint32_t attachmentSet)
{
    // Overwrites what was there, so when two weapons name the same class and slot, the one with
    // the higher item number stays.
    loadout[info->loadoutSlot] = info->itemIndex;
    if (!attachmentSet)
        return;
    const bool primary = info->loadoutSlot == LOADOUTSLOT_PRIMARY;
    // Attachment slots are 1 to 3 for the primary and 11 to 12 for the secondary.
    const int first = primary ? 1 : 11;
    const int limit = primary ? 3 : 2;
    int placed = 0;
    // Goes by attachment type, so the lowest types win when more are set than fit, whatever order
    // the table listed them in.
    for (int type = 1; type < ATTACHMENT_TYPE_COUNT && placed < limit; ++type) {
        if (!(attachmentSet & (1u << type)))
            continue;
        // The loadout stores the position in this weapon's own list, not the type. An attachment
        // the weapon lacks is skipped without using up a slot.
        const int number = BG_UnlockablesGetAttachmentNumber(info, type);
        if (number < 0) {
            Com_PrintWarning(CON_CHANNEL_ERROR, "Default class attachment %s is not an attachment of %s\n",
                             BG_GetAttachmentName(type), RowColumn(info, COL_NAME));
            continue;
        }
        loadout[first + placed++] = static_cast<int16_t>(number);
    }
}

bool PlaceInFirstEmpty(int16_t *loadout, const int *slots, int count, const itemInfo *info, int c)
{
    for (int i = 0; i < count; ++i) {
        // Negative entries in the slot array stand for "no such slot", and -1 in the loadout means
        // empty.
        if (slots[i] >= 0 && slots[i] < LOADOUTSLOT_COUNT && loadout[slots[i]] == -1) {
            loadout[slots[i]] = info->itemIndex;
            return true;
        }
    }
    Com_PrintWarning(CON_CHANNEL_ERROR, "Default Class %s has no room for %s\n", s_classNames[c],
                     RowColumn(info, COL_NAME));
    return false;
}

void PlaceGrenadeCounts(int16_t *loadout, int grenadeSlot, int count)
{
    // The four slots after the grenade are its count and three status flags. For the primary
    // grenade at slot 27 a count of 2 writes 2 to slot 28 and 1, 1, 0 to slots 29 to 31.
    loadout[grenadeSlot + 1] = static_cast<int16_t>(count);
    for (int k = 1; k <= 3; ++k)
        loadout[grenadeSlot + 1 + k] = static_cast<int16_t>(k - 1 < count ? 1 : 0);
}

void PlaceDefaultItem(int c, const itemInfo *info, const UnlockableDefaultClassScratch &scratch)
{
    int16_t *loadout = s_unlockableItems.defaultLoadouts[c];
    const int slot = info->loadoutSlot;
    if (slot == LOADOUTSLOT_PRIMARY || slot == LOADOUTSLOT_SECONDARY) {
        PlaceWeapon(loadout, info, scratch.attachments[c]);
    } else if (info->itemGroup == ITEMGROUP_SPECIALTY) {
        // A perk has two places, its own slot and the one three further on: specialty1 at 21
        // overflows into specialty4 at 24. From the upper three slots there is no second place.
        const int slots[] = {slot, slot + 3 <= LOADOUTSLOT_LAST_SPECIALTY ? slot + 3 : -1};
        PlaceInFirstEmpty(loadout, slots, 2, info, c);
    } else if (info->itemGroup == ITEMGROUP_BONUSCARD) {
        const int slots[] = {37, 38, 39};
        PlaceInFirstEmpty(loadout, slots, 3, info, c);
    } else if (info->itemGroup == ITEMGROUP_KILLSTREAK) {
        const int slots[] = {40, 41, 42, 43};
        PlaceInFirstEmpty(loadout, slots, 4, info, c);
    } else if (slot >= 0) {
        // Unlike weapons, other equipment keeps the first item placed, and a later one is reported
        // and dropped.
        if (loadout[slot] != -1) {
            Com_PrintWarning(CON_CHANNEL_ERROR, "Default Class %s already has equipment in slot %s has no room for %s",
                             s_classNames[c], s_loadoutNames[slot], RowColumn(info, COL_NAME));
            return;
        }
        loadout[slot] = info->itemIndex;
        if (slot == LOADOUTSLOT_PRIMARYGRENADE || slot == LOADOUTSLOT_SPECIALGRENADE)
            PlaceGrenadeCounts(loadout, slot, scratch.count[c]);
    }
}

void BuildDefaultLoadouts(const UnlockableDefaultClassScratch *scratch)
{
    UnlockableItemTable &table = s_unlockableItems;
    // -1 must be in place before items are added, because the placing code takes it as the mark of
    // a free slot. Zero would look like item 0.
    for (auto &loadout : table.defaultLoadouts)
        std::fill(std::begin(loadout), std::end(loadout), static_cast<int16_t>(-1));
    // Items go in by rising number, which decides who gets the first free perk, card or killstreak
    // slot.
    for (int item = 0; item < UNLOCKABLE_ITEM_COUNT; ++item) {
        const itemInfo *info = &table.itemTable[item];
        if (!IsValid(info))
            continue;
        for (int c = 0; c < TOTAL_CLASS_COUNT; ++c) {
            if (info->defaultClassMask & (1u << c))
                PlaceDefaultItem(c, info, scratch[item]);
        }
    }
}

void BuildDefaultSlotItems()
{
    // Looked up by name, so the items must already be loaded. A missing item gives -1 here.
    const int16_t nullWeapon = static_cast<int16_t>(BG_UnlockablesGetItemIndexFromName("weapon_null"));
    const int16_t nullKillstreak = static_cast<int16_t>(BG_UnlockablesGetItemIndexFromName("killstreak_null"));
    for (int slot = 0; slot < LOADOUTSLOT_COUNT; ++slot) {
        int16_t value = nullWeapon;
        // Perk slots fall back to 0, slots from LOADOUTSLOT_FIRST_GLOBAL up to the null
        // killstreak, and the rest to the null weapon. The perk test comes first, so it wins if
        // the ranges ever meet.
        if (slot >= LOADOUTSLOT_FIRST_SPECIALTY && slot <= LOADOUTSLOT_LAST_SPECIALTY)
            value = 0;
        else if (slot >= LOADOUTSLOT_FIRST_GLOBAL)
            value = nullKillstreak;
        s_unlockableItems.defaultSlotItems[slot] = value;
    }
}

void HashBonusCards()
{
    for (int card = 0; card < BONUSCARD_COUNT; ++card) {
        s_unlockableItems.bonusCardHashes[card] = HashName(s_bonusCardNames[card]);
        // Compares with the earlier cards only, so each pair is checked once. A collision is
        // reported but both hashes stay.
        for (int other = 0; other < card; ++other) {
            if (s_unlockableItems.bonusCardHashes[other] == s_unlockableItems.bonusCardHashes[card])
                Com_PrintError(CON_CHANNEL_ERROR, "Hash collision between %s and %s.\n", s_bonusCardNames[other],
                               s_bonusCardNames[card]);
        }
    }
}

} // namespace

const StringTable *BG_UnlockablesFindTable(const char *name)
{
    if (Dvar_GetBool(useFastFile) && !DB_XAssetExists(ASSET_TYPE_STRINGTABLE, name))
        return nullptr;
    const StringTable *table = nullptr;
    StringTable_GetAsset(name, &table);
    return table;
}

// ---- vocabularies ----

const itemInfo *BG_UnlockablesGetItemInfo(int itemIndex)
{
    // A number out of range is printed as an error, while an unused record in range returns null
    // without a message.
    if (itemIndex < 0 || itemIndex >= UNLOCKABLE_ITEM_COUNT) {
        Com_PrintError(CON_CHANNEL_UI, "Invalid unlockable item %d returning NULL\n", itemIndex);
        return nullptr;
    }
    return ValidItem(itemIndex);
}

bool BG_UnlockablesIsItemAvailable(int itemIndex)
{
    const itemInfo *info = ValidItem(itemIndex);
    // Placeholder items such as "weapon_null" are valid records but do not count as available.
    return info && !(info->flags & ITEMFLAG_NULL);
}

const char *BG_UnlockablesGetLoadoutSlotName(int slot)
{
    return slot >= 0 && slot < LOADOUTSLOT_COUNT ? s_loadoutNames[slot] : nullptr;
}

int BG_UnlockablesGetLoadoutSlotFromName(const char *name)
{
    return FindName(s_loadoutNames, LOADOUTSLOT_COUNT, name);
}

int BG_UnlockablesGetItemGroupFromName(const char *name)
{
    return FindName(s_itemGroupNames, ITEMGROUP_COUNT, name);
}

const char *BG_UnlockablesGetItemGroupName(int group)
{
    return group >= 0 && group < ITEMGROUP_COUNT ? s_itemGroupNames[group] : nullptr;
}

int BG_UnlockablesGetBonusCardForRefHash(uint32_t hash)
{
    // Does not stop at the first match, so if two cards shared a hash, the higher card number
    // would be returned.
    int found = BONUSCARD_INVALID;
    for (int card = 0; card < BONUSCARD_COUNT; ++card) {
        if (s_unlockableItems.bonusCardHashes[card] == hash)
            found = card;
    }
    return found;
}

uint32_t BG_UnlockablesGetBonusCardHash(int card)
{
    return card >= 0 && card < BONUSCARD_COUNT ? s_unlockableItems.bonusCardHashes[card] : 0;
}

// ---- per-item accessors ----

int BG_UnlockablesGetItemGroup(int item)
{
    const itemInfo *info = ValidItem(item);
    return info ? info->itemGroup : -1;
}

const char *BG_UnlockablesGetItemGroupNameForItem(int item)
{
    const itemInfo *info = ValidItem(item);
    return info ? BG_UnlockablesGetItemGroupName(info->itemGroup) : nullptr;
}

int BG_UnlockablesGetItemLoadoutSlot(int item)
{
    const itemInfo *info = ValidItem(item);
    return info ? info->loadoutSlot : -1;
}

int BG_UnlockablesGetItemCount(int item)
{
    const itemInfo *info = ValidItem(item);
    // -1 means there is no such item, which keeps it apart from an item whose count is 0.
    return info ? (info->flags & ITEMFLAG_COUNT_MASK) >> ITEMFLAG_COUNT_SHIFT : -1;
}

int BG_UnlockablesGetItemUnlockLevel(int item)
{
    const itemInfo *info = ValidItem(item);
    return info ? info->unlockLevel : 0;
}

int BG_UnlockablesGetItemUnlockPLevel(int item)
{
    const itemInfo *info = ValidItem(item);
    return info ? info->unlockPLevel : 0;
}

int BG_UnlockablesGetItemMomentumCost(int item)
{
    const itemInfo *info = ValidItem(item);
    return info ? info->momentumCost : 0;
}

int BG_UnlockablesGetItemAllocationCost(int item)
{
    const itemInfo *info = ValidItem(item);
    return info ? info->allocationCost : 0;
}

int BG_UnlockablesGetItemRawCost(int item)
{
    const itemInfo *info = ValidItem(item);
    // The stored price, whatever has been purchased. It can be -1 for an item that is not sold by
    // itself.
    return info ? info->cost : 0;
}

int BG_UnlockablesGetItemCost(int item)
{
    const itemInfo *info = ValidItem(item);
    // Reports 0 while everything counts as purchased, even for an item stored with -1. Code that
    // needs to see the -1 must use the raw cost.
    return info && !BG_UnlockablesAllItemsPurchased() ? info->cost : 0;
}

int BG_UnlockablesGetItemDualWieldCost(int item)
{
    const itemInfo *info = ValidItem(item);
    // On a base weapon this is the price taken over from its "_DW" item, and -1 when it has none.
    return info && !BG_UnlockablesAllItemsPurchased() ? info->dualWieldCost : 0;
}

int BG_UnlockablesGetItemDualWieldIndex(int item)
{
    const itemInfo *info = ValidItem(item);
    return info ? info->dualWieldIndex : -1;
}

int BG_UnlockablesGetItemDualWieldBaseIndex(int item)
{
    const itemInfo *info = ValidItem(item);
    return info ? info->dualWieldBaseIndex : -1;
}

bool BG_UnlockablesItemHasDualWield(int item)
{
    return BG_UnlockablesGetItemDualWieldIndex(item) != -1;
}

bool BG_UnlockablesItemIsDualWield(int item)
{
    return BG_UnlockablesGetItemDualWieldBaseIndex(item) != -1;
}

uint32_t BG_UnlockablesGetItemRefHash(int item)
{
    const itemInfo *info = ValidItem(item);
    return info ? info->refHash : 0;
}

int BG_UnlockablesGetNumItemAttachments(int item)
{
    const itemInfo *info = ValidItem(item);
    // Includes the reserved entry 0, so valid attachment numbers run from 1 to this value minus 1.
    return info ? info->numAttachments[ATTACHMENT_POINT_NONE] : 0;
}

int BG_UnlockablesGetNumItemAttachmentsWithAttachPoint(int item, int point)
{
    const itemInfo *info = ValidItem(item);
    // Each point's counter also started at 1, so two attachments on a point give 3. Point 0 gives
    // the total.
    return info && point >= 0 && point < UNLOCKABLE_ATTACH_POINTS ? info->numAttachments[point] : 0;
}

bool BG_UnlockablesIsWeaponItem(int item)
{
    const itemInfo *info = ValidItem(item);
    return info && !(info->flags & ITEMFLAG_NULL) &&
           (info->loadoutSlot == LOADOUTSLOT_PRIMARY || info->loadoutSlot == LOADOUTSLOT_SECONDARY);
}

const char *BG_UnlockablesGetItemColumn(int item, int column)
{
    const itemInfo *info = ValidItem(item);
    // The text belongs to the string table and must not be changed or freed by the caller.
    return info ? RowColumn(info, column) : nullptr;
}

const char *BG_UnlockablesGetItemName(int item)
{
    return BG_UnlockablesGetItemColumn(item, COL_NAME);
}

const char *BG_UnlockablesGetItemRef(int item)
{
    return BG_UnlockablesGetItemColumn(item, COL_REF);
}

const char *BG_UnlockablesGetItemImage(int item)
{
    return BG_UnlockablesGetItemColumn(item, COL_IMAGE);
}

const char *BG_UnlockablesGetItemDesc(int item)
{
    return BG_UnlockablesGetItemColumn(item, COL_DESC);
}

// ---- attachments of an item ----

int BG_UnlockablesGetItemAttachment(int item, int n)
{
    const itemInfo *info = ValidItem(item);
    // Number 0 is the "no attachment" entry, so it returns 0 without the warning that a number
    // past the end gets.
    if (!info || n <= 0)
        return 0;
    if (n >= info->numAttachments[ATTACHMENT_POINT_NONE]) {
        Com_PrintWarning(CON_CHANNEL_PLAYERWEAP, "Item %s does not have attachment number %d it only has %d attachments\n",
                         RowColumn(info, COL_NAME), n, info->numAttachments[ATTACHMENT_POINT_NONE]);
        return 0;
    }
    return info->attachments[n];
}

const char *BG_UnlockablesGetItemAttachmentName(int item, int n)
{
    return BG_GetAttachmentName(BG_UnlockablesGetItemAttachment(item, n));
}

int BG_UnlockablesGetAttachmentNumber(const itemInfo *info, int attachmentType)
{
    if (!info || attachmentType == -1)
        return -1;
    // Turns a type into its position in this item's list, the reverse of
    // BG_UnlockablesGetItemAttachment. -1 means the item does not take that type.
    for (int n = 0; n < info->numAttachments[ATTACHMENT_POINT_NONE]; ++n) {
        if (info->attachments[n] == attachmentType)
            return n;
    }
    return -1;
}

int BG_UnlockablesGetItemAttachmentNumber(int item, int attachmentType)
{
    const itemInfo *info = ValidItem(item);
    if (!info || attachmentType == ATTACHMENT_NONE)
        return -1;
    return BG_UnlockablesGetAttachmentNumber(info, attachmentType);
}

int BG_UnlockablesGetAttachmentNumberOnPoint(int item, int k, int point)
{
    const itemInfo *info = ValidItem(item);
    if (!info || k == 0)
        return 0;
    const int total = info->numAttachments[ATTACHMENT_POINT_NONE];
    // Without a point, k already is the attachment number and needs only a range check.
    if (point == ATTACHMENT_POINT_NONE)
        return k > 0 && k < total ? k : 0;
    int seen = 0;
    for (int n = 1; n < total; ++n) {
        // k counts from 1 among the attachments on this point. If entries 1, 2 and 3 sit on points
        // A, B and A, then k = 2 on A returns 3. 0 means there is no such entry.
        if (BG_GetAttachmentPoint(info->attachments[n]) == point && ++seen == k)
            return n;
    }
    return 0;
}

int BG_UnlockablesGetAttachmentRankOnPoint(int item, int attachmentType, int point)
{
    const itemInfo *info = ValidItem(item);
    if (!info || attachmentType == ATTACHMENT_NONE)
        return 0;
    int rank = 0;
    for (int n = 0; n < info->numAttachments[ATTACHMENT_POINT_NONE]; ++n) {
        // Counts before testing the type, so the attachment itself is included and the first on
        // its point has rank 1. This is the counterpart of
        // BG_UnlockablesGetAttachmentNumberOnPoint.
        if (BG_GetAttachmentPoint(info->attachments[n]) == point)
            ++rank;
        if (info->attachments[n] == attachmentType)
            return rank;
    }
    return 0;
}

int BG_UnlockablesCountAttachmentsOnPoint(int item, int point)
{
    const itemInfo *info = ValidItem(item);
    int count = 0;
    for (int n = 0; info && n < info->numAttachments[ATTACHMENT_POINT_NONE]; ++n) {
        if (BG_GetAttachmentPoint(info->attachments[n]) == point)
            ++count;
    }
    return count;
}

int BG_UnlockablesGetAttachmentOnPoint(int item, int point, int k)
{
    const itemInfo *info = ValidItem(item);
    int seen = 0;
    for (int n = 0; info && n < info->numAttachments[ATTACHMENT_POINT_NONE]; ++n) {
        // Here k counts from 0 and the result is an attachment type, unlike
        // BG_UnlockablesGetAttachmentNumberOnPoint, which counts from 1 and returns a list
        // position.
        if (BG_GetAttachmentPoint(info->attachments[n]) == point && seen++ == k)
            return info->attachments[n];
    }
    return 0;
}

// ---- lookups ----

int BG_UnlockablesGetItemIndexFromName(const char *name)
{
    if (!name || !*name)
        return -1;
    const uint32_t hash = HashName(name);
    const itemInfo *cached = ValidItem(s_lastNameLookup);
    // Repeated lookups of one name skip the search. The hash and the text are both compared again,
    // because the record may have been reloaded since.
    if (cached && cached->nameHash == hash && !I_stricmp(RowColumn(cached, COL_NAME), name))
        return s_lastNameLookup;
    for (int item = 0; item <= s_unlockableItems.maxItem && item < UNLOCKABLE_ITEM_COUNT; ++item) {
        const itemInfo *info = ValidItem(item);
        // The hash rules out most records cheaply; the text comparison then settles hash
        // collisions.
        if (info && info->nameHash == hash && !I_stricmp(RowColumn(info, COL_NAME), name)) {
            s_lastNameLookup = item;
            return item;
        }
    }
    return -1;
}

int BG_UnlockablesGetItemIndexFromRef(const char *ref)
{
    if (!ref || !*ref)
        return -1;
    const uint32_t hash = HashName(ref);
    for (int item = 0; item <= s_unlockableItems.maxItem && item < UNLOCKABLE_ITEM_COUNT; ++item) {
        const itemInfo *info = ValidItem(item);
        if (info && info->refHash == hash && !I_stricmp(RowColumn(info, COL_REF), ref))
            return item;
    }
    return -1;
}

int BG_UnlockablesGetItemIndexFromRefHash(uint32_t hash)
{
    for (int item = 0; item < UNLOCKABLE_ITEM_COUNT; ++item) {
        const itemInfo *info = ValidItem(item);
        // With only a hash there is no text to compare, so the lowest item number with that hash
        // is returned.
        if (info && info->refHash == hash)
            return item;
    }
    return -1;
}

int BG_UnlockablesGetItemIndexForWeapon(Weapon weapon, bool weaponItemsOnly)
{
    // Weapon index 0 is treated as no weapon.
    if (BG_GetWeaponIndex(weapon) == 0)
        return -1;
    const WeaponVariantDef *variant = BG_GetWeaponVariantDef(weapon);
    const char *name = variant && variant->szInternalName ? variant->szInternalName : "";
    for (int item = 0; item <= s_unlockableItems.maxItem && item < UNLOCKABLE_ITEM_COUNT; ++item) {
        const itemInfo *info = ValidItem(item);
        if (!info || (weaponItemsOnly && !BG_UnlockablesIsWeaponItem(item)))
            continue;
        const char *ref = RowColumn(info, COL_REF);
        const int length = static_cast<int>(std::strlen(ref));
        // Compares only as many characters as the reference has, so reference "an94" matches the
        // weapon "an94_mp". The first match by item number wins, so a reference that begins
        // another one must have the higher number. The length test matters because an empty
        // reference would match any weapon.
        if (length && !I_strnicmp(ref, name, length))
            return item;
    }
    return -1;
}

// ---- item lists ----

int BG_UnlockablesBuildItemListForGroup(int group)
{
    // cost >= 0 leaves out dual-wield partners, whose price was moved to their base.
    return BuildList([group](const itemInfo &info) { return info.itemGroup == group && info.cost >= 0; });
}

int BG_UnlockablesBuildItemListForGroupForWeaponTable(int group)
{
    // Without the cost test, so dual-wield partners are listed too.
    return BuildList([group](const itemInfo &info) { return info.itemGroup == group; });
}

int BG_UnlockablesBuildItemListForSlotName(const char *slotName, int controller)
{
    const int slot = BG_UnlockablesGetLoadoutSlotFromName(slotName);
    // An unknown slot name gives -1, which items without a slot also carry; the slot >= 0 test
    // makes the list empty instead of collecting those.
    BuildList([slot](const itemInfo &info) { return slot >= 0 && info.loadoutSlot == slot && info.cost >= 0; });
    return CountUsable(controller);
}

int BG_UnlockablesBuildItemListForGroupName(const char *groupName, int controller)
{
    const int group = BG_UnlockablesGetItemGroupFromName(groupName);
    BuildList([group](const itemInfo &info) { return group >= 0 && info.itemGroup == group && info.cost >= 0; });
    return CountUsable(controller);
}

int BG_UnlockablesBuildItemListForSlotNameAndGroup(const char *slotName, const char *groupName, int controller)
{
    const int slot = BG_UnlockablesGetLoadoutSlotFromName(slotName);
    const int group = BG_UnlockablesGetItemGroupFromName(groupName);
    BuildList([slot, group](const itemInfo &info) {
        return slot >= 0 && group >= 0 && info.loadoutSlot == slot && info.itemGroup == group && info.cost >= 0;
    });
    return CountUsable(controller);
}

int BG_UnlockablesGetListItemForWeaponTable(int n)
{
    const UnlockableItemTable &table = s_unlockableItems;
    if (n < 0 || n >= table.numItemsInSlot || !table.itemsInSlot[n])
        return -1;
    const itemInfo *info = table.itemsInSlot[n];
    if (Com_SessionMode_IsZombiesGame() && !IsValid(info))
        return -1;
    const char *version = RowColumn(info, COL_DEMOVERSION);
    // An empty cell or -1 means the item is not tied to a demo version. -2 tells the caller that
    // the entry exists but is too new for the demo being played, while -1 means no entry.
    if (*version && std::atoi(version) != -1 && !Demo_IsVersionAtLeast(std::atoi(version)))
        return -2;
    return info->itemIndex;
}

int BG_UnlockablesGetItemsForSlot(int slot, uint8_t *buffer, int bufferSize)
{
    int count = 0;
    // Starts at 1, so item 0 is not returned. Numbers are written as single bytes, and the walk
    // stops quietly when the buffer is full.
    for (int item = 1; item < UNLOCKABLE_ITEM_COUNT && count < bufferSize; ++item) {
        const itemInfo *info = ValidItem(item);
        if (info && info->loadoutSlot == slot)
            buffer[count++] = static_cast<uint8_t>(item);
    }
    return count;
}

void BG_UnlockablesForEachItemInGroup(const char *groupName, void *context, UnlockableItemCallback callback)
{
    const int group = BG_UnlockablesGetItemGroupFromName(groupName);
    int position = 0;
    for (int item = 1; group >= 0 && item < UNLOCKABLE_ITEM_COUNT; ++item) {
        const itemInfo *info = ValidItem(item);
        if (info && info->itemGroup == group && info->cost >= 0)
            callback(++position, item, context);
    }
}

// ---- perk collections ----

int BG_UnlockablesGetSpecialtyCollectionCount()
{
    return s_unlockableItems.numSpecialtyCollection;
}

static const itemInfo *CollectionItem(int c)
{
    // The collection functions expect an index below BG_UnlockablesGetSpecialtyCollectionCount().
    ASSERT(c >= 0 && c < s_unlockableItems.numSpecialtyCollection);
    return &s_unlockableItems.itemTable[s_unlockableItems.specialtyCollection[c].itemIndex];
}

int BG_UnlockablesGetSpecialtyCollectionLoadoutSlot(int c)
{
    return CollectionItem(c)->loadoutSlot;
}

const char *BG_UnlockablesGetSpecialtyCollectionName(int c)
{
    return RowColumn(CollectionItem(c), COL_NAME);
}

const char *BG_UnlockablesGetSpecialtyCollectionImage(int c)
{
    return RowColumn(CollectionItem(c), COL_IMAGE);
}

bool BG_UnlockablesSpecialtyCollectionMatchesPerks(int c, uint64_t perkSet)
{
    const uint64_t perks = s_unlockableItems.specialtyCollection[c].perks;
    // The set must hold the whole collection: perks 0x28 match 0x2C but not 0x08. A collection
    // with no known perk, or with a negative allocation cost, does not match.
    return CollectionItem(c)->allocationCost >= 0 && perks && (perks & perkSet) == perks;
}

// ---- loading ----

bool BG_UnlockablesLoadItem(itemInfo *record, int itemNumber, UnlockableDefaultClassScratch *scratch)
{
    // Returns true when the table has a row for this number, even a blank one, and false when
    // nothing was read. The caller counts rows by it.
    if (!Dvar_GetBool(useFastFile))
        return false;
    // A record is filled once per load. BG_UnlockablesLoadTables clears the table first, otherwise
    // a reload would stop here for each item already present.
    if (IsValid(record)) {
        Com_PrintError(CON_CHANNEL_ERROR, "Item number %d already contains an item %s\n", itemNumber,
                       RowColumn(record, COL_NAME));
        return false;
    }
    const StringTable *table = StatsTable();
    if (!table)
        return false;
    char number[16];
    std::snprintf(number, sizeof(number), "%d", itemNumber);
    const int row = StringTable_FindRowForValue(table, COL_NUMBER, number);
    if (row < 0)
        return false;
    std::memset(record, 0, sizeof(*record));
    const char *name = StringTable_GetColumnValueForRow(table, row, COL_NAME);
    const char *ref = StringTable_GetColumnValueForRow(table, row, COL_REF);
    // A row without a name or reference leaves the record zeroed and not valid, so lookups skip it
    // although the row is counted.
    if (!*name || !*ref)
        return true;
    // Must come before the parsers: the default classes need the slot and count read here, and
    // RowColumn needs statsRow.
    ReadItemColumns(record, table, row, itemNumber);
    ParseItemAttachments(record, StringTable_GetColumnValueForRow(table, row, COL_ATTACHMENTS));
    ParseDefaultClasses(record, StringTable_GetColumnValueForRow(table, row, COL_DEFAULTCLASSES), scratch);
    record->flags |= ITEMFLAG_VALID;
    record->nameHash = HashName(name);
    record->refHash = HashName(ref);
    LinkDualWield(record);
    AddSpecialtyCollection(record);
    return true;
}

void BG_UnlockablesLoadTables()
{
    std::memset(&s_unlockableItems, 0, sizeof(s_unlockableItems));
    s_lastNameLookup = -1;
    const int scratchSize = static_cast<int>(sizeof(UnlockableDefaultClassScratch)) * UNLOCKABLE_ITEM_COUNT;
    LargeLocal scratchBuffer(scratchSize);
    auto *scratch = static_cast<UnlockableDefaultClassScratch *>(scratchBuffer.GetBuf());
    // The parser writes only the classes it finds, so the rest has to read as count 0 and no
    // attachments.
    std::memset(scratch, 0, scratchSize);
    for (int item = 0; item < UNLOCKABLE_ITEM_COUNT; ++item) {
        if (BG_UnlockablesLoadItem(&s_unlockableItems.itemTable[item], item, &scratch[item])) {
            ++s_unlockableItems.rowCount;
            // Updated after each row, so name lookups made while the next item loads already reach
            // this one.
            s_unlockableItems.maxItem = item;
        }
    }
    // The scratch data lives only in this function, so the loadouts are built here, once the whole
    // item table is in place.
    BuildDefaultLoadouts(scratch);
    BuildDefaultSlotItems();
    BG_UnlockablesLoadClanTagFeatures();
    BG_UnlockablesLoadGunLevels();
    HashBonusCards();
    BG_UnlockablesLoadUnlockMapping("mp/unlockmapping.csv");
}

void BG_UnlockablesInit()
{
    BG_UnlockablesRegisterCommandsAndDvars();
    // Comes before the items, whose attachment and default class columns are looked up by
    // attachment name.
    BG_LoadAttachmentTable();
    // A menu's list survives the reload: its entries point into the table, which stays in place.
    const itemInfo *savedList[UNLOCKABLE_ITEM_COUNT];
    std::memcpy(savedList, s_unlockableItems.itemsInSlot, sizeof(savedList));
    const int savedCount = s_unlockableItems.numItemsInSlot;
    const int savedUsable = s_unlockableItems.numUsableItemsInSlot;
    // Clears the whole store, including the list saved above. The restored list and counts are
    // those of the last build, so they do not reflect changed sort keys or purchases until a list
    // is built again.
    BG_UnlockablesLoadTables();
    std::memcpy(s_unlockableItems.itemsInSlot, savedList, sizeof(savedList));
    s_unlockableItems.numItemsInSlot = savedCount;
    s_unlockableItems.numUsableItemsInSlot = savedUsable;
}

// ---- default classes ----

const char *BG_UnlockablesGetClassName(int classIndex)
{
    return classIndex >= 0 && classIndex < TOTAL_CLASS_COUNT ? s_classNames[classIndex] : "";
}

int BG_UnlockablesGetClassFromName(const char *name)
{
    return FindName(s_classNames, TOTAL_CLASS_COUNT, name);
}

int BG_UnlockablesGetDefaultLoadoutItem(int classIndex, int slot)
{
    // -1 stands for a bad class or slot as well as for a slot the default class leaves empty.
    if (classIndex < 0 || classIndex >= TOTAL_CLASS_COUNT || slot < 0 || slot >= LOADOUTSLOT_COUNT)
        return -1;
    return s_unlockableItems.defaultLoadouts[classIndex][slot];
}

int BG_UnlockablesGetDefaultSlotItem(int slot)
{
    return slot >= 0 && slot < LOADOUTSLOT_COUNT ? s_unlockableItems.defaultSlotItems[slot] : 0;
}

int BG_UnlockablesGetNullWeaponItem()
{
    // BuildDefaultSlotItems puts the number of "weapon_null" in the primary slot, so this avoids a
    // search by name.
    return BG_UnlockablesGetDefaultSlotItem(LOADOUTSLOT_PRIMARY);
}

int BG_UnlockablesGetDefaultClassSlot(const char *className, const char *slotName)
{
    const int c = BG_UnlockablesGetClassFromName(className);
    const int slot = BG_UnlockablesGetLoadoutSlotFromName(slotName);
    if (c < 0 || slot < 0)
        return 0;
    const int value = s_unlockableItems.defaultLoadouts[c][slot];
    // A slot the class leaves empty falls back to that slot's own default, so -1 appears only if
    // the null item was not found. An unknown class or slot name gives 0.
    return value != -1 ? value : s_unlockableItems.defaultSlotItems[slot];
}

const char *BG_UnlockablesGetDefaultClassSlotRef(const char *className, const char *slotName)
{
    // Meant for slots that hold items. Attachment and grenade count slots hold plain numbers,
    // which would be taken as item numbers here.
    return BG_UnlockablesGetItemRef(BG_UnlockablesGetDefaultClassSlot(className, slotName));
}
