// Lines of "ragdoll.cfg" as the start-up's exec runs them through the command buffer: each part
// of the input is one line, its first byte choosing one of the seven definition commands and the
// rest its arguments. The two definitions start empty for every input.
#include "fuzz_harness.h"

#include <string>
#include <vector>

#include "qcommon/cmd.h"
#include "ragdoll/ragdoll.h"

static const char *const s_commandNames[] = {
    "ragdoll_clear", "ragdoll_bone", "ragdoll_baselerp_bone", "ragdoll_pin_bone",
    "ragdoll_joint", "ragdoll_limit", "ragdoll_selfpair",
};
static const int COMMAND_COUNT = static_cast<int>(sizeof(s_commandNames) / sizeof(s_commandNames[0]));

void Fuzz_Init()
{
    Ragdoll_RegisterDvars();
    Ragdoll_AddCommands();
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    Cbuf_ExecuteBuffer("ragdoll_clear 0\nragdoll_clear 1\n", 0, 0, nullptr);
    std::string text;
    for (const FuzzBytes &part : Fuzz_Split(input, size))
        text += Fuzz_CommandLine(s_commandNames, COMMAND_COUNT, part);
    Cbuf_ExecuteBuffer(text.c_str(), 0, 0, nullptr);
    Ragdoll_BindDef(0);
    Ragdoll_BindDef(1);
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    const auto line = [](int command, const std::string &args) {
        return Fuzz_Bytes(std::string(1, static_cast<char>(command)) + args);
    };
    return {
        Fuzz_Join({
            line(1, "1 j_mainroot j_spine4 4 0 10000 0.5 -1 0 cap 0"),
            line(1, "1 j_spine4 j_neck 3 0 5000 0.5 0 1 box 0"),
            line(1, "1 j_mainroot none 3 0 8000 0.5 0 0 brushmodel 0"),
            line(4, "1 1 swivel"),
            line(5, "1 0 -z 0.5 -45 45"),
            line(5, "1 0 x 0.5 -270 270"),
            line(4, "1 2 hinge"),
            line(6, "1 1 2"),
            line(2, "1 j_neck 50 1"),
            line(3, "1 j_mainroot 0"),
        }),
        Fuzz_Join({
            line(1, "0 a b 1 0 0 0 -1 0 nothing 0"),
            line(4, "0 0 none"),
            line(5, "0 3 q 0 0 0"),
            line(6, "0 255 0"),
            line(0, "0"),
        }),
    };
}
