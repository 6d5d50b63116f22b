// The arguments of the "ai" console command, run as the server runs its commands: with no level
// loaded every target and field word goes through the command's checks and refusals.
#include "fuzz_harness.h"

#include <string>

#include "game/actor_cmd.h"
#include "qcommon/cmd.h"

void Fuzz_Init()
{
}

struct FuzzServerArgs {
    ~FuzzServerArgs() { SV_Cmd_EndTokenizedString(); }
};

void Fuzz_One(const uint8_t *input, size_t size)
{
    const std::string line = "ai " + std::string(reinterpret_cast<const char *>(input), size);
    SV_Cmd_TokenizeString(line.c_str());
    FuzzServerArgs args;
    Cmd_AI_f();
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    return {Fuzz_Bytes("all list"),          Fuzz_Bytes("!5 list"),        Fuzz_Bytes("-3 goalradius 16"),
            Fuzz_Bytes("1023 fovcosine 2"),  Fuzz_Bytes("axis delete"),    Fuzz_Bytes("actor_zombie origin"),
            Fuzz_Bytes("99999999999 list"),  Fuzz_Bytes("all goalpos 1 2 3")};
}
