// A saved bad packet as "parseBadPacket" reads it: two header words, then a server message for
// local client 0, parsed and then used: its config strings read back and its commands tokenised.
#include "fuzz_harness.h"

#include <memory>

#include "client/cl_commands.h"
#include "client/cl_gamestate.h"
#include "client/client.h"
#include "qcommon/msg.h"
#include "support/client_harness.h"
#include "support/engine_env.h"

static std::unique_ptr<ClientHarness> s_client;

void Fuzz_Init()
{
    s_client = std::make_unique<ClientHarness>();
    s_client->AllocateLocalClients();
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    s_client->ActivateLocalClient(0, CA_CONNECTED);
    ClientConnection *clc = CL_GetLocalClientConnection(0);
    clc->serverCommandSequence = 0;
    const int length = size < (1u << 20) ? static_cast<int>(size) : 1 << 20;
    EngineEnv_Raises([&] { CL_ParseBadPacket(input, length); });
    EngineEnv_ClearPendingError();
    ClientHarness_UseParsedMessage(0);
    CL_ClearConfigStrings();
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    static uint8_t buffer[4096];
    std::vector<FuzzBytes> seeds;
    msg_t msg;
    MSG_Init(&msg, buffer, sizeof(buffer));
    MSG_WriteLong(&msg, 0);
    MSG_WriteLong(&msg, 0);
    MSG_WriteByte(&msg, 0);
    MSG_WriteByte(&msg, 10);
    MSG_WriteLong(&msg, 1);
    MSG_WriteString(&msg, "cs 5 \"text\"");
    MSG_WriteByte(&msg, 14);
    seeds.emplace_back(buffer, buffer + msg.cursize);
    MSG_Init(&msg, buffer, sizeof(buffer));
    MSG_WriteLong(&msg, 0);
    MSG_WriteLong(&msg, 0);
    ClientHarness_WriteGameState(&msg, {});
    seeds.emplace_back(buffer, buffer + msg.cursize);
    return seeds;
}
