// A server message as a connected client reads it: the compressed body, its reliable server
// commands and a game state (config strings, baselines, header words, client number and the
// world blocks) and snapshots, then used: every config string read back, the config vector, the
// commands and every snapshot still held as the client game reads it.
#include "fuzz_harness.h"

#include <cstring>
#include <memory>

#include "cgame/cg_snapshot.h"
#include "client/cl_cgame_mp.h"
#include "client/cl_gamestate.h"
#include "client/cl_parse.h"
#include "client/cl_snapshot.h"
#include "qcommon/com_error.h"
#include "qcommon/msg.h"
#include "support/client_harness.h"
#include "support/engine_env.h"

static std::unique_ptr<ClientHarness> s_client;
static std::unique_ptr<snapshot_t> s_snapshot;
static int s_messageNum;
static volatile int s_sink;

void Fuzz_Init()
{
    s_client = std::make_unique<ClientHarness>();
    s_client->AllocateLocalClients();
    s_snapshot = std::make_unique<snapshot_t>();
}

// Every held snapshot as the client game copies it.
static void Fuzz_ReadSnapshots()
{
    int latest = 0;
    int serverTime = 0;
    CL_GetCurrentSnapshotNumber(0, &latest, &serverTime);
    for (int number = latest - CLIENT_PACKET_BACKUP; number <= latest; ++number) {
        if (!CL_GetSnapshot(0, number, s_snapshot.get()))
            continue;
        int sum = s_snapshot->ps.clientNum;
        for (int i = 0; i < s_snapshot->numEntities; ++i)
            sum += s_snapshot->entities[i].number;
        for (int i = 0; i < s_snapshot->numClients; ++i)
            sum += s_snapshot->clients[i].clientIndex;
        for (int i = 0; i < s_snapshot->numActors; ++i)
            sum += s_snapshot->actors[i].actorIndex;
        s_sink = sum;
    }
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    static uint8_t s_packet[CL_MESSAGE_BUFFER_SIZE + 2];
    const int length = static_cast<int>(size < sizeof(s_packet) ? size : sizeof(s_packet));
    std::memcpy(s_packet, input, length);
    s_client->ActivateLocalClient(0, CA_CONNECTED);
    ClientConnection *clc = CL_GetLocalClientConnection(0);
    clc->serverCommandSequence = 0;
    // Messages follow one another, so snapshots may be coded against earlier ones.
    clc->serverMessageSequence = ++s_messageNum;
    msg_t msg;
    MSG_InitReadOnly(&msg, s_packet, length);
    MSG_BeginReading(&msg);
    EngineEnv_Raises([&] { CL_ParseServerMessage(0, &msg); });
    EngineEnv_ClearPendingError();
    Fuzz_ReadSnapshots();
    ClientHarness_UseParsedMessage(0);
    CL_ReadConfigVector();
    CL_ClearConfigStrings();
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    static uint8_t buffer[65536];
    std::vector<FuzzBytes> seeds;
    msg_t msg;
    MSG_Init(&msg, buffer, sizeof(buffer));
    ClientHarness_WriteGameState(&msg, {});
    seeds.emplace_back(buffer, buffer + msg.cursize);
    MSG_Init(&msg, buffer, sizeof(buffer));
    MSG_WriteByte(&msg, 0);
    for (int sequence : {1, 2, 130}) {
        MSG_WriteByte(&msg, 10);
        MSG_WriteLong(&msg, sequence);
        MSG_WriteString(&msg, "cs 5 \"text\"");
    }
    MSG_WriteByte(&msg, 14);
    seeds.emplace_back(buffer, buffer + msg.cursize);
    // A baseline snapshot, then one coded against it in the same message.
    ClientSnapshotSpec baseline;
    baseline.flags = SNAPFLAG_BASELINE_SNAP;
    baseline.entities = {ClientHarness_Entity(1, 0, 10.0f), ClientHarness_Entity(5, 0, 50.0f)};
    baseline.clients = {ClientHarness_ClientState(2, 1)};
    baseline.actors = {ClientHarness_Actor(0, 5)};
    ClientSnapshotSpec next = baseline;
    next.flags = 0;
    next.matchDelta = next.psDelta = true;
    next.oldEntities = baseline.entities;
    next.oldClients = baseline.clients;
    next.oldActors = baseline.actors;
    next.entities = {ClientHarness_Entity(1, 0, 12.0f), ClientHarness_Entity(7, 0, 70.0f)};
    next.clients = {ClientHarness_ClientState(4, 2)};
    MSG_Init(&msg, buffer, sizeof(buffer));
    MSG_WriteByte(&msg, 0);
    ClientHarness_WriteSnapshot(&msg, baseline);
    ClientHarness_WriteSnapshot(&msg, next);
    MSG_WriteByte(&msg, 14);
    seeds.emplace_back(buffer, buffer + msg.cursize);
    return seeds;
}
