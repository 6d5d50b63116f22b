#pragma once
// GPU timers of the named back-end stages, measured with timestamp queries, and the drawer of
// performance timer graphs: bars or text lines of the recent frames' times with their averages
// and maxima. Nothing is measured or drawn while the display style is 0.
#include <cstdint>

class ID3D11Device;
struct Font;

enum GpuTimerId : int {
    GPU_TIMER_UI3D = 0,
    GPU_TIMER_SONAR = 1,
    GPU_TIMER_SHADOW_TOTAL = 2,
    GPU_TIMER_SUN_SHADOW_TOTAL = 3,
    GPU_TIMER_SPOT_SHADOW_TOTAL = 4,
    GPU_TIMER_SUN_SHADOW_0 = 5,
    GPU_TIMER_SPOT_SHADOW_0 = 7,
    GPU_TIMER_MAINPASS_TOTAL = 11,
    GPU_TIMER_DEPTH_PREPASS = 14,
    GPU_TIMER_EMISSIVE_TOTAL = 27,
    GPU_TIMER_EXTRACAM = 33,
    GPU_TIMER_2D_TOTAL = 39,
    GPU_TIMER_COUNT = 40,
    GPU_TIMER_FRAME_COUNT = 64,
    GPU_TIMER_TIMESTAMP_COUNT = 1024,
    GPU_TIMER_STYLE_COUNT = 14,
};

enum : int {
    PERF_TIMER_MAX_TIMERS = 80,
    PERF_TIMER_MIN_FRAMES = 61,
    PERF_TIMER_MAX_FRAMES = 80,
    PERF_TIMER_AVERAGE_FRAMES = 60,
    PERF_TIMER_MAX_BUCKETS = 4,
    PERF_TIMER_MAX_ITEMS = 4,
    PERF_TIMER_MODE_UNKNOWN = 5,
    PERF_TIMER_TYPE_BARS = 0,
    PERF_TIMER_TYPE_STACKED = 1,
    PERF_TIMER_TYPE_TEXT = 2,
    PERF_TIMER_TYPE_UNKNOWN = 3,
};

// The short name of a timer, or its long form (the display style 1 names) where it has one.
const char *R_GPU_TimerName(int timerId, bool longName);
// The timer of a stage name (short form); -1 for a name that is none.
int R_GPU_TimerForName(const char *name);

// Creates the timestamp queries of the pool (none without a device) and starts the first frame.
// (R_GPU_SetDisplayStyle makes it the first time a style other than 0 is set.)
void R_GPU_InitTimers(ID3D11Device *device);
void R_GPU_ShutdownTimers();
void R_GPU_SetDisplayStyle(int style);
int R_GPU_GetDisplayStyle();

void R_GPU_BeginTimer(int timerId);
void R_GPU_EndTimer();
void R_GPU_EndFrame();
// Resolves the newest finished frame and draws the graph of the style.
void R_GPU_DrawTimers();
// The latest resolved duration of a timer in microseconds (0 past the timers).
int R_GPU_TimerDuration(int timerId);

// ---- performance timer graphs ----

// Item flags of the GPU timer graph: a total row, a row summed into a total, a row not shown.
enum : uint8_t {
    PERF_TIMER_FLAG_TOTAL = 1,
    PERF_TIMER_FLAG_PART = 2,
    PERF_TIMER_FLAG_HIDDEN = 4,
};

struct PerfTimerItem {
    int start;
    int duration;
    uint8_t bucket;
    uint8_t flags;
};

struct PerfTimerFrame {
    int total;
    uint8_t itemCount[PERF_TIMER_MAX_TIMERS];
    PerfTimerItem items[PERF_TIMER_MAX_TIMERS][PERF_TIMER_MAX_ITEMS];
};

struct PerfTimerHistory {
    int frameCount;
    int currentFrame;
    PerfTimerFrame frames[PERF_TIMER_MAX_FRAMES];
};

struct PerfTimerStyle {
    const Font *font;
    float charWidth;
    float lineHeight;
    float barHeight;
    float barSpacing;
    float x;
    float targetMs;
    int timerCount;
    const char *const *names;
    const uint32_t *colors; // 7-bit red, green and blue in bits 1-7, 9-15 and 17-23
    float (*convertTime)(int raw);
    int displayMode;
    int displayType;
    int bucketCount;
    const char *bucketNames[PERF_TIMER_MAX_BUCKETS];
};

// The statistics of a resolved frame: the shadow, main-pass, emissive and post-effect totals with
// the flags of their rows; the summary style (1) folds the shadow rows further.
void R_GPU_ComputeFrameTotals(PerfTimerFrame *frame, int style);

// Average and maximum over the last 60 frames before and including the current one.
void R_PerfTimerAverageTotal(const PerfTimerHistory *history, const PerfTimerStyle *style, float *average, float *maximum);
void R_PerfTimerAverageTimer(const PerfTimerHistory *history, const PerfTimerStyle *style, int timer, float *average,
                             float *maximum);
// False (nothing drawn) for a history or style outside its ranges.
bool R_PerfTimerDraw(const PerfTimerHistory *history, const PerfTimerStyle *style);
void R_PerfTimerClearLayout();
// The graph's running vertical position.
float R_PerfTimerLayoutY();

// The stage timers the pass sequence brackets by name; names that are no timer are ignored.
void RB_BeginGpuTimer(const char *name);
void RB_EndGpuTimer();
// How often a stage timer was begun since the last reset (tests read it).
int RB_GpuTimerCount(const char *name);
void RB_ResetGpuTimers();
