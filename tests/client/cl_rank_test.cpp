// The rank table read from its string table: ranks by XP, bands, unlock tokens and the highest
// prestige, and a table that cannot be read leaving no rank data.
#include "client/cl_rank.h"

#include "support/engine_env.h"
#include "support/engine_test_env.h"
#include "support/rank_tables.h"

#include <climits>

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
