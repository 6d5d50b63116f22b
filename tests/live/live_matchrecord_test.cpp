// The match record over its DDL layout: only in an online session, the root's and the players'
// members by name, medals counted up to 255, entries for the players who entered, the match's
// start, a player's end, the zombies rounds, and the record handed to the event log at its end.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ddl/ddl_runtime.h"
#include "ddl/livestats_storage.h"
#include "live/live_fileshare.h"
#include "live/live_matchrecord.h"
#include "qcommon/com_utils.h"
#include "qcommon/com_gametype_settings.h"
#include "qcommon/com_sessionmode.h"
#include "server/server.h"
#include "server/sv_init.h"
#include "server/sv_stats.h"
#include "support/ddl_builder.h"
#include "support/engine_env.h"
#include "support/engine_test_env.h"
#include "support/live_test_support.h"

namespace {

struct UploadedRecord {
    int category = 0;
    std::vector<uint8_t> bytes;
};
// The records the online event log took.
std::vector<UploadedRecord> s_uploads;

// The helpers decode the last collected record in s_uploads with m_def, so a test that installs
// another layout must replace m_def as well, before the record is started.
class MatchRecordTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        m_def = MatchRecordDdlTest_Install();
        // Kept so that TearDown can put back the modes a test switches, the online flag here and
        // the zombies mode of the last test.
        m_sessionModes = sSessionModeState;
        Com_SessionMode_SetOnlineGame(true);
        SV_AllocClientArrays(MAX_CLIENTS);
        // Each slot gets an id that ends in its number, slot 7 giving 0x1100000000000007, so an
        // entry in the record can be traced back to its client.
        for (int i = 0; i < MAX_CLIENTS; ++i)
            svs.clients[i].xuid = 0x1100000000000000ull + static_cast<uint64_t>(i);
        s_uploads.clear();
        m_signIn = std::make_unique<LiveTestSignIn>();
    }
    void TearDown() override
    {
        // A record the test left open is ended while the sign-in and the client arrays it may need
        // still exist. The arrays are freed before svs is zeroed, which would wipe the pointer to
        // them.
        MatchRecord_End();
        m_signIn.reset();
        SV_FreeClientArrays();
        std::memset(&svs, 0, sizeof(svs));
        sSessionModeState = m_sessionModes;
        EngineTest::TearDown();
    }

    // What the server recorded so far has reached the event log: its records go to s_uploads.
    void Collect()
    {
        for (const bdTestOnlineServices::Event &event : m_signIn->takeEvents())
            s_uploads.push_back({static_cast<int>(event.category), event.data});
    }

    // The state of a member of the last uploaded record along the path (no member when absent).
    ddlState_t UploadedState(std::initializer_list<const char *> path)
    {
        // Each step looks a name up below the member reached so far, array elements by their index
        // as text, so {"players", "0", "xuid"} is the id of the first entry. A failed step returns
        // a state whose null member tells the callers that the path does not exist.
        ddlState_t state;
        DDL_GetRootState(&state, m_def);
        for (const char *name : path) {
            ddlState_t next;
            if (!DDL_MoveToName(&state, name, &next))
                return {};
            state = next;
        }
        return state;
    }
    // Gives -999 for an absent member. A type other than the 64-bit one is read as unsigned, so a
    // stored -40 comes back as 4294967256 and has to be cast to 32 bits for a comparison. At least
    // one record must have been collected, since back() on an empty list is undefined.
    int64_t Uploaded(std::initializer_list<const char *> path)
    {
        const ddlState_t state = UploadedState(path);
        if (!state.member)
            return -999;
        const uint8_t *bytes = s_uploads.back().bytes.data();
        return DDL_GetType(&state) == DDL_INT64_TYPE ? DDL_GetInt64(&state, bytes)
                                                     : static_cast<int64_t>(DDL_GetUInt(&state, bytes));
    }
    float UploadedFloat(std::initializer_list<const char *> path)
    {
        const ddlState_t state = UploadedState(path);
        return state.member ? DDL_GetFloat(&state, s_uploads.back().bytes.data()) : -999.0f;
    }
    std::string UploadedString(std::initializer_list<const char *> path)
    {
        const ddlState_t state = UploadedState(path);
        return state.member ? DDL_GetString(&state, s_uploads.back().bytes.data()) : "<absent>";
    }

    const ddlDef_t *m_def = nullptr;
    int32_t m_sessionModes = 0;
    std::unique_ptr<LiveTestSignIn> m_signIn;
};

} // namespace

TEST_F(MatchRecordTest, OnlyAnOnlineSessionHasARecord)
{
    Com_SessionMode_SetOnlineGame(false);
    MatchRecord_Init();
    EXPECT_FALSE(MatchRecord_Exists());
    EXPECT_FALSE(MatchRecord_SetRootInt("isDraw", 1));
    MatchRecord_End();
    Collect();
    EXPECT_TRUE(s_uploads.empty());

    Com_SessionMode_SetOnlineGame(true);
    MatchRecord_Init();
    EXPECT_TRUE(MatchRecord_Exists());
}

// A film of the match takes the record deflated as its summary, unless a download holds the
// content server or the summary's room is too small, and the xuids of the entries as its tags.
TEST_F(MatchRecordTest, AFilmTakesTheRecordDeflatedAndItsPlayersAsTags)
{
    uint8_t out[4096];
    LiveFileShareSearchTag tags[5];
    int count = 0;
    EXPECT_EQ(0, MatchRecord_GetSummaryData(0, out, sizeof(out))) << "no record";
    EXPECT_TRUE(MatchRecord_GetDemoTags(tags, &count, 4));
    EXPECT_EQ(0, count);

    MatchRecord_Init();
    // Entries follow the order of entering, not the slots: client 3 becomes entry 0 and client 7
    // entry 1, and the tags below come in that order.
    MatchRecord_PlayerEnteredMatch(3);
    MatchRecord_PlayerEnteredMatch(7);
    ASSERT_TRUE(MatchRecord_SetRootInt("winningTeam", 2));
    const int size = MatchRecord_GetSummaryData(0, out, sizeof(out));
    ASSERT_GT(size, 0);
    std::vector<uint8_t> record(static_cast<size_t>(DDL_GetBufferSize(m_def)));
    ASSERT_EQ(DDL_GetBufferSize(m_def), Com_ZlibDecompress(out, size, record.data(), static_cast<int>(record.size())));
    ddlState_t root;
    ddlState_t winning;
    DDL_GetRootState(&root, m_def);
    ASSERT_TRUE(DDL_MoveToName(&root, "winningTeam", &winning));
    EXPECT_EQ(2u, DDL_GetUInt(&winning, record.data()));

    {
        EnginePrintCapture prints;
        EXPECT_EQ(0, MatchRecord_GetSummaryData(0, out, 4));
        EXPECT_NE(std::string::npos, prints.Text().find("does not fit")) << prints.Text();
    }
    // A lambda that captures nothing can still read a variable with static storage, which is why
    // the flag is static. It answers for a read alone, so it stands for a download in progress and
    // not an upload.
    static bool s_reading;
    LiveStorageTestFileShare share{};
    share.isRunning = [](int, bool write) { return !write && s_reading; };
    LiveStorage_SetTestFileShare(&share);
    s_reading = true;
    {
        EnginePrintCapture prints;
        EXPECT_EQ(0, MatchRecord_GetSummaryData(0, out, sizeof(out)));
        EXPECT_NE(std::string::npos, prints.Text().find("Content Server already in use - cannot upload match data\n"));
    }
    LiveStorage_SetTestFileShare(nullptr);

    // The count goes in as the tags already held and comes out as the new total: 3 plus two
    // entries fills the room of 5, with the new tags at 3 and 4. Starting from 4 it would need 6,
    // and the call fails.
    count = 3;
    EXPECT_TRUE(MatchRecord_GetDemoTags(tags, &count, 5)) << "behind the tags already there";
    ASSERT_EQ(5, count);
    EXPECT_EQ(8, tags[3].tagType);
    EXPECT_EQ(static_cast<int64_t>(svs.clients[3].xuid), tags[3].value);
    EXPECT_EQ(static_cast<int64_t>(svs.clients[7].xuid), tags[4].value);
    count = 4;
    EXPECT_FALSE(MatchRecord_GetDemoTags(tags, &count, 5)) << "one more than the room";
}

TEST_F(MatchRecordTest, MembersAreWrittenByNameAndTheRecordGoesToTheEventLogAtItsEnd)
{
    MatchRecord_Init();
    ASSERT_TRUE(MatchRecord_Exists());
    EXPECT_TRUE(MatchRecord_SetRootInt("winningTeam", 2));
    EXPECT_FALSE(MatchRecord_SetRootInt("noSuchMember", 2));
    EXPECT_TRUE(MatchRecord_IncrementHeaderStat("killsTotal", 5));
    EXPECT_TRUE(MatchRecord_IncrementHeaderStat("killsTotal", -2));

    MatchRecord_PlayerEnteredMatch(3);
    // Entering twice makes no second entry, so client 7 is found at index 1 and not 2.
    MatchRecord_PlayerEnteredMatch(3);
    MatchRecord_PlayerEnteredMatch(7);
    EXPECT_TRUE(MatchRecord_SetPlayerStat(7, "score", -40));
    EXPECT_FALSE(MatchRecord_SetPlayerStat(7, "noSuchStat", 1));
    // Slot 5 is valid but never entered; -1 and MAX_CLIENTS lie just outside the slots. All three
    // are refused with false.
    EXPECT_FALSE(MatchRecord_SetPlayerStat(5, "score", 1)) << "no entry";
    EXPECT_FALSE(MatchRecord_SetPlayerStat(-1, "score", 1));
    EXPECT_FALSE(MatchRecord_SetPlayerStat(MAX_CLIENTS, "score", 1));
    MatchRecord_IncrementPlayerStat(3, "score", 6);
    MatchRecord_IncrementPlayerStat(3, "score", 6);
    // Past 255 the count stays put; an eight-bit count that wrapped would show 300 - 256 = 44.
    for (int i = 0; i < 300; ++i)
        MatchRecord_RecordMedal(3, "headshot");
    MatchRecord_RecordMedal(7, "firstblood");
    MatchRecord_RecordMedal(7, "noSuchMedal");
    MatchRecord_PlayerLeft(7, "EXE_DISCONNECTED");
    EXPECT_FALSE(MatchRecord_SetPlayerStat(7, "score", 1)) << "the entry stays, the slot lets go of it";

    MatchRecord_End();
    EXPECT_FALSE(MatchRecord_Exists());
    Collect();
    ASSERT_EQ(1u, s_uploads.size());
    EXPECT_EQ(MATCHRECORD_EVENT_CATEGORY, s_uploads[0].category);
    EXPECT_EQ(static_cast<size_t>(DDL_GetBufferSize(m_def)), s_uploads[0].bytes.size());
    EXPECT_EQ(2, Uploaded({"winningTeam"}));
    EXPECT_EQ(3, Uploaded({"killsTotal"}));
    EXPECT_EQ(0x1100000000000003ll, Uploaded({"players", "0", "xuid"}));
    EXPECT_EQ(12, Uploaded({"players", "0", "score"}));
    EXPECT_EQ(255, Uploaded({"players", "0", "medals", "headshot"}));
    EXPECT_EQ(0x1100000000000007ll, Uploaded({"players", "1", "xuid"}));
    EXPECT_EQ(static_cast<uint32_t>(-40), static_cast<uint32_t>(Uploaded({"players", "1", "score"})));
    EXPECT_EQ(1, Uploaded({"players", "1", "medals", "firstblood"}));
    EXPECT_NE(0, Uploaded({"players", "1", "UTCLeaveTime"}));
    // The end of the match does not stamp a leave time on a player who is still in it.
    EXPECT_EQ(0, Uploaded({"players", "0", "UTCLeaveTime"}));
}

// Entries beyond the layout's array are not made; the next match starts after the last one went.
TEST_F(MatchRecordTest, AFullPlayerArrayKeepsItsPlayersAndANewMatchUploadsTheOld)
{
    MatchRecord_Init();
    // Clients enter in slot order from 0, so slot and entry index are equal here, and the last two
    // clients find no room.
    for (int clientNum = 0; clientNum < MATCHRECORD_DDL_TEST_PLAYERS + 2; ++clientNum)
        MatchRecord_PlayerEnteredMatch(clientNum);
    EXPECT_TRUE(MatchRecord_SetPlayerStat(MATCHRECORD_DDL_TEST_PLAYERS - 1, "score", 1));
    EXPECT_FALSE(MatchRecord_SetPlayerStat(MATCHRECORD_DDL_TEST_PLAYERS, "score", 1));
    // Starting over with a record open ends that one first, which is why one upload arrives
    // without a call to MatchRecord_End.
    MatchRecord_Init();
    Collect();
    EXPECT_EQ(1u, s_uploads.size());
    EXPECT_TRUE(MatchRecord_Exists());
    EXPECT_FALSE(MatchRecord_SetPlayerStat(0, "score", 1)) << "a new record has no entries";
}

// The start counts the players once; a player's end takes its play time and, from its stats, the
// rank XP, rank and skill it reached.
TEST_F(MatchRecordTest, TheMatchStartAndAPlayersEndTakeTheirValues)
{
    StatsDdlTest_Install();
    // The fixture restores the session modes but not the game modes, so the test puts the wager
    // bit back itself; the shift below brings that bit down to 0 or 1.
    const int32_t gameModes = sGameModeState;
    Com_GameMode_SetMode(GAMEMODE_WAGER_MATCH, true);
    MatchRecord_Init();
    ASSERT_TRUE(MatchRecord_IncrementHeaderStat("playerCount", 3));
    EnginePrintCapture prints;
    MatchRecord_StartMatch();
    EXPECT_NE(std::string::npos, prints.Text().find("MatchRecord: 3 players at start of match\n"));
    // With 5 players now counted, a start that counted again would give 5 instead of 3 and could
    // clear the 2 joiners.
    MatchRecord_IncrementHeaderStat("playerCount", 2);
    MatchRecord_IncrementHeaderStat("playerCountJoined", 2);
    MatchRecord_StartMatch();

    server_client_t *cl = &svs.clients[2];
    cl->header.state = CS_ACTIVE;
    cl->statPacketsReceived = SV_STAT_PACKETS_COMPLETE;
    DDL_InitBuffer(cl->statsBuffer, SV_STATS_BUFFER_SIZE, StatsDdlTest_Install());
    ddlState_t stat;
    ASSERT_TRUE(LiveStats_MoveToPlayerStat(&stat, "RANKXP", "statValue"));
    SV_SetClientStat(2, &stat, 12345);
    ASSERT_TRUE(LiveStats_MoveToPlayerStat(&stat, "RANK", "statValue"));
    SV_SetClientStat(2, &stat, 17);
    ddlState_t root;
    ASSERT_TRUE(LiveStats_GetStatsDDLState(&root));
    ASSERT_TRUE(DDL_MoveToName(&root, "skill_rating", &stat));
    SV_SetClientStatFloat(2, &stat, 1.5f);
    MatchRecord_PlayerEnteredMatch(2);
    MatchRecord_EndPlayer(2);
    MatchRecord_EndPlayer(3);
    MatchRecord_End();
    Com_GameMode_SetMode(GAMEMODE_WAGER_MATCH, (gameModes >> GAMEMODE_WAGER_MATCH) & 1);

    Collect();
    ASSERT_EQ(1u, s_uploads.size());
    EXPECT_EQ(3, Uploaded({"playerCountStart"})) << "counted at the first start only";
    EXPECT_EQ(2, Uploaded({"playerCountJoined"})) << "the second start leaves the joiners";
    EXPECT_EQ(1, Uploaded({"isWager"}));
    EXPECT_EQ(Com_GametypeSettings_GetSetting(GAMETYPE_SETTINGS_TEAM_COUNT), Uploaded({"teamCount"}));
    EXPECT_NE(0, Uploaded({"UTCStartTime"}));
    const int64_t start = Uploaded({"players", "0", "UTCStartTime"});
    const int64_t leave = Uploaded({"players", "0", "UTCLeaveTime"});
    EXPECT_NE(0, leave);
    // Start and leave may be equal in so short a test, so the play time is checked as their
    // difference and not as a nonzero value.
    EXPECT_EQ(leave - start, Uploaded({"players", "0", "UTCMatchPlayTime"}));
    EXPECT_EQ(12345, Uploaded({"players", "0", "xp_end"}));
    EXPECT_EQ(17, Uploaded({"players", "0", "rankAtEnd"}));
    EXPECT_FLOAT_EQ(1.5f, UploadedFloat({"players", "0", "skill_rating"}));
    EXPECT_EQ(0, Uploaded({"players", "1", "xuid"})) << "a player without an entry leaves none";
}

// A round's players are each listed once, as far as the list holds them; its end opens the next.
TEST_F(MatchRecordTest, ZombieRoundsListTheirPlayersAndTheSummaryEndsTheLast)
{
    m_def = ZmMatchRecordDdlTest_Install();
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, true);
    MatchRecord_Init();
    ASSERT_TRUE(MatchRecord_Exists());
    for (int clientNum : {1, 4, 6})
        svs.clients[clientNum].header.state = CS_ACTIVE;
    // The round count is also the index the next start writes to, so this round lands in rounds 1.
    // The second start replaces time 30 with 31 and lists no player again.
    MatchRecord_SetNumZombieRounds(1);
    MatchRecord_ZombieRoundStart(30);
    MatchRecord_ZombieRoundStart(31);
    // Ending round 1 moves on to index 2 without another count being set, so the start at 95 opens
    // rounds 2.
    MatchRecord_ZombieRoundEnd(90);
    // With client 4 gone the next round has clients 1 and 6, which just fill a list of two.
    svs.clients[4].header.state = CS_FREE;
    EnginePrintCapture prints;
    MatchRecord_ZombieRoundStart(95);
    // 7 goes to the root's roundEnd, while 140 is the time that closes round 2, whose own member
    // has the same name.
    MatchRecord_ZombieEndGameSummary("survival", "zclassic", "town", 7, 140);
    // Valid indexes end one below this number, so the start that follows finds no round to write
    // and prints the error; the count itself is still stored.
    MatchRecord_SetNumZombieRounds(ZM_MATCHRECORD_DDL_TEST_ROUNDS);
    MatchRecord_ZombieRoundStart(150);
    EXPECT_NE(std::string::npos, prints.Text().find("Unable to navigate to correct leaf in matchrecorder"));
    MatchRecord_End();

    Collect();
    ASSERT_EQ(1u, s_uploads.size());
    EXPECT_EQ(31, Uploaded({"rounds", "1", "roundStart"}));
    EXPECT_EQ(90, Uploaded({"rounds", "1", "roundEnd"}));
    EXPECT_EQ(2, Uploaded({"rounds", "1", "numPlayers"})) << "the third player finds no room";
    EXPECT_EQ(0x1100000000000001ll, Uploaded({"rounds", "1", "player", "0", "xuid"}));
    EXPECT_EQ(0x1100000000000004ll, Uploaded({"rounds", "1", "player", "1", "xuid"}));
    EXPECT_EQ(95, Uploaded({"rounds", "2", "roundStart"}));
    EXPECT_EQ(140, Uploaded({"rounds", "2", "roundEnd"}));
    EXPECT_EQ(2, Uploaded({"rounds", "2", "numPlayers"}));
    EXPECT_EQ(ZM_MATCHRECORD_DDL_TEST_ROUNDS, Uploaded({"numZombieRounds"}));
    EXPECT_EQ(7, Uploaded({"roundEnd"}));
    EXPECT_EQ("town", UploadedString({"mapLocation"}));
    EXPECT_EQ("zclassic", UploadedString({"gametype"}));
    EXPECT_EQ("survival", UploadedString({"gameTypeGroup"}));
}
