// The host-migration words as the client's connectionless dispatch hands them over: the old
// host's start, header and blocks (from the connection's server or a stranger), peers' pings and
// their answers. The first byte picks the sender (the server, a session member or a stranger)
// and the migration state; a header may open the receive buffer, so blocks land in it.
#include "fuzz_harness.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "client/cl_migration.h"
#include "client/cl_packets.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_utils.h"
#include "qcommon/crc.h"
#include "qcommon/msg.h"
#include "qcommon/net_oob.h"
#include "support/client_harness.h"
#include "support/engine_env.h"

// Delivers each input as a single connectionless packet to one signed-in, active client that is
// built once. Fuzz_One resets the server address, connection state and migration state before the
// packet goes in, but the migration receive buffer can survive from one input to the next. The
// seeds are built by Fuzz_Word, which puts the control byte and packet framing before a word and
// its body.
static std::unique_ptr<ClientHarness> s_client;

void Fuzz_Init()
{
    EngineEnv_InitNetProto();
    s_client = std::make_unique<ClientHarness>();
    s_client->AllocateLocalClients();
    s_client->ActivateLocalClient(0, CA_ACTIVE);
    s_client->SignIn(0, true);
    Com_LocalClients_SetPrimary(0, true);
    g_lobbyData.session = &g_serverSession;
    g_serverSession.dyn.sessionHandle = true;
    // Slots 2 and 4 get the peer addresses that Fuzz_One later uses for senders who are session
    // members.
    s_client->SetSessionUser(&g_serverSession, 2, 0x1100000000000002ull, true, ClientHarness_PeerAddress(2));
    s_client->SetSessionUser(&g_serverSession, 4, 0x1100000000000004ull, true, ClientHarness_PeerAddress(4));
    CL_MigrationInit();
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    if (size < 1)
        return;
    static uint8_t s_packet[0x10000];
    const int length = static_cast<int>(std::min<size_t>(size - 1, sizeof(s_packet)));
    std::memcpy(s_packet, input + 1, length);
    ClientConnection *clc = CL_GetLocalClientConnection(0);
    clc->serverAddress = ClientHarness_PeerAddress(1);
    CL_GetLocalClientState(0)->connectionState = CA_ACTIVE;
    CL_SetLocalClientMigrationState(0, (input[0] >> 2) & 3);
    // Bit 4 keeps the buffer an earlier input opened. The "mdata" seed sets it (0x14: server as
    // sender, migration state 1, buffer kept) to follow the "mhead" seed.
    if (!(input[0] & 0x10))
        Migration_ClearBuffer();
    // Peer 1 matches serverAddress above, 2 and 4 are the session members, and 9 belongs to
    // nobody.
    static const uint8_t s_senders[4] = {1, 2, 4, 9};
    msg_t msg;
    MSG_InitReadOnly(&msg, s_packet, length);
    CL_PacketEvent(0, ClientHarness_PeerAddress(s_senders[input[0] & 3]), &msg, 0, true);
}

static FuzzBytes Fuzz_Word(uint8_t first, const char *word, const FuzzBytes &body = {})
{
    // The four 0xFF bytes mark a connectionless packet. The word is copied with its terminating
    // zero, so the body starts right after it.
    FuzzBytes bytes = {first, 0xFF, 0xFF, 0xFF, 0xFF};
    bytes.insert(bytes.end(), word, word + std::strlen(word) + 1);
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

static void Fuzz_Append(FuzzBytes &bytes, const void *data, size_t size)
{
    const uint8_t *p = static_cast<const uint8_t *>(data);
    bytes.insert(bytes.end(), p, p + size);
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    // A block is number, size, data and checksum, 2 + 2 + 16 + 4 = 24 bytes; the checksum covers
    // the data alone.
    FuzzBytes block;
    const int16_t number = 2;
    const int16_t blockSize = 16;
    Fuzz_Append(block, &number, 2);
    Fuzz_Append(block, &blockSize, 2);
    const FuzzBytes data(16, 0x42);
    Fuzz_Append(block, data.data(), data.size());
    const uint32_t crc = CRC32_Update(data.data(), static_cast<int>(data.size()), 0);
    Fuzz_Append(block, &crc, 4);
    FuzzBytes ping;
    const int32_t value = 1000;
    Fuzz_Append(ping, &value, 4);
    FuzzBytes answer;
    // The slot agrees with the sender: control byte 1 selects peer 2, who sits in slot 2.
    const int32_t slot = 2;
    Fuzz_Append(answer, &slot, 4);
    Fuzz_Append(answer, &value, 4);
    return {
        Fuzz_Word(0, "mstart"),
        Fuzz_Word(1 << 2, "mhead", FuzzBytes(1152, 0x11)),
        Fuzz_Word(1 << 2 | 0x10, "mdata", block),
        Fuzz_Word(1, "ping", ping),
        Fuzz_Word(1, "pinga", answer),
        Fuzz_Word(2 << 2, "mstate"),
    };
}
