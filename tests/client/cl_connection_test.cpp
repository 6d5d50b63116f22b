// A local client's connection: the challenge answer counts once and only from the server asked,
// the reliable command queue never overwrites an unacknowledged command, and the server's
// disconnect words end the connection with their reasons.
#include "client/cl_connection.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "qcommon/files.h"
#include "qcommon/com_error.h"
#include "qcommon/com_utils.h"
#include "qcommon/net_chan.h"
#include "qcommon/net_oob.h"
#include "qcommon/netproto_test_support.h"
#include "universal/info_string.h"
#include "support/client_harness.h"
#include "client_mp/party_client.h"
#include "client_mp/party_data.h"
#include "live/live_session.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/com_localclients.h"
#include "win32/win_gamepad.h"
#include "cgame/cg_lean.h"
#include "qcommon/com_dobj.h"
#include "support/xmodel_in_memory.h"
#include "xanim/dobj.h"
#include "client/cl_gamepad.h"
#include "client/cl_input.h"
#include "win32/win_critsect.h"
#include "support/engine_env.h"
#include "support/live_test_support.h"
#include "support/print_mark.h"
#include "support/nb_peer_support.h"
#include "support/net_own_host.h"
#include "support/bd_test_support.h"
#include "nb/nb_net.h"
#include "win32/win_net.h"
#include "live/live_base.h"

namespace {

// Every test starts with local client 0 at CA_CONNECTING and its server address already set, so a
// test changes only the state it is about. The clc pointer reaches straight into that client's
// live connection record: tests write its fields to set a case up and read them back to judge the
// result.
class ClientConnectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        harness.AllocateLocalClients();
        harness.ActivateLocalClient(0, CA_CONNECTING);
        // The pointer is fetched only after the clients are allocated and client 0 is active; the
        // address is then written through it, so this order must stay.
        clc = CL_GetLocalClientConnection(0);
        clc->serverAddress = server;
    }
    static connstate_t State() { return CL_GetLocalClientConnectionState(0); }

    ClientHarness harness;
    ClientConnection *clc = nullptr;
    // Two different peer addresses, so that a handler which checks the sender can be told apart
    // from one that accepts a packet from anywhere.
    const netadr_t server = ClientHarness_PeerAddress(1);
    const netadr_t stranger = ClientHarness_PeerAddress(9);
};

// The accepted answer moves the client from CA_CONNECTING to CA_CHALLENGING, and in that state a
// further answer is unwanted even from the right server. A refused answer must leave the state and
// the stored challenge as they were.
TEST_F(ClientConnectionTest, OnlyTheFirstChallengeFromTheServerCounts)
{
    EnginePrintCapture prints;
    EXPECT_FALSE(CL_HandleChallengeResponse(0, stranger, 5));
    EXPECT_EQ(CA_CONNECTING, State());
    EXPECT_EQ(1, prints.Count("Unwanted challenge response received.  Ignored.\n"));

    EXPECT_TRUE(CL_HandleChallengeResponse(0, server, 7));
    EXPECT_FALSE(CL_HandleChallengeResponse(0, server, 8));
    EXPECT_FALSE(CL_HandleChallengeResponse(0, server, 9));
    // The count is cumulative: one refusal for the stranger and two for the server's repeats, 8
    // and 9.
    EXPECT_EQ(3, prints.Count("Unwanted challenge response received.  Ignored.\n"));
    EXPECT_EQ(CA_CHALLENGING, State());
    EXPECT_EQ(7, clc->challenge);
    // Accepting the challenge sets the connect time far into the past and the packet count to 0,
    // so the connect request is due at once instead of waiting out the interval begun by the
    // challenge request.
    EXPECT_EQ(-99999, clc->connectTime);
    EXPECT_EQ(0, clc->connectPacketCount);
}

// CL_ResendConnectPacket picks its packet by the connection state: getchallenge while connecting,
// the connect request once the challenge has been answered. Both go over the loopback, where the
// test reads them from the server's queue.
TEST_F(ClientConnectionTest, TheResendAsksForAChallengeThenSendsTheConnectRequest)
{
    NetProtoTest_Init();
    NetProtoTest_DrainQueues();
    const netadr_t loopServer = ClientHarness_LoopServerAddress();
    clc->serverAddress = loopServer;
    clc->qport = 1234;
    // With the clock at 10000 this puts the last attempt 109999 ms back, so the first call sends.
    // The second call comes at the same time and must send nothing, which is why one packet and a
    // count of 1 are expected.
    clc->connectTime = -99999;
    cls.realtime = 10000;
    CL_ResendConnectPacket(0);
    CL_ResendConnectPacket(0);
    EXPECT_EQ(std::vector<std::string>{"getchallenge"}, ClientHarness_LoopPackets(NS_SERVER));
    EXPECT_EQ(1, clc->connectPacketCount);

    ASSERT_TRUE(CL_HandleChallengeResponse(0, loopServer, 4321));
    // The clock has not moved since the challenge request. This call sends only because the
    // accepted answer has reset the connect time.
    CL_ResendConnectPacket(0);
    const std::vector<std::string> sent = ClientHarness_LoopPackets(NS_SERVER);
    ASSERT_EQ(1u, sent.size());
    const std::string &request = sent[0];
    // rfind with position 0 can match only at the start, so this is a prefix check.
    ASSERT_EQ(0, request.rfind("connect \"", 0)) << request;
    // The prefix up to and including the opening quote is 9 characters and the closing quote is
    // one more, hence size - 10 for the text between. A request of just the 9 character prefix
    // would make the length wrap and leave info empty; the size check that follows catches it, as
    // 0 + 10 is not 9.
    const std::string info = request.substr(9, request.size() - 10);
    EXPECT_EQ(info.size() + 10, request.size());
    EXPECT_EQ('"', request.back());
    const char *keys[] = {"protocol", "netfieldchk", "sessionmode", "challenge", "invited",
                          "xuid",     "steamid",     "qport",       "migrating"};
    // The keys must appear in the listed order. The + 1 in the comparison lets the first key stand
    // at position 0 (0 < 1); two different keys cannot start at the same place, so for the later
    // ones it still demands a rising position.
    size_t last = 0;
    for (const char *key : keys) {
        // The search includes the backslash on both sides, so a key cannot be mistaken for part of
        // a longer key or for a value's ending.
        const size_t at = info.find(std::string("\\") + key + "\\");
        ASSERT_NE(std::string::npos, at) << key;
        EXPECT_LT(last, at + 1) << key;
        last = at;
    }
    EXPECT_STREQ("2078", Info_ValueForKey(info.c_str(), "protocol"));
    EXPECT_STREQ("4321", Info_ValueForKey(info.c_str(), "challenge"));
    EXPECT_STREQ("1234", Info_ValueForKey(info.c_str(), "qport"));
    EXPECT_STREQ("0", Info_ValueForKey(info.c_str(), "migrating"));
    // The Steam id travels as two 8-digit hex words, the low word first (no Steam client here: 0).
    EXPECT_STREQ("0000000000000000", Info_ValueForKey(info.c_str(), "steamid"));
    NetProtoTest_DrainQueues();
}

// The sequence is raised before the command is stored, so with 500 as the start the first command
// gets 501. Its slot is the sequence masked with the ring size less one: 501 & 127 is 117, and the
// 128th command, 628, lands in 116, just behind it. The ring is then exactly full.
TEST_F(ClientConnectionTest, TheQueueHoldsAtMostAFullRingOfUnacknowledgedCommands)
{
    clc->reliableSequence = 500;
    clc->reliableAcknowledge = 500;
    for (int i = 1; i <= CLIENT_RELIABLE_COMMANDS; ++i)
        CL_QueueReliableCommand(0, ("say " + std::to_string(i)).c_str());
    EXPECT_EQ(500 + CLIENT_RELIABLE_COMMANDS, clc->reliableSequence);
    EXPECT_STREQ("say 1", clc->reliableCommands[501 & (CLIENT_RELIABLE_COMMANDS - 1)]);
    EXPECT_STREQ("say 128", clc->reliableCommands[628 & (CLIENT_RELIABLE_COMMANDS - 1)]);
    // The next sequence would be 629, and 629 & 127 is 117 again, the slot of the unacknowledged
    // "say 1". The queue has to raise an error before it writes, so that slot is read once more
    // afterwards.
    EXPECT_TRUE(EngineEnv_Raises([&] { CL_QueueReliableCommand(0, "say 129"); }));
    EXPECT_STREQ("EXE_ERR_CLIENT_CMD_OVERFLOW", com_errorMessage);
    EngineEnv_ClearPendingError();
    EXPECT_STREQ("say 1", clc->reliableCommands[501 & (CLIENT_RELIABLE_COMMANDS - 1)]);

    // Long commands that wrap the text store over the oldest unacknowledged one are refused.
    clc->reliableAcknowledge = clc->reliableSequence - 2;
    // Only two commands are left unacknowledged, and four more make at most six, far from the
    // ring's 128, so the count cannot be what stops them. Each text is half the store long, so
    // four of them cover it twice and have to meet a command still waiting.
    const std::string longText(CLIENT_RELIABLE_TEXT_SIZE / 2, 'x');
    EXPECT_TRUE(EngineEnv_Raises([&] {
        for (int i = 0; i < 4; ++i)
            CL_QueueReliableCommand(0, longText.c_str());
    }));
    EXPECT_STREQ("EXE_ERR_CLIENT_CMD_BUFFER_OVERFLOW", com_errorMessage);
    EngineEnv_ClearPendingError();
}

// In the game, a disconnect packet without a reason counts only if it comes from the server and
// nothing has been heard for 3000 ms.
TEST_F(ClientConnectionTest, AServerInGameMustHaveBeenQuietBeforeItsDisconnectCounts)
{
    CL_GetLocalClientState(0)->connectionState = CA_ACTIVE;
    clc->netchan.remoteAddress = server;
    clc->lastPacketTime = 1000;
    // 3999 - 1000 is 2999 ms of silence, one short of the limit; 4000 makes it exactly 3000, which
    // is enough.
    cls.realtime = 3999;
    EXPECT_FALSE(EngineEnv_Raises([&] { CL_OnDisconnectPacket(0, server, nullptr); }));
    cls.realtime = 4000;
    // The silence is long enough here, so the sender's address alone decides.
    EXPECT_FALSE(EngineEnv_Raises([&] { CL_OnDisconnectPacket(0, stranger, nullptr); }));
    EXPECT_TRUE(EngineEnv_Raises([&] { CL_OnDisconnectPacket(0, server, nullptr); }));
    EXPECT_STREQ("EXE_SERVER_DISCONNECTED", com_errorMessage);
    EngineEnv_ClearPendingError();
    // Same sender and same silence as the call that raised the error, but with the word
    // "hostquit": this one must pass without raising.
    EXPECT_FALSE(EngineEnv_Raises([&] { CL_OnDisconnectPacket(0, server, "hostquit"); }));
}

// Each row gives a message, the error code it must end in and, where there is one, the line it
// must print. A null print means that the row checks only the error and its code.
TEST_F(ClientConnectionTest, DisconnectReasons)
{
    const dvar_t *developer = EngineEnv_SetInt("developer", 1);
    EnginePrintCapture prints;
    const struct {
        const char *message;
        errorCode_t code;
        const char *print;
    } cases[] = {
        {"EXE_MATCHENDED", ERR_DISCONNECT, nullptr},
        {"EXE_SERVERQUIT", ERR_DISCONNECT, nullptr},
        {"EXE_BAD_STATS", ERR_SERVERDISCONNECT, "Disconnected from server due to EXE_BAD_STATS 57475\n"},
        {"EXE_BAD_CLANTAG", ERR_SERVERDISCONNECT, "Disconnected from server due to EXE_BAD_CLANTAG 746\n"},
        {"EXE_PLAYERKICKED", ERR_SERVERDISCONNECT, nullptr},
    };
    for (const auto &c : cases) {
        // The lobby is hosted again for each row because a row may leave it inactive. Without
        // this, the check that the lobby was stopped could pass on what an earlier row did.
        harness.HostLobby(&g_lobbyData, server, false);
        EXPECT_TRUE(EngineEnv_Raises([&] { CL_HandleDisconnectMessage(c.message); })) << c.message;
        EXPECT_EQ(c.code, com_errorCode) << c.message;
        // The rows that print a line are also the ones that must have stopped the lobby before
        // raising the error.
        if (c.print) {
            EXPECT_TRUE(prints.Saw(c.print)) << c.message;
            EXPECT_FALSE(g_lobbyData.active) << c.message;
        }
        EngineEnv_ClearPendingError();
    }
    EngineEnv_SetDvar(developer, 0);
}

// A kick with a ban marks the ban with the game session it came from, then ends the connection
// as a kick does.
TEST_F(ClientConnectionTest, AKickWithABanRemembersTheGameSessionItCameFrom)
{
    // The server session is global, so the whole dynamic record is kept and put back at the end
    // for the tests that follow.
    const SessionDynamicData saved = g_serverSession.dyn;
    // Eight different nonzero bytes, 0x30 to 0x37, so that a zeroed, partial or shifted copy of
    // the id fails the comparison.
    for (int i = 0; i < 8; ++i)
        g_serverSession.dyn.sessionID.ab[i] = static_cast<uint8_t>(0x30 + i);
    cls.kickBanned = false;
    EXPECT_TRUE(EngineEnv_Raises([] { CL_HandleDisconnectMessage("EXE_PLAYERKICKED_BAN"); }));
    EXPECT_EQ(ERR_SERVERDISCONNECT, com_errorCode);
    EngineEnv_ClearPendingError();
    EXPECT_TRUE(cls.kickBanned);
    EXPECT_EQ(0, std::memcmp(cls.kickBanSessionId.ab, g_serverSession.dyn.sessionID.ab, 8));
    cls.kickBanned = false;
    g_serverSession.dyn = saved;
}

// A disconnect restarts the gamepad's idle time.
TEST_F(ClientConnectionTest, ADisconnectStampsTheGamepadsLastEventTime)
{
    // The clock is a lambda without captures. It can read a static variable but not an ordinary
    // local, and the test moves time by writing to it.
    static int s_now;
    s_now = 123456;
    Sys_SetTestClock([] { return s_now; });
    // This stamps 123456. Time then moves to 200000 before the disconnect, so the value read at
    // the end shows which of the two stamped last.
    CL_GamepadSetLastEventTime();
    s_now = 200000;
    CL_LocalClient_SetFlags(0, LCF_RUNNING);
    CL_GetLocalClientState(0)->connectionState = CA_ACTIVE;
    CL_Disconnect(0, false);
    EXPECT_EQ(200000, CL_GamepadGetLastEventTime());
    CL_LocalClient_ClearFlags(0, LCF_RUNNING);
    // The test clock is taken out again, or later tests would go on reading the frozen time.
    Sys_SetTestClock(nullptr);
}

// Leaving a game ends the match's counts of a signed-in player (the lean count starts again);
// a player who is not signed in keeps no such counts.
TEST_F(ClientConnectionTest, LeavingAGameEndsTheSignedInPlayersMatchCounts)
{
    // cl_leanCountMin is a global pointer to the dvar, so the pointer itself is saved and put
    // back. A minimum of 1 lets a single counted lean reach the limit.
    const dvar_t *savedLeanCountMin = cl_leanCountMin;
    cl_leanCountMin = EngineEnv_SetInt("cl_leanCountMin", 1);
    CL_LocalClient_SetFlags(0, LCF_RUNNING);
    for (const bool signedIn : {false, true}) {
        SCOPED_TRACE(signedIn);
        harness.SignIn(0, signedIn);
        CG_ResetLeanCount();
        CG_CountLean();
        // The limit has to be reached before the disconnect; otherwise a count that reads as not
        // reached afterwards would prove nothing.
        ASSERT_TRUE(CG_LeanCountReached());
        CL_GetLocalClientState(0)->connectionState = CA_ACTIVE;
        CL_Disconnect(0, false);
        // Signed in, the count starts again and is no longer reached; not signed in, the lean
        // counted above is still there.
        EXPECT_EQ(!signedIn, CG_LeanCountReached());
    }
    harness.SignIn(0, false);
    CG_ResetLeanCount();
    CL_LocalClient_ClearFlags(0, LCF_RUNNING);
    cl_leanCountMin = savedLeanCountMin;
}

// Leaving a game tells its host (three packets) only when it is the lobby's game: a dedicated
// host or the game session's.
TEST_F(ClientConnectionTest, ADisconnectTellsTheHostOfTheLobbysGameOnly)
{
    NetProtoTest_Init();
    CL_LocalClient_SetFlags(0, LCF_RUNNING);
    // 0 is a game that is neither kind, 1 a dedicated host, 2 the game session's host. The two
    // flags are derived from this number, so at most one of them is set in a pass.
    for (const int host : {0, 1, 2}) {
        SCOPED_TRACE(host);
        NetProtoTest_DrainQueues();
        // The previous pass left the client at CA_DISCONNECTED, so it is made active again and its
        // connection fetched anew.
        harness.ActivateLocalClient(0, CA_ACTIVE);
        clc = CL_GetLocalClientConnection(0);
        // The channel is pointed at the loopback server, so the packets of the disconnect arrive
        // in the queue that is counted below.
        Netchan_Setup(NS_CLIENT1, &clc->netchan, ClientHarness_LoopServerAddress(), 77, clc->netchanUnsentBuffer,
                      sizeof(clc->netchanUnsentBuffer), clc->netchanFragmentBuffer,
                      sizeof(clc->netchanFragmentBuffer));
        clc->serverAddress = ClientHarness_LoopServerAddress();
        g_lobbyData.connectingToDedicated = host == 1;
        g_serverSession.dyn.sessionHandle = host == 2;
        CL_Disconnect(0, false);
        EXPECT_EQ(host ? 3u : 0u, ClientHarness_LoopPackets(NS_SERVER).size());
        // The state ends the same way whether or not the host was told.
        EXPECT_EQ(CA_DISCONNECTED, State());
        Party_ResetLobbies();
    }
    g_lobbyData.connectingToDedicated = false;
    g_serverSession.dyn = {};
    CL_LocalClient_ClearFlags(0, LCF_RUNNING);
    NetProtoTest_DrainQueues();
}

} // namespace

// The statistics are sent in numbered slices, with one pending bit per slice in two 32-bit words.
// CL_PickStatPacket chooses which goes next: one never sent first, then the one sent longest ago,
// and -1 if nothing is pending.
TEST_F(ClientConnectionTest, StatsPacketsAreSlicedAndPickedByWhatTheServerMisses)
{
    struct Size {
        int index;
        // Slice 40 is the last and the shorter one: 40 slices of 1224 bytes and one of 1216 make
        // 50176, the size of the statistics unpacked further down.
        int bytes;
    } sizes[] = {{0, 1224}, {39, 1224}, {40, 1216}};
    for (const Size &s : sizes)
        EXPECT_EQ(s.bytes, CL_StatPacketSize(s.index)) << s.index;

    // All pending: the one never sent goes before the older sent ones.
    clc->statPacketsToSend[0] = 0xFFFFFFFFu;
    // Nine bits, for packets 32 to 40; with the full low word that makes 41 pending.
    clc->statPacketsToSend[1] = 0x1FFu;
    for (int i = 0; i < CLIENT_STATS_PACKETS; ++i)
        clc->statPacketSendTime[i] = 5000 + i;
    // A send time of 0 stands for never sent, so 17 wins over packet 0, whose time of 5000 is the
    // oldest of the others.
    clc->statPacketSendTime[17] = 0;
    EXPECT_EQ(17, CL_PickStatPacket(clc, CLIENT_STATS_PACKETS));
    clc->statPacketSendTime[17] = 9000;
    // Packets 30 and 31 now share the oldest time, 100; on a tie the lower index is picked.
    clc->statPacketSendTime[30] = 100;
    clc->statPacketSendTime[31] = 100;
    EXPECT_EQ(30, CL_PickStatPacket(clc, CLIENT_STATS_PACKETS));
    // Only packet 40 is missing (the high word's bit 8).
    clc->statPacketsToSend[0] = 0;
    clc->statPacketsToSend[1] = 0x100u;
    EXPECT_EQ(40, CL_PickStatPacket(clc, CLIENT_STATS_PACKETS));
    // The second argument is the number of packets in use. With 40, only indexes 0 to 39 are
    // looked at, so the pending packet 40 is not found.
    EXPECT_EQ(-1, CL_PickStatPacket(clc, 40));
    clc->statPacketsToSend[1] = 0;
    EXPECT_EQ(-1, CL_PickStatPacket(clc, CLIENT_STATS_PACKETS));

    // The packet on the wire: the word, the qport, index and count, then the slice.
    NetProtoTest_Init();
    NetProtoTest_DrainQueues();
    const netadr_t loopServer = ClientHarness_LoopServerAddress();
    clc->serverAddress = loopServer;
    // Two different bytes, so the checks on the packet can show that the low byte, 0x34, travels
    // first.
    clc->qport = 0x1234;
    clc->statPacketsToSend[0] = 1;
    for (int32_t &sendTime : clc->statPacketSendTime)
        sendTime = 0;
    // The last packet lies far in the past, so the first resend is due. The second comes at the
    // same time and has to wait, which leaves one packet in the queue.
    clc->lastPacketSentTime = -9999;
    CL_GetLocalClientState(0)->connectionState = CA_SENDINGSTATS;
    cls.realtime = 20000;
    CL_ResendConnectPacket(0);
    CL_ResendConnectPacket(0);
    std::vector<std::string> sent = ClientHarness_LoopPackets(NS_SERVER);
    ASSERT_EQ(1u, sent.size());
    const std::string &packet = sent[0];
    // 6 bytes for the word, 2 for the qport, 1 each for index and count, then a full slice: 1234
    // in all.
    ASSERT_EQ(6u + 2u + 2u + 1224u, packet.size());
    // The explicit length of 6 takes in the terminating zero after "stats", which is part of the
    // packet.
    EXPECT_EQ(std::string("stats", 6), packet.substr(0, 6));
    EXPECT_EQ(0x34, static_cast<uint8_t>(packet[6]));
    EXPECT_EQ(0x12, static_cast<uint8_t>(packet[7]));
    EXPECT_EQ(0, packet[8]);
    EXPECT_EQ(1, packet[9]); // zero statistics deflate into one packet
    EXPECT_EQ(20000, clc->statPacketSendTime[0]);
    // The buffer is filled with 0xEE beforehand, so the zeros found in it must have been written
    // by the decompression.
    std::vector<uint8_t> stats(50176, 0xEE);
    // The slice starts at byte 10, behind the header. It is handed over at its full 1224 bytes,
    // although so many zeros compress to far less.
    EXPECT_EQ(50176, Com_ZlibDecompress(reinterpret_cast<const uint8_t *>(packet.data()) + 10, 1224, stats.data(),
                                        static_cast<int>(stats.size())));
    EXPECT_EQ(std::vector<uint8_t>(50176, 0), stats);
    // The next goes 100 ms after the last.
    cls.realtime += 99;
    CL_ResendConnectPacket(0);
    EXPECT_TRUE(ClientHarness_LoopPackets(NS_SERVER).empty());
    cls.realtime += 1;
    CL_ResendConnectPacket(0);
    EXPECT_EQ(1u, ClientHarness_LoopPackets(NS_SERVER).size());
    NetProtoTest_DrainQueues();
}

// The last local client leaving a game outside online play, with no server of its own, ends
// the game session and stops the lobbies; leaving from before the game stops nothing.
TEST_F(ClientConnectionTest, LeavingAnOfflineGameStopsTheLobbiesAndTheSession)
{
    // The whole mode word is saved, since only the online mode is switched off here, and it is
    // written back at the end.
    const int32_t sessionModes = sSessionModeState;
    Com_SessionMode_SetMode(SESSIONMODE_ONLINE, false);
    CL_LocalClient_SetFlags(0, LCF_RUNNING);
    const struct {
        connstate_t state;
        bool stopped;
    } cases[] = {{CA_LOGO, false}, {CA_ACTIVE, true}, {CA_CONNECTED, true}};
    for (const auto &c : cases) {
        // Both lobbies and the session are set up in each pass, because a pass that stops them
        // leaves nothing for the next one to stop.
        harness.HostLobby(&g_lobbyData, ClientHarness_PeerAddress(2), false);
        harness.HostLobby(&g_partyData, ClientHarness_PeerAddress(3), false);
        g_serverSession.dyn.sessionHandle = true;
        CL_GetLocalClientState(0)->connectionState = c.state;
        // Both values start out nonzero, so the zeros expected afterwards can only come from the
        // disconnect.
        cls.pureServer = 1;
        FS_SetChecksumFeed(0x1234);
        // A capture made anew in each pass keeps a line printed for an earlier state from counting
        // for this one.
        EnginePrintCapture prints;
        CL_Disconnect(0, false);
        // Whatever the state, the last server's purity and checksum feed go.
        EXPECT_EQ(0, cls.pureServer) << c.state;
        EXPECT_EQ(0, FS_GetChecksumFeed()) << c.state;
        EXPECT_EQ(c.stopped, prints.Saw("Calling XSessionEnd\n")) << c.state;
        EXPECT_EQ(c.stopped, prints.Saw("CL_Disconnect was called, calling Party_StopParty\n")) << c.state;
        EXPECT_EQ(!c.stopped, g_lobbyData.active) << c.state;
        EXPECT_EQ(!c.stopped, g_partyData.active) << c.state;
        EXPECT_EQ(!c.stopped, g_serverSession.dyn.sessionHandle) << c.state;
        Party_ResetLobbies();
    }
    g_serverSession.dyn = {};
    CL_LocalClient_ClearFlags(0, LCF_RUNNING);
    sSessionModeState = sessionModes;
}

// An invitation is into the lobby: the party stopping keeps it, the lobby stopping ends it, and
// the next connect request says so.
TEST_F(ClientConnectionTest, AStoppedLobbyEndsTheInvitationTheConnectRequestCarries)
{
    NetProtoTest_Init();
    NetProtoTest_DrainQueues();
    const netadr_t loopServer = ClientHarness_LoopServerAddress();
    // Makes one connect request due and returns the value of its invited key. The state goes back
    // to CA_CHALLENGING and the connect time into the past, so the resend builds a connect request
    // however the previous call left the connection. If no such request is found it returns a text
    // that matches neither "1" nor "0", so both comparisons fail visibly.
    const auto invitedOfNextRequest = [&]() -> std::string {
        clc->serverAddress = loopServer;
        CL_GetLocalClientState(0)->connectionState = CA_CHALLENGING;
        clc->connectTime = -99999;
        cls.realtime += 10000;
        CL_ResendConnectPacket(0);
        const std::vector<std::string> sent = ClientHarness_LoopPackets(NS_SERVER);
        if (sent.size() != 1 || sent[0].rfind("connect \"", 0) != 0)
            return "no request";
        const std::string info = sent[0].substr(9, sent[0].size() - 10);
        return Info_ValueForKey(info.c_str(), "invited");
    };
    CL_LocalClient_SetFlags(0, LCF_INVITED);
    EXPECT_EQ("1", invitedOfNextRequest());
    Party_StopParty(&g_partyData, false);
    EXPECT_TRUE(CL_LocalClient_IsInvited(0));
    Party_StopParty(&g_lobbyData, true);
    EXPECT_FALSE(CL_LocalClient_IsInvited(0));
    EXPECT_EQ("0", invitedOfNextRequest());
    Party_ResetLobbies();
    NetProtoTest_DrainQueues();
}

// CL_QueueDisconnectCommand needs a client that is at least connected and a free slot. With 127
// unacknowledged the last slot is still free; with 128 it returns false and raises nothing, unlike
// CL_QueueReliableCommand, so a full queue cannot stop a client from leaving.
TEST_F(ClientConnectionTest, DisconnectQueuesItsCommandOnlyWhileTheQueueHasRoom)
{
    struct Case {
        connstate_t state;
        int unacknowledged;
        bool queued;
    } cases[] = {{CA_CONNECTED, 127, true}, {CA_ACTIVE, 0, true}, {CA_ACTIVE, 128, false}, {CA_CHALLENGING, 0, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.unacknowledged);
        CL_GetLocalClientState(0)->connectionState = c.state;
        clc->reliableAcknowledge = 1000;
        clc->reliableSequence = 1000 + c.unacknowledged;
        bool queued = false;
        EXPECT_FALSE(EngineEnv_Raises([&] { queued = CL_QueueDisconnectCommand(0); }));
        EXPECT_EQ(c.queued, queued);
        // A refused command must not move the sequence.
        EXPECT_EQ(1000 + c.unacknowledged + (c.queued ? 1 : 0), clc->reliableSequence);
        if (c.queued) {
            EXPECT_STREQ("disconnect", clc->reliableCommands[clc->reliableSequence & (CLIENT_RELIABLE_COMMANDS - 1)]);
        }
    }

    // The disconnect of a running client clears its records and the no-delta snapshot.
    CL_LocalClient_SetFlags(0, LCF_RUNNING);
    CL_GetLocalClientState(0)->connectionState = CA_ACTIVE;
    // The values set here and below are nonzero markers; the disconnect has to bring each back to
    // 0.
    CL_GetLocalClientGlobals(0)->snap.messageNum = 77;
    cls.noDeltaSnapshot.valid = 1;
    clc->serverMessageSequence = 77;
    // The controller's motors stop with the game left, and the game's model instances go.
    ASSERT_EQ(0, Com_LocalClient_GetControllerIndex(0));
    g_gamePads[0].feedback.wLeftMotorSpeed = 900;
    g_gamePads[0].feedback.wRightMotorSpeed = 700;
    InMemoryModel model{1, "cl_disconnect_model"};
    std::vector<DObjModel> models(1);
    models[0].model = model.Get();
    // Taken before DObj_InitStrings, so the test shuts the strings down at the end only if they
    // were not yet set up when it began.
    const bool ownStrings = !g_empty;
    DObj_InitStrings();
    // The instance is registered under handle 5 for client 0; the same pair must find nothing
    // after the disconnect.
    ASSERT_NE(nullptr, Com_ClientDObjCreate(models.data(), 1, nullptr, 5, 0));
    CL_Disconnect(0, false);
    EXPECT_EQ(nullptr, Com_GetClientDObj(5, 0));
    if (ownStrings)
        DObj_ShutdownStrings();
    EXPECT_EQ(0, g_gamePads[0].feedback.wLeftMotorSpeed);
    EXPECT_EQ(0, g_gamePads[0].feedback.wRightMotorSpeed);
    EXPECT_EQ(CA_DISCONNECTED, State());
    EXPECT_EQ(0, CL_GetLocalClientGlobals(0)->snap.messageNum);
    // The clearing must spare the pointer to the snapshots: the message number goes to 0, but
    // their storage stays attached.
    EXPECT_NE(nullptr, CL_GetLocalClientGlobals(0)->snapshots);
    EXPECT_EQ(0, clc->serverMessageSequence);
    EXPECT_EQ(0, cls.noDeltaSnapshot.valid);
    CL_LocalClient_ClearFlags(0, LCF_RUNNING);
}

// An online player's god-mode commands are counted by the online tracker (event 41 for "god",
// 43 for "demigod", against his id); other commands and an offline player's are not.
TEST_F(ClientConnectionTest, AnOnlinePlayersGodModeCommandsPostTheirTrackerEvents)
{
    // An event is recognised by the line the tracker prints when it cannot take an entry. That
    // line names the event, the value and the player's id, so counting it shows both that the
    // event was posted and for whom.
    const auto Posted = [](const EnginePrintCapture &prints, int event, uint64_t xuid) {
        return prints.Count("Tracker: Queue full. Could not add entry col " + std::to_string(event) +
                            ", val 1 for entity " + std::to_string(xuid) + ".\n");
    };
    {
        // This runs before the sign-in below, so the same "god" command is first seen from an
        // offline player.
        EnginePrintCapture prints;
        CL_QueueReliableCommand(0, "god");
        EXPECT_EQ(std::string::npos, prints.Text().find("Tracker:")) << "offline: nothing is posted";
    }
    // The sign-in belongs to this object, so it is declared outside the loop and stays in scope
    // for every case.
    LiveTestSignIn signIn;
    ASSERT_TRUE(Live_IsOnline(0));
    ASSERT_EQ(0, Com_LocalClient_GetControllerIndex(0));
    const uint64_t xuid = Live_GetXuid(0);
    struct Case {
        const char *text;
        int event; // 0: none
    } cases[] = {{"god", 41}, {"demigod", 43}, {"say god", 0}, {"notarget", 0}, {"godmode", 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EnginePrintCapture prints;
        CL_QueueReliableCommand(0, c.text);
        // Both events are counted for every command, so "demigod" must not post the event of "god"
        // as well.
        EXPECT_EQ(c.event == 41 ? 1 : 0, Posted(prints, 41, xuid));
        EXPECT_EQ(c.event == 43 ? 1 : 0, Posted(prints, 43, xuid));
        if (!c.event) {
            EXPECT_EQ(std::string::npos, prints.Text().find("Tracker:"));
        }
    }
}

// The client's first packet to a server behind the peer transport: no challenge request is
// tried while the secure connection to it is still being made (the attempt still counts); once
// it stands, the next resend asks the server.
TEST_F(ClientConnectionTest, TheChallengeRequestWaitsForAPendingSecureConnection)
{
    NetProtoTest_Init();
    const char *addresses[] = {"127.0.0.1"};
    NetOwnHost_Use("testhost", addresses, 1);
    NET_Init();
    nbNetStart(false);
    nbNetPump();
    ASSERT_EQ(NB_NET_RUNNING_OFFLINE, nbGetNetStartState());
    const bdSecurityID secID = bdTest_SecurityID(0x52);
    const bdSecurityKey key = bdTest_SecurityKey(6);
    bdTestPeer peer(secID, key);
    netadr_t adr;
    ASSERT_TRUE(nbTest_MapPeer(peer, secID, key, &adr));
    // Mapping the peer yields an address the client can already use as its server, while the
    // secure connection behind it is still pending.
    ASSERT_EQ(NB_ADDR_PENDING, nbNetGetAddrStatus(adr));

    clc->serverAddress = adr;
    clc->connectTime = -99999;
    cls.realtime = 10000;
    // The mark limits the text searched below to what this one resend prints.
    PrintMark_Set();
    CL_ResendConnectPacket(0);
    EXPECT_EQ(1, clc->connectPacketCount);
    EXPECT_EQ(std::string::npos, PrintMark_TextSince().find("SendPacket")) << "nothing was tried";

    netadr_t connected;
    ASSERT_TRUE(nbTest_ConnectPeer(peer, secID, key, &connected));
    // The address must be the same once the connection stands, because clc->serverAddress still
    // holds the one from the mapping.
    ASSERT_EQ(0, std::memcmp(&adr, &connected, sizeof(adr)));
    ASSERT_EQ(NB_ADDR_ESTABLISHED, nbNetGetAddrStatus(adr));
    // The first attempt counted and restarted the interval although nothing was sent, so time has
    // to move on before the next resend is due.
    cls.realtime += 3000;
    CL_ResendConnectPacket(0);
    EXPECT_EQ(2, clc->connectPacketCount);
    const bdTestBytes datagram = nbTest_PeerReceive(peer);
    EXPECT_NE(std::string::npos, std::string(datagram.begin(), datagram.end()).find("getchallenge"));
    // The network layer is stopped before the host override it was started under is taken away.
    nbNetStop();
    NetOwnHost_Restore();
}
