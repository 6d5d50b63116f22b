#include "support/cg_command_ring.h"

#include "client/client.h"

void CgCommandRing_Fill(const std::vector<user_cmd_t> &commands, int commandTime)
{
    ClientActive *cl = CL_GetLocalClientGlobals(0);
    int count = 0;
    for (const user_cmd_t &cmd : commands) {
        if (cmd.serverTime > commandTime)
            break;
        ++count;
    }
    cl->cmdNumber = count;
    // The client's ring starts empty and fills in order: no slot keeps a command of an earlier fill
    // (the prediction's window reaches back past the first command).
    for (user_cmd_t &slot : cl->cmds)
        slot = user_cmd_t{};
    for (int i = 0; i < count; ++i)
        cl->cmds[(i + 1) & (CLIENT_CMD_BACKUP - 1)] = commands[static_cast<size_t>(i)];
}
