// Console lines for the screen-shot commands as a player types them: "cubemapShot" with any
// arguments, in a map and out of one, "hiResScreenshot", and "logo" with its name and times.
#include "fuzz_harness.h"

#include <memory>
#include <string>

#include "client/cl_commands.h"
#include "client/client.h"
#include "qcommon/cmd.h"
#include "support/client_harness.h"
#include "support/engine_env.h"

static std::unique_ptr<ClientHarness> s_client;

void Fuzz_Init()
{
    s_client = std::make_unique<ClientHarness>();
    s_client->AllocateLocalClients();
    CL_InitCommands();
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    if (size < 1)
        return;
    LocalClientState *state = CL_GetLocalClientState(0);
    state->flags = (input[0] & 1) ? LCF_CGAME_INITIALIZED : 0;
    std::string args(reinterpret_cast<const char *>(input + 1), size - 1);
    for (char &c : args)
        if (c == '\n' || c == '\r' || c == ';' || c == '\0')
            c = ' ';
    const char *command = (input[0] & 4) ? "logo " : ((input[0] & 2) ? "hiResScreenshot " : "cubemapShot ");
    const std::string line = std::string(command) + args;
    Cmd_ExecuteLineNoItem(0, 0, line.c_str());
    // A logo that started ends within its own (bounded) times; the client goes back to idle.
    CL_SetLocalClientConnectionState(0, CA_DISCONNECTED);
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    return {Fuzz_Bytes("\x01" "64 sky fresnel 1 1.333"), Fuzz_Bytes("\x01" "16 sky lighting 0.5 0.25 1"),
            Fuzz_Bytes("\x01" "48 sky"), Fuzz_Bytes("\x04" "4 sky"), Fuzz_Bytes("\x03" "2"),
            Fuzz_Bytes("\x04" "studio 1 2 0.5"), Fuzz_Bytes("\x04" "../x nan -1 1e30")};
}
