/*
 * Holds one match state shared by all local clients, which is why the getters ignore their first
 * argument; slots out of range get a neutral answer.
 */
#include "cgame_mp/cg_menu_state_mp.h"

CgMenuState g_cgMenuState;

void CG_ResetMenuState()
{
    g_cgMenuState = CgMenuState{};
    for (int32_t &lives : g_cgMenuState.clientLives)
        lives = -1;
}

// Runs the reset during static initialisation, so lives start as -1 and not as zero.
static const bool s_reset = (CG_ResetMenuState(), true);

static bool CG_IsClientSlot(int clientNum)
{
    return clientNum >= 0 && clientNum < CG_MENU_STATE_CLIENTS;
}

int CG_GetClientLivesCount(int, int clientNum)
{
    return CG_IsClientSlot(clientNum) ? g_cgMenuState.clientLives[clientNum] : -1;
}

bool CG_IsClientDead(int, int clientNum)
{
    return CG_IsClientSlot(clientNum) && g_cgMenuState.clientDead[clientNum];
}

bool CG_IsClientFlagCarrier(int, int clientNum)
{
    return CG_IsClientSlot(clientNum) && g_cgMenuState.flagCarrier[clientNum];
}

int CG_GetFlagStatus(int, int team)
{
    return team == 1 || team == 2 ? g_cgMenuState.flagStatus[team - 1] : 0;
}
