// Through the client game's start, frames and shutdown: the 2-D pass in the frame's order and the
// console commands typed through the command buffer, across a restart.
#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_media.h"
#include "cgame/cg_view.h"
#include "cgame_mp/cg_consolecmds_mp.h"
#include "cgame_mp/cg_draw2d_mp.h"
#include "cgame_mp/cg_indicators_mp.h"
#include "cgame_mp/cg_names_mp.h"
#include "cgame_mp/cg_scoreboard_mp.h"
#include "cgame_mp/cg_screen_effects_mp.h"
#include "hud_draw_order.h"
#include "qcommon/cmd.h"
#include "support/cg_bullet_fixture.h"
#include "support/cg_harness.h"
#include "support/cg_mp_state_reset.h"
#include "support/console_test_support.h"
#include "client/client.h"
#include "client/cl_keyevents.h"
#include "client/cl_scrn.h"
#include "support/engine_test_env.h"
#include "ui/ui_menus.h"
#include "cgame_mp/cg_hudelem.h"
#include "client/cl_console.h"
#include "qcommon/com_dvars.h"
#include "qcommon/com_print.h"
#include "support/cg_snapshot_feed.h"
#include "support/xmodel_in_memory.h"
#include "xanim/xanim.h"
#include "support/engine_env.h"
#include "support/ui_draw_recorder.h"
#include "ui/ui_active.h"
#include "ui/ui_fonts.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/r_test_support.h"
#include "qcommon/dvar.h"
#include "universal/q_shared.h"
#include "bgame/bg_state.h"

namespace {

std::string RunLine(const std::string &text)
{
    EnginePrintCapture print;
    Cbuf_AddText(0, (text + "\n").c_str());
    Cbuf_Execute(0, 0);
    return print.Text();
}

void FeedFrames(CgSnapshotFeed &feed, int from, int to)
{
    for (int t = from; t <= to; t += 100) {
        CgFedSnapshot &snap = feed.Add(t);
        feed.AddClient(snap, 0, 1, 1);
        feed.AddClient(snap, 1, 1, 2);
        feed.AddEntity(snap, 1, ET_PLAYER, 100.0f);
        snap.ps.otherFlags = 4;
        // The lagometer has a ping to show; the player is hurt.
        snap.ping = 100;
        snap.ps.stats[PS_STAT_HEALTH] = 10;
        snap.ps.stats[PS_STAT_MAX_HEALTH] = 100;
    }
}

// The client game started with the UI's fonts, the lagometer on and the scripts' overlays of both
// full-screen passes up, for as long as it lives.
class DrawingFrames {
public:
    DrawingFrames()
    {
        CL_LocalClient_SetFlags(0, LCF_CGAME_INITIALIZED);
        g_uiFonts.normal = g_uiFonts.small = g_uiFonts.big = &m_font.font;
        m_savedLagometer = Dvar_DisplayableValue(Dvar_FindVar("cg_drawlagometer"));
        m_savedInjured = Dvar_DisplayableValue(Dvar_FindVar("hud_health_startpulse_injured"));
        Dvar_SetFromStringByName("cg_drawlagometer", "1");
        // Below this health the HUD windows show the health group.
        Dvar_SetFromStringByName("hud_health_startpulse_injured", "1");
        CgMpTest_ClearLagSamples();
        m_overlay0.info.name = "frame_overlay0";
        m_overlay1.info.name = "frame_overlay1";
        CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
        cgameGlob->scriptFilters.overlays[0] = {&m_overlay0, 1, 0, {}};
        cgameGlob->scriptFilters.overlays[1] = {&m_overlay1, 1, 1, {}};
    }
    ~DrawingFrames()
    {
        if (CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0)) {
            cgameGlob->scriptFilters.overlays[0] = {};
            cgameGlob->scriptFilters.overlays[1] = {};
        }
        CgMpTest_ClearLagSamples();
        Dvar_SetFromStringByName("hud_health_startpulse_injured", m_savedInjured.c_str());
        Dvar_SetFromStringByName("cg_drawlagometer", m_savedLagometer.c_str());
        g_uiFonts = m_savedFonts;
        CL_LocalClient_ClearFlags(0, LCF_CGAME_INITIALIZED);
    }
    DrawingFrames(const DrawingFrames &) = delete;
    DrawingFrames &operator=(const DrawingFrames &) = delete;

    FixedFont m_font;
    const UiFonts m_savedFonts = g_uiFonts;
    std::string m_savedLagometer;
    std::string m_savedInjured;
    Material m_overlay0{};
    Material m_overlay1{};
    UiDrawRecorder draws;
};

// The stages that draw, in the pass's order, every frame: the first full-screen overlays, the
// second after the player's view, then the vote, the chat and the graphs; the stages that draw
// nothing here leave their state (the crosshair scan clears the crosshair-target flags, the HUD
// windows show the hurt player's health group).
TEST(HudScreen2DFrame, EachFrameRunsThe2DPassInItsOrder)
{
    CgHarness harness;
    harness.Init(0);
    CgSnapshotFeed feed;
    FeedFrames(feed, 100, 400);
    DrawingFrames frames;
    CgameStatic *cgs = CG_GetLocalClientStatics(0);
    cgs->vote.time = 1000000;
    I_strlcpy(cgs->vote.text, "change_the_map", sizeof(cgs->vote.text));
    CgHarness::RunServerCommand("+ chat_before_the_graphs");
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
    for (int t = 100; t <= 400; t += 100) {
        frames.draws.Clear();
        cgameGlob->predictedPlayerState.weapFlags |= CG_WEAPFLAG_CROSSHAIR_FRIEND | CG_WEAPFLAG_CROSSHAIR_ENEMY;
        ASSERT_EQ(1, CG_DrawActiveFrame(0, t, 0, 0, 0, 1)) << t;
        const HudDrawOrder drawn(frames.draws.Draws());
        const int order[] = {drawn.OfMaterial(&frames.m_overlay0), drawn.OfMaterial(&frames.m_overlay1),
                             drawn.OfText("change_the_map"), drawn.OfText("chat_before_the_graphs"), drawn.OfPing(cgMedia.whiteMaterial)};
        int last = -1;
        for (size_t i = 0; i < std::size(order); ++i) {
            EXPECT_GT(order[i], last) << t << ": draw " << i;
            last = order[i];
        }
        EXPECT_EQ(0u, cgameGlob->predictedPlayerState.weapFlags &
                          (CG_WEAPFLAG_CROSSHAIR_FRIEND | CG_WEAPFLAG_CROSSHAIR_ENEMY))
            << t << ": the crosshair scan ran";
        EXPECT_EQ(cgameGlob->time, cgameGlob->menuNotifyTime[0]) << t << ": the HUD windows ran";
    }
    // Typed commands reach their handlers; bad arguments get the usage lines.
    RunLine("cg_shellshock 1.5");
    EXPECT_EQ(1500, cgameGlob->shellshock.duration);
    EXPECT_EQ(cgameGlob->time, cgameGlob->shellshock.startTime);
    EXPECT_NE(std::string::npos, RunLine("cg_shellshock").find("USAGE: cg_shellshock <duration> <filename?>\n"));
    EXPECT_NE(std::string::npos, RunLine("playrumble").find("USAGE: playrumble <rumblename>\n"));
    const std::string viewpos = RunLine("viewpos");
    EXPECT_EQ('(', viewpos.empty() ? 0 : viewpos[0]) << viewpos;
    cgs->vote.time = 0;
    harness.Shutdown();
}

// While the developer dvar is on, error lines reach the error window, which the 2-D pass draws
// under the mini console's place when the scoreboard is down.
TEST(HudScreen2DFrame, ErrorLinesShowInTheErrorWindow)
{
    CgHarness harness;
    harness.Init(0);
    CgSnapshotFeed feed;
    FeedFrames(feed, 100, 200);
    DrawingFrames frames;
    const auto savedConsole = std::make_unique<Console>(con);
    const dvar_t *savedHandle = developer;
    const dvar_t *found = Dvar_FindVar("developer");
    const int savedDeveloper = found ? Dvar_GetInt(found) : 0;
    developer = EngineEnv_SetInt("developer", 1);
    Con_InitChannels();
    ASSERT_EQ(1, CG_DrawActiveFrame(0, 100, 0, 0, 0, 1));
    Con_PrintText(0, CON_CHANNEL_ERROR, "vrn_error_line\n", 0, 0, 0);
    ASSERT_EQ(1, Con_GetWindow(CON_DEST_ERROR, 0)->activeLineCount);
    frames.draws.Clear();
    ASSERT_EQ(1, CG_DrawActiveFrame(0, 200, 0, 0, 0, 1));
    EXPECT_GT(frames.draws.CountText("vrn_error_line"), 0);
    EngineEnv_SetInt("developer", savedDeveloper);
    developer = savedHandle;
    con = *savedConsole;
    harness.Shutdown();
}

// A frag thrown by the enemy lands beside the player, who was hit a moment before, while a chat
// line comes in and the player brings up the scoreboard: the frames pick the grenade up from the
// entity pass, draw it after the chat and the damage marker and before the graphs, and the
// scoreboard's toggle is a typed command.
TEST(HudScreen2DFrame, GrenadesChatAndTheScoreboardThroughTheFrames)
{
    CgHarness harness;
    harness.Init(0);
    Material fragIcon{};
    fragIcon.info.name = "frame_frag_icon";
    WeaponDef def{};
    def.weaponType = 1; // grenade
    def.projExplosionType = 0;
    def.showIndicator = 1;
    def.indicatorIcon = &fragIcon;
    // The entity pass points at a grenade it draws: the frag has its model.
    XAnim_InitStrings();
    InMemoryModel fragModel{1, "frame_frag_model"};
    fragModel.NameBones({"tag_origin"});
    def.projectileModel = fragModel.Get();
    CgTestWeapon frag(def, "cg_test_frag_mp");
    DrawingFrames frames;
    // The grenade's pointer and icon at half strength, the damage marker at full.
    const std::string savedPulseMin = Dvar_DisplayableValue(Dvar_FindVar("cg_hudGrenadePointerPulseMin"));
    const std::string savedPulseMax = Dvar_DisplayableValue(Dvar_FindVar("cg_hudGrenadePointerPulseMax"));
    Dvar_SetFromStringByName("cg_hudGrenadePointerPulseMin", "0.5");
    Dvar_SetFromStringByName("cg_hudGrenadePointerPulseMax", "0.5");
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
        snap.ping = 100;
    }
    for (int t = 100; t <= 200; t += 100)
        ASSERT_EQ(1, CG_DrawActiveFrame(0, t, 0, 0, 0, 1)) << t;
    CgHarness::RunServerCommand("+ hello_from_the_enemy");
    // The server's fading blur starts at 2.5 and fades out over 200 ms and 50 more; the frames
    // carry it into the view, each the blur the last frame reached.
    CgHarness::RunServerCommand("d 200 2.5");
    std::vector<float> viewBlur;
    RunLine("cg_toggleScores");
    EXPECT_EQ(8, UI_GetActiveMenu(0)) << "the scoreboard is up";
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
    cgameGlob->selectedScoreRow = -1;
    // The hit came from the side a second before and shows for ten.
    cgameGlob->damageIndicators[0].startTime = 200;
    cgameGlob->damageIndicators[0].duration = 10000;
    cgameGlob->damageIndicators[0].yaw = 90.0f;
    for (int t = 300; t <= 600; t += 100) {
        frames.draws.Clear();
        ASSERT_EQ(1, CG_DrawActiveFrame(0, t, 0, 0, 0, 1)) << t;
        EXPECT_EQ(1, CG_GetGrenadeIndicatorCount(0)) << t << ": the list is rebuilt every frame";
        EXPECT_GT(frames.draws.CountText("hello_from_the_enemy"), 0) << t;
        const HudDrawOrder drawn(frames.draws.Draws());
        const int chat = drawn.OfText("hello_from_the_enemy");
        const int marker = drawn.OfQuad(1.0f);
        const int grenade = drawn.OfMaterial(&fragIcon);
        EXPECT_LT(chat, marker) << t;
        EXPECT_LT(marker, grenade) << t;
        EXPECT_LT(grenade, drawn.OfPing(cgMedia.whiteMaterial)) << t;
        EXPECT_GE(chat, 0) << t;
        EXPECT_GE(cgameGlob->selectedScoreRow, 1) << t << ": the open scoreboard found its scroll start";
        viewBlur.push_back(cgameGlob->refdef.blurRadius);
    }
    Dvar_SetFromStringByName("cg_hudGrenadePointerPulseMin", savedPulseMin.c_str());
    Dvar_SetFromStringByName("cg_hudGrenadePointerPulseMax", savedPulseMax.c_str());
    ASSERT_EQ(viewBlur.size(), 4u);
    EXPECT_FLOAT_EQ(viewBlur[1], 1.5f);
    EXPECT_FLOAT_EQ(viewBlur[2], 0.5f);
    EXPECT_FLOAT_EQ(viewBlur[3], 0.0f) << "faded out";
    CG_HideScoreboard(0);
    UI_SetActiveMenu(0, 0);
    // A new start of the client game clears a blur still running.
    CgHarness::RunServerCommand("d 1000 3");
    ASSERT_EQ(1, CG_DrawActiveFrame(0, 700, 0, 0, 0, 1));
    ASSERT_GT(CG_GetScreenBlur(0), 0.0f);
    harness.Shutdown();
    harness.Init(0);
    EXPECT_FLOAT_EQ(CG_GetScreenBlur(0), 0.0f);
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

// The client's frame draws the server's foreground HUD elements itself, after the client game's
// frame, whose own pass draws only the others.
TEST(HudScreen2DFrame, TheClientsFrameDrawsTheForegroundElements)
{
    CgHarness harness;
    harness.Init(0);
    CgSnapshotFeed feed;
    for (int t = 100; t <= 200; t += 100) {
        CgFedSnapshot &snap = feed.Add(t);
        feed.AddClient(snap, 0, 1, 1);
        hudelem_t &elem = snap.ps.hud.current[0];
        elem.type = HE_TYPE_VALUE;
        elem.value = 77.0f;
        elem.fontScale = 1.0f;
        elem.ui3dWindow = 0xFF; // -1: on the screen, in no UI3D window
        elem.flags = HUDELEM_FLAG_FOREGROUND;
        elem.color.a = 255;
    }
    DrawingFrames frames;
    ASSERT_EQ(1, CG_DrawActiveFrame(0, 100, 0, 0, 0, 1));
    EXPECT_EQ(0, frames.draws.CountText("77")) << "not in the client game's own pass";
    const connstate_t savedState = CL_GetLocalClientConnectionState(0);
    CL_SetLocalClientConnectionState(0, CA_ACTIVE);
    CL_GetLocalClientGlobals(0)->serverTime = 200;
    // No collision world to predict the view in.
    Dvar_SetFromStringByName("cg_nopredict", "1");
    {
        RendererFrameScope frame;
        frames.draws.Clear();
        ASSERT_TRUE(CL_CGameRendering(0));
        EXPECT_EQ(1, frames.draws.CountText("77"));
    }
    Dvar_SetFromStringByName("cg_nopredict", "0");
    CL_SetLocalClientConnectionState(0, savedState);
    harness.Shutdown();
}

// With the menus up over a drawn view, the view's frame refreshes them and the screen field does
// not again in the same frame; a frame without that refresh has the field refresh them.
TEST(HudScreen2DFrame, MenusOverADrawnViewAreRefreshedOnceAFrame)
{
    CgHarness harness;
    harness.Init(0);
    CgSnapshotFeed feed;
    for (int t = 100; t <= 200; t += 100)
        feed.AddClient(feed.Add(t), 0, 1, 1);
    DrawingFrames frames;
    ASSERT_EQ(1, CG_DrawActiveFrame(0, 100, 0, 0, 0, 1));
    const connstate_t savedState = CL_GetLocalClientConnectionState(0);
    CL_SetLocalClientConnectionState(0, CA_ACTIVE);
    CL_GetLocalClientGlobals(0)->serverTime = 200;
    Dvar_SetFromStringByName("cg_nopredict", "1");
    const int savedUiStarted = cls.uiStarted;
    cls.uiStarted = 1;
    EngineTestClock clock(5000);
    {
        RendererFrameScope frame;
        ++cl_screenRefresh.frameCount;
        CL_GetLocalClientState(0)->keyCatchers |= CATCH_UI;
        ASSERT_TRUE(CL_CGameRendering(0));
        EXPECT_EQ(5000, UI_GetContext(0)->realTime);
        clock.Advance(100);
        CL_DrawScreenField(0, true);
        EXPECT_EQ(5000, UI_GetContext(0)->realTime) << "refreshed once in this frame";
    }
    {
        RendererFrameScope frame;
        ++cl_screenRefresh.frameCount;
        CL_DrawScreenField(0, false);
        EXPECT_EQ(5100, UI_GetContext(0)->realTime) << "the next frame's field refreshes them";
    }
    CL_GetLocalClientState(0)->keyCatchers &= ~CATCH_UI;
    cls.uiStarted = savedUiStarted;
    Dvar_SetFromStringByName("cg_nopredict", "0");
    CL_SetLocalClientConnectionState(0, savedState);
    harness.Shutdown();
}

