// League, match-record and achievement builtins as native calls of the server's scripts: slot 0
// is a bot, slot 1 a human.
#include "game/g_bot_test_support.h"

#include "client_mp/party_members.h"
#include "game/g_scr_league.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/cmd.h"
#include "qcommon/dvar.h"
#include "support/server_commands.h"

namespace {

class ScrLeagueTest : public BotGameTest {
protected:
    static constexpr scr_entref_t kHuman = {1, 0, 0};
    void SetUp() override
    {
        BotGameTest::SetUp();
        Dvar_SetFromStringByName("sv_leagueHashKey", "0123456789abcdef0123456789abcdef");
    }
    void TearDown() override
    {
        Dvar_SetFromStringByName("sv_leagueHashKey", "");
        Com_GameMode_SetMode(GAMEMODE_LEAGUE_MATCH, false);
        BotGameTest::TearDown();
    }
    static std::string Outcome(int outcome)
    {
        const int hash = PartyHost_HashLeagueValues(Dvar_GetString(Dvar_FindVar("sv_leagueHashKey")), 0, 0, 0.0f, 0, 0);
        return "_ \"" + std::to_string(outcome) + "\" " + std::to_string(hash);
    }
};

TEST_F(ScrLeagueTest, ADrawGivesEveryConnectedPlayerOutcomeFiveAndOutsideALeagueNothingIsSent)
{
    EXPECT_EQ("", Call({Str("draw")}, [] { GScr_RecordLeagueWinner(); }).error);
    EXPECT_TRUE(ServerTest_ReliableCommands(1).empty());
    Com_GameMode_SetMode(GAMEMODE_LEAGUE_MATCH, true);
    Call({Str("draw")}, [] { GScr_RecordLeagueWinner(); });
    EXPECT_EQ((std::vector<std::string>{Outcome(5)}), ServerTest_ReliableCommands(1));
    // The bot is no league player.
    EXPECT_TRUE(ServerTest_ReliableCommands(0).empty());
    Call({Str("axis")}, [] { GScr_RecordLeagueWinner(); });
    Call({Str("allies")}, [] { GScr_RecordLeagueWinner(); });
    Call({}, [] { ScrCmd_RecordLeaguePreLoser(kHuman); });
    EXPECT_EQ((std::vector<std::string>{Outcome(5), Outcome(1), Outcome(2), Outcome(3)}), ServerTest_ReliableCommands(1));
}

// The key is the operator's: the program holds none, and without one no outcome is vouched for.
TEST_F(ScrLeagueTest, WithoutAKeyNoOutcomeIsSent)
{
    Dvar_SetFromStringByName("sv_leagueHashKey", "");
    EXPECT_STREQ("", Dvar_GetString(Dvar_FindVar("sv_leagueHashKey")));
    Com_GameMode_SetMode(GAMEMODE_LEAGUE_MATCH, true);
    EnginePrintCapture prints;
    Call({Str("allies")}, [] { GScr_RecordLeagueWinner(); });
    EXPECT_TRUE(ServerTest_ReliableCommands(1).empty());
    EXPECT_NE(std::string::npos, prints.Text().find("League outcome of client 1 not sent: sv_leagueHashKey is not set."));
}

// The key vouches for the results: it is never shown, dumped or sent, only the hashes it makes.
TEST_F(ScrLeagueTest, TheHashKeyIsShownOnlyAsAMask)
{
    const char *key = Dvar_GetString(Dvar_FindVar("sv_leagueHashKey"));
    ASSERT_TRUE(key[0]);
    EnginePrintCapture prints;
    for (const char *line : {"dvarlist", "dvardump", "sv_leagueHashKey"})
        Cmd_ExecuteLineNoItem(0, 0, line);
    EXPECT_EQ(std::string::npos, prints.Text().find(key));
    EXPECT_NE(std::string::npos, prints.Text().find("sv_leagueHashKey,\"********\""));
    EXPECT_NE(std::string::npos, prints.Text().find("\"sv_leagueHashKey\" is: \"********"));
}

TEST_F(ScrLeagueTest, TheDrawBonusIsTheMeanTruncatedTowardZero)
{
    EXPECT_EQ(-2, G_LeagueOutcomeBonus(LEAGUE_OUTCOME_DRAW, 3, -8));
    EXPECT_EQ(5, G_LeagueOutcomeBonus(LEAGUE_OUTCOME_DRAW, 7, 4));
    EXPECT_EQ(7, G_LeagueOutcomeBonus(LEAGUE_OUTCOME_WIN, 7, 4));
    EXPECT_EQ(4, G_LeagueOutcomeBonus(LEAGUE_OUTCOME_LOSS, 7, 4));
    EXPECT_EQ(4, G_LeagueOutcomeBonus(LEAGUE_OUTCOME_EARLY_LOSS, 7, 4));
}

TEST_F(ScrLeagueTest, GameResultValuesByTeamText)
{
    struct Row {
        const char *team;
        bool isDraw;
        int winningTeam;
    };
    for (const Row &row : {Row{"draw", true, 0}, Row{"allies", false, 1}, Row{"axis", false, 2}, Row{"team3", false, 3},
                           Row{"team5", false, 5}, Row{"team8", false, 8}, Row{"team9", false, 0}, Row{"", false, 0}}) {
        bool isDraw = !row.isDraw;
        int winningTeam = -1;
        G_GameResultValues(row.team, &isDraw, &winningTeam);
        EXPECT_EQ(row.isDraw, isDraw) << row.team;
        EXPECT_EQ(row.winningTeam, winningTeam) << row.team;
    }
}

TEST_F(ScrLeagueTest, AchievementsAndLeaderboardsAreClientCommands)
{
    // The name is checked before the self.
    EXPECT_EQ("giveachievement: achievement must be named",
              Call({Str("")}, [] { ScrCmd_GiveAchievement({static_cast<uint16_t>(ENTITYNUM_WORLD), 0, 0}); }).error);
    EXPECT_EQ("giveachievement: entity must be a player entity",
              Call({Str("first_blood")}, [] { ScrCmd_GiveAchievement({static_cast<uint16_t>(ENTITYNUM_WORLD), 0, 0}); }).error);
    Call({Str("first_blood")}, [] { ScrCmd_GiveAchievement(kHuman); });
    Call({}, [] { ScrCmd_UploadLeaderboards(kHuman); });
    EXPECT_EQ((std::vector<std::string>{"# first_blood", "m"}), ServerTest_ReliableCommands(1));
    Call({Int(4)}, [] { ScrCmd_SetPlayerCurrentStreak(kHuman); });
    EXPECT_EQ(4, g_clients[1].currentStreak);
}

} // namespace
