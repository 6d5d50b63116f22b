/*
 * Builds string tables in memory and runs the game's own unlock and rank loaders over them. The
 * constructor switches fast files on before it adds the tables and loads last; the destructor
 * forgets the tables, loads again and then restores the setting.
 */
#include "support/rank_tables.h"

#include "bgame/bg_unlockable_items.h"
#include "client/cl_rank.h"
#include "qcommon/dvar.h"
#include "support/loc_test_support.h"

RankTables::RankTables(const std::vector<RankRow> &ranks, int maxPrestige)
{
    // Read before it is changed below; an unregistered dvar counts as off.
    const dvar_t *useFastFile = Dvar_FindByName("useFastFile");
    m_fastFiles = useFastFile && Dvar_GetBool(useFastFile);
    LocTest_SetFastFiles(true);
    m_tables.UnlockMapping({{"0", "", "pool_guns", "MPUI_GUNS"}, {"1", "", "pool_perks", "MPUI_PERKS"}});
    std::vector<std::vector<std::string>> rows;
    for (const RankRow &rank : ranks) {
        std::vector<std::string> row(MP_RANKTABLE_COUNT);
        row[0] = std::to_string(rank.id);
        row[2] = std::to_string(rank.minXp);
        row[7] = std::to_string(rank.maxXp);
        row[17] = rank.unlocks;
        // Applied after the fixed columns, so a cell for column 17 replaces the unlocks text.
        for (const auto &[column, text] : rank.cells)
            row[column] = text;
        rows.push_back(row);
    }
    m_tables.Table("mp/rankTable.csv", rows);
    m_tables.Table("mp/rankicontable.csv", {{"0", "rank_pvt"}, {"maxprestige", std::to_string(maxPrestige)}});
    BG_UnlockablesLoadUnlockMapping("mp/unlockmapping.csv");
    CL_LoadRankTable();
}

RankTables::~RankTables()
{
    // The tables must go first, or the two loads below would read them again.
    StringTableTest_ForgetTables();
    BG_UnlockablesLoadUnlockMapping("mp/unlockmapping.csv");
    CL_LoadRankTable();
    LocTest_SetFastFiles(m_fastFiles);
}
