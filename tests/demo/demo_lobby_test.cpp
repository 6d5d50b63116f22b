// A theater lobby member following the host's "demoh" heartbeat (demo_keyframerate 5): far ahead
// it jumps, ahead it slows, a little behind it sets its clock and takes pause and speed, behind on
// keyframes it runs fast; a heartbeat from anyone but the host changes nothing. And the lobby's
// questions about host, clip and render controls.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "client/cl_packets.h"
#include "client_mp/party_data.h"
#include "demo/demo.h"
#include "demo/demo_dvars.h"
#include "demo/demo_lobby.h"
#include "demo/demo_playback.h"
#include "demo/demo_services_lobby.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/common.h"
#include "qcommon/dvar.h"
#include "qcommon/msg.h"
#include "support/demo_playback_fixture.h"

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
        g_lobbyData.hostAddress.ip[0] = 10;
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
    netadr_t m_host = {};
};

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
    Demo_ResetLobbyMemberInfo();
    Demo_GetLobbyMemberInfo(0)->downloadPercent = 100;
    EXPECT_FALSE(Demo_AllMembersDownloaded(&g_lobbyData));
    Demo_GetLobbyMemberInfo(4)->downloadPercent = 100;
    EXPECT_TRUE(Demo_AllMembersDownloaded(&g_lobbyData));
    Demo_ResetLobbyMemberInfo();
}

TEST_F(DemoLobbyTest, TheHostBeatsToJoinedRemoteMembersAtMostEvery100Ms)
{
    g_lobbyData.areWeHost = true;
    Demo_ResetLobbyMemberInfo();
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
        g_lobbyData.members[m.slot].address.ip[0] = 10;
        g_lobbyData.members[m.slot].address.ip[3] = static_cast<uint8_t>(m.slot + 1);
    }
    Demo_SendPartyHeartbeats(0, &g_lobbyData);
    for (const auto &m : members)
        EXPECT_EQ(Demo_GetLobbyMemberInfo(m.slot)->heartbeatSent, m.beats) << m.slot;
    DemoLobbyMemberInfo &first = *Demo_GetLobbyMemberInfo(0);
    // The beats run on the real clock: a slow run may see it move between two calls.
    const int sentAt = first.lastHeartbeatTime;
    Demo_SendPartyHeartbeats(0, &g_lobbyData);
    EXPECT_EQ(first.lastHeartbeatTime, sentAt) << "no second beat within 100 ms";
    first.lastHeartbeatTime = sentAt - 101;
    Demo_SendPartyHeartbeats(0, &g_lobbyData);
    EXPECT_GE(first.lastHeartbeatTime, sentAt) << "past 100 ms it beats again";

    // A member, or a host whose lobby is not a theater, sends nothing.
    Demo_ResetLobbyMemberInfo();
    g_lobbyData.areWeHost = false;
    Demo_SendPartyHeartbeats(0, &g_lobbyData);
    g_lobbyData.areWeHost = true;
    Com_GameMode_ResetModes();
    Demo_SendPartyHeartbeats(0, &g_lobbyData);
    EXPECT_FALSE(Demo_GetLobbyMemberInfo(0)->heartbeatSent);
    Demo_ResetLobbyMemberInfo();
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

} // namespace
