/*
 * Answers line traces by arithmetic against one box and one floor plane, with no map loaded.
 * Installing stores the world and registers Trace, which takes the nearer of the two hits and
 * counts its calls in s_traces.
 */
#include "support/snd_world_double.h"

#include <cstdint>

#include "sound/snd_occlusion.h"

namespace {
SndTestWorld s_world;
int s_traces;

enum : uint32_t {
    kWallBrush = 1,
    kFloorBrush = 2,
};

// The fraction at which start..end enters the box, or a value above 1 when it misses.
float WallFraction(const float start[3], const float end[3])
{
    float enter = 0.0f;
    float leave = 1.0f;
    // Narrows the part of the line inside the box axis by axis. With the wall at x 100..110 and a
    // line from x = 0 to 200, enter is 0.5 and leave 0.55; a start inside the box gives 0.
    for (int i = 0; i < 3; ++i) {
        const float d = end[i] - start[i];
        // A line parallel to this pair of faces would divide by zero, so only its position is
        // tested.
        if (d == 0.0f) {
            if (start[i] < s_world.wallMins[i] || start[i] > s_world.wallMaxs[i])
                return 2.0f;
            continue;
        }
        float t0 = (s_world.wallMins[i] - start[i]) / d;
        float t1 = (s_world.wallMaxs[i] - start[i]) / d;
        if (t0 > t1) {
            const float t = t0;
            t0 = t1;
            t1 = t;
        }
        enter = t0 > enter ? t0 : enter;
        leave = t1 < leave ? t1 : leave;
        if (enter > leave)
            return 2.0f;
    }
    return enter;
}

// From z = 10 to z = -30 with the floor at 0 this gives 10 / 40 = 0.25. A start below the floor
// hits at once, and an end exactly on it misses.
float FloorFraction(const float start[3], const float end[3])
{
    if (start[2] < s_world.floorZ)
        return 0.0f;
    if (end[2] >= s_world.floorZ)
        return 2.0f;
    return (start[2] - s_world.floorZ) / (start[2] - end[2]);
}

bool Trace(uint32_t *hint, const float start[3], const float end[3], int, float *fraction)
{
    ++s_traces;
    const float wall = WallFraction(start, end);
    const float floor = FloorFraction(start, end);
    const float hit = wall < floor ? wall : floor;
    if (hit > 1.0f) {
        *hint = 0;
        *fraction = 1.0f;
        return false;
    }
    *hint = wall < floor ? kWallBrush : kFloorBrush;
    *fraction = hit;
    return true;
}
} // namespace

void SndWorld_Install(const SndTestWorld &world)
{
    s_world = world;
    s_traces = 0;
    SND_SetWorldTraceForTest(Trace);
}

void SndWorld_Remove()
{
    SND_SetWorldTraceForTest(nullptr);
}

int SndWorld_TraceCount()
{
    return s_traces;
}

void SndWorld_ResetTraceCount()
{
    s_traces = 0;
}
