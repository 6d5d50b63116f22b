// The main thread's hand-off of 50 ms steps to the server thread, the server thread's loop with
// its packet deadline, and the server's own steps of every tick: pings, the lag watchdog, the
// info config strings, time-outs and bots around the game frame.
#include "server/sv_main.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "bgame/bg_state.h"
#include "client/cl_debug.h"
#include "clientscript/scr_animtree.h"
#include "clientscript/scr_debuginfo.h"
#include "clientscript/scr_debugger.h"
#include "clientscript/scr_vm.h"
#include "client_mp/party_host.h"
#include "client_mp/party_members.h"
#include "clientscript/scr_variable.h"
#include "game/g_antilag.h"
#include "game/g_bot.h"
#include "game/g_dvars.h"
#include "game/g_main.h"
#include "game/g_mover.h"
#include "game/g_scr_match.h"
#include "bgame/bg_user_cmd.h"
#include "game/g_local.h"
#include "live/live_base.h"
#include "live/live_steam.h"
#include "live/live_session.h"
#include "physics/phys_world.h"
#include "physics/phys_nitrous_vehicle.h"
#include "qcommon/cmd.h"
#include "qcommon/com_dvars.h"
#include "qcommon/com_error.h"
#include "qcommon/com_events.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_print.h"
#include "qcommon/com_quit.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/com_utils.h"
#include "qcommon/common.h"
#include "qcommon/files.h"
#include "qcommon/net_oob.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_cmds.h"
#include "qcommon/dvar_table.h"
#include "qcommon/netadr.h"
#include "universal/blackbox_profilelog.h"
#include "server/server.h"
#include "server/sv_game.h"
#include "server/sv_init.h"
#include "server/sv_client.h"
#include "server/sv_client_gamestate.h"
#include "server/sv_connlog.h"
#include "server/sv_query.h"
#include "server/sv_client_msg.h"
#include "server/sv_net.h"
#include "server/sv_send.h"
#include "server/sv_fx_visblocker.h"
#include "server/sv_migration.h"
#include "server/sv_snapshot.h"
#include "server/sv_snapshot_archive.h"
#include "server/sv_variant.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"
#include "universal/com_hunk.h"
#include "universal/com_workercmds.h"
#include "universal/q_shared.h"
#include "win32/win_critsect.h"
#include "win32/win_identity.h"
#include "win32/win_net.h"
#include "win32/win_threads.h"

int com_inServerFrame;
std::atomic<int> sv_thread_owns_game{0};

// Quitting tears down what the server thread reads between frames: the thread parks first.
static std::atomic<bool> s_serverThreadStarted{false};
static std::atomic<bool> s_serverThreadStopRequested{false};
static std::atomic<bool> s_serverThreadParked{false};

enum : int {
    // The longest sleep of the server thread while no server runs.
    SV_NO_SERVER_WAIT_MSEC = 1000,
    // svs.time is restarted before it passes this.
    SV_TIME_WRAP_LIMIT = 0x70000000,
    SV_COUNTER_WRAP_LIMIT = 0x7FFFFFFE,
    SV_MAX_PING = 999,
    SV_PERF_COUNTER_PING = 0,
    SV_PERF_COUNTER_TIMEOUTS = 1,
    SV_PERF_COUNTER_FRAME_MSEC = 7,
    SV_LAG_SAMPLE_QUIT_SUM = 100,
    SV_TIMEOUT_COUNT_LIMIT = 5,
    SV_MAPNAME_COPY_SIZE = 64,
};

// svs.time is written by the server thread and sv.levelTime by the main thread; each is read by
// the other thread while a frame may be in flight.
static int SV_LoadTime(const int32_t &time)
{
    return std::atomic_ref<const int32_t>(time).load(std::memory_order_acquire);
}

static void SV_StoreTime(int32_t &time, int value)
{
    std::atomic_ref<int32_t>(time).store(value, std::memory_order_release);
}

int SV_GetServerTime()
{
    return SV_LoadTime(svs.time);
}

int SV_GetLevelTime()
{
    return SV_LoadTime(sv.levelTime);
}

const netadr_t *SV_GetClientRemoteAddress(const server_client_t *client)
{
    return &client->netchan.remoteAddress;
}

// Main thread

int SV_MainThreadFrame(int msec)
{
    Hunk_AssertTempMemoryClear();
    Hunk_AssertTempMemoryHighClear();
    if (sv.killServer) {
        const char *reason = sv.killReason && sv.killReason[0] ? sv.killReason : "EXE_SERVERKILLED";
        Com_ShutdownServerAndGame(reason);
        sv.killServer = false;
        sv.killReason = nullptr;
        return msec;
    }
    if (!Com_IsServerRunning())
        return msec;
    if (!Dvar_GetBool(sv_pure))
        FS_ShutdownXqdPureCheckReferences();
    if (SV_UpdatePausedState())
        SV_WaitServer();
    else
        SV_AccumulateFrameTime(msec);
    return msec;
}

bool SV_UpdatePausedState()
{
    if (!cl_paused || Dvar_GetInt(cl_paused) == 0)
        return false;
    bool paused;
    if (Com_SessionMode_IsZombiesGame())
        paused = Com_IsLocalZombiesGame();
    else
        paused = SV_CountConnectedClients() <= 1;
    Dvar_SetInt(sv_paused, paused ? 1 : 0);
    return paused;
}

// Only a client of this process (on the loopback) needs the main loop at its own pace: its frames
// run there. The server thread reads a remote client's packets and sends its snapshots, and bots
// take neither.
static bool SV_HasClientToServe()
{
    for (int i = 0; i < svs.clientCount; ++i) {
        const server_client_t &client = svs.clients[i];
        if (client.header.state >= CS_CONNECTED && !client.bIsTestClient &&
            client.netchan.remoteAddress.type == NA_LOOPBACK)
            return true;
    }
    return false;
}

int SV_IdleFrameMsec()
{
    if (!Com_IsServerRunning() || sv.killServer || SV_HasClientToServe())
        return 0;
    return SV_FRAME_MSEC - sv.timeResidual;
}

// Idle steps handed to the server thread; the lock orders the server thread's step against the
// main thread's take-back, so a step is either taken (and counted) or left to the main thread.
namespace {
enum : int {
    // The main thread wakes once a second for its own frame.
    SV_IDLE_HANDOVER_STEPS = 19,
};
struct IdleSteps {
    bool on;
    int nextDue;
    int left;
    int taken;
    int lastDue;
};
std::mutex s_idleStepsLock;
IdleSteps s_idleSteps;
} // namespace

static bool SV_HasAnyClient()
{
    for (int i = 0; i < svs.clientCount; ++i) {
        if (svs.clients[i].header.state >= CS_CONNECTED)
            return true;
    }
    return false;
}

int SV_HandOverIdleSteps(int firstDue)
{
    ASSERT(Sys_IsMainThread());
    // The steps are real-time ones: a test clock, or a frame the server thread does not run in
    // (not started, waited for, packets held), keeps the main thread's frames.
    if (!s_serverThreadStarted.load() || Sys_HasTestClock() || !com_inServerFrame || !sv.allowPackets ||
        SV_IdleFrameMsec() <= 0 || SV_HasAnyClient())
        return 0;
    std::lock_guard<std::mutex> lock(s_idleStepsLock);
    s_idleSteps = {true, firstDue, SV_IDLE_HANDOVER_STEPS, 0, 0};
    return SV_IDLE_HANDOVER_STEPS;
}

bool SV_TakeBackIdleSteps(int *lastDue)
{
    ASSERT(Sys_IsMainThread());
    IdleSteps steps;
    {
        std::lock_guard<std::mutex> lock(s_idleStepsLock);
        steps = s_idleSteps;
        s_idleSteps = {};
    }
    if (steps.taken == 0)
        return false;
    // Each step was taken when the frame time reached it, so nothing of it is left over.
    sv.timeResidual = 0;
    *lastDue = steps.lastDue;
    return true;
}

void SV_AccumulateFrameTime(int msec)
{
    ASSERT(msec >= 0);
    ASSERT((sv.timeResidual < 50));
    const int behind = sv.levelTime - SV_GetServerTime();
    if (msec != 0 && behind > SV_FRAME_MSEC) {
        msec = msec * SV_FRAME_MSEC / behind;
        if (msec < 1)
            msec = 1;
    }
    sv.timeResidual += msec;
    if (sv.timeResidual < SV_FRAME_MSEC)
        return;
    if (SV_CheckTimeWrap())
        return;
    while (sv.timeResidual >= SV_FRAME_MSEC) {
        sv.timeResidual -= SV_FRAME_MSEC;
        SV_StoreTime(sv.levelTime, sv.levelTime + SV_FRAME_MSEC);
        Scr_ClearStepMarker(SCRIPTINSTANCE_SERVER, 0);
    }
    com_inServerFrame = 1;
    Sys_WakeServer();
    SV_AllowPackets(true);
    ASSERT((sv.timeResidual < 50));
}

void SV_AllowPackets(bool allow)
{
    if (allow) {
        sv.allowPackets = true;
        Sys_AllowServerNetwork();
        return;
    }
    Sys_WaitServerNetworkIdle();
    Sys_DisallowServerNetwork();
    sv.allowPackets = false;
    Sys_AllowServerNetwork();
}

void SV_WaitServer()
{
    ASSERT(Sys_IsMainThread());
    if (!com_inServerFrame)
        return;
    com_inServerFrame = 0;
    ASSERT(Com_IsServerRunning());
    SV_AllowPackets(false);
    for (;;) {
        const int timeout = Com_HasQueuedWorkerCmds() ? 0 : 1;
        if (Sys_WaitServer(timeout))
            break;
        Com_CheckGumpNotifications();
        Com_RunOneWorkerCmd();
    }
}

const char *SV_TimeWrapReason()
{
    struct CounterCheck {
        int32_t value;
        int32_t limit;
        const char *reason;
    };
    const CounterCheck checks[] = {
        {svs.nextSnapshotEntities, SV_COUNTER_WRAP_LIMIT - svs.numSnapshotEntities,
         "EXE_SERVERRESTARTMISC\x15numSnapshotEntities"},
        {svs.nextCachedSnapshotEntities, SV_COUNTER_WRAP_LIMIT - svs.numCachedSnapshotEntities,
         "EXE_SERVERRESTARTMISC\x15nextCachedSnapshotEntities"},
        {svs.nextCachedSnapshotClients, SV_COUNTER_WRAP_LIMIT - svs.numCachedSnapshotClients,
         "EXE_SERVERRESTARTMISC\x15nextCachedSnapshotClients"},
        {svs.nextArchivedSnapshotFrames, static_cast<int>(SV_COUNTER_WRAP_LIMIT) - NUM_ARCHIVED_FRAMES,
         "EXE_SERVERRESTARTMISC\x15nextArchivedSnapshotFrames"},
        {svs.nextArchivedSnapshotBuffer, SV_COUNTER_WRAP_LIMIT - sv_archivedSnapshotBufferSize,
         "EXE_SERVERRESTARTMISC\x15nextArchivedSnapshotBuffer"},
        {svs.nextCachedSnapshotFrames, static_cast<int>(SV_COUNTER_WRAP_LIMIT) - NUM_CACHED_SNAPSHOT_FRAMES,
         "EXE_SERVERRESTARTMISC\x15nextCachedSnapshotFrames"},
        {svs.nextSnapshotClients, SV_COUNTER_WRAP_LIMIT - svs.numSnapshotClients,
         "EXE_SERVERRESTARTMISC\x15numSnapshotClients"},
    };
    if (SV_GetServerTime() > SV_TIME_WRAP_LIMIT)
        return "EXE_SERVERRESTARTTIMEWRAP";
    for (const CounterCheck &check : checks) {
        if (check.value >= check.limit)
            return check.reason;
    }
    return nullptr;
}

bool SV_CheckTimeWrap()
{
    const char *reason = SV_TimeWrapReason();
    if (!reason)
        return false;
    char mapname[SV_MAPNAME_COPY_SIZE];
    I_strlcpy(mapname, sv_mapname ? Dvar_GetString(sv_mapname) : "", sizeof(mapname));
    Com_ShutdownServerAndGame(reason);
    Cbuf_AddText(Com_LocalClients_GetPrimary(), va("map %s\n", mapname));
    return true;
}

void SV_RequestKillServer()
{
    if (Com_IsServerRunning())
        sv.killServer = true;
}

void SV_StartServerThread()
{
    if (!Sys_SpawnServerThread(SV_ServerThread))
        Sys_Error("Failed to create server thread");
    s_serverThreadStarted.store(true);
}

void SV_StopServerThread()
{
    ASSERT(Sys_IsMainThread());
    ASSERT(!com_inServerFrame);
    if (!s_serverThreadStarted.load())
        return;
    s_serverThreadStopRequested.store(true);
    // The thread looks at the request on its next wake or frame deadline.
    Sys_InterruptServerWait();
    while (!s_serverThreadParked.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// A stopped server thread touches nothing more until the process ends.
[[noreturn]] static void SV_ParkServerThread()
{
    s_serverThreadParked.store(true);
    for (;;)
        std::this_thread::sleep_for(std::chrono::seconds(1));
}

void SV_EnterGameState()
{
    ASSERT(!com_inServerFrame);
    ASSERT(Sys_IsMainThread());
    Sys_ResetServerEvents();
    sv.state = SS_GAME;
}

// Ownership of the game

void SV_BeginThreadOwnsGame()
{
    sv_thread_owns_game.fetch_add(1);
}

void SV_EndThreadOwnsGame()
{
    const int previous = sv_thread_owns_game.fetch_sub(1);
    ASSERT((previous > 0) && "(sv_thread_owns_game > 0)");
}

void SV_ResetThreadOwnsGame()
{
    sv_thread_owns_game.exchange(0);
}

bool SV_GetServerThreadOwnsGame()
{
    return sv_thread_owns_game.load() > 0;
}

void SV_CheckGameThread()
{
    if (SV_GetServerThreadOwnsGame())
        ASSERT(Sys_IsServerThread());
    else
        ASSERT(Sys_IsMainThread());
}

// Server thread

// Whether the server thread's last packet read reached the game socket: only then does its wait
// watch that socket, since a datagram nobody reads would end every wait at once.
static bool s_readGameSocket;

void SV_ReceiveServerPackets()
{
    ASSERT(Sys_IsServerThread());
    ProfileLogScope receive(PROFILELOG_SV_RECEIVEPACKETS);
    const int64_t start = Sys_GetPerformanceCounter();
    Sys_WaitAllowServerNetworkLoop();
    Sys_BeginServerNetwork();
    s_readGameSocket = sv.allowPackets && Com_IsServerRunning() && !G_IsConnectingPaths();
    if (sv.allowPackets) {
        SV_BeginThreadOwnsGame();
        Com_ServerPacketEvent();
        SV_EndThreadOwnsGame();
    }
    Sys_EndServerNetwork();
    svs.packetDuration += Sys_GetPerformanceCounter() - start;
}

// Whether the main thread must run its own frames again: a client came, the server is to stop or
// restart, commands wait in the buffer, a map load is pending, the database holds the server, or
// the ticks fell behind.
static bool SV_IdleStepsMustEnd()
{
    if (s_serverThreadStopRequested.load() || !Com_IsServerRunning() || sv.killServer || SV_HasAnyClient() ||
        SV_TimeWrapReason() || Sys_IsGumpLoadPending() || Sys_IsServerHeld() || svs.time != SV_GetLevelTime())
        return true;
    Sys_EnterCriticalSection(CRITSECT_CBUF);
    const bool queued = cmd_textArray[0].cmdsize > 0 || sv_cmd_text.cmdsize > 0;
    Sys_LeaveCriticalSection(CRITSECT_CBUF);
    return queued;
}

// A wait's deadline, no later than the next handed-over step.
static int SV_IdleStepDeadline(int deadline)
{
    std::lock_guard<std::mutex> lock(s_idleStepsLock);
    if (s_idleSteps.on && s_idleSteps.nextDue - deadline < 0)
        return s_idleSteps.nextDue;
    return deadline;
}

// Takes the next handed-over step once it is due, as the main thread's frame would: the level time
// moves on by a step and the thread is started for it. True when started.
static bool SV_TakeIdleStep()
{
    std::lock_guard<std::mutex> lock(s_idleStepsLock);
    if (!s_idleSteps.on || Sys_Milliseconds() - s_idleSteps.nextDue < 0)
        return false;
    if (s_idleSteps.left <= 0) {
        // The main thread's own frame is due now.
        s_idleSteps.on = false;
        return false;
    }
    if (SV_IdleStepsMustEnd()) {
        s_idleSteps.on = false;
        Sys_WakeMainThread();
        return false;
    }
    SV_StoreTime(sv.levelTime, sv.levelTime + SV_FRAME_MSEC);
    Scr_ClearStepMarker(SCRIPTINSTANCE_SERVER, 0);
    s_idleSteps.lastDue = s_idleSteps.nextDue;
    s_idleSteps.nextDue += SV_FRAME_MSEC;
    --s_idleSteps.left;
    ++s_idleSteps.taken;
    // The same signals as the main thread's: a wait for this frame does not end before it ran.
    Sys_WakeServer();
    return Sys_WaitStartServer(0);
}

// Waits for the start signal until the deadline; true when a frame was started.
static bool SV_WaitForStart(int deadline, bool assist)
{
    deadline = SV_IdleStepDeadline(deadline);
    int now = Sys_Milliseconds();
    if (now >= deadline)
        return Sys_WaitStartServer(0);
    if (!assist)
        return Sys_WaitStartServer(deadline - now);
    for (;;) {
        if (Sys_WaitStartServer(0))
            return true;
        now = Sys_Milliseconds();
        if (now >= deadline)
            return false;
        if (Com_HasQueuedWorkerCmds())
            Com_RunOneWorkerCmd();
        else
            Sys_Sleep(1);
    }
}

// The ticks of one wake: one per 50 ms step due, packets handled between them.
static void SV_RunDueTicks(int *lastWake)
{
    // The main thread advances the level time before it signals the start, so a tick loop that
    // already caught up with that step can see its start afterwards: nothing is due then.
    if (svs.time - SV_GetLevelTime() >= 0) {
        Sys_ClearServerStart();
        return;
    }
    int64_t tickStart = Sys_GetPerformanceCounter();
    SV_BeginThreadOwnsGame();
    for (;;) {
        ASSERT((svs.time - SV_GetLevelTime() < 0));
        SV_RunTick();
        svs.frameDuration = svs.packetDuration + (Sys_GetPerformanceCounter() - tickStart);
        svs.packetDuration = 0;
        ASSERT((svs.time - SV_GetLevelTime() <= 0));
        if (svs.time == SV_GetLevelTime() || Sys_IsGumpLoadPending())
            break;
        SV_EndThreadOwnsGame();
        *lastWake = Sys_Milliseconds();
        SV_ReceiveServerPackets();
        tickStart = Sys_GetPerformanceCounter();
        SV_BeginThreadOwnsGame();
    }
    Sys_ClearServerStart();
    SV_EndThreadOwnsGame();
}

// Between two packet reads: asleep on the socket and the start signal until the next frame is
// due, so an idle server wakes only for its frames; then packets are read at most once per
// interval. The start of the next frame comes about 50 ms after the last: the wait gives it one
// packet interval more, so a start a little late does not cost a wake of its own. True when a
// frame was started.
static bool SV_WaitForPacketsOrStart(int lastWake, int interval, bool assist)
{
    if (!assist) {
        // A wake after the drain makes the descriptor readable again; one before it is seen here.
        Sys_DrainServerWakeFd();
        if (Sys_WaitStartServer(0))
            return true;
        const int now = Sys_Milliseconds();
        const int deadline = SV_IdleStepDeadline(std::max(lastWake + SV_FRAME_MSEC + interval, now + interval));
        NET_WaitForServerInput(std::max(deadline - now, 0), s_readGameSocket);
    }
    return SV_WaitForStart(lastWake + interval, assist);
}

// The loop after the thread's recovery point: packets on every wake, ticks when started.
static void SV_ServerThreadLoop()
{
    bgs = nullptr;
    CL_DebugInitSVThreadVariables();
    Sys_ResetServerEvents();
    SV_ResetThreadOwnsGame();
    SV_ResetStatusReplyLimit();
    Sys_ServerCompleted();
    const int interval = 1000 / Dvar_GetInt(sv_network_fps);
    const bool assist = Dvar_GetBool(sv_assistWorkers);
    int lastWake = Sys_Milliseconds();
    for (;;) {
        if (s_serverThreadStopRequested.load())
            SV_ParkServerThread();
        // While no server runs only a start or a stop request concerns this thread (the main
        // thread reads the sockets then): it sleeps on its wake descriptor.
        if (!Com_IsServerRunning() && !s_serverThreadStopRequested.load() &&
            !Sys_WaitServerWake(SV_NO_SERVER_WAIT_MSEC))
            continue;
        const bool external = Dvar_GetBool(sv_externalEventLoop);
        // Without the external loop nothing is read between frames: only a start matters.
        const bool started = (external ? SV_WaitForPacketsOrStart(lastWake, interval, assist)
                                       : SV_WaitForStart(std::max(lastWake + SV_FRAME_MSEC,
                                                                  Sys_Milliseconds() + interval),
                                                         assist)) ||
                             SV_TakeIdleStep();
        if (external) {
            G_ClearVehicleInputs();
            lastWake = Sys_Milliseconds();
            SV_ReceiveServerPackets();
        }
        if (started) {
            if (!external) {
                G_ClearVehicleInputs();
                lastWake = Sys_Milliseconds();
                SV_ReceiveServerPackets();
            }
            SV_RunDueTicks(&lastWake);
        }
        Sys_ServerCompleted();
    }
}

static void SV_RunTickStretches();

void SV_ServerThread(unsigned int threadContext)
{
    ASSERT_MSG(threadContext == THREAD_CONTEXT_SERVER, "threadContext == THREAD_CONTEXT_SERVER\n\t%i, %i",
               threadContext, THREAD_CONTEXT_SERVER);
    // An error raised on this thread comes back here and the loop starts again.
    for (;;)
        Com_RunWithRecovery(SV_ServerThreadLoop);
}

void SV_RunTick()
{
    Blackbox_ProfileLogSetFrame(PROFILELOG_THREAD_SERVER, level.time);
    {
        ProfileLogScope frame(PROFILELOG_SV_FRAME);
        SV_RunTickStretches();
    }
    Blackbox_ProfileLogFlush(PROFILELOG_FLUSH_CALLING_THREAD);
}

static void SV_RunTickStretches()
{
    SV_UpdateClientPings();
    SV_LogClientPingsToPerf();
    if (SV_MostPlayersLagged()) {
        sv.lagSamples[sv.lagSampleIndex] = 1;
        if (SV_DoISuckSoMuchIShouldQuit() && !SV_IsMigrating())
            Com_PrintWarning(CON_CHANNEL_SERVER, "SV_DoISuckSoMuchIShouldQuit() is true!!\n");
    }
    sv.lagSampleIndex = (sv.lagSampleIndex + 1) % SV_LAG_SAMPLE_COUNT;
    {
        ProfileLogScope stretch(PROFILELOG_SV_UPDATEINFOCONFIGSTRINGS);
        SV_UpdateInfoConfigStrings();
    }
    {
        ProfileLogScope stretch(PROFILELOG_SV_RUNGAMEFRAME);
        SV_RunGameFrame();
    }
    {
        ProfileLogScope stretch(PROFILELOG_SV_POSTFRAME);
        SV_PostFrame();
    }
    SV_RunBots();
}

// Pings

static void SV_ShowPingSpam(const char *format, const char *name)
{
    if (sv_showPingSpam && Dvar_GetBool(sv_showPingSpam))
        Com_Printf(CON_CHANNEL_SERVER, format, name);
}

static void SV_UpdateClientPing(server_client_t *cl, int clientNum)
{
    if (cl->header.state != CS_ACTIVE) {
        cl->ping = SV_MAX_PING;
        return;
    }
    if (!cl->gentity) {
        cl->ping = SV_MAX_PING;
        SV_ShowPingSpam("Giving %s a 999 ping - not a gentity\n", cl->name);
        return;
    }
    int total = 0;
    int count = 0;
    int unacked = 0;
    int pingMin = SV_MAX_PING;
    int pingMax = 0;
    for (int i = 0; i < svs.packetBackupCount; ++i) {
        const client_snapshot_t *frame = &cl->frames[i];
        if (frame->messageAcked > 0) {
            const int sample = frame->messageAcked - frame->messageSent;
            total += sample;
            ++count;
            pingMin = std::min(pingMin, sample);
            pingMax = std::max(pingMax, sample);
        } else if (frame->messageSent > 0) {
            ++unacked;
        }
    }
    if (count) {
        cl->ping = total / count;
        if (cl->ping > SV_MAX_PING) {
            cl->ping = SV_MAX_PING;
            SV_ShowPingSpam("Giving %s a 999 ping - >999 calculated ping:\n", cl->name);
        }
    } else if (cl->netchan.remoteAddress.type == NA_BOT) {
        cl->ping = 0;
    } else {
        cl->ping = SV_MAX_PING;
        SV_ShowPingSpam("Giving %s a 999 ping - !count:\n", cl->name);
    }
    cl->pingMin = pingMin;
    cl->pingMax = pingMax;
    cl->pingUnacked = unacked;
    if (cl->netchan.remoteAddress.type == NA_IP)
        SV_ConnectionLogSample(clientNum, cl->xuid, cl->ping, pingMin, pingMax, unacked);
}

void SV_UpdateClientPings()
{
    for (int i = 0; i < svs.clientCount; ++i)
        SV_UpdateClientPing(&svs.clients[i], i);
}

void SV_LogClientPingsToPerf()
{
    static int s_lastPingLogTime;
    const int now = Sys_Milliseconds();
    if (now - s_lastPingLogTime <= Dvar_GetInt(perf_pingThrottle))
        return;
    for (int i = 0; i < svs.clientCount; ++i) {
        const server_client_t *cl = &svs.clients[i];
        if (cl->header.state == CS_ACTIVE && cl->ping != SV_MAX_PING)
            SV_PerfCounterAdd(SV_PERF_COUNTER_PING, cl->ping);
    }
    s_lastPingLogTime = now;
}

bool SV_MostPlayersLagged()
{
    int lagged = 0;
    int others = 0;
    const int maxPing = Dvar_GetInt(sv_maxPing);
    for (int i = 0; i < svs.clientCount; ++i) {
        const server_client_t *cl = &svs.clients[i];
        if (cl->header.state != CS_ACTIVE || cl->netchan.remoteAddress.type != NA_IP)
            continue;
        if (cl->ping >= maxPing)
            ++lagged;
        else
            ++others;
    }
    return lagged + others > 2 && lagged > others;
}

bool SV_DoISuckSoMuchIShouldQuit()
{
    if (!Com_SessionMode_IsPublicOnlineGame() || !Dvar_GetBool(sv_endGameIfISuck))
        return false;
    int sum = 0;
    for (uint8_t sample : sv.lagSamples)
        sum += sample;
    return sum > SV_LAG_SAMPLE_QUIT_SUM;
}

// Info config strings

static void SV_SetVrnInfoConfigString(const dvar_t *dvar, void *)
{
    if (Dvar_GetFlags(dvar) & DVAR_GAME_INFO)
        SV_SetConfigValueForKey(CS_VRNINFO, CS_VRNINFO_COUNT, Dvar_GetName(dvar), Dvar_DisplayableValue(dvar));
}

void SV_SetVrnInfoConfigStrings()
{
    Dvar_ForEach(SV_SetVrnInfoConfigString, nullptr);
}

void SV_UpdateInfoConfigStrings()
{
    ASSERT((!( g_dvar_modifiedFlags & (1 << 3) )));
    if (g_dvar_modifiedFlags & DVAR_SERVERINFO) {
        SV_SetConfigstring(CS_SERVERINFO, Dvar_InfoString(0, DVAR_SERVERINFO));
        g_dvar_modifiedFlags &= ~DVAR_SERVERINFO;
    }
    if (g_dvar_modifiedFlags & DVAR_GAME_INFO) {
        SV_SetVrnInfoConfigStrings();
        g_dvar_modifiedFlags &= ~DVAR_GAME_INFO;
    }
}

// The game frame and what follows it

void SV_RunGameFrame()
{
    const unsigned int profileState = Scr_ProfileGetState(SCRIPTINSTANCE_SERVER);
    if (!(profileState & 1) && (profileState & 0xE))
        Scr_ProfileStartFrameTimer(SCRIPTINSTANCE_SERVER);
    Scr_UpdateDebugger(SCRIPTINSTANCE_SERVER);
    const int start = Sys_Milliseconds();
    SV_ResetSkelCache();
    G_ClearMovers();
    CL_AgeServerDebugData();
    SV_StoreTime(svs.time, svs.time + SV_FRAME_MSEC);
    if (!SV_IsMigrating()) {
        G_RunFrame(svs.time);
        SV_RunSteamGameServerFrame();
    }
    G_AntiLagCacheActors();
    G_AntiLagCacheVehicles();
    sv.physicsTime = Phys_GetTime();
    SV_PerfCounterAdd(SV_PERF_COUNTER_FRAME_MSEC, Sys_Milliseconds() - start);
    const unsigned int profileStateAfter = Scr_ProfileGetState(SCRIPTINSTANCE_SERVER);
    if ((profileStateAfter & 1) && !(profileStateAfter & 2))
        Scr_ProfileStopFrameTimer(SCRIPTINSTANCE_SERVER);
}

// Lobby members that took a slot but never answered the challenge are kicked.
static void SV_KickSilentLobbyMembers()
{
    if (Com_GetClientPlatform() != CLIENT_PLATFORM_PC || !Com_IsServerRunning())
        return;
    const int now = Sys_Milliseconds();
    for (int i = 0; i < MAX_CLIENTS; ++i) {
        PartyMemberChallenge *member = Party_GetMemberChallenge(i);
        if (!member || member->status <= 2 || !member->challengePending || now <= member->challengeDeadline)
            continue;
        if (i >= svs.clientCount || !svs.clients[i].activeForSnapshots)
            continue;
        Com_PrintWarning(CON_CHANNEL_SERVER, "Kicking player %s, they haven't sent us a challenge response..\n",
                         member->name);
        Cbuf_AddText(Com_LocalClients_GetPrimary(), va("tempBanClient %i\n", i));
        member->challengePending = false;
    }
}

void SV_PostFrame()
{
    SV_CheckTimeouts();
    SV_MigrationFrame();
    SV_KickSilentLobbyMembers();
    SV_SendClientMessages();
}

// Time-outs

namespace {
struct DropPoints {
    int timeout;
    int connect;
    int zombie;
    ServerIdentity own;
};
} // namespace

// True when the slot carries the server's own identity: it is skipped by the sweep.
static bool SV_IsOwnIdentity(const DropPoints &points, uint64_t xuid)
{
    return points.own.signedIn && xuid == points.own.xuid;
}

static bool SV_IsHumanSlotInUse()
{
    for (int i = 0; i < SV_MaxClients(); ++i) {
        const server_client_t *cl = &svs.clients[i];
        if (cl->header.state > CS_FREE && !cl->bIsTestClient)
            return true;
    }
    return false;
}

static void SV_CheckZombieTimeout(server_client_t *cl, int clientNum)
{
    Com_DPrintf(CON_CHANNEL_SERVER, "Going from CS_ZOMBIE to CS_FREE for client #%i\n", clientNum);
    cl->header.state = CS_FREE;
    cl->lastPacketTime = 0;
    SV_DropClientsAtAddress(cl, "@PLATFORM_DISCONNECTED_FROM_SERVER");
    if (!SV_IsHumanSlotInUse())
        Com_Error(ERR_DROP, "Empty server running a map\n");
}

// A free slot that the lobby session reserved starts its connect clock; a reserved slot that
// never connects is taken out of the lobby.
static void SV_CheckFreeSlot(server_client_t *cl, int clientNum, const DropPoints &points)
{
    if (cl->lastPacketTime == 0) {
        if (Session_IsClientRegistered(clientNum) && !SV_IsOwnIdentity(points, Session_GetXuid(clientNum)))
            cl->lastPacketTime = svs.time;
        return;
    }
    if (cl->lastPacketTime >= points.connect) {
        cl->timeoutCount = 0;
        return;
    }
    if (++cl->timeoutCount > SV_TIMEOUT_COUNT_LIMIT) {
        Com_Printf(CON_CHANNEL_CLIENT, "CS_FREE client's lastPacketTime < connectdroppoint\n");
        Party_RemoveMemberForSlot(clientNum);
        cl->lastPacketTime = 0;
        cl->timeoutCount = 0;
    }
}

static void SV_CheckClientTimeout(server_client_t *cl, int clientNum, const DropPoints &points)
{
    if (cl->lastPacketTime > svs.time)
        cl->lastPacketTime = svs.time;
    if (cl->bIsTestClient) {
        if (cl->header.state == CS_ZOMBIE) {
            cl->header.state = CS_FREE;
            cl->lastPacketTime = 0;
        }
        return;
    }
    if (SV_IsOwnIdentity(points, cl->xuid))
        return;
    if (cl->header.state == CS_ZOMBIE && cl->lastPacketTime < points.zombie) {
        SV_CheckZombieTimeout(cl, clientNum);
        return;
    }
    const bool timedOut = cl->header.state == CS_ACTIVE && cl->lastPacketTime < points.timeout;
    const bool connectTimedOut = cl->header.state >= CS_RECONNECTING && cl->lastPacketTime < points.connect;
    if (timedOut || connectTimedOut) {
        if (++cl->timeoutCount > SV_TIMEOUT_COUNT_LIMIT) {
            SV_PerfCounterAdd(SV_PERF_COUNTER_TIMEOUTS, 1);
            SV_DropClientWithReason(cl, "EXE_TIMEDOUT", true);
        }
        return;
    }
    if (cl->header.state == CS_FREE) {
        SV_CheckFreeSlot(cl, clientNum, points);
        return;
    }
    cl->timeoutCount = 0;
}

void SV_SweepTimeouts(ServerIdentity own)
{
    const DropPoints points = {
        svs.time - Dvar_GetInt(sv_timeout) * 1000,
        svs.time - Dvar_GetInt(sv_connectTimeout) * 1000,
        svs.time - Dvar_GetInt(sv_zombietime) * 1000,
        own,
    };
    const int maxClients = SV_MaxClients();
    for (int i = 0; i < maxClients; ++i)
        SV_CheckClientTimeout(&svs.clients[i], i, points);
}

void SV_CheckTimeouts()
{
    const PixNamedEventScope profile("SV_CheckTimeouts");
    const int controller = Com_LocalClients_GetPrimaryControllerIndex();
    ServerIdentity own = {Live_IsSignedIn(controller), 0};
    if (own.signedIn)
        own.xuid = Live_GetXuid(controller);
    SV_SweepTimeouts(own);
}

void SV_DropClientsAtAddress(server_client_t *cl, const char *reason)
{
    const int clientNum = static_cast<int>(cl - svs.clients);
    Com_Printf(CON_CHANNEL_SERVER, "Removing all clients at addr %s (client %d)\n",
               NET_AdrToString(cl->netchan.remoteAddress), clientNum);
    for (int i = 0; i < SV_MaxClients(); ++i) {
        server_client_t *other = &svs.clients[i];
        if (other == cl) {
            SV_RemoveClientFromSession(other, reason);
            continue;
        }
        if (other->header.state < CS_RECONNECTING || NET_IsNullIP(other->netchan.remoteAddress))
            continue;
        if (!NET_CompareBaseAdrIgnoringSource(other->netchan.remoteAddress, cl->netchan.remoteAddress))
            continue;
        if (Com_IsXenonClientPlatform() && !NET_CompareAdr(other->netchan.remoteAddress, cl->netchan.remoteAddress))
            continue;
        SV_DropClientWithReason(other, "EXE_DISCONNECTED", true);
        SV_RemoveClientFromSession(other, reason);
    }
}

// Bots

void SV_RunBots()
{
    SV_ResetSkelCache();
    const int maxClients = SV_MaxClients();
    for (int i = 0; i < maxClients; ++i) {
        server_client_t *cl = &svs.clients[i];
        if (!cl->bIsTestClient)
            continue;
        if (G_IsHostMigrationStatusSet() && cl->header.state == CS_RECONNECTING) {
            SV_ReconnectTestClient(cl);
            continue;
        }
        if (cl->header.state < CS_CONNECTED)
            continue;
        ASSERT(!bgs);
        bgs = &level_bgs;
        user_cmd_t cmd = {};
        G_BotThink(cl, &cmd);
        ASSERT(bgs == &level_bgs);
        bgs = nullptr;
        ASSERT(cl->header.state != CS_FREE);
        SV_ClientThink(cl, &cmd);
    }
    CL_CopyServerDebugDataToBuffer();
}

// Timing

void Sys_ElapsedMicroseconds(int64_t start, int32_t *out)
{
    if (!out)
        return;
    const uint64_t elapsed = static_cast<uint64_t>(Sys_GetPerformanceCounter()) - static_cast<uint64_t>(start);
    const double usec = static_cast<double>(elapsed) * Sys_GetMsecPerRawTimerTick() * 1000.0;
    *out = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(usec))));
}
