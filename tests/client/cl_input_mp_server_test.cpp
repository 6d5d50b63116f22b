// Round trip: packets written by the client's packet writer, read by the server's own reader
// under the key both ends derive, give back the same commands, every field and both button words,
// and the same reliable command texts.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "client/cl_connection.h"
#include "client/cl_input_mp.h"
#include "client/client.h"
#include "game/g_local.h"
#include "game/g_main.h"
#include "qcommon/msg.h"
#include "qcommon/net_chan.h"
#include "server/server.h"
#include "server/sv_client_msg.h"
#include "server/sv_client_test_support.h"
#include "server/sv_reliable.h"
#include "support/client_harness.h"
#include "support/engine_env.h"
#include "universal/q_shared.h"

namespace {

constexpr size_t NETCHAN_CLIENT_HEADER = 6;

class PacketRoundTripTest : public ServerClientTest {
protected:
    void TearDown() override
    {
        ClientHarness_LoopDatagrams(NS_SERVER);
        ServerClientTest::TearDown();
    }

    // Made before the game starts and ended after it, so that what the harness keeps for the
    // process is not counted against the game.
    ClientHarness m_harness;

    // The client's connection as the server's slot knows it: the same checksum feed, the newest
    // server command and the commands the slot has executed.
    static void MirrorConnection(server_client_t *cl)
    {
        ClientConnection *clc = CL_GetLocalClientConnection(0);
        Netchan_Setup(NS_CLIENT1, &clc->netchan, ClientHarness_LoopServerAddress(), 91, clc->netchanUnsentBuffer,
                      sizeof(clc->netchanUnsentBuffer), clc->netchanFragmentBuffer,
                      sizeof(clc->netchanFragmentBuffer));
        clc->checksumFeed = sv.checksumFeed;
        clc->serverMessageSequence = 5;
        clc->serverCommandSequence = cl->reliableSequence;
        I_strlcpy(clc->serverCommands[cl->reliableSequence & 127], SV_GetReliableCommandText(cl, cl->reliableSequence),
                  sizeof(clc->serverCommands[0]));
        clc->reliableSequence = cl->lastClientCommand;
        clc->reliableAcknowledge = cl->lastClientCommand;
        ClientActive *active = CL_GetLocalClientGlobals(0);
        active->serverId = cl->serverId;
        active->snap.ps = *G_GetPlayerState(static_cast<int>(cl - svs.clients));
        active->cgamePredictedVehicle.entity = 1023;
        ClientHarness_LoopDatagrams(NS_SERVER);
    }

    // The one datagram the client sent, through the server's reader after its acknowledgements.
    static void Deliver(server_client_t *cl)
    {
        std::vector<std::vector<uint8_t>> sent = ClientHarness_LoopDatagrams(NS_SERVER);
        ASSERT_EQ(1u, sent.size());
        std::vector<uint8_t> &datagram = sent[0];
        msg_t msg;
        MSG_InitReadOnly(&msg, datagram.data(), static_cast<int>(datagram.size()));
        MSG_BeginReading(&msg);
        msg.readcount = NETCHAN_CLIENT_HEADER;
        cl->serverId = MSG_ReadByte(&msg);
        cl->messageAcknowledge = MSG_ReadLong(&msg);
        cl->reliableAcknowledge = MSG_ReadLong(&msg);
        ASSERT_FALSE(msg.overflowed);
        SV_ProcessClientMessage(cl, &msg);
    }
};

TEST_F(PacketRoundTripTest, TheServersReaderGetsBackEveryFieldAndTheReliableCommands)
{
    testclient::TestClient &peer = NewClient();
    server_client_t *cl = ActivateClient(peer);
    ASSERT_NE(nullptr, cl);
    m_harness.AllocateLocalClients();
    m_harness.ActivateLocalClient(0, CA_ACTIVE);
    MirrorConnection(cl);
    ClientActive *active = CL_GetLocalClientGlobals(0);
    const player_state_t &ps = active->snap.ps;
    EngineEnv_SetInt("cl_packetdup", 1);

    std::vector<user_cmd_t> written;
    for (int i = 0; i < 3; ++i) {
        user_cmd_t cmd{};
        cmd.serverTime = svs.time + 10 * (i + 1);
        // Both button words, the location, melee and airburst bits among them (their fields
        // travel only with them).
        cmd.buttons[0] = BUTTON_LOCATION_SELECTION | BUTTON_MELEE | BUTTON_CROUCH | (i == 1 ? BUTTON_LEAN_LEFT : 0u);
        cmd.buttons[1] = BUTTON_AIRBURST_MARK | (0x4u << i);
        cmd.angles[0] = 1000 + i;
        cmd.angles[1] = 65000 - i;
        cmd.angles[2] = 300;
        cmd.weapon = ps.weapon;
        cmd.offHandWeapon = ps.offHandWeapon;
        cmd.altPrimaryWeapon = ps.weapon;
        cmd.forwardmove = static_cast<int8_t>(-100 + i);
        cmd.rightmove = 127;
        cmd.pitchmove = -3;
        cmd.yawmove = static_cast<int8_t>(4 * i);
        cmd.meleeChargeEnt = 17;
        cmd.meleeChargeDist = 90;
        cmd.selectedLocation[0] = -20;
        cmd.selectedLocation[1] = 64;
        cmd.selectedYaw = 45;
        cmd.damageKickAngles[0] = -300;
        cmd.damageKickAngles[1] = 250;
        cmd.airburstMarkDistance = 4000;
        written.push_back(cmd);
        active->cmds[++active->cmdNumber & (CLIENT_CMD_BACKUP - 1)] = cmd;
        const char *text = i == 0 ? "first words" : i == 1 ? "second words" : "third words";
        CL_QueueReliableCommand(0, text);
        CL_WritePacket(0);
        Deliver(cl);
        ASSERT_NE(CS_ZOMBIE, cl->header.state);
        EXPECT_STREQ(text, cl->lastClientCommandString);
        EXPECT_EQ(0, std::memcmp(&cmd, &cl->lastUsercmd, sizeof(cmd))) << "command " << i;
        EXPECT_EQ(cmd.buttons[0], cl->lastUsercmd.buttons[0]);
        EXPECT_EQ(cmd.buttons[1], cl->lastUsercmd.buttons[1]);
        EXPECT_EQ(cmd.airburstMarkDistance, cl->lastUsercmd.airburstMarkDistance);
        EXPECT_EQ(cmd.selectedYaw, cl->lastUsercmd.selectedYaw);
        // The server has taken the command: the next packet goes after it.
        CL_GetLocalClientConnection(0)->reliableAcknowledge = cl->lastClientCommand;
    }
}

} // namespace
