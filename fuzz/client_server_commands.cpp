// Reliable server commands as the client game asks for them: each input line is stored in the
// connection's ring as the message parser would and offered in order, so long config strings
// are assembled from their pieces and config-string changes repack the store; the store is then
// read back whole.
#include "fuzz_harness.h"

#include <cstring>
#include <string>

#include "client/cl_cgame_servercmds.h"
#include "client/cl_gamestate.h"
#include "client/client.h"
#include "qcommon/cmd.h"
#include "support/client_harness.h"
#include "support/engine_env.h"
#include "universal/q_shared.h"

static ClientHarness *s_harness;
static volatile int s_sink;

void Fuzz_Init()
{
    s_harness = new ClientHarness;
    s_harness->AllocateLocalClients();
    s_harness->ActivateLocalClient(0, CA_ACTIVE);
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    ClientConnection *clc = CL_GetLocalClientConnection(0);
    CL_ClearConfigStrings();
    CL_ClearBigConfigString();
    const std::string text(reinterpret_cast<const char *>(input), size);
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        ++clc->serverCommandSequence;
        I_strlcpy(clc->serverCommands[clc->serverCommandSequence & (CLIENT_SERVER_COMMANDS - 1)],
                  text.substr(start, end - start).c_str(), CLIENT_SERVER_COMMAND_SIZE);
        const int number = clc->serverCommandSequence;
        EngineEnv_Raises([&] {
            if (CL_CGameNeedsServerCommand(0, number)) {
                s_sink = Cmd_Argc();
                Cmd_PopArgs();
            }
        });
        EngineEnv_ClearPendingError();
        start = end + 1;
    }
    static char s_text[CLIENT_GAMESTATE_DATA_SIZE];
    for (int index = 0; index < CLIENT_GAMESTATE_STRINGS; ++index) {
        CL_GetConfigString(index, s_text, sizeof(s_text));
        s_sink = static_cast<int>(std::strlen(s_text));
    }
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    const std::string a(1000, 'a');
    return {Fuzz_Bytes("% 1200 " + a + "\n& 1200 " + a + "\n' 1200 bbb\n"), Fuzz_Bytes("2 20 third\n2 20 third\n"),
            Fuzz_Bytes("J\nU\ne 1 2\n5\n"), Fuzz_Bytes("2 3 77\n2 2806 x\n2 -1 y\n")};
}
