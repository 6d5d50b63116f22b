#pragma once
// Player stats as the server reads them: the uploaded stats blob laid out by the stats DDL, its
// compressed upload form, the identity and rank members, the clan-tag allow list, and the online
// storage facts the query reply reports.
#include <cstdint>

struct ddlDef_t;

enum : int {
    LIVESTATS_BUFFER_SIZE = 50176,
    LIVESTATS_CHUNK_SIZE = 1224,
};

// The stats DDL the blobs are laid out by; null while it is not loaded.
extern const char *const LIVESTATS_DDL_NAME;
const ddlDef_t *LiveStats_GetStatsDDL();

// Inflates count chunks of compressed bytes (a raw deflate stream) from a copy of the buffer back
// into it; false when the stream is damaged (the buffer is then partly written).
bool LiveStats_DecompressStats(uint8_t *buffer, int count);
// Members of a stats blob (0 while the stats DDL is not loaded).
uint64_t LiveStats_GetXuid(const uint8_t *stats);
int LiveStats_GetRankXP(const uint8_t *stats);
int LiveStats_GetPrestige(const uint8_t *stats);

// On PC, whether "mp/gamertags.csv" lists the player id (decimal, column 1) with 1 or 2 in
// column 2.
bool Live_IsAllowedClanTagUser(const char *name, uint64_t xuid);

// Whether persistent stats are recorded: in a public online game; in the zombies session mode
// in any online game while game mode 5 is not set.
bool LiveStats_AreStatsTracked();

// The online storage: the playlists and the fast file of the day (none on this server).
bool LiveStorage_DoWeHavePlaylists();
int LiveStorage_GetFFOTDVersion();

// The game types the stats keep: the members of the stats definition's "gametypeStats",
// numbered in their order (at most 64). The number of the one of that name (compared without
// case); -1 when unknown.
int LiveStats_GetGametypeIndex(const char *name);
// The name of game type 0 to 63; null when none.
const char *LiveStats_GetGametypeName(int index);

// The start and the end of a match in a player's game history. The history's record is not
// specified; nothing is kept.
void LiveStats_GameHistoryStartMatch(int clientNum, int value);
void LiveStats_GameHistoryFinishMatch(int clientNum, const int *values, float last);
