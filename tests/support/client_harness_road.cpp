/*
 * Stands in for the network between the client's connection code and a server process. The client
 * writes to its loopback end, and each frame empties that end onto the road, noting what was sent,
 * then hands at most one received packet back as if it came from the loopback server address.
 * Waiting for a connection state is a loop of such frames, so nothing moves in either direction
 * unless a frame is run.
 */
#include "support/client_harness_road.h"

#include <cstring>

#include "client/cl_connection.h"
#include "client/cl_packets.h"
#include "qcommon/msg.h"
#include "qcommon/net_chan.h"
#include "server/sv_client_msg.h"
#include "qcommon/net_oob.h"
#include "qcommon/net_fields.h"
#include "support/e2e_wait.h"
#include "support/engine_env.h"
#include "universal/com_endian.h"
#include "win32/win_critsect.h"
#include "win32/win_identity.h"

void ClientHarnessRoad_InitConsoleClient()
{
    // The platform is set before the byte order and the field checksum are initialised, because
    // the message layer's byte order follows it.
    EngineEnv_InitMessages();
    EngineEnv_InitNetProto();
    sys_clientPlatform = CLIENT_PLATFORM_XENON;
    Endian_Init();
    MSG_InitNetFieldChecksum();
}

// The road is kept as a plain pointer and the harness supplies the client records used here, so
// both must outlive this object.
ClientHarnessRoad::ClientHarnessRoad(ClientHarness *harness, testclient::Road *road, int qport) : m_road(road)
{
    harness->AllocateLocalClients();
    harness->ActivateLocalClient(0, CA_CONNECTING);
    CL_LocalClient_SetFlags(0, LCF_RUNNING);
    // The client sends to its server's loopback end; the test carries it on.
    m_server = ClientHarness_LoopServerAddress();
    ClientConnection *clc = CL_GetLocalClientConnection(0);
    clc->serverAddress = m_server;
    clc->qport = qport;
    clc->connectTime = -99999;
}

void ClientHarnessRoad::Frame(int waitMs)
{
    cls.realtime = static_cast<int>(Sys_Milliseconds());
    CL_ResendConnectPacket(0);
    for (const testclient::Bytes &datagram : ClientHarness_LoopDatagrams(NS_SERVER)) {
        testclient::Bytes payload = datagram;
        // In the message layer's byte order, which follows the platform.
        msg_t header;
        MSG_InitReadOnly(&header, payload.data(), static_cast<int>(payload.size()));
        MSG_BeginReading(&header);
        // A datagram under four bytes has no sequence to read; it counts as -1 and goes out
        // unchanged.
        const int sequence = payload.size() >= 4 ? MSG_ReadLong(&header) : -1;
        if (sequence != -1) {
            // Fragment acknowledgements are the channel's own, not messages.
            if ((static_cast<uint32_t>(sequence) & NETCHAN_FRAGMENT_BIT) == 0)
                m_sequenced.push_back(sequence);
            // The client's channel writes its qport behind the sequence; a road without qports
            // (the console relay) carries the packet without it.
            if (!m_road->CarriesQport() && payload.size() >= 6)
                payload.erase(payload.begin() + 4, payload.begin() + 6);
        }
        // The first four bytes are dropped, so a connectionless packet is kept as the text behind
        // its -1. The copy comes from the datagram, not the payload, and so still has any qport.
        m_sent.emplace_back(datagram.begin() + (datagram.size() > 4 ? 4 : datagram.size()), datagram.end());
        m_road->Send(payload);
    }
    testclient::Bytes payload;
    if (!m_road->Receive(&payload, waitMs))
        return;
    static uint8_t s_in[0x10000];
    const int size = payload.size() < sizeof(s_in) ? static_cast<int>(payload.size()) : static_cast<int>(sizeof(s_in));
    std::memcpy(s_in, payload.data(), size);
    msg_t msg;
    MSG_Init(&msg, s_in, sizeof(s_in));
    msg.cursize = size;
    CL_PacketEvent(0, m_server, &msg, cls.realtime, false);
}

bool ClientHarnessRoad::RunUntil(connstate_t state, int timeoutMs)
{
    const E2eDeadline deadline(timeoutMs);
    while (CL_GetLocalClientConnectionState(0) != state) {
        if (deadline.Passed())
            return false;
        // The wait is capped by the time left: with 7 ms to go the frame waits 7, not 20.
        Frame(deadline.Left() < 20 ? deadline.Left() : 20);
    }
    return true;
}

int ClientHarnessRoad::SentStartingWith(const char *prefix) const
{
    int count = 0;
    for (const std::string &text : m_sent)
        count += text.compare(0, std::strlen(prefix), prefix) == 0;
    return count;
}

// Builds ten bytes of header (1 + 4 + 4 + 1) ahead of the body. The server id goes out as its low
// byte, so 300 would be sent as 44. The result waits at the loopback end until the next Frame
// forwards it.
bool ClientHarnessRoad::SendEmptyMessage()
{
    ClientConnection *clc = CL_GetLocalClientConnection(0);
    const ClientActive *cl = CL_GetLocalClientGlobals(0);
    uint8_t bodyBits[16];
    msg_t body;
    MSG_Init(&body, bodyBits, sizeof(bodyBits));
    MSG_WriteBits(&body, CLC_EOF, 3);
    uint8_t data[64];
    msg_t msg;
    MSG_Init(&msg, data, sizeof(data));
    MSG_WriteByte(&msg, cl->serverId & 0xFF);
    MSG_WriteLong(&msg, clc->serverMessageSequence);
    MSG_WriteLong(&msg, clc->serverCommandSequence);
    MSG_WriteByte(&msg, 0); // stored, not compressed
    MSG_WriteData(&msg, body.data, body.cursize);
    return Netchan_Transmit(&clc->netchan, msg.cursize, msg.data, false);
}
