#include "qcommon/common.h"

#include <algorithm>
#include <climits>

#include "client/cl_scrn.h"
#include "clientscript/scr_vm_threads.h"
#include "clientscript/scr_vm_native.h"
#include "clientscript/scr_animtree.h"
#include "clientscript/scr_debuginfo.h"
#include "database/db_zones.h"
#include "demo/demo.h"
#include "live/live_base.h"
#include "live/live_steam.h"
#include "physics/phys_world.h"
#include "qcommon/cmd.h"
#include "qcommon/com_config.h"
#include "qcommon/com_error.h"
#include "qcommon/com_devhost.h"
#include "qcommon/com_dvars.h"
#include "qcommon/com_events.h"
#include "qcommon/com_gdt.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_print.h"
#include "qcommon/com_quit.h"
#include "qcommon/dvar.h"
#include "qcommon/net_oob_reliable.h"
#include "server/server.h"
#include "server/sv_main.h"
#include "server/sv_client_msg.h"
#include "universal/com_filters.h"
#include "universal/q_shared.h"
#include "universal/taskmanager2.h"
#include "universal/blackbox_profilelog.h"
#include "win32/win_critsect.h"
#include "win32/win_net.h"
#include "win32/win_threads.h"

int com_lastFrameTime;
int com_frameCount;
int com_frameNumber;
ComFrameStats com_frameStats;

// Smoothing over three frames.
static int s_msecAccum[3];
static float s_secAccum[3];
static float com_timescaleValue = 1.0f;
static float com_timescaleResidual;
static float com_fixedtimeResidual;
static int s_lastFrameMeasuredMsec;
static int s_lastFrameMsec;
static int s_lastFrameGameMsec;

// Time scale channel 1 (the game) with its ramp and delay.
static float s_timeScale = 1.0f;
static bool s_rampActive;
static float s_rampStartScale;
static float s_rampEndScale;
static int s_rampStartTime;
static int s_rampEndTime;
static int s_rampDelay;

// Time scale channel 2 (client-side), advanced only by Com_ScaleTime.
static float s_timeScale2 = 1.0f;
static bool s_rampActive2;
static float s_rampStartScale2;
static float s_rampEndScale2;
static int s_rampStartTime2;
static int s_rampEndTime2;

enum : int {
    FRAME_SPIN_PASSES = 50,
    HITCH_WARNING_MSEC = 500,
    MAX_FRAME_MSEC = 5000,
    SMOOTHING_LIMIT_MSEC = 40,
    FRAME_STATS_SAMPLES = 180,
    DEMO_PLAYBACK_MAX_MSEC = 200,
};

// The frame reads these every turn; each is looked up by name once.
static DvarLookup s_maxFpsDvar{"com_maxfps"};
static DvarLookup s_comTimescaleDvar{"com_timescale"};
static DvarLookup s_timescaleDvar{"timescale"};
static DvarLookup s_fixedtimeDvar{"fixedtime"};
static DvarLookup s_fixedtimeFloatDvar{"fixedtime_float"};
static DvarLookup s_animCheckDvar{"com_animCheck"};

static void UpdateFrameStats()
{
    ComFrameStats &stats = com_frameStats;
    stats.average = (stats.average * 9 + stats.sample) / 10;
    stats.perFrame = 0;
    if (stats.sampling) {
        stats.total += stats.sample;
        stats.peaks[0] = stats.sample;
        bool swapped;
        do {
            swapped = false;
            for (int i = 0; i < 4; ++i) {
                if (stats.peaks[i] > stats.peaks[i + 1]) {
                    const uint64_t t = stats.peaks[i];
                    stats.peaks[i] = stats.peaks[i + 1];
                    stats.peaks[i + 1] = t;
                    swapped = true;
                }
            }
        } while (swapped);
        if (++stats.count >= FRAME_STATS_SAMPLES)
            stats.sampling = false;
    }
    stats.sample = 0;
}

void Com_RunFrameWithRecovery()
{
    UpdateFrameStats();
    Com_RunWithRecovery([] {
        Com_CheckGumpNotifications();
        Com_Frame();
        ++com_frameNumber;
    });
    Sys_EnterCriticalSection(CRITSECT_COM_ERROR);
    if (com_errorEntered)
        Com_ErrorCleanup();
    Sys_LeaveCriticalSection(CRITSECT_COM_ERROR);
}

static void NotifyGump(const char *notify)
{
    if (!Scr_IsSystemActive(1))
        return;
    Scr_AddInt(1, 1);
    int localClientNum = Com_LocalClients_GetPrimary();
    if (localClientNum < 0)
        localClientNum = 0;
    Scr_NotifyLevelStringClient(localClientNum, notify);
}

void Com_CheckGumpNotifications()
{
    DB_PollPostLoad();
    if (Sys_WaitGumpLoaded(0))
        NotifyGump("gump_loaded");
    if (Sys_WaitGumpFlushed(0)) {
        Sys_GumpPrint("send gump_flushed notify to script\n");
        NotifyGump("gump_flushed");
    }
}

static int FrameMinMsec()
{
    int maxFps = Dvar_GetIntOr(Dvar_FindCached(&s_maxFpsDvar), 60);
    if (com_timescaleValue < 1.0f) {
        int cap = static_cast<int>(com_timescaleValue * 320.0f);
        if (cap < 1)
            cap = 1;
        if (maxFps == 0 || maxFps > cap)
            maxFps = cap;
    }
    if (maxFps < 1)
        return 1;
    const int minMsec = 1000 / maxFps;
    return minMsec < 1 ? 1 : minMsec;
}

// While no server runs (no map, or a map command that failed) nothing of the frame is timed more
// finely than this, and console input and packets end the wait at once; it stays well below the
// hitch warning's frame time.
static constexpr int NO_SERVER_FRAME_MSEC = 250;

// How long the frame waits for its start: the com_maxfps time, until the next server step is due
// when the server has nobody to serve, or NO_SERVER_FRAME_MSEC while no server runs. Only at the
// plain time scale, where a millisecond of frame time is one of server time, and with no "wait" in
// the command buffer counting frames.
static int FrameWaitMsec(int minMsec)
{
    if (com_timescaleValue != 1.0f || cmd_wait > 0 || Demo_IsPlaying())
        return minMsec;
    if (!Com_IsServerRunning() && !Sys_HasTestClock())
        return NO_SERVER_FRAME_MSEC > minMsec ? NO_SERVER_FRAME_MSEC : minMsec;
    const int idleMsec = SV_IdleFrameMsec();
    return idleMsec > minMsec ? idleMsec : minMsec;
}

// Each accumulator holds about three frames, so a steady run gives the mean of the last three.
static int SmoothFrameMsec(int frameIndex, int msec, float realSec, int minMsec)
{
    const int k = frameIndex % 3;
    if (msec > SMOOTHING_LIMIT_MSEC) {
        for (int i = 0; i < 3; ++i) {
            s_msecAccum[i] += SMOOTHING_LIMIT_MSEC;
            s_secAccum[i] += 0.04f;
        }
        s_msecAccum[k] = 0;
        s_secAccum[k] = 0.0f;
        return msec;
    }
    for (int i = 0; i < 3; ++i) {
        s_msecAccum[i] += msec;
        s_secAccum[i] += realSec;
    }
    const int c = s_msecAccum[k] > minMsec ? s_msecAccum[k] : minMsec;
    const int sum = s_msecAccum[0] + s_msecAccum[1] + s_msecAccum[2];
    s_msecAccum[k] = (2 * (sum - 2 * c)) / 6;
    int smoothed = (c + k) / 3;
    if (smoothed < 1)
        smoothed = 1;

    const float minSec = static_cast<float>(minMsec) * 0.001f;
    const float cs = s_secAccum[k] - minSec >= 0.0f ? s_secAccum[k] : minSec;
    const float secSum = s_secAccum[0] + s_secAccum[1] + s_secAccum[2];
    s_secAccum[k] = (2.0f * secSum - 4.0f * cs) * (1.0f / 6.0f);
    return smoothed;
}

// Moves one ramp by msec; returns the new scale and clears `active` when the ramp ends.
static float AdvanceRamp(float scale, bool *active, float startScale, float endScale, int startTime, int endTime,
                         float msec)
{
    float next;
    bool finish;
    if (endTime == startTime) {
        finish = true;
        next = endScale;
    } else {
        next = (endScale - startScale) * msec / static_cast<float>(endTime - startTime) + scale;
        finish = (endScale > startScale && next >= endScale) || (endScale < startScale && next <= endScale) ||
                 endScale == startScale;
    }
    if (finish) {
        next = endScale;
        *active = false;
    }
    return next;
}

static void AdvanceTimeScaleRamp(int msec)
{
    if (s_rampDelay > 0) {
        s_rampDelay -= msec;
        return;
    }
    if (s_rampActive)
        s_timeScale = AdvanceRamp(s_timeScale, &s_rampActive, s_rampStartScale, s_rampEndScale, s_rampStartTime,
                                  s_rampEndTime, static_cast<float>(msec));
}

static int ScaleFrameTime(int msec)
{
    const float comTimescale = Dvar_GetFloatOr(Dvar_FindCached(&s_comTimescaleDvar), 1.0f);
    const float timescale = Dvar_GetFloatOr(Dvar_FindCached(&s_timescaleDvar), 1.0f);
    const int fixedtime = Dvar_GetIntOr(Dvar_FindCached(&s_fixedtimeDvar), 0);
    const float fixedtimeFloat = Dvar_GetFloatOr(Dvar_FindCached(&s_fixedtimeFloatDvar), 0.0f);

    float t = 1.0f;
    if (!(comTimescale == 1.0f && s_timeScale == 1.0f && timescale == 1.0f))
        t = timescale * (comTimescale * s_timeScale);

    int gameMsec;
    if (fixedtime != 0) {
        gameMsec = fixedtime;
        com_timescaleValue = static_cast<float>(gameMsec) / static_cast<float>(msec);
        com_timescaleResidual = 0.0f;
    } else if (fixedtimeFloat != 0.0f) {
        float x = fixedtimeFloat + com_fixedtimeResidual;
        if (Demo_IsPlaying() && Demo_IsRenderMovieMode())
            x = fixedtimeFloat * t + com_fixedtimeResidual;
        gameMsec = static_cast<int>(x);
        com_fixedtimeResidual = x - static_cast<float>(gameMsec);
        com_timescaleValue = static_cast<float>(gameMsec) / static_cast<float>(msec);
        com_timescaleResidual = 0.0f;
    } else if (t == 1.0f) {
        gameMsec = msec;
        com_timescaleValue = 1.0f;
        com_timescaleResidual = 0.0f;
    } else {
        const float x = static_cast<float>(msec) * t + com_timescaleResidual;
        gameMsec = static_cast<int>(x);
        com_timescaleResidual = x - static_cast<float>(gameMsec);
        com_timescaleValue = t;
    }
    return gameMsec < 1 ? 1 : gameMsec;
}

void Com_Frame()
{
    const CmdArgs *args = static_cast<const CmdArgs *>(Sys_GetValue(THREAD_VALUE_CMD));
    ASSERT(!args || (args->nesting) == (-1));

    const unsigned int profileState = Scr_ProfileGetState(0);
    if (!(profileState & 1) && (profileState & 0xE))
        Scr_ProfileStartFrameTimer(0);
    const PixNamedEventScope frameEvent("Com_Frame");
    Scr_SetAnimCheck(0, Dvar_GetBoolOr(Dvar_FindCached(&s_animCheckDvar), false));

    const int minMsec = FrameMinMsec();
    const int frameIndex = com_frameCount++;

    int waitMsec = FrameWaitMsec(minMsec);
    int now = com_lastFrameTime;
    int msec = 0;
    {
        const PixNamedEventScope spinEvent("progress time spin");
        for (int pass = 0; pass < FRAME_SPIN_PASSES; ++pass) {
            Com_EventLoop();
            now = Sys_Milliseconds();
            if (now < com_lastFrameTime)
                com_lastFrameTime = now;
            msec = now - com_lastFrameTime;
            if (msec >= waitMsec)
                break;
            // With nobody connected the server thread takes the next steps itself and this thread
            // sleeps through them; the last step taken stands for the frames it slept through.
            const int handed = waitMsec > minMsec ? SV_HandOverIdleSteps(com_lastFrameTime + waitMsec) : 0;
            const bool woken = NET_Sleep(waitMsec - msec + handed * SV_FRAME_MSEC);
            int lastStep;
            if (handed && SV_TakeBackIdleSteps(&lastStep)) {
                com_lastFrameTime = lastStep;
                waitMsec = FrameWaitMsec(minMsec);
            }
            // Input ends the idle part of the wait: a console line is answered at the com_maxfps pace.
            if (woken)
                waitMsec = minMsec;
        }
    }
    com_lastFrameTime = now;
    Blackbox_ProfileLogSetFrame(PROFILELOG_THREAD_MAIN, now);
    if (msec < 1)
        msec = 1;
    s_lastFrameMeasuredMsec = msec;

    if (msec > HITCH_WARNING_MSEC && msec < 500000)
        Com_PrintWarning(CON_CHANNEL_SYSTEM, "Hitch warning: %i msec frame time\n", msec);
    if (msec > MAX_FRAME_MSEC)
        msec = MAX_FRAME_MSEC;
    const float realSec = static_cast<float>(msec) * 0.001f;
    msec = SmoothFrameMsec(frameIndex, msec, realSec, minMsec);

    const int controller = Com_LocalClients_GetPrimaryControllerIndex();
    TaskManager2_ProcessTasks(controller);
    Dvar_DoModifiedCallbacks();
    Cbuf_Execute(Com_LocalClients_GetPrimaryOrFirst(), controller);
    // What the commands changed is saved in the same frame.
    Com_WriteConfiguration();
    GDT_RunPendingCommands();
    LiveSteam_RunCallbacks();

    if (Demo_IsPlaying() && msec > DEMO_PLAYBACK_MAX_MSEC)
        msec = DEMO_PLAYBACK_MAX_MSEC;

    AdvanceTimeScaleRamp(msec);
    const int gameMsec = ScaleFrameTime(msec);
    s_lastFrameMsec = msec;
    s_lastFrameGameMsec = gameMsec;

    Demo_Frame(msec, gameMsec);
    SV_SyncSessionPlayers();
    int serverFrameResult;
    {
        const PixNamedEventScope serverEvent("SV frame");
        serverFrameResult = SV_MainThreadFrame(gameMsec);
    }
    // A client game that owns the world steps it on its own clock in its frame.
    if (!Phys_ClientFrameOwnsWorld())
        Phys_RunToTime(SV_GetServerTime());
    Live_Frame(serverFrameResult);
    RMsg_Frame();
    // The screen refresh: without a renderer (the dedicated server) it only keeps its pace and
    // signals the frame.
    CL_UpdateScreen();
    // A client build's screen refresh advances the host link; the dedicated server does it here.
    Com_DevHost_Frame();

    const unsigned int profileStateAfter = Scr_ProfileGetState(0);
    if ((profileStateAfter & 1) && !(profileStateAfter & 2))
        Scr_ProfileStopFrameTimer(0);
    Blackbox_ProfileLogFlush(PROFILELOG_FLUSH_CALLING_THREAD);
}

void Com_InitFrameTiming()
{
    com_lastFrameTime = Sys_Milliseconds();
    for (int i = 0; i < 3; ++i) {
        s_msecAccum[i] = 0;
        s_secAccum[i] = 0.0f;
    }
    com_timescaleValue = 1.0f;
    com_timescaleResidual = 0.0f;
    com_fixedtimeResidual = 0.0f;
    s_rampActive = false;
    s_rampActive2 = false;
    s_timeScale2 = 1.0f;
    s_rampDelay = 0;
}

void Com_GetLastFrameTimes(int *measuredMsec, int *msec, int *gameMsec)
{
    *measuredMsec = s_lastFrameMeasuredMsec;
    *msec = s_lastFrameMsec;
    *gameMsec = s_lastFrameGameMsec;
}

float Com_GetTimeScale()
{
    return s_timeScale;
}

void Com_SetTimeScale(float scale)
{
    s_timeScale = scale;
}

float Com_GetTotalTimeScale()
{
    const int fixedtime = Dvar_GetIntOr(Dvar_FindCached(&s_fixedtimeDvar), 0);
    if (fixedtime != 0)
        return static_cast<float>(fixedtime);
    const float fixedtimeFloat = Dvar_GetFloatOr(Dvar_FindCached(&s_fixedtimeFloatDvar), 0.0f);
    if (fixedtimeFloat != 0.0f)
        return fixedtimeFloat;
    return Dvar_GetFloatOr(Dvar_FindCached(&s_timescaleDvar), 1.0f) *
           Dvar_GetFloatOr(Dvar_FindCached(&s_comTimescaleDvar), 1.0f) * s_timeScale;
}

// The time from now at which the ramp from..to passes through the scale, kept inside an int: a
// ramp between two scales close together would place it further off than any time can be.
static int RampTime(int now, float scale, float fromScale, float duration, float span)
{
    const double offset = (static_cast<double>(fromScale) - scale) * duration / span;
    const double earliest = static_cast<double>(INT_MIN) - now;
    const double latest = static_cast<double>(INT_MAX) - now;
    return now + static_cast<int>(std::clamp(offset, earliest, latest));
}

void Com_SetTimeScaleRamp(float startScale, float endScale, int durationMs)
{
    s_rampDelay = 0;
    if (startScale == endScale) {
        s_timeScale = endScale;
        s_timeScale2 = endScale;
        s_rampActive = false;
        s_rampActive2 = false;
        return;
    }
    // From another scale the ramp is shifted so that it passes through the current scale now.
    const int now = com_lastFrameTime;
    const float span = endScale - startScale;
    const float duration = static_cast<float>(durationMs);
    s_rampStartScale = startScale;
    s_rampEndScale = endScale;
    s_rampStartTime = RampTime(now, s_timeScale, startScale, duration, span);
    s_rampEndTime = RampTime(now, s_timeScale, endScale, duration, span);
    s_rampActive = true;
    s_rampStartScale2 = startScale;
    s_rampEndScale2 = endScale;
    s_rampStartTime2 = RampTime(now, s_timeScale2, startScale, duration, span);
    s_rampEndTime2 = RampTime(now, s_timeScale2, endScale, duration, span);
    s_rampActive2 = true;
}

void Com_SetTimeScaleRampDelayed(float startScale, float endScale, int durationMs, int delayMs)
{
    Com_SetTimeScaleRamp(startScale, endScale, durationMs);
    s_rampDelay = delayMs;
}

void Com_ResetTimeScale()
{
    s_rampActive = false;
    s_rampActive2 = false;
    s_timeScale2 = 1.0f;
    s_rampDelay = 0;
}

float Com_ScaleTime(float seconds)
{
    const float ms = seconds * 1000.0f;
    if (s_rampActive2)
        s_timeScale2 = AdvanceRamp(s_timeScale2, &s_rampActive2, s_rampStartScale2, s_rampEndScale2, s_rampStartTime2,
                                   s_rampEndTime2, ms);
    const float result = s_timeScale2 * ms * 0.001f;
    return result < 0.001f ? 0.001f : result;
}
