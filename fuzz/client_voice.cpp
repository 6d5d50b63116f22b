// Voice words as the client's connectionless dispatch or the render thread's reader hands them
// over: "v" packets played and relayed, "vt" tests and "relay" requests, from the talker's
// machine, another member or a stranger. The first byte picks the sender, whether the host's
// reports reach it (the local server's loop, or an address the peer stack knows no peer for), the
// debug lines and the reader; the next three bytes give the peers' hear masks, so that the packet's
// relays and our own queued voice go through the route planner. The peer stack runs; the session
// peers are addresses it knows no peer for, so their sends fail as they do in play.
#include "fuzz_harness.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "client/cl_packets.h"
#include "client/cl_voice.h"
#include "live/live_base.h"
#include "qcommon/dvar_table.h"
#include "qcommon/msg.h"
#include "qcommon/net_oob.h"
#include "support/client_harness.h"
#include "support/engine_env.h"
#include "support/nb_loopback_stack.h"

static std::unique_ptr<ClientHarness> s_client;

void Fuzz_Init()
{
    EngineEnv_InitNetProto();
    EngineEnv_InstallClock(100000, 7);
    s_client = std::make_unique<ClientHarness>();
    s_client->AllocateLocalClients();
    s_client->ActivateLocalClient(0, CA_ACTIVE);
    s_client->SignIn(0, true);
    g_lobbyData.session = &g_serverSession;
    g_serverSession.dyn.sessionHandle = true;
    NbLoopbackStack_Start();
    CL_VoiceReset();
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    if (size < 4)
        return;
    if (input[0] & 4) {
        g_lobbyData.hostAddress = ClientHarness_PeerAddress(1);
    } else {
        g_lobbyData.hostAddress = ClientHarness_LoopServerAddress();
    }
    EngineEnv_SetDvar(xenon_voiceDebug, (input[0] >> 3) & 1);
    // Slot 1 is ours; peers in slots 0 and 2..11, each hearing a varying set.
    s_client->SetSessionUser(&g_serverSession, 1, Live_GetXuid(0), true, ClientHarness_PeerAddress(2));
    const uint32_t seed = input[1] | input[2] << 8 | input[3] << 16;
    for (int slot = 0; slot < 12; ++slot) {
        if (slot != 1)
            s_client->SetSessionUser(&g_serverSession, slot, 0x7700 + slot, true,
                                     ClientHarness_PeerAddress(static_cast<uint8_t>(slot + 1)),
                                     (seed * (slot + 3)) & VOICE_ALL_PEERS_MASK);
    }
    static uint8_t s_packet[0x10000];
    const int length = static_cast<int>(std::min<size_t>(size - 4, sizeof(s_packet)));
    std::memcpy(s_packet, input + 4, length);
    static const uint8_t s_senders[4] = {1, 3, 7, 99};
    msg_t msg;
    MSG_InitReadOnly(&msg, s_packet, length);
    // Bit 7: the render thread's reader, which keeps only the voice words.
    if (input[0] & 0x80)
        CL_VoiceOfferPacket(ClientHarness_PeerAddress(s_senders[input[0] & 3]), &msg);
    else
        CL_PacketEvent(0, ClientHarness_PeerAddress(s_senders[input[0] & 3]), &msg, 0, true);
    // Our own voice out along the routes of these hear masks.
    const int frameSize = std::clamp(length, 1, 254);
    CL_VoiceAddPacket(frameSize, s_packet);
    CL_VoiceFrame(0);
    // The local server's loop is read as the server would.
    uint8_t buffer[0x600];
    netadr_t from;
    msg_t loop;
    do {
        MSG_Init(&loop, buffer, sizeof(buffer));
    } while (NET_GetLoopPacket(NS_SERVER, &from, &loop));
}

static FuzzBytes Fuzz_Word(uint8_t first, const char *word, const FuzzBytes &body)
{
    FuzzBytes bytes = {first, 0x5A, 0xC3, 0x01, 0xFF, 0xFF, 0xFF, 0xFF};
    bytes.insert(bytes.end(), word, word + std::strlen(word) + 1);
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    const FuzzBytes voice = {2, 0x18, 0, 0, 0, 2, 3, 1, 2, 3, 1, 9};
    return {
        Fuzz_Word(1, "v", voice),
        Fuzz_Word(0x8 | 1, "v", voice),
        Fuzz_Word(2, "vt", {6}),
        Fuzz_Word(0x4 | 1, "relay 4\nhello", {}),
        Fuzz_Word(0x80 | 1, "v", voice),
        Fuzz_Word(0x80 | 2, "infoResponse", {}),
    };
}
