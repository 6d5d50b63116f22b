// League, match-record and achievement builtins as native calls of the server's scripts: slot 0
// is a bot, slot 1 a human.
#include "game/g_bot_test_support.h"

#include <memory>

#include "client_mp/party_members.h"
#include "ddl/ddl_runtime.h"
#include "game/g_builtin_test_support.h"
#include "game/g_scr_league.h"
#include "live/live_matchrecord.h"
#include "qcommon/com_dvars.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/cmd.h"
#include "qcommon/dvar.h"
#include "support/ddl_builder.h"
#include "support/engine_env.h"
#include "support/live_test_support.h"
#include "support/server_commands.h"

namespace {

// Checks league results by the reliable commands that reach a client, and match records by the
// bytes that a finished record uploads. This fixture calls the native functions directly and sets
// the hash key and the league mode that the outcome commands depend on. The second fixture calls
// builtins by name, between MatchRecord_Init and MatchRecord_End, and then decodes the upload with
// the record's layout.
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
        // The key and the game mode are global and would otherwise carry over into the next test.
        Dvar_SetFromStringByName("sv_leagueHashKey", "");
        Com_GameMode_SetMode(GAMEMODE_LEAGUE_MATCH, false);
        BotGameTest::TearDown();
    }
    // Builds the whole command expected for an outcome. The hash comes from the engine's own
    // function, with the current key and zeros for the other values, so the tests pin the
    // command's form and not the hash arithmetic.
    static std::string Outcome(int outcome)
    {
        const int hash = PartyHost_HashLeagueValues(Dvar_GetString(Dvar_FindVar("sv_leagueHashKey")), 0, 0, 0.0f, 0, 0);
        return "_ \"" + std::to_string(outcome) + "\" " + std::to_string(hash);
    }
};

TEST_F(ScrLeagueTest, ADrawGivesEveryConnectedPlayerOutcomeFiveAndOutsideALeagueNothingIsSent)
{
    // Outside league mode the call succeeds without a script error and simply sends nothing.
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
    // The list still holds the draw from above, so it shows all four in order. The human is on
    // team 2, the axis: their win gives him 1, a win of the allies 2, and leaving early 3.
    EXPECT_EQ((std::vector<std::string>{Outcome(5), Outcome(1), Outcome(2), Outcome(3)}), ServerTest_ReliableCommands(1));
}

// The key is the operator's: the program holds none. Without one the outcome still reaches the
// player, with the hash 0 that vouches for nothing.
TEST_F(ScrLeagueTest, WithoutAKeyTheOutcomeIsSentUnvouched)
{
    // Replaces the key that SetUp has set.
    Dvar_SetFromStringByName("sv_leagueHashKey", "");
    EXPECT_STREQ("", Dvar_GetString(Dvar_FindVar("sv_leagueHashKey")));
    Com_GameMode_SetMode(GAMEMODE_LEAGUE_MATCH, true);
    EnginePrintCapture prints;
    Call({Str("allies")}, [] { GScr_RecordLeagueWinner(); });
    EXPECT_EQ((std::vector<std::string>{"_ \"2\" 0"}), ServerTest_ReliableCommands(1));
    EXPECT_NE(std::string::npos,
              prints.Text().find("League outcome of client 1 sent unvouched: sv_leagueHashKey is not set."));
}

// The key vouches for the results: it is never shown, dumped or sent, only the hashes it makes.
TEST_F(ScrLeagueTest, TheHashKeyIsShownOnlyAsAMask)
{
    const char *key = Dvar_GetString(Dvar_FindVar("sv_leagueHashKey"));
    // A search for an empty text always succeeds, so the check below that the key is not printed
    // needs a key that is not empty.
    ASSERT_TRUE(key[0]);
    EnginePrintCapture prints;
    // The three console paths that print a dvar's value: the list, the dump and the bare name.
    for (const char *line : {"dvarlist", "dvardump", "sv_leagueHashKey"})
        Cmd_ExecuteLineNoItem(0, 0, line);
    EXPECT_EQ(std::string::npos, prints.Text().find(key));
    EXPECT_NE(std::string::npos, prints.Text().find("sv_leagueHashKey,\"********\""));
    EXPECT_NE(std::string::npos, prints.Text().find("\"sv_leagueHashKey\" is: \"********"));
}

TEST_F(ScrLeagueTest, TheDrawBonusIsTheMeanTruncatedTowardZero)
{
    // (3 - 8) / 2 is -2.5 and becomes -2, where rounding down would give -3; (7 + 4) / 2 is 5.5
    // and becomes 5. A win takes the first bonus, and a loss of either kind the second.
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
    // The numbered names count from team3 to team8. Any other text, team9 included, gives winning
    // team 0 without being a draw.
    for (const Row &row : {Row{"draw", true, 0}, Row{"allies", false, 1}, Row{"axis", false, 2}, Row{"team3", false, 3},
                           Row{"team5", false, 5}, Row{"team8", false, 8}, Row{"team9", false, 0}, Row{"", false, 0}}) {
        // Both results start at values that no row expects, so a function that leaves one
        // unwritten fails.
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
    // Both commands wait in the order of the calls. The streak below sends none and is only stored
    // in the game client.
    EXPECT_EQ((std::vector<std::string>{"# first_blood", "m"}), ServerTest_ReliableCommands(1));
    Call({Int(4)}, [] { ScrCmd_SetPlayerCurrentStreak(kHuman); });
    EXPECT_EQ(4, g_clients[1].currentStreak);
}

// The match-record builtins write only in an online session of a running server; the zombies
// rounds only in the zombies mode.
class ScrMatchRecordBuiltinTest : public BuiltinCalls<BotGameTest> {
protected:
    static void SetUpTestSuite()
    {
        BuiltinCalls<BotGameTest>::SetUpTestSuite();
        // The engine registers it at start-up, which the game fixture does without.
        if (!sv_running)
            sv_running = Dvar_RegisterBool("sv_running", false, DVAR_READ_ONLY, "Server is running");
        // The first sign-in registers the online layer's settings for good.
        LiveTestSignIn first;
    }
    void SetUp() override
    {
        BuiltinCalls<BotGameTest>::SetUp();
        MatchRecordDdlTest_Install();
        ZmMatchRecordDdlTest_Install();
        // The session mode and the running flag are shared by the whole process, so their values
        // are kept here for TearDown to put back.
        m_sessionModes = sSessionModeState;
        m_running = Dvar_GetBool(sv_running);
        m_signIn = std::make_unique<LiveTestSignIn>();
    }
    void TearDown() override
    {
        // A record that a failed test left open must end while the sign-in it uploads through
        // still exists.
        MatchRecord_End();
        m_signIn.reset();
        sSessionModeState = m_sessionModes;
        EngineEnv_SetDvar(sv_running, m_running);
        BuiltinCalls<BotGameTest>::TearDown();
    }
    // The record the next match's start uploads, member by member; -999 when there is none.
    int64_t Member(std::initializer_list<const char *> path)
    {
        // Takes the pending uploads and keeps the bytes of the last one, so further members of the
        // same record are read with Read.
        const std::vector<bdTestOnlineServices::Event> events = m_signIn->takeEvents();
        if (events.empty())
            return -999;
        m_bytes = events.back().data;
        return Read(path);
    }
    int64_t Read(std::initializer_list<const char *> path) const
    {
        ddlState_t state;
        // The layout follows the session mode at the time of reading, not the record itself, so
        // the mode must not change between the upload and the read.
        DDL_GetRootState(&state, DDL_FindDef(Com_SessionMode_IsZombiesGame() ? "ddl_zm/matchrecord.ddl"
                                                                               : "ddl_mp/matchrecord.ddl"));
        for (const char *name : path) {
            ddlState_t next;
            // Array elements are reached by their index as a name, such as "0". A name the layout
            // does not have gives -998, which tells it apart from a missing upload.
            if (!DDL_MoveToName(&state, name, &next))
                return -998;
            state = next;
        }
        return DDL_GetUInt(&state, m_bytes.data());
    }

    int32_t m_sessionModes = 0;
    bool m_running = false;
    std::unique_ptr<LiveTestSignIn> m_signIn;
    std::vector<uint8_t> m_bytes;
};

TEST_F(ScrMatchRecordBuiltinTest, TheMatchBeginsAndAPlayerEndsOnlyInAnOnlineRunningSession)
{
    Com_SessionMode_SetOnlineGame(true);
    for (const bool running : {false, true}) {
        EngineEnv_SetDvar(sv_running, running);
        MatchRecord_Init();
        // Entries are given in order of arrival: client 1 is the first to enter and gets players
        // 0, which the read below uses.
        MatchRecord_PlayerEnteredMatch(1);
        EXPECT_EQ("", Error("recordmatchbegin", {}));
        EXPECT_EQ("", Error("recordplayermatchend", {E(1)}));
        MatchRecord_End();
        // A missing upload cannot pass as an unwritten time: -999 != 0 is true and fails the round
        // without a running server.
        EXPECT_EQ(running, Member({"UTCStartTime"}) != 0);
        EXPECT_EQ(running, Read({"players", "0", "UTCLeaveTime"}) != 0);
    }
}

// A player's stat goes into his own entry of the record; without an entry (no record offline, or
// the player never entered the match) the builtin writes and tells nothing.
TEST_F(ScrMatchRecordBuiltinTest, APlayersStatIsRecordedAndToldOnlyForHisOwnEntry)
{
    EngineEnv_SetDvar(sv_running, true);
    // Each call gets its own capture, so the returned text holds only what that call printed. The
    // script error must be empty in every case, even for an unknown stat.
    const auto told = [&](std::vector<Arg> args) {
        EnginePrintCapture prints;
        EXPECT_EQ("", Error("recordplayerstats", std::move(args)));
        return prints.Text();
    };
    // Offline there is no record at all.
    MatchRecord_Init();
    // The server runs here, so the missing online session alone keeps the record away.
    ASSERT_FALSE(MatchRecord_Exists());
    EXPECT_EQ("", told({E(1), S("score"), I(7)}));
    EXPECT_EQ("", told({E(1), S("noSuchStat"), I(7)}));

    Com_SessionMode_SetOnlineGame(true);
    MatchRecord_Init();
    MatchRecord_PlayerEnteredMatch(1);
    EXPECT_EQ("", told({E(0), S("score"), I(5)})) << "slot 0 has no entry";
    EXPECT_NE(std::string::npos,
              told({E(1), S("score"), I(7)}).find("MatchRecord: clientNum 1 statName score statValue 7"));
    EXPECT_NE(std::string::npos,
              told({E(1), S("noSuchStat"), I(3)}).find("Unhandled stat - clientNum 1 statName noSuchStat statValue 3"));
    MatchRecord_End();
    // Only the 7 went in: the 5 belonged to a client without an entry, and the unknown stat was
    // just reported.
    EXPECT_EQ(7, Member({"players", "0", "score"}));
}

TEST_F(ScrMatchRecordBuiltinTest, ZombieRoundsAreRecordedInTheZombiesModeOnly)
{
    Com_SessionMode_SetOnlineGame(true);
    EngineEnv_SetDvar(sv_running, true);
    level.time = 42000;
    int active = 0;
    // Counts the clients that the round should list; the comparison adds a bool for each.
    for (int i = 0; i < svs.clientCount; ++i) {
        svs.clients[i].xuid = 0x1000 + static_cast<uint64_t>(i);
        active += svs.clients[i].header.state >= CS_ACTIVE;
    }

    MatchRecord_Init();
    EXPECT_EQ("", Error("recordzombieroundstart", {}));
    MatchRecord_End();
    // -998 and not -999: a record was uploaded, but its layout has no such member.
    EXPECT_EQ(-998, Member({"rounds", "0", "roundStart"})) << "the multiplayer record has no rounds";

    // The mode must be set before recordmatchinit, so that the record is begun and later read as a
    // zombies record.
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, true);
    EXPECT_EQ("", Error("recordmatchinit", {}));
    EXPECT_EQ("", Error("recordnumzombierounds", {I(1)}));
    EXPECT_EQ("", Error("recordzombieroundstart", {}));
    level.time = 50500;
    EXPECT_EQ("", Error("recordzombieroundend", {}));
    EXPECT_EQ("", Error("recordmatchsummaryzombieendgamedata", {S("survival"), S("zclassic"), S("town"), I(9)}));
    MatchRecord_End();
    // Times are stored in whole seconds: 42000 ms is 42, and 50500 ms is cut to 50. The round
    // count of 1 set before the start places the round at index 1.
    EXPECT_EQ(42, Member({"rounds", "1", "roundStart"}));
    EXPECT_EQ(50, Read({"rounds", "1", "roundEnd"}));
    // Without an active client the next check could pass as 0 against 0. The count is capped by
    // the places that a round has in the layout.
    ASSERT_GT(active, 0);
    EXPECT_EQ(std::min(active, static_cast<int>(ZM_MATCHRECORD_DDL_TEST_ROUND_PLAYERS)),
              Read({"rounds", "1", "numPlayers"}));
    EXPECT_EQ(50, Read({"rounds", "2", "roundEnd"})) << "the summary ends the round after";
    // The summary has raised the count from 1 to 2, and its last argument, 9, is the record's own
    // roundEnd, apart from the one in each round.
    EXPECT_EQ(2, Read({"numZombieRounds"}));
    EXPECT_EQ(9, Read({"roundEnd"}));
}

} // namespace
