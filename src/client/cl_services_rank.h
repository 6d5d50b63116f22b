#pragma once
// What the shared game asks of the client's rank data: ranks by experience and the highest
// prestige level. A dedicated server loads no rank data.

// The rank whose band holds the experience; 0 while no rank data is loaded.
int CL_GetRankForXp(int xp);
// The highest prestige level; -1 while the rank icon table is not loaded, so no player has it.
int CL_GetMaxPrestige();
// The XP of the highest rank; with no rank data loaded no rank bounds the XP.
int CL_GetHighestRankXp();
