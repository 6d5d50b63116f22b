// The config strings of a game state as the client reads them (constant rows by distance, runs of
// empty strings and of following rows, literal texts) into its 65536-byte store, then used: every
// string read back and the config vector parsed from string 13.
#include "fuzz_harness.h"

#include <cstring>
#include <memory>

#include "client/cl_gamestate.h"
#include "qcommon/com_error.h"
#include "qcommon/msg.h"
#include "support/client_harness.h"
#include "support/engine_env.h"

static std::unique_ptr<ClientHarness> s_client;

void Fuzz_Init()
{
    s_client = std::make_unique<ClientHarness>();
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    static uint8_t s_body[0x10000];
    const int length = static_cast<int>(size < sizeof(s_body) ? size : sizeof(s_body));
    std::memcpy(s_body, input, length);
    msg_t msg;
    MSG_InitReadOnly(&msg, s_body, length);
    CL_ClearConfigStrings();
    EngineEnv_Raises([&] { CL_ReadConfigStrings(&msg); });
    EngineEnv_ClearPendingError();
    char text[1024];
    for (int index = 0; index < CLIENT_GAMESTATE_STRINGS; ++index)
        CL_GetConfigString(index, text, sizeof(text));
    CL_ReadConfigVector();
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    static uint8_t buffer[256];
    msg_t msg;
    MSG_Init(&msg, buffer, sizeof(buffer));
    MSG_WriteBit0(&msg);
    MSG_WriteBit0(&msg);
    MSG_WriteBit1(&msg);
    MSG_WriteBigString(&msg, "\\sv_hostname\\room");
    MSG_WriteBit0(&msg);
    MSG_WriteBit1(&msg);
    MSG_WriteGamma(&msg, 10);
    MSG_WriteBit1(&msg);
    MSG_WriteSignedGamma(&msg, 3);
    MSG_WriteBit0(&msg);
    MSG_WriteBit0(&msg);
    MSG_WriteBit0(&msg);
    MSG_WriteGamma(&msg, 2);
    MSG_WriteBit0(&msg);
    MSG_WriteBit0(&msg);
    MSG_WriteBit1(&msg);
    MSG_WriteBigString(&msg, "1.5 -2 3");
    return {FuzzBytes(buffer, buffer + msg.cursize)};
}
