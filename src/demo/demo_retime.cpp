/*
 * The usual move adds clip - cur to a recorded time in 64 bits; the functions differ in what they
 * do with zero, a negative result or an animation that has ended. A player state goes through its
 * two HUD element arrays, an entity state through its two trajectories, a match state through its
 * bomb timers, each changed in place. Nothing marks a state as moved, so each recorded copy may go
 * through only once, or its times shift twice. The last functions do the same for the level time
 * carried as text.
 */
#include "demo/demo_retime.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_player_state.h"
#include "demo/demo.h"
#include "game/g_hudelem.h"
#include "game/g_match_state.h"
#include "qcommon/com_print.h"

namespace {
// Recorded times are outside data: sums are taken wide and saturated.
int Saturate(int64_t v)
{
    // Both bounds are checked before narrowing, so a sum past the int range stops at the limit
    // instead of wrapping to the other sign.
    return v > INT_MAX ? INT_MAX : (v < INT_MIN ? INT_MIN : static_cast<int>(v));
}

int64_t Shift(int t, int cur, int clip)
{
    // The cast on the first operand makes the whole sum 64-bit. With t 5000, cur 4000 and clip 300
    // the result is 1300, still 1000 ahead of the clock.
    return static_cast<int64_t>(clip) + t - cur;
}

// An animation of the element: one still to come or running keeps its offset to the clock,
// one that ended is cleared.
template <class Duration> void RetimeAnimation(int32_t *start, Duration duration, int cur, int clip)
{
    // Zero means no animation and must stay out of the shift, which would turn it into a real
    // start time.
    if (*start == 0)
        return;
    // Start 1000 with duration 500 counts as ended from cur 1500 on. At cur 1499 and clip 200 it
    // becomes -299, so 499 ms stay elapsed; negative starts are kept here, unlike in
    // Demo_RetimeTime.
    if (*start <= cur && static_cast<int64_t>(cur) - *start >= static_cast<int64_t>(duration)) {
        *start = 0;
        return;
    }
    *start = Saturate(Shift(*start, cur, clip));
}

// Demo_RetimeHudElem reports a type missing from this list and leaves its times unmoved, so a new
// element type with times has to be added here.
bool IsRetimedHudType(int type)
{
    switch (type) {
    case HE_TYPE_TEXT:
    case HE_TYPE_VALUE:
    case HE_TYPE_PLAYERNAME:
    case HE_TYPE_MAPNAME:
    case HE_TYPE_GAMETYPE:
    case HE_TYPE_SCORE:
    case HE_TYPE_MATERIAL:
    case HE_TYPE_TIMER_DOWN:
    case HE_TYPE_TIMER_UP:
    case HE_TYPE_TENTHS_TIMER_DOWN:
    case HE_TYPE_TENTHS_TIMER_UP:
    case HE_TYPE_CLOCK_DOWN:
    case HE_TYPE_CLOCK_UP:
    case HE_TYPE_PERKS:
        return true;
    default:
        return false;
    }
}

void RetimeTrajectory(trajectory_t *tr, int cur, int clip)
{
    tr->trTime = Demo_RetimeLoopingTime(tr->trTime, tr->trDuration, cur, clip);
}
} // namespace

int Demo_RetimeTime(int t, int cur, int clip)
{
    if (t == 0)
        return 0;
    const int64_t shifted = Shift(t, cur, clip);
    // A start before the clip's zero loses part of its elapsed time: t 4000, cur 5000, clip 300
    // gives 0, not -700.
    return shifted < 0 ? 0 : Saturate(shifted);
}

int Demo_RetimeLoopingTime(int t, int period, int cur, int clip)
{
    if (t == 0)
        return 0;
    const int64_t shifted = Shift(t, cur, clip);
    if (shifted >= 0)
        return Saturate(shifted);
    if (period <= 0)
        return 0;
    // As far into its period as it was: whole periods are taken off what has elapsed.
    const int64_t elapsed = static_cast<int64_t>(cur) - t;
    // With t 1000, period 300, cur 2000 and clip 50, 1000 ms have elapsed, which is 100 into a
    // period. The start would be -50, so one period is added and it becomes 250: later than the
    // clock, but at the same phase.
    int64_t start = static_cast<int64_t>(clip) - elapsed % period;
    if (start < 0)
        start += period;
    return Saturate(start);
}

void Demo_RetimeMatchState(match_state_t *state, int cur, int clip)
{
    for (int32_t &timer : state->archivedState.bombTimer) {
        if (timer != 0)
            timer = Demo_RetimeTime(timer, cur, clip);
    }
}

void Demo_RetimeEntityState(entity_state_t *state, int cur, int clip)
{
    RetimeTrajectory(&state->lerp.pos, cur, clip);
    RetimeTrajectory(&state->lerp.apos, cur, clip);
    // For other entity types time2 is left as recorded.
    if (state->eType == ET_GENERAL || state->eType == ET_MISSILE)
        state->time2 = Demo_RetimeTime(state->time2, cur, clip);
    // The missile part of lerp.u is touched only for missiles, so what other types keep there is
    // not altered.
    if (state->eType == ET_MISSILE)
        state->lerp.u.missile.launchTime = Demo_RetimeTime(state->lerp.u.missile.launchTime, cur, clip);
}

void Demo_RetimeHudElem(hudelem_t *elem, int index, int cur, int clip)
{
    const int type = elem->type;
    if (type == HE_TYPE_FREE || type == HE_TYPE_WAYPOINT)
        return;
    if (!IsRetimedHudType(type)) {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "ERROR: Need to process hud elem type %d\n", type);
        return;
    }
    Demo_DebugPrintf(DEMO_DEBUG_HUD_AND_CLIP_TIME, "Hud %d: Type: %d\n", index, type);
    if (elem->fxBirthTime != 0) {
        // The effect has played out once its decay is over.
        const int64_t end = static_cast<int64_t>(elem->fxBirthTime) + elem->fxDecayStartTime + elem->fxDecayDuration;
        // Birth 1000, decay start 2000 and decay duration 500 end at 3500. An effect without a
        // decay duration has no end here and is always shifted.
        if (elem->fxDecayDuration != 0 && end <= cur) {
            elem->flags |= DEMO_HUDELEM_FLAG_FX_ENDED;
            elem->fxBirthTime = 0;
        } else {
            elem->fxBirthTime = Saturate(Shift(elem->fxBirthTime, cur, clip));
        }
    }
    RetimeAnimation(&elem->fadeStartTime, elem->fadeTime, cur, clip);
    RetimeAnimation(&elem->moveStartTime, elem->moveTime, cur, clip);
    RetimeAnimation(&elem->scaleStartTime, elem->scaleTime, cur, clip);
    RetimeAnimation(&elem->fontScaleStartTime, elem->fontScaleTime, cur, clip);
    // A timer's time (its end counting down, its start counting up) keeps its distance to the
    // clock, so the timer shows what it showed in the match.
    if (elem->time != 0)
        elem->time = Saturate(Shift(elem->time, cur, clip));
}

void Demo_RetimePlayerState(player_state_t *ps, int cur, int clip)
{
    Demo_DebugPrintf(DEMO_DEBUG_HUD_AND_CLIP_TIME, "Playerstate Time Adjustment - currentTime: %d clipTime: %d\n", cur,
                     clip);
    Demo_DebugPrintf(DEMO_DEBUG_HUD_AND_CLIP_TIME, "Archival HUD Elements\n");
    for (int i = 0; i < MAX_HUDELEMS; ++i)
        Demo_RetimeHudElem(&ps->hud.archival[i], i, cur, clip);
    Demo_DebugPrintf(DEMO_DEBUG_HUD_AND_CLIP_TIME, "Current HUD Elements\n");
    for (int i = 0; i < MAX_HUDELEMS; ++i)
        Demo_RetimeHudElem(&ps->hud.current[i], i, cur, clip);
}

bool Demo_ParseTimeText(const char *text, int *out)
{
    char *end = nullptr;
    const long long value = std::strtoll(text, &end, 10);
    // Rejects text without digits, anything after the number, and values outside int; strtoll
    // clamps on overflow, so huge numbers fail the range test too. On failure *out is left
    // untouched.
    if (end == text || *end != '\0' || value < INT_MIN || value > INT_MAX)
        return false;
    *out = static_cast<int>(value);
    return true;
}

int Demo_RetimeConfigString(int value, int clipSnapshotTime, int lastRecordedServerTime)
{
    const int64_t v = static_cast<int64_t>(clipSnapshotTime) + value - lastRecordedServerTime;
    return v < 0 ? value : Saturate(v);
}

bool Demo_RetimeServerCommand(char *text, size_t size, int clipSnapshotTime, int lastRecordedServerTime)
{
    if (std::strncmp(text, "2 12 ", 5) != 0)
        return false;
    int value = 0;
    if (!Demo_ParseTimeText(text + 5, &value))
        return false;
    const int64_t step = DEMO_CLIP_SNAPSHOT_STEP;
    // A value of 0 or less lands one snapshot step after the clip time: clip 700 gives 800. A
    // value of 5150 with last recorded time 5000 keeps its distance and gives 850.
    const int64_t offset = value <= 0 ? step : static_cast<int64_t>(value) - lastRecordedServerTime;
    int64_t retimed = clipSnapshotTime + offset;
    if (retimed < 0)
        retimed = 0;
    // The new number can have more digits than the old one, so size must be the capacity of the
    // buffer, not the length of the text. The paths that return false leave the text as it was.
    std::snprintf(text, size, "%c %d %d", '2', DEMO_LEVEL_TIME_CONFIG_STRING, Saturate(retimed));
    return true;
}
