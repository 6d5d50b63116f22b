// Clan tag features: table cells by feature number, locks, purchases and the equipped feature.
#include <gtest/gtest.h>

#include "bgame/bg_unlockable_clantags.h"
#include "bgame/bg_unlockable_items_mp.h"
#include "bgame/bg_unlockables_fixture.h"
#include "support/loc_test_support.h"

namespace {

// Feature numbers of rows in the fixture's table. They have gaps: 7 is the highest, yet 1 has no
// row.
enum Feature { FEATURE_FREE = 0, FEATURE_GOLD = 3, FEATURE_PRESTIGE = 7 };

class ClanTagsTest : public UnlockablesTest {};

TEST_F(ClanTagsTest, CellsComeByFeatureNumberAndAreEmptyOutsideTheTable)
{
    Load();
    EXPECT_EQ(FEATURE_PRESTIGE, s_unlockableItems.maxClanTagFeature);
    EXPECT_STREQ("tag_gold", BG_UnlockablesGetClanTagFeatureColumn(FEATURE_GOLD, CLANTAG_COL_NAME));
    EXPECT_EQ(2, BG_UnlockablesGetClanTagFeaturePLevel(FEATURE_PRESTIGE));
    // -1 and 256 lie just outside 0 to 255, 255 is above the highest feature and 1 falls between
    // two rows.
    for (const int feature : {-1, 1, 255, 256})
        EXPECT_STREQ("", BG_UnlockablesGetClanTagFeatureColumn(feature, CLANTAG_COL_NAME)) << feature;
    // The same gold cell that was found above now comes back empty.
    LocTest_SetFastFiles(false);
    EXPECT_STREQ("", BG_UnlockablesGetClanTagFeatureColumn(FEATURE_GOLD, CLANTAG_COL_NAME));
}

TEST_F(ClanTagsTest, AFreeFeatureIsBoughtOnceUnlockedALockedOneNever)
{
    Load();
    GiveStats();
    // The flag is stored while the feature is still locked, to show that the lock outranks it.
    // Once PLEVEL reaches the required 2 below, this same flag counts without being written again.
    SetStat({"clanTagStats", "features", "tag_prestige", "purchased"}, 1);
    EXPECT_FALSE(BG_UnlockablesIsClanTagFeatureLocked(0, FEATURE_FREE));
    EXPECT_TRUE(BG_UnlockablesIsClanTagFeaturePurchased(0, FEATURE_FREE));
    EXPECT_TRUE(BG_UnlockablesIsClanTagFeatureLocked(0, FEATURE_PRESTIGE));
    EXPECT_FALSE(BG_UnlockablesIsClanTagFeaturePurchased(0, FEATURE_PRESTIGE)) << "locked, whatever the flag";
    SetStat({"PlayerStatsList", "PLEVEL", "statValue"}, 2);
    EXPECT_TRUE(BG_UnlockablesIsClanTagFeaturePurchased(0, FEATURE_PRESTIGE));

    // Unlocked is not enough for a feature with a price: it also needs its purchased flag, unlike
    // the free one, which counted at once.
    EXPECT_FALSE(BG_UnlockablesIsClanTagFeaturePurchased(0, FEATURE_GOLD)) << "costs 5";
    SetStat({"clanTagStats", "features", "tag_gold", "purchased"}, 1);
    EXPECT_TRUE(BG_UnlockablesIsClanTagFeaturePurchased(0, FEATURE_GOLD));
    EXPECT_TRUE(BG_UnlockablesIsClanTagFeaturePurchased(0, 40)) << "no row reads as unlocked and free";
}

TEST_F(ClanTagsTest, TheEquippedFeatureNeedsStats)
{
    Load();
    // The answer without stats is 0, which is also the number of FEATURE_FREE, so a caller can't
    // tell the two apart by the index.
    EXPECT_EQ(0, BG_UnlockablesGetEquippedClanTagFeatureIndex(0));
    GiveStats();
    SetStat({"clanTagStats", "selectedFeature"}, FEATURE_GOLD);
    EXPECT_EQ(FEATURE_GOLD, BG_UnlockablesGetEquippedClanTagFeatureIndex(0));
}

} // namespace
