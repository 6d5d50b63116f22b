// The console's road to dvars: a line whose first word names a dvar shows or sets it.
#include <cstring>

#include "qcommon/cmd.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"

enum : int {
    DVAR_JOIN_BUFFER_SIZE = 4096,
    DVAR_JOIN_LIMIT = 4093,
};

void Dvar_JoinArgs(char *result, int resultSize, int firstArg)
{
    ASSERT(result);
    ASSERT(resultSize > 0);
    if (!result || resultSize <= 0)
        return;
    result[0] = 0;
    const int argc = Cmd_Argc();
    int total = 0;
    for (int i = firstArg; i < argc; ++i) {
        const char *arg = Cmd_Argv(i);
        const int len = static_cast<int>(std::strlen(arg)) + 1;
        if (total + len >= DVAR_JOIN_LIMIT)
            break;
        I_strncat(result, resultSize, arg);
        if (i != argc - 1)
            I_strncat(result, resultSize, " ");
        total += len;
    }
}

bool Dvar_Command()
{
    const dvar_t *dvar = Dvar_FindByName(Cmd_Argv(0));
    if (!dvar)
        return false;
    if (Cmd_Argc() == 1) {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "\"%s\" is: \"%s^7\" default: \"%s^7\"\n", dvar->name,
                   Dvar_DisplayableValue(dvar), Dvar_DisplayableResetValue(dvar));
        if (Dvar_HasLatchedValue(dvar))
            Com_Printf(CON_CHANNEL_DONT_FILTER, "latched: \"%s\"\n", Dvar_DisplayableLatchedValue(dvar));
        Dvar_PrintDomain(dvar->type, dvar->domain);
        return true;
    }
    char text[DVAR_JOIN_BUFFER_SIZE];
    Dvar_JoinArgs(text, sizeof(text), 1);
    Dvar_SetCommand(Cmd_Argv(0), text);
    return true;
}
