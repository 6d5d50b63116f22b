// The match record over its DDL layout: only in an online session, the root's and the players'
// members by name, medals counted up to 255, entries for the players who entered, and the
// record handed to the event log at its end.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ddl/ddl_runtime.h"
#include "live/live_matchrecord.h"
#include "qcommon/com_sessionmode.h"
#include "server/server.h"
#include "server/sv_init.h"
#include "support/ddl_builder.h"
#include "support/engine_test_env.h"
#include "support/live_test_support.h"

namespace {

struct UploadedRecord {
    int category = 0;
    std::vector<uint8_t> bytes;
};
// The records the online event log took.
std::vector<UploadedRecord> s_uploads;

class MatchRecordTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        m_def = MatchRecordDdlTest_Install();
        m_sessionModes = sSessionModeState;
        Com_SessionMode_SetOnlineGame(true);
        SV_AllocClientArrays(MAX_CLIENTS);
        for (int i = 0; i < MAX_CLIENTS; ++i)
            svs.clients[i].xuid = 0x1100000000000000ull + static_cast<uint64_t>(i);
        s_uploads.clear();
        m_signIn = std::make_unique<LiveTestSignIn>();
    }
    void TearDown() override
    {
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

    // A member of the last uploaded record along the path.
    int64_t Uploaded(std::initializer_list<const char *> path)
    {
        const std::vector<uint8_t> &bytes = s_uploads.back().bytes;
        ddlState_t state;
        DDL_GetRootState(&state, m_def);
        for (const char *name : path) {
            ddlState_t next;
            if (!DDL_MoveToName(&state, name, &next))
                return -999;
            state = next;
        }
        return DDL_GetType(&state) == DDL_INT64_TYPE ? DDL_GetInt64(&state, bytes.data())
                                                     : static_cast<int64_t>(DDL_GetUInt(&state, bytes.data()));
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

TEST_F(MatchRecordTest, MembersAreWrittenByNameAndTheRecordGoesToTheEventLogAtItsEnd)
{
    MatchRecord_Init();
    ASSERT_TRUE(MatchRecord_Exists());
    EXPECT_TRUE(MatchRecord_SetRootInt("winningTeam", 2));
    EXPECT_FALSE(MatchRecord_SetRootInt("noSuchMember", 2));
    EXPECT_TRUE(MatchRecord_IncrementHeaderStat("killsTotal", 5));
    EXPECT_TRUE(MatchRecord_IncrementHeaderStat("killsTotal", -2));

    MatchRecord_PlayerEnteredMatch(3);
    MatchRecord_PlayerEnteredMatch(3);
    MatchRecord_PlayerEnteredMatch(7);
    EXPECT_TRUE(MatchRecord_SetPlayerStat(7, "score", -40));
    EXPECT_FALSE(MatchRecord_SetPlayerStat(7, "noSuchStat", 1));
    EXPECT_FALSE(MatchRecord_SetPlayerStat(5, "score", 1)) << "no entry";
    EXPECT_FALSE(MatchRecord_SetPlayerStat(-1, "score", 1));
    EXPECT_FALSE(MatchRecord_SetPlayerStat(MAX_CLIENTS, "score", 1));
    MatchRecord_IncrementPlayerStat(3, "score", 6);
    MatchRecord_IncrementPlayerStat(3, "score", 6);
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
    EXPECT_EQ(0, Uploaded({"players", "0", "UTCLeaveTime"}));
}

// Entries beyond the layout's array are not made; the next match starts after the last one went.
TEST_F(MatchRecordTest, AFullPlayerArrayKeepsItsPlayersAndANewMatchUploadsTheOld)
{
    MatchRecord_Init();
    for (int clientNum = 0; clientNum < MATCHRECORD_DDL_TEST_PLAYERS + 2; ++clientNum)
        MatchRecord_PlayerEnteredMatch(clientNum);
    EXPECT_TRUE(MatchRecord_SetPlayerStat(MATCHRECORD_DDL_TEST_PLAYERS - 1, "score", 1));
    EXPECT_FALSE(MatchRecord_SetPlayerStat(MATCHRECORD_DDL_TEST_PLAYERS, "score", 1));
    MatchRecord_Init();
    Collect();
    EXPECT_EQ(1u, s_uploads.size());
    EXPECT_TRUE(MatchRecord_Exists());
    EXPECT_FALSE(MatchRecord_SetPlayerStat(0, "score", 1)) << "a new record has no entries";
}
