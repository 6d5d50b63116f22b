/*
 * Remembers the first word of each client's latest command in a fixed table, where out-of-range
 * client numbers are ignored on writing and read as empty.
 */
#include "game/g_services_cmds.h"

#include <cstring>

#include "qcommon/cmd.h"
#include "server/server.h"
#include "universal/q_shared.h"

static char s_lastCommand[MAX_CLIENTS][G_CLIENT_COMMAND_WORD_SIZE];

void G_ClientCommand(int clientNum)
{
    if (clientNum < 0 || clientNum >= MAX_CLIENTS)
        return;
    // Words longer than 63 characters are cut to fit.
    I_strlcpy(s_lastCommand[clientNum], SV_CmdArgCount() > 0 ? SV_Cmd_Argv(0) : "", G_CLIENT_COMMAND_WORD_SIZE);
}

const char *G_GetLastClientCommand(int clientNum)
{
    return clientNum >= 0 && clientNum < MAX_CLIENTS ? s_lastCommand[clientNum] : "";
}

void G_ClearClientCommands()
{
    std::memset(s_lastCommand, 0, sizeof(s_lastCommand));
}
