// Command lines from the console, configuration files and the network, tokenized as the
// command buffer does: each part of the input is one line, tokenized with evaluation one
// argument level deeper than the last (as nested configuration files run), its arguments read
// back; the first line is also tokenized as server text.
#include "fuzz_harness.h"

#include "qcommon/cmd.h"

void Fuzz_Init()
{
}

// Pops the levels pushed so far however the input ends.
struct FuzzArgLevels {
    int pushed = 0;
    bool server = false;
    ~FuzzArgLevels()
    {
        while (pushed--)
            Cmd_PopArgs();
        if (server)
            SV_Cmd_EndTokenizedString();
    }
};

static void Fuzz_ReadArgs()
{
    char buffer[MAX_CMD_LINE];
    for (int i = 0; i <= Cmd_Argc(); ++i)
        Cmd_Argv(i);
    Cmd_ArgsBuffer(1, buffer, sizeof(buffer));
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    const std::vector<FuzzBytes> parts = Fuzz_Split(input, size);
    FuzzArgLevels levels;
    for (size_t i = 0; i < parts.size() && i < CMD_MAX_NESTING; ++i) {
        const std::string line(parts[i].begin(), parts[i].end());
        Cmd_TokenizeString(line.c_str());
        ++levels.pushed;
        Fuzz_ReadArgs();
    }
    if (parts.empty())
        return;
    const std::string first(parts[0].begin(), parts[0].end());
    SV_Cmd_TokenizeString(first.c_str());
    levels.server = true;
    char arg[MAX_CMD_LINE];
    for (int i = 0; i < SV_CmdArgCount(); ++i)
        SV_Cmd_ArgvBuffer(i, arg, sizeof(arg));
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    return {
        Fuzz_Join({Fuzz_Bytes("set sv_hostname \"fuzz server\" // comment"), Fuzz_Bytes("exec default_mp.cfg"),
                   Fuzz_Bytes("say @MENU_FOO (1 + 2) \"quoted \\\"inner\\\"\"")}),
        Fuzz_Join({Fuzz_Bytes("bind ; \"a;b\" /* block */ tail")}),
    };
}
