#pragma once
// What the menu expressions ask of the client and the client game before those parts exist: no
// local client plays, so the UI is not active, nothing is muted and the HUD is not shown. The
// record below holds the answers; its reset gives the state without a playing client.
#include "cgame/cg_shellshock.h"
#include <cstdint>

#include "bgame/bg_weapon_value.h"
#include "cgame/cg_weapon_select_alt.h"
#include "client/cl_scrn.h"
#include "qcommon/com_localclients.h"

struct UiClientStandIn {
    bool uiActive;
    bool gamepadConnected;
    // CL_GetLocalClientUIGlobals flags (0x20: the HUD is allowed).
    uint32_t uiFlags;
    uint64_t mutedXuid; // 0: nobody muted
    // Per client: lives used (-1: unknown), dead, carrying a flag.
    int32_t clientLives[18];
    bool clientDead[18];
    bool flagCarrier[18];
    // Flag status of the allies (0) and the axis (1): non-zero while the flag is away.
    int32_t flagStatus[2];
    // The player and HUD state the client game does not keep yet: the weapon being switched to
    // (index 0: none), the weapon-state bits (0x4: no airburst), the weapon class of the entity the
    // player is linked to, the spectator flags, the game's end time, the client word that a
    // disconnect clears, and the answers of the client game's queries below.
    Weapon weaponSwitchTarget;
    uint32_t weaponStateFlags;
    int32_t linkedEntityWeaponClass;
    uint32_t spectatorFlags;
    int32_t gameEndTime;
    int32_t disconnectWord;
    bool extraCamActive;
    const char *localTeamName;
    const char *otherTeamName;
};
extern UiClientStandIn g_uiClientStandIn;
void UI_ResetClientStandIn();

// Client
bool CL_IsUIActive(int localClientNum);
bool CL_IsUserMuted(int localClientNum, uint64_t xuid);
// The client's UI flags (0x20: the client game runs its HUD).
uint32_t CL_GetLocalClientUIGlobals(int localClientNum);
bool Gamepad_IsConnected(int port);

// Client game
// Per-client state the client game does not keep yet: lives used (-1 unknown), dead, and whether
// the client's entity shows the flag-carrier flags; and a team's flag status (team 1 or 2).
int CG_GetClientLivesCount(int localClientNum, int clientNum);
bool CG_IsClientDead(int localClientNum, int clientNum);
bool CG_IsClientFlagCarrier(int localClientNum, int clientNum);
int CG_GetFlagStatus(int localClientNum, int team);
const char *CG_GetLocalTeamName(int localClientNum);
const char *CG_GetOtherTeamName(int localClientNum);
bool CG_IsNightVisionActive(int localClientNum);
bool CG_IsScoped(int localClientNum);
bool CG_IsExtraCamActive(int localClientNum);

struct Material;
// The width of a material's image; 0 while no image is loaded.
float CG_GetMaterialWidth(const Material *material);

