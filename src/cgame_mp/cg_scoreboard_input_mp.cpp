// The scoreboard menu while it is up: its visibility, the scroll start, the row scale, the
// selection over the player rows and the controller keys.
#include "cgame_mp/cg_scoreboard_mp.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstring>

#include "cgame/cg_dvars.h"
#include "cgame/cg_main.h"
#include "cgame_mp/cg_drawtools.h"
#include "cgame_mp/cg_local_mp.h"
#include "client/client.h"
#include "client_mp/party_data.h"
#include "demo/demo.h"
#include "demo/demo_play.h"
#include "demo/demo_clip.h"
#include "demo/demo_controls.h"
#include "demo/demo_lobby.h"
#include "demo/demo_reel.h"
#include "live/live_players.h"
#include "live/live_session.h"
#include "qcommon/cmd.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "stringed/stringed_hooks.h"
#include "ui/ui_active.h"
#include "ui/ui_frame.h"
#include "ui/ui_menus.h"
#include "demo/demo_camera.h"
#include "demo/demo_menus.h"
#include "universal/q_shared.h"

namespace {

constexpr int kFadeMsec = 100;
constexpr int kObjectiveInfoNotify = 6;
constexpr int kPmIntermission = 6;
constexpr int kLanguageRussian = 8;
constexpr int kLanguagePolish = 9;
constexpr int kLanguageJapanese = 11;
constexpr int kLanguageFullJapanese = 13;
// Results of CL_GetXuidMuteState that ToggleMute acts on; other values leave the player's mute
// state alone.
constexpr int kMuteStateCanMute = 0;
constexpr int kMuteStateLiveMuted = 1;
constexpr int kMuteStateGameMuted = 4;

cmd_function_t s_setFocusScoreboardCmd;

const char *const s_errorPopups[] = {"error_popmenu_party", "error_popmenu_lobby", "error_popmenu"};

// The local player's client info, null when it is not valid.
const cg_client_info_t *LocalInfo(const CgameGlobals *cgameGlob)
{
    // The range test comes first because clientNum indexes the client table.
    const int clientNum = cgameGlob->clientNum;
    if (clientNum < 0 || clientNum >= CG_MAX_CLIENTS || !cgameGlob->clientinfo[clientNum].infoValid)
        return nullptr;
    return &cgameGlob->clientinfo[clientNum];
}

// The team is not range-checked, so callers must pass a valid index.
int TeamCount(const CgameGlobals *cgameGlob, int team)
{
    return cgameGlob->teamCount[team];
}

// In this mode the rows are lobby party members rather than scores, which changes the row count,
// the lowest selectable row and what the A key does.
bool TheaterPartyList()
{
    return Demo_IsScoreboardModeSet();
}

void CloseErrorPopups(int localClientNum)
{
    bool closed = false;
    for (const char *name : s_errorPopups) {
        if (!UI_IsMenuOpenAndVisible(localClientNum, name))
            continue;
        UI_CloseMenu(localClientNum, name);
        Com_Printf(25, "Clearing Error %s\n", name);
        closed = true;
    }
    // The error dvars are cleared only if a popup was really closed, so an error that is not on
    // screen keeps its text.
    if (closed)
        UI_ClearErrorDvars();
}

// Skips the write when the value is already there; a dvar that is not found is ignored.
void SetIntDvarIfChanged(const char *name, int value)
{
    const dvar_t *dvar = CG_FindDvar(name);
    if (dvar && Dvar_GetInt(dvar) != value)
        Dvar_SetInt(dvar, value);
}

void SetStringDvar(const char *name, const char *value, bool onlyWhenChanged)
{
    const dvar_t *dvar = CG_FindDvar(name);
    if (dvar && (!onlyWhenChanged || std::strcmp(Dvar_GetString(dvar), value)))
        Dvar_SetString(dvar, value);
}

const char *SignedXuidText(uint64_t xuid)
{
    // The id is printed as signed, so one with its top bit set appears as a negative number.
    // Readers of the dvar have to parse it the same way.
    return va("%" PRId64, static_cast<int64_t>(xuid));
}

// Step 1 of the mute toggle: whether the selected player can be toggled at all.
bool CanToggleMute(uint64_t xuid)
{
    return xuid && !Live_XUIDIsLocalPlayer(xuid);
}

// A player muted through the live service is not unmuted here; the error menu opens instead. The
// other two states switch between muted and unmuted.
void ToggleMute(int localClientNum, uint64_t xuid)
{
    switch (CL_GetXuidMuteState(localClientNum, xuid)) {
    case kMuteStateCanMute:
        Live_MutePlayer(xuid);
        break;
    case kMuteStateLiveMuted:
        UI_SetActiveMenu(localClientNum, SCOREBOARD_MENU_UNMUTE_ERROR);
        break;
    case kMuteStateGameMuted:
        Live_UnmutePlayer(xuid);
        break;
    default:
        break;
    }
}

// The result tells the caller whether the key was used up. During demo playback it is swallowed
// without effect; without a player who can be muted it is passed on.
bool MuteKey(int localClientNum, const CgameGlobals *cgameGlob, const CgHudGlobals *hud, bool online)
{
    if (Demo_IsPlaying())
        return true;
    // Without a session of its own there is nobody to mute in an online game: the key goes on.
    if (online && !g_serverSession.dyn.sessionHandle)
        return false;
    const uint64_t xuid = hud->selectedPlayerXuid;
    if (!CanToggleMute(xuid))
        return false;
    // The selection is published before the toggle, because the toggle may open a menu.
    if (online) {
        SetIntDvarIfChanged("selectedFriendIndex", cgameGlob->selectedGamerIndex);
        SetStringDvar("selectedPlayerXuid", SignedXuidText(xuid), false);
    }
    ToggleMute(localClientNum, xuid);
    return true;
}

// Fills the dvars that describe the selected player before opening the card, so the menu does not
// come up with the previous selection.
void ShowPlayerCard(int localClientNum, const CgameGlobals *cgameGlob, const CgHudGlobals *hud)
{
    const int member = Party_FindMemberInPartyByXuid(&g_lobbyData, hud->selectedPlayerXuid);
    SetIntDvarIfChanged("selectedFriendIndex", cgameGlob->selectedGamerIndex);
    SetStringDvar("selectedPlayerXuid", SignedXuidText(hud->selectedPlayerXuid), true);
    // A selection that is no lobby member has no name to show.
    SetStringDvar("selectedFriendName", member >= 0 ? g_lobbyData.members[member].name : "", true);
    UI_SetActiveMenu(localClientNum, SCOREBOARD_MENU_PLAYERCARD);
}

void SetFocusScoreboard_f()
{
    // The command acts on local client 0, whoever issued it.
    UI_SetActiveMenu(0, SCOREBOARD_MENU);
}

} // namespace

// The player card and the unmute error are opened from the scoreboard, so they count as the
// scoreboard still being up.
bool CG_IsPopupMenuActive(int localClientNum)
{
    const int menu = UI_GetActiveMenu(localClientNum);
    return menu == SCOREBOARD_MENU || menu == SCOREBOARD_MENU_PLAYERCARD || menu == SCOREBOARD_MENU_UNMUTE_ERROR;
}

bool CG_IsIntermission(int localClientNum)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    return cgameGlob && cgameGlob->nextSnap && cgameGlob->nextSnap->ps.pm_type == kPmIntermission;
}

// Four languages get rows at 0.85 of the normal height, which lets CG_ScoreboardComputeScrollStart
// fit more of them on a page.
float CG_ScoreboardGetScale()
{
    const float split = 1.0f;
    switch (SEH_GetCurrentLanguage()) {
    case kLanguageRussian:
    case kLanguagePolish:
    case kLanguageJapanese:
    case kLanguageFullJapanese:
        return static_cast<float>(static_cast<double>(split) * 0.85);
    default:
        return split;
    }
}

// Counts selectable rows and headers together, since the selection index runs over both.
// CG_ScoreboardSelectNext uses the result as its upper limit.
int CG_ScoreboardGetRowCount(int localClientNum)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob)
        return 0;
    if (TheaterPartyList())
        return Party_CountMembers(&g_lobbyData);
    const bool team1 = TeamCount(cgameGlob, 1) > 0;
    const bool team2 = TeamCount(cgameGlob, 2) > 0;
    // Each non-empty team adds one header row. Spectators add one row, or two when exactly one of
    // teams 1 and 2 has players: 14 scores with both teams and spectators present make 14 + 1 + 1
    // + 1 = 17.
    int rows = cgameGlob->numScores + (TeamCount(cgameGlob, 0) > 0) + team1 + team2;
    if (TeamCount(cgameGlob, SCOREBOARD_TEAM_SPECTATOR) > 0)
        rows += team1 != team2 ? 2 : 1;
    return rows;
}

// Picks the first row to show so that the local player is on the page, by comparing the player's
// place within the team with the number of rows that fit.
void CG_ScoreboardComputeScrollStart(int localClientNum)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob)
        return;
    const float height = CG_DvarFloatOr(cg_scoreboardHeight, 0.0f);
    const float banner = static_cast<float>(Dvar_GetIntOr(cg_scoreboardBannerHeight, 0));
    const float item = static_cast<float>(Dvar_GetIntOr(cg_scoreboardItemHeight, 0));
    const float scale = CG_ScoreboardGetScale();
    const float bannerScale = 1.0f;
    // The fixed margins add up to 54. A height of 400 with a banner of 30, items of 18 and scale 1
    // leaves 298; at 20 per row that is 14.9, so 14 rows are visible.
    const float space =
        height - 3.0f - 2.0f - 14.0f - (3.0f + 2.0f + 24.0f * bannerScale + 1.0f) - 1.0f - scale * banner - item - 4.0f;
    const float rowHeight = scale * item + 2.0f;
    // Heights come from configuration: a page of no size or no finite size holds no rows.
    const float rows = rowHeight > 0.0f ? space / rowHeight : 0.0f;
    // The cap at 1000 keeps the conversion to int in range when a tiny row height gives a huge
    // quotient.
    const int visible = std::isfinite(rows) && rows > 0.0f ? static_cast<int>(std::min(rows, 1000.0f)) : 0;
    const cg_client_info_t *own = LocalInfo(cgameGlob);
    if (own && own->team == SCOREBOARD_TEAM_SPECTATOR) {
        cgameGlob->selectedScoreRow = 1;
        return;
    }
    // Starts at 1 to count the player's own row, then adds valid teammates sorted ahead. The walk
    // stops at the player, so five teammates in front give 6.
    int ahead = 1;
    for (int i = 0; i < std::min<int>(cgameGlob->numScores, CG_MAX_CLIENTS); ++i) {
        const int other = cgameGlob->sortedClients[i];
        if (other == cgameGlob->clientNum)
            break;
        if (other < 0 || other >= CG_MAX_CLIENTS)
            continue;
        const cg_client_info_t &ci = cgameGlob->clientinfo[other];
        if (ci.infoValid && own && ci.team == own->team)
            ++ahead;
    }
    // A player on the first page keeps the list at the top. Otherwise the start lies about half a
    // page before the player: place 20 with 14 visible rows gives 20 - 7 + 1 = 14.
    cgameGlob->selectedScoreRow = ahead <= visible ? 1 : ahead - visible / 2 + 1;
}

// Tells whether the scoreboard is to be shown this frame. An open scoreboard menu is enough;
// without one, the notify time of its window group must not have faded out yet.
bool CG_UpdateScoreboard(int localClientNum)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob || CG_DvarInt("cl_paused", 0))
        return false;
    if (CG_IsPopupMenuActive(localClientNum))
        CloseErrorPopups(localClientNum);
    else if (!CG_FadeOutColor(cgameGlob->time, cgameGlob->menuNotifyTime[kObjectiveInfoNotify], kFadeMsec, kFadeMsec))
        return false;
    // A value below 1 means that no start has been worked out yet; computed starts are 1 or more,
    // so a scroll position survives later frames.
    if (cgameGlob->selectedScoreRow < 1)
        CG_ScoreboardComputeScrollStart(localClientNum);
    return true;
}

// Moves down one row and passes over headers, so the selection does not rest on a row without a
// player.
void CG_ScoreboardSelectNext(int localClientNum)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    const CgHudGlobals *hud = CG_GetHudGlobals(localClientNum);
    if (!cgameGlob || !hud)
        return;
    const int rows = CG_ScoreboardGetRowCount(localClientNum);
    int &selected = cgameGlob->selectedGamerIndex;
    ++selected;
    // One pass in array order also clears adjacent headers that are stored in rising order: from
    // row 4 with headers at 5 and 6 the selection lands on 7.
    for (const int32_t header : hud->scoreboardHeaderRows) {
        if (selected == header)
            ++selected;
    }
    selected = std::min(selected, rows);
}

void CG_ScoreboardSelectPrevious(int localClientNum)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    const CgHudGlobals *hud = CG_GetHudGlobals(localClientNum);
    if (!cgameGlob || !hud)
        return;
    int &selected = cgameGlob->selectedGamerIndex;
    --selected;
    // The party list has no header rows, so its first row is 0 and no skipping is needed.
    if (TheaterPartyList()) {
        selected = std::max(selected, 0);
        return;
    }
    const int t1 = TeamCount(cgameGlob, 1);
    const int t2 = TeamCount(cgameGlob, 2);
    const int32_t *h = hud->scoreboardHeaderRows;
    // Row 2 is normally the first that can be selected. It is 3 when just one of teams 1 and 2 has
    // players and the header entry numbered like the empty team sits in row 1.
    const int lowest = ((t1 == 0 && t2 > 0 && h[1] == 1) || (t1 > 0 && t2 == 0 && h[2] == 1)) ? 3 : 2;
    for (int k = 1; k < CG_SCOREBOARD_HEADER_ROWS; ++k) {
        if (selected != h[k])
            continue;
        --selected;
        // The last header can take a second step up when one of the two teams is empty, the same
        // case in which CG_ScoreboardGetRowCount adds two rows for spectators.
        if (k == CG_SCOREBOARD_HEADER_ROWS - 1 && ((t2 == 0 && t1 > 0 && h[1] == 1) || (t1 == 0 && t2 > 0 && h[2] == 1)))
            --selected;
    }
    selected = std::max(selected, lowest);
}

// True means that the key was used up and should go no further; the mute key decides that for
// itself.
bool CG_ScoreboardHandleKeyOffline(int localClientNum, int key)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    const CgHudGlobals *hud = CG_GetHudGlobals(localClientNum);
    if (!cgameGlob || !hud)
        return false;
    switch (key) {
    case SCOREBOARD_KEY_X:
        return MuteKey(localClientNum, cgameGlob, hud, false);
    case SCOREBOARD_KEY_DPAD_UP:
        CG_ScoreboardSelectPrevious(localClientNum);
        return true;
    case SCOREBOARD_KEY_DPAD_DOWN:
        CG_ScoreboardSelectNext(localClientNum);
        return true;
    default:
        return false;
    }
}

bool CG_ScoreboardHandleKeyOnline(int localClientNum, int key)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    const CgHudGlobals *hud = CG_GetHudGlobals(localClientNum);
    if (!cgameGlob || !hud)
        return false;
    const bool demo = Demo_IsPlaying();
    switch (key) {
    // A and Y act only during demo playback and are otherwise passed on. A opens the player card
    // in the party list, and in the score list switches the demo to the selected player.
    case SCOREBOARD_KEY_A:
        if (!demo)
            return false;
        if (TheaterPartyList())
            ShowPlayerCard(localClientNum, cgameGlob, hud);
        else
            Demo_SwitchPlayer(1, hud->selectedPlayerClientNum);
        return true;
    case SCOREBOARD_KEY_X:
        return MuteKey(localClientNum, cgameGlob, hud, true);
    case SCOREBOARD_KEY_Y:
        if (!demo)
            return false;
        Demo_ToggleScoreboardMode();
        // The two lists number their rows differently, so an index from the old one would point at
        // an unrelated row.
        cgameGlob->selectedGamerIndex = 0;
        return true;
    case SCOREBOARD_KEY_DPAD_UP:
        CG_ScoreboardSelectPrevious(localClientNum);
        return true;
    case SCOREBOARD_KEY_DPAD_DOWN:
        CG_ScoreboardSelectNext(localClientNum);
        return true;
    default:
        return false;
    }
}

bool CG_ScoreboardHandleKey(int localClientNum, int key)
{
    // Keys are left alone until the client is fully in the game.
    if (CL_GetLocalClientConnectionState(localClientNum) < CA_ACTIVE)
        return false;
    return Com_SessionMode_IsOnlineGame() ? CG_ScoreboardHandleKeyOnline(localClientNum, key)
                                          : CG_ScoreboardHandleKeyOffline(localClientNum, key);
}

void CG_ScoreboardAddCommands()
{
    Cmd_AddCommand("setFocusScoreboard", SetFocusScoreboard_f, &s_setFocusScoreboardCmd);
}
