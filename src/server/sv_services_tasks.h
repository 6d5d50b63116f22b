#pragma once
// The server's performance counters as the task manager feeds them: types 2 (remote task
// completed), 3 (failed), 4 (timed out) and 5 (completion time in ms).

enum : int {
    SV_PERF_VALUE_COUNT = 8,
};

// Adds one sample to the counter of that type; a counter whose sum is -1 is disabled.
void SV_AddPerfValue(int type, int value);
