#pragma once
// The four milestone tables ("mp/statsmilestones1.csv" to "4") as fast files give them, loaded
// into the challenge table while the object lives and forgotten with it.
#include <string>
#include <utility>
#include <vector>

#include "support/unlockables_tables.h"

// One challenge row: its table (1 to 4), id, stats type, stat name and target, and any further
// cells by column.
struct MilestoneRow {
    int table;
    int id;
    std::string statsType;
    std::string statName;
    unsigned maxVal;
    std::vector<std::pair<int, std::string>> cells = {};
};

// The cells of a milestone table row, 23 columns.
std::vector<std::string> MilestoneCells(const MilestoneRow &row);

class ChallengeTables {
public:
    explicit ChallengeTables(const std::vector<MilestoneRow> &rows);
    ~ChallengeTables();
    ChallengeTables(const ChallengeTables &) = delete;
    ChallengeTables &operator=(const ChallengeTables &) = delete;

private:
    bool m_fastFiles;
    UnlockablesTables m_tables;
};
