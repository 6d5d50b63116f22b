/*
 * Checks how the client loads challenge rows, orders them and finds them again by id, by stat hash
 * or by item. The fixture loads the unlockables first, because the rows name item groups, weapons
 * and attachments by text. A test then builds a ChallengeTables object from rows given as table
 * number, id, type, stat, target and optional columns; the entries can be looked up while that
 * object is in scope and are gone afterwards. Messages about refused rows are printed while the
 * object is built, so a test that reads them starts its print capture first. Entries are compared
 * by pointer, so a match means the very same entry.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "bgame/bg_unlockable_items_mp.h"
#include "bgame/bg_unlockables_fixture.h"
#include "client/cl_challenges.h"
#include "support/challenge_tables.h"
#include "support/engine_env.h"

namespace {

// Adds the weapon option "camo_gold" to the unlockables, for the tests that name it in a row's
// weapon column. The row has to be pushed after the base set-up and before Load(), so that it is
// part of the data being loaded.
class ChallengeTableTest : public UnlockablesTest {
protected:
    void SetUp() override
    {
        UnlockablesTest::SetUp();
        m_attachments.push_back({0, "camo", "camo_gold", "", "weaponoption"});
        Load();
    }
};

// A length of 0 hashes the whole string, where a positive length stops after that many characters.
uint32_t Hash(const char *name)
{
    return Com_HashStringNoCase(name, 0);
}

TEST(ChallengeHelpersTest, HashIgnoresCaseStopsAtTheLengthAndBitsAddressWords)
{
    EXPECT_EQ(Hash("kills"), Hash("Kills"));
    EXPECT_EQ(Hash("kil"), Com_HashStringNoCase("kills", 3));
    // An empty string gives the bare seed 5381, while a null pointer gives 0, so the two can be
    // told apart. One character makes a single step of seed * 33 + character, taken in lower case:
    // for "A" that is 177573 + 97 = 177670.
    EXPECT_EQ(5381u, Hash(""));
    EXPECT_EQ(0u, Hash(nullptr));
    EXPECT_EQ(5381u * 33 + 'a', Hash("A"));

    uint32_t bits[2] = {};
    // Bit 33 lands in word 33 / 32 = 1 at position 33 % 32 = 1, which gives that word the value 2;
    // bit 0 gives word 0 the value 1. The size is passed in bytes, not in words or bits.
    Com_BitSet(bits, 33, sizeof(bits));
    Com_BitSet(bits, 0, sizeof(bits));
    EXPECT_EQ(1u, bits[0]);
    EXPECT_EQ(2u, bits[1]);
    EXPECT_TRUE(Com_BitTest(bits, 33, sizeof(bits)));
    Com_BitClear(bits, 33, sizeof(bits));
    EXPECT_FALSE(Com_BitTest(bits, 33, sizeof(bits)));
    EXPECT_TRUE(Com_BitTest(bits, 0, sizeof(bits)));
}

TEST_F(ChallengeTableTest, RowsAreFoundByIdFromTheFirstTableThatHoldsThem)
{
    // The first number is the table, counted from 1, while CL_GetChallengeTableNumber counts from
    // 0: a row of table 4 reports 3. Five rows leave three entries, since id 7 is given twice and
    // id 1024 is beyond the last id read, 1023.
    ChallengeTables tables({
        {2, 7, "global", "wins", 5, {{MILESTONE_COLUMN_TEXT, "CHALLENGE_WINS"}, {MILESTONE_COLUMN_TIER, "3"}}},
        {1, 7, "global", "kills", 10},
        {3, 12, "attachment", "kills", 20},
        {4, 1023, "gamemode", "WINS", 1},
        {4, 1024, "global", "kills", 1},
    });
    EXPECT_EQ(3, CL_GetChallengeCount()) << "id 1024 is past the ids read";
    const ChallengeEntry *seven = CL_GetChallengeRowById(7);
    ASSERT_NE(nullptr, seven);
    EXPECT_EQ(Hash("kills"), seven->statNameHash) << "the lower-numbered table wins";
    EXPECT_EQ(0, CL_GetChallengeTableNumber(seven));
    // The text column belongs to the losing row of table 2. The entry is taken whole from table 1,
    // so nothing of the other row is merged into it.
    EXPECT_EQ(nullptr, seven->statText);
    EXPECT_EQ(MILESTONE_ATTACHMENT, CL_GetChallengeRowById(12)->type);
    EXPECT_EQ(3, CL_GetChallengeTableNumber(CL_GetChallengeRowById(1023)));
    EXPECT_EQ(nullptr, CL_GetChallengeRowById(8));
    EXPECT_EQ(nullptr, CL_GetChallengeRowById(-1));
    EXPECT_EQ(nullptr, CL_GetChallengeRowById(1024));
    EXPECT_STREQ("kills", CL_GetChallengeRowData(seven, MILESTONE_COLUMN_STATNAME));

    EXPECT_EQ(MILESTONE_GLOBAL, CL_GetChallengeType("global"));
    EXPECT_EQ(MILESTONE_GROUP, CL_GetChallengeType("group"));
    EXPECT_EQ(MILESTONE_ATTACHMENT, CL_GetChallengeType("attachment"));
    EXPECT_EQ(MILESTONE_GAMEMODE, CL_GetChallengeType("gamemode"));
    // A type that is none of the four fixed words is taken as the name of an item group. Whether
    // that group exists is not asked here but when the row is loaded; only null is invalid.
    EXPECT_EQ(MILESTONE_ITEM, CL_GetChallengeType("weapon_smg"));
    EXPECT_EQ(MILESTONE_INVALID, CL_GetChallengeType(nullptr));
}

TEST_F(ChallengeTableTest, TiersOfAStatSortTogetherAndAreCrossedOneTargetAtATime)
{
    // The rows are given out of order on purpose. The plain "kills" entries end up as ids 2, 1, 3,
    // 4 with targets 9, 10, 25, 100, while "deaths" and the row with a weapon option belong to
    // runs of their own.
    ChallengeTables tables({
        {1, 3, "global", "kills", 25, {{MILESTONE_COLUMN_MIN_RANK, "4"}}},
        {1, 1, "global", "kills", 10},
        {1, 2, "global", "kills", 9},
        {1, 4, "global", "kills", 100, {{MILESTONE_COLUMN_TIER, "1"}}},
        {1, 5, "global", "deaths", 3},
        {1, 6, "global", "kills", 50, {{MILESTONE_COLUMN_WEAPON, "camo_gold"}}},
    });
    const ChallengeEntry *first = CL_FindChallengeByStat(MILESTONE_GLOBAL, Hash("kills"), -1);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(2, first->id) << "the lowest target first";
    EXPECT_EQ(first + 1, CL_GetChallengeRowById(1));
    // The arguments are the old value, the new value, rank, prestige and the first entry of the
    // run. A target is crossed when the old value is below it and the new one reaches it: 8 to 9
    // crosses 9, and 9 to 10 crosses only 10, because 9 was already reached.
    EXPECT_EQ(first, CL_FindCrossedChallenge(8, 9, 0, 0, first, -1));
    EXPECT_EQ(CL_GetChallengeRowById(1), CL_FindCrossedChallenge(9, 10, 0, 0, first, -1)) << "10, not 9";
    EXPECT_EQ(nullptr, CL_FindCrossedChallenge(10, 24, 0, 0, first, -1));
    EXPECT_EQ(nullptr, CL_FindCrossedChallenge(10, 30, 3, 0, first, -1)) << "rank 4 is needed";
    EXPECT_EQ(CL_GetChallengeRowById(3), CL_FindCrossedChallenge(10, 30, 4, 0, first, -1));
    // Rank does not make up for a missing prestige: at rank 50 and prestige 0 the tier 1 entry
    // stays closed, and at rank 0 and prestige 1 it opens.
    EXPECT_EQ(nullptr, CL_FindCrossedChallenge(25, 200, 50, 0, first, -1)) << "the next tier needs prestige 1";
    EXPECT_EQ(CL_GetChallengeRowById(4), CL_FindCrossedChallenge(25, 200, 0, 1, first, -1));
    EXPECT_EQ(nullptr, CL_FindCrossedChallenge(0, 8, 0, 0, first, -1)) << "below the first target";

    // "Ahead" means not yet open to the player, and no entry at all counts as ahead. Id 3 wants
    // rank 4 in tier 0, so rank 3 is too low, but prestige 1 is past that tier and the rank no
    // longer matters. Id 4 is in tier 1, so rank 90 without prestige is not enough.
    EXPECT_TRUE(CL_IsChallengeAhead(nullptr, 0, 0));
    EXPECT_TRUE(CL_IsChallengeAhead(CL_GetChallengeRowById(3), 3, 0));
    EXPECT_FALSE(CL_IsChallengeAhead(CL_GetChallengeRowById(3), 0, 1));
    EXPECT_TRUE(CL_IsChallengeAhead(CL_GetChallengeRowById(4), 90, 0));

    // A weapon-option challenge sorts in a run of its own; the hash search still finds it.
    const ChallengeEntry *withWeapon = CL_GetChallengeRowById(6);
    EXPECT_EQ(0, withWeapon->group);
    EXPECT_EQ(withWeapon, CL_FindChallengeForWeapon(ITEM_SMG, 0));
    EXPECT_EQ(CL_GetChallengeRowById(5), CL_FindChallengeByStat(MILESTONE_GLOBAL, Hash("deaths"), -1));

    // The index asked for next is the number of entries found so far, so the loop ends at the
    // first index without a row. Tiers of one stat count once: the six rows give three distinct
    // ones.
    std::vector<int> distinct;
    for (const ChallengeEntry *e = CL_GetDistinctChallengeRow(0); e; e = CL_GetDistinctChallengeRow(int(distinct.size())))
        distinct.push_back(e->id);
    ASSERT_EQ(3u, distinct.size()) << "kills, deaths, and kills with a weapon";
    EXPECT_EQ(nullptr, CL_GetDistinctChallengeRow(-1));
}

// Global challenges with a weapon option sort after those without one, each run by hash: a stat
// whose hash is below every stat of the first run is still found in the second.
TEST_F(ChallengeTableTest, AGlobalChallengeWithAWeaponIsFoundAcrossTheTwoRuns)
{
    // Sorting by the hash as a signed number puts the lowest hash in names[0], and that name alone
    // gets the weapon option. The loaded order is then names[1] to names[4] followed by names[0],
    // so one binary search over the whole list would look for names[0] at the wrong end.
    std::vector<std::string> names = {"wins", "headshots", "assists", "deaths", "longshots"};
    std::sort(names.begin(), names.end(), [](const std::string &a, const std::string &b) {
        return static_cast<int32_t>(Hash(a.c_str())) < static_cast<int32_t>(Hash(b.c_str()));
    });
    std::vector<MilestoneRow> rows = {{1, 1, "global", names[0], 5, {{MILESTONE_COLUMN_WEAPON, "camo_gold"}}}};
    for (size_t i = 1; i < names.size(); ++i)
        rows.push_back({1, static_cast<int>(i) + 1, "global", names[i], 5});
    ChallengeTables tables(rows);
    EXPECT_EQ(CL_GetChallengeRowById(1), CL_FindChallengeByStat(MILESTONE_GLOBAL, Hash(names[0].c_str()), -1));
    for (size_t i = 1; i < names.size(); ++i)
        EXPECT_EQ(static_cast<int>(i) + 1, CL_FindChallengeByStat(MILESTONE_GLOBAL, Hash(names[i].c_str()), -1)->id);
    EXPECT_EQ(nullptr, CL_FindChallengeByStat(MILESTONE_GLOBAL, Hash("nosuchstat"), -1));
}

TEST_F(ChallengeTableTest, ItemListsExcludeOrIncludeAndTheLookupsForAnItemHonourThem)
{
    // The capture has to exist before the tables, because the unknown item is reported while they
    // load.
    EnginePrintCapture print;
    ChallengeTables tables({
        {1, 1, "weapon_smg", "headshots", 5, {{MILESTONE_COLUMN_EXCEPTIONS, "smg_one nosuchgun"}}},
        {1, 2, "weapon_smg", "headshots", 5, {{MILESTONE_COLUMN_INCLUSIONS, "smg_one"}}},
        {1, 3, "group", "kills", 5, {{MILESTONE_COLUMN_EXCEPTIONS, "weapon_pistol"}}},
        {1, 4, "attachment", "kills", 5, {{MILESTONE_COLUMN_INCLUSIONS, "acog grip"}}},
    });
    EXPECT_TRUE(print.Saw("Item nosuchgun not found for challenge 1\n"));
    EXPECT_EQ(4, CL_GetChallengeCount()) << "an unknown name is skipped, the row kept";
    // Rows 1 and 2 share group and stat, and their lists complement each other: the excluded
    // smg_one is just what row 2 includes. A lookup must therefore pass over an entry that does
    // not apply and go on to the next with the same hash. Item -1 stands for no particular item
    // and passes the list.
    const ChallengeEntry *one = CL_GetChallengeRowById(1);
    EXPECT_FALSE(CL_ChallengeAppliesTo(one, ITEM_SMG));
    EXPECT_TRUE(CL_ChallengeAppliesTo(one, ITEM_SMG_TWO));
    EXPECT_TRUE(CL_ChallengeAppliesTo(one, -1));
    EXPECT_EQ(CL_GetChallengeRowById(2), CL_FindChallengeByStatForItem(MILESTONE_ITEM, Hash("headshots"), ITEM_SMG));
    EXPECT_EQ(one, CL_FindChallengeByStatForItem(MILESTONE_ITEM, Hash("headshots"), ITEM_SMG_TWO));
    EXPECT_EQ(nullptr, CL_FindChallengeByStatForItem(MILESTONE_ITEM, Hash("headshots"), ITEM_PISTOL));
    EXPECT_EQ(CL_GetChallengeRowById(2), CL_FindChallengeByStat(MILESTONE_ITEM, Hash("headshots"), ITEM_SMG));

    // For a "group" row the last argument of the lookup is an item group number, not an item, and
    // the exception list holds group names.
    const int pistols = BG_UnlockablesGetItemGroupFromName("weapon_pistol");
    const int smgs = BG_UnlockablesGetItemGroupFromName("weapon_smg");
    EXPECT_EQ(nullptr, CL_FindChallengeByStat(MILESTONE_GROUP, Hash("kills"), pistols));
    EXPECT_NE(nullptr, CL_FindChallengeByStat(MILESTONE_GROUP, Hash("kills"), smgs));
    const ChallengeEntry *attachment = CL_GetChallengeRowById(4);
    EXPECT_TRUE(CL_ChallengeAppliesTo(attachment, 1)) << "acog";
    EXPECT_TRUE(CL_ChallengeAppliesTo(attachment, 12)) << "grip";
    EXPECT_FALSE(CL_ChallengeAppliesTo(attachment, 23)) << "silencer";
}

TEST_F(ChallengeTableTest, ChallengeStatsGetNumberedSlotsAndFixedStatsKeepTheirNames)
{
    // Ids 3 and 4 are two tiers of one stat and share a slot. Slots are handed out per item in row
    // order, so "longshots" gets the second one on ITEM_SMG and none on the excluded smg_two.
    // "lifetime_" is dropped from a stat name, which is how "lifetime_kills" ends up at the fixed
    // stat "kills".
    std::vector<MilestoneRow> rows = {
        {1, 1, "weapon_smg", "kills", 5},
        {1, 2, "weapon_smg", "lifetime_kills", 5},
        {1, 3, "weapon_smg", "headshotkills", 5},
        {1, 4, "weapon_smg", "headshotkills", 50},
        {1, 5, "weapon_smg", "longshots", 5, {{MILESTONE_COLUMN_EXCEPTIONS, "smg_two"}}},
        {1, 6, "weapon_smg", "ownname", 5, {{18, "TRUE"}}},
        {1, 7, "gamemode", "captures", 5},
        {1, 8, "gamemode", "WINS", 5},
        {1, 9, "group", "lifetime_multikills", 5},
    };
    ChallengeTables tables(rows);
    EXPECT_STREQ("kills", CL_GetItemChallengeStat("kills", ITEM_SMG));
    EXPECT_STREQ("kills", CL_GetItemChallengeStat("kills", -1)) << "a fixed stat needs no item";
    EXPECT_STREQ("challenge1", CL_GetItemChallengeStat("HeadshotKills", ITEM_SMG));
    EXPECT_STREQ("challenge1", CL_GetItemChallengeStat("headshotkills", ITEM_SMG_TWO));
    EXPECT_STREQ("challenge2", CL_GetItemChallengeStat("longshots", ITEM_SMG));
    EXPECT_EQ(nullptr, CL_GetItemChallengeStat("longshots", ITEM_SMG_TWO)) << "excluded: no slot";
    EXPECT_EQ(nullptr, CL_GetItemChallengeStat("ownname", ITEM_SMG)) << "a row with its own stat name gets none";
    EXPECT_EQ(nullptr, CL_GetItemChallengeStat("headshotkills", ITEM_PISTOL));
    EXPECT_EQ(nullptr, CL_GetItemChallengeStat("headshotkills", -1));
    EXPECT_EQ(nullptr, CL_GetItemChallengeStat("", ITEM_SMG));
    EXPECT_STREQ("challenge1", CL_GetGametypeChallengeStat("captures", 0)) << "game type 0 of the stats layout";
    EXPECT_STREQ("wins", CL_GetGametypeChallengeStat("wins", 0)) << "a fixed stat comes back as given";
    EXPECT_EQ(nullptr, CL_GetGametypeChallengeStat("captures", 1)) << "no second game type is defined";
    EXPECT_STREQ("challenge1", CL_GetGroupChallengeStat("multikills", 19));
    EXPECT_STREQ("challenge1", CL_GetChallengeStatName(CL_GetChallengeRowById(4), ITEM_SMG_TWO));
    EXPECT_STREQ("multikills", CL_GetChallengeEntryStatName(CL_GetChallengeRowById(9)));
    EXPECT_STREQ("kills", CL_GetChallengeStatName(CL_GetChallengeRowById(2), ITEM_SMG));
}

TEST_F(ChallengeTableTest, AnItemHoldsSixChallengeStatsAndTheSeventhIsRefused)
{
    std::vector<MilestoneRow> rows;
    for (int i = 1; i <= 7; ++i)
        rows.push_back({1, i, "weapon_smg", "stat" + std::to_string(i), 5});
    // The expected text stops before the index, so the test does not depend on the number the
    // refused item has. The whole row is dropped with its stat, which leaves six entries of seven.
    EnginePrintCapture print;
    ChallengeTables tables(rows);
    EXPECT_TRUE(print.Saw("Challenge 7: no free challenge stat slot for stat7 of index ")) << print.Text();
    EXPECT_EQ(6, CL_GetChallengeCount());
    EXPECT_STREQ("challenge6", CL_GetItemChallengeStat("stat6", ITEM_SMG));
    EXPECT_EQ(nullptr, CL_GetItemChallengeStat("stat7", ITEM_SMG));
}

TEST_F(ChallengeTableTest, BadRowsAreRefusedWithAPrintedError)
{
    struct Case {
        MilestoneRow row;
        const char *error;
    };
    const Case cases[] = {
        {{1, 1, "global", "", 5}, "Challenge 1 has no stat name\n"},
        {{1, 2, "weapon_nothing", "kills", 5}, "Itemgroup weapon_nothing not found for challenge 2\n"},
        {{1, 3, "group", "kills", 5, {{MILESTONE_COLUMN_EXCEPTIONS, "a"}, {MILESTONE_COLUMN_INCLUSIONS, "b"}}},
         "Challenge 3 has both an exception and an inclusion list\n"},
        // "dram" and "vivency" share a hash: the lookups by hash could not tell them apart.
        {{1, 10, "global", "vivency", 5}, "Challenge hash collision for vivency dram\n"},
    };
    // The bad row stands between two good ones by id or before them, and both good ones must
    // survive it. In the collision case "dram" has the lower id 4 and is kept, while "vivency"
    // with id 10 is refused, although it comes first in the list.
    for (const Case &c : cases) {
        EnginePrintCapture print;
        ChallengeTables tables({c.row, {1, 9, "global", "deaths", 1}, {1, 4, "global", "dram", 1}});
        EXPECT_TRUE(print.Saw(c.error)) << c.error << print.Text();
        EXPECT_EQ(2, CL_GetChallengeCount()) << c.error;
        EXPECT_EQ(nullptr, CL_GetChallengeRowById(c.row.id));
        EXPECT_NE(nullptr, CL_GetChallengeRowById(9));
    }
    // The last ChallengeTables object went out of scope with the loop body, so the count is back
    // to 0.
    EXPECT_EQ(0, CL_GetChallengeCount()) << "nothing stays behind the tables";
}

} // namespace
