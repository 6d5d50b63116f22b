/*
 * Turns short row descriptions into milestone string tables and has the client load its challenges
 * from them. The constructor switches to fast files first, and the destructor reloads without the
 * tables and puts the old setting back.
 */
#include "support/challenge_tables.h"

#include "client/cl_challenges.h"
#include "qcommon/dvar.h"
#include "support/loc_test_support.h"

namespace {

constexpr int kMilestoneColumns = 23;

} // namespace

std::vector<std::string> MilestoneCells(const MilestoneRow &row)
{
    std::vector<std::string> cells(kMilestoneColumns);
    cells[MILESTONE_COLUMN_ID] = std::to_string(row.id);
    cells[MILESTONE_COLUMN_MAXVAL] = std::to_string(row.maxVal);
    cells[MILESTONE_COLUMN_STATSTYPE] = row.statsType;
    cells[MILESTONE_COLUMN_STATNAME] = row.statName;
    // Written last, so an extra cell can replace a named one; its column must be 0 to 22.
    for (const auto &[column, text] : row.cells)
        cells[column] = text;
    return cells;
}

ChallengeTables::ChallengeTables(const std::vector<MilestoneRow> &rows)
{
    const dvar_t *useFastFile = Dvar_FindByName("useFastFile");
    m_fastFiles = useFastFile && Dvar_GetBool(useFastFile);
    LocTest_SetFastFiles(true);
    for (int table = 1; table <= MILESTONE_TABLE_COUNT; ++table) {
        std::vector<std::vector<std::string>> cells;
        for (const MilestoneRow &row : rows) {
            if (row.table == table)
                cells.push_back(MilestoneCells(row));
        }
        // A table number without rows gets no table at all.
        if (!cells.empty())
            m_tables.Table("mp/statsmilestones" + std::to_string(table) + ".csv", cells);
    }
    CL_LoadChallengeTables();
}

ChallengeTables::~ChallengeTables()
{
    // Forgetting comes before the reload, which would otherwise read the test's rows again.
    StringTableTest_ForgetTables();
    CL_LoadChallengeTables();
    LocTest_SetFastFiles(m_fastFiles);
}
