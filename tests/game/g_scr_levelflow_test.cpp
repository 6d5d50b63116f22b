// Ending and restarting the level, votes shown to players and the type questions of the MP
// functions.
#include "game/g_builtin_test_support.h"

#include "game/g_csindex.h"
#include "game/g_misc.h"
#include "game/g_scr_levelflow.h"
#include "qcommon/cmd.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_sessionmode.h"
#include "server/sv_init.h"
#include "support/loc_test_support.h"

namespace {

// Runs the level-flow builtins by name through the fixture's Error and Value helpers and checks
// the error text, level.exitLevel and the configstrings they leave. SetUp makes local client 0 the
// primary one for each test, and TearDown empties the command buffer before taking that back, so a
// queued restart cannot run in a later test. The vote test sets the fields of level by hand and
// reads what clients would see through Cs.
class LevelFlowTest : public GameBuiltinTest {
protected:
    static void SetUpTestSuite()
    {
        GameBuiltinTest::SetUpTestSuite();
        LocFileSystem fs;
        fs.Start();
    }
    void SetUp() override
    {
        GameBuiltinTest::SetUp();
        // The dedicated server's console is its primary local client.
        Com_LocalClients_SetPrimary(0, true);
    }
    void TearDown() override
    {
        // The commands the builtins queued are not run here.
        Cbuf_Init();
        Com_LocalClients_SetPrimary(0, false);
        GameBuiltinTest::TearDown();
    }
    static std::string Cs(int index)
    {
        char text[1024];
        SV_GetConfigstring(index, text, sizeof(text));
        return text;
    }
};

TEST_F(LevelFlowTest, TheLevelEndsOnce)
{
    EXPECT_EQ(Error("map_restart", {I(1)}), "");
    EXPECT_EQ(level.exitLevel, EXIT_LEVEL_RESTART);
    EXPECT_EQ(G_GetSavePersist(), 1);
    EXPECT_EQ(Error("map_restart", {}), "map_restart already called");
    EXPECT_EQ(Error("exitlevel", {}), "map_restart already called");
    // killserver is accepted while a restart is pending and replaces exitLevel, so the refusal
    // that follows names exitlevel instead of map_restart.
    EXPECT_EQ(Error("killserver", {}), "");
    EXPECT_EQ(level.exitLevel, EXIT_LEVEL_EXIT);
    EXPECT_EQ(Error("missionfailed", {}), "exitlevel already called");
}

TEST_F(LevelFlowTest, MapOfAMissingOrUnsafeNameDoesNothing)
{
    LocTest_WithEmptyFileSystem([&] {
        EXPECT_EQ(Error("map", {S("mp_nosuchmap")}), "");
        // The semicolon would end the map command in the command buffer and start a second one.
        EXPECT_EQ(Error("map", {S("mp_room;quit")}), "");
    });
    EXPECT_EQ(level.exitLevel, EXIT_LEVEL_NONE);
}

TEST_F(LevelFlowTest, VoteConfigstrings)
{
    level.voteTime = 5000;
    level.voteYes = 2;
    level.voteNo = 1;
    Error("setvotestring", {S("GAME_VOTE_MAPRESTART")});
    EXPECT_EQ(Cs(CS_VOTE_STRING), "GAME_VOTE_MAPRESTART");
    EXPECT_EQ(Cs(CS_VOTE_TIME), "5000");
    EXPECT_EQ(Cs(CS_VOTE_YES), "2");
    EXPECT_EQ(Cs(CS_VOTE_NO), "1");
    Error("setvotenocount", {I(7)});
    EXPECT_EQ(Cs(CS_VOTE_NO), "7");
    EXPECT_EQ(Cs(CS_VOTE_YES), "2");
    Error("setvoteyescount", {I(4)});
    EXPECT_EQ(Cs(CS_VOTE_YES), "4");
    // The 7 is gone: a count builtin writes its argument to its own configstring and refills the
    // other from level, where voteNo is still 1.
    EXPECT_EQ(Cs(CS_VOTE_NO), "1");
}

TEST_F(LevelFlowTest, SessionQuestions)
{
    EXPECT_EQ(Value("issplitscreen", {}), "0");
    EXPECT_EQ(Value("isglobalstatsserver", {}), "1");
    EXPECT_EQ(Error("getgametypeenumfromname", {S("dm"), I(0)}),
              "GetGameTypeEnumFromName: Invalid gametype parameter: 'dm' supplied to GetGameTypeEnumFromName");
}

} // namespace
