// A server message as a connected client reads it: the compressed body, its reliable server
// commands and a game state (config strings, baselines, header words, client number and the
// world blocks), then used: every config string read back, the config vector and the commands.
#include "fuzz_harness.h"

#include <cstring>
#include <memory>

#include "client/cl_gamestate.h"
#include "client/cl_parse.h"
#include "client/cl_services_config.h"
#include "qcommon/cmd.h"
#include "qcommon/com_error.h"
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
    static uint8_t s_packet[CL_MESSAGE_BUFFER_SIZE + 2];
    const int length = static_cast<int>(size < sizeof(s_packet) ? size : sizeof(s_packet));
    std::memcpy(s_packet, input, length);
    s_client->ActivateLocalClient(0, CA_CONNECTED);
    ClientConnection *clc = CL_GetLocalClientConnection(0);
    clc->serverCommandSequence = 0;
    msg_t msg;
    MSG_InitReadOnly(&msg, s_packet, length);
    MSG_BeginReading(&msg);
    EngineEnv_Raises([&] { CL_ParseServerMessage(0, &msg); });
    EngineEnv_ClearPendingError();
    char text[1024];
    for (int index = 0; index < CLIENT_GAMESTATE_STRINGS; ++index)
        CL_GetConfigString(index, text, sizeof(text));
    CL_ReadConfigVector();
    // The commands as their executor takes them: tokenised as text from outside.
    for (const char *command : clc->serverCommands) {
        if (!Cmd_HasFreeLevel(Cmd_GetThreadArgs()))
            break;
        Cmd_PushArgs(command);
        Cmd_PopArgs();
    }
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
    return seeds;
}
