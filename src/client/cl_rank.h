#pragma once
// Player ranks by experience: the rank table ("mp/rankTable.csv", or "mp/rankTable_zm.csv" in
// the zombies session mode) gives each rank its XP band and the unlock tokens it grants; the rank
// icon table gives each rank's icon per prestige and the highest prestige level. The zombies
// session's tier table turns time played and a performance ratio into a rank level.
#include <cstdint>

struct Material;

enum : int {
    MAX_RANK_ROWS = 96,
    MP_RANKTABLE_COUNT = 18,
    RANK_UNLOCK_TYPES = 20,
    MAX_RANK_TIERS = 8,
    MAX_RANK_TIER_COLUMNS = 16,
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
// The cell in a column of the rank's row; "" when the table or the row is missing.
const char *CL_GetRankData(int rankId, int column);
// The icon material name of a rank at a prestige level (zombies: by the days played lately);
// null without fast files or when the icon table has none.
const char *CL_GetRankIconName(int rank, int prestige);
const char *CL_GetZombieRankIconName(int rank, int lastDaysPlayed);
// The icon material, or null when there is no name or it cannot be found.
void CL_GetRankIcon(int rank, int prestige, Material **out);
void CL_GetZombieRankIcon(int rank, int lastDaysPlayed, Material **out);
// Zombies only: reads "mp/rankTierTable_zm.csv"; a table with more tiers or value columns than
// the record holds is cut to it.
void CL_LoadRankTierTable();
// The level of the tier that timePlayed (seconds) reaches, from the ratio c / (b / 1000).
int CL_GetZombieRankLevel(int timePlayed, unsigned int b, unsigned int c);
