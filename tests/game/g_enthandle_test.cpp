// Entity handles: rings of references per entity that freeing the entity clears at once, the
// shared row array and its limit, and the enemy team masks.
#include <gtest/gtest.h>

#include <vector>

#include "game/g_enthandle.h"
#include "game/g_test_support.h"
#include "game/g_utils.h"
#include "qcommon/com_error.h"
#include "support/engine_test_env.h"

namespace {

using EntHandleTest = GameTest;

// The rows remember where each handle lives, which lets freeing the entity reset handles held in a
// local array it knows nothing else about.
TEST_F(EntHandleTest, FreeingTheEntityClearsEveryHandleAndGivesTheirRowsBack)
{
    game_entity_t *target = G_Spawn();
    EntHandle handles[3] = {};
    for (EntHandle &handle : handles)
        handle.setEnt(target);
    EXPECT_EQ(3, g_usedEntHandle);
    handles[0].setEnt(target);
    EXPECT_EQ(3, g_usedEntHandle) << "pointing a handle at its own target takes no row";
    EXPECT_EQ(target, handles[1].ent());
    EXPECT_EQ(target->s.number, handles[2].entnum());

    G_FreeEntity(target);
    for (const EntHandle &handle : handles) {
        EXPECT_FALSE(handle.isDefined());
        // Index 0 means the handle holds no row.
        EXPECT_EQ(0, handle.infoIndex);
    }
    EXPECT_EQ(0, g_usedEntHandle);
    EXPECT_EQ(0, g_entitiesHandleList[target - g_entities]);
}

// The opposite direction: here the entity that contains the handles goes away while their target
// lives on, so its ring must end up empty.
TEST_F(EntHandleTest, FreeingAnEntityReleasesTheThreeHandlesItHolds)
{
    game_entity_t *holder = G_Spawn();
    game_entity_t *target = G_Spawn();
    holder->r.ownerNum.setEnt(target);
    holder->parent.setEnt(target);
    holder->missileTargetEnt.setEnt(target);
    EXPECT_EQ(3, g_usedEntHandle);
    G_FreeEntity(holder);
    EXPECT_EQ(0, g_usedEntHandle) << "no row keeps the address of the freed entity's handles";
    EXPECT_EQ(0, g_entitiesHandleList[target - g_entities]);
}

TEST_F(EntHandleTest, ClearingOneHandleKeepsTheOthersAndMovesTheHead)
{
    game_entity_t *target = G_Spawn();
    game_entity_t *other = G_Spawn();
    EntHandle handles[3] = {};
    for (EntHandle &handle : handles)
        handle.setEnt(target);
    // Taken by reference, so the checks below see the head as it changes.
    uint16_t &head = g_entitiesHandleList[target - g_entities];
    ASSERT_EQ(handles[0].infoIndex, head) << "later rows go in behind the head";
    handles[0].setEnt(nullptr);
    EXPECT_FALSE(handles[0].isDefined());
    EXPECT_NE(0, head);
    EXPECT_NE(handles[0].infoIndex, head);
    handles[1].setEnt(other);
    EXPECT_EQ(other, handles[1].ent());
    // Clearing the first handle gave a row back, while moving the second left the total as it was:
    // one row for each target.
    EXPECT_EQ(2, g_usedEntHandle);
    G_FreeEntity(target);
    EXPECT_FALSE(handles[2].isDefined());
    EXPECT_TRUE(handles[1].isDefined()) << "a handle moved to another entity is left alone";
    // The handle is a local, so it is released before it goes out of scope and its row stops
    // referring to it.
    handles[1].setEnt(nullptr);
    EXPECT_EQ(0, g_usedEntHandle);
}

TEST_F(EntHandleTest, TheHandleBeyondTheRowsEndsTheMap)
{
    game_entity_t *target = G_Spawn();
    // Sized once and not grown afterwards, since moving the handles would leave the rows with old
    // addresses.
    std::vector<EntHandle> handles(ENT_HANDLE_COUNT);
    // One handle fewer than ENT_HANDLE_COUNT fills the rows, because index 0 is kept for no row.
    for (int i = 0; i < ENT_HANDLE_COUNT - 1; ++i)
        handles[i].setEnt(target);
    EXPECT_EQ(ENT_HANDLE_COUNT - 1, g_usedEntHandle);
    CmdPrintCapture prints;
    EXPECT_TRUE(EngineEnv_Raises([&] { handles.back().setEnt(target); }));
    EXPECT_STREQ("ENT_HANDLE_COUNT exceeded - increase size", com_errorMessage);
    EXPECT_TRUE(prints.Saw("entHandle refcounts:\n"));
    EXPECT_FALSE(handles.back().isDefined());
    G_FreeEntity(target);
    EXPECT_EQ(0, g_usedEntHandle);
    // The rows of the freed ring serve again.
    handles[0].setEnt(G_Spawn());
    EXPECT_EQ(1, g_usedEntHandle);
    G_FreeEntity(handles[0].ent());
}

TEST(SentientEnemyTeamMask, TeamsOneToEightWithoutTheGivenOne)
{
    // Team t is bit t, and teams 1 to 8 together are 0x1fe. Team 2 drops 0x4, leaving 0x1fa;
    // entries 0 and 9 have no enemies.
    const int expected[TEAM_NUM_TEAMS] = {0, 0x1fc, 0x1fa, 0x1f6, 0x1ee, 0x1de, 0x1be, 0x17e, 0xfe, 0};
    for (int team = 0; team < TEAM_NUM_TEAMS; ++team)
        EXPECT_EQ(expected[team], Sentient_EnemyTeamMask(team)) << "team " << team;
}

} // namespace
