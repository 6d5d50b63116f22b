#pragma once
// What a client's player stats take from the server: stats-changed messages, the signed checksum
// of the stats, and the checks and writes the server asks for. This program keeps no stats of a
// local player, so a change has nothing to apply to and there is never a write to make.

// A stats-changed message (hexadecimal text) with its value, through the stats cache or directly.
void LiveStats_HandleStatsChangedCached(int controller, const char *message, int value);
void LiveStats_HandleStatsChanged(int controller, const char *message, int value);
// Keeps the server's signed checksum of the stats (at most 63 characters).
void LiveStats_SetCheckSumFromServer(const char *text);
// The last signed checksum the server sent; empty for none.
const char *LiveStats_GetCheckSumFromServer();
// Ends the match's lean count: a public match outside zombies in which the player leaned often
// enough counts as a lean match; the client game's lean use counter starts again.
void LiveStats_CompareStatsVsStableBuffer(int controller, int flag);
// One more lean match for the controller (a controller outside the stats' controllers is ignored),
// and how many it has had.
void LiveStats_IncrementPlayerLeanMatchesCount(int controllerIndex);
int LiveStats_GetPlayerLeanMatchesCount(int controllerIndex);
// The server ended the controller's connection: the match ends in the controller's game history.
// A controller outside the stats' controllers is ignored.
void LiveStats_OnServerDisconnect(int controllerIndex);
// How many matches of the controller's game history ended by a server disconnect (0 for a
// controller outside the stats' controllers).
int LiveStats_GetServerDisconnectedMatchCount(int controllerIndex);
void LiveStorage_WriteStatsIfNeeded(int controller);

