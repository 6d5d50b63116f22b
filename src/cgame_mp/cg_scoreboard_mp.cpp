/*
 * Keeps a per-local-client copy of the match standings and answers row, cell, place and statistic
 * queries from it. CG_ScoreboardUpdateData refills the copy from the client game's globals,
 * packing valid clients in the order of the sorted client list, and then lays out the columns from
 * the column types it has just copied. Queries turn a row, team and order into a record index
 * through CG_ScoreboardGetRow, then read that record. The name and client-number orders are index
 * lists, rebuilt on the first query that needs them after an update. Place for a score, objective
 * text and team colour read the client game's globals directly and don't depend on the copy.
 */
#include "cgame_mp/cg_scoreboard_mp.h"

#include <algorithm>
#include <cinttypes>
#include <cstring>
#include <iterator>

#include "cgame/cg_dvars.h"
#include "cgame/cg_main.h"
#include "client/cl_rank.h"
#include "ddl/ddl_runtime.h"
#include "game/g_client_fields.h"
#include "gfx_d3d/r_material.h"
#include "live/live_base.h"
#include "live/live_players.h"
#include "qcommon/com_gametype_settings.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "stringed/stringed_hooks.h"
#include "cgame_mp/cg_local_mp.h"
#include "ui/ui_text.h"
#include "universal/q_shared.h"

// One board per local client. The functions here reach it through Data, which turns an
// out-of-range client number into null.
MatchScoreBoardData matchScoreBoardData[MAX_LOCAL_CLIENTS];

namespace {

constexpr int kImageTrackUi = 7;
constexpr int kRankColumnDisplay = 14;
constexpr int kGametypeSettingTeamCount = 4;
// Starting value of a team's league id before any member is stored. It has to differ from 0, which
// StoreClient uses for members whose ids disagree.
constexpr uint64_t kNoLeagueTeam = ~0ull;
// Column widths are fractions of the whole board. BuildColumns subtracts the fixed ones from 1 and
// splits the rest among the statistic columns.
constexpr float kNameWidthWide = 0.31f;
constexpr float kNameWidthNarrow = 0.45f;
constexpr float kPingWidth = 0.1f;

// The table below is indexed directly by column type, so its order must follow the
// SCOREBOARD_TYPE_ values: KILLS sits at 3, RATIO at 12, X2SCORE at 17. A new type needs its entry
// at the matching position and a new SCOREBOARD_TYPE_LAST.
struct ColumnTypeName {
    // The text CG_ScoreboardGetStatByName compares with, ignoring case.
    const char *name;
    // The text handed out as the column's header, both in the layout and by
    // CG_ScoreboardGetColumnHeader.
    const char *header;
};

// Types 0 and 1 carry no statistic.
const ColumnTypeName s_columnTypes[SCOREBOARD_TYPE_LAST + 1] = {
    {"", ""},
    {"", ""},
    {"SCORE", "MPUI_SCORE"},
    {"KILLS", "MPUI_KILLS"},
    {"DEATHS", "MPUI_DEATHS"},
    {"ASSISTS", "MPUI_ASSISTS"},
    {"DEFENDS", "MPUI_DEFENDS"},
    {"PLANTS", "MPUI_PLANTS"},
    {"DEFUSES", "MPUI_DEFUSES"},
    {"RETURNS", "MPUI_RETURNS"},
    {"CAPTURES", "MPUI_CAPTURES"},
    {"DESTRUCTIONS", "MPUI_DESTRUCTIONS"},
    {"RATIO", "MPUI_RATIO"},
    {"SURVIVED", "MPUI_SURVIVED"},
    {"STABS", "MPUI_STABS"},
    {"TOMAHAWKS", "MPUI_TOMAHAWKS"},
    {"HUMILIATED", "MPUI_HUMILIATED"},
    {"X2SCORE", "MPUI_X2SCORE"},
    {"HEADSHOTS", "MPUI_HEADSHOTS"},
    {"DOWNS", "MPUI_DOWNS"},
    {"REVIVES", "MPUI_REVIVES"},
    {"AGRKILLS", "MPUI_AGRKILLS"},
    {"HACKS", "MPUI_HACKS"},
    {"POINTS", "MPUI_POINTS"},
    {"KILLS_CONFIRMED", "MPUI_KILLS_CONFIRMED"},
    {"KILLS_DENIED", "MPUI_KILLS_DENIED"},
};

// Also the bounds check that makes a type usable as an index into s_columnTypes in BuildColumns.
bool IsStatType(int type)
{
    return type >= SCOREBOARD_TYPE_FIRST && type <= SCOREBOARD_TYPE_LAST;
}

MatchScoreBoardData *Data(int localClientNum)
{
    return localClientNum >= 0 && localClientNum < MAX_LOCAL_CLIENTS ? &matchScoreBoardData[localClientNum] : nullptr;
}

// Builds the score record from a client's info. The leading score words are the match's
// configurable columns and stay in slot order, so slot i here belongs to columnTypes[i]. Words 5
// to 9 also feed named fields, whatever columns the game type shows.
clientScore_t ScoreBlockOf(const cg_client_info_t &ci)
{
    clientScore_t score{};
    score.ping = ci.ping;
    score.status_icon = ci.statusIcon;
    score.place = ci.place;
    score.score = ci.score;
    score.kills = ci.kills;
    score.assists = ci.scoreWords[8];
    score.deaths = ci.deaths;
    score.wagerWinnings = ci.wagerWinnings;
    std::copy(ci.scoreWords, ci.scoreWords + SCOREBOARD_COLUMN_TYPES, score.scoreboardColumns);
    score.downs = ci.scoreWords[5];
    score.revives = ci.scoreWords[6];
    score.headshots = ci.scoreWords[7];
    score.currentStreak = ci.scoreWords[9];
    return score;
}

// Appends one client at index numClients. The caller must reset the counts and the league ids
// first and leave room in the array, because neither is checked here. Call order becomes stored
// order, which the place functions rely on.
void StoreClient(MatchScoreBoardData *data, const cg_client_info_t &ci)
{
    MatchScoreBoardClient &record = data->clients[data->numClients];
    record.clientNum = ci.clientNum;
    record.xuid = ci.xuid;
    record.leagueTeamID = ci.leagueTeamID;
    record.rank = ci.rank;
    record.prestige = ci.prestige;
    record.ffaTeam = ci.ffaTeam;
    I_strlcpy(record.name, ci.name, sizeof(record.name));
    I_strlcpy(record.clanAbbrev, ci.clanAbbrev, sizeof(record.clanAbbrev));
    record.score = ScoreBlockOf(ci);
    record.team = ci.team;
    record.clanTagValidated = ci.clanAbbrevZV != 0;
    record.isInfoValid = true;
    // The team indexes leagueTeamIDs, so a value outside the table skips the league bookkeeping
    // while the client is still stored.
    if (ci.team >= 0 && ci.team < CG_TEAM_COUNT) {
        uint64_t &league = data->leagueTeamIDs[ci.team];
        // The first member sets the team's id, equal ids keep it, and a differing one turns it to
        // 0, where it stays. Members with ids 7, 7, 9, 7 give 7, 7, 0, 0.
        league = league == kNoLeagueTeam || league == ci.leagueTeamID ? ci.leagueTeamID : 0;
    }
    ++data->numClients;
    if (ci.team == 1)
        ++data->team1Count;
}

// Gives the scr_xpscale value only when the controller belongs to one of the XP groups. Without a
// shared group bit, or when the dvar doesn't exist, the scale is a neutral 1.
float XpScale(int localClientNum)
{
    const uint32_t groups = Live_GetControllerGroups(Com_LocalClient_GetControllerIndex(localClientNum));
    if (!(groups & Live_GetXPGroupsMask()))
        return 1.0f;
    const dvar_t *scale = CG_FindDvar("scr_xpscale");
    return scale ? Dvar_GetFloat(scale) : 1.0f;
}

void AddColumn(MatchScoreBoardData *data, int kind, float width, const char *header, int alignment, int type)
{
    // A column past the limit is reported and dropped, so the layout stays within its array and
    // the earlier columns remain usable.
    if (data->numColumns >= SCOREBOARD_MAX_COLUMNS) {
        Com_PrintError(CON_CHANNEL_ERROR, "Unable to add scoreboard column '%s'. Column limit reached.\n", header);
        return;
    }
    data->columns[data->numColumns++] = {kind, width, header, alignment, type};
}

// Appends to the layout, so numColumns must be 0 and columnTypes must be filled before the call.
// Fixed columns take their share first and the statistic columns split what is left equally. In
// the wide layout the fixed part is 0.48; with ping text it is 0.58, so five statistics get 0.42 /
// 5 = 0.084 each.
void BuildColumns(int localClientNum, MatchScoreBoardData *data)
{
    float used;
    if (CG_IsWideScoreboardLayout(localClientNum)) {
        AddColumn(data, 0, 0.07f, "", 1, 0);
        AddColumn(data, 1, 0.05f, "", 1, 0);
        AddColumn(data, SCOREBOARD_KIND_NAME, kNameWidthWide, "", 0, 0);
        AddColumn(data, 3, 0.05f, "", 0, 0);
        used = 0.07f + 0.05f + kNameWidthWide + 0.05f;
    } else {
        AddColumn(data, SCOREBOARD_KIND_NAME, kNameWidthNarrow, "", 0, 0);
        used = kNameWidthNarrow;
    }
    // The ping column is drawn last, but its width must be counted before the statistic columns
    // are sized, or the total would exceed the board. That is why the flag is tested twice.
    const bool pingText = cg_scoreboardPingText && Dvar_GetBool(cg_scoreboardPingText);
    if (pingText)
        used += kPingWidth;
    const int statColumns =
        static_cast<int>(std::count_if(data->columnTypes, data->columnTypes + SCOREBOARD_COLUMN_TYPES, IsStatType));
    // No statistic column means no division, and capping the used share at 1 keeps the width from
    // going negative.
    const float width = statColumns ? (1.0f - std::min(used, 1.0f)) / static_cast<float>(statColumns) : 0.0f;
    for (const int32_t type : data->columnTypes) {
        if (IsStatType(type))
            AddColumn(data, SCOREBOARD_KIND_STAT, width, s_columnTypes[type].header, 2, type);
    }
    if (pingText)
        AddColumn(data, SCOREBOARD_KIND_PING, kPingWidth, "CGAME_SB_PING", 2, 0);
}

// Sorts record indices, not the records, so the score order of clients stays intact. Names compare
// without regard to case, and std::sort isn't stable, so clients with equal names may come out in
// either order.
void SortIndices(MatchScoreBoardData *data, int32_t *order, bool byName)
{
    for (int i = 0; i < data->numClients; ++i)
        order[i] = i;
    const MatchScoreBoardClient *clients = data->clients;
    std::sort(order, order + data->numClients, [clients, byName](int a, int b) {
        if (byName)
            return I_stricmp(clients[a].name, clients[b].name) < 0;
        return clients[a].clientNum < clients[b].clientNum;
    });
}

// Both index lists are rebuilt together because they share one flag. Code that changes the records
// or their number must set needsSort, or the lists would point at the wrong records.
void SortIfNeeded(MatchScoreBoardData *data)
{
    if (!data->needsSort)
        return;
    SortIndices(data, data->sortedByName, true);
    SortIndices(data, data->sortedByClientNum, false);
    data->needsSort = false;
}

// The row-th record of a team in a list of record indices; -1 when there is none.
int NthOfTeam(const MatchScoreBoardData *data, const int32_t *order, int row, int team, bool exceptTeam)
{
    if (row < 0)
        return -1;
    for (int i = 0; i < data->numClients; ++i) {
        const int index = order ? order[i] : i;
        const bool match = exceptTeam ? data->clients[index].team != team : data->clients[index].team == team;
        // The countdown runs only on a match, since && stops before it otherwise. With row 1, the
        // first match lowers row to 0 and the second one is returned.
        if (match && row-- == 0)
            return index;
    }
    return -1;
}

int RowInStoredOrder(const MatchScoreBoardData *data, int row, int team)
{
    if (team != SCOREBOARD_TEAM_ALL)
        return NthOfTeam(data, nullptr, row, team, false);
    // For all teams, team 1 comes first and everyone else follows, each group in score order. With
    // three clients on team 1, row 4 becomes row 1 of the others, the second record not on team 1.
    // A row number here is therefore not a record index.
    if (row < data->team1Count)
        return NthOfTeam(data, nullptr, row, 1, false);
    return NthOfTeam(data, nullptr, row - data->team1Count, 1, true);
}

// Data is dereferenced without a check because CG_ScoreboardGetRow already returns -1 for a client
// number that has no board.
const MatchScoreBoardClient *RowRecord(int localClientNum, int row, int team, int order)
{
    const int index = CG_ScoreboardGetRow(localClientNum, row, team, order);
    return index >= 0 ? &Data(localClientNum)->clients[index] : nullptr;
}

// Looks up which slot the match assigned to the type and reads that slot, the first one if the
// type appears twice. The found flag lets a caller tell a missing column from a real value of -1.
int ColumnValueOrWarn(const clientScore_t *score, int type, const int32_t *columnTypes, bool *found)
{
    for (int i = 0; i < SCOREBOARD_COLUMN_TYPES; ++i) {
        if (columnTypes[i] != type)
            continue;
        *found = true;
        // The score comes from its own field rather than from the column slot.
        if (type == SCOREBOARD_TYPE_SCORE)
            return score->score;
        const int value = score->scoreboardColumns[i];
        // X2SCORE is held at a tenth of the value shown: a stored 35 is returned as 350.
        return type == SCOREBOARD_TYPE_X2SCORE ? value * 10 : value;
    }
    *found = false;
    const char *name = G_GetScoreboardColumnTypeName(type);
    Com_PrintWarning(CON_CHANNEL_ERROR, "Scoreboard column type %s was accessed but is not valid for current gametype.\n",
                     name ? name : "");
    return -1;
}

const char *FormatColumnValue(int type, const clientScore_t *score, const int32_t *columnTypes)
{
    // The ratio isn't read from its slot but worked out from the kills and deaths columns. Zero
    // deaths divide by 1, so 7 kills give "7.00" without a death and "3.50" with two.
    if (type == SCOREBOARD_TYPE_RATIO) {
        const int kills = CG_ScoreboardGetColumnValue(score, SCOREBOARD_TYPE_KILLS, columnTypes);
        const int deaths = CG_ScoreboardGetColumnValue(score, SCOREBOARD_TYPE_DEATHS, columnTypes);
        return va("%.2f", static_cast<double>(kills) / static_cast<double>(deaths ? deaths : 1));
    }
    return va("%i", CG_ScoreboardGetColumnValue(score, type, columnTypes));
}

const char *NameCell(const MatchScoreBoardClient &record)
{
    if (!record.clanAbbrev[0])
        return va("%s", record.name);
    char text[LIVE_CLAN_NAME_SIZE];
    // The text buffer ends with this function, so the result goes through va instead of being
    // returned directly. The "%s" format also keeps percent signs in a name literal.
    return va("%s", Live_FormatClanName(record.clanAbbrev, record.name, record.clanTagValidated, text, sizeof(text)));
}

const char *XuidText(uint64_t xuid)
{
    return va("%" PRIu64, xuid);
}

} // namespace

// Resets everything to zero, including the league ids, which get their "none seen" value only in
// CG_ScoreboardUpdateData.
void CG_ScoreboardClearData(int localClientNum)
{
    MatchScoreBoardData *data = Data(localClientNum);
    if (!data)
        return;
    *data = MatchScoreBoardData{};
    data->needsSort = true;
}

bool CG_IsWideScoreboardLayout(int)
{
    return true;
}

void CG_ScoreboardUpdateData(int localClientNum)
{
    MatchScoreBoardData *data = Data(localClientNum);
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    const CgameStatic *cgs = CG_GetLocalClientStatics(localClientNum);
    // Leaves the previous board untouched when the client's globals or statics aren't available.
    if (!data || !cgameGlob || !cgs)
        return;
    // The counts must be zero before the loop and BuildColumns, since StoreClient and AddColumn
    // both append at them.
    data->numClients = 0;
    data->team1Count = 0;
    data->numColumns = 0;
    std::fill(std::begin(data->leagueTeamIDs), std::end(data->leagueTeamIDs), kNoLeagueTeam);
    std::copy(std::begin(cgameGlob->teamScores), std::end(cgameGlob->teamScores), data->teamScores);
    I_strlcpy(data->mapName, cgs->mapname, sizeof(data->mapName));
    I_strlcpy(data->gameType, cgs->gametype, sizeof(data->gameType));
    data->gametypeSetting = Com_GametypeSettings_GetSetting(kGametypeSettingTeamCount);
    data->xpScale = XpScale(localClientNum);
    std::copy(cgameGlob->scoreboardColumnTypes, cgameGlob->scoreboardColumnTypes + SCOREBOARD_COLUMN_TYPES,
              data->columnTypes);
    for (const int32_t clientNum : cgameGlob->sortedClients) {
        // An out-of-range number ends the list, while a client without valid info is merely
        // skipped, so the stored records have no gaps.
        if (clientNum < 0 || clientNum >= CG_MAX_CLIENTS)
            break;
        const cg_client_info_t &ci = cgameGlob->clientinfo[clientNum];
        if (ci.infoValid)
            StoreClient(data, ci);
    }
    // Only the flag is cleared in the unused records; their other fields may still hold data from
    // an earlier update, so readers must stop at numClients.
    for (int i = data->numClients; i < CG_MAX_CLIENTS; ++i)
        data->clients[i].isInfoValid = false;
    // Sorting waits until a name or client-number order is requested, so an update nobody queries
    // that way costs no sort.
    data->needsSort = true;
    BuildColumns(localClientNum, data);
}

void CG_ScoreboardRegisterDvarsMP()
{
    Dvar_RegisterColor("cg_ScoresPing_HighColor", 0.8f, 0.0f, 0.0f, 1.0f, 1, "Color for high ping");
    Dvar_RegisterColor("cg_ScoresPing_MedColor", 0.8f, 0.8f, 0.0f, 1.0f, 1, "Color for medium ping");
    Dvar_RegisterColor("cg_ScoresPing_LowColor", 0.0f, 0.75f, 0.0f, 1.0f, 1, "Color for low ping");
    Dvar_RegisterColor("cg_ScoresPing_BgColor", 0.25f, 0.25f, 0.25f, 0.5f, 1, "Background color of ping");
    Dvar_RegisterColor("cg_scoreboardMyColor", 1.0f, 0.8f, 0.4f, 1.0f, 0,
                       "The local player's font color when shown in scoreboard");
}

// The results aren't kept; the calls matter only for registering the materials.
void CG_ScoreboardRegisterMaterials()
{
    static const char *const names[] = {"white", "white", "white", "white", "white", "black",
                                        "hudscoreboardscroll_uparrow", "hudscoreboardscroll_upkey",
                                        "hudscoreboardscroll_downarrow", "hudscoreboardscroll_downkey"};
    for (const char *name : names)
        Material_Register(name, kImageTrackUi, true, -1);
}

int CG_ScoreboardGetRow(int localClientNum, int row, int team, int order)
{
    MatchScoreBoardData *data = Data(localClientNum);
    // The test against the total is an early exit. A row within it can still lie past the end of
    // its team, in which case NthOfTeam returns -1.
    if (!data || row < 0 || row >= data->numClients)
        return -1;
    switch (order) {
    case SCOREBOARD_ORDER_NAME:
        SortIfNeeded(data);
        return NthOfTeam(data, data->sortedByName, row, team, false);
    case SCOREBOARD_ORDER_CLIENT:
        SortIfNeeded(data);
        return NthOfTeam(data, data->sortedByClientNum, row, team, false);
    default:
        return RowInStoredOrder(data, row, team);
    }
}

int CG_ScoreboardGetColumnValue(const clientScore_t *score, int type, const int32_t *columnTypes)
{
    bool found;
    return ColumnValueOrWarn(score, type, columnTypes, &found);
}

int CG_ScoreboardGetTeamCount(int localClientNum, int team)
{
    const MatchScoreBoardData *data = Data(localClientNum);
    if (!data)
        return 0;
    if (team == SCOREBOARD_TEAM_ALL)
        return data->numClients;
    return static_cast<int>(std::count_if(data->clients, data->clients + data->numClients,
                                          [team](const MatchScoreBoardClient &c) { return c.team == team; }));
}

int CG_ScoreboardGetRowTeam(int localClientNum, int row, int order)
{
    const MatchScoreBoardClient *record = RowRecord(localClientNum, row, SCOREBOARD_TEAM_ALL, order);
    return record ? record->team : -1;
}

// Always uses the stored order, so the row must come from a list shown in that order.
const char *CG_ScoreboardGetRowXuidText(int localClientNum, int row, int team)
{
    const MatchScoreBoardClient *record = RowRecord(localClientNum, row, team, SCOREBOARD_ORDER_STORED);
    return record ? XuidText(record->xuid) : "";
}

// Column numbers here are the list's own, not indices into the layout that BuildColumns makes.
// Numbers 5 to 9 are the match's statistic slots 0 to 4, so column 7 shows the type in
// columnTypes[2]. Unlisted numbers give an empty text.
const char *CG_ScoreboardGetCellText(int localClientNum, int column, int row, int team, int order)
{
    const MatchScoreBoardClient *record = RowRecord(localClientNum, row, team, order);
    if (!record)
        return "";
    switch (column) {
    case 0:
        return XuidText(record->xuid);
    case 2: {
        const char *rank = CL_GetRankData(record->rank, kRankColumnDisplay);
        return rank ? rank : "";
    }
    case 4:
        return NameCell(*record);
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
        return FormatColumnValue(Data(localClientNum)->columnTypes[column - 5], &record->score,
                                 Data(localClientNum)->columnTypes);
    default:
        return "";
    }
}

int CG_ScoreboardGetRowWagerWinnings(int localClientNum, int row, int team, int order)
{
    const MatchScoreBoardClient *record = RowRecord(localClientNum, row, team, order);
    return record ? record->score.wagerWinnings : 0;
}

// The column is a statistic slot counted from 0, without the offset of 5 used by
// CG_ScoreboardGetCellText. Slot 2 here heads cell column 7.
const char *CG_ScoreboardGetColumnHeader(int localClientNum, int column)
{
    const MatchScoreBoardData *data = Data(localClientNum);
    if (!data || column < 0 || column >= SCOREBOARD_COLUMN_TYPES)
        return "";
    const int type = data->columnTypes[column];
    return type >= 0 && type <= SCOREBOARD_TYPE_LAST ? s_columnTypes[type].header : "";
}

// Returns a record index, as CG_ScoreboardGetPlaceWithTies expects, not a row for the row
// functions.
int CG_ScoreboardFindLocalPlayer(int localClientNum, int controller)
{
    const MatchScoreBoardData *data = Data(localClientNum);
    // A controller nobody signed in with has no player in the match.
    const bool signedIn = Live_IsSignedIn(controller);
    const uint64_t xuid = signedIn ? Live_GetXuid(controller) : 0;
    // Testing signedIn in the loop keeps the placeholder id 0 from matching a record whose xuid is
    // 0.
    for (int i = 0; signedIn && data && i < data->numClients; ++i) {
        if (data->clients[i].xuid == xuid)
            return i;
    }
    Com_Printf(CON_CHANNEL_SYSTEM, "Couldn't find local player in match scoreboard!\n");
    return -1;
}

// Takes a record index and walks up while the score above is equal, so tied players share the best
// place. For scores 50, 40, 40, 30, index 2 gives place 2 and index 3 gives place 4. It relies on
// records being in score order; an invalid index gives 1.
int CG_ScoreboardGetPlaceWithTies(int localClientNum, int index)
{
    const MatchScoreBoardData *data = Data(localClientNum);
    if (!data || index < 0 || index >= data->numClients) {
        Com_Printf(CON_CHANNEL_SYSTEM, "Tried to access invalid location in match score board!\n");
        return 1;
    }
    while (index > 0 && data->clients[index - 1].score.score == data->clients[index].score.score)
        --index;
    return index + 1;
}

int CG_ScoreboardGetStatByName(int localClientNum, uint64_t xuid, const char *name)
{
    const MatchScoreBoardData *data = Data(localClientNum);
    if (!data || !name)
        return 0;
    // The search starts at the first statistic type, so the two entries without a statistic can't
    // be chosen.
    int type = SCOREBOARD_TYPE_FIRST;
    while (type <= SCOREBOARD_TYPE_LAST && I_stricmp(s_columnTypes[type].name, name))
        ++type;
    if (type > SCOREBOARD_TYPE_LAST)
        return 0;
    const MatchScoreBoardClient *end = data->clients + data->numClients;
    const MatchScoreBoardClient *record =
        std::find_if(data->clients, end, [xuid](const MatchScoreBoardClient &c) { return c.xuid == xuid; });
    if (record == end)
        return 0;
    bool found;
    const int value = ColumnValueOrWarn(&record->score, type, data->columnTypes, &found);
    // A missing column and a negative value both become 0, so callers can't tell them from a true
    // zero. The missing column still prints its warning.
    return found && value > 0 ? value : 0;
}

// Gives the place a score would take by counting valid clients ahead of it, stopping at the first
// that doesn't beat it. Against 50, 40, 30, a score of 40 gets place 2 and a score of 10 gets
// place 4. Without client globals the answer is 1.
int CG_ScoreboardGetPlaceForScore(int localClientNum, int score)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    int place = 1;
    for (int i = 0; cgameGlob && i < std::min<int>(cgameGlob->numScores, CG_MAX_CLIENTS); ++i) {
        const int clientNum = cgameGlob->sortedClients[i];
        // Skipped entries don't raise the place, so gaps in the list don't push a score down.
        if (clientNum < 0 || clientNum >= CG_MAX_CLIENTS || !cgameGlob->clientinfo[clientNum].infoValid)
            continue;
        if (cgameGlob->clientinfo[clientNum].score <= score)
            break;
        ++place;
    }
    return place;
}

const char *CG_ScoreboardGetObjectiveText(int localClientNum)
{
    // The objective text is the server's client value 2.
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    // The limit's type comes from the game-type definition, which a fast file brings.
    if (!cgameGlob || Com_GametypeSettings_GetType("scoreLimit") != DDL_UINT_TYPE)
        return "";
    const int limit = static_cast<int>(Com_GametypeSettings_GetValueByName("scoreLimit", false));
    // Without a positive limit the text is translated as it stands; otherwise the limit is
    // inserted into the translated text as its integer argument.
    if (limit <= 0)
        return SEH_TranslateMessage(cgameGlob->clientDvarText, "game objective display", 0);
    return UI_FormatWithIntArg(UI_TranslateString(cgameGlob->clientDvarText), limit);
}

// The answer is relative to the local player's own team: on team 1, team 1 gives '8' and team 2
// gives '9'. If either team is something other than 1 or 2, there are no sides to compare and the
// result is the neutral '7'.
char CG_GetTeamColorCode(int team, int localClientNum)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob || (team != 1 && team != 2))
        return '7';
    const int clientNum = cgameGlob->clientNum;
    if (clientNum < 0 || clientNum >= CG_MAX_CLIENTS)
        return '7';
    const int own = cgameGlob->clientinfo[clientNum].team;
    if (own != 1 && own != 2)
        return '7';
    return own == team ? '8' : '9';
}
