#pragma once
// The game types the stats keep: the members of the stats definition's "gametypeStats", numbered
// in their order (at most 64). No game type is defined while the stats definition is not loaded.

// The number of the game type of that name (compared without case); -1 when unknown.
int LiveStats_GetGametypeIndex(const char *name);
// The name of game type 0 to 63; null when none.
const char *LiveStats_GetGametypeName(int index);
