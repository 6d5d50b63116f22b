#pragma once
// What the theater asks of the lobby's member records that the lobby does not keep yet: each
// member's published download percent, its data-ready flag and its "finishedloadingdemo" report,
// and the lobby's message prefix number.
#include <cstdint>

struct DemoLobbyMemberInfo {
    int32_t downloadPercent;
    bool dataReady;
    bool finishedLoading;
};

// Member slot 0..17 of the lobby; null outside.
DemoLobbyMemberInfo *Demo_GetLobbyMemberInfo(int memberIndex);
int Demo_GetLobbyMessagePrefix();
void Demo_ResetLobbyMemberInfo();
