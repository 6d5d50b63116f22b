/*
 * Measures GPU time per stage and draws performance graphs. Beginning a timer takes a time stamp
 * from a shared free list and issues its queries, and ending it closes them and makes the
 * enclosing timer current again. At the end of a frame the work moves to the next slot of a ring.
 * Drawing reads back the newest finished slot, turns ticks into microseconds, adds total rows and
 * stores the result in a history, which the graph drawer averages and shows as bars or console
 * lines. The begins and ends must nest, and none may be open when the frame ends.
 */
#include "gfx_d3d/rb_timers.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "gfx_d3d/r_font.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/rb_backend.h"
#include "gfx_d3d/rb_tess.h"
#include "gfx_d3d/rb_text.h"
#include "platform/d3d11/d3d11.h"
#include "qcommon/com_print.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"
#include "win32/win_critsect.h"

namespace {

// A null longName means the timer has just its short name, which R_GPU_TimerName then returns for
// both forms.
struct TimerName {
    const char *shortName;
    const char *longName;
};

// Indexed by GpuTimerId, so the order here and the enum must change together: entry 5,
// "SunShadow0", is GPU_TIMER_SUN_SHADOW_0. Each entry needs a short name, because
// R_GPU_TimerForName passes it to strcmp unchecked.
const TimerName s_timerNames[GPU_TIMER_COUNT] = {
    {"UI3D", nullptr},
    {"sonar", nullptr},
    {"ShadowTotal", nullptr},
    {"SunShadowTotal", nullptr},
    {"SpotShadowTotal", nullptr},
    {"SunShadow0", "Dynamic sun shadows"},
    {"SunShadow1", nullptr},
    {"SpotShadow0", "Dynamic primary shadows"},
    {"SpotShadow1", nullptr},
    {"SpotShadow2", nullptr},
    {"SpotShadow3", nullptr},
    {"Mainpass Total", nullptr},
    {"ClearScreen", nullptr},
    {"Depth Hack", "View Model"},
    {"DepthPrepass", nullptr},
    {"ZCull Reload", nullptr},
    {"Lit BSP", "Lit BSP Surfaces (In Dyn Shadow)"},
    {"Lit SModel", "Lit Static Models (In Dyn Shadow)"},
    {"Lit", "Lit Other (In Dyn Shadow)"},
    {"Lightmap", nullptr},
    {"Emissive Opaque", nullptr},
    {"LitQuasiOpaque", "LitQuasiOpaque (eg foliage)"},
    {"ResolveScene", nullptr},
    {"LitPostResolve", "Scene Reflection (In Dyn Shadow)"},
    {"LightmapPostResolve", "Scene Reflection"},
    {"Trans", "Transparent"},
    {"Sun+corona", "Sun Flare"},
    {"Emissive Total", nullptr},
    {"Emissive FX", "Particle FX"},
    {"Trans post FX", "Transparent post FX"},
    {"ViewModelFX", nullptr},
    {"ViewModelTrans", nullptr},
    {"Superflare", nullptr},
    {"ExtraCam", nullptr},
    {"FXAA", nullptr},
    {"Bloom", nullptr},
    {"Dof", nullptr},
    {"Upscale", nullptr},
    {"2D", nullptr},
    {"2D Toral", "Bloom,ADS,2D,HUD"},
};

// Display mode and type of each display style.
constexpr int s_styleModes[GPU_TIMER_STYLE_COUNT] = {5, 2, 2, 1, 0, 1, 2, 3, 4, 3, 4, 1, 2, 2};
// Read together with s_styleModes: style 7 has mode 3 and type 0, so it draws plain bars of the
// rows that are not totals. The values 5 and 3 of style 0 lie outside what HistoryValid accepts;
// R_GPU_DrawTimers returns before it would use them.
constexpr int s_styleTypes[GPU_TIMER_STYLE_COUNT] = {3, 1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 2, 2, 2};
// This style still resolves frames, so R_GPU_TimerDuration stays up to date while nothing appears
// on screen.
constexpr int kStyleDrawsNothing = 13;
// Zero cannot mean "none" because it is the id of the first timer; memory that was zeroed
// therefore needs its timer ids set to this value afterwards.
constexpr int kNoTimer = -1;
constexpr float kGraphTargetMs = 16.6f;
constexpr float kSeparatorWidth = 1.0f;
constexpr uint32_t kSeparatorColor = 0xFF000000u;

// The totals of the graph: each total row takes the sum of its member rows.
struct TimerGroup {
    int total;
    // The member range includes both ends and may contain the total row itself, as SumGroup
    // finishes summing before it writes.
    int first;
    int last;
};
// The order matters: the sun and spot totals are the members of the shadow total, so they must be
// summed before it. With sun rows of 300 and 200 and a spot row of 400, the first two groups give
// 500 and 400, and the third gives 900.
constexpr TimerGroup kTimerGroups[] = {
    {GPU_TIMER_SUN_SHADOW_TOTAL, GPU_TIMER_SUN_SHADOW_0, GPU_TIMER_SUN_SHADOW_0 + 1},
    {GPU_TIMER_SPOT_SHADOW_TOTAL, GPU_TIMER_SPOT_SHADOW_0, GPU_TIMER_SPOT_SHADOW_0 + 3},
    {GPU_TIMER_SHADOW_TOTAL, GPU_TIMER_SUN_SHADOW_TOTAL, GPU_TIMER_SPOT_SHADOW_TOTAL},
    {GPU_TIMER_MAINPASS_TOTAL, GPU_TIMER_MAINPASS_TOTAL + 1, GPU_TIMER_EMISSIVE_TOTAL - 1},
    {GPU_TIMER_EMISSIVE_TOTAL, GPU_TIMER_EMISSIVE_TOTAL + 1, GPU_TIMER_EXTRACAM - 1},
    {GPU_TIMER_2D_TOTAL, GPU_TIMER_EXTRACAM + 1, GPU_TIMER_2D_TOTAL - 1},
};
// Display style 1 sums up: the first sun and spot shadow rows stand for all of their kind, under
// their long names, and the rows they took in are not shown.
constexpr TimerGroup kSummaryGroups[] = {
    {GPU_TIMER_SUN_SHADOW_0, GPU_TIMER_SUN_SHADOW_0 + 1, GPU_TIMER_SUN_SHADOW_0 + 1},
    {GPU_TIMER_SPOT_SHADOW_0, GPU_TIMER_SPOT_SHADOW_0 + 1, GPU_TIMER_SPOT_SHADOW_0 + 3},
};
// The summary's first sun and spot rows already carry these sums, so showing the totals as well
// would count the same time twice in a stacked graph.
constexpr int kSummaryHidden[] = {GPU_TIMER_SHADOW_TOTAL, GPU_TIMER_SUN_SHADOW_TOTAL, GPU_TIMER_SPOT_SHADOW_TOTAL};
constexpr int kSummaryStyle = 1;

uint32_t PackColor(uint32_t r, uint32_t g, uint32_t b)
{
    // Seven bits per channel, each shifted past an unused lowest bit; higher input bits are masked
    // off. UnpackColor reverses the layout, so the two must be changed together.
    return (r & 0x7F) << 1 | (g & 0x7F) << 9 | (b & 0x7F) << 17;
}

// The summary's colours: one per kind of work, so that a stacked bar reads by kind.
uint32_t SummaryColor(int timer)
{
    if (timer >= GPU_TIMER_SHADOW_TOTAL && timer < GPU_TIMER_MAINPASS_TOTAL)
        return PackColor(0x7F, 0x20, 0x20);
    if (timer >= GPU_TIMER_MAINPASS_TOTAL && timer < GPU_TIMER_EMISSIVE_TOTAL)
        return PackColor(0x20, 0x7F, 0x20);
    if (timer >= GPU_TIMER_EMISSIVE_TOTAL && timer < GPU_TIMER_EXTRACAM)
        return PackColor(0x7F, 0x60, 0x10);
    if (timer > GPU_TIMER_EXTRACAM)
        return PackColor(0x20, 0x40, 0x7F);
    // Reached by the timers outside the ranges above: UI3D, sonar and ExtraCam.
    return PackColor(0x60, 0x60, 0x60);
}

uint32_t TimerColor(int timer)
{
    // The products wrap at 128 in PackColor, which spreads neighbouring ids over different
    // colours. Timer 5 gives 185, 365 and 505, masked to 57, 109 and 121.
    return PackColor(static_cast<uint32_t>(timer * 37), static_cast<uint32_t>(timer * 73),
                     static_cast<uint32_t>(timer * 101));
}

// A row's single item as the sum of the members' items, from the earliest member start.
void SumGroup(PerfTimerFrame *frame, const TimerGroup &group)
{
    // Sums are kept in locals until the end, so a group whose total lies in its own range adds the
    // old value once and then replaces it.
    int duration = 0;
    int start = 0x7FFFFFFF;
    bool used = false;
    for (int t = group.first; t <= group.last; ++t) {
        if (!frame->itemCount[t])
            continue;
        used = true;
        start = frame->items[t][0].start < start ? frame->items[t][0].start : start;
        for (int i = 0; i < frame->itemCount[t] && i < PERF_TIMER_MAX_ITEMS; ++i)
            duration += frame->items[t][i].duration;
    }
    // Writing the whole item below would clear the flags that MarkItems has set, so they are saved
    // and put back.
    const uint8_t flags = frame->items[group.total][0].flags;
    // A total without a used member gets no item, and so disappears from the modes that show just
    // the rows with items. Anything measured directly under the total's own id is replaced by the
    // sum, unless the range includes that row.
    frame->itemCount[group.total] = used ? 1 : 0;
    frame->items[group.total][0] = {used ? start : 0, duration, 0, flags};
}

void MarkItems(PerfTimerFrame *frame, int timer, uint8_t flag)
{
    // Flags are only ever added here, so whoever reuses a frame has to clear them first, as
    // ResolveFrame does.
    for (int i = 0; i < PERF_TIMER_MAX_ITEMS; ++i)
        frame->items[timer][i].flags |= flag;
}

// Belongs to one list at a time, either the free list or that of one timer, and next links it in
// whichever it is. The queries stay with the time stamp when it changes lists and are released at
// shutdown.
struct GpuTimeStamp {
    ID3D11Query *disjoint;
    ID3D11Query *begin;
    ID3D11Query *end;
    GpuTimeStamp *next;
};

struct GpuTimer {
    // Microseconds on the GPU's counter: 64 bits, as the counter runs past 2^31 µs in 36 minutes.
    int64_t start;
    int duration;
    // The timer that was open when this one began. R_GPU_EndTimer returns to it, so the parent
    // fields form the stack of open timers with currentTimer at its top.
    int parent;
    bool hadNested;
    bool used;
    int adjustment;
    // Newest first, one for each time the timer was begun in the frame. ResolveTimer relies on
    // this order to find the start.
    GpuTimeStamp *firstTimeStamp;
    GpuTimeStamp *currentTimeStamp;
};

struct GpuTimerFrame {
    // True for the slot at frameIndex, the one that begins and ends write to.
    bool isCurrent;
    GpuTimer timers[GPU_TIMER_COUNT];
};

// Must remain plain data, since R_GPU_ShutdownTimers resets it with memset.
struct GpuTimerGlobals {
    GpuTimerFrame frames[GPU_TIMER_FRAME_COUNT];
    GpuTimeStamp timeStamps[GPU_TIMER_TIMESTAMP_COUNT];
    GpuTimeStamp *firstFreeTimeStamp;
    int frameIndex;
    // The slot read back last; it is compared with the newest finished slot so that a frame enters
    // the history once.
    int resolvedFrame;
    int currentTimer;
    int style;
    int durations[GPU_TIMER_COUNT];
    // Counted by RB_BeginGpuTimer even while the display style is 0, when no time is measured.
    int beginCounts[GPU_TIMER_COUNT];
    PerfTimerHistory history;
    ID3D11Device *device;
    bool initialized;
};
GpuTimerGlobals s_gpu;
// Shared by the graphs drawn one after another, so that each starts below the last, until
// R_PerfTimerClearLayout moves it back to the top.
float s_layoutY;

GpuTimerFrame &CurrentFrame()
{
    return s_gpu.frames[s_gpu.frameIndex];
}

void FreeTimeStamps(GpuTimer *timer)
{
    // Moves each time stamp to the head of the free list. next has to be read before it is
    // overwritten with the free list's link, or the rest of the timer's list would be lost.
    while (GpuTimeStamp *stamp = timer->firstTimeStamp) {
        timer->firstTimeStamp = stamp->next;
        stamp->next = s_gpu.firstFreeTimeStamp;
        s_gpu.firstFreeTimeStamp = stamp;
    }
    timer->currentTimeStamp = nullptr;
}

void ClearFrame(GpuTimerFrame *frame)
{
    for (GpuTimer &timer : frame->timers) {
        // Must come before the reset below: clearing the timer first would drop its list, and
        // those time stamps would never return to the pool.
        FreeTimeStamps(&timer);
        timer = GpuTimer{};
        timer.parent = kNoTimer;
    }
}

void ReleaseQuery(ID3D11Query *&query)
{
    if (query)
        query->Release();
    query = nullptr;
}

// A time stamp's queries are made the first time it is used.
void CreateQueries(GpuTimeStamp *stamp)
{
    // A begin query that exists shows that this time stamp was set up earlier. Without a device
    // the queries stay null, and the begin, end and resolve steps skip them.
    if (!s_gpu.device || stamp->begin)
        return;
    const D3D11_QUERY_DESC disjoint = {D3D11_QUERY_TIMESTAMP_DISJOINT, 0};
    const D3D11_QUERY_DESC timestamp = {D3D11_QUERY_TIMESTAMP, 0};
    s_gpu.device->CreateQuery(&disjoint, &stamp->disjoint);
    s_gpu.device->CreateQuery(&timestamp, &stamp->begin);
    s_gpu.device->CreateQuery(&timestamp, &stamp->end);
}

uint64_t QueryValue(ID3D11DeviceContext *context, ID3D11Query *query)
{
    uint64_t value = 0;
    // The results of a finished frame are due; a query that cannot answer reads 0.
    for (int tries = 0; tries < 1000 && context->GetData(query, &value, sizeof(value), 0) != S_OK; ++tries)
        Sys_Sleep(0);
    return value;
}

uint64_t TicksToMicroseconds(uint64_t ticks, uint64_t frequency)
{
    // Whole seconds and the remainder are converted separately, because ticks * 1000000 could
    // overflow 64 bits. At 10000000 ticks a second, 25000010 ticks are 2 s and 5000010 ticks,
    // giving 2000000 + 500001 = 2500001. The frequency must not be 0.
    return ticks / frequency * 1000000u + ticks % frequency * 1000000u / frequency;
}

int ClampToInt(int64_t value)
{
    return value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : static_cast<int>(value);
}

// A timer's measured time: the sum of its time stamps, in microseconds.
void ResolveTimer(ID3D11DeviceContext *context, GpuTimer *timer, int64_t previousStart)
{
    if (!timer->firstTimeStamp)
        timer->start = previousStart;
    for (GpuTimeStamp *stamp = timer->firstTimeStamp; stamp; stamp = stamp->next) {
        if (!context || !stamp->begin || !stamp->end || !stamp->disjoint)
            continue;
        const uint64_t begin = QueryValue(context, stamp->begin);
        const uint64_t end = QueryValue(context, stamp->end);
        D3D11_QUERY_DATA_TIMESTAMP_DISJOINT disjoint = {};
        for (int tries = 0; tries < 1000 && context->GetData(stamp->disjoint, &disjoint, sizeof(disjoint), 0) != S_OK;
             ++tries)
            Sys_Sleep(0);
        // The structure starts zeroed, so a frequency of 0 means the query gave no answer.
        // Skipping the time stamp also avoids a division by zero.
        if (!disjoint.Frequency)
            continue;
        const uint64_t beginUs = TicksToMicroseconds(begin, disjoint.Frequency);
        const uint64_t endUs = TicksToMicroseconds(end, disjoint.Frequency);
        // The list runs from newest to oldest, so the last write leaves the earliest readable
        // begin. A timer begun at 500 and again at 900 ends up with start 500, while its duration
        // is the sum of both spans.
        timer->start = static_cast<int64_t>(beginUs & INT64_MAX);
        // The values are unsigned, so an end that is not after its begin counts as 0 instead of
        // wrapping to a huge span.
        const int64_t span = endUs > beginUs ? static_cast<int64_t>((endUs - beginUs) & INT64_MAX) : 0;
        timer->duration = ClampToInt(static_cast<int64_t>(timer->duration) + span);
    }
    // The results have been read, so the time stamps go back to the pool now and not when the ring
    // comes round to this slot again.
    FreeTimeStamps(timer);
    timer->duration = timer->duration + timer->adjustment > 0 ? timer->duration + timer->adjustment : 0;
}

void ResolveFrame(int frameIndex)
{
    GpuTimerFrame &frame = s_gpu.frames[frameIndex];
    ID3D11DeviceContext *context = dx.context;
    // Held over the whole read-back because the device context is shared; R_GPU_BeginTimer and
    // R_GPU_EndTimer take the same lock for their queries.
    Sys_EnterCriticalSection(CRITSECT_RENDER_CMDS);
    int64_t previousStart = 0;
    int64_t earliest = INT64_MAX;
    int64_t latest = 0;
    for (int t = 0; t < GPU_TIMER_COUNT; ++t) {
        GpuTimer &timer = frame.timers[t];
        // Must be noted before ResolveTimer, which empties the list. Timers without a time stamp
        // are kept out of the frame's earliest and latest times.
        const bool measured = timer.firstTimeStamp != nullptr;
        ResolveTimer(context, &timer, previousStart);
        previousStart = timer.start;
        if (measured) {
            earliest = timer.start < earliest ? timer.start : earliest;
            latest = timer.start + timer.duration > latest ? timer.start + timer.duration : latest;
        }
    }
    Sys_LeaveCriticalSection(CRITSECT_RENDER_CMDS);
    if (latest < earliest && earliest != INT64_MAX) {
        for (GpuTimer &timer : frame.timers)
            timer.start -= 0x7FFFFFFF;
    }
    PerfTimerHistory &history = s_gpu.history;
    // A count of 0 until the first frame is resolved tells R_GPU_DrawTimers that there is nothing
    // to show. 61 slots are enough for the 60 frames that are averaged.
    history.frameCount = PERF_TIMER_MIN_FRAMES;
    history.currentFrame = (history.currentFrame + 1) % history.frameCount;
    PerfTimerFrame &out = history.frames[history.currentFrame];
    // The span from the earliest start to the latest end, gaps included, not the sum of the
    // timers. Timers at 100 for 50 and at 300 for 40 give 340 - 100 = 240. With nothing measured,
    // earliest keeps its huge initial value and the total is 0.
    out.total = earliest <= latest ? ClampToInt(latest - earliest) : 0;
    for (int t = 0; t < GPU_TIMER_COUNT; ++t) {
        const GpuTimer &timer = frame.timers[t];
        out.itemCount[t] = timer.used ? 1 : 0;
        // Starts become relative to the frame's earliest one, so that bars begin near the left
        // edge. The flags are reset because the history slot is reused, and a hidden mark from the
        // summary style would otherwise survive a change of style.
        out.items[t][0] = {timer.used ? ClampToInt(timer.start - earliest) : 0, timer.duration, 0, 0};
    }
    R_GPU_ComputeFrameTotals(&out, s_gpu.style);
    // Copied after the totals are computed, so that R_GPU_TimerDuration also answers for total
    // rows.
    for (int t = 0; t < GPU_TIMER_COUNT; ++t)
        s_gpu.durations[t] = out.itemCount[t] ? out.items[t][0].duration : 0;
}

float MicrosecondsToMs(int raw)
{
    return static_cast<float>(raw) / 1000.0f;
}

bool ModeShows(int mode, const PerfTimerHistory *history, int timer)
{
    const PerfTimerFrame &frame = history->frames[history->currentFrame];
    // Flags live in the first item, so a row without items counts as unflagged: mode 2 drops it,
    // while modes 0, 1, 3 and 4 show it with zero times.
    const uint8_t flags = frame.itemCount[timer] ? frame.items[timer][0].flags : 0;
    if (flags & PERF_TIMER_FLAG_HIDDEN)
        return false;
    switch (mode) {
    case 0:
    case 1: return true;
    case 2: return frame.itemCount[timer] > 0;
    // Modes 3 and 4 are the two ways to show time without counting it twice: 3 leaves out the
    // sums, 4 the rows that went into a sum. The sun and spot shadow totals carry both flags and,
    // when they have items, appear in neither.
    case 3: return !(flags & PERF_TIMER_FLAG_TOTAL);
    case 4: return !(flags & PERF_TIMER_FLAG_PART);
    default: return false;
    }
}

uint32_t UnpackColor(uint32_t packed)
{
    const uint32_t r = ((packed >> 1) & 0x7F) << 1;
    const uint32_t g = ((packed >> 9) & 0x7F) << 1;
    const uint32_t b = ((packed >> 17) & 0x7F) << 1;
    // Red goes into the low byte and blue into the third, with full opacity. A channel of 0x7F
    // comes back as 0xFE, since its lowest bit was never stored.
    return 0xFF000000u | b << 16 | g << 8 | r;
}

void DrawBar(float x, float y, float width, float height, uint32_t color)
{
    if (width <= 0.0f)
        return;
    // Looked up at each draw: a handle kept across a renderer restart would name a freed material.
    const Material *white = Material_RegisterHandle("white", 0, false, 0);
    RB_DrawStretchPic(white, x, y, width, height, 0.0f, 0.0f, 1.0f, 1.0f, color, TESS_STATS_2D);
}

void DrawLine(const PerfTimerStyle *style, const char *text, bool console)
{
    if (console) {
        Com_Printf(CON_CHANNEL_GFX, "%s\n", text);
    } else if (style->font) {
        RB_DrawTextSimple(text, style->font, style->x, s_layoutY + style->lineHeight, 0xFFFFFFFFu);
    }
    // Moves on for console lines too, and when there is no font to draw with, so the position
    // depends on the number of rows and not on how they are shown.
    s_layoutY += style->lineHeight;
}

} // namespace

void R_GPU_ComputeFrameTotals(PerfTimerFrame *frame, int style)
{
    // Marks the members before the total, then sums. Flags are only added, so the frame should
    // arrive with its flags cleared.
    for (const TimerGroup &group : kTimerGroups) {
        for (int t = group.first; t <= group.last; ++t)
            MarkItems(frame, t, PERF_TIMER_FLAG_PART);
        MarkItems(frame, group.total, PERF_TIMER_FLAG_TOTAL);
        SumGroup(frame, group);
    }
    if (style != kSummaryStyle)
        return;
    for (const TimerGroup &group : kSummaryGroups) {
        // The first row of the kind is not in this range and stays visible.
        for (int t = group.first; t <= group.last; ++t)
            MarkItems(frame, t, PERF_TIMER_FLAG_HIDDEN);
        TimerGroup whole = group;
        // Widens the range to take in the visible row itself, so its own time is kept: 300 in
        // SunShadow0 and 200 in SunShadow1 leave 500 in SunShadow0.
        whole.first = group.total;
        SumGroup(frame, whole);
    }
    for (const int t : kSummaryHidden)
        MarkItems(frame, t, PERF_TIMER_FLAG_HIDDEN);
}

const char *R_GPU_TimerName(int timerId, bool longName)
{
    if (timerId < 0 || timerId >= GPU_TIMER_COUNT)
        return "";
    const TimerName &name = s_timerNames[timerId];
    return longName && name.longName ? name.longName : name.shortName;
}

int R_GPU_TimerForName(const char *name)
{
    // A null name skips the loop and gives -1. The match is exact and against the short names, so
    // a caller has to spell a stage just as the table does.
    for (int t = 0; name && t < GPU_TIMER_COUNT; ++t) {
        if (!std::strcmp(s_timerNames[t].shortName, name))
            return t;
    }
    return -1;
}

void R_GPU_InitTimers(ID3D11Device *device)
{
    // Releases the queries of an earlier start and zeroes the state, so that calling this twice
    // neither leaks queries nor links a time stamp into the free list twice.
    R_GPU_ShutdownTimers();
    s_gpu.device = device;
    s_gpu.initialized = true;
    // The slot just before slot 0 counts as resolved, so a draw before the first R_GPU_EndFrame
    // finds newest equal to it and reads nothing back.
    s_gpu.resolvedFrame = GPU_TIMER_FRAME_COUNT - 1;
    for (GpuTimeStamp &stamp : s_gpu.timeStamps) {
        stamp.next = s_gpu.firstFreeTimeStamp;
        s_gpu.firstFreeTimeStamp = &stamp;
    }
    s_gpu.frames[0].isCurrent = true;
}

void R_GPU_ShutdownTimers()
{
    for (GpuTimeStamp &stamp : s_gpu.timeStamps) {
        ReleaseQuery(stamp.disjoint);
        ReleaseQuery(stamp.begin);
        ReleaseQuery(stamp.end);
    }
    // Comes after the releases, since it wipes the query pointers. It also clears the display
    // style, the history and the begin counts.
    std::memset(&s_gpu, 0, sizeof(s_gpu));
    s_gpu.currentTimer = kNoTimer;
    for (GpuTimerFrame &frame : s_gpu.frames) {
        for (GpuTimer &timer : frame.timers)
            timer.parent = kNoTimer;
    }
    s_layoutY = 0.0f;
}

void R_GPU_SetDisplayStyle(int style)
{
    const int valid = style >= 0 && style < GPU_TIMER_STYLE_COUNT ? style : 0;
    // The pool is made the first time timers are shown, on the device of that time.
    if (valid && !s_gpu.initialized)
        R_GPU_InitTimers(dx.device);
    // Set after R_GPU_InitTimers, which clears the whole state and the style with it. An
    // out-of-range style has become 0 by now; going to 0 stops the measuring but keeps the pool.
    s_gpu.style = valid;
}

int R_GPU_GetDisplayStyle()
{
    return s_gpu.style;
}

void R_GPU_BeginTimer(int timerId)
{
    if (!s_gpu.style)
        return;
    GpuTimerFrame &frame = CurrentFrame();
    ASSERT(frame.isCurrent);
    ASSERT(static_cast<unsigned>(timerId) < GPU_TIMER_COUNT);
    ASSERT(s_gpu.firstFreeTimeStamp);
    // Past the timers or with no time stamp left nothing is read outside them.
    if (!frame.isCurrent || static_cast<unsigned>(timerId) >= GPU_TIMER_COUNT || !s_gpu.firstFreeTimeStamp)
        return;
    ASSERT(s_gpu.currentTimer != timerId);
    if (s_gpu.currentTimer == timerId)
        return;
    if (s_gpu.currentTimer != kNoTimer)
        frame.timers[s_gpu.currentTimer].hadNested = true;
    GpuTimer &timer = frame.timers[timerId];
    // The enclosing timer's own time stamp keeps running, so its duration includes that of the
    // timers nested in it.
    timer.parent = s_gpu.currentTimer;
    s_gpu.currentTimer = timerId;
    timer.used = true;
    GpuTimeStamp *stamp = s_gpu.firstFreeTimeStamp;
    s_gpu.firstFreeTimeStamp = stamp->next;
    // Pushed at the front, so a timer begun several times in one frame holds a newest-first list
    // of its spans.
    stamp->next = timer.firstTimeStamp;
    timer.firstTimeStamp = stamp;
    timer.currentTimeStamp = stamp;
    CreateQueries(stamp);
    Sys_EnterCriticalSection(CRITSECT_RENDER_CMDS);
    // The disjoint query has to enclose both time stamps, as it supplies the frequency that
    // converts them. A D3D11 timestamp query has no Begin; End is the call that records the time.
    if (dx.context && stamp->disjoint && stamp->begin) {
        dx.context->Begin(stamp->disjoint);
        dx.context->End(stamp->begin);
    }
    Sys_LeaveCriticalSection(CRITSECT_RENDER_CMDS);
}

void R_GPU_EndTimer()
{
    if (!s_gpu.style)
        return;
    ASSERT(s_gpu.currentTimer != kNoTimer);
    if (s_gpu.currentTimer == kNoTimer)
        return;
    GpuTimer &timer = CurrentFrame().timers[s_gpu.currentTimer];
    ASSERT(timer.currentTimeStamp == timer.firstTimeStamp);
    GpuTimeStamp *stamp = timer.currentTimeStamp;
    timer.currentTimeStamp = nullptr;
    Sys_EnterCriticalSection(CRITSECT_RENDER_CMDS);
    if (dx.context && stamp && stamp->end && stamp->disjoint) {
        // The reverse of the begin: the end time is recorded first, while the disjoint query is
        // still open.
        dx.context->End(stamp->end);
        dx.context->End(stamp->disjoint);
    }
    Sys_LeaveCriticalSection(CRITSECT_RENDER_CMDS);
    // Done even when no query could be issued, so that the nesting stays right without a device
    // context.
    s_gpu.currentTimer = timer.parent;
}

void R_GPU_EndFrame()
{
    if (!s_gpu.style)
        return;
    GpuTimerFrame &frame = CurrentFrame();
    ASSERT(frame.isCurrent);
    // A timer left open here would have its end looked up in the next slot, where it was never
    // begun.
    ASSERT(s_gpu.currentTimer == kNoTimer);
    frame.isCurrent = false;
    s_gpu.frameIndex = (s_gpu.frameIndex + 1) % GPU_TIMER_FRAME_COUNT;
    GpuTimerFrame &next = CurrentFrame();
    next.isCurrent = true;
    // A slot whose frame was never resolved gives its time stamps back before it is reused.
    ClearFrame(&next);
}

void R_GPU_DrawTimers()
{
    const PixNamedEventScope event("R_GPU_DrawTimers");
    if (!s_gpu.style)
        return;
    // The slot before the current one; adding the ring size less one keeps the value from going
    // negative, so slot 0 gives 63.
    const int newest = (s_gpu.frameIndex + GPU_TIMER_FRAME_COUNT - 1) % GPU_TIMER_FRAME_COUNT;
    // When several frames ended since the last draw, just the newest is read back. With
    // resolvedFrame 0 and frameIndex 3, newest is 2, and slot 1 gives up its time stamps unread.
    for (int f = (s_gpu.resolvedFrame + 1) % GPU_TIMER_FRAME_COUNT; f != newest; f = (f + 1) % GPU_TIMER_FRAME_COUNT) {
        for (GpuTimer &timer : s_gpu.frames[f].timers)
            FreeTimeStamps(&timer);
    }
    if (newest != s_gpu.resolvedFrame) {
        ResolveFrame(newest);
        s_gpu.resolvedFrame = newest;
    }
    // The first frame after the timers were switched on has nothing resolved to show yet.
    if (s_gpu.style == kStyleDrawsNothing || !s_gpu.history.frameCount)
        return;
    // Text lines go to the console; only the on-screen graph needs its font. It is looked up each
    // frame: a font kept from an earlier frame may lie in a hunk or zone freed since.
    const Font *font = s_styleTypes[s_gpu.style] != PERF_TIMER_TYPE_TEXT
                           ? R_RegisterFont(R_GetFontPath("consoleFont"), 0)
                           : nullptr;
    static const char *shortNames[GPU_TIMER_COUNT];
    static const char *longNames[GPU_TIMER_COUNT];
    static uint32_t colors[GPU_TIMER_COUNT];
    static uint32_t summaryColors[GPU_TIMER_COUNT];
    for (int t = 0; t < GPU_TIMER_COUNT; ++t) {
        shortNames[t] = R_GPU_TimerName(t, false);
        longNames[t] = R_GPU_TimerName(t, true);
        colors[t] = TimerColor(t);
        summaryColors[t] = SummaryColor(t);
    }
    PerfTimerStyle style = {};
    style.font = font;
    // Without a font, as in the text styles, fixed sizes keep the layout moving.
    style.charWidth = font ? static_cast<float>(R_TextWidth(0, "#", 1, font)) : 8.0f;
    style.lineHeight = font ? static_cast<float>(R_TextHeight(font)) : 10.0f;
    style.barHeight = style.lineHeight;
    style.barSpacing = 2.0f;
    style.x = 8.0f;
    style.targetMs = kGraphTargetMs;
    style.timerCount = GPU_TIMER_COUNT;
    style.names = s_gpu.style == kSummaryStyle ? longNames : shortNames;
    style.colors = s_gpu.style == kSummaryStyle ? summaryColors : colors;
    style.convertTime = MicrosecondsToMs;
    style.displayMode = s_styleModes[s_gpu.style];
    style.displayType = s_styleTypes[s_gpu.style];
    style.bucketCount = 1;
    R_PerfTimerDraw(&s_gpu.history, &style);
}

int R_GPU_TimerDuration(int timerId)
{
    return timerId >= 0 && timerId < GPU_TIMER_COUNT ? s_gpu.durations[timerId] : 0;
}

namespace {
// Whether each open named bracket began a timer: a name that is no timer's begins none, and its
// end must not close the timer it lies inside.
constexpr int kNamedTimerDepth = 32;
bool s_namedBegan[kNamedTimerDepth];
int s_namedDepth;
} // namespace

void RB_BeginGpuTimer(const char *name)
{
    const int timer = R_GPU_TimerForName(name);
    // The depth is counted for unknown names as well, because their ends arrive too. With "Lit"
    // open and an unknown name inside it, the first end finds false and leaves "Lit" running; the
    // second closes it.
    if (s_namedDepth < kNamedTimerDepth)
        s_namedBegan[s_namedDepth] = timer >= 0;
    ++s_namedDepth;
    if (timer < 0)
        return;
    // Counted before R_GPU_BeginTimer, which returns early while the display style is 0.
    ++s_gpu.beginCounts[timer];
    R_GPU_BeginTimer(timer);
}

void RB_EndGpuTimer()
{
    if (s_namedDepth <= 0)
        return;
    --s_namedDepth;
    if (s_namedDepth < kNamedTimerDepth && !s_namedBegan[s_namedDepth])
        return;
    R_GPU_EndTimer();
}

int RB_GpuTimerCount(const char *name)
{
    const int timer = R_GPU_TimerForName(name);
    return timer >= 0 ? s_gpu.beginCounts[timer] : 0;
}

void RB_ResetGpuTimers()
{
    std::memset(s_gpu.beginCounts, 0, sizeof(s_gpu.beginCounts));
}

// ---- performance timer graphs ----

namespace {

template <typename Value>
void AverageOver(const PerfTimerHistory *history, Value value, float *average, float *maximum)
{
    float sum = 0.0f;
    float most = 0.0f;
    for (int k = 0; k < PERF_TIMER_AVERAGE_FRAMES; ++k) {
        // Steps back from the current frame and wraps: frame 10 of 61 with k = 20 gives (10 - 20 +
        // 61) % 61 = 51. The history needs more than 59 frames to keep the sum from going
        // negative, which HistoryValid ensures. The division is by 60 even while slots are still
        // empty, so after 15 frames of a steady 12 ms the average reads 3 ms.
        const int f = (history->currentFrame - k + history->frameCount) % history->frameCount;
        const float v = value(history->frames[f]);
        sum += v;
        most = v > most ? v : most;
    }
    *average = sum / static_cast<float>(PERF_TIMER_AVERAGE_FRAMES);
    *maximum = most;
}

bool HistoryValid(const PerfTimerHistory *history, const PerfTimerStyle *style)
{
    // Guards the divisions and array indexes of the drawing code. A bucketCount of 0 is allowed
    // and is drawn as one bar.
    return history && style && history->frameCount >= PERF_TIMER_MIN_FRAMES &&
           history->frameCount <= PERF_TIMER_MAX_FRAMES && history->currentFrame >= 0 &&
           history->currentFrame < history->frameCount && style->convertTime && style->displayMode >= 0 &&
           style->displayMode < PERF_TIMER_MODE_UNKNOWN && style->displayType >= 0 &&
           style->displayType < PERF_TIMER_TYPE_UNKNOWN && style->timerCount >= 0 &&
           style->timerCount <= PERF_TIMER_MAX_TIMERS && style->bucketCount >= 0 &&
           style->bucketCount <= PERF_TIMER_MAX_BUCKETS;
}

float TimerSum(const PerfTimerFrame &frame, int timer, float (*convert)(int))
{
    float sum = 0.0f;
    // The stored count may exceed the number of items a frame can hold, so it is limited before
    // indexing.
    const int count = frame.itemCount[timer] < PERF_TIMER_MAX_ITEMS ? frame.itemCount[timer] : static_cast<int>(PERF_TIMER_MAX_ITEMS);
    for (int i = 0; i < count; ++i)
        sum += convert(frame.items[timer][i].duration);
    return sum;
}

} // namespace

void R_PerfTimerAverageTotal(const PerfTimerHistory *history, const PerfTimerStyle *style, float *average, float *maximum)
{
    AverageOver(history, [&](const PerfTimerFrame &frame) { return style->convertTime(frame.total); }, average, maximum);
}

void R_PerfTimerAverageTimer(const PerfTimerHistory *history, const PerfTimerStyle *style, int timer, float *average,
                             float *maximum)
{
    AverageOver(history, [&](const PerfTimerFrame &frame) { return TimerSum(frame, timer, style->convertTime); },
                average, maximum);
}

bool R_PerfTimerDraw(const PerfTimerHistory *history, const PerfTimerStyle *style)
{
    ASSERT(HistoryValid(history, style));
    if (!HistoryValid(history, style))
        return false;
    const PerfTimerFrame &frame = history->frames[history->currentFrame];
    const bool text = style->displayType == PERF_TIMER_TYPE_TEXT;
    const float total = style->convertTime(frame.total);
    float totalAverage, totalMaximum;
    R_PerfTimerAverageTotal(history, style, &totalAverage, &totalMaximum);
    const float target = style->targetMs > 0.0f ? style->targetMs : kGraphTargetMs;
    // The target time is 200 units wide: at 16.6 ms, a bar of 8.3 ms is 100 units.
    const float scale = 200.0f / target;
    if (!text) {
        // The background changes when the average is more than 1% over the target, above 16.766 ms
        // for 16.6, so hovering right at the target does not make it flicker.
        const uint32_t background = totalAverage > 1.01f * target ? 0xC000FFFFu : 0x55000000u;
        for (int b = 0; b < (style->bucketCount > 0 ? style->bucketCount : 1); ++b) {
            DrawBar(style->x, s_layoutY, target * scale, style->barHeight, background);
            DrawBar(style->x, s_layoutY, total * scale, style->barHeight, 0xFF808080u);
            s_layoutY += style->barHeight + 2.0f;
        }
    }
    char line[160];
    // Carried from row to row and never reset, so in a stacked graph each bar starts where the
    // last one ended: widths of 24 and 36 cover 0 to 24 and then 24 to 60.
    float stackedX = style->x;
    for (int t = 0; t < style->timerCount; ++t) {
        if (!ModeShows(style->displayMode, history, t))
            continue;
        float average, maximum;
        R_PerfTimerAverageTimer(history, style, t, &average, &maximum);
        const float current = TimerSum(frame, t, style->convertTime);
        const char *name = style->names && style->names[t] ? style->names[t] : "";
        const int items = frame.itemCount[t];
        if (!text) {
            for (int i = 0; i < items && i < PERF_TIMER_MAX_ITEMS; ++i) {
                const PerfTimerItem &item = frame.items[t][i];
                const float x = style->displayType == PERF_TIMER_TYPE_STACKED
                                    ? stackedX
                                    : style->x + style->convertTime(item.start) * scale;
                const float width = style->convertTime(item.duration) * scale;
                DrawBar(x, s_layoutY, width, style->barHeight, style->colors ? UnpackColor(style->colors[t]) : ~0u);
                // A tick where one item of the timer ends and the next begins.
                if (i > 0)
                    DrawBar(x, s_layoutY, kSeparatorWidth, style->barHeight, kSeparatorColor);
                stackedX += width;
            }
        }
        if (items > 1)
            std::snprintf(line, sizeof(line), "%*s %5.2f %5.2f %5.2f %2d", 24, name, current, average, maximum, items);
        else
            std::snprintf(line, sizeof(line), "%*s %5.2f %5.2f %5.2f", 24, name, current, average, maximum);
        // Comes after the row's bars because it moves the layout down; the text then lies over the
        // bars of its own row.
        DrawLine(style, line, text);
    }
    std::snprintf(line, sizeof(line), "%*s %5.2f %5.2f %5.2f", 24,
                  style->bucketCount > 0 && style->bucketNames[0] ? style->bucketNames[0] : "TOTAL", total,
                  totalAverage, totalMaximum);
    DrawLine(style, line, text);
    // Bucket 0 named the total row above, so the remaining names start at 1.
    for (int b = 1; b < style->bucketCount; ++b) {
        std::snprintf(line, sizeof(line), "%*s", 24, style->bucketNames[b] ? style->bucketNames[b] : "");
        DrawLine(style, line, text);
    }
    // A thin mark at the average total, on the same scale as the bars; its colour changes as soon
    // as the average passes the target, without the 1% margin of the background.
    if (!text)
        DrawBar(style->x + totalAverage * scale, s_layoutY, 2.0f, style->barHeight,
                totalAverage > target ? 0xC000FFFFu : 0xFF808080u);
    RB_FlushTess();
    return true;
}

void R_PerfTimerClearLayout()
{
    s_layoutY = 0.0f;
}

float R_PerfTimerLayoutY()
{
    return s_layoutY;
}
