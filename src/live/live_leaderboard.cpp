/*
 * Answers the leaderboard calls with no service behind them: the upload prints its reason and
 * reports false, and the two setters drop their arguments.
 */
#include "live/live_leaderboard.h"

#include "qcommon/com_print.h"

bool LiveLeaderboard_UploadStats(int controller)
{
    (void)controller;
    Com_Printf(CON_CHANNEL_CLIENT, "Not uploading leaderboard stats: Not in XBL/online game.\n");
    return false;
}

void LiveLeaderboard_SetLeagueResult(int controller, int a, int b)
{
    (void)controller;
    (void)a;
    (void)b;
}

void LiveLeaderboard_SetLeaderboardDefs(int localClientNum, const char *text)
{
    (void)localClientNum;
    (void)text;
}
