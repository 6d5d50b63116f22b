#pragma once
// The multiplayer scoreboard's side in the client game: the match score board rebuilt from every
// snapshot (its records in score order, the column layout, the name and client-number orders and
// the text of each cell) that the menus' list feeders and expressions read, and the scoreboard
// menu while it is up: whether it shows (with a 100 ms fade after it is dropped), the first row
// that keeps the local player on the page, the row scale, the controller keys over the player
// rows and "setFocusScoreboard". Main thread.
#include <cstdint>

#include "cgame/cg_local.h"
#include "game/g_client_state.h"
#include "game/g_match_state.h"

enum : int {
    SCOREBOARD_MAX_COLUMNS = 12,
    // The match state's column types, one column value of the score record each.
    SCOREBOARD_COLUMN_TYPES = MAX_SCOREBOARD_COLUMNS,
    SCOREBOARD_TEAM_ALL = 10,
    SCOREBOARD_TEAM_SPECTATOR = 9,
    SCOREBOARD_ORDER_STORED = 0,
    SCOREBOARD_ORDER_NAME = 1,
    SCOREBOARD_ORDER_CLIENT = 2,
    // Column types that carry a statistic.
    SCOREBOARD_TYPE_FIRST = 2,
    SCOREBOARD_TYPE_LAST = 25,
    SCOREBOARD_TYPE_SCORE = 2,
    SCOREBOARD_TYPE_KILLS = 3,
    SCOREBOARD_TYPE_DEATHS = 4,
    SCOREBOARD_TYPE_RATIO = 12,
    SCOREBOARD_TYPE_X2SCORE = 17,
    // Kinds of the layout's columns.
    SCOREBOARD_KIND_NAME = 2,
    SCOREBOARD_KIND_STAT = 5,
    SCOREBOARD_KIND_PING = 6,
};

// UI menu states of the scoreboard and its two pop-ups.
enum : int {
    SCOREBOARD_MENU_NONE = 0,
    SCOREBOARD_MENU = 8,
    SCOREBOARD_MENU_PLAYERCARD = 9,
    SCOREBOARD_MENU_UNMUTE_ERROR = 10,
};

// The controller keys the scoreboard answers (key numbers of the client's key table).
enum : int {
    SCOREBOARD_KEY_A = 1,
    SCOREBOARD_KEY_X = 3,
    SCOREBOARD_KEY_Y = 4,
    SCOREBOARD_KEY_DPAD_UP = 20,
    SCOREBOARD_KEY_DPAD_DOWN = 21,
};

struct MatchScoreBoardClient {
    uint64_t xuid;
    uint64_t leagueTeamID;
    int32_t rank;
    int32_t prestige;
    int32_t clientNum;
    int32_t ffaTeam;
    char name[32];
    char clanAbbrev[8];
    clientScore_t score;
    int32_t team;
    bool isInfoValid;
    bool clanTagValidated;
};

struct MatchScoreBoardColumn {
    int32_t kind;
    float width; // fraction of the scoreboard's width
    const char *header;
    int32_t alignment;
    int32_t type;
};

// Valid clients are stored packed in score order: records 0..numClients-1 are the valid ones.
struct MatchScoreBoardData {
    MatchScoreBoardClient clients[CG_MAX_CLIENTS];
    int32_t columnTypes[SCOREBOARD_COLUMN_TYPES];
    MatchScoreBoardColumn columns[SCOREBOARD_MAX_COLUMNS];
    int32_t numClients;
    int32_t team1Count;
    int32_t numColumns;
    uint64_t leagueTeamIDs[CG_TEAM_COUNT]; // all bits: none seen yet; 0: the members' ids differ
    int32_t teamScores[CG_TEAM_COUNT];
    int32_t sortedByName[CG_MAX_CLIENTS];
    int32_t sortedByClientNum[CG_MAX_CLIENTS];
    char mapName[32];
    char gameType[32];
    bool needsSort;
    uint32_t gametypeSetting;
    float xpScale;
};

extern MatchScoreBoardData matchScoreBoardData[MAX_LOCAL_CLIENTS];

void CG_ScoreboardClearData(int localClientNum);
void CG_ScoreboardUpdateData(int localClientNum);
void CG_ScoreboardRegisterDvarsMP();
void CG_ScoreboardRegisterMaterials();
// The local client's split-screen viewport is not narrow (always so with one local client).
bool CG_IsWideScoreboardLayout(int localClientNum);

// Feeders and expressions. A row that does not exist gives the empty text, 0 or -1 as stated.
int CG_ScoreboardGetTeamCount(int localClientNum, int team);
// The team of the row (all teams), -1 when there is no such row.
int CG_ScoreboardGetRowTeam(int localClientNum, int row, int order);
const char *CG_ScoreboardGetRowXuidText(int localClientNum, int row, int team);
const char *CG_ScoreboardGetCellText(int localClientNum, int column, int row, int team, int order);
int CG_ScoreboardGetRowWagerWinnings(int localClientNum, int row, int team, int order);
const char *CG_ScoreboardGetColumnHeader(int localClientNum, int column);
int CG_ScoreboardFindLocalPlayer(int localClientNum, int controller);
int CG_ScoreboardGetPlaceWithTies(int localClientNum, int index);
int CG_ScoreboardGetStatByName(int localClientNum, uint64_t xuid, const char *name);
int CG_ScoreboardGetPlaceForScore(int localClientNum, int score);
const char *CG_ScoreboardGetObjectiveText(int localClientNum);
// The colour digit of a team in obituary names: '8' the local player's side, '9' the other, '7'.
char CG_GetTeamColorCode(int team, int localClientNum);

// The record index of a row of a team in an order; -1 when there is no such row.
int CG_ScoreboardGetRow(int localClientNum, int row, int team, int order);
// The value of a column type among the match's five; -1 with a warning when the match has none.
int CG_ScoreboardGetColumnValue(const clientScore_t *score, int type, const int32_t *columnTypes);

// Visibility, scrolling and keys.
bool CG_IsPopupMenuActive(int localClientNum);
bool CG_IsIntermission(int localClientNum);
bool CG_UpdateScoreboard(int localClientNum);
void CG_ScoreboardComputeScrollStart(int localClientNum);
float CG_ScoreboardGetScale();
int CG_ScoreboardGetRowCount(int localClientNum);
void CG_ScoreboardSelectNext(int localClientNum);
void CG_ScoreboardSelectPrevious(int localClientNum);
bool CG_ScoreboardHandleKey(int localClientNum, int key);
bool CG_ScoreboardHandleKeyOnline(int localClientNum, int key);
bool CG_ScoreboardHandleKeyOffline(int localClientNum, int key);
void CG_ScoreboardAddCommands();
