// The main thread's hand-off of 50 ms steps and the server thread's ticks. The server thread
// can be created once per process, so each test runs in a child process of its own.
#include <gtest/gtest.h>
#include <poll.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "clientscript/scr_vm.h"
#include "clientscript/scr_variable.h"
#include "game/g_local.h"
#include "client/cl_dvars.h"
#include "client/client.h"
#include "qcommon/cmd.h"
#include "qcommon/com_dvars.h"
#include "qcommon/com_localclients.h"
#include "qcommon/common.h"
#include "qcommon/dvar.h"
#include "universal/q_shared.h"
#include "qcommon/com_print.h"
#include "qcommon/files.h"
#include "qcommon/huffman.h"
#include "server/server.h"
#include "server/sv_init.h"
#include "server/sv_main.h"
#include "server/sv_thread_test_support.h"
#include "support/e2e_wait.h"
#include "support/engine_test_env.h"
#include "support/files_test_support.h"
#include "support/sample_map.h"
#include "win32/win_critsect.h"
#include "win32/win_threads.h"

namespace {

// Whether the main thread woke the server since the last look; the wake is taken back.
bool TakeWake()
{
    const bool woken = Sys_WaitStartServer(0);
    Sys_ClearServerStart();
    return woken;
}

TEST(ServerFrameTiming, RealTimeTurnsIntoFiftyMillisecondStepsAndOneWake)
{
    InChild([] {
        EngineEnv_InitCore();
        EngineTestClock clock(5000);
        // Only the events matter here: the thread itself does nothing.
        ASSERT_TRUE(Sys_SpawnServerThread([](unsigned int) {}));
        svs.time = sv.levelTime = 1000;

        SV_AccumulateFrameTime(0);
        EXPECT_EQ(1000, sv.levelTime);
        EXPECT_EQ(0, sv.timeResidual);
        EXPECT_EQ(0, com_inServerFrame);
        EXPECT_FALSE(TakeWake());
        SV_AccumulateFrameTime(49);
        EXPECT_EQ(49, sv.timeResidual);
        EXPECT_FALSE(TakeWake());

        sv.timeResidual = 0;
        SV_AccumulateFrameTime(180);
        EXPECT_EQ(1150, sv.levelTime);
        EXPECT_EQ(30, sv.timeResidual);
        EXPECT_EQ(1, com_inServerFrame);
        EXPECT_TRUE(sv.allowPackets);
        EXPECT_TRUE(TakeWake());
        com_inServerFrame = 0;

        // A server behind by more than a step gets proportionally less new time, never none.
        struct Case {
            int behind, msec, added;
        };
        for (const Case &c : {Case{100, 20, 10}, Case{250, 2, 1}, Case{50, 20, 20}}) {
            sv.levelTime = svs.time + c.behind;
            sv.timeResidual = 0;
            SV_AccumulateFrameTime(c.msec);
            EXPECT_EQ(c.added, sv.timeResidual) << c.behind << " behind, " << c.msec << " ms";
        }
    });
}

TEST(ServerThread, RunsDueTicksBackToBackAndRestartsBeforeTheTimeWraps)
{
    InChild([] {
        FilesTestFileSystem fs;
        StartServerWithSampleMap(fs);
        ASSERT_TRUE(Dvar_GetBool(sv_running));
        ASSERT_EQ(SS_GAME, sv.state);
        ASSERT_EQ(svs.time, sv.levelTime);
        const int start = svs.time;

        SV_AccumulateFrameTime(180);
        SV_WaitServer();
        EXPECT_EQ(0, com_inServerFrame);
        EXPECT_EQ(start + 150, svs.time);
        EXPECT_EQ(3, level.framenum);
        EXPECT_EQ(start + 150, level.time);

        // A start that comes after the ticks caught up with its step (the main thread advances the
        // level time first, then signals) finds nothing due: no tick runs and the thread goes on.
        for (int i = 0; i < 20; ++i) {
            Sys_WakeServer();
            EXPECT_TRUE(Sys_WaitServer(E2E_STEP_TIMEOUT_MS));
        }
        EXPECT_EQ(start + 150, svs.time);
        EXPECT_EQ(3, level.framenum);
        SV_AccumulateFrameTime(50);
        SV_WaitServer();
        EXPECT_EQ(start + 200, svs.time);
        EXPECT_EQ(4, level.framenum);

        // Exactly 0x70000000 runs on; the step after it restarts the map.
        svs.time = sv.levelTime = 0x70000000;
        sv.timeResidual = 0;
        SV_AccumulateFrameTime(50);
        SV_WaitServer();
        EXPECT_EQ(0x70000000 + 50, svs.time);
        EXPECT_TRUE(Dvar_GetBool(sv_running));
        EnginePrintCapture prints;
        SV_AccumulateFrameTime(50);
        EXPECT_FALSE(Dvar_GetBool(sv_running));
        EXPECT_TRUE(prints.Saw("----- Server Shutdown -----"));
        const CmdText &buffer = cmd_textArray[0];
        ASSERT_NE(nullptr, buffer.data);
        EXPECT_NE(std::string::npos,
                  std::string(reinterpret_cast<const char *>(buffer.data), buffer.cmdsize).find("map mp_room\n"));
        // The queued command starts the map again.
        Cbuf_Execute(0, 0);
        EXPECT_TRUE(Dvar_GetBool(sv_running));
        EXPECT_EQ(SS_GAME, sv.state);
    });
}

// With nobody to serve (bots and remote clients, whom the server thread serves, aside), a
// main-loop frame waits until the server's next 50 ms step is due, not only for the com_maxfps
// time; a client of this process, a "wait" in the command buffer, a kill request or a wake of
// the main thread keep the com_maxfps pace.
TEST(ServerFrameTiming, AnIdleServerLetsTheMainFrameWaitForItsNextStep)
{
    InChild([] {
        FilesTestFileSystem fs;
        StartServerWithSampleMap(fs);
        EngineEnv_SetInt("com_maxfps", 60);
        EngineEnv_InstallFreshClock();
        Com_InitFrameTiming();
        // True when a frame, the clock standing `elapsed` ms after the last, runs every pass of
        // its wait; a fresh residual makes the next step due 50 ms after the last frame.
        auto waitsOnAfter = [](int elapsed) {
            sv.timeResidual = 0;
            EngineEnv_SetNow(com_lastFrameTime + elapsed);
            const int calls = EngineEnv_ClockCalls();
            Com_Frame();
            SV_WaitServer();
            return EngineEnv_ClockCalls() - calls >= 50;
        };

        sv.timeResidual = 20;
        EXPECT_EQ(30, SV_IdleFrameMsec());
        EXPECT_TRUE(waitsOnAfter(30)) << "past the com_maxfps time, short of the step";
        EXPECT_FALSE(waitsOnAfter(50));

        Sys_WakeMainThread();
        EXPECT_FALSE(waitsOnAfter(30)) << "a wake ends the idle part of the wait";

        cmd_wait = 5;
        EXPECT_FALSE(waitsOnAfter(30));
        cmd_wait = 0;

        sv.killServer = true;
        EXPECT_EQ(0, SV_IdleFrameMsec());
        sv.killServer = false;
        svs.clients[0].header.state = CS_CONNECTED;
        svs.clients[0].netchan.remoteAddress.type = NA_LOOPBACK;
        EXPECT_EQ(0, SV_IdleFrameMsec());
        svs.clients[0].bIsTestClient = true;
        EXPECT_EQ(50 - sv.timeResidual, SV_IdleFrameMsec()) << "a bot is not served";
        svs.clients[0].bIsTestClient = false;
        svs.clients[0].netchan.remoteAddress.type = NA_IP;
        EXPECT_EQ(50 - sv.timeResidual, SV_IdleFrameMsec()) << "the server thread serves a remote client";
        svs.clients[0].netchan.remoteAddress = {};
        svs.clients[0].header.state = CS_FREE;
        EXPECT_EQ(50 - sv.timeResidual, SV_IdleFrameMsec());
    });
}

// With nobody connected the main thread hands the next steps to the server thread and sleeps:
// each step is taken when it is due, never before, and the last one taken is the frame time the
// main thread goes on from. What needs the main thread ends the stretch and wakes it; a bot keeps
// the main thread's own frames.
TEST(ServerFrameTiming, WithNobodyConnectedTheServerThreadTakesEachHandedOverStepWhenDue)
{
    InChild([] {
        FilesTestFileSystem fs;
        StartServerWithSampleMap(fs);
        ASSERT_TRUE(Dvar_GetBool(sv_running));
        const auto caughtUp = [](int time) {
            const E2eDeadline deadline(E2E_STEP_TIMEOUT_MS);
            while (SV_GetServerTime() != time && !deadline.Passed())
                Sys_Sleep(1);
            return SV_GetServerTime() == time;
        };
        SV_AccumulateFrameTime(50);
        ASSERT_TRUE(caughtUp(sv.levelTime));
        const int start = sv.levelTime;
        const int firstDue = Sys_Milliseconds();
        const int handed = SV_HandOverIdleSteps(firstDue);
        ASSERT_GE(handed, 3);
        {
            const E2eDeadline deadline(E2E_STEP_TIMEOUT_MS);
            while (SV_GetServerTime() < start + 3 * SV_FRAME_MSEC && !deadline.Passed())
                Sys_Sleep(1);
        }
        int lastDue = 0;
        ASSERT_TRUE(SV_TakeBackIdleSteps(&lastDue));
        const int elapsed = Sys_Milliseconds() - firstDue;
        const int taken = (sv.levelTime - start) / SV_FRAME_MSEC;
        EXPECT_GE(taken, 3);
        EXPECT_LE(taken, elapsed / SV_FRAME_MSEC + 1) << "a step taken before it was due";
        EXPECT_LE(taken, handed);
        EXPECT_EQ(firstDue + (taken - 1) * SV_FRAME_MSEC, lastDue);
        EXPECT_EQ(0, sv.timeResidual);
        EXPECT_TRUE(caughtUp(sv.levelTime));
        // Taken back: the steps are the main thread's again.
        const int after = sv.levelTime;
        Sys_Sleep(3 * SV_FRAME_MSEC);
        EXPECT_EQ(after, sv.levelTime);
        EXPECT_FALSE(SV_TakeBackIdleSteps(&lastDue));

        // Queued commands end the stretch at its next step, which is left to the main thread; the
        // server thread wakes it then.
        Sys_DrainMainWakeFd();
        const int due = Sys_Milliseconds() + 200;
        ASSERT_GT(SV_HandOverIdleSteps(due), 0);
        Cbuf_AddText(0, "echo woken\n");
        pollfd wake = {Sys_MainWakeFd(), POLLIN, 0};
        EXPECT_EQ(1, poll(&wake, 1, E2E_STEP_TIMEOUT_MS));
        EXPECT_GE(Sys_Milliseconds(), due);
        EXPECT_LT(Sys_Milliseconds(), due + E2E_STEP_TIMEOUT_MS);
        EXPECT_FALSE(SV_TakeBackIdleSteps(&lastDue));
        EXPECT_EQ(after, sv.levelTime);
        Cbuf_Execute(0, 0);

        // Bots play on the main thread's frames.
        svs.clients[0].header.state = CS_CONNECTED;
        svs.clients[0].bIsTestClient = true;
        EXPECT_EQ(0, SV_HandOverIdleSteps(Sys_Milliseconds()));
        svs.clients[0].header.state = CS_FREE;
        svs.clients[0].bIsTestClient = false;
    });
}

// The byte statistics of a match's outgoing messages end with the server: its shutdown reports
// them and the next match counts from zero.
TEST(ServerShutdown, ReportsTheMatchByteStatisticsAndStartsThemAfresh)
{
    InChild([] {
        FilesTestFileSystem fs;
        StartServerWithSampleMap(fs);
        ASSERT_TRUE(Dvar_GetBool(sv_running));
        MSG_ReportHuffmanCounts(); // counts from zero whatever the process sent before
        const uint8_t body[48] = {};
        uint8_t out[sizeof(body) + 1];
        MSG_WriteBitsCompress(true, body, sizeof(body), out, sizeof(out));
        {
            EnginePrintCapture counted;
            MSG_PrintHuffmanTable();
            EXPECT_TRUE(counted.Saw("\t3,\t\t// 0\n"));
        }
        SV_Shutdown("EXE_SERVERQUIT");
        EXPECT_FALSE(Dvar_GetBool(sv_running));
        EnginePrintCapture cleared;
        MSG_PrintHuffmanTable();
        EXPECT_TRUE(cleared.Saw("\t0,\t\t// 0\n"));
        EXPECT_FALSE(cleared.Saw("\t3,\t\t// 0\n"));
    });
}

// Without fast files every map spawn builds the search paths anew with its checksum feed, which
// the pure checks then carry; the restart closes every handle, yet the console log goes on with
// the lines of the spawn itself and after it, appended to what it held.
TEST(ServerMapSpawn, LooseFilesRestartTheFileSystemWithTheFeedAndTheConsoleLogKeepsItsLines)
{
    InChild([] {
        FilesTestFileSystem fs;
        StartServerWithSampleMap(fs);
        ASSERT_EQ(SS_GAME, sv.state);
        // No pack referenced: the total is the feed XOR 0 (after the loose-file marker).
        const auto endsWithFeed = [] {
            const std::string sums = FS_ReferencedXqdPureChecksums();
            const std::string total = " " + std::to_string(sv.checksumFeed) + " ";
            return sums.size() >= total.size() && sums.compare(sums.size() - total.size(), total.size(), total) == 0;
        };
        EXPECT_TRUE(endsWithFeed()) << FS_ReferencedXqdPureChecksums() << " feed " << sv.checksumFeed;
        Com_Printf(CON_CHANNEL_SERVER, "vrn before the change\n");
        EXPECT_EQ("", RunMapCommand("map mp_room"));
        ASSERT_EQ(SS_GAME, sv.state);
        EXPECT_TRUE(endsWithFeed()) << FS_ReferencedXqdPureChecksums() << " feed " << sv.checksumFeed;
        Com_Printf(CON_CHANNEL_SERVER, "vrn after the change\n");
        EXPECT_TRUE(Com_IsLogOpen());
        Com_CloseLogFile();
        const std::string log = fs.Read("main/console_mp.log");
        const size_t before = log.find("vrn before the change\n");
        const size_t start = log.find("----- FS_Startup -----", before);
        const size_t game = log.find("------- Game Initialization -------", start);
        const size_t after = log.find("vrn after the change\n", game);
        EXPECT_NE(std::string::npos, before) << log;
        EXPECT_NE(std::string::npos, start) << "the restart's own lines are kept\n" << log;
        EXPECT_NE(std::string::npos, game) << log;
        EXPECT_NE(std::string::npos, after) << log;
        EXPECT_EQ(std::string::npos, log.find("Server: mp_room", after)) << "one copy of the spawn's lines";
    });
}

// A host that plays on its own server names it after its player at each map spawn; an empty
// player name leaves the host name as it was.
TEST(ServerMapSpawn, AnActiveLocalPlayerNamesTheServer)
{
    InChild([] {
        FilesTestFileSystem fs;
        StartServerWithSampleMap(fs);
        ASSERT_EQ(SS_GAME, sv.state);
        Dvar_SetString(sv_hostname, "Dedicated");
        if (!player_name)
            CL_RegisterClientDvars();
        Dvar_SetString(player_name, "Hosting Player");
        EXPECT_EQ("", RunMapCommand("map mp_room"));
        EXPECT_STREQ("Dedicated", Dvar_GetString(sv_hostname)) << "no local player is active";
        CL_SetLocalClientActive(0, true);
        EXPECT_EQ("", RunMapCommand("map mp_room"));
        EXPECT_STREQ("Hosting Player", Dvar_GetString(sv_hostname));
        Dvar_SetString(player_name, "");
        EXPECT_EQ("", RunMapCommand("map mp_room"));
        EXPECT_STREQ("Hosting Player", Dvar_GetString(sv_hostname));
        CL_SetLocalClientActive(0, false);
    });
}

// The last message of a shutdown carries a snapshot only to a player in the game: one still
// loading has no game state to read it against.
TEST(ServerShutdown, TheFinalMessageSendsNoSnapshotToAClientStillLoading)
{
    InChild([] {
        FilesTestFileSystem fs;
        StartServerWithSampleMap(fs);
        EngineEnv_SetInt("developer", 1);
        server_client_t *cl = &svs.clients[3];
        cl->header.state = CS_CONNECTED;
        cl->netchan.remoteAddress.type = NA_BOT;
        I_strlcpy(cl->name, "loader", sizeof(cl->name));
        cl->hasAckedBaselineData = 1;
        EnginePrintCapture prints;
        SV_Shutdown("EXE_SERVERQUIT");
        EXPECT_FALSE(prints.Saw("snapshot to 'loader'")) << prints.Text();
    });
}

} // namespace
