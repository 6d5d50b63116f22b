#include "ui/ui_services_client.h"

#include <cstdio>

#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "qcommon/com_print.h"

UiClientStandIn g_uiClientStandIn;

void UI_ResetClientStandIn()
{
    g_uiClientStandIn = UiClientStandIn{};
    for (int32_t &lives : g_uiClientStandIn.clientLives)
        lives = -1;
    g_uiClientStandIn.matchScoreboardRow = -1;
    g_uiClientStandIn.localTeamName = "";
    g_uiClientStandIn.otherTeamName = "";
    g_uiClientStandIn.objectiveText = "";
}

static const bool s_reset = (UI_ResetClientStandIn(), true);

bool CL_IsUIActive(int)
{
    return g_uiClientStandIn.uiActive;
}

bool CL_IsUserMuted(int, uint64_t xuid)
{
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

bool CG_IsPopupMenuActive(int)
{
    return g_uiClientStandIn.popupMenuActive;
}

float CG_GetDpadFade(int)
{
    return g_uiClientStandIn.dpadFade;
}

float CG_GetWeaponInfoFade(int)
{
    return g_uiClientStandIn.weaponInfoFade;
}

float CG_GetCompassFade(int)
{
    return g_uiClientStandIn.compassFade;
}

bool CG_ActionSlotIsUsable(int, int slot)
{
    return slot >= 0 && slot < 4 && g_uiClientStandIn.actionSlotUsable[slot];
}

bool CG_IsAdsJavelin(int)
{
    return g_uiClientStandIn.adsJavelin;
}

bool CG_WeapAttackTop(int)
{
    return g_uiClientStandIn.weapAttackTop;
}

bool CG_WeapAttackDirect(int)
{
    return g_uiClientStandIn.weapAttackDirect;
}

bool CG_WeapLockBlink(int, float)
{
    return g_uiClientStandIn.weapLockBlink;
}

const char *CG_ScoreboardGetColumnHeader(int, int)
{
    return "";
}

int CG_ScoreboardGetWagerPlace(int, int row)
{
    return row >= 0 && row < 18 ? g_uiClientStandIn.wagerPlace[row] : 0;
}

int CG_ScoreboardGetOwnStat(int, uint64_t, const char *)
{
    return g_uiClientStandIn.ownScoreboardStat;
}

static bool CG_IsClientSlot(int clientNum)
{
    return clientNum >= 0 && clientNum < 18;
}

int CG_ScoreboardGetWagerWinnings(int, int row)
{
    return CG_IsClientSlot(row) ? g_uiClientStandIn.wagerWinnings[row] : 0;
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

bool CG_IsLocalPlayerDead(int)
{
    return g_uiClientStandIn.localPlayerDead;
}

bool CG_IsNightVisionActive(int)
{
    return g_uiClientStandIn.nightVision;
}

bool CG_IsScoped(int)
{
    return g_uiClientStandIn.scoped;
}

bool CG_IsExtraCamActive(int)
{
    return g_uiClientStandIn.extraCamActive;
}

const char *CG_GetGameObjectiveText(int)
{
    return g_uiClientStandIn.objectiveText;
}

int CG_FindLocalPlayerInMatchScoreboard(int)
{
    if (g_uiClientStandIn.matchScoreboardRow < 0)
        Com_Printf(CON_CHANNEL_UI, "Couldn't find local player in match scoreboard!\n");
    return g_uiClientStandIn.matchScoreboardRow;
}
