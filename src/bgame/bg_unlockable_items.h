#pragma once
// Classes and progression: reading and writing loadout slots through a class root, default
// classes, bonus cards, the allocation a class uses and class sets; then the unlock-token pools of
// "mp/unlockmapping.csv", locks by rank, prestige and prestige tokens, purchases and new flags.
#include <cstdint>

#include "ddl/livestats_storage.h"

enum : int {
    MAX_CLASS_SETS = 10,
    UNLOCK_ENTRY_COUNT = 20,
    PRESTIGE_TOKEN_COUNT = 3,
    CLASS_SOURCE_STATS = 10,
};

// ---- class roots and slots ----
void BG_UnlockablesGetCACRoot(cacRoot *root, int controller, int classIndex);
int BG_UnlockablesGetLoadoutItem(const cacRoot *root, int classIndex, int slot);
void BG_UnlockablesSetLoadoutItem(const cacRoot *root, int classIndex, int slot, int value);
int BG_UnlockablesGetGlobalItemIndex(int slot, const cacRoot *root);
void BG_UnlockablesSetGlobalItemIndex(const cacRoot *root, int slot, int value);
void BG_UnlockablesSetLoadoutItemIfChanged(const cacRoot *root, int classIndex, int value, const char *slotName);
int BG_UnlockablesGetClassItemForSlotName(int controller, int classIndex, const char *slotName);
bool BG_UnlockablesIsItemEquipped(int controller, int classIndex, int item);
void BG_UnlockablesEquipItem(int item, int controller, int classIndex);
void BG_UnlockablesEquipDefaultClass(const cacRoot *root, int classIndex, int defaultClass, bool withGlobals);
int BG_UnlockablesGetUsedAllocation(const cacRoot *root, int classIndex);
// The reference text of what a slot holds: an item's reference, an attachment's short name, a
// weapon option's name or a perk's image; null when the slot holds nothing that has one.
const char *BG_UnlockablesGetClassSlotRef(const cacRoot *root, int classIndex, int slot);

// ---- bonus cards ----
int BG_UnlockablesGetBonusCardSet(int controller, int classIndex);
bool BG_UnlockablesIsBonusCardInSet(int set, const char *itemRef);
int BG_UnlockablesEquipBonusCard(int controller, int classIndex, const char *itemRef, bool equip);
void BG_UnlockablesBuildBonusCardUseList(uint8_t *statsBuffer, uint8_t *list, int size);
bool BG_UnlockablesIsBonusCardActive(int card, int classIndex, const uint8_t *list, int size);
bool BG_UnlockablesHasBonusCardOutside(int classIndex, const uint8_t *list, int size, int mask);

// ---- class sets ----
bool BG_UnlockablesGetClassSetsState(ddlState_t *state, int mode);
void BG_UnlockablesZeroClassSet(int setIndex, const ddlState_t *setsState, int controller);
void copyToClassSet(int setIndex, const ddlState_t *setsState, const cacRoot *root, int controller);
void BG_UnlockablesSetClassSetName(int setIndex, const ddlState_t *setsState, const char *text);

// ---- unlock tokens, locks, purchases, new flags ----
bool BG_UnlockablesAllItemsPurchased();
bool BG_UnlockablesAllItemsUnlocked();
void BG_UnlockablesLoadUnlockMapping(const char *tableName);
int BG_UnlockablesGetUnlockIndexForGroup(int group);
int BG_UnlockablesGetUnlockIndexFromName(const char *name);
const char *BG_UnlockablesGetUnlockLocString(int unlockIndex);
int BG_UnlockablesGetCurrentUnlocks(int controller, int unlockIndex);
void BG_UnlockablesSpendUnlocks(int controller, int unlockIndex, int amount);

bool BG_UnlockablesIsItemLockedForRankAndPrestige(int prestige, int rank, int item);
bool BG_UnlockablesIsItemLockedForStats(const uint8_t *statsBuffer, int item);
bool BG_UnlockablesIsItemLocked(int controller, int item);
bool BG_UnlockablesIsItemDualWieldLocked(int controller, int item);
bool BG_UnlockablesIsItemUnlockedByPrestigeToken(const uint8_t *statsBuffer, int item);

bool BG_UnlockablesIsItemPurchasedForStats(int item, const uint8_t *statsBuffer);
bool BG_UnlockablesIsItemPurchasedOrAllPurchased(const uint8_t *statsBuffer, int item);
bool BG_UnlockablesIsItemPurchased(int controller, int item);
bool BG_UnlockablesIsItemDualWieldPurchased(int controller, int item);
bool BG_UnlockablesSetItemPurchased(int item, int controller, bool purchased);
bool BG_UnlockablesClearItemPurchased(int controller, int item);
// True when the item was bought by this call.
bool BG_UnlockablesPurchaseItem(int controller, int item, int price);

bool BG_UnlockablesIsItemNew(int controller, int item);
bool BG_UnlockablesIsItemGroupNew(int controller, const char *groupName, const char *slotName);
void BG_UnlockablesClearItemNew(int controller, int item);
void BG_UnlockablesClearAllItemsNew(int controller);

bool BG_UnlockablesIsPrestigeTokenSpent(const uint8_t *statsBuffer, int prestige);
bool BG_UnlockablesSpendPrestigeToken(uint8_t *statsBuffer, int tokenType);
int BG_UnlockablesGetPrestigeTokenType(const uint8_t *statsBuffer, int prestige);
int BG_UnlockablesGetNumCustomClasses(const uint8_t *statsBuffer);
bool BG_UnlockablesIsItemUnlockedWithCreateAClass(int item);

// Registers the shared unlock table with memory tracking at start-up.
void BG_UnlockableItems_RegisterStaticBuffers();
