#pragma once
// The hand-off between the main thread and the server thread: the main thread turns real time
// into 50 ms server steps and wakes the server thread, which handles the received packets and
// runs one tick per due step around the game frame.
#include <atomic>
#include <cstdint>

struct server_client_t;

// 1 from the moment the main thread wakes the server thread until it has waited for that frame.
extern int com_inServerFrame;
// Above 0 while the server thread runs game code.
extern std::atomic<int> sv_thread_owns_game;

// Main thread.
int SV_MainThreadFrame(int msec);
// With no client of this process to serve (bots and remote clients are served by the server
// thread), the main thread has nothing to do before the server's next step is due: the frame
// time still missing for it. 0 while a loopback client is connected or no server runs.
int SV_IdleFrameMsec();
// With nobody connected, not even a bot, the main thread may sleep through the next steps: the
// server thread takes each of them itself when it is due (the first at firstDue, in
// Sys_Milliseconds, then every 50 ms), one wake a step instead of the main thread's and its own.
// Returns the steps handed over (0: none, the main thread keeps its frames). Whatever needs the
// main thread (a client, a kill, a time wrap, queued commands, a map load) ends the stretch and
// wakes it.
int SV_HandOverIdleSteps(int firstDue);
// Ends the stretch; true when the server thread took steps of it, the due time of the last in
// *lastDue (the frame time it stands for: the residual is 0 after it).
bool SV_TakeBackIdleSteps(int *lastDue);
void SV_AccumulateFrameTime(int msec);
void SV_WaitServer();
void SV_AllowPackets(bool allow);
bool SV_CheckTimeWrap();
// The reason text of a restart when the time or a counter is about to overflow; null when none.
const char *SV_TimeWrapReason();
bool SV_UpdatePausedState();
void SV_RequestKillServer();
void SV_StartServerThread();
// Quit: the server thread, between frames, stops for good before the engine is torn down.
void SV_StopServerThread();
void SV_EnterGameState();
// The time of the last game frame run (svs.time), read on any thread.
int SV_GetServerTime();
// The game time released to the server (sv.levelTime), read on any thread.
int SV_GetLevelTime();

// Server thread.
void SV_ServerThread(unsigned int threadContext);
void SV_ReceiveServerPackets();
// One 50 ms tick, the server thread's own steps around the game frame, in their order.
void SV_RunTick();
void SV_UpdateClientPings();
void SV_LogClientPingsToPerf();
bool SV_MostPlayersLagged();
bool SV_DoISuckSoMuchIShouldQuit();
void SV_UpdateInfoConfigStrings();
void SV_RunGameFrame();
void SV_PostFrame();
void SV_CheckTimeouts();
// The online identity of the server: slots that carry it are skipped by the time-out sweep.
struct ServerIdentity {
    bool signedIn;
    uint64_t xuid;
};
void SV_SweepTimeouts(ServerIdentity own);
void SV_DropClientsAtAddress(server_client_t *cl, const char *reason);
void SV_RunBots();

// Either thread.
void SV_BeginThreadOwnsGame();
void SV_EndThreadOwnsGame();
void SV_ResetThreadOwnsGame();
bool SV_GetServerThreadOwnsGame();
// Asserts that game code runs on the thread that owns the game.
void SV_CheckGameThread();

// Microseconds since a performance-counter value (low 32 bits); nothing is read with a null out.
void Sys_ElapsedMicroseconds(int64_t start, int32_t *out);
