#pragma once
// Player ranks by experience: the rank table ("mp/rankTable.csv", or "mp/rankTable_zm.csv" in
// the zombies session mode) gives each rank its XP band and the unlock tokens it grants; the rank
// icon table gives the highest prestige level.
#include <cstdint>

enum : int {
    MAX_RANK_ROWS = 96,
    MP_RANKTABLE_COUNT = 18,
    RANK_UNLOCK_TYPES = 20,
};

// Reads the session mode's rank and rank icon tables anew; a missing or oversized rank table
// leaves no rank data.
void CL_LoadRankTable();
// The rank whose band holds the experience; 0 while no rank data is loaded.
int CL_GetRankForXp(int xp);
// A rank's XP band; 0 for a rank the table does not hold.
int CL_GetRankMinXp(int rankId);
int CL_GetRankMaxXp(int rankId);
// The unlock tokens a rank grants per unlock type; null for a rank the table does not hold.
const uint8_t *CL_GetRankUnlocks(int rankId);
// The maximum XP of the last rank; with no rank data no rank bounds the XP.
int CL_GetMaxRankXp();
// The highest prestige level, read with the rank table; -1 while the rank icon table is not
// loaded, so no player has it.
int CL_GetMaxPrestige();
