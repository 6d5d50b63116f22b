#include <gtest/gtest.h>

#include <string>

#include "Nimbrel/bdLobby/bdDML/bdDML.h"
#include "Nimbrel/bdLobby/bdEventLog/bdEventLog.h"
#include "Nimbrel/bdLobby/bdGroup/bdGroup.h"
#include "Nimbrel/bdLobby/bdLeague/bdLeague.h"
#include "Nimbrel/bdLobby/bdVoteRank/bdVoteRank.h"
#include "Nimbrel/bdLobby/bdYouTube/bdYouTube.h"
#include "Nimbrel/bdLobby/bdKeyArchive/bdKeyArchive.h"
#include "Nimbrel/bdLobby/bdMatchMaking/bdMatchMaking.h"
#include "Nimbrel/bdLobby/bdMessaging/bdMessaging.h"
#include "Nimbrel/bdLobby/bdStats/bdStats.h"
#include "Nimbrel/bdLobby/bdTeams/bdTeams.h"
#include "Nimbrel/bdLobby/bdTitleUtilities/bdTitleUtilities.h"
#include "Nimbrel/bdLobby/bdTwitch/bdTwitch.h"
#include "support/bd_lobby_client_support.h"
#include "support/bd_test_support.h"

namespace {
// A stats row of another size.
class WideStatsInfo : public bdStatsInfo {
public:
    uint32_t sizeOf() const override { return sizeof(*this); }
    uint8_t extra[16] = {};
};

// A record that cannot be written.
class UnwritableStatsInfo : public bdStatsInfo {
public:
    bool serialize(bdByteBuffer &) const override { return false; }
};

class bdLobbyServicesTest : public bdLibraryTest {
protected:
    std::string nextRequest(bdTestConnectedLobby &lobby)
    {
        bdTestLobbyServer::Request request;
        return lobby.nextRequest(request) ? bdTest_DescribeRequest(request) : "none";
    }

    bdTestClock m_clock;
    bdLogCapture m_log;
};
} // namespace

TEST_F(bdLobbyServicesTest, MatchmakingCallsCarryTheSessionRecord)
{
    bdTestConnectedLobby lobby;
    ASSERT_TRUE(lobby.ready());
    bdMatchMaking *matchMaking = lobby.service.getMatchMaking();
    bdTestGameSession session;
    session.setHostAddr(bdReference<bdCommonAddr>(new bdCommonAddr(bdAddr(bdInAddr("10.0.0.2"), 3074))));
    session.m_maxPlayers = 18;
    session.m_sessionValue = 4;
    bdSessionID newID;
    bdReference<bdRemoteTask> task;
    matchMaking->createSession(task, &session, &newID);
    ASSERT_TRUE(task.notNull());
    EXPECT_EQ("21: u8=1 blob37 u32=4 u32=18 u64=5 end", nextRequest(lobby));
    bdTestTypedWriter id;
    id.blob(bdTestBytes{1, 2, 3, 4, 5, 6, 7, 8});
    lobby.server.sendTaskReply(11, 0, bdTest_ResultSection(1, 1, id.bytes()), false);
    ASSERT_TRUE(lobby.pumpUntil([&] { return task->getStatus() == bdRemoteTask::BD_DONE; }));
    EXPECT_EQ(8, newID.m_sessionID.ab[7]);

    matchMaking->updateSessionPlayers(task, &newID, &session, 3);
    EXPECT_EQ("21: u8=12 blob8 u32=3 blob37 u32=4 u32=18 u64=5 end", nextRequest(lobby));
    matchMaking->deleteSession(task, &newID);
    EXPECT_EQ("21: u8=3 blob8 end", nextRequest(lobby));

    // A record that cannot write itself starts nothing.
    session.failWrite = true;
    matchMaking->createSession(task, &session, &newID);
    EXPECT_TRUE(task.isNull());
    EXPECT_EQ(1, m_log.count("Failed to write param into buffer"));
    EXPECT_FALSE(lobby.serverHasMore());
}

TEST_F(bdLobbyServicesTest, StatsCallsWriteRowsAndReadThemBack)
{
    bdTestConnectedLobby lobby;
    ASSERT_TRUE(lobby.ready());
    bdStats *stats = lobby.service.getStats();
    bdStatsInfo first;
    first.m_leaderboardID = 7;
    first.m_entityID = 42;
    first.m_value = 1000;
    bdStatsInfo second = first;
    second.m_value = -3;
    bdStatsInfo *rows[] = {&first, &second};
    bdReference<bdRemoteTask> task;
    stats->writeStats(task, rows, 2);
    ASSERT_TRUE(task.notNull());
    EXPECT_EQ("4: u8=1 u32=7 u64=42 u8=1 i64=1000 u32=7 u64=42 u8=1 i64=-3 end", nextRequest(lobby));
    lobby.server.sendTaskReply(10, 0, bdTest_ResultSection(0, 0, {}), false);
    ASSERT_TRUE(lobby.pumpUntil([&] { return task->getStatus() == bdRemoteTask::BD_DONE; }));

    UnwritableStatsInfo unwritable;
    bdStatsInfo *badRows[] = {&first, &unwritable};
    stats->writeStats(task, badRows, 2);
    EXPECT_TRUE(task.isNull());
    EXPECT_EQ(1, m_log.count("Failed to write param into buffer"));

    bdStatsInfo results[2];
    stats->readStatsByRank(task, 7, 1, results, 2);
    EXPECT_EQ("4: u8=4 u32=7 u64=1 u32=2 end", nextRequest(lobby));
    bdTestTypedWriter row;
    row.u64(42).i64(1000).u64(1).string("host").u32(0);
    lobby.server.sendTaskReply(12, 0, bdTest_ResultSection(1, 30, row.bytes()), false);
    ASSERT_TRUE(lobby.pumpUntil([&] { return task->getStatus() == bdRemoteTask::BD_DONE; }));
    EXPECT_EQ(30u, task->getTotalNumResults());
    EXPECT_STREQ("host", results[0].m_entityName);
    EXPECT_EQ(1000, results[0].m_value);

    // Rows of one request must be records of one size.
    bdStatsInfo plain;
    WideStatsInfo wide;
    bdStatsInfoEx exRows[] = {bdStatsInfoEx(&plain), bdStatsInfoEx(&wide), bdStatsInfoEx(&plain)};
    bdStatsInfoEx *exList[] = {&exRows[0], &exRows[1], &exRows[2]};
    const uint64_t entities[] = {42};
    const uint32_t leaderboards[] = {1, 2, 3};
    stats->readStatsByLeaderboardIDsAndEntityIDs(task, entities, leaderboards, exList, 3, 1);
    EXPECT_TRUE(task.isNull());
    EXPECT_EQ(1, m_log.count("Error: StatsInfo objects do not match."));
    exList[1] = &exRows[2];
    stats->readStatsByLeaderboardIDsAndEntityIDs(task, entities, leaderboards, exList, 3, 1);
    EXPECT_EQ("4: u8=11 u32=1 u64=42 u32=3 u32=1 u32=2 u32=3 end", nextRequest(lobby));
}

TEST_F(bdLobbyServicesTest, InstantMessagesAreCutAtTheirLimit)
{
    bdTestConnectedLobby lobby;
    ASSERT_TRUE(lobby.ready());
    bdMessaging *messaging = lobby.service.getMessaging();
    const bdTestBytes message(5000, 'm');
    const uint64_t recipients[] = {100, 200};
    bdReference<bdRemoteTask> task;
    messaging->sendGlobalInstantMessages(task, recipients, 2, message.data(), 5000);
    EXPECT_EQ("6: u8=18 blob4096 u64=100 u64=200 end", nextRequest(lobby));
    EXPECT_EQ(1, m_log.count("Exceeded maximum global instant message size, data will be truncated."));
    messaging->sendGlobalInstantMessages(task, recipients, 1, message.data(), 4096);
    EXPECT_EQ("6: u8=18 blob4096 u64=100 end", nextRequest(lobby));
    EXPECT_EQ(1, m_log.count("Exceeded maximum global instant message size, data will be truncated."));
}

TEST_F(bdLobbyServicesTest, EventRecordsStartWithOrWithoutIdStorage)
{
    bdTestConnectedLobby lobby;
    ASSERT_TRUE(lobby.ready());
    bdEventLog *eventLog = lobby.service.getEventLog();
    char text[] = "match end";
    uint8_t bytes[] = {1, 2, 3};
    const bdEventInfo events[] = {bdEventInfo(false, 2, text, sizeof(text)), bdEventInfo(true, 3, bytes, 3)};
    bdReference<bdRemoteTask> task;
    eventLog->recordEventsMixed(task, events, 2, nullptr);
    ASSERT_TRUE(task.notNull());
    EXPECT_EQ("67: u8=5 u32=2 u32=2 bool=0 str=match end u32=3 bool=1 blob3 end", nextRequest(lobby));
    bdTestTypedWriter ids;
    ids.u64(1).u64(2);
    lobby.server.sendTaskReply(13, 0, bdTest_ResultSection(2, 2, ids.bytes()), false);
    ASSERT_TRUE(lobby.pumpUntil([&] { return task->getStatus() == bdRemoteTask::BD_DONE; }));
    EXPECT_EQ(1, m_log.count("Received task result but have nowhere to deserialize to (transaction ID: 13)."));

    const bdEventInfo broken[] = {bdEventInfo(true, 3, nullptr, 3)};
    eventLog->recordEventsMixed(task, broken, 1, nullptr);
    EXPECT_TRUE(task.isNull());
    EXPECT_EQ(1, m_log.count("Failed to write param(s) into buffer"));
}

TEST_F(bdLobbyServicesTest, SmallServicesWriteTheirRequests)
{
    bdTestConnectedLobby lobby;
    ASSERT_TRUE(lobby.ready());
    bdReference<bdRemoteTask> task;
    bdTimeStamp time;
    lobby.service.getTitleUtilities()->getServerTime(task, &time);
    EXPECT_EQ("12: u8=6 end", nextRequest(lobby));
    bdTestTypedWriter stamp;
    stamp.u32(1700000000);
    lobby.server.sendTaskReply(14, 0, bdTest_ResultSection(1, 1, stamp.bytes()), false);
    ASSERT_TRUE(lobby.pumpUntil([&] { return task->getStatus() == bdRemoteTask::BD_DONE; }));
    EXPECT_EQ(1700000000u, time.m_timeStamp);

    bdKeyValuePair pairs[2];
    pairs[0].m_key = 3;
    pairs[1].m_key = 9;
    lobby.service.getKeyArchive()->read(task, 77, 2, true, pairs, 2);
    EXPECT_EQ("15: u8=2 u64=77 u16=2 bool=1 u16=3 u16=9 end", nextRequest(lobby));

    bdTeams *teams = lobby.service.getTeams();
    const std::string longName(70, 't');
    bdTeamInfo team;
    teams->createTeam(task, longName.c_str(), &team);
    EXPECT_EQ("3: u8=1 str=" + std::string(63, 't') + " end", nextRequest(lobby));
    teams->leaveTeam(task, 12, 0);
    EXPECT_EQ("3: u8=5 u64=12 u64=0 end", nextRequest(lobby));
    bdStatsInfo profile;
    teams->setPrivateProfile(task, 12, &profile);
    EXPECT_EQ("3: u8=14 u64=12 u32=0 u64=0 u8=1 i64=0 end", nextRequest(lobby));

    bdTwitch *twitch = lobby.service.getTwitch();
    twitch->linkAccount(task, "account");
    EXPECT_EQ("31: u8=1 str=account end", nextRequest(lobby));
    twitch->unlinkAccount(task);
    EXPECT_EQ("31: u8=2 end", nextRequest(lobby));
}

TEST_F(bdLobbyServicesTest, LocationRatingLeagueAndGroupCallsWriteTheirRequests)
{
    bdTestConnectedLobby lobby;
    ASSERT_TRUE(lobby.ready());
    bdReference<bdRemoteTask> task;
    lobby.service.getDML()->recordIP(task, 0x0100007F);
    EXPECT_EQ("27: u8=1 u32=16777343 end", nextRequest(lobby));

    bdRatingInfo ratings[2];
    ratings[0].m_entityID = 4;
    ratings[0].m_rating = 1;
    ratings[1].m_entityID = 5;
    lobby.service.getVoteRank()->submitRatings(task, ratings, 2);
    EXPECT_EQ("55: u8=1 u64=4 u8=1 u64=5 u8=0 end", nextRequest(lobby));

    bdLeague *league = lobby.service.getLeague();
    const uint64_t teams[] = {11, 12};
    bdLeagueTeamMemberInfo members[2];
    league->getTeamMemberInfos(task, teams, 2, members);
    EXPECT_EQ("81: u8=8 arr10[11,12] end", nextRequest(lobby));
    bdLeagueStatsInfo rows[3];
    league->readStatsByPivot(task, 7, 11, rows, 3);
    EXPECT_EQ("82: u8=4 u64=7 u64=11 u32=3 end", nextRequest(lobby));

    const uint32_t groups[] = {3, 4};
    bdGroupCount counts[2];
    lobby.service.getGroup()->getGroupCounts(task, groups, 2, counts, 2);
    EXPECT_EQ("28: u8=4 arr8[3,4] u32=2 end", nextRequest(lobby));

    // A missing tag writes nothing and starts nothing.
    const char *tags[] = {"a", nullptr};
    lobby.service.getYouTube()->uploadVideo(task, 9, true, 2, tags);
    EXPECT_TRUE(task.isNull());
    EXPECT_EQ(1, m_log.count("Failed to write param into buffer"));
    const char *goodTags[] = {"a", "b"};
    lobby.service.getYouTube()->uploadVideo(task, 9, true, 2, goodTags);
    EXPECT_EQ("33: u8=4 u64=9 bool=1 u32=2 str=a str=b end", nextRequest(lobby));
}
