// Emblem icons, backgrounds and layers over an emblem set built here: locks, purchases, classified
// names and tooltips, the icon list cache, challenge locks and the default emblems.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bgame/bg_emblems.h"
#include "bgame/bg_unlockable_gunlevels.h"
#include "bgame/bg_unlockables_fixture.h"
#include "database/db_assettypes.h"
#include "support/challenge_tables.h"
#include "support/loc_test_support.h"

namespace {

// The values of an icon that the tests vary. The two requirements default to 0, so a short row
// describes an icon that needs neither rank nor prestige.
struct IconSpec {
    int cost;
    int threshold;
    int sortKey;
    int levelRequirement = 0;
    int prestigeRequirement = 0;
};

// Builds an emblem set out of the fixture's own members and hands its address to the emblem code.
// The set holds bare pointers into these members, so a test that rebuilds the icons must refresh
// the set and publish it again.
class EmblemsTest : public UnlockablesTest {
protected:
    void SetUp() override
    {
        UnlockablesTest::SetUp();
        Load();
        // Icons 0 to 2 are free, 3 waits for 5 bought icons, 4 costs, 5 needs prestige 1, 6 rank 5
        // (and, locked with a threshold, is hidden from the lists).
        SetIcons({{0, 0, 30}, {0, 0, 20}, {0, 0, 10}, {10, 5, 0}, {10, 0, 5}, {0, 0, 1, 0, 1}, {0, 1, 2, 5, 0}});
        m_backgrounds.resize(2);
        // Only background 1 gets nonzero bytes. Background 0 stays all zero and therefore counts
        // as purchased from the start, while background 1 begins locked and classified.
        m_backgrounds[1].body[12] = 2;
        m_backgrounds[1].body[0] = 5;
        m_backgrounds[1].description = "bg_gold";
        m_set.backgroundCount = 2;
        m_set.backgrounds = m_backgrounds.data();
        m_set.backgroundLookupCount = 2;
        m_set.backgroundLookup = m_lookup;
        // A layer is a raw 12-byte record whose required rank is read from bytes 4 to 7. Copying
        // the bytes avoids writing an int through a uint8_t pointer.
        for (int i = 0; i < 3; ++i)
            std::memcpy(m_layers[i] + 4, &m_layerRanks[i], 4);
        m_set.layerCount = 3;
        m_set.layers = m_layers;
        // The array has a third name beyond this count, so a lookup that ignored the count would
        // return text instead of null.
        m_set.categoryCount = 2;
        m_set.categories = m_categories;
        // Published last, when the pointers and counts are all in place.
        BG_EmblemsSetEmblemSet(&m_set);
    }
    void TearDown() override
    {
        // The set lives in the fixture, so the emblem code must drop its pointer before the
        // fixture is destroyed.
        BG_EmblemsSetEmblemSet(nullptr);
        UnlockablesTest::TearDown();
    }
    // Replaces all icons. The pointers taken into the old vectors become invalid, so the set's
    // icon pointer and count are renewed at the end.
    void SetIcons(const std::vector<IconSpec> &specs)
    {
        m_icons.assign(specs.size(), EmblemIcon{});
        m_names.clear();
        // The descriptions point into these strings. A short string keeps its characters inside
        // the string object, so a reallocation during push_back would leave the earlier
        // descriptions dangling; reserving the full size prevents it.
        m_names.reserve(specs.size());
        for (size_t i = 0; i < specs.size(); ++i) {
            // Merely a non-null address that marks the icon as having an image. It must not be
            // dereferenced as a GfxImage.
            m_icons[i].image = reinterpret_cast<GfxImage *>(&m_icons);
            m_names.push_back("icon_" + std::to_string(i));
            m_icons[i].description = m_names.back().c_str();
            // The body is raw bytes, so the values are filled in a typed struct first and copied
            // over; fields not set here stay zero.
            EmblemIconValues values = {};
            values.cost = specs[i].cost;
            values.classifiedThreshold = specs[i].threshold;
            values.sortKey = specs[i].sortKey;
            values.levelRequirement = specs[i].levelRequirement;
            values.prestigeRequirement = specs[i].prestigeRequirement;
            std::memcpy(m_icons[i].body, &values, sizeof(values));
        }
        m_set.iconCount = static_cast<int>(m_icons.size());
        m_set.icons = m_icons.data();
    }

    EmblemSet m_set = {};
    std::vector<EmblemIcon> m_icons;
    std::vector<std::string> m_names;
    std::vector<EmblemBackground> m_backgrounds;
    // Maps each background id to the position of the same number.
    int16_t m_lookup[2] = {0, 1};
    uint8_t m_layers[3][12] = {};
    int32_t m_layerRanks[3] = {0, 0, 5};
    EmblemTextPair m_categories[3] = {{"people", ""}, {"shapes", ""}, {"past the table", ""}};
};

TEST_F(EmblemsTest, IconsWaitingForBoughtIconsAreClassified)
{
    LocTest_LinkLocalize("MENU_EMBLEM_ICON_CLASSIFIED_TOOLTIP", "Buy &&1 more icons");
    LocTest_LinkLocalize("PERKS_UNLOCKED_AT_LV", "Unlocked at level &&1");
    GiveStats();
    EXPECT_TRUE(BG_EmblemsIsIconPurchased(0, 0)) << "free and not locked: bought without a flag";
    EXPECT_FALSE(BG_EmblemsIsIconPurchased(0, 4));
    // Icons 0 to 2 count as bought. Icons 5 and 6 are free too, but they are locked and so do not
    // count.
    EXPECT_EQ(3, BG_EmblemsGetIconListCount(0, EMBLEM_ICONFLAG_PURCHASED, 0));
    EXPECT_STREQ("@MENU_CLASSIFIED", BG_EmblemsGetIconName(0, 3));
    // With -1 as the first argument the real name comes back, even though the icon is classified
    // for player 0.
    EXPECT_STREQ("icon_3", BG_EmblemsGetIconName(-1, 3));
    // Icon 3 waits for 5 bought icons and 3 are bought, so 5 - 3 = 2 fills the placeholder.
    EXPECT_STREQ("Buy 2 more icons", BG_EmblemsGetIconLockText(0, 3));
    EXPECT_TRUE(BG_EmblemsIsIconClassified(0, 3));

    SetStat({"emblemStats", "icons", "4", "purchased"}, 1);
    EXPECT_EQ(3, BG_EmblemsGetIconListCount(0, EMBLEM_ICONFLAG_PURCHASED, 0)) << "cached until the stats change";
    // The cached counts are tied to this version, so writing a stat has no effect on them until it
    // is raised.
    ++g_statsVersion;
    EXPECT_EQ(4, BG_EmblemsGetIconListCount(0, EMBLEM_ICONFLAG_PURCHASED, 0));
    // Icon 4 is now the fourth bought icon, which leaves 5 - 4 = 1, and the singular text is
    // chosen. It comes back as a key marked with @.
    EXPECT_STREQ("@MENU_EMBLEM_ICON_CLASSIFIED_TOOLTIP_SING", BG_EmblemsGetIconLockText(0, 3));

    EXPECT_TRUE(BG_EmblemsIsIconLocked(0, 5)) << "prestige 1 needed";
    EXPECT_TRUE(BG_EmblemsIsIconLocked(0, 6));
    // The stored requirement is 5 and the text shows 6: ranks are stored from zero but shown from
    // one.
    EXPECT_STREQ("Unlocked at level 6", BG_EmblemsGetIconLockText(0, 6));
    EXPECT_EQ(nullptr, BG_EmblemsGetIconName(0, -1));
    // Seven icons have the indices 0 to 6, so 7 is the first one out of range.
    EXPECT_EQ(-1, BG_EmblemsGetIconCost(7));
    float tint[4];
    // The array is left uninitialised on purpose: a bad index must still write the tint, with zero
    // alpha.
    BG_EmblemsGetIconTint(-3, tint);
    EXPECT_EQ(0.0f, tint[3]);
}

// GiveStats is not called here, so even icon 0, which is free and has no requirements, must be
// reported as locked.
TEST_F(EmblemsTest, WithoutStatsEveryIconIsLocked)
{
    EnginePrintCapture print;
    EXPECT_TRUE(BG_EmblemsIsIconLocked(0, 0));
    EXPECT_TRUE(print.Saw("DDL: BG_UnlockablesEmblemLockedByChallenge() - stats not available\n"));
}

// The second argument of the list getter names flags an icon must have, the third flags it must
// not have. Each combination of the two is cached as a list of its own.
TEST_F(EmblemsTest, IconListsSortUnlockedFirstAndEvictTheLeastRecentlyUsed)
{
    GiveStats();
    const EmblemIconList *all = BG_EmblemsGetIconList(0, 0, 0);
    ASSERT_EQ(6, all->count) << "icon 6 is locked with a threshold: hidden";
    // The sort keys of icons 3, 4, 2, 1 and 0 are 0, 5, 10, 20 and 30. Icon 5 has key 1 and would
    // come second, but it is locked and so goes last.
    EXPECT_EQ(std::vector<int16_t>({3, 4, 2, 1, 0, 5}), std::vector<int16_t>(all->icons, all->icons + 6))
        << "unlocked by sort key, then the locked";

    const EmblemIconList *bought = BG_EmblemsGetIconList(0, EMBLEM_ICONFLAG_PURCHASED, 0);
    const EmblemIconList *locked = BG_EmblemsGetIconList(0, EMBLEM_ICONFLAG_LOCKED, 0);
    const EmblemIconList *affordable = BG_EmblemsGetIconList(0, EMBLEM_ICONFLAG_AFFORDABLE, 0);
    // Besides checking the hit, this use makes the first list recent again, so that the bought
    // list becomes the oldest of the four.
    EXPECT_EQ(all, BG_EmblemsGetIconList(0, 0, 0)) << "a hit returns the same slot";
    EXPECT_EQ(1, locked->count);
    EXPECT_EQ(4, affordable->count) << "no currency: the two costly icons are out";

    // A fifth combination has to reuse a slot. From here on the bought pointer refers to this new
    // list, so its old contents must not be read. The six icons lose the locked icon 5, leaving 5.
    const EmblemIconList *fifth = BG_EmblemsGetIconList(0, 0, EMBLEM_ICONFLAG_LOCKED);
    EXPECT_EQ(bought, fifth) << "the bought list was used least recently";
    EXPECT_EQ(5, fifth->count);
    EXPECT_EQ(all, BG_EmblemsGetIconList(0, 0, 0));
    // Position 9 in a list of 6 becomes 9 - 6 = 3, and the fourth entry is icon 1.
    EXPECT_EQ(1, BG_EmblemsGetIconListEntry(0, 9, 0, 0)) << "positions wrap around the count";
}

TEST_F(EmblemsTest, AnIconListHoldsAtMost1024Icons)
{
    SetIcons(std::vector<IconSpec>(1100, IconSpec{0, 0, 0}));
    // The icons were replaced after SetUp published the set, so it is published again before a
    // list is built.
    BG_EmblemsSetEmblemSet(&m_set);
    GiveStats();
    EXPECT_EQ(EMBLEM_ICON_LIST_SIZE, BG_EmblemsGetIconListCount(0, 0, 0));
}

// An icon can be tied to a challenge row that asks for a stat value or for the purchase of an
// item. Both kinds are linked here, with two items for the purchase row.
TEST_F(EmblemsTest, ChallengeLocksReadTheirStatAndRememberPurchases)
{
    GiveStats();
    ChallengeTables challenges({{1, 9, "global", "lifetime_kills", 3}, {2, 10, "global", "purchase", 0, {{19, "yes"}}}});
    // The arguments after the flag are the icon, the linked item and the challenge. Icon 1 goes by
    // its kill count alone and has -1 for the item.
    BG_UnlockablesSetEmblemChallengeLink(false, 1, -1, 9);
    BG_UnlockablesSetEmblemChallengeLink(false, 2, ITEM_SMG, 10);
    BG_UnlockablesSetEmblemChallengeLink(false, 0, ITEM_GOLD_GUN, 10);
    EXPECT_TRUE(BG_UnlockablesEmblemLockedByChallenge(0, 1));
    // The row names lifetime_kills, but the value is read from the kills stat. Reaching the
    // required 3 is enough; it need not be exceeded.
    SetStat({"PlayerStatsList", "kills", "statValue"}, 3);
    EXPECT_FALSE(BG_UnlockablesEmblemLockedByChallenge(0, 1));
    EXPECT_EQ(0u, Stat({"emblemStats", "icons", "1", "unlocked"})) << "only purchase rows are remembered";

    // The refresh writes the unlocked flag for purchase links whose item is owned, so icon 2 gets
    // it and icon 0 does not.
    BG_EmblemsRefreshChallengeLocks(0);
    EXPECT_EQ(1u, Stat({"emblemStats", "icons", "2", "unlocked"})) << "the linked item is bought";
    EXPECT_EQ(0u, Stat({"emblemStats", "icons", "0", "unlocked"}));
    EXPECT_TRUE(BG_EmblemsIsIconLocked(0, 0)) << "its item costs 3 and is not bought";

    EnginePrintCapture print;
    // The stats have no entry for icon 12. The failed lookup is printed and the icon counts as
    // locked.
    EXPECT_TRUE(BG_UnlockablesEmblemLockedByChallenge(0, 12));
    EXPECT_TRUE(print.Saw("DDL: Error could not find emblem icon 12\n"));
    LiveStorage_ClearStats(0);
    EXPECT_TRUE(BG_UnlockablesEmblemBackingLockedByChallenge(0, 1, false)) << "no stats buffer: locked, no crash";
}

TEST_F(EmblemsTest, BackgroundsLayersAndCategories)
{
    GiveStats();
    EXPECT_EQ(1, BG_EmblemsGetPurchasedBackgroundCount(0));
    EXPECT_STREQ("MENU_CLASSIFIED", BG_EmblemsGetBackgroundName(0, 1));
    EXPECT_TRUE(BG_EmblemsIsBackgroundLocked(0, 1));
    SetStat({"emblemStats", "backgrounds", "1", "purchased"}, 1);
    EXPECT_EQ(1, BG_EmblemsGetPurchasedBackgroundCount(0)) << "recounted only for new stats";
    // As with the icon lists, the purchased count is recomputed only after the version changes.
    ++g_statsVersion;
    EXPECT_EQ(2, BG_EmblemsGetPurchasedBackgroundCount(0));
    EXPECT_STREQ("bg_gold", BG_EmblemsGetBackgroundName(0, 1));
    EXPECT_STREQ("", BG_EmblemsGetBackgroundName(0, -1));
    EXPECT_EQ(1, BG_EmblemsGetBackgroundIdPosition(1));
    // An unknown id and a position past the two backgrounds both give -1.
    EXPECT_EQ(-1, BG_EmblemsGetBackgroundIdPosition(4));
    EXPECT_EQ(-1, BG_EmblemsGetBackgroundId(2));

    EXPECT_EQ(2, BG_EmblemsGetAvailableLayerCount(0)) << "the third layer needs rank 5";
    SetStat({"PlayerStatsList", "PLEVEL", "statValue"}, 1);
    EXPECT_EQ(3, BG_EmblemsGetAvailableLayerCount(0)) << "prestige opens every layer";
    SetStat({"emblemStats", "layersPurchased"}, 4);
    // The stat is returned as it stands and is not limited to the three layers of the set.
    EXPECT_EQ(4, BG_EmblemsGetPurchasedLayerCount(0));
    EXPECT_EQ(nullptr, BG_EmblemsGetLayer(3));
    EXPECT_STREQ("shapes", BG_EmblemsGetCategoryName(1));
    EXPECT_EQ(nullptr, BG_EmblemsGetCategoryName(2)) << "the count bounds the names";
}

// Each default emblem covers a range of values. Matching slots are applied in the order they were
// added, so a later one overwrites the layers it has and leaves the others.
TEST_F(EmblemsTest, DefaultEmblemsTakeTheLaterMatchingSlotAndRunOut)
{
    CompositeEmblemLayer early[2] = {};
    early[0].iconIndex = 1;
    early[1].iconIndex = 2;
    CompositeEmblemLayer late[1] = {};
    late[0].iconIndex = 7;
    BG_EmblemsAddDefaultEmblem(0, 10, early, 2);
    BG_EmblemsAddDefaultEmblem(5, 20, late, 1);
    CompositeEmblemLayer out[3];
    // The value 6 lies in both 0 to 10 and 5 to 20. The later slot has one layer and replaces
    // layer 0 with icon 7, layer 1 keeps icon 2 from the earlier slot, and layer 2 has no source.
    BG_EmblemsGetDefaultEmblem(6, out, 3);
    EXPECT_EQ(7, out[0].iconIndex);
    EXPECT_EQ(2, out[1].iconIndex);
    EXPECT_EQ(-1, out[2].iconIndex) << "reset";
    BG_EmblemsGetDefaultEmblem(2, out, 1);
    EXPECT_EQ(1, out[0].iconIndex);

    // Two slots are already taken, so starting at 2 fills the table exactly and the next add is
    // the one refused.
    for (int i = 2; i < MAX_DEFAULT_EMBLEMS; ++i)
        BG_EmblemsAddDefaultEmblem(30, 40, late, 1);
    EnginePrintCapture print;
    BG_EmblemsAddDefaultEmblem(50, 60, early, 2);
    EXPECT_TRUE(print.Saw("Ran out of default emblem slots\n"));
    // 55 lies only in the refused range 50 to 60, so a result of -1 shows that nothing of it was
    // stored.
    BG_EmblemsGetDefaultEmblem(55, out, 1);
    EXPECT_EQ(-1, out[0].iconIndex);
    *BG_EmblemsGetPaletteEntry(8, 12) = 0xff00ff00u;
    EXPECT_EQ(0xff00ff00u, *BG_EmblemsGetPaletteEntry(8, 12));
}

} // namespace
