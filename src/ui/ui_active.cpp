/*
 * Switches a local client between menus and the game, and runs the script commands that menu items
 * send. UI_SetActiveMenu is the centre: it stores the menu number in the client's UiContext, then
 * opens and closes menus, takes or releases the keys through keyCatchers, and sets the pause. The
 * lobby entries also decide whether the party or the lobby is awake. The closing functions work on
 * the same three things, so a menu left open without the key bit, or the bit left without a menu,
 * would leave the player stuck. Script commands mostly act at once, but console commands are
 * queued as text.
 */
#include "ui/ui_active.h"

#include <cstdio>
#include <cstring>

#include "client/cl_commands.h"
#include "client/cl_keys.h"
#include "cgame/cg_dvars.h"
#include "cgame_mp/cg_newDraw_mp.h"
#include "client/client.h"
#include "client_mp/party_client.h"
#include "demo/demo.h"
#include "demo/demo_clip.h"
#include "demo/demo_download.h"
#include "demo/demo_play.h"
#include "demo/demo_stream.h"
#include "live/live_base.h"
#include "live/live_menu_state.h"
#include "live/live_session.h"
#include "qcommon/cmd.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "sound/snd_queue.h"
#include "ui/ui_frame.h"
#include "ui/ui_item_script.h"
#include "ui/ui_main.h"
#include "ui/ui_menu_data.h"
#include "ui/ui_menus.h"
#include "universal/q_shared.h"
#include "win32/win_critsect.h"

// CallVote looks names up here by the context's playerIndex, so the index and the list must
// describe the same set of players.
UiPlayerList g_uiPlayerList;

namespace {

bool LuiEnabled()
{
    return Dvar_GetBool(lui_enabled);
}

void SetDvar(const char *name, const char *value)
{
    // A dvar that does not exist is skipped, not created, so a misspelt name fails without a
    // message.
    if (Dvar_FindByName(name))
        Dvar_SetFromStringByName(name, value);
}

void SetCatcher(int localClientNum, uint32_t bits, bool on)
{
    LocalClientState *client = CL_GetLocalClientState(localClientNum);
    if (!client)
        return;
    // Other catcher bits are left alone, because other parts of the client may hold the keys at
    // the same time.
    if (on)
        client->keyCatchers |= bits;
    else
        client->keyCatchers &= ~bits;
}

bool IsOnlineSystemLinkOrOffline()
{
    return Com_SessionMode_IsOnlineGame() || Com_SessionMode_IsMode(SESSIONMODE_SYSTEMLINK) ||
           Com_SessionMode_IsMode(SESSIONMODE_OFFLINE);
}

int ControllerOf(int localClientNum)
{
    return Com_LocalClient_GetControllerIndex(localClientNum);
}

// "main" with one of its items focused, a lobby menu above it.
void OpenMainWith(int localClientNum, UiContext *dc, const char *itemName, const char *menuName)
{
    SetCatcher(localClientNum, UI_KEYCATCH_UI, true);
    Menus_OpenByName(localClientNum, dc, "main");
    if (MenuDef *main = Menus_FindByName(dc, "main")) {
        for (int i = 0; i < main->itemCount; ++i) {
            ItemDef *item = main->items[i];
            if (item && item->window.name && !I_stricmp(item->window.name, itemName)) {
                // The old focus goes first, so that the menu does not end up with two focused
                // items. The first item with a matching name, in any case, is taken.
                Menu_ClearItemFocus(main, localClientNum, dc);
                Window_AddDynamicFlags(0, &item->window, WF_HASFOCUS);
                break;
            }
        }
    }
    Menus_OpenByName(localClientNum, dc, menuName);
    UI_CheckErrorMessage();
    Menus_CloseAllToMain(localClientNum, dc);
    SND_FadeIn();
}

void OpenQuickMessage(int localClientNum, UiContext *dc)
{
    dc->cursorX = 639.0f;
    dc->cursorY = 479.0f;
    SetCatcher(localClientNum, UI_KEYCATCH_UI, true);
    if (LocalClientState *client = CL_GetLocalClientState(localClientNum))
        client->flags |= LCF_HUD_WITH_UI;
    // Everything else is closed first, so the quick message menu stands alone over the HUD.
    Menus_CloseAll(localClientNum, dc);
    Menus_OpenByName(localClientNum, dc, "quickmessage");
}

void OpenIngame(int localClientNum, UiContext *dc)
{
    if (Com_IsLocalZombiesGame()) {
        CL_SetPaused(true);
    }
    SetCatcher(localClientNum, UI_KEYCATCH_UI, true);
    Menus_CloseAll(localClientNum, dc);
    if (Demo_IsPlaying()) {
        // The in-game menu asked for during a clip preview stops the preview instead.
        if (Demo_IsClipPreviewRunning()) {
            Demo_RequestPreviewStop();
            return;
        }
        Menus_OpenByName(localClientNum, dc, "demo_ingame");
        // The call is a toggle, so a film that is already paused must be left alone or opening the
        // menu would start it again.
        if (!Demo_IsPaused())
            Demo_TogglePause();
        return;
    }
    // The game may name its own menu. If the name is null or empty, or that menu cannot be opened,
    // "main" is used instead.
    const char *name = CG_GetInGameMenuName(localClientNum);
    if (name && name[0] && Menus_OpenByName(localClientNum, dc, name))
        return;
    Menus_OpenByName(localClientNum, dc, "main");
    Menus_CloseAllToMain(localClientNum, dc);
}

// A name typed by a player goes into a quoted console argument: quotes, separators and control
// bytes would end it and start a command of the player's choosing.
bool IsSafeVoteName(const char *name)
{
    // Read as unsigned so that bytes from 128 up, as in accented letters, are not taken for
    // negative values and refused as control bytes.
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(name); *p; ++p) {
        if (*p < 32 || *p == 127 || *p == '"' || *p == ';')
            return false;
    }
    return true;
}

// The format must hold exactly one %s, for the name, and end in a newline so that the console runs
// the line. A selection outside the list, or a name that fails the check, drops the vote without a
// message.
void CallVote(int localClientNum, UiContext *dc, const char *format)
{
    const int index = dc->playerIndex;
    if (index < 0 || index >= g_uiPlayerList.count || index >= UI_MAX_PLAYERS)
        return;
    char name[UI_PLAYER_NAME_SIZE];
    I_strlcpy(name, g_uiPlayerList.names[index], sizeof(name));
    if (!IsSafeVoteName(name))
        return;
    char text[128];
    std::snprintf(text, sizeof(text), format, name);
    Cbuf_AddText(localClientNum, text);
}

// Reads three tokens in the order dvar, value, menu, and acts once all three are there. The open
// and negate flags choose one of four script commands, which word names in the messages.
void MenuOnDvar(int localClientNum, UiContext *dc, const char **args, const char *script, bool open, bool negate)
{
    char dvarName[128];
    char testValue[256];
    char menuName[128];
    const char *word = open ? (negate ? "openMenuOnDvarNot" : "openMenuOnDvar")
                            : (negate ? "closeMenuOnDvarNot" : "closeMenuOnDvar");
    (void)script;
    if (!String_Parse(args, dvarName, sizeof(dvarName))) {
        Com_Printf(CON_CHANNEL_UI, "%s: invalid dvar name.\n", word);
        return;
    }
    if (!String_Parse(args, testValue, sizeof(testValue))) {
        Com_Printf(CON_CHANNEL_UI, "%s: invalid test value.\n", word);
        return;
    }
    if (!String_Parse(args, menuName, sizeof(menuName))) {
        Com_Printf(CON_CHANNEL_UI, "%s: invalid menu name.\n", word);
        return;
    }
    const dvar_t *dvar = Dvar_FindByName(dvarName);
    if (!dvar) {
        Com_Printf(CON_CHANNEL_UI, "%s: cannot find dvar %s\n", word, dvarName);
        return;
    }
    const bool matches = !I_stricmp(Dvar_DisplayableValue(dvar), testValue);
    // Equal flags mean the condition is not met. For closeMenuOnDvarNot negate is true, so a dvar
    // that matches the value returns here and one that differs goes on to close the menu. Case is
    // ignored in the comparison.
    if (matches == negate)
        return;
    if (open)
        Menus_OpenByName(localClientNum, dc, menuName);
    else
        Menus_CloseByName(localClientNum, dc, menuName);
}

void ClearError(int localClientNum)
{
    UI_ClearErrorDvars();
    // The keys go back to the game only if there is a connection. When disconnected the menus are
    // all the player has, so they keep the keys.
    LocalClientState *client = CL_GetLocalClientState(localClientNum);
    if (client && client->connectionState > CA_DISCONNECTED)
        SetCatcher(localClientNum, UI_KEYCATCH_UI, false);
}

void StartServer(int localClientNum)
{
    // A new map starts in first person with the first-person field of view.
    CG_SetThirdPersonNoClient(false);
    // Set before the map command is queued, so that the new map starts with the chosen game type.
    const dvar_t *gametype = Dvar_FindByName("ui_gametype");
    if (gametype)
        SetDvar("g_gametype", Dvar_GetString(gametype));
    const dvar_t *mapname = Dvar_FindByName("ui_mapname");
    char text[256];
    // Each wait holds the command buffer back for a frame, so the map command runs after the
    // current menu work is finished.
    std::snprintf(text, sizeof(text), "wait ; wait ; map %s\n", mapname ? Dvar_GetString(mapname) : "");
    Cbuf_AddText(localClientNum, text);
}

bool IsActiveInGame(int localClientNum)
{
    LocalClientState *client = CL_GetLocalClientState(localClientNum);
    return client && client->connectionState == CA_ACTIVE && !Demo_IsPlaying();
}

} // namespace

bool UI_IsCrosshairDrawn()
{
    // A dvar pointer that is still null counts as no crosshair.
    return ui_drawCrosshair && Dvar_GetBool(ui_drawCrosshair);
}

void UI_ClearOnlinePendingFlag(int localClientNum)
{
    Live_ClearPendingSessionFlag(Com_LocalClient_GetControllerIndex(localClientNum));
}

void UI_ReleaseKeysOfFirstClient()
{
    Key_ClearStates(0);
}

bool UI_CheckErrorMessage()
{
    // The error popup reads the message itself; only whether one is set is asked here.
    const dvar_t *message = Dvar_FindByName("ui_errorMessage");
    if (!message)
        return false;
    const char *text = Dvar_GetString(message);
    // A lone semicolon counts as no message, just like an empty string.
    return text[0] && std::strcmp(text, ";") != 0;
}

// Makes either the party or the lobby the active session and applies its game mode and player
// limits. No menu is opened here in spite of the key bit being taken. The maxPlayersDvar may be
// null, as it is for the plain game lobby.
void UI_OpenLobbyMenu(int localClientNum, bool party, int gameMode, const char *maxPlayersDvar,
                      const char *maxLocalPlayersDvar, bool resetDemo)
{
    SetCatcher(localClientNum, UI_KEYCATCH_UI, true);
    SND_FadeIn();
    if (resetDemo) {
        Demo_ClearPartyDemo();
        SetDvar("ui_demoname", "");
    }
    if (IsOnlineSystemLinkOrOffline()) {
        const int controller = ControllerOf(localClientNum);
        if (!party) {
            // One session is put to sleep before the other is woken, so the two are not awake
            // together.
            Party_Sleep(&g_partyData);
            Party_Awake(&g_lobbyData, controller);
        } else {
            Party_Sleep(&g_lobbyData);
            // Sleeping is not enough for a lobby that is still active: it is stopped before the
            // party takes over.
            if (Party_IsActive(&g_lobbyData))
                Party_StopParty(&g_lobbyData, false);
            Party_Awake(&g_partyData, controller);
        }
    }
    Live_SetPartyGameMode(party ? &g_partyData : &g_lobbyData, gameMode, maxPlayersDvar, maxLocalPlayersDvar);
    UI_CheckErrorMessage();
}

// Returns 1 when the number was handled and 0 when it was not. The number is stored before the
// menu count is checked, so UI_GetActiveMenu reports it even if no menus are loaded or the switch
// does not know it. The script popup is turned away before that and leaves the old number in
// place.
int UI_SetActiveMenu(int localClientNum, int menu)
{
    UiContext *dc = UI_GetContext(localClientNum);
    // Script popups open through their own path; the number is never set from here.
    if (menu == UIMENU_SCRIPT_POPUP) {
        Com_PrintError(CON_CHANNEL_UI, "UI_SetActiveMenu: the script popup has no active menu\n");
        return 0;
    }
    dc->activeMenu = static_cast<uint32_t>(menu);
    if (!dc->menuCount)
        return 0;
    switch (menu) {
    // Undoes what the other cases set up: keys, pause and open menus are all given back.
    case UIMENU_NONE:
        SetCatcher(localClientNum, UI_KEYCATCH_UI, false);
        CL_SetPaused(false);
        Menus_CloseAll(localClientNum, dc);
        return 1;
    case UIMENU_MAIN:
        UI_CheckErrorMessage();
        Menus_CloseAllToMain(localClientNum, dc);
        SND_FadeIn();
        return 1;
    case UIMENU_INGAME:
        OpenIngame(localClientNum, dc);
        return 1;
    case UIMENU_PREGAME_LOADERROR:
        // Keys held when loading failed are forgotten, so that they do not act on the error menu.
        Key_ClearStates(localClientNum);
        SetCatcher(localClientNum, UI_KEYCATCH_UI, true);
        Menus_CloseAll(localClientNum, dc);
        Menus_OpenByName(localClientNum, dc, "pregame_loaderror_mp");
        return 1;
    case UIMENU_WM_QUICKMESSAGE:
        // Tested before anything is closed, so a missing menu leaves the screen as it was, though
        // the active number has changed.
        if (!Menus_FindByName(dc, "quickmessage"))
            return 0;
        OpenQuickMessage(localClientNum, dc);
        return 1;
    case UIMENU_SCOREBOARD:
        SetCatcher(localClientNum, UI_KEYCATCH_UI, true);
        Menus_CloseAll(localClientNum, dc);
        UI_CheckErrorMessage();
        return 1;
    // No CloseAll here: these two open on top of whatever is already showing.
    case UIMENU_PLAYERCARD:
    case UIMENU_UNMUTE_ERROR:
        SetCatcher(localClientNum, UI_KEYCATCH_UI, true);
        Menus_OpenByName(localClientNum, dc, menu == UIMENU_PLAYERCARD ? "menu_playercard" : "unmute_error_popup_live");
        UI_CheckErrorMessage();
        return 1;
    case UIMENU_SPLITSCREEN:
        OpenMainWith(localClientNum, dc, "splitscreen", "menu_gamesetup_splitscreen");
        return 1;
    case UIMENU_SYSTEMLINK:
        OpenMainWith(localClientNum, dc, "system_link", "menu_systemlink_lobby");
        return 1;
    case UIMENU_PARTY:
        UI_OpenLobbyMenu(localClientNum, true, 0, "party_maxplayers_partylobby", "party_maxlocalplayers_playermatch", true);
        return 1;
    case UIMENU_PARTY_WAGER:
        UI_OpenLobbyMenu(localClientNum, true, 3, "party_maxplayers_wagerpartylobby", "party_maxlocalplayers_wagermatch",
                         true);
        return 1;
    case UIMENU_GAMELOBBY:
        UI_OpenLobbyMenu(localClientNum, false, 0, nullptr, "party_maxlocalplayers_playermatch", true);
        return 1;
    case UIMENU_GAMELOBBY_WAGER:
        UI_OpenLobbyMenu(localClientNum, false, 3, "party_maxplayers_wagermatch", "party_maxlocalplayers_wagermatch",
                         true);
        return 1;
    case UIMENU_PRIVATELOBBY:
        UI_OpenLobbyMenu(localClientNum, false, 1, "party_maxplayers_privatematch",
                         "party_maxlocalplayers_privatematch", true);
        // A film still uploading to the file share shows its progress over the lobby.
        if (Demo_IsStreamActive())
            Menus_OpenByName(localClientNum, dc, "privatelobby_demoupload");
        return 1;
    // Follows the lobby path of UI_OpenLobbyMenu but does not clear the party's film or
    // ui_demoname, so a chosen film stays chosen.
    case UIMENU_THEATER:
        SetCatcher(localClientNum, UI_KEYCATCH_UI, true);
        SND_FadeIn();
        if (IsOnlineSystemLinkOrOffline()) {
            Party_Sleep(&g_partyData);
            Party_Awake(&g_lobbyData, ControllerOf(localClientNum));
        }
        Live_SetPartyGameMode(&g_lobbyData, GAMEMODE_THEATER, "party_maxplayers_theater", "party_maxlocalplayers_theater");
        UI_CheckErrorMessage();
        return 1;
    case UIMENU_MIGRATION:
        SetCatcher(localClientNum, UI_KEYCATCH_UI, true);
        Menus_CloseAll(localClientNum, dc);
        Menus_OpenByName(localClientNum, dc, "migration");
        return 1;
    default:
        return 0;
    }
}

int UI_GetActiveMenu(int localClientNum)
{
    return static_cast<int>(UI_GetContext(localClientNum)->activeMenu);
}

bool UI_IsActiveMenuIngame(int localClientNum)
{
    // True for the scoreboard alone; UIMENU_INGAME gives false.
    return UI_GetActiveMenu(localClientNum) == UIMENU_SCOREBOARD;
}

// Returns 0 when the client is not in a live game, which includes film playback, or when a
// fullscreen menu is up. Past that it returns 1, even for a null or unknown name, which does
// nothing.
int UI_SetActiveMenuByName(int localClientNum, const char *name)
{
    UiContext *dc = UI_GetContext(localClientNum);
    if (!IsActiveInGame(localClientNum) || Menus_AnyFullscreenVisible(dc))
        return 0;
    if (!name || I_stricmp(name, "UIMENU_WM_QUICKMESSAGE"))
        return 1;
    dc->activeMenu = UIMENU_WM_QUICKMESSAGE;
    if (dc->menuCount && Menus_FindByName(dc, "quickmessage"))
        OpenQuickMessage(localClientNum, dc);
    return 1;
}

void UI_SetMenuPause(int localClientNum, bool on)
{
    SetCatcher(localClientNum, UI_KEYCATCH_UI | UI_KEYCATCH_UI_EXTRA, on);
    // Without this a key held in the menu could still count as down once the game has the keys
    // again.
    if (!on)
        Key_ClearStates(localClientNum);
    SetDvar("cl_paused", on ? "1" : "0");
}

void UI_DismissMenus(int localClientNum)
{
    UiContext *dc = UI_GetContext(localClientNum);
    // A fullscreen menu keeps the menus open. The keys are then released only if no menu has the
    // focus, so a menu that stayed does not lose its input.
    if (!Menus_AnyFullscreenVisible(dc))
        Menus_CloseAll(localClientNum, dc);
    if (!Menus_GetFocusedMenu(dc))
        SetCatcher(localClientNum, UI_KEYCATCH_UI, false);
}

void UI_CloseScriptPopup(int localClientNum, uint8_t flag)
{
    UiContext *dc = UI_GetContext(localClientNum);
    if (dc->activeMenu != UIMENU_SCRIPT_POPUP)
        return;
    // The flag holds the caller's value just while the menus close, so code run by the closing can
    // read it through UI_GetScriptPopupFlag. Afterwards it goes back to 1.
    dc->scriptPopupFlag = flag;
    UI_DismissMenus(localClientNum);
    dc->scriptPopupFlag = 1;
}

uint8_t UI_GetScriptPopupFlag(int localClientNum)
{
    return UI_GetContext(localClientNum)->scriptPopupFlag;
}

void UI_LeaveMenus(int localClientNum)
{
    UiContext *dc = UI_GetContext(localClientNum);
    // With LUI on, a fullscreen menu does not prevent the dismissal. UI_SetActiveMenu returns
    // early when no menus are loaded, so in that case the dismissal is what can release the keys.
    if ((LuiEnabled() || !Menus_AnyFullscreenVisible(dc)) && dc->activeMenu == UIMENU_INGAME)
        UI_DismissMenus(localClientNum);
    UI_SetActiveMenu(localClientNum, UIMENU_NONE);
}

void UI_CloseAllMenus(int localClientNum)
{
    Menus_CloseAll(localClientNum, UI_GetContext(localClientNum));
    // Resets the active number as well, along with keys and pause, which UI_CloseMenu does not do.
    UI_SetActiveMenu(localClientNum, UIMENU_NONE);
}

void UI_OpenMenu(int localClientNum, const char *menuName)
{
    Menus_OpenByName(localClientNum, UI_GetContext(localClientNum), menuName);
}

void UI_OpenPopupWithText(int localClientNum, const char *menuName, const char *titleReference,
                          const char *textReference, int value)
{
    // No menu here reads a popup's title, text or value: the popup opens with its own.
    (void)titleReference;
    (void)textReference;
    (void)value;
    UI_OpenMenu(localClientNum, menuName);
}

void UI_CloseMenu(int localClientNum, const char *menuName)
{
    Menus_CloseByName(localClientNum, UI_GetContext(localClientNum), menuName);
}

void UI_CloseMenuAndAbove(int localClientNum, const char *menuName)
{
    Menus_CloseDownTo(localClientNum, UI_GetContext(localClientNum), menuName);
}

void UI_ShowToast(int localClientNum, const char *description, const char *icon, const char *title, int displayTime)
{
    UiContext *dc = UI_GetContext(localClientNum);
    MenuDef *menu = dc->toastPopupMenu;
    if (!menu)
        return;
    // There is one toast per context, so a new one replaces the one on screen. The strings are
    // copied and cut to fit, so the caller need not keep them, and a null becomes an empty string.
    UiToastPopup &toast = dc->toast;
    I_strlcpy(toast.icon, icon ? icon : "", sizeof(toast.icon));
    I_strlcpy(toast.title, title ? title : "", sizeof(toast.title));
    I_strlcpy(toast.description, description ? description : "", sizeof(toast.description));
    toast.displayTime = displayTime > 0 ? displayTime : 0;
    const int now = Sys_Milliseconds();
    toast.startTime = now;
    toast.active = 1;
    Menu_StartOpenTransition(menu, now);
    // A toast that was on its way out still carries these flags; left in place they would close
    // the new one.
    Window_RemoveDynamicFlags(0, &menu->window, WF_CLOSESLIDE | WF_CLOSEFADE);
}

// Tells whether this client may use the menu, by the menu's control number. Where one player owns
// the menu, another player's input should be turned away.
bool UI_MenuAllowsClient(int localClientNum, UiContext *dc, MenuDef *menu)
{
    switch (menu->control) {
    case 0:
    case 1:
        return true;
    case 2:
        return Com_LocalClient_IsBeingUsed(localClientNum);
    case 3: {
        // A menu that no local client opened belongs to none: nobody's keys reach it.
        const int owner = Menus_GetOpener(dc, menu);
        // The first test matters when localClientNum is itself the invalid value, which would
        // otherwise match a menu without an owner.
        return owner != INVALID_LOCAL_CLIENT && owner == localClientNum;
    }
    case 4:
        return Live_IsSignedIn(ControllerOf(localClientNum));
    case 5:
        return Com_LocalClient_IsPrimary(localClientNum);
    case 6: {
        // Until the intro has been played each client may use the menu; after that it belongs to
        // the primary one.
        const dvar_t *introPlayed = Dvar_FindByName("com_introPlayed");
        return !Dvar_GetBool(introPlayed) || Com_LocalClient_IsPrimary(localClientNum);
    }
    default:
        // An unknown number lets the client through with a warning, so a mistake in the menu data
        // does not lock the player out.
        Com_PrintWarning(CON_CHANNEL_UI, "Unhandled control type %d in menu '%s'\n", menu->control,
                         menu->window.name ? menu->window.name : "");
        return true;
    }
}

void UI_ReleaseMenuKeys(int localClientNum)
{
    if (!Com_LocalClient_IsBeingUsed(localClientNum))
        return;
    LocalClientState *client = CL_GetLocalClientState(localClientNum);
    if (!client || !(client->keyCatchers & UI_KEYCATCH_UI))
        return;
    // With LUI on the key bit stays set, since LUI still needs it. Key states and pause are
    // handled either way.
    if (!LuiEnabled())
        client->keyCatchers &= ~UI_KEYCATCH_UI;
    // The scoreboard is shown while its key is held, so held keys are kept for it.
    if (UI_GetActiveMenu(localClientNum) != UIMENU_SCOREBOARD)
        Key_ClearStates(localClientNum);
    CL_SetPaused(false);
}

// The first token picks the command, ignoring case, and args then stands at the tokens after it,
// which MenuOnDvar goes on to read. An empty script does nothing.
void UI_RunMenuScript(int localClientNum, UiContext *dc, ItemDef *, const char **args, const char *script,
                      const char *)
{
    char name[UI_SCRIPT_TOKEN_SIZE];
    if (!String_Parse(args, name, sizeof(name)))
        return;
    if (!I_stricmp(name, "Quit")) {
        // Run at once instead of queued, unlike the other console commands here.
        Cmd_ExecuteLineNoItem(localClientNum, ControllerOf(localClientNum), "quit");
    } else if (!I_stricmp(name, "Controls")) {
        CL_SetPaused(true);
        SetCatcher(localClientNum, UI_KEYCATCH_UI, true);
        Menus_CloseAll(localClientNum, dc);
        Menus_OpenByName(localClientNum, dc, "setup_menu2");
    } else if (!I_stricmp(name, "Leave")) {
        // The disconnect is only queued, so the main menu is already up and holding the keys when
        // it runs.
        Cbuf_AddText(localClientNum, "disconnect\n");
        SetCatcher(localClientNum, UI_KEYCATCH_UI, true);
        Menus_CloseAll(localClientNum, dc);
        Menus_OpenByName(localClientNum, dc, "main");
    } else if (!I_stricmp(name, "closeingame")) {
        SetCatcher(localClientNum, UI_KEYCATCH_UI, false);
        Key_ClearStates(localClientNum);
        CL_SetPaused(false);
        Menus_CloseAll(localClientNum, dc);
    } else if (!I_stricmp(name, "voteKick")) {
        CallVote(localClientNum, dc, "callvote kick \"%s\"\n");
    } else if (!I_stricmp(name, "voteTempBan")) {
        CallVote(localClientNum, dc, "callvote tempBanUser \"%s\"\n");
    } else if (!I_stricmp(name, "startSingleplayer") || !I_stricmp(name, "startMultiplayer") ||
               !I_stricmp(name, "startZombies")) {
        // The extra byte is for the newline: name already includes room for its terminator, so the
        // longest token still fits whole.
        char text[UI_SCRIPT_TOKEN_SIZE + 1];
        std::snprintf(text, sizeof(text), "%s\n", name);
        Cbuf_AddText(localClientNum, text);
    } else if (!I_stricmp(name, "getLanguage")) {
        // Copies the game's language into the menu's choice; updateLanguage below copies the other
        // way. Both check the language after the copy, so the check sees the new value.
        if (const dvar_t *loc = Dvar_FindByName("loc_language"))
            SetDvar("ui_language", Dvar_DisplayableValue(loc));
        UI_VerifyLanguage();
    } else if (!I_stricmp(name, "verifyLanguage")) {
        UI_VerifyLanguage();
    } else if (!I_stricmp(name, "updateLanguage")) {
        if (const dvar_t *ui = Dvar_FindByName("ui_language"))
            SetDvar("loc_language", Dvar_DisplayableValue(ui));
        UI_VerifyLanguage();
        // Queued after the new language is set and checked, so the restart comes up with it.
        Cbuf_AddText(localClientNum, "vid_restart\n");
    } else if (!I_stricmp(name, "openMenuOnDvar")) {
        MenuOnDvar(localClientNum, dc, args, script, true, false);
    } else if (!I_stricmp(name, "openMenuOnDvarNot")) {
        MenuOnDvar(localClientNum, dc, args, script, true, true);
    } else if (!I_stricmp(name, "closeMenuOnDvar")) {
        MenuOnDvar(localClientNum, dc, args, script, false, false);
    } else if (!I_stricmp(name, "closeMenuOnDvarNot")) {
        MenuOnDvar(localClientNum, dc, args, script, false, true);
    } else if (!I_stricmp(name, "clearLoadErrorsSummary")) {
        Menus_CloseAll(localClientNum, dc);
    } else if (!I_stricmp(name, "StartServer")) {
        StartServer(localClientNum);
    } else if (!I_stricmp(name, "clearError")) {
        ClearError(localClientNum);
    } else {
        Com_Printf(CON_CHANNEL_UI, "unknown UI script %s in block:\n%s\n", name, script ? script : "");
    }
}
