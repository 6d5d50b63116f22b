#pragma once
// The players' match history as the menus record and show it: per controller and match category
// ("publicmatch", "leaguematch", "zombiematch"), the counts of matches started, completed, quit,
// timed out and left to the dashboard, once for the matches played and once for those hosted
// (least form of subsystem 23: where the history sits in the stats blob is not specified, so it is
// kept beside the stats while the process runs).
#include <cstdint>

enum MatchHistoryCount : int {
    MATCH_HISTORY_STARTED,
    MATCH_HISTORY_COMPLETED,
    MATCH_HISTORY_QUIT,
    MATCH_HISTORY_TIMEOUT,
    MATCH_HISTORY_DASHBOARD,
    MATCH_HISTORY_COUNTS,
};

struct MatchHistoryCounts {
    int32_t counts[MATCH_HISTORY_COUNTS];
};

// The category of the current match: the league match, a zombies game, else the public match.
const char *LiveStats_GetMatchHistoryCategory();
// Counts "started" under "played" (and "hosted"), and unless the event is "dashboard" the event
// itself when it names a count.
void LiveStats_AddMatchHistory(int controller, const char *event, bool hosted);
void LiveStats_CompleteMatchHistory(int controller, bool hosted);
// The controller's stats are read and usable.
bool LiveStats_AreStatsReady(int controller);
// The counts of a category ("publicmatch" ...) and kind ("hosted" or "played"); false, with zero
// counts, for a name it does not know.
bool LiveStats_GetMatchHistory(int controller, const char *category, const char *kind, MatchHistoryCounts *out);
void LiveStats_ClearMatchHistory();
