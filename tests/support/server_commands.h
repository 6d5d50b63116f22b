#pragma once
// The reliable commands a client of the server holds, oldest first.
#include <string>
#include <vector>

#include "server/server.h"

inline std::vector<std::string> ServerTest_ReliableCommands(int clientNum)
{
    std::vector<std::string> texts;
    const server_client_t *cl = &svs.clients[clientNum];
    for (int seq = 1; seq <= cl->reliableSequence; ++seq)
        texts.emplace_back(cl->reliableCommandInfo[seq & (MAX_RELIABLE_COMMANDS - 1)].cmd);
    return texts;
}
