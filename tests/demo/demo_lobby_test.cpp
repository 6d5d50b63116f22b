// A theater lobby member following the host's "demoh" heartbeat (demo_keyframerate 5): far ahead
// it jumps, ahead it slows, a little behind it sets its clock and takes pause and speed, behind on
// keyframes it runs fast; a heartbeat from anyone but the host changes nothing. And the lobby's
// questions about host, clip and render controls.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "client/cl_cgame_mp.h"
#include "client/cl_packets.h"
#include "client/client.h"
#include "client_mp/party_data.h"
#include "client_mp/party_demo.h"
#include "demo/demo.h"
#include "demo/demo_commands.h"
#include "demo/demo_download.h"
#include "demo/demo_dvars.h"
#include "demo/demo_lobby.h"
#include "demo/demo_playback.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/cmd.h"
#include "qcommon/common.h"
#include "qcommon/dvar.h"
#include "qcommon/msg.h"
#include "qcommon/net_oob.h"
#include "support/demo_playback_fixture.h"
#include "support/engine_env.h"

namespace {

const int OUR_TIME = 20000;

class DemoLobbyTest : public DemoPlaybackFixture {
protected:
    void SetUp() override
    {
        DemoPlaybackFixture::SetUp();
        m_footer.players = {{0, 0, 0x11, 0, 100000}};
        ASSERT_TRUE(StartStillFilm());
        DemoTestEnv_SetInt(demo_keyframerate, 5);
        DemoTestEnv_SetInt(demo_debug, DEMO_DEBUG_THEATER_LOBBY);
        Party_ResetLobbies();
        Com_GameMode_SetMode(GAMEMODE_THEATER, true);
        g_lobbyData.active = true;
        g_lobbyData.inParty = true;
        g_lobbyData.hostAddress.type = NA_IP;
        g_lobbyData.hostAddress.ip[0] = 127;
        m_host = g_lobbyData.hostAddress;
        Cl().snap.serverTime = OUR_TIME;
        cls.realtime = 1000;
        Com_SetTimeScale(1.0f);
    }
    void TearDown() override
    {
        Com_GameMode_ResetModes();
        Party_ResetLobbies();
        Com_SetTimeScale(1.0f);
        DemoPlaybackFixture::TearDown();
    }
    // The lobby host's address is this process's second socket, emptied of earlier packets.
    void HostOnSecondSocket()
    {
        netadr_t host = {};
        NET_SetLoopbackAddress(&host);
        host.port = NS_CLIENT2;
        host.localNetID = NS_CLIENT2;
        g_lobbyData.hostAddress = host;
        EngineEnv_InitNetProto();
        uint8_t data[256];
        msg_t msg;
        netadr_t from;
        MSG_Init(&msg, data, sizeof(data));
        while (NET_GetLoopPacket(NS_CLIENT2, &from, &msg))
            MSG_Init(&msg, data, sizeof(data));
    }
    struct Beat {
        bool paused = false;
        int time = OUR_TIME;
        int scale = 1000;
        int client = 0;
        int keyframe = -1;
        int lastJumped = -1;
        int jumps = 0;
    };
    std::string Apply(const Beat &b, netadr_t from)
    {
        uint8_t data[256];
        msg_t msg;
        MSG_Init(&msg, data, sizeof(data));
        MSG_WriteBitChecked(&msg, b.paused ? 1 : 0);
        MSG_WriteLong(&msg, b.time);
        MSG_WriteLong(&msg, b.scale);
        MSG_WriteByte(&msg, b.client);
        MSG_WriteLong(&msg, b.keyframe);
        MSG_WriteLong(&msg, b.lastJumped);
        MSG_WriteLong(&msg, b.jumps);
        MSG_WriteLong(&msg, 0);
        msg_t read;
        MSG_InitReadOnly(&read, data, msg.cursize);
        EnginePrintCapture prints;
        Demo_ReadPartyDemoState(0, &g_lobbyData, &read, from);
        return prints.Text();
    }
    std::string Apply(const Beat &b) { return Apply(b, m_host); }
    // Runs a console line of the film commands.
    static void RunCommand(const char *line)
    {
        Cmd_PushArgs(line);
        if (cmd_function_t *cmd = Cmd_FindCommand(Cmd_Argv(0)))
            cmd->function();
        Cmd_PopArgs();
    }
    // Two joined members: this machine's own (slot 0) and one on another machine (slot 2).
    static void JoinTwoMembers()
    {
        g_lobbyData.members[0].status = 3;
        NET_SetLoopbackAddress(&g_lobbyData.members[0].address);
        g_lobbyData.members[2].status = 3;
        g_lobbyData.members[2].address.type = NA_IP;
        g_lobbyData.members[2].address.ip[0] = 127;
        g_lobbyData.members[2].address.ip[3] = 3;
    }
    netadr_t m_host = {};
};

// The host of a theater lobby of more than one member tells the live tracker, once its film's
// playback starts; a member, or a host alone, does not.
TEST_F(DemoLobbyTest, TheHostOfASharedTheaterTellsTheTrackerAtPlaybackStart)
{
    const struct {
        bool host;
        int members;
        bool told;
    } cases[] = {{true, 2, true}, {true, 1, false}, {false, 2, false}};
    for (const auto &c : cases) {
        for (int i = 0; i < 2; ++i)
            g_lobbyData.members[i].status = i < c.members ? PARTY_MEMBER_JOINING + 1 : 0;
        g_lobbyData.areWeHost = c.host;
        EnginePrintCapture prints;
        Demo_InitPlayback(0);
        EXPECT_EQ(c.told, prints.Text().find("Tracker: ") != std::string::npos) << c.host << " " << c.members
                                                                               << prints.Text();
    }
}

TEST_F(DemoLobbyTest, AMemberFarAheadJumpsBackAndOneAheadSlowsDown)
{
    Beat b;
    b.time = OUR_TIME - 6000;
    Apply(b);
    EXPECT_FLOAT_EQ(Com_GetTimeScale(), 0.3f);
    b.time = OUR_TIME - 11000;
    EXPECT_NE(Apply(b).find("Dvar_GetInt( demo_keyframerate ) * 1000"), std::string::npos);
}

TEST_F(DemoLobbyTest, AMemberOneSecondBehindSetsItsClockAndTakesPauseAndSpeed)
{
    Beat b;
    b.time = OUR_TIME + 1000;
    b.paused = true;
    b.scale = 1500;
    Apply(b);
    EXPECT_EQ(Cl().serverTimeDelta, b.time - cls.realtime - 5);
    EXPECT_TRUE(Dvar_GetBool(demo_pause));
    EXPECT_FLOAT_EQ(Com_GetTimeScale(), 1.5f);
}

TEST_F(DemoLobbyTest, AMemberBehindOnKeyframesRunsFast)
{
    Beat b;
    b.keyframe = 3;
    Apply(b);
    EXPECT_FLOAT_EQ(Com_GetTimeScale(), Dvar_GetFloat(demo_maxTimeScale) + 0.2f);
}

TEST_F(DemoLobbyTest, OnlyTheHostsHeartbeatWithinTheFilmIsApplied)
{
    Beat b;
    b.time = OUR_TIME - 6000;
    netadr_t stranger = m_host;
    stranger.ip[0] = 11;
    Apply(b, stranger);
    EXPECT_FLOAT_EQ(Com_GetTimeScale(), 1.0f);
    b.client = demo.header.maxClients;
    Apply(b);
    EXPECT_FLOAT_EQ(Com_GetTimeScale(), 1.0f);
    // A speed past the limit is held at it.
    b.client = 0;
    b.time = OUR_TIME;
    b.scale = 1000000;
    Apply(b);
    EXPECT_FLOAT_EQ(Com_GetTimeScale(), Dvar_GetFloat(demo_maxTimeScale));
}

TEST_F(DemoLobbyTest, MembersFollowTheHostsSeekAndPause)
{
    // The host's heartbeat after a seek (its second jump) and a pause.
    DemoPlayback &p = *demo.playback;
    p.keyframeJumpCount = 2;
    p.lastJumpedKeyframe = 4;
    p.currentKeyframe = 4;
    Dvar_SetBool(demo_pause, true);
    uint8_t data[256];
    msg_t msg;
    MSG_Init(&msg, data, sizeof(data));
    Demo_WritePartyDemoState(0, &g_lobbyData, &msg);
    auto apply = [&] {
        msg_t read;
        MSG_InitReadOnly(&read, data, msg.cursize);
        char word[32];
        MSG_ReadString(&read, word, sizeof(word));
        EXPECT_STREQ(word, "0demoh");
        EnginePrintCapture prints;
        Demo_ReadPartyDemoState(0, &g_lobbyData, &read, m_host);
        return prints.Text();
    };
    // A member that has not made the jump follows it whatever the time and takes the count.
    p.keyframeJumpCount = 1;
    p.lastJumpedKeyframe = 2;
    Dvar_SetBool(demo_pause, false);
    Cl().snap.serverTime = OUR_TIME + 200;
    EXPECT_NE(apply().find("Last Jumped keyframe mismatched"), std::string::npos);
    EXPECT_EQ(p.keyframeJumpCount, 2);
    // With the same history and close in time it takes the host's pause.
    p.lastJumpedKeyframe = 4;
    apply();
    EXPECT_TRUE(Dvar_GetBool(demo_pause));
}

TEST_F(DemoLobbyTest, HostAndClipControls)
{
    EXPECT_FALSE(Demo_AreHostControlsEnabled());
    EnginePrintCapture prints;
    Demo_TogglePause();
    EXPECT_NE(prints.Text().find("Host controls are not enabled. So, cant execute pause.\n"), std::string::npos);
    EXPECT_FALSE(Dvar_GetBool(demo_pause));
    g_lobbyData.areWeHost = true;
    g_lobbyData.members[0].status = 3;
    EXPECT_TRUE(Demo_AreClipControlsAllowed());
    g_lobbyData.members[4].status = 3;
    EXPECT_FALSE(Demo_AreClipControlsAllowed());
    EXPECT_TRUE(Demo_IsSharedTheaterSession());
    g_lobbyData.members[0].downloadPercent = 100;
    EXPECT_FALSE(Demo_AllMembersDownloaded(&g_lobbyData));
    g_lobbyData.members[4].downloadPercent = 100;
    EXPECT_TRUE(Demo_AllMembersDownloaded(&g_lobbyData));
}

TEST_F(DemoLobbyTest, TheHostBeatsToJoinedRemoteMembersAtMostEvery100Ms)
{
    g_lobbyData.areWeHost = true;
    const struct {
        int slot;
        uint8_t status;
        netadrtype_t type;
        bool beats;
    } members[] = {
        {0, 3, NA_IP, true},        // joined, on another machine
        {1, 4, NA_IP, false},       // a status that takes no heartbeats
        {2, 3, NA_LOOPBACK, false}, // this machine's own member
        {3, 2, NA_IP, false},       // still joining
        {5, 5, NA_IP, true},
    };
    for (const auto &m : members) {
        g_lobbyData.members[m.slot].status = m.status;
        g_lobbyData.members[m.slot].address.type = m.type;
        g_lobbyData.members[m.slot].address.ip[0] = 127;
        g_lobbyData.members[m.slot].address.ip[3] = static_cast<uint8_t>(m.slot + 1);
    }
    Demo_SendPartyHeartbeats(0, &g_lobbyData);
    for (const auto &m : members)
        EXPECT_EQ(g_lobbyData.members[m.slot].heartbeatSent, m.beats) << m.slot;
    PartyMember &first = g_lobbyData.members[0];
    // The beats run on the real clock: a slow run may see it move between two calls.
    const int sentAt = first.lastHeartbeatTime;
    Demo_SendPartyHeartbeats(0, &g_lobbyData);
    EXPECT_EQ(first.lastHeartbeatTime, sentAt) << "no second beat within 100 ms";
    first.lastHeartbeatTime = sentAt - 101;
    Demo_SendPartyHeartbeats(0, &g_lobbyData);
    EXPECT_GE(first.lastHeartbeatTime, sentAt) << "past 100 ms it beats again";

    // A member, or a host whose lobby is not a theater, sends nothing.
    for (PartyMember &member : g_lobbyData.members)
        member.heartbeatSent = false;
    g_lobbyData.areWeHost = false;
    Demo_SendPartyHeartbeats(0, &g_lobbyData);
    g_lobbyData.areWeHost = true;
    Com_GameMode_ResetModes();
    Demo_SendPartyHeartbeats(0, &g_lobbyData);
    EXPECT_FALSE(g_lobbyData.members[0].heartbeatSent);
}

TEST_F(DemoLobbyTest, TheHostsHeartbeatArrivesThroughTheClientsLobbyWords)
{
    // The host's heartbeat as it goes out: the out-of-band mark, the word, the fields.
    DemoPlayback &p = *demo.playback;
    p.keyframeJumpCount = 0;
    p.lastJumpedKeyframe = -1;
    Dvar_SetBool(demo_pause, true);
    static uint8_t body[1024];
    msg_t beat;
    MSG_Init(&beat, body, sizeof(body));
    Demo_WritePartyDemoState(0, &g_lobbyData, &beat);
    Dvar_SetBool(demo_pause, false);
    auto receive = [&](netadr_t from) {
        static uint8_t packet[1100];
        const uint32_t mark = 0xffffffffu;
        std::memcpy(packet, &mark, 4);
        std::memcpy(packet + 4, body, beat.cursize);
        msg_t msg;
        MSG_InitReadOnly(&msg, packet, beat.cursize + 4);
        return CL_ReceiveConnectionless(0, from, &msg, 0);
    };
    netadr_t stranger = m_host;
    stranger.ip[3] = 99;
    EXPECT_TRUE(receive(stranger)) << "the lobby claims its word";
    EXPECT_FALSE(Dvar_GetBool(demo_pause)) << "but not from anyone but the host";
    Com_GameMode_ResetModes();
    receive(m_host);
    EXPECT_FALSE(Dvar_GetBool(demo_pause)) << "outside a theater lobby it is not applied";
    Com_GameMode_SetMode(GAMEMODE_THEATER, true);
    g_lobbyData.inParty = false;
    receive(m_host);
    EXPECT_FALSE(Dvar_GetBool(demo_pause)) << "nor outside the party";
    g_lobbyData.inParty = true;
    EXPECT_TRUE(receive(m_host));
    EXPECT_TRUE(Dvar_GetBool(demo_pause)) << "the host's pause is taken";
}

TEST_F(DemoLobbyTest, AMembersFinishedLoadingReportReachesTheHostsMemberRecord)
{
    // The member's report goes to the host's address, here this process's second socket.
    HostOnSecondSocket();
    uint8_t data[256];
    msg_t report;
    netadr_t member;
    MSG_Init(&report, data, sizeof(data));
    Demo_ReportFinishedLoading();
    EXPECT_TRUE(Demo_FinishedLoadingRecently());
    ASSERT_TRUE(NET_GetLoopPacket(NS_CLIENT2, &member, &report));
    EXPECT_EQ(std::string(reinterpret_cast<char *>(data + 4), report.cursize - 4), "0finishedloadingdemo");

    // On the host the member at that address is marked; a report from anyone else is claimed
    // and changes nothing.
    g_lobbyData.areWeHost = true;
    g_lobbyData.members[3].status = 3;
    g_lobbyData.members[3].address = member;
    g_lobbyData.members[5].status = 3;
    g_lobbyData.members[5].address.type = NA_IP;
    g_lobbyData.members[5].address.ip[0] = 127;
    g_lobbyData.members[5].address.ip[3] = 6;
    netadr_t stranger = g_lobbyData.members[5].address;
    stranger.ip[3] = 9;
    auto receive = [&](netadr_t from) {
        msg_t msg;
        MSG_InitReadOnly(&msg, data, report.cursize);
        return CL_ReceiveConnectionless(0, from, &msg, 0);
    };
    EXPECT_TRUE(receive(stranger));
    EXPECT_FALSE(g_lobbyData.members[3].finishedLoadingDemo);
    EXPECT_FALSE(g_lobbyData.members[5].finishedLoadingDemo);
    EXPECT_TRUE(receive(member));
    EXPECT_TRUE(g_lobbyData.members[3].finishedLoadingDemo);
    EXPECT_FALSE(Demo_AllMembersFinishedLoading()) << "member 5 has not reported";
    receive(g_lobbyData.members[5].address);
    EXPECT_TRUE(Demo_AllMembersFinishedLoading());

    // The host's own report marks its members on this machine and sends nothing.
    g_lobbyData.members[3].finishedLoadingDemo = false;
    g_lobbyData.members[5].finishedLoadingDemo = false;
    Demo_ReportFinishedLoading();
    EXPECT_TRUE(g_lobbyData.members[3].finishedLoadingDemo);
    EXPECT_FALSE(g_lobbyData.members[5].finishedLoadingDemo);
    EXPECT_FALSE(NET_GetLoopPacket(NS_CLIENT2, &member, &report));
}

// A member's load of the film ends when its first snapshot makes the client active (the load
// screen, which shows "synchronising" until everyone has loaded, closes there): it tells the host
// once, then, and not again on later frames.
TEST_F(DemoLobbyTest, AMemberReportsFinishedLoadingWhenTheFilmsFirstSnapshotMakesItActive)
{
    HostOnSecondSocket();
    uint8_t data[256];
    msg_t report;
    netadr_t from;
    MSG_Init(&report, data, sizeof(data));

    CL_GetLocalClientState(0)->connectionState = CA_PRIMED;
    CL_LocalClient_SetFlags(0, LCF_CGAME_INITIALIZED);
    Clc().areTexturesLoaded = 1;
    ClientActive &cl = Cl();
    cl.snap.valid = 1;
    cl.snap.snapFlags = 0;
    cl.newSnapshots = 1;
    EXPECT_FALSE(Demo_FinishedLoadingRecently());
    {
        EnginePrintCapture quiet;
        CL_SetCGameTime(0);
    }
    EXPECT_EQ(CA_ACTIVE, CL_GetLocalClientConnectionState(0));
    EXPECT_TRUE(Demo_FinishedLoadingRecently());
    ASSERT_TRUE(NET_GetLoopPacket(NS_CLIENT2, &from, &report));
    EXPECT_EQ(std::string(reinterpret_cast<char *>(data + 4), report.cursize - 4), "0finishedloadingdemo");
    {
        EnginePrintCapture quiet;
        CL_SetCGameTime(0);
    }
    MSG_Init(&report, data, sizeof(data));
    EXPECT_FALSE(NET_GetLoopPacket(NS_CLIENT2, &from, &report)) << "reported once";
    CL_GetLocalClientState(0)->connectionState = 0;
}

// The host's play command starts a new film for the lobby: the members' reports of the last film
// are forgotten, so the lobby synchronises until each has loaded this one and reported again.
TEST_F(DemoLobbyTest, ANewFilmForTheLobbyWaitsForEveryMemberToLoadItAgain)
{
    Demo_RegisterCommands();
    g_lobbyData.active = g_lobbyData.inParty = g_lobbyData.areWeHost = true;
    JoinTwoMembers();
    // Both loaded the last film.
    g_lobbyData.members[0].finishedLoadingDemo = g_lobbyData.members[2].finishedLoadingDemo = true;
    ASSERT_TRUE(Demo_AllMembersFinishedLoading());
    // A guest's play command is refused and forgets nothing.
    g_lobbyData.areWeHost = false;
    RunCommand("xpartyplaydemo");
    EXPECT_TRUE(Demo_AllMembersFinishedLoading());
    g_lobbyData.areWeHost = true;
    RunCommand("xpartyplaydemo");
    EXPECT_FALSE(g_lobbyData.members[0].finishedLoadingDemo);
    EXPECT_FALSE(g_lobbyData.members[2].finishedLoadingDemo);
    EXPECT_FALSE(Demo_AllMembersFinishedLoading());
    // The host's own load and the member's report finish the new film's synchronising.
    Demo_ReportFinishedLoading();
    EXPECT_FALSE(Demo_AllMembersFinishedLoading());
    EXPECT_TRUE(Lobby_HandleDemoMessage(&g_lobbyData, "0finishedloadingdemo", g_lobbyData.members[2].address));
    EXPECT_TRUE(Demo_AllMembersFinishedLoading());
}

TEST_F(DemoLobbyTest, TheHostsPlayAndStopCommandsGoToItsRemoteMembers)
{
    Demo_RegisterCommands();
    const dvar_t *show = Dvar_FindVar("showpackets");
    ASSERT_NE(show, nullptr);
    const int oldShow = Dvar_GetInt(show);
    Dvar_SetInt(show, 1);
    JoinTwoMembers();
    const struct {
        const char *command;
        bool active, inParty, host;
        const char *seen;
    } cases[] = {
        {"xpartyplaydemo", true, true, true, "OOB Print->127.0.0.3"},
        {"xpartystopdemo", true, true, true, "0stopdemo"},
        {"xpartyplaydemo", false, false, true, "xpartyplaydemo failed: party system is currently inactive\n"},
        {"xpartystopdemo", true, false, true, "xpartystopdemo failed: we are not in a party\n"},
    };
    for (const auto &c : cases) {
        g_lobbyData.active = c.active;
        g_lobbyData.inParty = c.inParty;
        g_lobbyData.areWeHost = c.host;
        EnginePrintCapture prints;
        RunCommand(c.command);
        EXPECT_NE(prints.Text().find(c.seen), std::string::npos) << c.command << prints.Text();
        EXPECT_EQ(prints.Text().find("loopback"), std::string::npos) << "nothing to this machine";
    }
    // A guest sends nothing; outside a theater a lobby of two may not play for the lobby.
    g_lobbyData.active = g_lobbyData.inParty = true;
    g_lobbyData.areWeHost = false;
    {
        EnginePrintCapture prints;
        RunCommand("xpartyplaydemo");
        EXPECT_EQ(prints.Text().find("OOB Print"), std::string::npos);
    }
    g_lobbyData.areWeHost = true;
    Com_GameMode_ResetModes();
    {
        EnginePrintCapture prints;
        RunCommand("xpartyplaydemo");
        EXPECT_NE(prints.Text().find("This is only for theater lobby"), std::string::npos);
        EXPECT_EQ(prints.Text().find("OOB Print"), std::string::npos);
    }
    Dvar_SetInt(show, oldShow);
}

} // namespace
