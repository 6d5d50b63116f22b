#pragma once
// Clan tag features: the rows of "mp/clantagfeatures.csv" by feature number, their locks by rank
// and prestige, their purchases and the equipped feature in the stats, and the setClanTag command.

enum ClanTagFeatureColumn : int {
    CLANTAG_COL_NUMBER = 0,
    CLANTAG_COL_NAME = 1,
    CLANTAG_COL_RANK = 2,
    CLANTAG_COL_PLEVEL = 3,
    CLANTAG_COL_COST = 4,
};

void BG_UnlockablesLoadClanTagFeatures();
// "" for a feature outside 0 to 255, without a row, or while fast files are off.
const char *BG_UnlockablesGetClanTagFeatureColumn(int feature, int column);
int BG_UnlockablesGetClanTagFeaturePLevel(int feature);
bool BG_UnlockablesIsClanTagFeatureLocked(int controller, int feature);
bool BG_UnlockablesIsClanTagFeaturePurchased(int controller, int feature);
int BG_UnlockablesGetEquippedClanTagFeatureIndex(int controller);
// The console command setClanTag <clantagFeatureIndex>, for controller 0.
void BG_UnlockablesSetClanTagCmd();
