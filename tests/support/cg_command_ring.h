#pragma once
// The local client's command ring as the client fills it while it sends: the commands a test's
// peer sent, for the client game's prediction to replay.
#include <vector>

#include "bgame/bg_user_cmd.h"

// The ring of local client 0 holds the commands up to and including the one at commandTime.
void CgCommandRing_Fill(const std::vector<user_cmd_t> &commands, int commandTime);
