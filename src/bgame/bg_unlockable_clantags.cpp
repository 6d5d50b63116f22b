/*
 * Answers which clan tag features exist, are locked, are purchased or are equipped, and lets a
 * command equip one. BG_UnlockablesLoadClanTagFeatures has to run first: it caches the string
 * table row of each feature number, and column reads go through that cache. Requirements and costs
 * come from the table, while purchases and the selection are read from a controller's stats buffer
 * through DDL paths.
 */
#include "bgame/bg_unlockable_clantags.h"

#include <cstdio>
#include <cstdlib>

#include "bgame/bg_unlockable_items.h"
#include "bgame/bg_unlockable_items_mp.h"
#include "ddl/livestats_storage.h"
#include "qcommon/cmd.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "universal/com_stringtable.h"

namespace {

const char *const CLAN_TAG_FEATURES_TABLE = "mp/clantagfeatures.csv";

// Text that does not begin with a number counts as 0.
int ColumnNumber(int feature, int column)
{
    return std::atoi(BG_UnlockablesGetClanTagFeatureColumn(feature, column));
}

bool SelectedFeatureState(ddlState_t *state)
{
    ddlState_t root;
    // The 2 is the number of path names that follow and must change with them.
    if (LiveStats_GetStatsDDLState(&root) && DDL_MoveToPath(&root, state, 2, "clanTagStats", "selectedFeature"))
        return true;
    Com_PrintError(CON_CHANNEL_DDL, "DDL: Error could not find clantag feature index\n");
    return false;
}

} // namespace

void BG_UnlockablesLoadClanTagFeatures()
{
    UnlockableItemTable &table = s_unlockableItems;
    // Cleared before the early returns, so that when no table is loaded each lookup finds no row
    // instead of an old one.
    for (int16_t &row : table.clanTagFeatureRows)
        row = -1;
    table.maxClanTagFeature = -1;
    if (!Dvar_GetBool(useFastFile))
        return;
    const StringTable *strings = BG_UnlockablesFindTable(CLAN_TAG_FEATURES_TABLE);
    if (!strings) {
        Com_PrintError(CON_CHANNEL_ERROR, "Could not find string table %s\n", CLAN_TAG_FEATURES_TABLE);
        return;
    }
    for (int feature = 0; feature < CLAN_TAG_FEATURE_COUNT; ++feature) {
        char number[16];
        std::snprintf(number, sizeof(number), "%d", feature);
        const int row = StringTable_FindRowForValue(strings, CLANTAG_COL_NUMBER, number);
        // A feature missing from the table keeps -1, which the column getter treats as no row.
        table.clanTagFeatureRows[feature] = static_cast<int16_t>(row);
        // Features are visited in rising order, so the last hit is the highest number present,
        // even with gaps: rows for 0, 1 and 5 leave 5.
        if (row >= 0)
            table.maxClanTagFeature = feature;
    }
}

const char *BG_UnlockablesGetClanTagFeatureColumn(int feature, int column)
{
    if (feature < 0 || feature >= CLAN_TAG_FEATURE_COUNT || !Dvar_GetBool(useFastFile))
        return "";
    const int row = s_unlockableItems.clanTagFeatureRows[feature];
    const StringTable *strings = row >= 0 ? BG_UnlockablesFindTable(CLAN_TAG_FEATURES_TABLE) : nullptr;
    return strings ? StringTable_GetColumnValueForRow(strings, row, column) : "";
}

int BG_UnlockablesGetClanTagFeaturePLevel(int feature)
{
    return ColumnNumber(feature, CLANTAG_COL_PLEVEL);
}

bool BG_UnlockablesIsClanTagFeatureLocked(int controller, int feature)
{
    if (BG_UnlockablesAllItemsUnlocked())
        return false;
    // Meeting a requirement exactly is enough, but falling short of either one locks the feature.
    return LiveStats_GetXp(controller) < ColumnNumber(feature, CLANTAG_COL_RANK) ||
           LiveStats_GetPrestigeLevel(controller) < ColumnNumber(feature, CLANTAG_COL_PLEVEL);
}

// The order of the tests decides the answer. The all-purchased override comes before the lock
// test, so it covers locked features too; a free feature needs no purchase record, only to be
// unlocked.
bool BG_UnlockablesIsClanTagFeaturePurchased(int controller, int feature)
{
    if (BG_UnlockablesAllItemsPurchased())
        return true;
    if (BG_UnlockablesIsClanTagFeatureLocked(controller, feature))
        return false;
    if (ColumnNumber(feature, CLANTAG_COL_COST) == 0)
        return true;
    // The name is also the key of the feature's record in the stats, so without one there is
    // nothing to look up.
    const char *name = BG_UnlockablesGetClanTagFeatureColumn(feature, CLANTAG_COL_NAME);
    if (!*name)
        return false;
    ddlState_t root;
    ddlState_t purchased;
    if (!LiveStats_GetStatsDDLState(&root) ||
        !DDL_MoveToPath(&root, &purchased, 4, "clanTagStats", "features", name, "purchased")) {
        Com_PrintError(CON_CHANNEL_DDL, "DDL: Error could not find clan tag feature %s\n", name);
        return false;
    }
    const uint8_t *stats = LiveStorage_GetStatsBuffer(controller, STATS_LOCATION_NORMAL);
    return stats && DDL_GetUInt(&purchased, stats) != 0;
}

// Gives 0 without stats or in a zombies game, and -1 when the stats layout has no selection field.
// 0 is also what the command stores when it takes a feature off.
int BG_UnlockablesGetEquippedClanTagFeatureIndex(int controller)
{
    const uint8_t *stats = LiveStorage_GetStatsBuffer(controller, STATS_LOCATION_NORMAL);
    if (!stats || Com_SessionMode_IsZombiesGame())
        return 0;
    ddlState_t selected;
    if (!SelectedFeatureState(&selected))
        return -1;
    return static_cast<int>(DDL_GetUInt(&selected, stats));
}

void BG_UnlockablesSetClanTagCmd()
{
    if (Cmd_Argc() < 2) {
        Com_PrintError(CON_CHANNEL_SERVER, "setClanTag usage: setClanTag <clantagFeatureIndex> \n");
        return;
    }
    if (Com_SessionMode_IsZombiesGame())
        return;
    // An argument that is not a number reads as 0, and 0 clears the selection whatever was
    // equipped. With 7 equipped, sending 7 stores 0, and sending 7 again stores 7.
    const int feature = std::atoi(Cmd_Argv(1));
    ddlState_t selected;
    if (!SelectedFeatureState(&selected))
        return;
    // The command works on controller 0 only, for both the buffer and the upload.
    uint8_t *stats = LiveStorage_GetStatsBuffer(0, STATS_LOCATION_NORMAL);
    if (!stats)
        return;
    // Selecting the equipped feature again takes it off.
    const uint32_t value = DDL_GetUInt(&selected, stats) == static_cast<uint32_t>(feature) ? 0 : feature;
    // The upload happens only once the new value is in the buffer.
    if (DDL_SetUInt(&selected, value, stats))
        LiveStorage_UploadStats(0);
}
