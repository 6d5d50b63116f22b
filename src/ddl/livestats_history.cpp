/*
 * Counts matches per controller, category and kind in one static table that starts at zero and
 * lasts as long as the process. The recording calls file each count under the category of the mode
 * in force at that moment, so a start and its completion land together only while the mode stays
 * the same. Lookups turn names into table indexes without regard to case.
 */
#include "ddl/livestats_history.h"

#include "ddl/livestats_storage.h"
#include "qcommon/com_sessionmode.h"
#include "universal/q_shared.h"

namespace {

// The position is the second index of s_history. Each name LiveStats_GetMatchHistoryCategory can
// return must stand here, since Count uses the index without testing for -1.
constexpr const char *kCategories[] = {"publicmatch", "leaguematch", "zombiematch"};
constexpr int kCategoryCount = sizeof(kCategories) / sizeof(kCategories[0]);
// In the order of MatchHistoryCount, because the position found here is used as that enum's value.
constexpr const char *kCountNames[MATCH_HISTORY_COUNTS] = {"started", "completed", "quit", "timeout", "dashboard"};

enum : int {
    KIND_HOSTED,
    KIND_PLAYED,
    KIND_COUNT,
};

MatchHistoryCounts s_history[LIVESTATS_MAX_CONTROLLERS][kCategoryCount][KIND_COUNT];

int CategoryIndex(const char *category)
{
    for (int i = 0; category && i < kCategoryCount; ++i) {
        if (!I_stricmp(category, kCategories[i]))
            return i;
    }
    return -1;
}

int CountIndex(const char *name)
{
    for (int i = 0; name && i < MATCH_HISTORY_COUNTS; ++i) {
        if (!I_stricmp(name, kCountNames[i]))
            return i;
    }
    return -1;
}

bool ValidController(int controller)
{
    return controller >= 0 && controller < LIVESTATS_MAX_CONTROLLERS;
}

// One count of the current category, under "played" and, for a hosted match, "hosted".
void Count(int controller, int count, bool hosted)
{
    const int category = CategoryIndex(LiveStats_GetMatchHistoryCategory());
    ++s_history[controller][category][KIND_PLAYED].counts[count];
    if (hosted)
        ++s_history[controller][category][KIND_HOSTED].counts[count];
}

} // namespace

const char *LiveStats_GetMatchHistoryCategory()
{
    if (Com_GameMode_IsMode(GAMEMODE_LEAGUE_MATCH))
        return "leaguematch";
    return Com_SessionMode_IsZombiesGame() ? "zombiematch" : "publicmatch";
}

void LiveStats_AddMatchHistory(int controller, const char *event, bool hosted)
{
    if (!ValidController(controller))
        return;
    Count(controller, MATCH_HISTORY_STARTED, hosted);
    const int count = CountIndex(event);
    // The start is already counted, so "started" (0) and a null or unknown name (-1) add nothing
    // more. "quit" on a hosted match raises started and quit by one under both kinds.
    if (count > MATCH_HISTORY_STARTED && count != MATCH_HISTORY_DASHBOARD)
        Count(controller, count, hosted);
}

void LiveStats_CompleteMatchHistory(int controller, bool hosted)
{
    if (ValidController(controller))
        Count(controller, MATCH_HISTORY_COMPLETED, hosted);
}

bool LiveStats_AreStatsReady(int controller)
{
    return LiveStorage_DoWeHaveStats(controller);
}

bool LiveStats_GetMatchHistory(int controller, const char *category, const char *kind, MatchHistoryCounts *out)
{
    *out = {};
    const int categoryIndex = CategoryIndex(category);
    const int kindIndex = !I_stricmp(kind, "hosted") ? KIND_HOSTED : !I_stricmp(kind, "played") ? KIND_PLAYED : -1;
    if (!ValidController(controller) || categoryIndex < 0 || kindIndex < 0)
        return false;
    *out = s_history[controller][categoryIndex][kindIndex];
    return true;
}

void LiveStats_ClearMatchHistory()
{
    for (auto &controller : s_history)
        for (auto &category : controller)
            for (MatchHistoryCounts &kind : category)
                kind = {};
}
