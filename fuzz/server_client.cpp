/*
 * Keeps one loopback client on a started game and hands it out afresh for each input. The
 * constructor brings up the game, the dvars and the client slots once; Fresh then drops the old
 * client, frees its slot, empties the loopback queue and connects again through the server's own
 * connect command. The client pointer is valid only until the next Fresh.
 */
#include "server_client.h"

#include <string>

#include "fuzz_harness.h"
#include "qcommon/cmd.h"
#include "qcommon/msg.h"
#include "qcommon/net_chan.h"
#include "qcommon/net_fields.h"
#include "qcommon/net_oob.h"
#include "server/sv_client.h"
#include "server/sv_client_gamestate.h"
#include "server/sv_init.h"
#include "server/sv_thread_test_support.h"
#include "support/engine_env.h"

FuzzServerClient::FuzzServerClient()
{
    GameTest::SetUpTestSuite();
    RegisterServerCommonDvars();
    EngineEnv_InitNetProto();
    EngineEnv_InitMessages();
    SV_RegisterServerDvars();
    if (!Dvar_FindVar("g_password"))
        Dvar_RegisterString("g_password", "", DVAR_NOFLAG, "Password");
    SetUp();
    Fuzz_EndOnAssertions();
    SV_AllocClientArrays(MAX_CLIENTS);
    sv.state = SS_GAME;
    // Each input connects again from the same address and qport, with no wait in between.
    EngineEnv_SetInt("sv_reconnectlimit", 0);
    m_address.type = NA_LOOPBACK;
    m_address.port = NS_CLIENT1;
    m_address.localNetID = NS_CLIENT1;
}

// A dropped client's slot goes free as its time-out would free it; what the server sent over the
// loopback is thrown away.
void FuzzServerClient::Release()
{
    // A client the input already got dropped is not dropped twice, but its slot is still freed
    // below without waiting for a time-out.
    if (m_client && m_client->header.state >= CS_CONNECTED)
        SV_DropClientWithReason(m_client, "EXE_DISCONNECTED", false);
    if (m_client) {
        m_client->header.state = CS_FREE;
        m_client->lastPacketTime = 0;
    }
    uint8_t data[MAX_MSGLEN];
    msg_t msg;
    MSG_Init(&msg, data, sizeof(data));
    netadr_t from;
    while (NET_GetLoopPacket(NS_CLIENT1, &from, &msg))
        MSG_Init(&msg, data, sizeof(data));
}

void FuzzServerClient::Connect()
{
    const std::string userinfo = "\\name\\fuzz\\protocol\\" + std::to_string(PROTOCOL_VERSION) + "\\netfieldchk\\" +
                                 std::to_string(MSG_GetNetFieldChecksum()) + "\\qport\\" + std::to_string(kQport) +
                                 "\\rate\\25000";
    SV_Cmd_TokenizeString(("connect \"" + userinfo + "\"").c_str());
    SV_DirectConnect(m_address);
    SV_Cmd_EndTokenizedString();
    // Found by scanning the slots, so a refused connection leaves null here and trips the
    // assertion in Fresh.
    m_client = nullptr;
    for (int i = 0; i < svs.clientCount; ++i) {
        if (svs.clients[i].header.state >= CS_CONNECTED)
            m_client = &svs.clients[i];
    }
}

server_client_t *FuzzServerClient::Fresh(bool active)
{
    Release();
    Connect();
    ASSERT(m_client);
    if (!active)
        return m_client;
    // Marked as uploaded before the game state goes out, since no stat packets are sent for this
    // client.
    m_client->statPacketsReceived = SV_STAT_PACKETS_COMPLETE;
    SV_SendClientGameState(m_client);
    const user_cmd_t cmd = {};
    SV_ClientEnterActive(m_client, &cmd);
    return m_client;
}
