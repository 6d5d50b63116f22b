// A datagram for the client side as the main thread's event loop hands it over: a connectionless
// line or a bundle of reliable lines, each dispatched through the client's word table (the
// acknowledgement, the lobby host's member states, relays, the remote console, the connection's
// words with and without a connection, the lobby host's go). The first byte picks the sender (the lobby host, which
// is also the server and the lobby being joined, or a stranger), whether only connectionless
// packets count, and the local client's connection state.
#include "fuzz_harness.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "client/cl_packets.h"
#include "qcommon/msg.h"
#include "qcommon/net_oob_reliable.h"
#include "support/client_harness.h"
#include "support/engine_env.h"

static std::unique_ptr<ClientHarness> s_client;

void Fuzz_Init()
{
    EngineEnv_InitNetProto();
    RMsg_Init();
    s_client = std::make_unique<ClientHarness>();
    s_client->HostLobby(&g_lobbyData, ClientHarness_PeerAddress(1), false);
    for (int member = 0; member < 18; member += 3)
        s_client->AddLobbyMember(&g_lobbyData, member, "member", 0x1100000000000000ull + member,
                                 ClientHarness_PeerAddress(2));
    s_client->SetSessionUser(&g_serverSession, 2, 0x1100000000000002ull, true, ClientHarness_PeerAddress(2));
    s_client->AllocateLocalClients();
    s_client->UseLocalClient(0);
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    if (size < 1)
        return;
    static uint8_t s_packet[0x10000];
    const int length = static_cast<int>(std::min<size_t>(size - 1, sizeof(s_packet)));
    std::memcpy(s_packet, input + 1, length);
    std::memset(CL_GetLocalClientConnection(0), 0, sizeof(ClientConnection));
    CL_GetLocalClientConnection(0)->serverAddress = ClientHarness_PeerAddress(1);
    CL_GetLocalClientState(0)->connectionState = (input[0] >> 2) % CA_COUNT;
    CL_SetLocalClientMigrationState(0, (input[0] >> 6) & 1);
    g_lobbyData.joinPending = true;
    g_lobbyData.joinAddress = ClientHarness_PeerAddress(1);
    msg_t msg;
    MSG_InitReadOnly(&msg, s_packet, length);
    CL_PacketEvent(0, ClientHarness_PeerAddress(input[0] & 1 ? 1 : 2), &msg, 0, (input[0] & 2) != 0);
    // Replies go to addresses no socket reaches; the reliable store starts empty again.
    RMsg_Init();
}

static FuzzBytes Fuzz_Line(uint8_t sender, const char *line)
{
    FuzzBytes bytes = {sender, 0xFF, 0xFF, 0xFF, 0xFF};
    bytes.insert(bytes.end(), line, line + std::strlen(line) + 1);
    return bytes;
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    std::vector<FuzzBytes> seeds = {
        Fuzz_Line(1, "newClientState 3 10"), Fuzz_Line(0, "relay 5 hello"), Fuzz_Line(1, "hostquit"),
        Fuzz_Line(0, "RA 3"),                Fuzz_Line(0, "print hi"),      Fuzz_Line(0, "rcon x status"),
        Fuzz_Line(0, "echo ping"),           {0, 1, 0, 0, 0, 0, 0, 0, 0},
        Fuzz_Line(1 | CA_CHALLENGING << 2, "connectResponse"),
        Fuzz_Line(1 | CA_CHALLENGING << 2 | 1 << 6, "connectResponseMigration"),
        Fuzz_Line(1 | CA_SENDINGSTATS << 2, "statresponse 1099511627781"),
        Fuzz_Line(1 | CA_ACTIVE << 2, "requeststats"),
        Fuzz_Line(1 | CA_CONNECTING << 2, "steamAuthReq"),
        Fuzz_Line(1, "lobbyerror"),
        Fuzz_Line(1 | CA_CONNECTING << 2, "challengeResponse 77"),
        Fuzz_Line(1 | CA_CONNECTED << 2, "disconnect EXE_BAD_CLANTAG"),
        Fuzz_Line(1, "0go 4774451407313060418 1"),
        Fuzz_Line(1, "0go 99999999999999999999 1"),
    };
    FuzzBytes bundle = {1, 0xFF, 0xFF, 0xFF, 0xFF, 'R', '\n'};
    for (const char *line : {"newClientState 6 7", "keyAuthorize"}) {
        bundle.push_back(static_cast<uint8_t>(bundle.size()));
        bundle.push_back(0);
        bundle.insert(bundle.end(), line, line + std::strlen(line) + 1);
    }
    seeds.push_back(bundle);
    return seeds;
}
