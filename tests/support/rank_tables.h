#pragma once
// The rank tables as fast files give them: an unlock mapping naming the token types, the rank
// table's rows and the rank icon table's "maxprestige" row, loaded while the object lives and
// forgotten with it.
#include <map>
#include <string>
#include <vector>

#include "support/unlockables_tables.h"

// One rank: its id, XP band, unlock cell and any further cells by column.
struct RankRow {
    int id;
    int minXp;
    int maxXp;
    std::string unlocks;
    std::map<int, std::string> cells = {};
};

class RankTables {
public:
    // Token types 0 "pool_guns" and 1 "pool_perks".
    RankTables(const std::vector<RankRow> &ranks, int maxPrestige);
    ~RankTables();
    RankTables(const RankTables &) = delete;
    RankTables &operator=(const RankTables &) = delete;

private:
    bool m_fastFiles;
    UnlockablesTables m_tables;
};
