/*
 * Checks how a map name leads to the names of its two factions and of their zones. A lookup takes
 * the map's row in the table of the current session mode, fills an empty cell from the default
 * row, and adds the map's suffix; a zone name wraps the result in a prefix and an ending. Session
 * mode, team count, tables and the useFastFile dvar are shared by the whole process, so the
 * fixture sets them up and puts them back around a test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/db_registry.h"
#include "qcommon/com_error.h"
#include "qcommon/com_factions.h"
#include "qcommon/com_gametype_settings.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "qcommon/netproto_test_support.h"
#include "support/engine_env.h"
#include "support/gametype_settings_ddl.h"
#include "support/string_table_builder.h"

namespace {
// Builds a row of 17 cells with columns 0 to 2 and 16 filled; the cells between stay empty so that
// the suffix sits in the last column.
std::vector<std::string> MapRow(const std::string &map, const std::string &team1, const std::string &team2,
                                const std::string &suffix = "")
{
    std::vector<std::string> row(17);
    row[0] = map;
    row[1] = team1;
    row[2] = team2;
    row[16] = suffix;
    return row;
}

class ComFactionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NetProtoTest_Init();
        GametypeSettingsTest_Install();
        GametypeSettingsTest_Reset();
        m_savedSession = sSessionModeState;
        sSessionModeState = 0;
        // Forgetting comes before linking, so that lookups meet the fixture's tables and not those
        // of an earlier test.
        StringTableTest_ForgetTables();
        m_mpTable.Link();
        m_zmTable.Link();
        // The tables are the registry's: the fast-file road, whatever road a test before left.
        m_useFastFile = Dvar_FindByName("useFastFile");
        // Read before the dvar is switched on, as this is the value TearDown puts back.
        m_fastFiles = IsFastFileLoad();
        if (m_useFastFile)
            Dvar_SetBool(m_useFastFile, true);
    }
    void TearDown() override
    {
        if (m_useFastFile)
            Dvar_SetBool(m_useFastFile, m_fastFiles);
        // The tables are members and die with the fixture, so they must not stay registered.
        StringTableTest_ForgetTables();
        Com_GametypeSettings_SetValueByName("teamCount", 0);
        sSessionModeState = m_savedSession;
    }

    StringTableBuilder m_mpTable{"mp/mapsTable.csv",
                                 {MapRow("default", "seals", "pmc"), MapRow("mp_la", "fbi", "", "night"),
                                  MapRow("MP_Raid", "navy", "isa")}};
    StringTableBuilder m_zmTable{"zm/mapsTable.csv", {MapRow("default", "cdc", "cia")}};
    int32_t m_savedSession = 0;
    const dvar_t *m_useFastFile = nullptr;
    bool m_fastFiles = true;
};
} // namespace

TEST_F(ComFactionsTest, MapsTakeTheirRowOrTheDefaultRow)
{
    // The table spells this row MP_Raid, so map names are matched in any letter case.
    EXPECT_STREQ("navy", Com_GetTeam1Faction("mp_raid"));
    EXPECT_STREQ("isa", Com_GetTeam2Faction("mp_raid"));
    EXPECT_STREQ("seals", Com_GetTeam1Faction("mp_unknown"));
    EXPECT_STREQ("pmc", Com_GetTeam2Faction("mp_unknown"));
    // An empty cell falls back to the default row; the map's suffix still applies.
    EXPECT_STREQ("fbi_night", Com_GetTeam1Faction("mp_la"));
    EXPECT_STREQ("pmc_night", Com_GetTeam2Faction("mp_la"));

    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, true);
    // There is no zm_transit row, so the default row of the zombies table answers.
    EXPECT_STREQ("cdc", Com_GetTeam1Faction("zm_transit"));
}

TEST_F(ComFactionsTest, FactionZoneNames)
{
    char zone[64];
    EXPECT_TRUE(Com_GetTeam1FactionZone("mp_raid", zone, sizeof(zone)));
    EXPECT_STREQ("faction_navy_mp", zone);
    EXPECT_TRUE(Com_GetTeam2FactionZone("mp_la", zone, sizeof(zone)));
    EXPECT_STREQ("faction_pmc_night_mp", zone);
    char small[8];
    // The name faction_navy_mp needs 16 bytes with its terminator. With 8 the call fails and
    // leaves an empty string, not a cut name.
    EXPECT_FALSE(Com_GetTeam1FactionZone("mp_raid", small, sizeof(small)));
    EXPECT_STREQ("", small);
}

TEST_F(ComFactionsTest, ThreeOrMoreTeamsMakeTeamOneMultiteam)
{
    ASSERT_TRUE(Com_GametypeSettings_SetValueByName("teamCount", 4));
    EXPECT_STREQ("multiteam", Com_GetTeam1Faction("mp_raid"));
    EXPECT_STREQ("multiteam_night", Com_GetTeam1Faction("mp_la"));
    EXPECT_EQ(nullptr, Com_GetTeam2Faction("mp_raid"));
    // The buffer starts with text, so the check below shows that a failed call empties it.
    char zone[64] = "stale";
    EXPECT_FALSE(Com_GetTeam2FactionZone("mp_raid", zone, sizeof(zone)));
    EXPECT_STREQ("", zone);
}

TEST_F(ComFactionsTest, FactionZonesOutsideZombiesOnly)
{
    EXPECT_TRUE(Com_IsFactionZone("faction_navy_mp"));
    // Unlike map names, the zone prefix is compared with its letter case.
    EXPECT_FALSE(Com_IsFactionZone("Faction_navy_mp"));
    EXPECT_FALSE(Com_IsFactionZone("mp_raid"));
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, true);
    EXPECT_FALSE(Com_IsFactionZone("faction_navy_mp"));
}

TEST_F(ComFactionsTest, MissingTableIsReported)
{
    StringTableTest_ForgetTables();
    // Neither the table nor the default string table is registered: the registry drops.
    bool raised = false;
    try {
        Com_GetTeam1Faction("mp_raid");
    } catch (const ComErrorUnwind &) {
        raised = true;
    }
    EXPECT_TRUE(raised);
    // The exception was caught here and not by a recovery call, so the error it left pending is
    // cleared by hand.
    EngineEnv_ClearPendingError();
}
