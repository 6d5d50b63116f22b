#pragma once
// A clip's recorded times belong to the match it was cut from; while a clip file plays they are
// moved onto the clip's own timeline (the clip snapshot time, 100 ms per snapshot), so timers,
// fades and moving things go on as they did in the match although the snapshots carry other
// server times. cur is the recorded server time of the snapshot, clip the clip time it plays at.
#include <cstddef>
#include <cstdint>

struct entity_state_t;
struct hudelem_t;
struct match_state_t;
struct player_state_t;

enum : uint32_t {
    // A HUD element whose effect has played out.
    DEMO_HUDELEM_FLAG_FX_ENDED = 0x200,
};

enum : int32_t {
    DEMO_CLIP_SNAPSHOT_STEP = 100,
    DEMO_LEVEL_TIME_CONFIG_STRING = 12,
};

// A start time moved by clip - cur, at least 0; 0 (no time) stays 0.
int Demo_RetimeTime(int t, int cur, int clip);
// A looping time (a period, a trajectory's duration) that would fall below 0 keeps its phase;
// without a period it becomes 0.
int Demo_RetimeLoopingTime(int t, int period, int cur, int clip);

void Demo_RetimeMatchState(match_state_t *state, int cur, int clip);
void Demo_RetimeEntityState(entity_state_t *state, int cur, int clip);
// A running animation keeps the part already played; one that ended is cleared.
void Demo_RetimeHudElem(hudelem_t *elem, int index, int cur, int clip);
void Demo_RetimePlayerState(player_state_t *ps, int cur, int clip);
// A whole decimal number that fits an int, nothing behind it.
bool Demo_ParseTimeText(const char *text, int *out);
// The level time of config string 12; a result below 0 keeps the value.
int Demo_RetimeConfigString(int value, int clipSnapshotTime, int lastRecordedServerTime);
// A server command that sets config string 12 ("2 12 <time>") is rewritten in place; false when
// the text is not such a command.
bool Demo_RetimeServerCommand(char *text, size_t size, int clipSnapshotTime, int lastRecordedServerTime);
