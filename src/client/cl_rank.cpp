#include "client/cl_rank.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "bgame/bg_unlockable_items.h"
#include "bgame/bg_unlockable_items_mp.h"
#include "client/con_channels.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "universal/com_stringtable.h"
#include "universal/q_parse.h"

namespace {

enum : int {
    RANK_COLUMN_ID = 0,
    RANK_COLUMN_MIN_XP = 2,
    RANK_COLUMN_MAX_XP = 7,
    RANK_COLUMN_UNLOCKS = 17,
};

struct RankData {
    bool isValid;
    int maxRank;
    int minXp[MAX_RANK_ROWS];
    int maxXp[MAX_RANK_ROWS];
    int rankId[MAX_RANK_ROWS];
    uint8_t unlocks[MAX_RANK_ROWS][RANK_UNLOCK_TYPES];
    int maxRankXp;
    int maxPrestige;
};

RankData s_rankData = {false, 0, {}, {}, {}, {}, 0, -1};

int CellInt(const StringTable *table, int row, int column)
{
    return std::atoi(StringTable_GetColumnValueForRow(table, row, column));
}

// "name [count] name [count] ...": a name without a count grants one token.
void ParseUnlocks(const char *text, uint8_t *unlocks)
{
    Com_BeginParseSession("unlocks");
    const char *p = text;
    const char *token = Com_Parse(&p);
    while (*token) {
        const int id = BG_UnlockablesGetUnlockIndexFromName(token);
        const bool valid = id >= 0 && id < RANK_UNLOCK_TYPES;
        if (!valid)
            Com_Printf(CON_CHANNEL_DDL, "Unlock name %s not found or invalid ID %d\n", token, id);
        token = p ? Com_Parse(&p) : "";
        const uint8_t count = static_cast<uint8_t>(std::atoi(token));
        if (count)
            token = p ? Com_Parse(&p) : "";
        if (valid)
            unlocks[id] = count ? count : 1;
    }
    Com_EndParseSession();
}

// Ranks usually sit in the row of their own number; a gap moves them further down.
int RowOfRank(int rankId)
{
    if (!s_rankData.isValid || rankId < 0 || rankId >= MAX_RANK_ROWS)
        return -1;
    for (int row = rankId; row <= s_rankData.maxRank; ++row) {
        if (s_rankData.rankId[row] == rankId)
            return row;
    }
    return -1;
}

// Column 1 of the icon table's "maxprestige" row; -1 without that row.
int ReadMaxPrestige()
{
    const StringTable *table = BG_UnlockablesFindTable(Com_SessionMode_IsZombiesGame() ? "mp/rankicontable_zm.csv"
                                                                                       : "mp/rankicontable.csv");
    if (!table || StringTable_FindRowForValue(table, 0, "maxprestige") < 0)
        return -1;
    return std::atoi(StringTable_Lookup(table, 0, "maxprestige", 1));
}

} // namespace

void CL_LoadRankTable()
{
    std::memset(&s_rankData, 0, sizeof(s_rankData));
    s_rankData.maxPrestige = ReadMaxPrestige();
    const StringTable *table =
        BG_UnlockablesFindTable(Com_SessionMode_IsZombiesGame() ? "mp/rankTable_zm.csv" : "mp/rankTable.csv");
    if (!table || table->rowCount <= 0)
        return;
    if (table->rowCount > MAX_RANK_ROWS) {
        Com_PrintError(CON_CHANNEL_DDL, "Rank table %s has %i rows, at most %i are allowed\n", table->name,
                       table->rowCount, MAX_RANK_ROWS);
        return;
    }
    s_rankData.maxRank = table->rowCount - 1;
    for (int row = 0; row < table->rowCount; ++row) {
        s_rankData.rankId[row] = CellInt(table, row, RANK_COLUMN_ID);
        s_rankData.minXp[row] = CellInt(table, row, RANK_COLUMN_MIN_XP);
        s_rankData.maxXp[row] = CellInt(table, row, RANK_COLUMN_MAX_XP);
        ParseUnlocks(StringTable_GetColumnValueForRow(table, row, RANK_COLUMN_UNLOCKS), s_rankData.unlocks[row]);
    }
    s_rankData.maxRankXp = s_rankData.maxXp[s_rankData.maxRank];
    s_rankData.isValid = true;
}

int CL_GetRankForXp(int xp)
{
    if (!s_rankData.isValid)
        return 0;
    int lo = 0;
    int hi = s_rankData.maxRank;
    int mid = hi / 2;
    while (lo < hi) {
        if (xp < s_rankData.minXp[mid])
            hi = mid - 1;
        else if (xp < s_rankData.maxXp[mid])
            break;
        else
            lo = mid + 1;
        mid = lo + (hi - lo) / 2;
    }
    if (mid < 0)
        mid = 0;
    return s_rankData.rankId[mid];
}

int CL_GetRankMinXp(int rankId)
{
    const int row = RowOfRank(rankId);
    return row < 0 ? 0 : s_rankData.minXp[row];
}

int CL_GetRankMaxXp(int rankId)
{
    const int row = RowOfRank(rankId);
    return row < 0 ? 0 : s_rankData.maxXp[row];
}

const uint8_t *CL_GetRankUnlocks(int rankId)
{
    const int row = RowOfRank(rankId);
    return row < 0 ? nullptr : s_rankData.unlocks[row];
}

int CL_GetMaxRankXp()
{
    return s_rankData.isValid ? s_rankData.maxRankXp : INT_MAX;
}

int CL_GetMaxPrestige()
{
    return s_rankData.maxPrestige;
}
