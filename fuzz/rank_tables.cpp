// The rank tables as fast files give them: the rank table with its unlock cells, the rank icon
// table and the zombies tier table, built from the input's three parts as comma-separated rows
// over a fixed unlock mapping and read by CL_LoadRankTable and CL_LoadRankTierTable; then every
// lookup by experience, rank, prestige and time played.
#include "fuzz_harness.h"

#include <climits>
#include <string>

#include "bgame/bg_unlockable_items.h"
#include "client/cl_rank.h"
#include "qcommon/com_sessionmode.h"
#include "support/unlockables_tables.h"

// Each input gets its own set of tables, loaded in a fixed order: the unlock mapping, the rank
// tables, then the tier table, and only after these the lookups. The loaded tables are state
// shared by the loaders and lookups, so nothing is passed between them here and the lookups'
// results are dropped. Once the input's tables have gone out of scope, the same loads run again
// without them.
static std::vector<std::vector<std::string>> Fuzz_Rows(const FuzzBytes &bytes)
{
    return UnlockablesTables_CsvRows(std::string(bytes.begin(), bytes.end()), 120, 24);
}

static void Fuzz_Lookups()
{
    // 99 and 100 lie on either side of the 100 that the first seed writes in its first two rank
    // rows.
    static const int xps[] = {INT_MIN, -1, 0, 1, 99, 100, 1000, 65535, INT_MAX};
    for (int xp : xps)
        CL_GetRankForXp(xp);
    CL_GetMaxRankXp();
    CL_GetMaxPrestige();
    // Both ends are deliberate: the lookups also get a negative rank and MAX_RANK_ROWS itself.
    for (int rank = -1; rank <= MAX_RANK_ROWS; ++rank) {
        CL_GetRankMinXp(rank);
        CL_GetRankMaxXp(rank);
        CL_GetRankUnlocks(rank);
        for (int column = 0; column < MP_RANKTABLE_COUNT; column += 5)
            CL_GetRankData(rank, column);
        // Prestige runs from -1 to 2, so the zombies icon lookup gets -3, 0, 3 and 6.
        for (int prestige = -1; prestige < 3; ++prestige) {
            CL_GetRankIconName(rank, prestige);
            CL_GetZombieRankIconName(rank, prestige * 3);
        }
    }
    static const int times[] = {INT_MIN, 0, 3600, 36000, INT_MAX};
    static const unsigned int values[] = {0, 1, 1000, 0xFFFFFFFFu};
    for (int time : times) {
        for (unsigned int b : values) {
            for (unsigned int c : values)
                CL_GetZombieRankLevel(time, b, c);
        }
    }
}

void Fuzz_Init()
{
    UnlockablesTables_UseFastFiles();
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    const std::vector<FuzzBytes> parts = Fuzz_Split(input, size);
    StringTableTest_ForgetTables();
    {
        UnlockablesTables tables;
        tables.UnlockMapping({{"0", "", "pool_guns", "MPUI_GUNS"}, {"1", "", "pool_perks", "MPUI_PERKS"}});
        static const char *const names[] = {"mp/rankTable.csv", "mp/rankicontable.csv", "mp/rankTierTable_zm.csv"};
        // Parts after the third are ignored, and a missing part leaves its table ungiven.
        for (size_t t = 0; t < parts.size() && t < 3; ++t)
            tables.Table(names[t], Fuzz_Rows(parts[t]));
        BG_UnlockablesLoadUnlockMapping("mp/unlockmapping.csv");
        CL_LoadRankTable();
        Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, true);
        CL_LoadRankTierTable();
        // The zombies mode is on only around the tier load; the lookups run with it off.
        Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, false);
        Fuzz_Lookups();
        // Forgotten while the input's tables still exist, before the scope ends them.
        StringTableTest_ForgetTables();
    }
    BG_UnlockablesLoadUnlockMapping("mp/unlockmapping.csv");
    CL_LoadRankTable();
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, true);
    CL_LoadRankTierTable();
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, false);
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    // The first seed names a pool the mapping lacks; the second declares 40 columns but gives four
    // values after the row's first cell, among them 1e40, beyond a float's range.
    return {
        Fuzz_Join({Fuzz_Bytes("0,,0,,,,,100,,,,,,,,,,pool_guns 2\n1,,100,,,,,300,,,,,,,,,,pool_guns 0 pool_perks\n"
                              "2,,300,,,,,1000,,,,,,,,,,nosuch 3\n"),
                   Fuzz_Bytes("0,rank_pvt,rank_pvt_p1\n1,rank_cpl\nmaxprestige,10\n"),
                   Fuzz_Bytes("tiers\ncolumns,3\ntiers,1\n0,1,1,2,3\n1,10,10,20,\n")}),
        Fuzz_Join({Fuzz_Bytes("5,,10,,,,,5\n"), Fuzz_Bytes(""),
                   Fuzz_Bytes("tiers\ncolumns,40\ntiers,20\n0,nan,1e40,-1,x\n")}),
    };
}
