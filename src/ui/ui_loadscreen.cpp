/*
 * Keeps the map and game type of the current load and turns them into the "ls_" dvars that the
 * load screen shows. UI_SetMapInfo fills two static buffers and a loaded flag; UI_UpdateLoadScreen
 * later reads the buffers, writes the names, film details and status, and then has the client game
 * draw. Until a map name is set, the update blanks the game type and map name and draws. The state
 * is one set, shared by the local clients, as is the progress override.
 */
#include "ui/ui_loadscreen.h"

#include "cgame_mp/cg_loadingtext.h"
#include "client/cl_scrn.h"
#include "client/client.h"
#include "client_mp/party_data.h"
#include "database/db_file_load.h"
#include "database/db_registry.h"
#include "demo/demo.h"
#include "demo/demo_lobby.h"
#include "demo/demo_menus.h"
#include "game/g_dvars.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_profilemapload.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "qcommon/files.h"
#include "ui/ui_mapnames.h"
#include "ui/ui_menu_parse.h"
#include "client_mp/party_menu_state.h"
#include "ui/ui_text.h"
#include "universal/q_shared.h"

namespace {

enum : int { MAP_INFO_SIZE = 64 };

// An empty name means that no map is remembered: the key file isn't loaded and the update skips
// the map's dvars.
char s_mapName[MAP_INFO_SIZE];
char s_gameType[MAP_INFO_SIZE];
// Worked out when the map info is set, not when it is asked for, so a later change in
// G_IsConnectingPaths shows only after the next UI_SetMapInfo.
bool s_mapLoaded;
bool s_loadingProgressOverride;

// A name that isn't registered as a dvar is skipped, not created.
void SetLoadScreenDvar(const char *name, const char *value)
{
    if (const dvar_t *dvar = Dvar_FindVar(name))
        Dvar_SetString(dvar, value);
}

// A public online game is named by its playlist, looked up for the controller behind the local
// client. Film playback takes the other path even then and names the remembered game type. The
// map's location is passed along for zombies and is null otherwise.
const char *GameTypeText(int localClientNum)
{
    if (Com_SessionMode_IsPublicOnlineGame() && !Demo_IsPlaying()) {
        const int controller = Com_LocalClient_GetControllerIndex(localClientNum);
        return Playlist_GetName(controller, Party_GetCurrentPlaylistIndex(&g_lobbyData));
    }
    const char *location = Com_SessionMode_IsZombiesGame() ? UI_GetMapLocationReference(s_mapName) : nullptr;
    return UI_GetGameTypeDisplayName(s_gameType, location);
}

void SetDemoDvars()
{
    SetLoadScreenDvar("ls_demotitle", Demo_GetFilmName());
    int start = 0, end = 0;
    Demo_GetFooterTimes(&start, &end);
    // The division drops the remainder: times 65999 apart are stored as 65.
    if (const dvar_t *duration = Dvar_FindVar("ls_demoduration"))
        Dvar_SetInt(duration, (end - start) / 1000);
    // Written empty when no clip plays, so the author of an earlier clip doesn't stay on the
    // screen.
    SetLoadScreenDvar("ls_demoauthor", Demo_IsClipPlaying() ? Demo_GetFilmAuthor() : "");
}

// Waiting for other members comes before the loading texts, and needs playback to be initialised
// in a shared session with a member still loading.
const char *DemoStatusText()
{
    if (Demo_IsPlaybackInited() && Demo_IsSharedTheaterSession() && !Demo_AllMembersFinishedLoading())
        return UI_TranslateString("EXE_SYNCHRONIZING");
    return UI_TranslateString(Demo_IsClipPlaying() ? "EXE_LOADING_CLIP" : "EXE_LOADING_FILM");
}

} // namespace

void UI_SetMapInfo(const char *mapName, const char *gameType)
{
    I_strlcpy(s_mapName, mapName ? mapName : "", sizeof(s_mapName));
    I_strlcpy(s_gameType, gameType ? gameType : "", sizeof(s_gameType));
    // Needs the new name in s_mapName, as does the key file load after it, so both follow the
    // copies.
    s_mapLoaded = s_mapName[0] && !G_IsConnectingPaths();
    UI_LoadMapKeyFile();
}

void UI_LoadMapKeyFile()
{
    // The fast files carry what the loose key file gives.
    if (!s_mapName[0] || IsFastFileLoad())
        return;
    // The longest path takes 8 characters of folder, 63 of name and 4 of extension, 76 bytes with
    // the terminator.
    char path[96];
    I_snprintf(path, sizeof(path), "%s%s.csv", "maps/mp/", s_mapName);
    // A map without a key file is usual; the list loader's fallback would end the connection
    // wherever "ui/default.menu" is missing too.
    if (FS_FileExists(path))
        UI_LoadMenuList(path, 3);
}

// The pointer is to the static buffer, so the next UI_SetMapInfo changes the text for a caller
// that kept it.
const char *UI_GetRememberedMapName()
{
    return s_mapName;
}

const char *UI_GetRememberedGameType()
{
    return s_gameType;
}

bool UI_IsMapLoaded()
{
    return s_mapLoaded;
}

const char *UI_GetConnectionStatusText(int state, int connectCount, bool texturesLoaded)
{
    switch (state) {
    case CA_CONNECTING:
        return UI_FormatWithIntArg(UI_TranslateString("EXE_AWAITINGCONNECTION"), connectCount);
    case CA_CHALLENGING:
        return UI_FormatWithIntArg(UI_TranslateString("EXE_AWAITINGCHALLENGE"), connectCount);
    case CA_CONNECTED:
        return UI_TranslateString("EXE_AWAITINGGAMESTATE");
    case CA_SENDINGSTATS:
        return UI_TranslateString("EXE_UPLOADINGSTATS");
    case CA_LOADING:
        return UI_TranslateString("EXE_AWAITINGHOST");
    case CA_PRIMED:
        return UI_TranslateString(texturesLoaded ? "EXE_AWAITINGHOST" : "EXE_AWAITINGTEXTURES");
    default:
        return "";
    }
}

void UI_UpdateLoadScreen(int localClientNum)
{
    ClientUIState connection;
    CL_GetClientState(localClientNum, &connection);
    // Blanked before the test, so that names from an earlier load don't stay when no map is
    // remembered.
    SetLoadScreenDvar("ls_gametype", "");
    SetLoadScreenDvar("ls_mapname", "");
    if (s_mapName[0]) {
        SetLoadScreenDvar("ls_gametype", GameTypeText(localClientNum));
        SetLoadScreenDvar("ls_mapname", UI_GetMapLoadScreenName(s_mapName));
        SetLoadScreenDvar("ls_maplocation", UI_TranslateString(UI_GetMapLocationReference(s_mapName)));
        if (Demo_IsPlaying())
            SetDemoDvars();
        // Until the progress is full or overridden, "ls_status" keeps the text it had.
        if (s_loadingProgressOverride || DB_GetLoadProgress() >= 1.0f)
            SetLoadScreenDvar("ls_status", Demo_IsPlaying()
                                               ? DemoStatusText()
                                               : UI_GetConnectionStatusText(connection.connState,
                                                                            connection.connectPacketCount,
                                                                            connection.areTexturesLoaded != 0));
    }
    CG_DrawLoadScreen(localClientNum);
    // The map-load profiler's figures over the whole screen, while "profile_show_loading" is on.
    Com_ProfileMapLoad_DrawOverlay(0.0f, 0.0f, 640.0f, 480.0f);
}

void UI_SetLoadingProgressOverride(bool on)
{
    s_loadingProgressOverride = on;
}

bool UI_IsLoadingProgressOverridden()
{
    return s_loadingProgressOverride;
}
