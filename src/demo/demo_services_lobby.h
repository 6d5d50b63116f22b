#pragma once
// What the theater asks of the lobby's member records that the lobby does not keep yet: each
// member's published download percent, its data-ready flag, its "finishedloadingdemo" report and
// when the host last sent it a heartbeat, and the lobby's message prefix number.
#include <cstdint>

struct DemoLobbyMemberInfo {
    int32_t downloadPercent;
    bool dataReady;
    bool finishedLoading;
    bool heartbeatSent;
    int32_t lastHeartbeatTime; // Sys_Milliseconds time
};

// Member slot 0..17 of the lobby; null outside.
DemoLobbyMemberInfo *Demo_GetLobbyMemberInfo(int memberIndex);
int Demo_GetLobbyMessagePrefix();
void Demo_ResetLobbyMemberInfo();
