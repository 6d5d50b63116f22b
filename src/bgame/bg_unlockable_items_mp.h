#pragma once
// The unlockable item table: every item a player can unlock, buy and put into a class, read from
// the stats string table, with the lookups by number, name, reference and weapon, the item lists
// menus and the weapon table walk, the dual-wield links, the perk collections and the default
// loadouts built from the items' default-class lists.
#include <cstdint>

#include "bgame/bg_weapon_value.h"

enum : int {
    ITEMGROUP_FIRST = 0,
    ITEMGROUP_SPECIALTY = 14,
    ITEMGROUP_SPECIALGRENADE = 15,
    ITEMGROUP_BONUSCARD = 18,
    ITEMGROUP_KILLSTREAK = 19,
    ITEMGROUP_COUNT = 20,
    ITEMGROUP_INVALID = -1,
};

enum : int {
    LOADOUTSLOT_INVALID = -1,
    LOADOUTSLOT_FIRST = 0,
    LOADOUTSLOT_PRIMARY = 0,
    LOADOUTSLOT_SECONDARY = 10,
    LOADOUTSLOT_FIRST_SPECIALTY = 21,
    LOADOUTSLOT_LAST_SPECIALTY = 26,
    LOADOUTSLOT_PRIMARYGRENADE = 27,
    LOADOUTSLOT_PRIMARYGRENADECOUNT = 28,
    LOADOUTSLOT_SPECIALGRENADE = 32,
    LOADOUTSLOT_SPECIALGRENADECOUNT = 33,
    LOADOUTSLOT_FIRST_BONUSCARD = 37,
    LOADOUTSLOT_LAST_BONUSCARD = 39,
    LOADOUTSLOT_FIRST_GLOBAL = 40,
    LOADOUTSLOT_GLOBAL_ITEMS_END = 43,
    LOADOUTSLOT_COUNT = 44,
};

enum : int {
    BONUSCARD_INVALID = -1,
    BONUSCARD_COUNT = 8,
    UNLOCKABLE_ITEM_COUNT = 256,
    UNLOCKABLE_MAX_ATTACHMENTS = 30,
    UNLOCKABLE_ATTACH_POINTS = 6,
    MAX_SPECIALTY_COLLECTIONS = 32,
    TOTAL_CLASS_COUNT = 15,
    CUSTOM_CLASS_COUNT = 10,
    CORE_TABLE_STATS_MP = 0,
    CORE_TABLE_STATS_ZM = 15,
    MAX_GUN_LEVEL_ROWS = 512,
    CLAN_TAG_FEATURE_COUNT = 256,
};

enum : uint8_t {
    ITEMFLAG_NULL = 1 << 0,
    ITEMFLAG_PASSIVE = 1 << 1,
    ITEMFLAG_VALID = 1 << 2,
    ITEMFLAG_COUNT_SHIFT = 3,
    ITEMFLAG_COUNT_MASK = 3 << 3,
};

// One row of "mp/gunlevels.csv": the weapon XP at which a level is reached and the attachment it
// unlocks; value is handed on untouched to the game's level-up handling.
struct gunLevelRow {
    uint16_t xp;
    uint16_t value;
    uint8_t attachment;
    uint8_t level;
    uint8_t itemIndex;
};

struct itemInfo {
    int16_t itemIndex;
    int16_t dualWieldIndex;
    int16_t dualWieldBaseIndex;
    int16_t statsRow;
    int8_t unlockLevel;
    int8_t unlockPLevel;
    int8_t cost;
    uint8_t flags;
    int8_t dualWieldCost;
    int8_t allocationCost;
    uint8_t sortKey;
    int16_t momentumCost;
    int32_t loadoutSlot;
    int32_t itemGroup;
    const gunLevelRow *firstGunLevelRow;
    uint32_t nameHash;
    uint32_t refHash;
    uint32_t defaultClassMask;
    uint8_t numAttachments[UNLOCKABLE_ATTACH_POINTS];
    uint8_t attachments[UNLOCKABLE_MAX_ATTACHMENTS];
    int16_t gunLevelIndex[UNLOCKABLE_MAX_ATTACHMENTS];
};

// What one item's default-class list asks of each class, kept only while the table loads.
struct UnlockableDefaultClassScratch {
    uint32_t attachments[TOTAL_CLASS_COUNT];
    uint8_t count[TOTAL_CLASS_COUNT];
};

struct SpecialtyCollection {
    int32_t itemIndex;
    uint64_t perks;
};

struct UnlockableItemTable {
    int32_t maxItem;
    int32_t rowCount;
    itemInfo itemTable[UNLOCKABLE_ITEM_COUNT];
    int16_t defaultLoadouts[TOTAL_CLASS_COUNT][LOADOUTSLOT_COUNT];
    const itemInfo *itemsInSlot[UNLOCKABLE_ITEM_COUNT];
    int32_t numItemsInSlot;
    int32_t numUsableItemsInSlot;
    int16_t defaultSlotItems[LOADOUTSLOT_COUNT];
    SpecialtyCollection specialtyCollection[MAX_SPECIALTY_COLLECTIONS];
    int32_t numSpecialtyCollection;
    uint32_t bonusCardHashes[BONUSCARD_COUNT];
    gunLevelRow gunLevels[MAX_GUN_LEVEL_ROWS];
    int16_t gunLevelCount;
    int16_t clanTagFeatureRows[CLAN_TAG_FEATURE_COUNT];
    int32_t maxClanTagFeature;
};

extern UnlockableItemTable s_unlockableItems;

struct StringTable;
// A table the unlockables read: null while fast files are in use and no loaded zone holds it, so
// a missing table reads as empty instead of as the database's default asset.
const StringTable *BG_UnlockablesFindTable(const char *name);

// Vocabularies.
const itemInfo *BG_UnlockablesGetItemInfo(int itemIndex);
bool BG_UnlockablesIsItemAvailable(int itemIndex);
const char *BG_UnlockablesGetLoadoutSlotName(int slot);
int BG_UnlockablesGetLoadoutSlotFromName(const char *name);
int BG_UnlockablesGetItemGroupFromName(const char *name);
const char *BG_UnlockablesGetItemGroupName(int group);
int BG_UnlockablesGetBonusCardForRefHash(uint32_t hash);
uint32_t BG_UnlockablesGetBonusCardHash(int card);

// Per-item accessors; an invalid item gives the default the table of accessors names.
int BG_UnlockablesGetItemGroup(int item);
const char *BG_UnlockablesGetItemGroupNameForItem(int item);
int BG_UnlockablesGetItemLoadoutSlot(int item);
int BG_UnlockablesGetItemCount(int item);
int BG_UnlockablesGetItemUnlockLevel(int item);
int BG_UnlockablesGetItemUnlockPLevel(int item);
int BG_UnlockablesGetItemMomentumCost(int item);
int BG_UnlockablesGetItemAllocationCost(int item);
int BG_UnlockablesGetItemRawCost(int item);
int BG_UnlockablesGetItemCost(int item);
int BG_UnlockablesGetItemDualWieldCost(int item);
int BG_UnlockablesGetItemDualWieldIndex(int item);
int BG_UnlockablesGetItemDualWieldBaseIndex(int item);
bool BG_UnlockablesItemHasDualWield(int item);
bool BG_UnlockablesItemIsDualWield(int item);
uint32_t BG_UnlockablesGetItemRefHash(int item);
int BG_UnlockablesGetNumItemAttachments(int item);
int BG_UnlockablesGetNumItemAttachmentsWithAttachPoint(int item, int point);
bool BG_UnlockablesIsWeaponItem(int item);
const char *BG_UnlockablesGetItemColumn(int item, int column);
const char *BG_UnlockablesGetItemName(int item);
const char *BG_UnlockablesGetItemRef(int item);
const char *BG_UnlockablesGetItemImage(int item);
const char *BG_UnlockablesGetItemDesc(int item);

// Attachments of an item: an attachment number indexes the item's list, 0 being "none".
int BG_UnlockablesGetItemAttachment(int item, int n);
const char *BG_UnlockablesGetItemAttachmentName(int item, int n);
int BG_UnlockablesGetAttachmentNumber(const itemInfo *info, int attachmentType);
int BG_UnlockablesGetItemAttachmentNumber(int item, int attachmentType);
int BG_UnlockablesGetAttachmentNumberOnPoint(int item, int k, int point);
int BG_UnlockablesGetAttachmentRankOnPoint(int item, int attachmentType, int point);
int BG_UnlockablesCountAttachmentsOnPoint(int item, int point);
int BG_UnlockablesGetAttachmentOnPoint(int item, int point, int k);

// Lookups.
int BG_UnlockablesGetItemIndexFromName(const char *name);
int BG_UnlockablesGetItemIndexFromRef(const char *ref);
int BG_UnlockablesGetItemIndexFromRefHash(uint32_t hash);
// The first item whose reference starts the weapon's variant name; with weaponItemsOnly the first
// such primary or secondary weapon item.
int BG_UnlockablesGetItemIndexForWeapon(Weapon weapon, bool weaponItemsOnly = false);

// Item lists: each rebuilds the one list of the table and returns its length.
int BG_UnlockablesBuildItemListForGroup(int group);
int BG_UnlockablesBuildItemListForGroupForWeaponTable(int group);
int BG_UnlockablesBuildItemListForSlotName(const char *slotName, int controller);
int BG_UnlockablesBuildItemListForGroupName(const char *groupName, int controller);
int BG_UnlockablesBuildItemListForSlotNameAndGroup(const char *slotName, const char *groupName, int controller);
// -1 out of the list, -2 for an item the demo being played does not know.
int BG_UnlockablesGetListItemForWeaponTable(int n);
int BG_UnlockablesGetItemsForSlot(int slot, uint8_t *buffer, int bufferSize);
typedef void (*UnlockableItemCallback)(int position, int item, void *context);
void BG_UnlockablesForEachItemInGroup(const char *groupName, void *context, UnlockableItemCallback callback);

// Perk collections: the items of group "specialty".
int BG_UnlockablesGetSpecialtyCollectionCount();
int BG_UnlockablesGetSpecialtyCollectionLoadoutSlot(int c);
const char *BG_UnlockablesGetSpecialtyCollectionName(int c);
const char *BG_UnlockablesGetSpecialtyCollectionImage(int c);
bool BG_UnlockablesSpecialtyCollectionMatchesPerks(int c, uint64_t perkSet);

// Loading: one item from its stats-table row (true when a row exists), then the whole table.
bool BG_UnlockablesLoadItem(itemInfo *record, int itemNumber, UnlockableDefaultClassScratch *scratch);
void BG_UnlockablesLoadTables();
// The stats module's start-up: the attachment table, then the unlockable tables, keeping the
// current item list.
void BG_UnlockablesInit();

// Default classes: the class names, the loadouts and the default item of each slot.
const char *BG_UnlockablesGetClassName(int classIndex);
int BG_UnlockablesGetClassFromName(const char *name);
int BG_UnlockablesGetDefaultLoadoutItem(int classIndex, int slot);
int BG_UnlockablesGetDefaultSlotItem(int slot);
int BG_UnlockablesGetNullWeaponItem();
int BG_UnlockablesGetDefaultClassSlot(const char *className, const char *slotName);
const char *BG_UnlockablesGetDefaultClassSlotRef(const char *className, const char *slotName);
