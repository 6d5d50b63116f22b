/*
 * Starts and stops the menu UI, registers its dvars and materials, loads menus, and passes time
 * and mouse position to the context the menus work from. UI_Init builds the state step by step and
 * UI_Shutdown empties it again, so that a later start can fill it anew. In between,
 * UI_SetFrameTime and UI_MouseEvent write to the UiContext, UI_MouseMoved hands the stored cursor
 * to the menus, and UI_UpdateCursorVisibility boils it down to one flag that
 * UI_IsMenuCursorVisible reports. In-game menus are added at most once per local client until
 * their flag is reset.
 */
#include "ui/ui_main.h"
#include "client/cl_cgame.h"
#include "client/cl_scrn.h"
#include "client/cl_scrplace.h"
#include "ui/ui_menu_data.h"

#include <cfloat>
#include <climits>
#include <cstdio>
#include <cstring>

#include "client/client.h"
#include "database/db_assettypes.h"
#include "database/db_registry.h"
#include "gfx_d3d/r_material.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "qcommon/files.h"
#include "stringed/stringed_hooks.h"
#include "ui/ui_active.h"
#include "ui/ui_draw.h"
#include "ui/ui_feeders.h"
#include "ui/ui_fonts.h"
#include "ui/ui_gameinfo.h"
#include "ui/ui_input.h"
#include "ui/ui_item_script.h"
#include "ui/ui_keyboard.h"
#include "ui/ui_loadscreen.h"
#include "ui/ui_localvars.h"
#include "ui/ui_menu_parse.h"
#include "ui/ui_text.h"
#include "ui/ui_vrntv.h"
#include "universal/memtrack.h"

namespace {

// Chooses the registering call in RegisterRow, and with it the row fields that count: bools,
// strings and colors ignore the limits, and strings take their default from the text instead of
// the values.
enum UiDvarType : char {
    UD_BOOL,
    UD_INT,
    UD_FLOAT,
    UD_STRING,
    UD_VEC2,
    UD_VEC4,
    UD_COLOR,
};

// One dvar of the tables below. The limits are doubles because a float can't hold INT_MAX exactly,
// while a double returns it unchanged when RegisterRow casts it to int.
struct UiDvarRow {
    const char *name;
    UiDvarType type;
    // Components a row leaves out are zero. Bool and int defaults are kept here as floats too,
    // which is exact for whole numbers up to 16777216; a larger int default could be rounded.
    float value[4];
    double min;
    double max;
    uint32_t flags;
    // The default of a string row; the other rows hold null here, and RegisterRow doesn't read it
    // for them.
    const char *text;
    const char *description;
};

// The widest limits for int and float rows. FMAX comes from a float, so casting it back gives
// FLT_MAX exactly and not infinity.
constexpr double IMAX = INT_MAX;
constexpr double IMIN = INT_MIN;
constexpr double FMAX = FLT_MAX;

// Registered in this order by the start-up.
const UiDvarRow s_uiDvars[] = {
    {"ui_animSpeedScale", UD_FLOAT, {1}, 0.001, FMAX, DVAR_CHEAT, nullptr, "Scales the UI animation speed."},
    {"ui_customModeName", UD_STRING, {}, 0, 0, 0, "", "Custom game mode name"},
    {"ui_customModeEditName", UD_STRING, {}, 0, 0, 0, "", "Name to give the currently edited custom game mode when editing is complete"},
    {"ui_customModeDesc", UD_STRING, {}, 0, 0, 0, "", "Description for the custom game mode."},
    {"ui_customModeEditDesc", UD_STRING, {}, 0, 0, 0, "", "Description for the custom game mode while editing."},
    {"ui_playlistPopulationRefreshTime", UD_INT, {1200}, 0, IMAX, DVAR_CONFIG, nullptr, "The number of seconds before the playlist population heatmap is refreshed."},
    {"ui_netSource", UD_INT, {0}, 0, 2, DVAR_ARCHIVE, nullptr, "The network source where:\n  0:Local\n  1:Internet\n  2:Favourites"},
    {"ui_lastServerRefresh_0", UD_STRING, {}, 0, 0, 0, "", ""},
    {"ui_lastServerRefresh_1", UD_STRING, {}, 0, 0, 0, "", ""},
    {"ui_lastServerRefresh_2", UD_STRING, {}, 0, 0, 0, "", ""},
    {"ui_lastServerRefresh_3", UD_STRING, {}, 0, 0, 0, "", ""},
    {"ui_lastServerRefresh_4", UD_STRING, {}, 0, 0, 0, "", ""},
    {"ui_smallFont", UD_FLOAT, {0.563f}, 0, 1, DVAR_ARCHIVE, nullptr, "Small font scale"},
    {"ui_bigFont", UD_FLOAT, {0.688f}, 0, 1, DVAR_ARCHIVE, nullptr, "Big font scale"},
    {"ui_language", UD_INT, {0}, 0, 16, 0, nullptr, ""},
    {"ui_languagechanged", UD_BOOL, {0}, 0, 0, 0, nullptr, ""},
    {"ui_currentMap", UD_INT, {0}, 0, IMAX, 0, nullptr, "Current map index"},
    {"ui_preview", UD_STRING, {}, 0, 0, 0, "", ""},
    {"ui_preview_map", UD_STRING, {}, 0, 0, 0, "", ""},
    {"ui_mapPackChanged", UD_BOOL, {0}, 0, 0, 0, nullptr, ""},
    {"ui_load_index", UD_STRING, {}, 0, 0, 0, "", ""},
    {"ui_prevTextEntryBox", UD_INT, {-1}, -1, IMAX, 0, nullptr, "Index of the previous text entry box."},
    {"ui_ignoreMousePos", UD_BOOL, {0}, 0, 0, 0, nullptr, "Whether there are multiple text entries in the menu."},
    {"ui_favoriteAddress", UD_STRING, {}, 0, 0, 0, "", ""},
    {"ui_favoriteName", UD_STRING, {}, 0, 0, 0, "", ""},
    {"ui_gametype_text", UD_STRING, {}, 0, 0, 0, "", ""},
    {"ui_demoname", UD_STRING, {}, 0, 0, 0, "", "Current selected demo name"},
    {"ui_serverStatusTimeOut", UD_INT, {7000}, 0, IMAX, 0, nullptr, "Time in milliseconds before a server status request times out"},
    {"ui_showSessionMode", UD_BOOL, {0}, 0, 0, 0, nullptr, "Show onscreen list of current session and game mode state"},
    {"ui_sessionModeLocation", UD_VEC2, {550, 100}, -10000, 10000, 0, nullptr, "Where to draw session and game mode info"},
    {"ui_showGameModeHistory", UD_BOOL, {0}, 0, 0, 0, nullptr, "Show onscreen match history and probation information"},
    {"ui_menuLvlNotify", UD_BOOL, {0}, 0, 0, DVAR_CHEAT, nullptr, "If set, send code notification to script; default off"},
    {"selectedFriendName", UD_STRING, {}, 0, 0, 0, "", "The name of the currently selected friend."},
    {"selectedFriendIndex", UD_INT, {0}, IMIN, IMAX, DVAR_READONLY, nullptr, "Currently selected friend index."},
    {"selectedGroupIndex", UD_INT, {0}, IMIN, IMAX, DVAR_READONLY, nullptr, "Currently selected group index"},
    {"selectedPlayerXuid", UD_STRING, {}, 0, 0, 0, "", "Currently selected player xuid."},
    {"selectedMenuItemIndex", UD_INT, {0}, IMIN, IMAX, 0, nullptr, "Current selected event index."},
    {"highlightedPlayerName", UD_STRING, {}, 0, 0, 0, "", "Currently highlighted player name."},
    {"splitscreen_lobbyPlayerCount", UD_STRING, {}, 0, 0, 0, "", "Splitscreen lobby player count string."},
    {"splitscreen_partyPlayerCount", UD_STRING, {}, 0, 0, 0, "", "Splitscreen lobby party player count string."},
    {"tickerHeaderWidth", UD_INT, {0}, IMIN, IMAX, 0, nullptr, "The width of the ticker header text used to align the the ticker message."},
    {"ui_showDLCMaps", UD_BOOL, {0}, 0, 0, 0, nullptr, "Whether to display the DLC maps."},
    {"ui_showQuillanMagic", UD_BOOL, {0}, 0, 0, 0, nullptr, "Whether to display the VRN Zuvan button in the MP main menu."},
    {"ui_scrollTextYOffset", UD_FLOAT, {0}, 0, FMAX, 0, nullptr, "The y offset of the text scrolled using the UI_SCROLLING_LONG_MESSAGE ownerdraw."},
    {"ui_scrollTextScrollRate", UD_FLOAT, {0.1f}, 0, FMAX, 0, nullptr, "The rate at which UI_SCROLLING_LONG_MESSAGE ownerdraw scrolls the text."},
    {"ui_scrollTextYOffsetResetDelay", UD_FLOAT, {20}, 0, FMAX, 0, nullptr, "The delay after the UI_SCROLLING_LONG_MESSAGE ownerdraw finishes scrolling the text"},
    {"ui_scrollTextDelay", UD_FLOAT, {40}, 0, FMAX, 0, nullptr, "The delay before the UI_SCROLLING_LONG_MESSAGE ownerdraw begins scrolling the text."},
    {"ui_scrollMOTDYOffset", UD_FLOAT, {0}, 0, FMAX, 0, nullptr, "The y offset of the text scrolled using the UI_SCROLLING_MOTD_MESSAGE ownerdraw."},
    {"ui_MOTDScrollRate", UD_FLOAT, {0.1f}, 0, FMAX, 0, nullptr, "The rate at which UI_SCROLLING_MOTD_MESSAGE ownerdraw scrolls the text."},
    {"ui_scrollMOTDDelay", UD_FLOAT, {30}, 0, FMAX, 0, nullptr, "The delay before the UI_SCROLLING_MOTD_MESSAGE ownerdraw begins scrolling the text."},
    {"ui_scrollMOTDYOffsetResetDelay", UD_FLOAT, {15}, 0, FMAX, 0, nullptr, "The delay after the UI_SCROLLING_MOTD_MESSAGE ownerdraw finishes scrolling the text"},
    {"ui_partyFull", UD_BOOL, {0}, 0, 0, 0, nullptr, "True if the current party is full."},
    {"ui_borderLowLightScale", UD_FLOAT, {0.6f}, 0, 1, 0, nullptr, "Scales the border color for the lowlight color on certain UI borders"},
    {"ui_ethernetLinkActive", UD_BOOL, {1}, 0, 0, 0, nullptr, "true if a network connection is available(and active)"},
    {"ui_lobbypopup", UD_STRING, {}, 0, 0, 0, "none", ""},
    {"ui_listboxIndex", UD_INT, {0}, IMIN, IMAX, 0, nullptr, "Current position in a listbox. Used to position associated drop down menu."},
    {"ls_status", UD_STRING, {}, 0, 0, 0, "", ""},
    {"ui_favorite_message", UD_STRING, {}, 0, 0, 0, "", ""},
    {"ui_keyboardtitle", UD_STRING, {}, 0, 0, 0, "", ""},
    {"ui_keyboard_dvar_edit", UD_STRING, {}, 0, 0, 0, "", ""},
    {"ls_demoauthor", UD_STRING, {}, 0, 0, 0, "", ""},
    {"scr_hardcore", UD_INT, {0}, 0, IMAX, 0, nullptr, ""},
    {"ui_splitscreen", UD_INT, {0}, 0, IMAX, 0, nullptr, ""},
    {"ui_choice_noaction", UD_INT, {0}, 0, IMAX, 0, nullptr, ""},
    {"ui_hud_showobjicons", UD_INT, {0}, 0, IMAX, 0, nullptr, ""},
    {"ui_hud_obituaries", UD_INT, {0}, 0, IMAX, 0, nullptr, ""},
    {"g_FactionName_Axis", UD_STRING, {}, 0, 0, 0, "", ""},
    {"g_FactionName_Allies", UD_STRING, {}, 0, 0, 0, "", ""},
    {"ui_keyboard_dvar_new", UD_STRING, {}, 0, 0, 0, "", ""},
    {"tu7_ui_multiteam_compass_fix", UD_BOOL, {1}, 0, 0, DVAR_CONFIG, nullptr, "Allow multiteam to use BIT_RADAR_CLIENT so that it can be set on a per client basis. "},
    {"ui_display_aar", UD_BOOL, {0}, 0, 0, 0, nullptr, "true if returning from a level and need to display aar"},
    {"ui_specops", UD_BOOL, {0}, 0, 0, DVAR_EXTERNAL, nullptr, "whether or not to use special specops only hud elements"},
    {"ui_hideminimap", UD_BOOL, {0}, 0, 0, DVAR_EXTERNAL, nullptr, "map toggle"},
    {"ui_readingSaveDevice", UD_BOOL, {0}, 0, 0, DVAR_READONLY, nullptr, "Whether or not the reading save device menu is open."},
    {"ui_fxFontColor", UD_COLOR, {1, 1, 1, 1}, 0, 0, 0, nullptr, "Color of font face"},
    {"ui_fxFontGlowColor", UD_COLOR, {0.55f, 0.65f, 0.83f, 1}, 0, 0, 0, nullptr, "Color of the font glow"},
    {"ui_fxFontShadowColor", UD_COLOR, {0, 0, 0, 1}, 0, 0, 0, nullptr, "Color of the shadow"},
    {"ui_fxFontOutlineColor", UD_COLOR, {0.66f, 0.78f, 1, 1}, 0, 0, 0, nullptr, "Color of the outline"},
    {"ui_drawOldUI", UD_BOOL, {1}, 0, 0, 0, nullptr, "Draw the old UI"},
    {"ui_loadscreenTimeout", UD_INT, {8000}, 0, IMAX, 0, nullptr, "Times out the loading screen stall if we cant load the texture because the content is missing."},
};

// Registered after s_uiDvars. "ui_favoriteAddress" and "ui_favoriteName" stand in both tables with
// equal defaults, flags and descriptions, so a change to one row has to be made in the other too.
// The load screen's "ls_" dvars are also spread over the two tables; its code sets just those that
// it finds registered.
const UiDvarRow s_uiMultiplayerDvars[] = {
    {"ui_hud_hardcore", UD_BOOL, {0}, 0, 0, DVAR_CHEAT, nullptr, "Whether the HUD should be suppressed for hardcore mode"},
    {"ui_allow_classchange", UD_BOOL, {0}, 0, 0, DVAR_CHEAT, nullptr, "Whether the UI should allow changing class"},
    {"ui_hud_visible", UD_BOOL, {1}, 0, 0, DVAR_CHEAT, nullptr, "Whether the 2D HUD should be displayed or not."},
    {"ui_party_download_bar_height", UD_INT, {14}, 0, IMAX, 0, nullptr, "Height of each download progress bar."},
    {"ui_party_download_bar_color", UD_VEC4, {0.7f, 0.7f, 0.7f, 0.2f}, 0, 1, 0, nullptr, "Color of the party download progress bar."},
    {"ls_gametype", UD_STRING, {}, 0, 0, 0, "", ""},
    {"ls_mapname", UD_STRING, {}, 0, 0, 0, "", ""},
    {"ls_maplocation", UD_STRING, {}, 0, 0, 0, "", ""},
    {"ls_demotitle", UD_STRING, {}, 0, 0, 0, "", ""},
    {"ls_demoduration", UD_INT, {0}, 0, IMAX, 0, nullptr, ""},
    {"ui_favoriteAddress", UD_STRING, {}, 0, 0, 0, "", ""},
    {"ui_favoriteName", UD_STRING, {}, 0, 0, 0, "", ""},
    {"ui_busyBlockIngameMenu", UD_INT, {0}, 0, 1, DVAR_EXTERNAL, nullptr, "1 if ingame menu should be blocked for pending action"},
    {"ui_heatMapColor", UD_COLOR, {1, 0, 0, 1}, 0, 0, DVAR_CONFIG, nullptr, "Heat Map Blob Color"},
    {"ui_heatMapColorForPlayer", UD_COLOR, {1, 1, 0, 1}, 0, 0, DVAR_CONFIG, nullptr, "Heat Map Blob Color for player deaths only"},
};

// The null ends the list, so a new group goes before it. The default index 0 means "zclassic", so
// that entry has to stay first for the default to hold.
const char *s_zombieModeGroups[] = {"zclassic", "zsurvival", "zencounter", nullptr};

// Turns one row into the registering call of its type. A new UiDvarType needs a case here, because
// a type without one registers nothing.
void RegisterRow(const UiDvarRow &row)
{
    const float *v = row.value;
    // For the float and vector rows. The int case casts from the doubles instead: as a float
    // INT_MAX becomes 2147483648, which no int holds.
    const float min = static_cast<float>(row.min);
    const float max = static_cast<float>(row.max);
    switch (row.type) {
    case UD_BOOL:
        Dvar_RegisterBool(row.name, v[0] != 0.0f, row.flags, row.description);
        break;
    case UD_INT:
        Dvar_RegisterInt(row.name, static_cast<int>(v[0]), static_cast<int>(row.min), static_cast<int>(row.max),
                         row.flags, row.description);
        break;
    case UD_FLOAT:
        Dvar_RegisterFloat(row.name, v[0], min, max, row.flags, row.description);
        break;
    case UD_STRING:
        Dvar_RegisterString(row.name, row.text, row.flags, row.description);
        break;
    case UD_VEC2:
        // Both components share one range: the default 550, 100 of "ui_sessionModeLocation" is
        // held to -10000 through 10000 on each axis.
        Dvar_RegisterVec2(row.name, v[0], v[1], min, max, row.flags, row.description);
        break;
    case UD_VEC4:
        Dvar_RegisterVec4(row.name, v[0], v[1], v[2], v[3], min, max, row.flags, row.description);
        break;
    case UD_COLOR:
        Dvar_RegisterColor(row.name, v[0], v[1], v[2], v[3], row.flags, row.description);
        break;
    }
}

// Goes through the tables in order, then adds the dvars that depend on the session mode and those
// of the feeders.
void UI_RegisterDvars()
{
    for (const UiDvarRow &row : s_uiDvars)
        RegisterRow(row);
    for (const UiDvarRow &row : s_uiMultiplayerDvars)
        RegisterRow(row);
    // The mode is read at this moment, so it has to be settled before UI_Init for these dvars to
    // be registered here.
    if (Com_SessionMode_IsZombiesGame()) {
        Dvar_RegisterBool("ui_zm_useloadingmovie", false, 0,
                          "Play and render a loading movie instead of static screen (mapname_load)");
        Dvar_RegisterEnum("ui_zm_gamemodegroup", s_zombieModeGroups, 0, 0,
                          "Current zombie gamemode group name, like zclassic, zsurvival or zencounter");
        Dvar_RegisterBool("ui_zm_playtest", false, 0, "indicate if it is for play test");
    }
    UI_FeederRegisterDvars();
}

// Fills the shared g_uiAssets record and then the fonts. UI_Shutdown resets both records, so each
// start has to register them again.
void UI_RegisterAssets()
{
    g_uiAssets.whiteMaterial = Material_Register("white", 3, false, 0);
    g_uiAssets.scrollBar = Material_Register("menu_mp_lobby_scrollbar_main", 3, false, 0);
    g_uiAssets.scrollBarArrowLeft = Material_Register("ui_scrollbar_arrow_left", 3, false, 0);
    g_uiAssets.scrollBarArrowRight = Material_Register("ui_scrollbar_arrow_right", 3, false, 0);
    g_uiAssets.scrollBarThumb = Material_Register("menu_mp_lobby_scrollbar_block", 3, false, 0);
    g_uiAssets.arrowMaterial = Material_Register("ui_arrow_right", 3, false, 0);
    g_uiAssets.sliderThumb = Material_Register("ui_arrow_left", 3, false, 0);
    g_uiAssets.cursor = Material_Register("ui_cursor", 0, false, 0);
    g_uiAssets.blur = Material_Register("ui_blur", 3, false, 0);
    g_uiAssets.lineGraph = Material_Register("ui_line_graph", 3, false, 0);
    UI_RegisterFonts();
}

void UI_RegisterTalkIcons()
{
    g_uiAssets.notTalkingIcon = Material_Register("nottalkingicon", 3, false, 0);
    g_uiAssets.talkingIcon = Material_Register("talkingicon", 3, false, 0);
    g_uiAssets.voiceOff = Material_Register("voice_off", 3, false, 0);
}

// Holds the loose menu file read last by UI_LoadMenuFileText; the next such read overwrites it.
char s_menuBuf2[UI_MENU_FILE_MAX];
// Set once a client's in-game menus have been requested, so that repeated calls don't add the same
// lists again.
bool s_ingameMenusLoaded[MAX_LOCAL_CLIENTS];
// The last result of UI_UpdateCursorVisibility. It is one flag for the local clients together, so
// it follows the client that was updated last.
bool s_cursorWanted;

// A list that comes back null adds nothing and the caller isn't told, so an absent list leaves the
// menus as they were.
void LoadMenusInto(int localClientNum, const char *listName, int imageTrack)
{
    if (MenuList *list = UI_LoadMenuList(listName, imageTrack))
        Menus_AddList(localClientNum, UI_GetContext(localClientNum), list, 0);
}

} // namespace

// Half of the width left over beside a 4:3 picture, in real pixels. For 1920 by 1080 the test
// compares 921600 with 691200, and (1920 - 1440) * 0.5 gives 240. A screen of 4:3 or narrower
// gives 0: 1024 by 768 compares 491520 with 491520. Cross-multiplying keeps the test in whole
// numbers, so an exact 4:3 size isn't misjudged by rounding.
float UI_ComputeBias(int width, int height)
{
    if (width * 480 > height * 640)
        return (static_cast<float>(width) - static_cast<float>(height) * 4.0f / 3.0f) * 0.5f;
    return 0.0f;
}

// Prepares the one context in uiInfoArray. The string pool comes first, ahead of the menu loading,
// and the dvars and assets follow once the code menus are in the registry.
void UI_Init()
{
    UiContext *dc = &uiInfoArray;
    // The pool's strings lived on a hunk that may have been cleared since the last start.
    String_Init();
    Menus_Init(dc);
    dc->contextIndex = 0;
    dc->scriptPopupFlag = 1;
    // The bias is computed from the width and height that this call writes, so it has to come
    // second.
    CL_GetScreenDimensions(&dc->screenWidth, &dc->screenHeight, &dc->screenAspect);
    dc->bias = UI_ComputeBias(dc->screenWidth, dc->screenHeight);
    // Zones without the code menus (a server's own) leave the client without them, not ended.
    if (IsFastFileLoad() && DB_XAssetExists(ASSET_TYPE_MENULIST, "ui_mp/code.txt")) {
        if (MenuList *list = UI_LoadMenuList("ui_mp/code.txt", 3))
            Menus_AddList(0, dc, list, 0);
    }
    // Comes after the code menus are added, so that the call covers them too.
    Menus_CloseAll(0, dc);
    UI_AddCommands();
    UI_RegisterDvars();
    UI_RegisterAssets();
    UI_LoadGameTypeScripts();
    // "loadMaps" once, after the game types it names.
    UI_LoadGameInfoTables();
    // Covers a map that UI_SetMapInfo remembered before this start. With no map remembered, or
    // with fast files, it returns at once.
    UI_LoadMapKeyFile();
    UI_RegisterTalkIcons();
    VRNTV_Init();
    Dvar_RegisterBool("ui_multiplayer", true, DVAR_READONLY, "True if the game is multiplayer");
}

// Closes the menus while the assets, fonts, local variables and registry are still filled, and
// only then empties those records. What is left set here would carry over into the next UI_Init.
void UI_Shutdown(int localClientNum)
{
    UiContext *dc = UI_GetContext(localClientNum);
    Menus_CloseAll(localClientNum, dc);
    // Fresh records replace the handles, so no material or font pointer from this run is left in
    // them; the next UI_Init registers them again.
    g_uiAssets = UiAssets{};
    g_uiFonts = UiFonts{};
    // Frees the names and texts of the menu local variables, so their values don't outlast the UI.
    UILocalVars_Clear(UILocalVars_GetContext(dc->contextIndex));
    // The menus live in the menu allocator or the fast file; the registry forgets them.
    Menus_Shutdown(dc);
    UI_RemoveCommands();
    UI_Keyboard_Close();
    VRNTV_Shutdown();
    g_uiPlayerList = UiPlayerList{};
    // Clears the flags of all local clients, not just that of the one given. A flag left set would
    // make UI_LoadIngameMenus return early after the next start, and the in-game menus would be
    // missing.
    for (bool &loaded : s_ingameMenusLoaded)
        loaded = false;
    s_cursorWanted = false;
}

// Records the time since the previous call and keeps a running frame rate from the last
// UI_FRAME_SAMPLES such times.
void UI_SetFrameTime(int localClientNum, int realTime)
{
    UiContext *dc = UI_GetContext(localClientNum);
    // Taken before frameRealTime is overwritten on the next line; in the other order the
    // difference would always be 0.
    dc->frameTime = realTime - dc->frameRealTime;
    dc->frameRealTime = realTime;
    dc->realTime = realTime;
    // The remainder makes the array a ring in which the newest time replaces the oldest.
    dc->frameTimes[dc->frameCount % UI_FRAME_SAMPLES] = dc->frameTime;
    ++dc->frameCount;
    // Counting from zero, the first rate comes one call after the ring is full. By then the very
    // first sample, which has no real frame before it, has been overwritten.
    if (dc->frameCount <= UI_FRAME_SAMPLES)
        return;
    int total = 0;
    for (int sample : dc->frameTimes)
        total += sample;
    // The division is done in whole numbers before the cast, so a total of 64 gives 62 and not
    // 62.5. A total of 0, when the clock hasn't moved, is replaced by 1 to avoid dividing by zero.
    dc->fps = static_cast<float>(4000 / (total ? total : 1));
}

// Stores the cursor position and whether it is on the virtual screen; the menus react to it when
// UI_MouseMoved is called.
void UI_MouseEvent(int localClientNum, int x, int y)
{
    UiContext *dc = UI_GetContext(localClientNum);
    const ScreenPlacement *placement = ScrPlace_GetView(localClientNum);
    const float scale = ScrPlace_GetScaleFactor();
    // Undoes the scaling from the 640 by 480 virtual screen to real pixels. With a scale factor of
    // 1 and a virtualToRealScale of 2.25, a mouse x of 720 becomes 320, the middle of the virtual
    // screen.
    dc->cursorX = static_cast<float>(x) / (scale * placement->virtualToRealScale[0]);
    dc->cursorY = static_cast<float>(y) / (scale * placement->virtualToRealScale[1]);
    // The menus use the cursor only while it is on the virtual screen; off it the system's shows.
    dc->cursorActive = dc->cursorX >= 0.0f && dc->cursorX <= 640.0f && dc->cursorY >= 0.0f && dc->cursorY <= 480.0f;
    CL_ShowSystemCursor(!dc->cursorActive);
}

// Works from the position that UI_MouseEvent stored, so that call has to come first. Nothing is
// sent while the cursor is off the virtual screen or the context has no menus.
void UI_MouseMoved(int localClientNum)
{
    UiContext *dc = UI_GetContext(localClientNum);
    if (dc->cursorActive && dc->menuCount)
        Menus_HandleMouseMove(localClientNum, dc);
}

// Works out whether the menu cursor should be up and posts a cursor update only when the answer
// differs from the last one, so it can be called repeatedly without posting each time.
void UI_UpdateCursorVisibility(int localClientNum)
{
    UiContext *dc = UI_GetContext(localClientNum);
    const LocalClientState *client = CL_GetLocalClientState(localClientNum);
    // A gamepad as the last input device or the scoreboard as the active menu hides the cursor, as
    // does the absence of both UI key catchers. The client pointer is tested before its
    // keyCatchers are read, so a client without a state counts as not wanting the cursor.
    const bool wanted = dc->cursorActive && Com_LocalClient_GetLastInputDevice(localClientNum) != INPUT_DEVICE_GAMEPAD &&
                        dc->activeMenu != UIMENU_SCOREBOARD && client &&
                        (client->keyCatchers & (UI_KEYCATCH_UI | UI_KEYCATCH_UI_EXTRA));
    if (wanted == s_cursorWanted)
        return;
    // Stored before the post, so that UI_IsMenuCursorVisible already gives the new answer when the
    // update is handled.
    s_cursorWanted = wanted;
    CL_PostSetCursor();
}

bool UI_IsMenuCursorVisible()
{
    return s_cursorWanted;
}

bool UI_IsFullscreenMenuUp(int localClientNum)
{
    // While this dvar is on, the answer is false whatever the menus show. A null pointer counts as
    // off, and the menus are asked.
    if (lui_enabled && Dvar_GetBool(lui_enabled))
        return false;
    return Menus_AnyFullscreenVisible(UI_GetContext(localClientNum));
}

float UI_GetContextExtraValue(int localClientNum)
{
    return UI_GetContext(localClientNum)->extraValue;
}

// Replaces an unavailable language in "ui_language" with the one SEH_GetAvailableLanguage gives
// for it, then records in "ui_languagechanged" whether the choice differs from the language in
// use. Without the first dvar nothing is done.
void UI_VerifyLanguage()
{
    const dvar_t *uiLanguage = Dvar_FindVar("ui_language");
    if (!uiLanguage)
        return;
    const int language = Dvar_GetInt(uiLanguage);
    const int available = SEH_GetAvailableLanguage(language);
    if (available != language)
        Dvar_SetInt(uiLanguage, available);
    // Reads "ui_language" again, so that the corrected value is compared. If 5 was chosen, 0 is
    // what is available and 0 is in use, the flag ends up false.
    if (const dvar_t *changed = Dvar_FindVar("ui_languagechanged"))
        Dvar_SetBool(changed, SEH_GetCurrentLanguage() != Dvar_GetInt(uiLanguage));
}

void UI_LoadIngameMenus(int localClientNum)
{
    // A client number out of range is turned away before it can index the flag array.
    if (localClientNum < 0 || localClientNum >= MAX_LOCAL_CLIENTS || s_ingameMenusLoaded[localClientNum])
        return;
    // Set before the lists are loaded and whatever comes of them, so a list that fails isn't tried
    // again until UI_ResetIngameMenus or UI_Shutdown clears the flag.
    s_ingameMenusLoaded[localClientNum] = true;
    LoadMenusInto(localClientNum, "ui_mp/ingame.txt", 3);
    LoadMenusInto(localClientNum, "ui_mp/patch_ingame_menus.txt", 3);
}

// Clears the flag and nothing else: menus that were already added aren't removed here, and the
// next UI_LoadIngameMenus adds the lists again.
void UI_ResetIngameMenus(int localClientNum)
{
    if (localClientNum >= 0 && localClientNum < MAX_LOCAL_CLIENTS)
        s_ingameMenusLoaded[localClientNum] = false;
}

// Loads one menu file by its bare name and adds it to the client's context; false means that
// nothing was added.
bool UI_LoadScriptMenu(int localClientNum, const char *menuName, int imageTrack)
{
    char path[256];
    // snprintf returns the length the whole path needs, so 256 or more means that it was cut. The
    // load is then refused, since a shortened path would name some other file. A null name is
    // treated as an empty one.
    if (std::snprintf(path, sizeof(path), "ui_mp/scriptmenus/%s.menu", menuName ? menuName : "") >=
        static_cast<int>(sizeof(path)))
        return false;
    MenuList *list = UI_LoadMenu(path, imageTrack);
    // A list without menus counts as a failure too, so true means that at least one menu was
    // handed on.
    if (!list || list->menuCount <= 0)
        return false;
    Menus_AddList(localClientNum, UI_GetContext(localClientNum), list, 0);
    return true;
}

// Reports the UI's static buffers to the memory tracker. A source label is set ahead of the
// records that belong to it, so a new record has to go below the label of its own module.
void UI_RegisterStaticMemory()
{
    track_set_source_label("ui_main");
    // The UI info all contexts share is kept in four records here: the assets, the fonts, the
    // map and game-type lists and the player list.
    track_static_alloc(&g_uiAssets, sizeof(g_uiAssets), "sharedUiInfo", TRACK_UI);
    track_static_alloc(&g_uiFonts, sizeof(g_uiFonts), "sharedUiInfo", TRACK_UI);
    track_static_alloc(&g_uiGameInfo, sizeof(g_uiGameInfo), "sharedUiInfo", TRACK_UI);
    track_static_alloc(&g_uiPlayerList, sizeof(g_uiPlayerList), "sharedUiInfo", TRACK_UI);
    track_static_alloc(&uiInfoArray, sizeof(uiInfoArray), "uiInfoArray", TRACK_UI);
    track_static_alloc(s_menuBuf2, sizeof(s_menuBuf2), "menuBuf2", TRACK_UI);
    track_set_source_label("ui_shared");
    String_RegisterStaticMemory();
    Script_RegisterStaticMemory();
    Menu_RegisterInputStaticMemory();
    track_set_source_label("ui_utils");
    // The tracker takes a plain void pointer, so the const of MonthAbbrev is cast away for the
    // call.
    track_static_alloc(const_cast<void *>(static_cast<const void *>(MonthAbbrev)), sizeof(MonthAbbrev), "MonthAbbrev", TRACK_UI);
    // The atoms and the shared objects keep no static record of their own.
    track_set_source_label("ui_atoms");
    track_set_source_label("ui_shared_obj");
}

// The memory tracker's grouped routine of the UI modules.
void TRACK_ui()
{
    UI_RegisterStaticMemory();
}

// Returns the text of a menu file, or null when it is missing or too large. The caller must not
// free the result: it is either the asset's own buffer or s_menuBuf2, and the latter lasts only
// until the next loose file is read.
const char *UI_LoadMenuFileText(const char *path)
{
    if (IsFastFileLoad()) {
        // The asset's text is returned in place, without a copy, so the UI_MENU_FILE_MAX limit
        // applies just to loose files.
        const RawFile *raw = DB_FindXAssetHeader(ASSET_TYPE_RAWFILE, path, false, 0).rawfile;
        return raw ? raw->buffer : nullptr;
    }
    void *data = nullptr;
    const int length = FS_ReadFile(path, &data);
    if (length < 0 || !data) {
        Com_Printf(CON_CHANNEL_UI, "menu file not found: %s, using default\n", path);
        return nullptr;
    }
    // A length equal to the limit is refused as well, because the terminator needs one byte more:
    // the largest file that fits has UI_MENU_FILE_MAX - 1 bytes.
    if (length >= UI_MENU_FILE_MAX) {
        Com_Printf(CON_CHANNEL_UI, "menu file too large: %s is %i, max allowed is %i", path, length,
                   UI_MENU_FILE_MAX);
        // The early return has to free the file's data itself, since the call further down isn't
        // reached.
        FS_FreeFile(data);
        return nullptr;
    }
    // Copied into the static buffer so that the file's data can be freed before returning, and so
    // that the text can be ended with a zero.
    std::memcpy(s_menuBuf2, data, static_cast<size_t>(length));
    s_menuBuf2[length] = 0;
    FS_FreeFile(data);
    return s_menuBuf2;
}
