// Through the client game's start, frames and shutdown: the 2-D pass in the frame's order and the
// console commands typed through the command buffer, across a restart.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_view.h"
#include "cgame_mp/cg_consolecmds_mp.h"
#include "cgame_mp/cg_draw2d_mp.h"
#include "cgame_mp/cg_indicators_mp.h"
#include "cgame_mp/cg_scoreboard_mp.h"
#include "cgame_mp/cg_screen_effects_mp.h"
#include "qcommon/cmd.h"
#include "support/cg_bullet_fixture.h"
#include "support/cg_harness.h"
#include "support/console_test_support.h"
#include "client/client.h"
#include "support/cg_snapshot_feed.h"
#include "support/engine_env.h"
#include "support/ui_draw_recorder.h"
#include "ui/ui_active.h"
#include "ui/ui_fonts.h"

namespace {

std::vector<std::string> s_stages;

void RecordStage(const char *stage)
{
    s_stages.emplace_back(stage);
}

std::string RunLine(const std::string &text)
{
    EnginePrintCapture print;
    Cbuf_AddText(0, (text + "\n").c_str());
    Cbuf_Execute(0, 0);
    return print.Text();
}

// Each stage's first place in the pass, -1 when it did not run.
int IndexOf(const std::vector<std::string> &stages, const std::string &stage)
{
    for (size_t i = 0; i < stages.size(); ++i) {
        if (stages[i] == stage)
            return static_cast<int>(i);
    }
    return -1;
}

void FeedFrames(CgSnapshotFeed &feed, int from, int to)
{
    for (int t = from; t <= to; t += 100) {
        CgFedSnapshot &snap = feed.Add(t);
        feed.AddClient(snap, 0, 1, 1);
        feed.AddClient(snap, 1, 1, 2);
        feed.AddEntity(snap, 1, ET_PLAYER, 100.0f);
        snap.ps.otherFlags = 4;
    }
}

TEST(HudScreen2DFrame, EachFrameRunsThe2DPassInItsOrder)
{
    CgHarness harness;
    harness.Init(0);
    CgSnapshotFeed feed;
    FeedFrames(feed, 100, 400);
    CG_SetScreen2DObserverForTest(RecordStage);
    const std::vector<std::string> order = {
        "CG_DrawFullScreenOverlays 0", "CG_CompassUpdateActors", "CG_DrawWeaponDynamicTextures",
        "CG_DrawNightVisionOverlay",   "CG_ScanForCrosshairEntity", "CG_DrawCrosshair",
        "CG_UpdateHudWindows",         "CG_DrawFullScreenOverlays 1", "CG_UpdateScoreboard",
        "CG_DrawVote",                 "CG_DrawChatMessages",      "CG_DrawSay",
        "CG_DrawLagGraph",             "CG_DrawEntityCountGraph",  "CG_DrawBandwidthGraph",
        "CG_DrawKillcamDataGraph",     "CG_DrawDebugOverlays",     "AimAssist_DrawDebug",
        "FX_DrawMarksGridLoad",
    };
    for (int t = 100; t <= 400; t += 100) {
        s_stages.clear();
        ASSERT_EQ(1, CG_DrawActiveFrame(0, t, 0, 0, 0, 1)) << t;
        int last = -1;
        for (const std::string &stage : order) {
            const int at = IndexOf(s_stages, stage);
            EXPECT_GT(at, last) << t << ": " << stage;
            last = at;
        }
    }
    CG_SetScreen2DObserverForTest(nullptr);
    // Typed commands reach their handlers; bad arguments get the usage lines.
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
    RunLine("cg_shellshock 1.5");
    EXPECT_EQ(1500, cgameGlob->shellshock.duration);
    EXPECT_EQ(cgameGlob->time, cgameGlob->shellshock.startTime);
    EXPECT_NE(std::string::npos, RunLine("cg_shellshock").find("USAGE: cg_shellshock <duration> <filename?>\n"));
    EXPECT_NE(std::string::npos, RunLine("playrumble").find("USAGE: playrumble <rumblename>\n"));
    const std::string viewpos = RunLine("viewpos");
    EXPECT_EQ('(', viewpos.empty() ? 0 : viewpos[0]) << viewpos;
    harness.Shutdown();
}

// A frag thrown by the enemy lands beside the player while a chat line comes in and the player
// brings up the scoreboard: the frames pick the grenade up from the entity pass, draw it after the
// chat and the damage markers, and the scoreboard's toggle is a typed command.
TEST(HudScreen2DFrame, GrenadesChatAndTheScoreboardThroughTheFrames)
{
    CgHarness harness;
    harness.Init(0);
    WeaponDef def{};
    def.weaponType = 1; // grenade
    def.projExplosionType = 0;
    def.showIndicator = 1;
    CgTestWeapon frag(def, "cg_test_frag_mp");
    // The client has started the game and the UI has its fonts.
    CL_LocalClient_SetFlags(0, LCF_CGAME_INITIALIZED);
    FixedFont font;
    const UiFonts savedFonts = g_uiFonts;
    g_uiFonts.normal = g_uiFonts.small = g_uiFonts.big = &font.font;
    CgSnapshotFeed feed;
    for (int t = 100; t <= 600; t += 100) {
        CgFedSnapshot &snap = feed.Add(t);
        feed.AddClient(snap, 0, 1, 1);
        feed.AddClient(snap, 1, 2, 2);
        feed.AddEntity(snap, 1, ET_PLAYER, 100.0f);
        // From t 300 on, the enemy's grenade lies still 60 units away.
        if (t >= 300) {
            entity_state_t &grenade = feed.AddEntity(snap, 40, ET_MISSILE, 60.0f);
            grenade.weapon = frag.weapon();
            grenade.lerp.u.missile.parentClientNum = 1;
        }
        snap.ps.otherFlags = 4;
    }
    UiDrawRecorder draws;
    CG_SetScreen2DObserverForTest(RecordStage);
    for (int t = 100; t <= 200; t += 100)
        ASSERT_EQ(1, CG_DrawActiveFrame(0, t, 0, 0, 0, 1)) << t;
    CgHarness::RunServerCommand("+ hello_from_the_enemy");
    // The server blurs the view over 200 ms; the frames carry the blur into the view.
    CgHarness::RunServerCommand("d 200 2.5");
    RunLine("cg_toggleScores");
    EXPECT_EQ(8, UI_GetActiveMenu(0)) << "the scoreboard is up";
    for (int t = 300; t <= 600; t += 100) {
        s_stages.clear();
        draws.Clear();
        ASSERT_EQ(1, CG_DrawActiveFrame(0, t, 0, 0, 0, 1)) << t;
        EXPECT_EQ(1, CG_GetGrenadeIndicatorCount(0)) << t << ": the list is rebuilt every frame";
        EXPECT_GT(draws.CountText("hello_from_the_enemy"), 0) << t;
        const int chat = IndexOf(s_stages, "CG_DrawChatMessages");
        const int markers = IndexOf(s_stages, "CG_DrawDamageDirectionIndicators");
        const int grenades = IndexOf(s_stages, "CG_DrawGrenadeIndicators");
        EXPECT_LT(IndexOf(s_stages, "CG_UpdateScoreboard"), chat) << t;
        EXPECT_LT(chat, markers) << t;
        EXPECT_LT(markers, grenades) << t;
        EXPECT_LT(grenades, IndexOf(s_stages, "CG_DrawLagGraph")) << t;
    }
    CG_SetScreen2DObserverForTest(nullptr);
    EXPECT_FLOAT_EQ(CG_GetLocalClientGlobals(0)->refdef.blurRadius, 2.5f);
    CG_HideScoreboard(0);
    UI_SetActiveMenu(0, 0);
    // A new start of the client game clears the blur.
    harness.Shutdown();
    harness.Init(0);
    EXPECT_FLOAT_EQ(CG_GetScreenBlur(0), 0.0f);
    g_uiFonts = savedFonts;
    CL_LocalClient_ClearFlags(0, LCF_CGAME_INITIALIZED);
    harness.Shutdown();
}

TEST(HudConsoleCommandsRestart, TheSevenCommandsLeftStayAndKeepWorking)
{
    const char *const kept[] = {"cg_toggleScores",         "updateCharPrimaryTweaks", "printfxnameusage",
                                "togglebandwidthprofile",  "recorder_togglePlayback", "recorder_memResize",
                                "recorder_gotoTime"};
    const char *const removed[] = {"viewpos",   "weapnext",         "weapprev",
                                   "cg_shellshock", "cg_shellshock_load", "cg_shellshock_save",
                                   "mp_QuickMessage", "VoiceChat",   "VoiceTeamChat",
                                   "playrumble", "restartsmokegrenades", "updateFilmTweaks",
                                   "updateBloomTweaks"};
    CgHarness harness;
    harness.Init(0);
    harness.Shutdown();
    for (const char *name : kept)
        EXPECT_TRUE(Cmd_FindCommand(name)) << name;
    for (const char *name : removed)
        EXPECT_FALSE(Cmd_FindCommand(name)) << name;
    {
        EnginePrintCapture print;
        harness.Init(0);
        for (const char *name : kept)
            EXPECT_TRUE(print.Saw(std::string("Cmd_AddCommand: ") + name + " already defined\n")) << name;
        EXPECT_FALSE(print.Saw("Cmd_AddCommand: VoiceChat already defined\n"));
    }
    CgSnapshotFeed feed;
    FeedFrames(feed, 100, 200);
    ASSERT_EQ(1, CG_DrawActiveFrame(0, 100, 0, 0, 0, 1));
    ASSERT_EQ(1, CG_DrawActiveFrame(0, 200, 0, 0, 0, 1));
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
    cgameGlob->menuNotifyTime[1] = -1;
    const int savedMenu = UI_GetActiveMenu(0);
    RunLine("cg_toggleScores");
    EXPECT_EQ(cgameGlob->time, cgameGlob->menuNotifyTime[1]) << "the kept toggle still runs";
    CG_HideScoreboard(0);
    UI_SetActiveMenu(0, savedMenu);
    harness.Shutdown();
}

} // namespace
