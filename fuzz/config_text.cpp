// The text of a configuration file as "exec" runs it: its lines split at line ends and at
// semicolons outside quotes, each run (a line too long for a command line refused whole, naming
// the file and the line), the "set" lines setting dvars of every number type and an enumeration
// from their text. Each part of the input is one "set" line: its first byte picks the dvar, the
// rest is the value text as it stands, separators and all, so it may end the line and start
// others. The commands that would reach files or switch the session mode are not registered.
#include "fuzz_harness.h"

#include <string>
#include <vector>

#include "qcommon/cmd.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_cmds.h"

static const char *const s_dvarNames[] = {"fuzz_cfg_int", "fuzz_cfg_int64", "fuzz_cfg_float", "fuzz_cfg_enum",
                                          "fuzz_cfg_bool", "fuzz_cfg_vec3", "fuzz_cfg_string", "fuzz_cfg_new"};
static const char *s_enumValues[] = {"off", "on", "auto", nullptr};

void Fuzz_Init()
{
    Dvar_AddCommands();
    for (const char *command : {"exec", "exec_addtext", "zm"})
        Cmd_RemoveCommand(command);
    Dvar_RegisterInt("fuzz_cfg_int", 60, 0, 1000, 0, "fuzz");
    Dvar_RegisterInt64("fuzz_cfg_int64", 5, -9000000000LL, 9000000000LL, 0, "fuzz");
    Dvar_RegisterFloat("fuzz_cfg_float", 1.0f, 0.001f, 10.0f, 0, "fuzz");
    Dvar_RegisterEnum("fuzz_cfg_enum", s_enumValues, 1, 0, "fuzz");
    Dvar_RegisterBool("fuzz_cfg_bool", false, 0, "fuzz");
    Dvar_RegisterVec3("fuzz_cfg_vec3", 0, 0, 0, -100, 100, 0, "fuzz");
    Dvar_RegisterString("fuzz_cfg_string", "", 0, "fuzz");
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    std::string text;
    for (const FuzzBytes &part : Fuzz_Split(input, size)) {
        if (part.empty())
            continue;
        text += "set ";
        text += s_dvarNames[part[0] % (sizeof(s_dvarNames) / sizeof(s_dvarNames[0]))];
        text += ' ';
        text.append(part.begin() + 1, part.end());
        text += '\n';
    }
    Cbuf_ExecuteText(text.c_str(), 0, 0, nullptr, "fuzz.cfg");
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    const auto line = [](int dvar, const std::string &value) {
        return Fuzz_Bytes(std::string(1, static_cast<char>(dvar)) + value);
    };
    return {
        Fuzz_Join({line(0, "250"), line(0, "1e30"), line(1, "-9000000000 autodump"), line(2, "2.5e-1"),
                   line(3, "auto"), line(4, "1"), line(5, "( 1, 2, 3 )"), line(6, "\"a;b\" c;set fuzz_cfg_int 7")}),
        Fuzz_Join({line(0, std::string(5000, '9')), line(7, "new value"), line(2, "nan")}),
    };
}
