#pragma once
// The client game's match state that the menu expressions read and that nothing here keeps up
// to date (only the interfaces that read it exist): lives used, dead and
// flag-carrier marks per client, the teams' flag status, the weapon-state bits and the client
// word that a disconnect clears. Nothing sets it
// outside tests; its reset gives a client game without any of it.
#include <cstdint>

enum : int {
    CG_MENU_STATE_CLIENTS = 18,
};

struct CgMenuState {
    // Per client: lives used (-1: unknown), dead, carrying a flag.
    int32_t clientLives[CG_MENU_STATE_CLIENTS];
    bool clientDead[CG_MENU_STATE_CLIENTS];
    bool flagCarrier[CG_MENU_STATE_CLIENTS];
    // Flag status of the allies (0) and the axis (1): non-zero while the flag is away.
    int32_t flagStatus[2];
    uint32_t weaponStateFlags; // 0x4: no airburst
    int32_t disconnectWord;
};
extern CgMenuState g_cgMenuState;
void CG_ResetMenuState();

int CG_GetClientLivesCount(int localClientNum, int clientNum);
bool CG_IsClientDead(int localClientNum, int clientNum);
bool CG_IsClientFlagCarrier(int localClientNum, int clientNum);
// A team's flag status (team 1 or 2).
int CG_GetFlagStatus(int localClientNum, int team);
