// The rank table read from its string table: ranks by XP, bands, unlock tokens and the highest
// prestige, and a table that cannot be read leaving no rank data.
#include "client/cl_rank.h"

#include "support/engine_env.h"
#include "support/engine_test_env.h"
#include "support/rank_tables.h"

#include <climits>

#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "support/loc_test_support.h"
#include "support/string_table_builder.h"
#include "support/unlockables_tables.h"

namespace {

class RankTableTest : public EngineTest {};

const std::vector<RankRow> kRanks = {
    {0, 0, 100, ""},
    {1, 100, 300, "pool_guns 2"},
    {2, 300, 600, "pool_guns nosuch pool_perks 3"},
    {3, 600, 1000, "pool_perks"},
};

TEST_F(RankTableTest, RanksComeFromTheXpBands)
{
    RankTables tables(kRanks, 10);
    const struct {
        int xp;
        int rank;
    } cases[] = {{-5, 0}, {0, 0}, {99, 0}, {100, 1}, {299, 1}, {300, 2}, {599, 2}, {600, 3}, {999, 3}, {5000, 3}};
    for (const auto &c : cases)
        EXPECT_EQ(CL_GetRankForXp(c.xp), c.rank) << c.xp;
    EXPECT_EQ(CL_GetRankMinXp(2), 300);
    EXPECT_EQ(CL_GetRankMaxXp(2), 600);
    EXPECT_EQ(CL_GetRankMaxXp(95), 0);
    EXPECT_EQ(CL_GetRankMaxXp(-1), 0);
    EXPECT_EQ(CL_GetMaxRankXp(), 1000);
    EXPECT_EQ(CL_GetMaxPrestige(), 10);
}

TEST_F(RankTableTest, UnlockCellsCountTokensPerTypeAndSkipUnknownNames)
{
    EnginePrintCapture prints;
    RankTables tables(kRanks, 10);
    EXPECT_TRUE(prints.Saw("Unlock name nosuch not found or invalid ID -1\n"));
    const uint8_t *one = CL_GetRankUnlocks(1);
    const uint8_t *two = CL_GetRankUnlocks(2);
    const uint8_t *three = CL_GetRankUnlocks(3);
    ASSERT_TRUE(one && two && three);
    EXPECT_EQ(one[0], 2);
    EXPECT_EQ(one[1], 0);
    // A name followed by another name grants one token.
    EXPECT_EQ(two[0], 1);
    EXPECT_EQ(two[1], 3);
    EXPECT_EQ(three[1], 1);
    EXPECT_EQ(CL_GetRankUnlocks(4), nullptr);
}

TEST_F(RankTableTest, ACountOfZeroIsReadAsTheNextName)
{
    EnginePrintCapture prints;
    RankTables tables({{0, 0, 100, "pool_guns 0 pool_perks"}}, 10);
    EXPECT_TRUE(prints.Saw("Unlock name 0 not found or invalid ID -1\n"));
    const uint8_t *unlocks = CL_GetRankUnlocks(0);
    ASSERT_TRUE(unlocks);
    EXPECT_EQ(unlocks[0], 1);
    EXPECT_EQ(unlocks[1], 1);
}

TEST_F(RankTableTest, RankCellsAndIconsComeFromTheirRows)
{
    RankTables tables({{0, 0, 100, "", {{5, "RANK_PVT"}}}, {1, 100, 300, "", {{5, "RANK_CPL"}, {14, "2"}}}}, 10);
    EXPECT_STREQ(CL_GetRankData(1, 5), "RANK_CPL");
    EXPECT_STREQ(CL_GetRankData(1, 14), "2");
    EXPECT_STREQ(CL_GetRankData(7, 5), "");
    // The icon table's row "0" holds "rank_pvt" for prestige 0 only.
    EXPECT_STREQ(CL_GetRankIconName(0, 0), "rank_pvt");
    EXPECT_EQ(CL_GetRankIconName(0, 1), nullptr);
    EXPECT_EQ(CL_GetRankIconName(1, 0), nullptr);
    EXPECT_EQ(CL_GetRankIconName(-1, 0), nullptr);
    EXPECT_EQ(CL_GetRankIconName(0, -1), nullptr);
    EXPECT_STREQ(CL_GetZombieRankIconName(0, 0), "rank_pvt");
    EXPECT_EQ(CL_GetZombieRankIconName(0, 5), nullptr);
    // A name that no material answers gives no icon.
    Material *icon = reinterpret_cast<Material *>(1);
    CL_GetRankIcon(1, 0, &icon);
    EXPECT_EQ(icon, nullptr);
    // Without fast files no icon is named.
    const dvar_t *useFastFile = Dvar_FindByName("useFastFile");
    ASSERT_TRUE(useFastFile);
    Dvar_SetBool(useFastFile, false);
    EXPECT_EQ(CL_GetRankIconName(0, 0), nullptr);
    Dvar_SetBool(useFastFile, true);
}

// The zombies tier table: tier rows from row 3 with the hours of play and the level thresholds.
class RankTierTableTest : public RankTableTest {
  protected:
    void SetUp() override
    {
        RankTableTest::SetUp();
        m_zombies = Com_SessionMode_IsZombiesGame();
        Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, true);
        const dvar_t *useFastFile = Dvar_FindByName("useFastFile");
        m_fastFiles = useFastFile && Dvar_GetBool(useFastFile);
        LocTest_SetFastFiles(true);
    }
    void TearDown() override
    {
        StringTableTest_ForgetTables();
        CL_LoadRankTierTable();
        Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, m_zombies);
        LocTest_SetFastFiles(m_fastFiles);
        RankTableTest::TearDown();
    }
    void Load(const std::vector<std::vector<std::string>> &rows)
    {
        m_tables.Table("mp/rankTierTable_zm.csv", rows);
        CL_LoadRankTierTable();
    }
    bool m_zombies = false;
    bool m_fastFiles = false;
    UnlockablesTables m_tables;
};

TEST_F(RankTierTableTest, TimePlayedPicksTheTierAndTheRatioItsLevel)
{
    EXPECT_EQ(CL_GetZombieRankLevel(100, 1000, 5), 0) << "no table read yet";
    Load({{"tiers"},
          {"columns", "3"},
          {"tiers", "1"},
          {"0", "1", "1", "2", "3"},
          {"1", "10", "10", "20", ""}});
    const struct {
        int timePlayed;
        unsigned int b, c;
        int level;
    } cases[] = {
        {100, 1000, 0, 0},      // ratio 0 is below every threshold
        {100, 0, 50, 0},        // no b: ratio 0
        {100, 1000, 1, 0},      // ratio 1 does not pass the first threshold 1
        {100, 1000, 2, 1},      // passes 1
        {100, 1000, 5, 3},      // passes all three values; never a fourth
        {3600, 1000, 5, 3},     // an hour exactly is still the first tier
        {3601, 1000, 15, 1},    // the second tier's thresholds 10 and 20
        {3601, 1000, 25, 2},    // passes both; the empty third cell ends the walk
        {99999, 1000, 25, 2},   // the top tier stays the last
    };
    for (const auto &c : cases)
        EXPECT_EQ(CL_GetZombieRankLevel(c.timePlayed, c.b, c.c), c.level) << c.timePlayed << " " << c.c;
}

// A tier table of `tiers` tiers (and the first row again per tier) of 20 values each.
std::vector<std::vector<std::string>> WideTierRows(int tiers)
{
    std::vector<std::string> wide = {"0", "1"};
    for (int i = 1; i <= 20; ++i)
        wide.push_back(std::to_string(i));
    std::vector<std::vector<std::string>> rows = {{"tiers"}, {"columns", "20"}, {"tiers", std::to_string(tiers)}};
    for (int tier = 0; tier <= tiers; ++tier)
        rows.push_back(wide);
    return rows;
}

TEST_F(RankTierTableTest, ValuesPastTheRecordAreCut)
{
    EnginePrintCapture prints;
    Load(WideTierRows(7));
    EXPECT_TRUE(prints.Saw("cut to 16"));
    // Only 16 values are read: a ratio above all 20 stops at the sixteenth.
    EXPECT_EQ(CL_GetZombieRankLevel(0, 1000, 100), 16);
    EXPECT_EQ(CL_GetZombieRankLevel(INT_MAX, 1000, 100), 16);
    EXPECT_EQ(CL_GetZombieRankLevel(0, 1000, 3), 2);
}

TEST_F(RankTierTableTest, EightTiersRefuseTheTable)
{
    EnginePrintCapture prints;
    Load(WideTierRows(8));
    EXPECT_TRUE(prints.Saw("fewer than 8 are allowed"));
    EXPECT_EQ(CL_GetZombieRankLevel(0, 1000, 100), 0) << "no level from a refused table";
    EXPECT_EQ(CL_GetZombieRankLevel(INT_MAX, 1000, 3), 0);
}

TEST_F(RankTableTest, AnOversizedOrMissingTableLeavesNoRankData)
{
    std::vector<RankRow> tooMany;
    for (int i = 0; i < MAX_RANK_ROWS + 1; ++i)
        tooMany.push_back({i, i * 10, i * 10 + 10, ""});
    {
        RankTables tables(tooMany, 10);
        EXPECT_EQ(CL_GetRankForXp(500), 0);
        EXPECT_EQ(CL_GetMaxRankXp(), INT_MAX);
    }
    {
        std::vector<RankRow> full(tooMany.begin(), tooMany.end() - 1);
        RankTables tables(full, 10);
        EXPECT_EQ(CL_GetRankForXp(500), 50);
    }
    EXPECT_EQ(CL_GetRankForXp(500), 0);
    EXPECT_EQ(CL_GetMaxPrestige(), -1);
}

} // namespace
