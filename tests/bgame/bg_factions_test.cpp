// Factions by map and team name, their colours, and the script movers' animation-tree list.
#include <gtest/gtest.h>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_factions.h"
#include "bgame/bg_test_support.h"
#include "game/g_team.h"
#include "qcommon/com_gametype_settings.h"
#include "qcommon/com_sessionmode.h"
#include "support/gametype_settings_ddl.h"
#include "support/loc_test_support.h"
#include "support/unlockables_tables.h"

namespace {

// Colours, game-type settings and string tables are global, so the fixture resets them both before
// and after each test. Otherwise one test's maps table or team count would decide the factions of
// the next.
class BgFactionsTest : public BgTest {
protected:
    void SetUp() override
    {
        BgTest::SetUp();
        // Colours a client's game state loaded before.
        BG_ResetFactionColors();
        GametypeSettingsTest_Install();
        GametypeSettingsTest_Reset();
        // Tables of earlier tests are dropped before this fixture adds its own.
        StringTableTest_ForgetTables();
        LocTest_SetFastFiles(true);
        // The columns are faction, team name, red, green and blue. The default faction carries
        // TEAM_NONE, so a search by the name of a playing team does not find it.
        m_tables.Table("mp/factiontable.csv", {{"fac_a", "TEAM_ALLIES", "255", "128", "0"},
                                               {"fac_b", "TEAM_AXIS", "0", "0", "255"},
                                               {"fac_three", "TEAM_THREE", "10", "20", "30"},
                                               {"fac_default_allies", "TEAM_NONE", "255", "255", "255"}});
    }
    void TearDown() override
    {
        BG_ResetFactionColors();
        GametypeSettingsTest_Reset();
        StringTableTest_ForgetTables();
        BgTest::TearDown();
    }
    // A row holds the map name, then the allies' faction and the axis' faction.
    void Maps(const std::vector<std::vector<std::string>> &rows) { m_tables.Table("mp/mapsTable.csv", rows); }
    // A fatal assertion returns only from this helper; the calling test would carry on with the
    // old count.
    static void TeamCount(uint32_t count) { ASSERT_TRUE(Com_GametypeSettings_SetValueByName("teamCount", count)); }

    UnlockablesTables m_tables;
};

// With two teams, allies and axis come from the map's row. A third team has no column there and is
// found by its team name, as are all teams once there are more than two.
TEST_F(BgFactionsTest, TwoTeamsTakeTheMapsFactionsAndMoreGoByTeamName)
{
    Maps({{"default", "fac_default_allies", "fac_default_axis"}, {"mp_room", "fac_a", "fac_b"}});
    TeamCount(2);
    EXPECT_STREQ("fac_default_allies", BG_GetFactionForTeam(TEAM_ALLIES, "mp_unknown")) << "no row: the default";
    EXPECT_STREQ("fac_b", BG_GetFactionForTeam(TEAM_AXIS, "mp_room"));
    EXPECT_STREQ("fac_three", BG_GetFactionForTeam(TEAM_THREE, "mp_room"));
    TeamCount(4);
    EXPECT_STREQ("fac_a", BG_GetFactionForTeam(TEAM_ALLIES, "mp_unknown")) << "by team name, not the map's";
    EXPECT_STREQ("fac_three", BG_GetFactionForTeam(TEAM_THREE, "mp_room"));
    // No row of the faction table names this team, so the result is an empty string and not null.
    EXPECT_STREQ("", BG_GetFactionForTeam(TEAM_FOUR, "mp_room"));
    EXPECT_TRUE(BG_IsTeamBasedGame());
}

// Neither the map nor a default row is found, which must give an empty name, not the first row.
TEST_F(BgFactionsTest, AMapsTableWithoutDefaultGivesNoFaction)
{
    Maps({{"mp_room", "fac_a", "fac_b"}});
    TeamCount(2);
    EXPECT_STREQ("", BG_GetFactionForTeam(TEAM_ALLIES, "mp_other"));
}

TEST_F(BgFactionsTest, ColoursAreTheTablesComponentsOver255)
{
    // Components start outside the range 0 to 1, so one that was not written would show.
    float color[4] = {-1, -1, -1, -1};
    // The name is matched without regard to case: the table spells it fac_a. Green is 128 / 255 =
    // 0.50196, and alpha is 1 although the table has no column for it.
    ASSERT_TRUE(BG_GetFactionColor("FAC_A", color));
    EXPECT_FLOAT_EQ(1.0f, color[0]);
    EXPECT_NEAR(0.50196f, color[1], 1e-5f);
    EXPECT_FLOAT_EQ(0.0f, color[2]);
    EXPECT_FLOAT_EQ(1.0f, color[3]);
    // A failed lookup must leave the caller's array as it was.
    float untouched[4] = {7, 7, 7, 7};
    EXPECT_FALSE(BG_GetFactionColor("fac_missing", untouched));
    EXPECT_FLOAT_EQ(7.0f, untouched[0]);

    Maps({{"default", "fac_a", "fac_b"}});
    TeamCount(2);
    // mp_room has no row in this table, so the default row applies: axis gets fac_b, whose blue of
    // 255 becomes 1.
    BG_LoadFactionColors("mp_room");
    float team[4];
    BG_GetTeamColor(TEAM_AXIS, team);
    EXPECT_FLOAT_EQ(1.0f, team[2]);
    BG_GetTeamColor(TEAM_FREE, team);
    EXPECT_FLOAT_EQ(0.0f, team[0]) << "a team without a faction is black";
}

TEST_F(BgFactionsTest, ScriptMoverTreesRegisterInZombiesOnlyAndRefuseASeventeenth)
{
    // One tree more than the list can hold, so the last registration in the loop is refused.
    XAnim_s trees[MAX_SCRIPTMOVER_ANIMTREES + 1] = {};
    entity_state_t es = {};
    es.eType = ET_SCRIPTMOVER;
    BG_RegisterScriptMoverAnimTree(SCRIPTMOVER_SIDE_SERVER, &trees[0]);
    EXPECT_EQ(0, BG_GetScriptMoverAnimTreeCount(SCRIPTMOVER_SIDE_SERVER)) << "outside zombies nothing registers";

    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, true);
    EnginePrintCapture print;
    for (XAnim_s &tree : trees) {
        // All trees share one name, which brings up the re-registration warning, yet each still
        // takes a place because the count reaches the maximum.
        tree.debugName = "tree";
        BG_RegisterScriptMoverAnimTree(SCRIPTMOVER_SIDE_SERVER, &tree);
    }
    EXPECT_EQ(MAX_SCRIPTMOVER_ANIMTREES, BG_GetScriptMoverAnimTreeCount(SCRIPTMOVER_SIDE_SERVER));
    EXPECT_TRUE(print.Saw("Warning - re-registration of animtree tree.\n"));
    EXPECT_TRUE(print.Saw("is not registered"));
    BG_SetScriptMoverAnim(SCRIPTMOVER_SIDE_SERVER, &es, &trees[2], 5, 1);
    // The tree id is the list index plus one, so index 2 gives 3. That leaves 0 free to mean no
    // tree, which is what clearing stores.
    EXPECT_EQ(3, es.un2.moverState.treeId);
    EXPECT_EQ(5, es.un2.moverState.animId);
    BG_ClearScriptMoverAnim(&es);
    EXPECT_EQ(0, es.un2.moverState.treeId);
    // The list is global and points into the local array, so it must be emptied before the test
    // returns.
    BG_ClearScriptMoverAnimTrees(SCRIPTMOVER_SIDE_SERVER);
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, false);
}

} // namespace
