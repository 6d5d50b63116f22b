// The operational services: the query protocol on its own socket with the performance counters
// it reports, syslog batching and "logmessage", the geographic group, the player-wait test and
// the Steam application id file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "qcommon/cmd.h"
#include "qcommon/com_dvars.h"
#include "server/server.h"
#include "server/sv_init.h"
#include "server/sv_query.h"
#include "server/sv_variant.h"
#include "server/sv_thread_test_support.h"
#include "support/e2e_wait.h"
#include "support/engine_test_env.h"
#include "support/server_process.h"
#include "support/test_client.h"

namespace {

using testclient::Bytes;
using testclient::LoopbackSocket;

// Runs the query service on a free loopback port for each test and talks to it through a real
// socket. Nothing is answered until the test calls the pump, so a test controls exactly which
// requests one pump finds waiting.
class QueryTest : public EngineTest {
protected:
    // The dvars are registered once for the suite, before the first SetUp looks them up by name.
    static void SetUpTestSuite()
    {
        EngineEnv_InitCore();
        RegisterServerCommonDvars();
        SV_RegisterServerDvars();
    }
    void SetUp() override
    {
        EngineTest::SetUp();
        m_developer = EngineEnv_SetInt("developer", 1);
        m_port = static_cast<uint16_t>(FreeLoopbackUdpPort());
        // Address, port and developer setting are all in place before the service starts, and
        // TearDown stops the service before it changes them back.
        Dvar_SetString(Dvar_FindVar("query_address"), "127.0.0.1");
        EngineEnv_SetDvar(Dvar_FindVar("query_port"), m_port);
        SV_Query_Init();
        ASSERT_TRUE(SV_Query_IsReady());
    }
    void TearDown() override
    {
        SV_Query_Shutdown();
        EngineEnv_SetDvar(Dvar_FindVar("query_port"), 0);
        Dvar_SetString(Dvar_FindVar("query_address"), "");
        EngineEnv_SetDvar(m_developer, 0);
        EngineTest::TearDown();
    }

    // Builds four 0xFF bytes, the type byte, the challenge and the payload. The loop copies eight
    // characters, which are the seven of the challenge and its terminating zero, so a challenge
    // passed here must have at least seven. Without a payload the request is 4 + 1 + 8 = 13 bytes.
    static Bytes Request(int type, const Bytes &payload = {}, const char *challenge = "QWMRTXP")
    {
        Bytes request = {0xFF, 0xFF, 0xFF, 0xFF, static_cast<uint8_t>(type)};
        for (int i = 0; i < 8; ++i)
            request.push_back(static_cast<uint8_t>(challenge[i]));
        request.insert(request.end(), payload.begin(), payload.end());
        return request;
    }
    // The request through the socket and the pump; the reply's type byte and payload.
    Bytes Exchange(const Bytes &request)
    {
        m_socket.SendTo(m_port, request);
        SV_Query_Pump();
        Bytes reply;
        // A zero timeout is enough because the pump has already run on this thread. An empty
        // result stands for no reply.
        return m_socket.Receive(&reply, 0) ? reply : Bytes();
    }

    const dvar_t *m_developer = nullptr;
    uint16_t m_port = 0;
    LoopbackSocket m_socket;
};

TEST_F(QueryTest, RequestsThatFailTheHeaderChecksAreDisregarded)
{
    // Each request breaks one rule, and the message shows which check stopped it. The first is 12
    // bytes, one short of the smallest request that Request builds.
    struct Case {
        Bytes request;
        const char *message;
    };
    Bytes jumbo = Request(0);
    // The padding leaves the header, type and challenge valid, so only the size can be the reason
    // for the refusal.
    jumbo.resize(1264);
    Bytes badHeader = Request(0);
    // The first byte on the wire appears as the lowest one in the message, FFFFFF12, since the
    // header is read as a little-endian number.
    badHeader[0] = 0x12;
    const Case cases[] = {
        {Bytes(12, 0xFF), "Disregarding runt packet\n"},
        {jumbo, "Disregarding jumbo packet.\n"},
        {badHeader, "Disregarding packet, header is FFFFFF12, should be FFFFFFFF\n"},
        {Request(6), "Disregarding packet, invalid cmd 6\n"},
        {Request(0, {}, "WRONGCH"), "Disregarding packet, packet challenge WRONGCH, doesn't match\n"},
    };
    for (const Case &c : cases) {
        EnginePrintCapture prints;
        EXPECT_TRUE(Exchange(c.request).empty()) << c.message;
        EXPECT_TRUE(prints.Saw(c.message)) << prints.Text();
    }
}

TEST_F(QueryTest, AChallengeSettingOfTheWrongSizeLeavesTheServiceOffAndTheServerRunning)
{
    // SetUp has already started the service with a good challenge; it is stopped so that each Init
    // below has to judge the new value.
    SV_Query_Shutdown();
    const dvar_t *challenge = Dvar_FindVar("query_challenge");
    ASSERT_NE(nullptr, challenge);
    // Copied into a string of its own, because the loop overwrites the dvar before the value is
    // put back.
    const std::string kept = Dvar_GetString(challenge);
    for (const char *value : {"SHORT", "MUCHTOOLONG", ""}) {
        Dvar_SetString(challenge, value);
        EnginePrintCapture prints;
        SV_Query_Init();
        EXPECT_FALSE(SV_Query_IsReady()) << value;
        EXPECT_TRUE(prints.Saw("query_challenge is incorrect size, must be 7 chars\n")) << prints.Text();
        // A search for an empty string succeeds at position 0, so the check makes sense only for a
        // value with characters in it.
        if (value[0]) {
            EXPECT_EQ(std::string::npos, prints.Text().find(value)) << "the challenge is not printed";
        }
    }
    Dvar_SetString(challenge, kept.c_str());
    SV_Query_Init();
    EXPECT_TRUE(SV_Query_IsReady());
}

TEST_F(QueryTest, EchoPerformanceCountersAndInformation)
{
    // A reply's type byte is the request's type plus 100, here 103 for 3. An echo without a
    // payload answers with four 0xFF bytes, otherwise with the payload itself.
    EXPECT_EQ((Bytes{0xFF, 0xFF, 0xFF, 0xFF, 103, 0xFF, 0xFF, 0xFF, 0xFF}), Exchange(Request(3)));
    EXPECT_EQ((Bytes{0xFF, 0xFF, 0xFF, 0xFF, 103, 7, 0, 0, 0}), Exchange(Request(3, {7, 0, 0, 0})));

    SV_PerfCounterAdd(0, 30);
    SV_PerfCounterAdd(0, 50);
    SV_PerfCounterAdd(7, 5);
    // Counter 3 has a sample but is not asked for below, so a reply that ignored the mask would
    // have the wrong size.
    SV_PerfCounterAdd(3, 1);
    // The reset closes the period, and the replies report the closed period rather than the one
    // being filled.
    SV_PerfReset();
    // The payload is a bit mask of counters: 0x81 has bits 0 and 7 set, which gives two records of
    // five 32-bit numbers, 40 bytes after the five of header and type.
    const Bytes perf = Exchange(Request(4, {0x81, 0, 0, 0}));
    ASSERT_EQ(5u + 40u, perf.size());
    EXPECT_EQ(104, perf[4]);
    const auto field = [&](int record, int index) {
        // Record 1, index 2 starts at byte 5 + 20 + 8 = 33, lowest byte first.
        const uint8_t *p = perf.data() + 5 + record * 20 + index * 4;
        return static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16 | p[3] << 24);
    };
    // minimum, maximum, average, count and total of counters 0 and 7, in that order.
    EXPECT_EQ((std::vector<uint32_t>{30, 50, 40, 2, 80}),
              (std::vector<uint32_t>{field(0, 0), field(0, 1), field(0, 2), field(0, 3), field(0, 4)}));
    EXPECT_EQ((std::vector<uint32_t>{5, 5, 5, 1, 5}),
              (std::vector<uint32_t>{field(1, 0), field(1, 1), field(1, 2), field(1, 3), field(1, 4)}));
    // A mask that selects no counter gets no reply at all, not an empty one.
    EXPECT_TRUE(Exchange(Request(4, {0, 0, 0, 0})).empty());
    // A period without samples has no minimum.
    SV_PerfReset();
    const Bytes empty = Exchange(Request(4, {1, 0, 0, 0}));
    ASSERT_EQ(25u, empty.size());
    // The minimum of an empty period reads as all ones, the largest 32-bit value.
    EXPECT_EQ(0xFFFFFFFFu, static_cast<uint32_t>(empty[5] | empty[6] << 8 | empty[7] << 16 | empty[8] << 24));

    const Bytes info = Exchange(Request(0));
    ASSERT_GT(info.size(), 5u);
    EXPECT_EQ(100, info[4]);
    EXPECT_EQ(0, info.back());
    // Leaves out the five leading bytes and the closing zero that was just checked.
    const std::string text(info.begin() + 5, info.end() - 1);
    EXPECT_NE(std::string::npos, text.find("\\protocol\\2078")) << text;
    EXPECT_NE(std::string::npos, text.find("\\clientCount\\0")) << text;
}

// One pump reads every request waiting; each sender's replies are limited on their own, so
// one sender's flood leaves another its answers, and its budget comes back with time.
TEST_F(QueryTest, OnePumpReadsEveryRequestAndOneSendersFloodLeavesAnotherItsAnswers)
{
    // Time moves only when the test sets it, so the reply budget cannot refill while the packets
    // are being sent.
    EngineTestClock clock(5000);
    LoopbackSocket other(2);
    ASSERT_TRUE(other.Valid());
    const auto echoes = [](LoopbackSocket &socket) {
        std::vector<int> values;
        Bytes reply;
        while (socket.Receive(&reply, 0)) {
            // Four header bytes, the type and the four echoed bytes make 9. The first echoed byte
            // is the request's number, which tells which requests were answered and in what order.
            EXPECT_EQ(9u, reply.size());
            values.push_back(reply.size() > 5 ? reply[5] : -1);
        }
        return values;
    };
    const auto send = [&](LoopbackSocket &socket, int first, int count) {
        for (int i = first; i < first + count; ++i)
            ASSERT_TRUE(socket.SendTo(m_port, Request(3, {static_cast<uint8_t>(i), 0, 0, 0})));
    };
    // All 40 requests wait in the socket ahead of the other sender's three. Numbers 0 to 9 use up
    // the first sender's budget and the rest go unanswered, yet the pump still reaches 100 to 102.
    send(m_socket, 0, 40);
    send(other, 100, 3);
    SV_Query_Pump();
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}), echoes(m_socket));
    EXPECT_EQ((std::vector<int>{100, 101, 102}), echoes(other));

    // The clock has not moved, so the budget is still spent and none of these is answered later
    // either.
    send(m_socket, 50, 4);
    SV_Query_Pump();
    EXPECT_TRUE(echoes(m_socket).empty());
    // After 300 ms three of the four requests are answered: the budget comes back in part, not all
    // at once.
    EngineEnv_SetNow(5300);
    send(m_socket, 60, 4);
    SV_Query_Pump();
    EXPECT_EQ((std::vector<int>{60, 61, 62}), echoes(m_socket));
}

// The lobby is not built: no member joins it, and while tu7_botsCountAsPartyMembers is set its
// host counts the bots in play, so the information's client count holds them.
TEST_F(QueryTest, TheClientCountHoldsTheBotsInPlayWhileTheyCountAsMembers)
{
    // Slots 1 and 4 are bots in use and make the expected 2. Slot 6 is active but no bot, and slot
    // 7 is marked as a bot but its state was never set, so neither counts.
    SV_AllocClientArrays(MAX_CLIENTS);
    for (int slot : {1, 4})
        svs.clients[slot].bIsTestClient = true;
    svs.clients[1].header.state = CS_ACTIVE;
    svs.clients[4].header.state = CS_CONNECTED;
    svs.clients[6].header.state = CS_ACTIVE;
    svs.clients[7].bIsTestClient = true;
    const auto clientCount = [&] {
        const Bytes info = Exchange(Request(0));
        const std::string text(reinterpret_cast<const char *>(info.data()) + std::min<size_t>(info.size(), 5));
        const size_t at = text.find("\\clientCount\\");
        // The key with its two backslashes is 13 characters long, and the value runs to the next
        // backslash. If the pair is the last one, the search finds nothing and substr takes the
        // rest of the text.
        return at == std::string::npos ? std::string("<none>") : text.substr(at + 13, text.find('\\', at + 13) - at - 13);
    };
    const dvar_t *botsCount = EngineEnv_SetBool("tu7_botsCountAsPartyMembers", true);
    EXPECT_EQ("2", clientCount());
    EngineEnv_SetDvar(botsCount, 0);
    EXPECT_EQ("0", clientCount());
    EngineEnv_SetDvar(botsCount, 1);
    SV_FreeClientArrays();
    std::memset(&svs, 0, sizeof(svs));
}

TEST_F(QueryTest, PlayerLinesWithoutARunningGameCarryTeamNineAndZeros)
{
    SV_AllocClientArrays(MAX_CLIENTS);
    // Marks the server as running although no game was started, the case in which the line has to
    // do without game data.
    EngineEnv_SetDvar(sv_running, 1);
    server_client_t *cl = &svs.clients[2];
    cl->header.state = CS_CONNECTED;
    std::strcpy(cl->name, "someone");
    std::strcpy(cl->clanAbbrev, "ABC");
    std::strcpy(cl->userinfo, "\\rank\\12");
    cl->ping = 48;
    const Bytes players = Exchange(Request(2));
    // State is put back before the assertions, since a failed ASSERT leaves the test at once and
    // would pass the changed globals on to the next one.
    EngineEnv_SetDvar(sv_running, 0);
    SV_FreeClientArrays();
    std::memset(&svs, 0, sizeof(svs));
    ASSERT_GT(players.size(), 5u);
    EXPECT_EQ(101, players[4]);
    // The 12 is the rank taken from the userinfo and the 48 is the ping; the clan tag stands in
    // brackets inside the quoted name.
    EXPECT_EQ("9 12 0 0 0 0 48 \"[ABC]someone\"\n", std::string(players.begin() + 5, players.end()));
}

TEST(Syslog, MessagesAreBatchedAndLogmessageNeedsTwoArguments)
{
    EngineEnv_InitCore();
    RegisterServerCommonDvars();
    SV_RegisterServerDvars();
    LoopbackSocket collector;
    EngineEnv_SetDvar(Dvar_FindVar("sv_syslog_enabled"), 1);
    Dvar_SetString(Dvar_FindVar("sv_syslog_address"), "127.0.0.1");
    // The collector's own port is set before SV_SyslogInit, so the datagrams arrive where the test
    // can read them.
    EngineEnv_SetDvar(Dvar_FindVar("sv_syslog_port"), collector.Port());
    SV_SyslogInit();
    SV_Syslog(3, "first");
    Cmd_ExecuteLineNoItem(0, 0, "logmessage 6 second");
    Bytes datagram;
    // Both messages, one from the direct call and one from the console command, are held back
    // until the flush.
    EXPECT_FALSE(collector.Receive(&datagram, 0));
    SV_SyslogFlush();
    ASSERT_TRUE(collector.Receive(&datagram, E2E_REPLY_TIMEOUT_MS));
    const std::string host = Dvar_GetString(sv_hostname);
    // A syslog priority is facility times 8 plus severity: 16 * 8 + 3 = 131 and 16 * 8 + 6 = 134.
    // The messages share one datagram with nothing between them.
    EXPECT_EQ("<131>" + host + ": first<134>" + host + ": second", std::string(datagram.begin(), datagram.end()));
    // A full batch goes out by itself.
    for (int i = 0; i < 40; ++i)
        SV_Syslog(5, "a message of about thirty characters");
    // No flush is called here. Forty texts of 36 characters are 1440 even without their prefixes,
    // more than the 1024 bytes expected of a full batch.
    EXPECT_TRUE(collector.Receive(&datagram, E2E_REPLY_TIMEOUT_MS));
    EXPECT_GE(datagram.size(), 1024u);

    EnginePrintCapture prints;
    Cmd_ExecuteLineNoItem(0, 0, "logmessage 3");
    EXPECT_TRUE(prints.Saw("Usage: logmessage severity message\n"));
    SV_SyslogShutdown();
    EngineEnv_SetDvar(Dvar_FindVar("sv_syslog_enabled"), 0);
}

TEST(OperationsState, GeographicGroupReservedSlotsAndWaitingForPlayers)
{
    EngineEnv_InitCore();
    RegisterServerCommonDvars();
    SV_RegisterServerDvars();
    const dvar_t *location = Dvar_FindVar("sv_geolocation");
    Dvar_SetString(location, "ZZZ");
    EnginePrintCapture prints;
    // A location that matches no line leaves the group at -1.
    SV_SetGeoLocationGroup("NYC x\nLAX y\nSEA z\n");
    EXPECT_TRUE(prints.Saw("Failed to find match for geo ZZZ\n"));
    EXPECT_EQ(-1, SV_GetGeoLocationGroup());
    Dvar_SetString(location, "");
    SV_SetGeoLocationGroup("NYC x\nLAX y\nSEA z\n");
    // The second call chooses a location itself and writes it to the dvar, so the setting and the
    // group agree afterwards.
    EXPECT_STREQ("LAX", Dvar_GetString(location));
    EXPECT_EQ(700, SV_GetGeoLocationGroup());
    Dvar_SetString(location, "");

    EXPECT_EQ(-1, SV_ClaimReservedSlot(""));
    EXPECT_EQ(-1, SV_ClaimReservedSlot("anything"));

    // Three states in turn: before any client slot exists the server waits; one active client ends
    // the wait; a slot whose restoredState is active while its present state is not starts it
    // again.
    EXPECT_TRUE(SV_IsWaitingForPlayers());
    SV_AllocClientArrays(MAX_CLIENTS);
    svs.clients[0].header.state = CS_ACTIVE;
    EXPECT_FALSE(SV_IsWaitingForPlayers());
    svs.clients[4].restoredState = CS_ACTIVE;
    EXPECT_TRUE(SV_IsWaitingForPlayers());
    // The arrays are released while svs still refers to them; zeroing svs first would lose them.
    SV_FreeClientArrays();
    std::memset(&svs, 0, sizeof(svs));
}

TEST(SteamAppIdFile, KeptWhenItBeginsWithTheIdElseWrittenWithTheIdAlone)
{
    // Runs through InChild because chdir changes the working directory of the whole process.
    InChild([] {
        TempFolder folder("vrn_appid");
        ASSERT_EQ(0, chdir(folder.Path().c_str()));
        const std::string id = STEAM_APP_ID_TEXT;
        struct Case {
            const char *before; // null: no file
            std::string after;
        };
        const Case cases[] = {
            {nullptr, id},
            {"", id},
            {"12345", id},
            {"999999", id},
        };
        for (const Case &c : cases) {
            // Each case starts without the file, so the null case really tests its creation and no
            // case sees the text left by the one before.
            std::remove("steam_appid.txt");
            if (c.before)
                std::ofstream("steam_appid.txt") << c.before;
            LiveSteam_WriteAppIdFile();
            EXPECT_EQ(c.after, ReadWholeFile("steam_appid.txt")) << (c.before ? c.before : "(none)");
        }
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // the call. The file begins with the id, so the second line must survive.
        std::ofstream("steam_appid.txt") << id << "\nmore";
        LiveSteam_WriteAppIdFile();
        EXPECT_EQ(id + "\nmore", ReadWholeFile("steam_appid.txt"));
        std::remove("steam_appid.txt");
    });
}

} // namespace
