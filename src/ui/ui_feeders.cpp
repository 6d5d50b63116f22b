/*
 * Supplies listbox items with row counts, cell texts, images, colours and cursor handling,
 * choosing the data source by the feeder number stored in the list. Scoreboard feeders are
 * recognised first and answered by the scoreboard; the other numbers go through a switch in each
 * function. Dynamic feeders hold their rows in UI memory: a block is created with fixed limits,
 * filled row by row, cleared and refilled, and it is accepted only while its pointer stands in the
 * table of made blocks. The list's cursor ties the parts together, since validation keeps it in
 * range while drawing, key navigation and data queries read it. The player list is rebuilt when
 * its count is asked for, so the count has to come before the texts.
 */
#include "ui/ui_feeders.h"

#include <algorithm>
#include <cinttypes>
#include <cstdlib>
#include <cstring>

#include "cgame_mp/cg_scoreboard_mp.h"
#include "client/cl_gamestate.h"
#include "client/cl_scrn.h"
#include "client_mp/party_menu_state.h"
#include "live/live_base.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "gfx_d3d/r_material.h"
#include "server/server.h"
#include "ui/ui_active.h"
#include "ui/ui_gameinfo.h"
#include "ui/ui_input.h"
#include "ui/ui_item_script.h"
#include "ui/ui_listbox.h"
#include "ui/ui_menu_data.h"
#include "ui/ui_menus.h"
#include "ui/ui_paint.h"
#include "ui/ui_text.h"
#include "universal/info_string.h"
#include "universal/q_shared.h"

namespace {

constexpr int kImageTrackUi = 7;
constexpr int kMaxDynamicFeeders = 256;

// The pointers serve as identities: UI_IsDynamicFeederData compares against them, and nothing is
// read through this table.
const DynamicFeederData *s_madeFeeders[kMaxDynamicFeeders];
int s_madeFeederCount;
constexpr char kDynamicFeederItemName[] = "dynamic_menu_feeder";

// Both type fields must say listbox before the item's data is read as a listBoxDef; otherwise the
// result is null. Most functions here start with this call and give up on null.
listBoxDef *ListData(ItemDef *item)
{
    return item && item->type == ITEM_TYPE_LISTBOX && item->dataType == ITEM_TYPE_LISTBOX ? Item_GetListBoxDef(item) : nullptr;
}

// Feeder numbers are stored as floats. The range test comes before the cast because converting a
// float that does not fit an int is undefined; a NaN fails both comparisons and gives 0 like any
// other value out of range.
int FeederId(float feeder)
{
    return feeder > -1000000.0f && feeder < 1000000.0f ? static_cast<int>(feeder) : 0;
}

void SetDvarText(const char *name, const char *value)
{
    Dvar_SetFromStringByName(name, value);
}

// The team of a scoreboard feeder's rows, -1 for a feeder that is not one.
int ScoreboardFeederTeam(int feeder)
{
    // Team 0 is a real answer, for feeder 89, so callers have to test for >= 0 and not for
    // non-zero.
    switch (feeder) {
    case 82:
    case 83:
        return SCOREBOARD_TEAM_ALL;
    case 87:
        return 1;
    case 88:
        return 2;
    case 89:
        return 0;
    default:
        return -1;
    }
}

// Decides whether a row counts as filled. Text in the columns before FEEDER_FIRST_SCRIPT_COLUMN is
// ignored, and a row outside the current count is treated as blank, so callers may pass an
// unchecked cursor.
bool RowHasScriptText(const DynamicFeederData *data, int row)
{
    if (row < 0 || row >= data->rowCount)
        return false;
    for (int column = FEEDER_FIRST_SCRIPT_COLUMN; column < data->numColumns; ++column) {
        const FeederCell &cell = data->rows[row].columns[column];
        if (cell.text && cell.text[0])
            return true;
    }
    return false;
}

Material *UiMaterial(const char *name)
{
    return Material_RegisterHandle(name, kImageTrackUi, false, 0);
}

// A cell yields either a text or an image. For an image the material is stored and "" is returned;
// UI_FeederItemText has already set the image to null, so the paths that draw nothing can leave it
// alone.
const char *DynamicCellText(ItemDef *item, int row, int column, Material **image)
{
    DynamicFeederData *data = UI_GetDynamicFeeder(item);
    listBoxDef *list = ListData(item);
    if (!data || !list || row < 0 || row >= data->rowCount || column < 0 || column >= data->numColumns)
        return "";
    const bool cursorRow = row == list->cursorPos[0];
    if (column == 0) {
        *image = UiMaterial("white");
        return "";
    }
    // Columns 0 and 1 are plain white areas that get their look from UI_FeederItemColor: column 0
    // lies in each row, column 1 only in the cursor's row.
    if (column == 1) {
        if (cursorRow)
            *image = UiMaterial("white");
        return "";
    }
    // A hidden row loses its script cells, while the white areas handled above are still supplied
    // for it.
    if (column == 2 || data->rows[row].status == FEEDER_ROW_HIDDEN)
        return "";
    const FeederCell &cell = data->rows[row].columns[column];
    const char *text = cell.text ? cell.text : "";
    // Types 0 and 1 show their text in every row, 3 and 4 only in the cursor's row. For 2 and 5
    // the text is the name of a material, and 5 again shows only in the cursor's row.
    switch (cell.type) {
    case 0:
    case 1:
        return text;
    case 3:
    case 4:
        return cursorRow ? text : "";
    case 2:
        if (text[0])
            *image = UiMaterial(text);
        return "";
    case 5:
        if (cursorRow && text[0])
            *image = UiMaterial(text);
        return "";
    default:
        return "";
    }
}

// The item must be a listbox, as the last branch reads its disableColor unchecked. The incoming
// colour matters too: for the selected row of a focused list it is the base of the pulse.
void GenericColour(ItemDef *item, float *colour, bool selected)
{
    listBoxDef *list = ListData(item);
    const bool focused = Window_HasFocus(0, &item->window);
    if (focused && selected) {
        // The pulse is built in a separate array, since UI_PulseColour is still given the colour
        // as input.
        float pulse[4];
        UI_PulseColour(colour, uiInfoArray.realTime, 75.0f, pulse);
        std::memcpy(colour, pulse, sizeof(pulse));
    } else if (focused) {
        // A focused list draws its unselected rows in the foreground colour. Without the focus
        // only the selected row of feeder 28 gets that colour; the rest fall through to
        // disableColor.
        std::memcpy(colour, item->window.foreColor, sizeof(float) * 4);
    } else if (selected && FeederId(list->feeder) == 28) {
        std::memcpy(colour, item->window.foreColor, sizeof(float) * 4);
    } else {
        std::memcpy(colour, list->disableColor, sizeof(float) * 4);
    }
}

void SetColour(float *colour, float r, float g, float b, float a)
{
    colour[0] = r, colour[1] = g, colour[2] = b, colour[3] = a;
}

// The row background of the map, game-type and lobby lists: a shade on the other rows while the
// list has the focus, on the current row while it has not; nothing else shows.
void SelectionBackground(float *colour, bool itemFocused, bool current)
{
    // The current row of a focused list takes neither branch and keeps the colour the caller set,
    // which is opaque white in UI_FeederItemColor. An unfocused list hides its other rows by
    // setting alpha to 0.
    if (itemFocused ? !current : current)
        SetColour(colour, 0.0f, 0.0f, 0.0f, 0.2f);
    else if (!itemFocused)
        colour[3] = 0.0f;
}

// The scoreboard record of a feeder row, null when there is none.
const MatchScoreBoardClient *ScoreboardRow(int row, int team)
{
    // The row is a position in the scoreboard's order, so it is first turned into a client index.
    // That index is checked against the array bounds before the address is taken.
    const int index = CG_ScoreboardGetRow(0, row, team, SCOREBOARD_ORDER_STORED);
    return index >= 0 && index < CG_MAX_CLIENTS ? &matchScoreBoardData[0].clients[index] : nullptr;
}

// The local player's own row: the row's user id as the scoreboard's row feed gives it.
bool IsOwnScoreboardRow(int controllerIndex, int row, int team)
{
    // The row feed delivers ids as text, so the local id is printed for the comparison. A 64-bit
    // number has at most 20 digits, which fits the 32 bytes with its terminator.
    char own[32];
    I_snprintf(own, sizeof(own), "%" PRIu64, Live_GetXuid(controllerIndex));
    return !std::strcmp(CG_ScoreboardGetRowXuidText(0, row, team), own);
}

void TeamRowColour(int row, float *colour)
{
    if (CG_ScoreboardGetRowTeam(0, row, SCOREBOARD_ORDER_STORED) == 1)
        SetColour(colour, 0.6f, 0.5f, 0.5f, 0.5f);
    else
        SetColour(colour, 0.5f, 0.55f, 0.6f, 0.5f);
    // Even rows are darkened to three quarters to make stripes: for team 1 the red value 0.6
    // becomes 0.45 in row 0 and stays 0.6 in row 1. Alpha is not scaled.
    if (row % 2 == 0) {
        for (int i = 0; i < 3; ++i)
            colour[i] *= 0.75f;
    }
    colour[3] = colour[3] > 1.0f ? 1.0f : colour[3];
}

// Scoreboard lists: the local player's own row stands out, teams take their tints.
void ScoreboardColour(int controllerIndex, ItemDef *item, int feeder, int team, int row, int column, float *colour,
                      bool selected)
{
    listBoxDef *list = ListData(item);
    const MatchScoreBoardClient *client = ScoreboardRow(row, team);
    // The local player's row: a controller that is signed in owns the row of its id.
    const bool own = Live_IsSignedIn(controllerIndex) && IsOwnScoreboardRow(controllerIndex, row, team);
    // Feeders 82 and 83 list all teams and have their own column layout; the single-team feeders
    // 87 to 89 use the switch further down.
    if (feeder == 82 || feeder == 83) {
        if (column == 0) {
            // Feeder 83 gives each row the foreground colour here; feeder 82 does so just for the
            // player's own row and tints the others by team and stripe.
            if (feeder == 83 || own)
                std::memcpy(colour, item->window.foreColor, sizeof(float) * 4);
            else
                TeamRowColour(row, colour);
        } else if (column == 1 && feeder == 82) {
            SetColour(colour, 0.0f, 0.0f, 0.0f, 0.1f);
        } else if ((column == 2 || column == 4) && feeder == 83) {
            // The player's own row is tested first, so it keeps the focus colour even with a score
            // of 0. Other rows without a record or without a positive score turn grey.
            if (own)
                std::memcpy(colour, list->focusColor, sizeof(float) * 4);
            else if (!client || client->score.score <= 0)
                SetColour(colour, 0.4f, 0.4f, 0.4f, 1.0f);
            else
                GenericColour(item, colour, selected);
        } else {
            GenericColour(item, colour, selected);
        }
        return;
    }
    switch (column) {
    case 1:
        // Team 0, shown by feeder 89, matches neither test and keeps the colour that was passed
        // in.
        if (team == 1)
            SetColour(colour, 0.8f, 0.8f, 0.9f, 0.5f);
        else if (team == 2)
            SetColour(colour, 0.9f, 0.8f, 0.8f, 0.5f);
        return;
    case 2:
    case 3:
        SetColour(colour, 0.0f, 0.0f, 0.0f, 0.15f);
        return;
    case 6:
    case 7:
        if (own)
            SetColour(colour, 0.95f, 0.72f, 0.21f, 1.0f);
        else
            SetColour(colour, 1.0f, 1.0f, 1.0f, 1.0f);
        return;
    case 0:
    case 4:
    case 5:
        SetColour(colour, 1.0f, 1.0f, 1.0f, 1.0f);
        return;
    default:
        // A negative column gets the general list colour; columns above 7 leave the caller's
        // colour as it is.
        if (column < 0)
            GenericColour(item, colour, selected);
        return;
    }
}

// A cursor out of range goes back to the first row, not to the nearest one: cursor 5 in a list of
// 3 rows becomes 0. The scroll position is reset with it so that the first row is in view. An
// empty list also ends at 0.
void GenericFixup(listBoxDef *list, int rows)
{
    if (list->cursorPos[0] < 0 || list->cursorPos[0] >= rows) {
        list->cursorPos[0] = 0;
        list->startPos[0] = 0;
    }
}

// The playlist game types keep a cursor before the first row: only the upper end is enforced.
void PlaylistGameTypeFixup(listBoxDef *list)
{
    // With 4 rows a cursor of 9 becomes 3, while -1 stays -1.
    const int rows = Playlist_GetGametypeCount();
    if (rows == 0)
        list->cursorPos[0] = 0;
    else if (list->cursorPos[0] >= rows)
        list->cursorPos[0] = rows - 1;
}

void MapFixup(listBoxDef *list)
{
    const int shown = UI_GetSelectableMapCount();
    const bool bit2 = Com_GameMode_IsMode(2);
    if (list->cursorPos[0] >= shown)
        list->cursorPos[0] = bit2 ? UI_GetSelectableMapIndex(list->cursorPos[0]) : 0;
    // With no map to show, the preview is cleared and the function ends before any map name is
    // looked up.
    if (shown == 0) {
        list->cursorPos[0] = 0;
        SetDvarText("ui_preview", "");
        return;
    }
    static DvarLookup s_packChanged{"ui_mapPackChanged"};
    const dvar_t *packChanged = Dvar_FindCached(&s_packChanged);
    // The flag works once: it moves the cursor to the first row and is cleared here. The preview
    // dvar is left alone in this pass, and a later validation brings it into line with the new
    // cursor.
    if (packChanged && Dvar_GetBool(packChanged)) {
        list->cursorPos[0] = 0;
        Dvar_SetBool(packChanged, false);
        return;
    }
    // A cursor on no shown map (negative, or a table index under game-mode bit 2) previews the
    // first map, with the lookup's warning.
    const char *loadName = UI_GetSelectableMapLoadName(list->cursorPos[0]);
    static DvarLookup s_preview{"ui_preview"};
    const dvar_t *preview = Dvar_FindCached(&s_preview);
    // The dvar is written only when the name differs, so repeated validation of an unchanged
    // cursor does not set it again.
    if (loadName && (!preview || std::strcmp(Dvar_GetString(preview), loadName) != 0))
        SetDvarText("ui_preview", loadName);
}

constexpr int kPlayerListRefreshMs = 3000;
constexpr int kPlayerNameBufferSize = 38;

// The server's client count from its server-info string, within the list's room.
int ServerMaxClients()
{
    char info[1024];
    CL_GetConfigString(CS_SERVERINFO, info, sizeof(info));
    const int count = std::atoi(Info_ValueForKey(info, "com_maxclients"));
    // The count comes from text, so it is limited at both ends: a value without a number gives 0,
    // a negative one becomes 0 and a large one becomes MAX_CLIENTS.
    return count < 0 ? 0 : (count > MAX_CLIENTS ? MAX_CLIENTS : count);
}

// The names of the clients in the current snapshot, rebuilt at most every 3000 ms.
void RefreshPlayerList(int localClientNum)
{
    UiContext *dc = UI_GetContext(localClientNum);
    // After a rebuild at 5000 ms the stored time is 8000, and calls up to and including 8000 keep
    // the old list. The first rebuild after that happens at 8001 or later.
    if (!dc || dc->playerRefreshTime >= dc->realTime)
        return;
    dc->playerRefreshTime = dc->realTime + kPlayerListRefreshMs;
    UiPlayerList *list = &g_uiPlayerList;
    for (int32_t &clientNum : list->clientNums)
        clientNum = -1;
    list->count = 0;
    const int maxClients = ServerMaxClients();
    // Rows are packed, so a row number is not a client number: if just clients 0 and 3 have names,
    // they become rows 0 and 1, and clientNums holds 0 and 3. The loop also ends when the list is
    // full.
    for (int clientNum = 0; clientNum < maxClients && list->count < UI_MAX_PLAYERS; ++clientNum) {
        char name[kPlayerNameBufferSize];
        if (!CL_GetClientName(localClientNum, clientNum, name, sizeof(name), true))
            continue;
        list->clientNums[list->count] = clientNum;
        I_strlcpy(list->names[list->count], name, sizeof(list->names[list->count]));
        // Colour codes are removed from the list's own copy, so the names are drawn in the colour
        // the list chooses.
        I_StripColorCodes(list->names[list->count]);
        ++list->count;
    }
}

// The window list's selected entry and entry count, shared by every list of feeder 2.
struct WindowListShared {
    int index;
    int count;
} s_windowList;

void WindowFixup(int localClientNum, int contextIndex, ItemDef *item, listBoxDef *list)
{
    int &cursor = list->cursorPos[0];
    // An end position of 0 means that nothing is shown, and the cursor goes to 0. Otherwise it is
    // pulled into the shown range: with start 2 and end 7, a cursor of 9 becomes 6 and a cursor of
    // 0 becomes 2.
    if (list->endPos[0] == 0) {
        cursor = 0;
    } else {
        if (cursor > list->endPos[0] - 1)
            cursor = list->endPos[0] - 1;
        if (cursor < list->startPos[0])
            cursor = list->startPos[0];
    }
    int &shared = s_windowList.index;
    if (shared >= s_windowList.count)
        shared = s_windowList.count < 2 ? 0 : s_windowList.count - 1;
    if (shared < 0 || cursor < list->startPos[0] || cursor > list->endPos[0])
        return;
    const int visible = ListBox_VisibleRows(localClientNum, contextIndex, item);
    const int start = std::min(visible, shared + list->startPos[0] - cursor);
    list->endPos[0] += shared - cursor;
    list->startPos[0] = std::max(start, 0);
    cursor = shared;
}

void DynamicFixup(ItemDef *item, listBoxDef *list)
{
    DynamicFeederData *data = UI_GetDynamicFeeder(item);
    const int rows = data ? data->rowCount : 0;
    if (list->cursorPos[0] < 0 || list->cursorPos[0] >= rows)
        list->cursorPos[0] = 0;
    // A cursor on a blank row moves to row 0. The column test comes first because a feeder without
    // script columns has no such text in any row, and its cursor would be sent to 0 on each
    // validation.
    if (data && data->numColumns > FEEDER_FIRST_SCRIPT_COLUMN && !RowHasScriptText(data, list->cursorPos[0]))
        list->cursorPos[0] = 0;
}

} // namespace

void UI_FeederRegisterDvars()
{
    Dvar_RegisterBool("ui_friendsListOpen", false, 0, "True when viewing Friends List.");
    Dvar_RegisterBool("ui_playerListOpen", false, 0, "True when viewing recent met player List.");
    Dvar_RegisterBool("ui_playercardOpen", false, 0, "True when in game gamercard is open.");
}

int UI_FeederCount(int localClientNum, int, float feederId, ItemDef *item)
{
    // Scoreboard numbers are handled before the switch, so their team lookup stays in one place;
    // the text and colour functions start the same way.
    if (const int team = ScoreboardFeederTeam(FeederId(feederId)); team >= 0)
        return CG_ScoreboardGetTeamCount(localClientNum, team);
    switch (FeederId(feederId)) {
    case FEEDER_MAPS:
        return UI_GetSelectableMapCount();
    case FEEDER_PLAYER_LIST:
    case FEEDER_PLAYER_LIST_ALT:
        // Counting also refreshes the names. UI_FeederItemText reads the list without refreshing
        // it, so its rows match the count returned here.
        RefreshPlayerList(localClientNum);
        return g_uiPlayerList.count;
    case FEEDER_PLAYLIST_GAMETYPES:
        return Playlist_GetGametypeCount();
    case FEEDER_GAMETYPES:
        // Game mode 1 adds one row in front of the real game types; UI_FeederSetSelection
        // subtracts it again.
        return g_uiGameInfo.gameTypeCount + (Com_GameMode_IsMode(1) ? 1 : 0);
    case FEEDER_DYNAMIC: {
        const DynamicFeederData *data = UI_GetDynamicFeeder(item);
        return data ? data->rowCount : 0;
    }
    default:
        return 0;
    }
}

const char *UI_FeederItemText(int localClientNum, int, ItemDef *item, float feederId, int row, int column,
                              Material **image)
{
    *image = nullptr;
    // The scoreboard call takes the column before the row, the reverse of this function's own
    // order.
    if (const int team = ScoreboardFeederTeam(FeederId(feederId)); team >= 0)
        return CG_ScoreboardGetCellText(localClientNum, column, row, team, SCOREBOARD_ORDER_STORED);
    switch (FeederId(feederId)) {
    case FEEDER_MAPS: {
        if (column == 0) {
            *image = UiMaterial("white");
            return "";
        }
        if (column != 1 || row < 0 || row >= UI_GetSelectableMapCount())
            return "";
        // A row counts the selectable maps only, so it is translated into an index of the full map
        // table. The result is checked against both the loaded count and the table's size before
        // use.
        const int index = UI_GetSelectableMapIndex(row);
        if (index < 0 || index >= g_uiGameInfo.mapCount || index >= UI_MAX_MAPS)
            return "";
        // The name is looked up as a translation key with "_CAPS" added, so a display name of
        // MAP_A asks for MAP_A_CAPS.
        return UI_TranslateString(va("%s_CAPS", g_uiGameInfo.maps[index].displayName));
    }
    case FEEDER_PLAYER_LIST:
        return row >= 0 && row < g_uiPlayerList.count ? g_uiPlayerList.names[row] : "";
    case FEEDER_PLAYLIST_GAMETYPES:
        return row >= 0 && row < Playlist_GetGametypeCount() ? Playlist_GetGameTypeName(row) : "";
    case FEEDER_DYNAMIC:
        return DynamicCellText(item, row, column, image);
    default:
        return "";
    }
}

// Writes the colour of one cell into the caller's array. Several branches change just part of it
// or nothing at all, so the caller must pass in a valid default colour.
void UI_FeederItemColor(int controllerIndex, int, ItemDef *item, float feederId, int row, int column, float *colour,
                        bool selected)
{
    listBoxDef *list = ListData(item);
    if (!list)
        return;
    if (const int team = ScoreboardFeederTeam(FeederId(feederId)); team >= 0) {
        ScoreboardColour(controllerIndex, item, FeederId(feederId), team, row, column, colour, selected);
        return;
    }
    const bool itemFocused = Window_HasFocus(0, &item->window);
    const bool menuFocused = item->parent && Window_HasFocus(0, &item->parent->window);
    // A row is current only while the parent menu has the focus; an item without a parent
    // therefore has no current row here.
    const bool current = row == list->cursorPos[0] && menuFocused;
    switch (FeederId(feederId)) {
    case FEEDER_MAPS:
    case FEEDER_GAMETYPES:
        SetColour(colour, 1.0f, 1.0f, 1.0f, 1.0f);
        if (column == 0) {
            SelectionBackground(colour, itemFocused, current);
        } else if (column == 1) {
            // The current row of a focused list has the white background left by
            // SelectionBackground, so its text is black. In an unfocused list the rows other than
            // the current one are grey, and the remaining cases stay white.
            if (current && itemFocused)
                SetColour(colour, 0.0f, 0.0f, 0.0f, 1.0f);
            else if (!current && !itemFocused)
                SetColour(colour, 0.4f, 0.4f, 0.4f, 1.0f);
        }
        return;
    case 76:
    case 77: {
        // 76 needs the menu's focus for its current row, 77 the list's.
        const bool isCurrent = row == list->cursorPos[0] && (FeederId(feederId) == 76 ? menuFocused : itemFocused);
        SetColour(colour, 1.0f, 1.0f, 1.0f, 1.0f);
        if (column == 0) {
            SelectionBackground(colour, itemFocused, isCurrent);
        } else if (column == 1) {
            if (itemFocused && isCurrent)
                SetColour(colour, 0.0f, 0.0f, 0.0f, 1.0f);
            else if (!itemFocused && !isCurrent)
                SetColour(colour, 0.0f, 0.0f, 0.0f, 0.45f);
        } else if (column == 3 && FeederId(feederId) == 77) {
            colour[0] = 0.0f, colour[1] = 1.0f, colour[2] = 0.0f;
        }
        return;
    }
    case FEEDER_DYNAMIC: {
        const DynamicFeederData *data = UI_GetDynamicFeeder(item);
        if (column == 0) {
            // The dark shade needs a first material in the list as well as script text in the row;
            // blank rows get alpha 0 and disappear.
            bool shade = false;
            if (data && list->materials[0] && data->numColumns > FEEDER_FIRST_SCRIPT_COLUMN)
                shade = RowHasScriptText(data, row);
            SetColour(colour, 0.0f, 0.0f, 0.0f, shade ? 0.2f : 0.0f);
        } else if (column == 1 || column == 2) {
            if (selected)
                SetColour(colour, 1.0f, 1.0f, 1.0f, 1.0f);
            else
                SetColour(colour, 0.0f, 0.0f, 0.0f, 0.0f);
        } else if (data && row >= 0 && row < data->rowCount && data->rows[row].status == FEEDER_ROW_DISABLED) {
            SetColour(colour, 0.4f, 0.4f, 0.4f, 1.0f);
        } else if (selected) {
            SetColour(colour, 0.0f, 0.0f, 0.0f, 1.0f);
        } else {
            SetColour(colour, 1.0f, 1.0f, 1.0f, 1.0f);
        }
        return;
    }
    case 73:
        // Only the named columns are touched; column 1 changes just its alpha and keeps the
        // caller's red, green and blue.
        if (column == 1)
            colour[3] = 0.6f;
        else if (column == 5)
            SetColour(colour, 0.15f, 0.61f, 0.0f, 0.8f);
        return;
    case 3:
        if (column == 1)
            SetColour(colour, 0.15f, 0.61f, 0.0f, 0.8f);
        else if (column == 6)
            colour[3] = 0.6f;
        else if (column == 7)
            SetColour(colour, 0.81f, 0.15f, 0.04f, 0.8f);
        return;
    default:
        GenericColour(item, colour, selected);
        return;
    }
}

void UI_FeederValidateSelection(int localClientNum, int contextIndex, ItemDef *item)
{
    listBoxDef *list = ListData(item);
    if (!list)
        return;
    switch (FeederId(list->feeder)) {
    case FEEDER_MAPS:
        MapFixup(list);
        return;
    case FEEDER_PLAYLIST_GAMETYPES:
        PlaylistGameTypeFixup(list);
        return;
    case FEEDER_WINDOW:
        WindowFixup(localClientNum, contextIndex, item, list);
        return;
    // These feeders keep whatever cursor they have; the default branch would count 0 rows for them
    // and send the cursor to 0.
    case 51:
    case 55:
    case 63:
        return;
    case FEEDER_DYNAMIC:
        DynamicFixup(item, list);
        return;
    default:
        // The count comes from UI_FeederCount, so validating a player list may also rebuild its
        // names.
        GenericFixup(list, UI_FeederCount(localClientNum, contextIndex, list->feeder, item));
        return;
    }
}

// Handles the up and down keys of dynamic lists. True means the cursor was set; false leaves it
// unchanged, so the caller can treat the key as unused.
bool UI_FeederKeyNavigate(int localClientNum, UiContext *dc, ItemDef *item, int key)
{
    listBoxDef *list = ListData(item);
    DynamicFeederData *data = UI_GetDynamicFeeder(item);
    if (!list || !data || FeederId(list->feeder) != FEEDER_DYNAMIC || data->rowCount <= 0)
        return false;
    const bool previous = key == K_DPAD_UP || key == K_APAD_UP;
    const bool next = key == K_DPAD_DOWN || key == K_APAD_DOWN;
    if (!previous && !next)
        return false;
    const int last = data->rowCount - 1;
    const int cursor = list->cursorPos[0];
    int target = -1;
    // The cursor wraps only from the two ends: with 5 rows, up from row 0 goes to 4 and down from
    // 4 goes to 0.
    if (previous && cursor <= 0) {
        target = last;
    } else if (next && cursor >= last) {
        target = 0;
    } else {
        const int step = previous ? -1 : 1;
        // Between the ends blank rows are skipped: if row 2 has no script text, down from row 1
        // lands on row 3.
        for (int row = cursor + step; row >= 0 && row <= last; row += step) {
            if (RowHasScriptText(data, row)) {
                target = row;
                break;
            }
        }
    }
    // No filled row lies in that direction, so the cursor stays where it is.
    if (target < 0)
        return false;
    ListBox_SetCursor(localClientNum, dc, item, last, ListBox_VisibleRows(localClientNum, dc->contextIndex, item),
                      target);
    return true;
}

void UI_FeederSetSelection(int localClientNum, int, float feederId, int row)
{
    // A negative row selects nothing.
    if (row < 0)
        return;
    switch (FeederId(feederId)) {
    case FEEDER_MAPS: {
        // Rows past the shown maps but within the table take the first map, with the warning.
        const char *loadName = UI_GetSelectableMapLoadName(row);
        if (row < g_uiGameInfo.mapCount && loadName)
            SetDvarText("ui_preview", loadName);
        return;
    }
    case FEEDER_GAMETYPES: {
        const bool bit1 = Com_GameMode_IsMode(1);
        const int rows = g_uiGameInfo.gameTypeCount + (bit1 ? 1 : 0);
        // With the extra row present, row 3 stands for game type 2 and row 0 becomes -1, which the
        // test below rejects, so choosing the extra row leaves the preview unchanged.
        const int gameType = bit1 ? row - 1 : row;
        if (row < rows && gameType >= 0 && gameType < UI_MAX_GAMETYPES)
            SetDvarText("ui_preview", g_uiGameInfo.gameTypes[gameType].name);
        return;
    }
    case FEEDER_PLAYER_LIST:
    case FEEDER_PLAYER_LIST_ALT:
        // The row is stored, not the client number; g_uiPlayerList.clientNums gives the client
        // that belongs to it.
        if (UiContext *dc = UI_GetContext(localClientNum))
            dc->playerIndex = row;
        return;
    case FEEDER_DYNAMIC:
        SetDvarText("selectedMenuItemIndex", va("%i", row));
        return;
    default:
        return;
    }
}

// Answers a query by key about the list or its current row. True means the key was recognised, not
// that there is a value, so callers must still check the text for null.
bool UI_FeederGetData(int, ItemDef *item, const char *key, const char **text, int *number)
{
    listBoxDef *list = ListData(item);
    *text = nullptr;
    *number = 0;
    if (!list || !key)
        return false;
    if (!I_stricmp(key, "count")) {
        *number = UI_FeederCount(0, 0, list->feeder, item);
        return true;
    }
    if (!I_stricmp(key, "selection")) {
        *number = list->cursorPos[0];
        return true;
    }
    const int feeder = FeederId(list->feeder);
    // These feeders accept the two keys but leave the text null and the number 0.
    if (feeder == 3 || feeder == 51 || feeder == 56 || feeder == 63)
        return !I_stricmp(key, "xuid") || !I_stricmp(key, "name");
    if (feeder != FEEDER_DYNAMIC)
        return false;
    DynamicFeederData *data = UI_GetDynamicFeeder(item);
    const int row = list->cursorPos[0];
    if (!data || row < 0 || row >= data->rowCount)
        return false;
    if (!I_stricmp(key, "action")) {
        *text = data->rows[row].actionEvent;
        return true;
    }
    // Column keys count from 1: "1" reads columns[0] and "4" reads columns[3]. A key that is no
    // number becomes 0 and is rejected, which is also why column 0 cannot be a valid key.
    const int column = std::atoi(key);
    if (column < 1 || column > data->numColumns)
        return false;
    *text = data->rows[row].columns[column - 1].text;
    return true;
}

// Allocates the block with all its rows and cells up front, so adding rows later needs no memory.
// Both arrays must have an entry for each column that remains after the limit below.
DynamicFeederData *UI_DynamicFeederCreate(int maxRows, int numColumns, const int *types, const int *maxChars)
{
    maxRows = maxRows < 0 ? 0 : (maxRows > FEEDER_MAX_ROWS ? FEEDER_MAX_ROWS : maxRows);
    numColumns = numColumns < 0 ? 0 : (numColumns > MAX_LB_COLUMNS ? MAX_LB_COLUMNS : numColumns);
    auto *data = static_cast<DynamicFeederData *>(UI_Alloc(sizeof(DynamicFeederData), 4));
    // UI_GetDynamicFeeder accepts only blocks recorded here; the table has room for 256 of them
    // between two resets.
    if (s_madeFeederCount < kMaxDynamicFeeders)
        s_madeFeeders[s_madeFeederCount++] = data;
    data->maxRows = maxRows;
    data->rowCount = 0;
    data->numColumns = numColumns;
    data->rows = maxRows ? static_cast<FeederRow *>(UI_Alloc(sizeof(FeederRow) * maxRows, 4)) : nullptr;
    for (int row = 0; row < maxRows; ++row) {
        FeederRow &r = data->rows[row];
        // The row is zeroed before its columns are set, because doing it afterwards would wipe the
        // pointer. It leaves both event texts empty and the status 0.
        std::memset(&r, 0, sizeof(r));
        r.columns = numColumns ? static_cast<FeederCell *>(UI_Alloc(sizeof(FeederCell) * numColumns, 4)) : nullptr;
        for (int column = 0; column < numColumns; ++column) {
            // One byte is added for the terminator: 10 characters need a size of 11. The lower
            // limit of 1 keeps the write to text[0] inside the buffer even for a negative
            // maxChars.
            int size = maxChars[column] + 1;
            size = size < 1 ? 1 : (size > FEEDER_CELL_MAX_SIZE ? FEEDER_CELL_MAX_SIZE : size);
            r.columns[column].type = types[column];
            r.columns[column].size = size;
            r.columns[column].text = static_cast<char *>(UI_Alloc(size, 1));
            r.columns[column].text[0] = 0;
        }
    }
    return data;
}

// Compares addresses and does not read through the pointer, so it can be called with any value. A
// null ends the loop at once and gives false.
bool UI_IsDynamicFeederData(const DynamicFeederData *data)
{
    for (int i = 0; data && i < s_madeFeederCount; ++i) {
        if (s_madeFeeders[i] == data)
            return true;
    }
    return false;
}

// Forgets the blocks without freeing or changing them. From here on a list that still points to
// one is treated as having no rows.
void UI_DynamicFeederReset()
{
    s_madeFeederCount = 0;
}

DynamicFeederData *UI_GetDynamicFeeder(ItemDef *listItem)
{
    // The runtime words of a list from a fast file hold whatever the file held: only rows this
    // process made count.
    listBoxDef *list = ListData(listItem);
    // The pointer must pass the check on the next line before anything is read through it; all
    // other functions here get their rows through this one.
    DynamicFeederData *data = list ? ListBox_Runtime(list)->dynamic : nullptr;
    return UI_IsDynamicFeederData(data) ? data : nullptr;
}

// Returns the first item that has both the fixed name and accepted rows; an item with the name
// alone is passed over and the search goes on. A null menu leads straight to the message.
ItemDef *UI_FindDynamicFeederItem(MenuDef *menu, const char *command)
{
    for (int i = 0; menu && i < menu->itemCount; ++i) {
        ItemDef *item = menu->items[i];
        if (item && item->window.name && !I_stricmp(item->window.name, kDynamicFeederItemName) &&
            UI_GetDynamicFeeder(item))
            return item;
    }
    Com_Printf(CON_CHANNEL_UI, "%s: no list item named \"%s\" with rows in menu \"%s\"\n", command,
               kDynamicFeederItemName, menu && menu->window.name ? menu->window.name : "");
    return nullptr;
}

void UI_DynamicFeederAddRow(ItemDef *listItem, const char *actionEvent, const char *focusEvent, int status, int argCount,
                            const char *const *args)
{
    DynamicFeederData *data = UI_GetDynamicFeeder(listItem);
    if (!data)
        return;
    // A full feeder drops the row and logs a message; it does not grow, since the rows were
    // allocated once with maxRows.
    if (data->rowCount >= data->maxRows) {
        Com_Printf(CON_CHANNEL_UI, "UI: Feeder only has %d rows - not enough for item %s\n", data->maxRows,
                   argCount > 0 ? args[0] : "");
        return;
    }
    FeederRow &row = data->rows[data->rowCount];
    I_strlcpy(row.actionEvent, actionEvent ? actionEvent : "", sizeof(row.actionEvent));
    if (focusEvent)
        I_strlcpy(row.focusEvent, focusEvent, sizeof(row.focusEvent));
    // The id is the row's index at the moment it is added, the value UI_DynamicFeederSetRowStatus
    // searches for.
    row.rowId = data->rowCount;
    row.status = status;
    // The first argument goes to the first script column and so on, until columns or arguments run
    // out. Columns left over keep the empty text from creation or the last clear.
    for (int column = FEEDER_FIRST_SCRIPT_COLUMN; column < data->numColumns && column - FEEDER_FIRST_SCRIPT_COLUMN < argCount;
         ++column) {
        FeederCell &cell = row.columns[column];
        const char *text = args[column - FEEDER_FIRST_SCRIPT_COLUMN];
        // For these types the argument is a translation key. The translation is done once, when
        // the row is added, so the cell keeps the language of that moment.
        if (cell.type == 1 || cell.type == 4 || cell.type == 7)
            text = UI_TranslateString(text);
        I_strlcpy(cell.text, text ? text : "", cell.size);
    }
    data->rowCount++;
}

// Empties the rows but keeps their memory for the next fill. With resetCursor false the cursor
// stays, so a list that refills itself can keep its place.
void UI_DynamicFeederClear(ItemDef *listItem, bool resetCursor)
{
    DynamicFeederData *data = UI_GetDynamicFeeder(listItem);
    if (!data)
        return;
    if (resetCursor)
        ListData(listItem)->cursorPos[0] = 0;
    // Goes from the last row to the first, lowering the count with each row, so the count is 0 at
    // the end.
    while (data->rowCount > 0) {
        FeederRow &row = data->rows[data->rowCount - 1];
        for (int column = 0; column < data->numColumns; ++column)
            row.columns[column].text[0] = 0;
        row.rowId = 0;
        row.status = 0;
        data->rowCount--;
    }
}

// Changes the first row with that id and stops; an unknown id or a list without rows changes
// nothing. A hidden status makes DynamicCellText drop the cells, a disabled one turns them grey.
void UI_DynamicFeederSetRowStatus(ItemDef *listItem, int rowId, int status)
{
    DynamicFeederData *data = UI_GetDynamicFeeder(listItem);
    for (int row = 0; data && row < data->rowCount; ++row) {
        if (data->rows[row].rowId == rowId) {
            data->rows[row].status = status;
            return;
        }
    }
}

void UI_DynamicFeederRaiseEvent(int localClientNum, UiContext *dc, ItemDef *listItem, const char *eventName)
{
    const char *name = eventName;
    // A name passed in wins. Otherwise the action stored with the cursor's row is used, and a list
    // without a valid current row runs nothing.
    if (!name || !name[0]) {
        int number = 0;
        if (!UI_FeederGetData(localClientNum, listItem, "action", &name, &number))
            return;
    }
    // The row's action can be an empty text, so the name is checked again after the lookup.
    if (name && name[0])
        Item_RunNamedEvent(localClientNum, dc, listItem, name);
}

void UI_DynamicFeederPopulate(int localClientNum, UiContext *dc, ItemDef *listItem)
{
    // Rows the commands added stay unless the list fills itself.
    if (!UI_GetDynamicFeeder(listItem) || !Item_HasNamedEvent(listItem, "Populate"))
        return;
    // Clearing comes first, as the event adds its rows behind the existing ones and would
    // otherwise double them. The cursor is kept, and UI_FeederValidateSelection corrects it if the
    // new list is shorter.
    UI_DynamicFeederClear(listItem, false);
    Item_RunNamedEvent(localClientNum, dc, listItem, "Populate");
}
