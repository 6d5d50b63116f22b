/*
 * Runs one local client's UI frame: the time is set, the open menus are painted, the toast moves
 * one step on, and the text overlays go on top. UI_Refresh fixes that order. The toast's state
 * stays in the UiContext between frames, and its next step follows from the clock and the menu
 * window's transition flags. The overlays share OverlayLine, which takes its size from one
 * setting; the two longer ones keep a running y that grows by a fixed step per line.
 */
#include "ui/ui_refresh.h"

#include <cstdio>
#include <initializer_list>

#include "client/cl_scrplace.h"
#include "client/client.h"
#include "client_mp/party_client.h"
#include "cgame_mp/cg_loadingtext.h"
#include "cgame_mp/cg_scoreboard_mp.h"
#include "client_mp/party_data.h"
#include "client_mp/party_members.h"
#include "ddl/livestats_history.h"
#include "game/g_gamerprofile.h"
#include "qcommon/com_buildinfo.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "ddl/livestats.h"
#include "ui/ui_active.h"
#include "live/live_session.h"
#include "ui/ui_draw.h"
#include "ui/ui_emblem_editor.h"
#include "ui/ui_fonts.h"
#include "ui/ui_frame.h"
#include "ui/ui_main.h"
#include "ui/ui_menu_data.h"
#include "ui/ui_menus.h"
#include "ui/ui_paint.h"
#include "win32/win_critsect.h"

namespace {

constexpr float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr float kRed[4] = {1.0f, 0.0f, 0.0f, 1.0f};
constexpr float kBlack[4] = {0.0f, 0.0f, 0.0f, 1.0f};
constexpr uint32_t kToastHideFlags = WF_CLOSESLIDE | WF_CLOSEFADE;
constexpr uint32_t kToastShowFlags = WF_OPENSLIDE | WF_OPENFADE;
constexpr int kProfileMaxPlayersSetting = 77;

// A null ui_buildSize counts as 0, and the scale is then 0, which UI_DrawBuildVersion takes as the
// sign to draw nothing. The same setting sizes the other overlays.
float OverlayScale()
{
    return ScrPlace_GetScaleFactor() * static_cast<float>(ui_buildSize ? Dvar_GetInt(ui_buildSize) : 0);
}

// One overlay line: drawn at x, or ending at x when right-aligned.
void OverlayLine(int localClientNum, UiContext *dc, const char *text, float x, float y, bool rightAligned,
                 const float *colour = kWhite)
{
    const float scale = OverlayScale();
    const Font *font = UI_GetFontForScale(scale);
    // The width is measured with the same font, scale and character limit as the draw below, or
    // the end would miss x. With x at 300 and a width of 80 the text starts at 220.
    if (rightAligned)
        x -= static_cast<float>(UI_TextWidth(localClientNum, text, UI_OVERLAY_LINE_CHARS, font, scale));
    UI_DrawText(UI_GetPlacement(dc), text, UI_OVERLAY_LINE_CHARS, font, x, y, 1, 1, scale, colour, 0,
                localClientNum);
}

// One local client past CA_LOGO is enough, whichever index it has. With none past it, the front
// end counts as showing even without a fullscreen menu.
bool IsConnectedBeyondLogo()
{
    for (int i = 0; i < MAX_LOCAL_CLIENTS; ++i) {
        const LocalClientState *client = CL_GetLocalClientState(i);
        if (client && client->connectionState > CA_LOGO)
            return true;
    }
    return false;
}

bool IsFrontEndShowing(UiContext *dc)
{
    return Menus_AnyFullscreenVisible(dc) || !IsConnectedBeyondLogo();
}

// Clearing active is what stops the toast: RefreshToast tests it first and then neither paints nor
// times the menu. The visible flag that RefreshToast set is taken back here as well.
void EndToast(MenuDef *menu, UiToastPopup &toast)
{
    Window_RemoveDynamicFlags(0, &menu->window, WF_VISIBLE);
    toast.startTime = -1;
    toast.active = 0;
}

// Takes the toast through showing, waiting for its opening to end, and closing, with at most one
// paint per call.
void RefreshToast(int localClientNum, UiContext *dc)
{
    UiToastPopup &toast = dc->toast;
    MenuDef *menu = dc->toastPopupMenu;
    if (!toast.active || !menu)
        return;
    const int now = Sys_Milliseconds();
    // With startTime 1000 and displayTime 3000 the toast holds up to 3999; at 4000 the difference
    // is 3000 and the closing steps below take over.
    if (now - toast.startTime < toast.displayTime) {
        Window_AddDynamicFlags(0, &menu->window, WF_VISIBLE);
        Menu_Paint(localClientNum, dc, menu, -1);
        return;
    }
    // An earlier frame started the hide. The flags are read again after the paint because painting
    // can finish the transition; without that check the next frame would find no hide bit and
    // start the hide again.
    if (Window_GetDynamicFlags(0, &menu->window) & kToastHideFlags) {
        Menu_Paint(localClientNum, dc, menu, -1);
        if (!(Window_GetDynamicFlags(0, &menu->window) & kToastHideFlags))
            EndToast(menu, toast);
        return;
    }
    Menu_Paint(localClientNum, dc, menu, -1);
    // The show transition ends first: one still running would cancel the hide at once.
    if (Window_GetDynamicFlags(0, &menu->window) & kToastShowFlags)
        return;
    Menu_StartCloseTransition(menu, now);
    // A toast menu without a close slide or fade would start its hide every frame and never end.
    if (!(Window_GetDynamicFlags(0, &menu->window) & kToastHideFlags))
        EndToast(menu, toast);
}

const char *TrueFalse(bool value)
{
    return value ? "true" : "false";
}

// A session's state for the overlay: 1 while it exists. No presence session is kept apart from
// the party's own, so that line reads 0.
int SessionState(const SessionData *session)
{
    // A null session reads 0 too, so callers pass a party's session without a check.
    return session && session->dyn.sessionHandle ? 1 : 0;
}

} // namespace

// UI_Refresh calls this before it paints, so the menus are drawn with the new time. The emblem
// input is handled for one local client only, not once for each that plays.
void UI_FrameUpdate(int localClientNum)
{
    UI_SetFrameTime(localClientNum, Sys_Milliseconds());
    if (localClientNum == Com_LocalClients_GetPrimaryOrFirst())
        UI_EmblemUpdateInput(localClientNum);
}

void UI_DrawBuildVersion(int localClientNum, int contextIndex)
{
    (void)contextIndex;
    if (OverlayScale() <= 0.0f)
        return;
    char text[256];
    std::snprintf(text, sizeof(text), "%s.%i [Net: %d CL:%d Playlist:%d FFOTD:%d]", Com_GetBuildName(),
                  UI_BUILD_NUMBER, UI_NETWORK_VERSION, Com_GetChangelist(), Playlist_GetVersion(),
                  LiveStorage_GetFFOTDVersion());
    float location[2] = {0.0f, 0.0f};
    if (ui_buildLocation)
        Dvar_GetVec2(ui_buildLocation, location);
    // The location is the line's right end, so a longer build name grows to the left.
    OverlayLine(localClientNum, UI_GetContext(localClientNum), text, location[0], location[1], true);
}

void UI_DrawSessionModeInfo(int localClientNum, int contextIndex)
{
    (void)contextIndex;
    const dvar_t *show = Dvar_FindByName("ui_showSessionMode");
    if (!show || !Dvar_GetBool(show))
        return;
    UiContext *dc = UI_GetContext(localClientNum);
    float location[2] = {0.0f, 0.0f};
    if (const dvar_t *where = Dvar_FindByName("ui_sessionModeLocation"))
        Dvar_GetVec2(where, location);
    const float x = location[0];
    float y = location[1];
    // Shared by the value lines: the text must be written here before value() draws it. The extra
    // byte holds the terminator, and snprintf cuts longer text to 64 characters.
    char line[UI_OVERLAY_LINE_CHARS + 1];
    // Headers start 75 left of x, while values end at x. From a location of 300, 50 the first
    // header starts at 225, 50; the five modes follow at y 60 to 100, and after the gap the next
    // header stands at 120.
    auto header = [&](const char *text) {
        OverlayLine(localClientNum, dc, text, x - static_cast<float>(UI_OVERLAY_HEADER_INDENT), y, false);
        y += static_cast<float>(UI_OVERLAY_LINE_STEP);
    };
    auto value = [&](const float *colour = kWhite) {
        OverlayLine(localClientNum, dc, line, x, y, true, colour);
        y += static_cast<float>(UI_OVERLAY_LINE_STEP);
    };
    auto gap = [&] { y += static_cast<float>(UI_OVERLAY_LINE_STEP); };

    header("SessionModes:");
    const struct {
        const char *format;
        bool on;
    } modes[] = {
        {"Online: %s", Com_SessionMode_IsMode(SESSIONMODE_ONLINE)},
        {"Private: %s", Com_SessionMode_IsMode(SESSIONMODE_PRIVATE)},
        {"Systemlink: %s", Com_SessionMode_IsMode(SESSIONMODE_SYSTEMLINK)},
        {"Offline: %s", Com_SessionMode_IsMode(SESSIONMODE_OFFLINE)},
        {"Zombies: %s", Com_SessionMode_IsMode(SESSIONMODE_ZOMBIES)},
    };
    for (const auto &mode : modes) {
        std::snprintf(line, sizeof(line), mode.format, TrueFalse(mode.on));
        value();
    }
    gap();
    header("GameMode:");
    std::snprintf(line, sizeof(line), "%s", Com_GameMode_GetModeName());
    value();
    gap();
    header("Controllers:");
    for (int i = 0; i < MAX_LOCAL_CLIENTS; ++i) {
        char state[32];
        if (Com_LocalClient_IsBeingUsed(i))
            std::snprintf(state, sizeof(state), "Active[%d]", UI_GetActiveMenu(i));
        else
            std::snprintf(state, sizeof(state), "-           ");
        std::snprintf(line, sizeof(line), "%d: %s", i, state);
        value();
    }
    gap();
    header("Parties:");
    std::snprintf(line, sizeof(line), "g_partyData: %s", Party_IsActive(&g_partyData) ? "Active" : "-       ");
    value();
    std::snprintf(line, sizeof(line), "g_lobbyData: %s", Party_IsActive(&g_lobbyData) ? "Active" : "-       ");
    value();
    gap();
    header("Max Players:");
    const int profile = GamerProfile_GetInt(kProfileMaxPlayersSetting, Com_LocalClients_GetPrimaryControllerIndex());
    std::snprintf(line, sizeof(line), "Profile: %i", profile);
    value();
    const dvar_t *maxPlayers = Dvar_FindByName("party_maxplayers");
    const int maxPlayersValue = maxPlayers ? Dvar_GetInt(maxPlayers) : 0;
    std::snprintf(line, sizeof(line), "party_maxplayers: %i", maxPlayersValue);
    // In a public online game the game lobby in use sets the expected maximum.
    const int expected = Com_SessionMode_IsPublicOnlineGame() && Party_IsActive(&g_lobbyData)
                             ? Party_GetMaxPlayers(&g_lobbyData)
                             : profile;
    // Red marks a mismatch: a profile of 12 against a party_maxplayers of 18 is red, but in a
    // public online game with an active lobby of 18 the profile is passed over and the line is
    // white.
    value(maxPlayersValue != expected ? kRed : kWhite);
    const dvar_t *maxLocal = Dvar_FindByName("party_maxlocalplayers");
    std::snprintf(line, sizeof(line), "party_maxlocalplayers: %i", maxLocal ? Dvar_GetInt(maxLocal) : 0);
    value();
    gap();
    std::snprintf(line, sizeof(line), "g_partySession: %i", SessionState(g_partyData.session));
    value();
    std::snprintf(line, sizeof(line), "g_serversession: %i", SessionState(&g_serverSession));
    value();
    std::snprintf(line, sizeof(line), "g_partyPresenceSession: %i", SessionState(nullptr));
    value();
}

void UI_DrawGameModeHistory(int localClientNum)
{
    const dvar_t *show = Dvar_FindByName("ui_showGameModeHistory");
    if (!show || !Dvar_GetBool(show))
        return;
    UiContext *dc = UI_GetContext(localClientNum);
    const int controller = Com_LocalClient_GetControllerIndex(localClientNum);
    // Until the stats are ready a single line replaces the whole table, and no count is read.
    if (!LiveStats_AreStatsReady(controller)) {
        OverlayLine(localClientNum, dc, "NO STATS", 125.0f, 0.0f, false);
        return;
    }
    // Drawn first so that the text lies on top. Each category takes 1 + 2 * (1 + 5) = 13 lines, so
    // three take 39 lines or 390 units of the height of 400; a fourth would run past it.
    UI_DrawHandlePic(UI_GetPlacement(dc), 120.0f, 0.0f, 100.0f, 400.0f, 1, 1, kBlack, g_uiAssets.whiteMaterial);
    // Every line 10 below the last: per category its name, then per kind the kind and its five
    // counts.
    const float x = 125.0f;
    float y = 0.0f;
    char line[UI_OVERLAY_LINE_CHARS + 1];
    auto draw = [&](float lineX) {
        OverlayLine(localClientNum, dc, line, lineX, y, false);
        y += static_cast<float>(UI_OVERLAY_LINE_STEP);
    };
    // Indexed in step with history.counts, so both must keep the same order. A larger
    // MATCH_HISTORY_COUNTS without a new text here would leave a null format.
    constexpr const char *kCountFormats[MATCH_HISTORY_COUNTS] = {"started: %d", "completed: %d", "quit: %d",
                                                                 "timeout: %d", "dashboard: %d"};
    for (const char *category : {"publicmatch", "leaguematch", "zombiematch"}) {
        std::snprintf(line, sizeof(line), "%s:", category);
        draw(x - static_cast<float>(UI_OVERLAY_HEADER_INDENT));
        for (const char *kind : {"hosted", "played"}) {
            MatchHistoryCounts history;
            LiveStats_GetMatchHistory(controller, category, kind, &history);
            std::snprintf(line, sizeof(line), "     %s", kind);
            draw(x);
            for (int count = 0; count < MATCH_HISTORY_COUNTS; ++count) {
                std::snprintf(line, sizeof(line), kCountFormats[count], history.counts[count]);
                draw(x);
            }
        }
    }
}

void UI_Refresh(int localClientNum)
{
    UiContext *dc = UI_GetContext(localClientNum);
    UI_FrameUpdate(localClientNum);
    // Without menus nothing in this block is painted, but the waiting line and the key catcher
    // below are still handled.
    if (dc->menuCount) {
        Menu_PaintAll(localClientNum, dc);
        RefreshToast(localClientNum, dc);
        // Only client 0 draws the overlays, so several local clients do not draw them over each
        // other.
        if (localClientNum == 0) {
            const LocalClientState *client = CL_GetLocalClientState(localClientNum);
            if (IsFrontEndShowing(dc) && client && client->connectionState == CA_DISCONNECTED)
                UI_DrawBuildVersion(localClientNum, dc->contextIndex);
            UI_DrawSessionModeInfo(localClientNum, dc->contextIndex);
            UI_DrawGameModeHistory(localClientNum);
        }
    }
    // While the server loads a new map the menus close once and the waiting line shows.
    CG_DrawWaitingForServerLoad(localClientNum);
    LocalClientState *client = CL_GetLocalClientState(localClientNum);
    // Gives the keys back once the UI has no use for them: no front end, no focused menu and no
    // popup. Only the UI bit is cleared, so other catchers keep theirs.
    if (client && !IsFrontEndShowing(dc) && !Menus_GetFocusedMenu(dc) && (client->keyCatchers & UI_KEYCATCH_UI) &&
        !CG_IsPopupMenuActive(localClientNum))
        client->keyCatchers &= ~UI_KEYCATCH_UI;
}
