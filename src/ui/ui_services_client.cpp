/*
 * Answers the menu expressions' questions about the client from one shared record,
 * g_uiClientStandIn. Most queries ignore the local client number, so every local client gets the
 * same answer; night vision and scope are passed on to the client game instead.
 */
#include "ui/ui_services_client.h"

#include <cstdio>

#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_visionsets.h"
#include "cgame_mp/cg_crosshair_mp.h"
#include "qcommon/com_print.h"

UiClientStandIn g_uiClientStandIn;

void UI_ResetClientStandIn()
{
    g_uiClientStandIn = UiClientStandIn{};
    // Zero would read as a known count of no lives used, so unknown needs its own value.
    for (int32_t &lives : g_uiClientStandIn.clientLives)
        lives = -1;
    g_uiClientStandIn.localTeamName = "";
    g_uiClientStandIn.otherTeamName = "";
}

// Its initialiser runs the reset at start-up, after the record defined above it.
static const bool s_reset = (UI_ResetClientStandIn(), true);

bool CL_IsUIActive(int)
{
    return g_uiClientStandIn.uiActive;
}

bool CL_IsUserMuted(int, uint64_t xuid)
{
    // The first test keeps an xuid of 0 from matching the record's "nobody muted" value.
    return xuid && xuid == g_uiClientStandIn.mutedXuid;
}

uint32_t CL_GetLocalClientUIGlobals(int)
{
    return g_uiClientStandIn.uiFlags;
}

bool Gamepad_IsConnected(int port)
{
    return port == 0 && g_uiClientStandIn.gamepadConnected;
}

static bool CG_IsClientSlot(int clientNum)
{
    // Must match the length of the record's per-client arrays.
    return clientNum >= 0 && clientNum < 18;
}

int CG_GetClientLivesCount(int, int clientNum)
{
    return CG_IsClientSlot(clientNum) ? g_uiClientStandIn.clientLives[clientNum] : -1;
}

bool CG_IsClientDead(int, int clientNum)
{
    return CG_IsClientSlot(clientNum) && g_uiClientStandIn.clientDead[clientNum];
}

bool CG_IsClientFlagCarrier(int, int clientNum)
{
    return CG_IsClientSlot(clientNum) && g_uiClientStandIn.flagCarrier[clientNum];
}

int CG_GetFlagStatus(int, int team)
{
    // Team 1 reads slot 0 and team 2 slot 1.
    return team == 1 || team == 2 ? g_uiClientStandIn.flagStatus[team - 1] : 0;
}

float CG_GetMaterialWidth(const Material *)
{
    return 0.0f;
}

const char *CG_GetLocalTeamName(int)
{
    return g_uiClientStandIn.localTeamName;
}

const char *CG_GetOtherTeamName(int)
{
    return g_uiClientStandIn.otherTeamName;
}

bool CG_IsNightVisionActive(int localClientNum)
{
    return CG_IsNightVisionOn(localClientNum);
}

bool CG_IsScoped(int localClientNum)
{
    return CG_IsAdsOverlayShown(localClientNum);
}

bool CG_IsExtraCamActive(int)
{
    return g_uiClientStandIn.extraCamActive;
}
