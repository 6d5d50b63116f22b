/*
 * Loads the gun level table and answers what a player's stats unlock: attachments by gun XP,
 * weapon options by challenge and prestige level, emblem icons and backings by challenge. Loading
 * reads the rows into s_unlockableItems, sorts them by item and level, then links each item to its
 * first row and its attachments to their rows. The queries walk those links and compare them with
 * values read from a stats buffer through DDL paths. The item table must be filled before the gun
 * levels, because rows are resolved to items by reference. Emblem queries also depend on links
 * registered beforehand through BG_UnlockablesSetEmblemChallengeLink.
 */
#include "bgame/bg_unlockable_gunlevels.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bgame/bg_unlockable_items.h"
#include "bgame/bg_weapon_attachments.h"
#include "client/cl_challenges.h"
#include "ddl/livestats_storage.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "universal/com_stringtable.h"

namespace {

const char *const GUN_LEVELS_TABLE = "mp/gunlevels.csv";
// Stats location read in place of the normal one when a caller sets useSecondLocation.
const int EMBLEM_STATS_LOCATION_BACKINGS = 4;

enum GunLevelColumn : int {
    GUNLEVEL_COL_LEVEL = 0,
    GUNLEVEL_COL_XP = 1,
    GUNLEVEL_COL_ITEM = 2,
    GUNLEVEL_COL_ATTACHMENT = 3,
    GUNLEVEL_COL_VALUE = 4,
};

// Icons and backings are numbered separately, so each has its own array indexed by that number.
// Static storage starts zeroed, which leaves present false until a link is set.
UnlockableEmblemLink s_emblemIconLinks[MAX_EMBLEM_CHALLENGE_LINKS];
UnlockableEmblemLink s_emblemBackingLinks[MAX_EMBLEM_CHALLENGE_LINKS];

// Resolves ItemStats, the item number and the member to a position in the stats layout. It reads
// no value: the caller combines the state with a buffer, and may do so only after a true result.
bool ItemStatPath(ddlState_t *state, int item, const char *member)
{
    char index[16];
    std::snprintf(index, sizeof(index), "%d", item);
    ddlState_t root;
    return LiveStats_GetStatsDDLState(&root) && DDL_MoveToPath(&root, state, 3, "ItemStats", index, member);
}

// Used both for an attachment name that is unknown altogether and for a known one that the weapon
// does not carry. The item name may be null, which %s must not be given.
void AttachmentNotOnWeapon(const char *attachment, int item)
{
    const char *name = BG_UnlockablesGetItemName(item);
    Com_PrintError(CON_CHANNEL_ERROR, "Gunlevels.csv : Could not find attachment %s on weapon %s\n", attachment,
                   name ? name : "");
}

// Columns 2, 0, 4, 1 and 3 of one table row; false for a row of no known item.
bool ReadGunLevelRow(const StringTable *table, int row, gunLevelRow *out)
{
    // The item decides whether the row counts at all. On false nothing has been written to *out,
    // and the loader reuses the same slot for the next row.
    const int item = BG_UnlockablesGetItemIndexFromRef(StringTable_GetColumnValueForRow(table, row, GUNLEVEL_COL_ITEM));
    if (item < 0)
        return false;
    out->itemIndex = static_cast<uint8_t>(item);
    out->level = static_cast<uint8_t>(std::atoi(StringTable_GetColumnValueForRow(table, row, GUNLEVEL_COL_LEVEL)));
    out->value = static_cast<uint16_t>(std::atoi(StringTable_GetColumnValueForRow(table, row, GUNLEVEL_COL_VALUE)));
    out->xp = static_cast<uint16_t>(std::atoi(StringTable_GetColumnValueForRow(table, row, GUNLEVEL_COL_XP)));
    const char *attachment = StringTable_GetColumnValueForRow(table, row, GUNLEVEL_COL_ATTACHMENT);
    // An empty cell is legal: the row then sets an XP level without unlocking an attachment.
    out->attachment = ATTACHMENT_NONE;
    if (*attachment) {
        const int type = BG_GetAttachmentIndexFromName(attachment);
        // An unknown attachment keeps the invalid type, so its row unlocks nothing.
        out->attachment = static_cast<uint8_t>(type >= 0 && type < ATTACHMENT_TYPE_COUNT ? type : ATTACHMENT_INVALID);
        // The row is still accepted after this message, so its XP continues to count for levels
        // and mastery.
        if (out->attachment == ATTACHMENT_INVALID)
            AttachmentNotOnWeapon(attachment, item);
    }
    return true;
}

// Needs the rows already sorted by item, because a change of item index is what marks the first
// row. For rows of items 3, 3 and 7, item 3 gets row 0 and item 7 gets row 2.
void LinkGunLevelRows()
{
    UnlockableItemTable &table = s_unlockableItems;
    int previousItem = -1;
    for (int k = 0; k < table.gunLevelCount; ++k) {
        const gunLevelRow &row = table.gunLevels[k];
        itemInfo *info = &table.itemTable[row.itemIndex];
        // Done before the filter below, so an item whose rows carry no attachment still has a
        // first row and takes part in level and mastery checks.
        if (row.itemIndex != previousItem)
            info->firstGunLevelRow = &row;
        previousItem = row.itemIndex;
        if (!(info->flags & ITEMFLAG_VALID) || !row.attachment || row.attachment == ATTACHMENT_INVALID || !row.xp)
            continue;
        // Translates the attachment type, shared by all weapons, to its position in this item's
        // own list, which is how gunLevelIndex is indexed.
        const int number = BG_UnlockablesGetAttachmentNumber(info, row.attachment);
        if (number < 0) {
            AttachmentNotOnWeapon(BG_GetAttachmentName(row.attachment), row.itemIndex);
            continue;
        }
        // If an item lists the same attachment twice, the later row wins, which after sorting is
        // the one with the higher level.
        info->gunLevelIndex[number] = static_cast<int16_t>(k);
    }
}

// Null for an index out of range, for an item without info and for an item without gun level rows,
// so callers need a single test.
const itemInfo *ItemWithRows(int item)
{
    const itemInfo *info = item >= 0 && item < UNLOCKABLE_ITEM_COUNT ? BG_UnlockablesGetItemInfo(item) : nullptr;
    return info && info->firstGunLevelRow ? info : nullptr;
}

// Tells whether the row still belongs to the item, as the end condition for walking its rows. The
// end of the table is tested first, since the row just past it must not be read.
bool RowsOf(const gunLevelRow *row, int item)
{
    const UnlockableItemTable &table = s_unlockableItems;
    return row < table.gunLevels + table.gunLevelCount && row->itemIndex == item;
}

// The value of a challenge's stat for the subject (an item, a group or an attachment type by the
// row's kind); false when the row names no stat or its path does not resolve.
bool ReadChallengeStat(const ChallengeEntry *row, int subject, const uint8_t *stats, uint32_t *value)
{
    const char *member = (row->flags & CHALLENGE_FLAG_STAT_VALUE) ? "statValue" : "challengeValue";
    // A row either names its stat itself or has the name derived from the subject, so one
    // challenge row can serve several items or groups.
    const char *stat = (row->flags & CHALLENGE_FLAG_OWN_STAT_NAME) ? CL_GetChallengeRowData(row, MILESTONE_COLUMN_STATNAME)
                                                                   : CL_GetChallengeStatName(row, subject);
    if (!stat || !*stat) {
        Com_PrintError(CON_CHANNEL_DDL, "Challenge Index %d has an invalid statname\n", row->id);
        return false;
    }
    ddlState_t state;
    bool found = false;
    // The row's type decides what the subject number means. Global stats ignore it, item stats use
    // it as an index, and the rest turn it into a reference or a name. An unlisted type leaves
    // found false.
    switch (row->type) {
    case MILESTONE_GLOBAL: found = LiveStats_MoveToPlayerStat(&state, stat, member); break;
    case MILESTONE_ITEM: found = LiveStats_MoveToItemStat(&state, subject, stat, member); break;
    case MILESTONE_GAMEMODE:
        found = LiveStats_MoveToGameTypeStat(&state, BG_UnlockablesGetItemRef(subject), stat, member);
        break;
    case MILESTONE_GROUP:
        found = LiveStats_MoveToGroupStat(&state, BG_UnlockablesGetItemGroupName(subject), stat, member);
        break;
    case MILESTONE_ATTACHMENT:
        found = subject > ATTACHMENT_NONE && subject < ATTACHMENT_TYPE_COUNT &&
                LiveStats_MoveToAttachmentStat(&state, BG_GetAttachmentName(subject), stat, member);
        break;
    default: break;
    }
    if (!found || !stats)
        return false;
    *value = DDL_GetUInt(&state, stats);
    return true;
}

// A row with a target is locked until its stat reaches the target.
bool ChallengeTargetLocked(const ChallengeEntry *row, int subject, const uint8_t *stats)
{
    uint32_t value = 0;
    // A target of 0 never locks, and neither does a stat that cannot be read. With a target of
    // 100, a value of 99 is locked and 100 is not.
    return row->maxVal && ReadChallengeStat(row, subject, stats, &value) && value < row->maxVal;
}

// Group challenges count for the item's whole group, so the item is replaced by its group number;
// other types keep the item.
int ChallengeSubject(const ChallengeEntry *row, int item)
{
    return row->type == MILESTONE_GROUP ? BG_UnlockablesGetItemGroup(item) : item;
}

// Null for an index out of range and for one that was never linked; callers treat both as having
// no challenge.
const UnlockableEmblemLink *EmblemLink(bool backing, int index)
{
    if (index < 0 || index >= MAX_EMBLEM_CHALLENGE_LINKS)
        return nullptr;
    const UnlockableEmblemLink *link = backing ? &s_emblemBackingLinks[index] : &s_emblemIconLinks[index];
    return link->present ? link : nullptr;
}

// The "unlocked" flag of an icon or backing remembers a challenge once met.
bool EmblemLockedByChallenge(int controller, bool backing, int index, bool useSecondLocation)
{
    uint8_t *stats = LiveStorage_GetStatsBuffer(controller, useSecondLocation ? EMBLEM_STATS_LOCATION_BACKINGS
                                                                               : STATS_LOCATION_NORMAL);
    char number[16];
    std::snprintf(number, sizeof(number), "%d", index);
    ddlState_t root;
    ddlState_t unlocked;
    // A path that does not resolve answers locked, so an index outside the stats layout is refused
    // with an error.
    if (!LiveStats_GetStatsDDLState(&root) ||
        !DDL_MoveToPath(&root, &unlocked, 4, "emblemStats", backing ? "backgrounds" : "icons", number, "unlocked")) {
        Com_PrintError(CON_CHANNEL_DDL, "DDL: Error could not find emblem icon %d\n", index);
        return true;
    }
    // Without a buffer there is nothing to read the flag from: locked, as for missing stats.
    if (!stats)
        return true;
    // A flag that is already set settles the answer, and the challenge is not evaluated again.
    if (DDL_GetUInt(&unlocked, stats))
        return false;
    const UnlockableEmblemLink *link = EmblemLink(backing, index);
    const bool locked = BG_UnlockablesEmblemOrBackingLockedByChallenge(useSecondLocation, link, controller);
    const ChallengeEntry *row = link ? CL_GetChallengeRowById(link->challengeIndex) : nullptr;
    // Only purchase challenges are remembered, by writing the flag to the same buffer it was read
    // from. After that the icon stays unlocked while the flag is set; other challenges are
    // evaluated on each call.
    if (!locked && row && (row->flags & CHALLENGE_FLAG_PURCHASE))
        DDL_SetUInt(&unlocked, 1, stats);
    return locked;
}

} // namespace

void BG_UnlockablesLoadGunLevels()
{
    UnlockableItemTable &table = s_unlockableItems;
    // Cleared first, so each early return below leaves an empty table instead of the rows of an
    // earlier load.
    table.gunLevelCount = 0;
    if (!Dvar_GetBool(useFastFile))
        return;
    const StringTable *strings = BG_UnlockablesFindTable(GUN_LEVELS_TABLE);
    if (!strings) {
        Com_PrintError(CON_CHANNEL_ERROR, "Could not find string table %s\n", GUN_LEVELS_TABLE);
        return;
    }
    const int rows = StringTable_GetRowCount(strings);
    for (int row = 0; row < rows; ++row) {
        // Checked before the read, because ReadGunLevelRow writes straight into the slot at
        // gunLevelCount.
        if (table.gunLevelCount >= MAX_GUN_LEVEL_ROWS) {
            Com_PrintWarning(CON_CHANNEL_ERROR, "%s has more than %d rows; the rest are ignored\n", GUN_LEVELS_TABLE,
                             MAX_GUN_LEVEL_ROWS);
            break;
        }
        // The count grows only for accepted rows, which keeps the array free of gaps.
        if (ReadGunLevelRow(strings, row, &table.gunLevels[table.gunLevelCount]))
            ++table.gunLevelCount;
    }
    // Puts the rows of one item next to each other in level order, which LinkGunLevelRows and
    // RowsOf rely on. Rows equal in item and level keep their order from the file.
    std::stable_sort(table.gunLevels, table.gunLevels + table.gunLevelCount,
                     [](const gunLevelRow &a, const gunLevelRow &b) {
                         return a.itemIndex != b.itemIndex ? a.itemIndex < b.itemIndex : a.level < b.level;
                     });
    // Has to follow the sort, since it stores row addresses and indices that sorting would make
    // wrong.
    LinkGunLevelRows();
}

int BG_UnlockablesGetGunXp(const uint8_t *statsBuffer, int item)
{
    ddlState_t state;
    // No buffer reads as 0 XP without a message, while an item that has no stat path is reported
    // and also reads as 0.
    if (!statsBuffer)
        return 0;
    if (!ItemStatPath(&state, item, "xp")) {
        Com_PrintError(CON_CHANNEL_DDL, "DDL: Error could not find gun xp for item %d \n", item);
        return 0;
    }
    return static_cast<int>(DDL_GetUInt(&state, statsBuffer));
}

int BG_UnlockablesGetGunPLevel(const uint8_t *statsBuffer, int item)
{
    ddlState_t state;
    if (!statsBuffer)
        return 0;
    if (!ItemStatPath(&state, item, "pLevel")) {
        Com_PrintError(CON_CHANNEL_DDL, "DDL: Error could not find gun pLevel for item %d \n", item);
        return 0;
    }
    return static_cast<int>(DDL_GetUInt(&state, statsBuffer));
}

void BG_UnlockablesSetGunXp(int controller, int item, int xp)
{
    uint8_t *stats = LiveStorage_GetStatsBuffer(controller, STATS_LOCATION_NORMAL);
    ddlState_t state;
    if (!stats)
        return;
    if (!ItemStatPath(&state, item, "xp")) {
        Com_PrintError(CON_CHANNEL_DDL, "DDL: Error could not find gun xp for item %d \n", item);
        return;
    }
    // Changes the stats buffer only; the value replaces the old XP and is not added to it.
    DDL_SetUInt(&state, static_cast<uint32_t>(xp), stats);
}

int BG_UnlockablesGetAttachmentXp(int item, int attachmentNumber)
{
    const itemInfo *info = item >= 0 && item < UNLOCKABLE_ITEM_COUNT ? BG_UnlockablesGetItemInfo(item) : nullptr;
    // Number 0, numbers past the item's list and empty entries cost 0 XP. ATTACHMENT_POINT_NONE
    // indexes the count for the whole list.
    if (!info || attachmentNumber <= 0 || attachmentNumber >= info->numAttachments[ATTACHMENT_POINT_NONE] ||
        !info->attachments[attachmentNumber] || !s_unlockableItems.gunLevelCount)
        return 0;
    // An attachment without a row of its own keeps index 0: the first row of the sorted table.
    return s_unlockableItems.gunLevels[info->gunLevelIndex[attachmentNumber]].xp;
}

// Finds the next level still to be reached. The comparison is strict: with rows at 100 and 300 XP,
// a gun with 100 XP gets the 300 row, and one with 300 gets null.
const gunLevelRow *BG_UnlockablesGetNextGunLevelRow(int item, int xp)
{
    const itemInfo *info = ItemWithRows(item);
    for (const gunLevelRow *row = info ? info->firstGunLevelRow : nullptr; row && RowsOf(row, item); ++row) {
        if (row->xp > xp)
            return row;
    }
    return nullptr;
}

bool BG_UnlockablesIsWeaponMastered(const uint8_t *statsBuffer, int item)
{
    const itemInfo *info = ItemWithRows(item);
    // An item without gun levels has nothing left to earn and counts as mastered.
    if (!info)
        return true;
    if (BG_UnlockablesGetGunPLevel(statsBuffer, item) < 2)
        return false;
    const int xp = BG_UnlockablesGetGunXp(statsBuffer, item);
    // Rows are ordered by level and not by XP, so each one is compared. With rows at 100 and 300,
    // 299 XP is not enough and 300 is.
    for (const gunLevelRow *row = info->firstGunLevelRow; RowsOf(row, item); ++row) {
        if (xp < row->xp)
            return false;
    }
    return true;
}

bool BG_UnlockablesIsItemAttachmentLockedForStats(const uint8_t *statsBuffer, int item, int attachmentNumber)
{
    // The override comes first and skips even the range check on the attachment number.
    if (BG_UnlockablesAllItemsPurchased())
        return false;
    if (BG_UnlockablesIsItemLockedForStats(statsBuffer, item) || !BG_UnlockablesIsItemPurchasedForStats(item, statsBuffer))
        return true;
    if (!BG_UnlockablesIsItemAvailable(item) || attachmentNumber < 0 ||
        attachmentNumber >= BG_UnlockablesGetNumItemAttachments(item))
        return true;
    // Reaching the required XP exactly unlocks: at 300 needed, 299 is locked and 300 is not.
    // Attachment number 0 needs 0 XP and so comes with the purchased item.
    return BG_UnlockablesGetAttachmentXp(item, attachmentNumber) > BG_UnlockablesGetGunXp(statsBuffer, item);
}

bool BG_UnlockablesIsItemAttachmentLocked(int controller, int item, int attachmentNumber)
{
    const uint8_t *stats = LiveStorage_GetStatsBuffer(controller, STATS_LOCATION_NORMAL);
    // Without stats the answer is not locked, so a caller that needs to know whether stats exist
    // has to ask separately.
    if (!LiveStorage_DoWeHaveStats(controller) || !stats)
        return false;
    return BG_UnlockablesIsItemAttachmentLockedForStats(stats, item, attachmentNumber);
}

bool BG_UnlockablesItemOptionLockedByChallenge(int controller, int item, int option)
{
    const ChallengeEntry *row = CL_FindChallengeForWeapon(item, option);
    if (!row)
        return false;
    const int subject = ChallengeSubject(row, item);
    // With the switch on, missing stats give the answer held in the Result dvar. With it off, the
    // check goes on, and a null buffer then counts as not locked.
    if (Dvar_IsOnByName("tu7_itemOptionLockedByChallenge") && !LiveStorage_DoWeHaveStats(controller))
        return Dvar_IsOnByName("tu7_itemOptionLockedByChallengeResult");
    return ChallengeTargetLocked(row, subject, LiveStorage_GetStatsBuffer(controller, STATS_LOCATION_NORMAL));
}

bool BG_UnlockablesItemOptionLocked(int controller, int item, int option)
{
    if (BG_UnlockablesItemOptionLockedByChallenge(controller, item, option))
        return true;
    // A flagged option is locked whatever the stats say, which is why this precedes the stats
    // checks.
    if (BG_GetWeaponOptionFlag(option))
        return true;
    if (Dvar_IsOnByName("tu7_itemOptionLocked") && !LiveStorage_DoWeHaveStats(controller))
        return Dvar_IsOnByName("tu7_itemOptionLockedResult");
    const uint8_t *stats = LiveStorage_GetStatsBuffer(controller, STATS_LOCATION_NORMAL);
    if (!stats)
        return true;
    // Compares prestige levels: an option that unlocks at level 2 is locked at 1 and open at 2.
    return BG_UnlockablesGetGunPLevel(stats, item) < BG_GetWeaponOptionUnlockPLevel(option);
}

// An index out of range is ignored, and linking the same index again replaces the earlier link.
void BG_UnlockablesSetEmblemChallengeLink(bool backing, int index, int item, int challengeIndex)
{
    if (index < 0 || index >= MAX_EMBLEM_CHALLENGE_LINKS)
        return;
    UnlockableEmblemLink &link = backing ? s_emblemBackingLinks[index] : s_emblemIconLinks[index];
    link.itemIndex = static_cast<int16_t>(item);
    link.challengeIndex = static_cast<uint8_t>(challengeIndex);
    link.present = true;
}

void BG_UnlockablesClearEmblemChallengeLinks()
{
    // Zeroing resets present, so EmblemLink returns null for each index until new links are set.
    std::memset(s_emblemIconLinks, 0, sizeof(s_emblemIconLinks));
    std::memset(s_emblemBackingLinks, 0, sizeof(s_emblemBackingLinks));
}

bool BG_UnlockablesEmblemOrBackingLockedByChallenge(bool useSecondLocation, const UnlockableEmblemLink *entry,
                                                    int controller)
{
    const uint8_t *stats = LiveStorage_GetStatsBuffer(controller, useSecondLocation ? EMBLEM_STATS_LOCATION_BACKINGS
                                                                                     : STATS_LOCATION_NORMAL);
    const ChallengeEntry *row = entry ? CL_GetChallengeRowById(entry->challengeIndex) : nullptr;
    if (!stats || !row)
        return false;
    // Both flags demand a mastered weapon. With the mastered flag that alone decides; with only
    // the own stat name flag, the challenge target below must be met as well.
    if (row->flags & (CHALLENGE_FLAG_OWN_STAT_NAME | CHALLENGE_FLAG_WEAPON_MASTERED)) {
        if (!BG_UnlockablesIsWeaponMastered(stats, entry->itemIndex))
            return true;
        if (row->flags & CHALLENGE_FLAG_WEAPON_MASTERED)
            return false;
    } else if (row->flags & CHALLENGE_FLAG_PURCHASE) {
        // A purchase row depends on the item being bought and never reaches the target check.
        return !BG_UnlockablesIsItemPurchasedForStats(entry->itemIndex, stats);
    }
    return ChallengeTargetLocked(row, ChallengeSubject(row, entry->itemIndex), stats);
}

bool BG_UnlockablesEmblemLockedByChallenge(int controller, int icon)
{
    if (!LiveStorage_DoWeHaveStats(controller)) {
        Com_PrintError(CON_CHANNEL_DDL, "DDL: BG_UnlockablesEmblemLockedByChallenge() - stats not available\n");
        return true;
    }
    // Icons use the normal stats location; only backings can be read from the second one.
    return EmblemLockedByChallenge(controller, false, icon, false);
}

bool BG_UnlockablesEmblemBackingLockedByChallenge(int controller, int backing, bool useSecondLocation)
{
    return EmblemLockedByChallenge(controller, true, backing, useSecondLocation);
}

void BG_UnlockablesGetPurchasedItemBits(const uint8_t *statsBuffer, uint8_t *bits)
{
    const bool all = BG_UnlockablesAllItemsPurchased();
    for (int item = 0; item < UNLOCKABLE_ITEM_COUNT; ++item) {
        // Bits are only ever set, so the caller must clear the array beforehand. Item 13 goes to
        // byte 1, bit 5, which is mask 32.
        if (BG_UnlockablesIsItemAvailable(item) && (all || BG_UnlockablesIsItemPurchasedForStats(item, statsBuffer)))
            bits[item / 8] |= static_cast<uint8_t>(1u << (item % 8));
    }
}

void BG_UnlockablesGetUnlockedAttachmentBits(const uint8_t *statsBuffer, uint32_t *list, int byteSize)
{
    std::memset(list, 0, byteSize);
    // The list has one 32-bit word per item and byteSize is in bytes, so 256 bytes cover items 0
    // to 63. Unlike the purchased bits, this list is cleared here.
    for (int item = 0; item < byteSize / 4 && item < UNLOCKABLE_ITEM_COUNT; ++item) {
        if (!BG_UnlockablesIsItemAvailable(item))
            continue;
        const itemInfo *info = &s_unlockableItems.itemTable[item];
        for (int n = 0; n < info->numAttachments[ATTACHMENT_POINT_NONE]; ++n) {
            // The lock is asked by the attachment's number on this item, but the bit is its type:
            // type 5 at number 2 sets bit 5. Types therefore have to stay below 32.
            if (!BG_UnlockablesIsItemAttachmentLockedForStats(statsBuffer, item, n))
                list[item] |= 1u << info->attachments[n];
        }
    }
}
