#pragma once
// Thread contexts, thread-local value slots, thread creation and the synchronisation events.
#include <cstdint>

#include "universal/q_shared.h"

extern const char *const s_threadNames[THREAD_CONTEXT_COUNT];

void Sys_InitMainThread();
void Sys_SetThreadValues(threadContext_t context);
void *Sys_GetValue(int slot);
void Sys_SetValue(int slot, void *value);

bool Sys_IsMainThread();
bool Sys_IsRenderThread();
bool Sys_IsServerThread();
bool Sys_IsDatabaseThread();
bool Sys_IsStreamThread();
threadContext_t Sys_GetCurrentThreadContext();
const char *Sys_GetCurrentThreadName();

void Sys_CreateThread(threadContext_t context, void (*function)(unsigned int));
bool Sys_SpawnServerThread(void (*function)(unsigned int));
bool Sys_SpawnDatabaseThread(void (*function)(unsigned int));
bool Sys_SpawnStreamThread(void (*function)(unsigned int));

int Sys_GetCpuCount();
int Sys_GetWorkerCount();

// Identity
void Sys_InitTitleServerThread();
// The calling thread's operating-system id (cached in its thread-local storage).
uint32_t Sys_GetCurrentThreadId();
// The id recorded for a context, 0 when none.
uint32_t Sys_GetThreadIdForContext(threadContext_t context);
// Names a thread for the debugger; threadId 0xFFFFFFFF names the calling thread.
void Sys_SetThreadName(uint32_t threadId, const char *name);

// Events: manual reset stays signalled until reset; auto reset releases one wait and clears itself.
struct ThreadEvent;
typedef ThreadEvent *ThreadEventHandle;
void Sys_CreateEvent(bool manualReset, bool initialState, ThreadEventHandle *handle);
// Releases an event of Sys_CreateEvent and nulls the handle (a null handle is ignored). No thread
// may wait on it or set it any more.
void Sys_DestroyEvent(ThreadEventHandle *handle);
void Sys_SetEvent(ThreadEventHandle handle);
void Sys_ResetEvent(ThreadEventHandle handle);
void Sys_WaitForSingleObject(ThreadEventHandle handle);
bool Sys_WaitForSingleObjectTimeout(ThreadEventHandle handle, unsigned msec);
// Polls without consuming an auto-reset notification.
bool Sys_IsEventSet(ThreadEventHandle handle);

// Server hand-off and packets
void Sys_WakeServer();
// A descriptor that turns readable on every server wake or interrupt, so the server thread can
// wait on it beside its socket; Sys_DrainServerWakeFd empties it after such a wait.
int Sys_ServerWakeFd();
void Sys_InterruptServerWait();
void Sys_DrainServerWakeFd();
// Sleeps on that descriptor alone for at most msec; true when woken (a start already signalled
// counts), false when the time ran out.
bool Sys_WaitServerWake(int msec);
// The same for the main thread's frame wait (NET_Sleep): another thread, or a signal handler,
// wakes it when it left work for the main thread.
int Sys_MainWakeFd();
void Sys_WakeMainThread();
void Sys_DrainMainWakeFd();
bool Sys_WaitStartServer(int msec);
void Sys_ClearServerStart();
void Sys_ServerCompleted();
bool Sys_WaitServer(int msec);
void Sys_ResetServerEvents();
void Sys_AllowServerNetwork();
void Sys_DisallowServerNetwork();
void Sys_WaitAllowServerNetworkLoop();
void Sys_BeginServerNetwork();
void Sys_EndServerNetwork();
void Sys_WaitServerNetworkIdle();
bool Sys_IsServerHeld();

// Database
void Sys_WakeDatabase();
void Sys_WaitDatabaseWork();
void Sys_DatabaseIdle();
void Sys_DatabaseBusy();
bool Sys_IsDatabaseIdle();
void Sys_DatabaseResume();
void Sys_DatabasePause();
bool Sys_IsDatabaseResumed();
void Sys_SyncDatabase();
ThreadEventHandle Sys_GetDatabaseFourthEvent();

// Gumps (swappable zones)
void Sys_GumpPrint(const char *format, ...) __attribute__((format(printf, 1, 2)));
void Sys_BeginGumpLoad();
bool Sys_IsGumpLoadPending();
bool Sys_IsGumpLoadPending2();
void Sys_GumpLoaded();
void Sys_GumpFlushed();
bool Sys_WaitGumpLoaded(int msec);
bool Sys_WaitGumpFlushed(int msec);

// Stream
void Sys_WakeStreamAndWait();
void Sys_ClearStreamRequest();
bool Sys_StreamWaitWake();
void Sys_StreamDone();

// Demo
void Sys_CreateDemoWriteEvent();
void Sys_CreateSecondDemoEvent();
void Sys_SetDemoWriteEvent();
void Sys_WaitDemoWriteEvent();
bool Sys_WaitDemoWriteEventTimeout(int msec);
ThreadEventHandle Sys_GetSecondDemoEvent();

// The engine's frame event: set once per screen refresh (auto reset).
void Sys_SetFrameEvent();
ThreadEventHandle Sys_GetFrameEvent();

// Renderer thread (never started by the dedicated server); its start-up creates the events.
void Sys_CreateRendererEvents();
void Sys_WakeRenderer();
void Sys_SetSmpData(void *data);
void *Sys_GetSmpData();
void Sys_RenderCompleted();
void Sys_FrontendSleep();
// The quit request may be raised from a signal handler; it wakes the main thread's frame wait.
void Sys_RequestQuit();
bool Sys_IsQuitRequested();

// Processors
// The processor counts and worker affinities from the process affinity, or from the processors
// of that mask.
void Sys_InitProcessors();
void Sys_InitProcessorsFromMask(uint32_t processMask);
uint32_t Sys_GetProcessAffinityMask();
int Sys_GetAffinityMask(int workerSlot);
// Records the job queue's worker thread ids (indexed by worker record) in the worker contexts.
void Sys_RegisterWorkerThreads(const uint32_t *workerThreadIds, int workerCount);
