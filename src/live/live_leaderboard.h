#pragma once
// The online leaderboards as the client game reports to them: the stats upload, the league
// result and the leaderboard definitions (least form of subsystem 22: the leaderboard service is
// not specified; this program plays no online game, so nothing is uploaded or kept).

// True when the upload started; without an online game it prints why and answers false.
bool LiveLeaderboard_UploadStats(int controller);
void LiveLeaderboard_SetLeagueResult(int controller, int a, int b);
void LiveLeaderboard_SetLeaderboardDefs(int localClientNum, const char *text);
