/*
 * Gathers count, sum, extremes and average per counter type in a static table that starts zeroed.
 */
#include "server/sv_services_tasks.h"

#include "universal/assertive.h"

namespace {
struct PerfValue {
    int count;
    int sum;
    int min;
    int max;
    int average;
};
} // namespace

static PerfValue s_perfValues[SV_PERF_VALUE_COUNT];

void SV_AddPerfValue(int type, int value)
{
    ASSERT(type >= 0 && type < SV_PERF_VALUE_COUNT);
    PerfValue &perf = s_perfValues[type];
    if (perf.sum == -1)
        return;
    // The count test lets the first sample replace the zeroed minimum.
    if (perf.count == 0 || value < perf.min)
        perf.min = value;
    if (perf.count == 0 || value > perf.max)
        perf.max = value;
    ++perf.count;
    perf.sum += value;
    // Integer division truncates: samples 3 and 4 average 3.
    perf.average = perf.sum / perf.count;
}
