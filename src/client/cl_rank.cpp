/*
 * Copies string tables into two fixed-size static records and answers rank questions from them.
 * CL_LoadRankTable fills s_rankData row by row; the XP, band and unlock getters then work on that
 * record, while CL_GetRankData goes back to the kept table. Icon lookups bypass the record and
 * search the icon table on each call. CL_LoadRankTierTable fills the separate s_rankTierData,
 * which CL_GetZombieRankLevel walks. Both loaders clear their record first and set isValid last,
 * so a refused table yields no ranks or levels.
 */
#include "client/cl_rank.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bgame/bg_unlockable_items.h"
#include "bgame/bg_unlockable_items_mp.h"
#include "client/con_channels.h"
#include "database/db_registry.h"
#include "gfx_d3d/r_material.h"
#include "universal/assertive.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "universal/com_stringtable.h"
#include "universal/q_parse.h"

namespace {

// The rank table columns copied into the record; the others are reached only through
// CL_GetRankData.
enum : int {
    RANK_COLUMN_ID = 0,
    RANK_COLUMN_MIN_XP = 2,
    RANK_COLUMN_MAX_XP = 7,
    RANK_COLUMN_UNLOCKS = 17,
};

// The arrays are indexed by table row, not by rank number; rankId maps a row to its rank. maxRank
// is the index of the last row, so a table of 56 rows gives 55.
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

// maxPrestige starts at -1, so CL_GetMaxPrestige reports no level before the first load.
RankData s_rankData = {false, 0, {}, {}, {}, {}, 0, -1};
// The rank table the record was read from; its cells answer CL_GetRankData.
const StringTable *s_rankTable;

struct RankTierData {
    bool isValid;
    // Index of the last tier, not a count: a value of 4 means five filled entries, 0 to 4.
    int topTier;
    int columns;
    int tierSeconds[MAX_RANK_TIERS];
    float thresholds[MAX_RANK_TIERS][MAX_RANK_TIER_COLUMNS];
};

RankTierData s_rankTierData;

// The session mode is asked on each call, so icon lookups follow it at once, while the rank record
// keeps the mode of its last load.
const char *RankIconTableName()
{
    return Com_SessionMode_IsZombiesGame() ? "mp/rankicontable_zm.csv" : "mp/rankicontable.csv";
}

// The icon table's cell of a rank's row; null when there is none.
const char *RankIconCell(int rank, int column)
{
    // Column 0 holds the row keys, so icons start at column 1.
    if (!IsFastFileLoad() || rank < 0 || column < 1)
        return nullptr;
    const StringTable *table = BG_UnlockablesFindTable(RankIconTableName());
    if (!table)
        return nullptr;
    char key[16];
    std::snprintf(key, sizeof(key), "%i", rank);
    const char *name = StringTable_Lookup(table, 0, key, column);
    return name && name[0] ? name : nullptr;
}

void RegisterIcon(const char *name, Material **out)
{
    *out = nullptr;
    if (!name)
        return;
    Material *material = Material_Register(name, 7, true, -1);
    if (material && !Material_IsDefault(material))
        *out = material;
}

// Text that does not start with a number reads as 0.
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
        // An unknown name is reported but its count is still consumed below, so the names after it
        // are read in step.
        if (!valid)
            Com_Printf(CON_CHANNEL_DDL, "Unlock name %s not found or invalid ID %d\n", token, id);
        // The token after a name is its count or the next name, told apart by atoi. In "a 2 b c
        // 3", "2" becomes the count of a; "c" reads as 0 and stays the current token, so b gets 1
        // and c then gets 3. Once p is null the empty token ends the loop.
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
    const StringTable *table = BG_UnlockablesFindTable(RankIconTableName());
    // The row is looked for first because atoi would otherwise turn a missing cell into 0, which
    // is a valid prestige level.
    if (!table || StringTable_FindRowForValue(table, 0, "maxprestige") < 0)
        return -1;
    return std::atoi(StringTable_Lookup(table, 0, "maxprestige", 1));
}

} // namespace

void CL_LoadRankTable()
{
    std::memset(&s_rankData, 0, sizeof(s_rankData));
    s_rankTable = nullptr;
    // Read ahead of the rank table checks, so a missing or oversized rank table does not lose the
    // prestige limit.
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
    s_rankTable = table;
}

// Binary search over the rows, which must ascend in XP. A band includes its minimum and excludes
// its maximum: with bands 0-100, 100-300 and 300-600, an XP of 100 stops at row 1, and 700 moves
// lo to row 2 and ends there. XP beyond the last band thus gives the last rank. The result is the
// row's rank number, not the row.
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

// The pointer leads into the static record, RANK_UNLOCK_TYPES entries long; the next
// CL_LoadRankTable overwrites what it points to.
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

const char *CL_GetRankData(int rankId, int column)
{
    ASSERT(column >= 0 && column < MP_RANKTABLE_COUNT);
    if (!s_rankTable || column < 0 || column >= MP_RANKTABLE_COUNT)
        return "";
    char key[16];
    std::snprintf(key, sizeof(key), "%i", rankId);
    return StringTable_Lookup(s_rankTable, RANK_COLUMN_ID, key, column);
}

// Prestige 0 is column 1 of the icon table, prestige 3 is column 4.
const char *CL_GetRankIconName(int rank, int prestige)
{
    return prestige < 0 ? nullptr : RankIconCell(rank, prestige + 1);
}

// Up to 4 days select column 1, 5 or more select column 2.
const char *CL_GetZombieRankIconName(int rank, int lastDaysPlayed)
{
    return lastDaysPlayed < 0 ? nullptr : RankIconCell(rank, lastDaysPlayed > 4 ? 2 : 1);
}

void CL_GetRankIcon(int rank, int prestige, Material **out)
{
    RegisterIcon(CL_GetRankIconName(rank, prestige), out);
}

void CL_GetZombieRankIcon(int rank, int lastDaysPlayed, Material **out)
{
    RegisterIcon(CL_GetZombieRankIconName(rank, lastDaysPlayed), out);
}

namespace {

// An empty or unreadable threshold holds the bits of the integer -1, which no comparison with a
// ratio of 0 or more accepts.
float ReadThreshold(const char *cell)
{
    const float value = cell[0] ? static_cast<float>(std::atof(cell)) : -1.0f;
    return cell[0] && std::isfinite(value) ? value : std::bit_cast<float>(-1);
}

// Hours to whole seconds: "1.5" gives 5400. Empty, negative or non-finite text gives -1, at which
// the tier walk in CL_GetZombieRankLevel stops.
int ReadTierSeconds(const char *cell)
{
    const double hours = std::atof(cell);
    if (!cell[0] || !std::isfinite(hours) || hours < 0.0)
        return -1;
    // Compared as doubles before the cast, since converting a double beyond the int range is
    // undefined.
    return hours * 3600.0 >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(hours * 3600.0);
}

} // namespace

void CL_LoadRankTierTable()
{
    ASSERT(Com_SessionMode_IsZombiesGame());
    std::memset(&s_rankTierData, 0, sizeof(s_rankTierData));
    const StringTable *table = BG_UnlockablesFindTable("mp/rankTierTable_zm.csv");
    if (!table)
        return;
    // Row 1 holds the number of value columns and row 2 the top tier's index. Tier 0 starts at row
    // 3, with its hours in column 1 and its thresholds from column 2 on.
    int columns = std::atoi(StringTable_GetColumnValueForRow(table, 1, 1));
    const int topTier = std::max(std::atoi(StringTable_GetColumnValueForRow(table, 2, 1)), 0);
    // More tiers than the record holds: the table is refused and no level is given.
    if (topTier >= MAX_RANK_TIERS) {
        Com_PrintError(CON_CHANNEL_DDL, "Rank tier table %s has %i tiers, fewer than %i are allowed\n", table->name,
                       topTier, MAX_RANK_TIERS);
        return;
    }
    if (columns > MAX_RANK_TIER_COLUMNS)
        Com_PrintWarning(CON_CHANNEL_DDL, "Rank tier table %s has %i values a tier, cut to %i\n", table->name,
                         columns, MAX_RANK_TIER_COLUMNS);
    columns = std::clamp(columns, 0, static_cast<int>(MAX_RANK_TIER_COLUMNS));
    s_rankTierData.columns = columns;
    s_rankTierData.topTier = topTier;
    for (int tier = 0; tier <= topTier; ++tier) {
        const int row = 3 + tier;
        s_rankTierData.tierSeconds[tier] = ReadTierSeconds(StringTable_GetColumnValueForRow(table, row, 1));
        // Columns past the table's own are filled too, because the cleared 0.0 would pass as a
        // real threshold.
        for (int column = 0; column < MAX_RANK_TIER_COLUMNS; ++column) {
            s_rankTierData.thresholds[tier][column] =
                column < columns ? ReadThreshold(StringTable_GetColumnValueForRow(table, row, 2 + column))
                                 : std::bit_cast<float>(-1);
        }
    }
    s_rankTierData.isValid = true;
}

int CL_GetZombieRankLevel(int timePlayed, unsigned int b, unsigned int c)
{
    const RankTierData &d = s_rankTierData;
    if (!d.isValid)
        return 0;
    int tier = 0;
    // A tier is left only when its limit is below the time played. With limits of 3600 and 18000
    // seconds, 7200 lands in tier 1, while exactly 3600 stays in tier 0. The topTier test keeps
    // the index within the filled tiers.
    while (d.tierSeconds[tier] >= 0 && d.tierSeconds[tier] < timePlayed && tier <= d.topTier - 1)
        ++tier;
    // For example, b = 2000 and c = 5 give 2.5; a zero b gives 0 instead of a division by zero.
    const float ratio = b ? static_cast<float>(c) / (static_cast<float>(b) * 0.001f) : 0.0f;
    const float *thresholds = d.thresholds[tier];
    // Negated on purpose: the NaN of an empty cell fails every comparison, so this form catches it
    // as well as negative values.
    if (!(thresholds[0] >= 0.0f))
        return 0;
    // The walk stops at the last value column: it never reads past the tier's values.
    int level = 0;
    // Counts the thresholds strictly below the ratio: 0, 1, 2 and 4 against 2.5 give level 3. The
    // first unset or negative threshold also ends the count, so the level lies between 0 and
    // d.columns.
    while (level < d.columns && thresholds[level] < ratio) {
        ++level;
        if (level >= d.columns || !(thresholds[level] >= 0.0f))
            break;
    }
    return level;
}
