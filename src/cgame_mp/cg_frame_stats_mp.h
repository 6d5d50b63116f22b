#pragma once
// Rolling statistics over recent frames: a ring of up to 32 samples per window with its minimum,
// maximum, mean and mean absolute deviation over the window's length. Main thread.

enum : int { CG_FRAME_STATS_RING = 32, CG_FRAME_STATS_WINDOWS = 11 };

struct CgFrameStatsWindow {
    int samples[CG_FRAME_STATS_RING];
    int count; // samples used, 1..32
    int writeIndex;
    int last;
    int min;
    int max;
    float mean;
    float meanDeviation;
};

// Stores the sample and derives the statistics over the count most recent ones (zero slots not
// yet written take part).
void CG_FrameStatsAdd(CgFrameStatsWindow *window, int sample);
// Once per rendered frame: the frame time since the previous call, the high-resolution time and
// what the frame added to the renderer's batch, triangle, upload and total counters (windows 2..10).
void CG_UpdateFrameStats();
// Window 0 is the frame time in ms, 1 the high-resolution frame time; null before the first update.
const CgFrameStatsWindow *CG_GetFrameStats(int window);
