// The client game's 2-D pass in its order, and its console commands with the scoreboard toggle.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bgame/bg_dvars.h"
#include "bgame/bg_shellshock.h"
#include "bgame/bg_user_cmd.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_main.h"
#include "cgame_mp/cg_consolecmds_mp.h"
#include "cgame_mp/cg_draw2d_mp.h"
#include "cgame_mp/cg_scoreboard_mp.h"
#include "client/cl_scrplace.h"
#include "client/client.h"
#include "EffectsCore/fx_sprite.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_material.h"
#include "hud_fixture.h"
#include "qcommon/cmd.h"
#include "support/console_test_support.h"
#include "support/engine_env.h"
#include "ui/ui_active.h"
#include "ui/ui_fonts.h"

namespace {

std::vector<std::string> s_stages;

void RecordStage(const char *stage)
{
    s_stages.emplace_back(stage);
}

bool Has(const std::vector<std::string> &stages, const std::string &stage)
{
    return std::find(stages.begin(), stages.end(), stage) != stages.end();
}

class Screen2DTest : public HudTest {
protected:
    void SetUp() override
    {
        HudTest::SetUp();
        // The switches the pass reads, with their own types.
        CG_RegisterDvars();
        s_stages.clear();
        CG_SetScreen2DObserverForTest(RecordStage);
        m_savedFonts = g_uiFonts;
        g_uiFonts.normal = g_uiFonts.small = g_uiFonts.big = g_uiFonts.console = &m_font.font;
        SetBoolDvar("cg_draw2D", true);
        SetDvar("debugOverlay", "0");
        SetDvar("net_showprofile", "0");
    }
    void TearDown() override
    {
        g_uiFonts = m_savedFonts;
        CG_SetScreen2DObserverForTest(nullptr);
        HudTest::TearDown();
    }
    std::vector<std::string> Pass()
    {
        s_stages.clear();
        Draws().Clear();
        CG_DrawScreen2D(0);
        return s_stages;
    }

    FixedFont m_font;
    UiFonts m_savedFonts = {};
};

TEST_F(Screen2DTest, Draw2DOffQueuesNothingNotEvenTheLagometer)
{
    const std::vector<std::string> on = Pass();
    EXPECT_TRUE(Has(on, "CG_DrawLagGraph"));
    EXPECT_TRUE(Has(on, "CG_DrawCrosshair"));
    SetBoolDvar("cg_draw2D", false);
    EXPECT_TRUE(Pass().empty());
    EXPECT_TRUE(Draws().Draws().empty());
}

// The pass sets the frame's view effects first, also with the 2-D drawing off.
TEST_F(Screen2DTest, TheViewEffectsAreSetEveryFrameEvenWithDraw2DOff)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
    const cg_view_effects_t &fx = cgameGlob->viewEffects;
    SetBoolDvar("cg_draw2D", false);
    cgameGlob->forcedSonar = 1;
    Pass();
    EXPECT_EQ(cgameGlob->sonarActive, 1);
    EXPECT_EQ(fx.sonarActive, 1);
    EXPECT_EQ(fx.blurApplies, 1);
    EXPECT_EQ(fx.sonarParams[0], 0.0f) << "a forced sonar has no sight's parameters";
    EXPECT_EQ(fx.infraredActive, 0);
    cgameGlob->forcedSonar = 0;
    SetBoolDvar("cg_forceInfrared", true);
    Pass();
    EXPECT_EQ(cgameGlob->sonarActive, 0);
    EXPECT_EQ(fx.sonarActive, 0);
    EXPECT_EQ(fx.effectActive, 1);
    EXPECT_EQ(fx.infraredActive, 1);
    EXPECT_EQ(fx.blur, 1.0f) << "cg_infraredBlur";
    SetBoolDvar("cg_forceInfrared", false);
    Pass();
    EXPECT_EQ(fx.effectActive, 0);
    EXPECT_EQ(fx.infraredActive, 0);
}

TEST_F(Screen2DTest, DebugOverlayOneDrawsOnlyTheViewModelText)
{
    SetDvar("debugOverlay", "1");
    Snap().ps.pm_type = 0;
    Cg().predictedPlayerState.fWeaponPosFrac = 0.5f;
    const std::vector<std::string> stages = Pass();
    const std::vector<std::string> expected = {"CG_DrawFullScreenOverlays 0", "DrawViewModelDebugText"};
    EXPECT_EQ(expected, stages);
    ASSERT_EQ(1u, Draws().Draws().size());
    const RecordedDraw &text = Draws().Draws()[0];
    EXPECT_EQ(CL_DRAW_TEXT, text.kind);
    EXPECT_NE(std::string::npos, text.text.find("^7ADS: ^5""0.50")) << text.text;
    EXPECT_NE(std::string::npos, text.text.find("^7---Anims---\n^3")) << text.text;
}

TEST_F(Screen2DTest, PlayersSpectatorsAndTheIntermissionGetTheirStages)
{
    struct Case {
        int pmType;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    const Case cases[] = {
        {0,
         {"CG_DrawNightVisionOverlay", "CG_DrawCrosshair", "CG_UpdateHudWindows", "CG_DrawVote", "CG_DrawLagGraph"},
         {"CG_DrawIntermission"}},
        {5,
         {"CG_ScanForCrosshairEntity", "CG_UpdatePlayerNames", "CG_Draw2dHudElems", "CG_DrawVote", "CG_DrawLagGraph"},
         {"CG_DrawCrosshair", "CG_DrawNightVisionOverlay", "CG_UpdateHudWindows"}},
        {6, {"CG_DrawIntermission"}, {"CG_DrawCrosshair", "CG_DrawVote", "CG_DrawLagGraph", "CG_CompassUpdateActors"}},
    };
    for (const Case &c : cases) {
        Snap().ps.pm_type = c.pmType;
        const std::vector<std::string> stages = Pass();
        for (const std::string &stage : c.present)
            EXPECT_TRUE(Has(stages, stage)) << c.pmType << " " << stage;
        for (const std::string &stage : c.absent)
            EXPECT_FALSE(Has(stages, stage)) << c.pmType << " " << stage;
    }
}

TEST_F(Screen2DTest, TheVoiceMenuClosesOnItsOwn2500MsAfterOpening)
{
    Snap().ps.pm_type = 0;
    CG_SetVoiceMenuOpenTime(0, 1000);
    Cg().time = 3500;
    EXPECT_FALSE(Has(Pass(), "Menus_CloseByName voiceMenu"));
    EXPECT_EQ(1000, CG_GetVoiceMenuOpenTime(0));
    Cg().time = 3501;
    EXPECT_TRUE(Has(Pass(), "Menus_CloseByName voiceMenu"));
    EXPECT_EQ(0, CG_GetVoiceMenuOpenTime(0));
    EXPECT_FALSE(Has(Pass(), "Menus_CloseByName voiceMenu")) << "closed once";
}

TEST_F(Screen2DTest, WaterDropsDrawAtMostFiftyAndFadeWithTheirTimes)
{
    LinkMaterial("gfx_fxt_fx_distortion_water_droplet");
    // Records an earlier test left on a released hunk are dropped now, not by the drops' first
    // register, which would take the default material set here with them.
    Material_DropReleasedRecords();
    // The renderer's default material, which a missing droplet material would be.
    MtlTextureEntry defaultTextures{};
    Material defaultMaterial{};
    defaultMaterial.textureTable = &defaultTextures;
    Material *savedDefault = rgp.defaultMaterial;
    rgp.defaultMaterial = &defaultMaterial;
    Cg().time = 10000;
    struct Case {
        int count;
        int start;
        int end;
        bool thirdPerson;
        int sprites;
    };
    const Case cases[] = {
        {60, 0, 20000, false, 50},
        {7, 0, 20000, false, 7},
        {0, 0, 20000, false, 0},
        {60, 0, 20000, true, 0},
        {60, 10000, 20000, false, 0}, // not faded in yet
        {60, 0, 7500, false, 0},      // faded out 2500 ms after its end
    };
    for (const Case &c : cases) {
        Cg().renderingThirdPerson = c.thirdPerson;
        CG_SetWaterScreenDrops(0, c.count, c.start, c.end);
        FX_SpriteBegin();
        CG_AddWaterScreenDrops(0);
        const FxSpriteInfo *info = FX_SpriteGetInfo();
        EXPECT_EQ(c.sprites, info->count) << c.count << " " << c.start << " " << c.end;
        for (int i = 0; i < info->count; ++i) {
            const FxSprite &drop = info->sprites[i];
            EXPECT_NEAR(10.0f, drop.pos[0], 1e-3f) << "ten units ahead of the view";
            EXPECT_LE(drop.radius, 0.0175f);
        }
    }
    FX_SpriteBegin();
    CG_SetWaterScreenDrops(0, 0, 0, 0);
    Cg().renderingThirdPerson = 0;
    rgp.defaultMaterial = savedDefault;
}

// The console commands as typed: through the command buffer of local client 0.
class ConsoleCommandsTest : public HudTest {
protected:
    void SetUp() override
    {
        HudTest::SetUp();
        BG_RegisterDvars();
        // Text other tests left in the buffer is not ours to run.
        cmd_textArray[0].cmdsize = 0;
        CG_RegisterConsoleCommands();
        Cg().time = 5000;
        Cg().shellshock.startTime = 77;
        Cg().shellshock.duration = 88;
        // The server commands the voice chat forwards run through "cmd": caught here.
        m_cmd = Cmd_FindCommand("cmd");
        if (m_cmd) {
            m_savedCmd = m_cmd->function;
            m_cmd->function = CaptureForward;
        } else {
            Cmd_AddCommand("cmd", CaptureForward, &m_cmdRecord);
        }
        s_forwarded.clear();
    }
    void TearDown() override
    {
        if (m_cmd)
            m_cmd->function = m_savedCmd;
        else
            Cmd_RemoveCommand("cmd");
        cmd_textArray[0].cmdsize = 0;
        CG_RemoveConsoleCommands();
        HudTest::TearDown();
    }
    static void CaptureForward()
    {
        std::string line;
        for (int i = 1; i < Cmd_Argc(); ++i)
            line += std::string(i > 1 ? " " : "") + Cmd_Argv(i);
        s_forwarded.push_back(line);
    }
    static std::string Run(const std::string &text)
    {
        EnginePrintCapture print;
        Cbuf_AddText(0, (text + "\n").c_str());
        Cbuf_Execute(0, 0);
        return print.Text();
    }

    cmd_function_t m_cmdRecord = {};
    cmd_function_t *m_cmd = nullptr;
    xcommand_t m_savedCmd = nullptr;
    static std::vector<std::string> s_forwarded;
};

std::vector<std::string> ConsoleCommandsTest::s_forwarded;

TEST_F(ConsoleCommandsTest, ShellShockTakesSecondsAndBadCountsGetTheUsage)
{
    struct Case {
        const char *line;
        int start;
        int duration;
        bool usage;
    };
    const Case cases[] = {
        {"cg_shellshock 1.5", 5000, 1500, false},
        {"cg_shellshock 0.0004", 5000, 0, false},
        {"cg_shellshock", 77, 88, true},
        {"cg_shellshock 1 a b", 77, 88, true},
        {"cg_shellshock nan", 77, 88, true},
        {"cg_shellshock 1e30", 77, 88, true},
    };
    for (const Case &c : cases) {
        Cg().shellshock.startTime = 77;
        Cg().shellshock.duration = 88;
        const std::string printed = Run(c.line);
        EXPECT_EQ(c.start, Cg().shellshock.startTime) << c.line;
        EXPECT_EQ(c.duration, Cg().shellshock.duration) << c.line;
        EXPECT_EQ(c.usage, printed.find("USAGE: cg_shellshock <duration> <filename?>\n") != std::string::npos)
            << c.line << ": " << printed;
    }
}

TEST_F(ConsoleCommandsTest, ShellShockNamesStayInsideTheShockFolder)
{
    for (const char *name : {"../x", "a/b", "a\\b", "c:x", ".."})
        EXPECT_FALSE(CG_IsSafeShellShockName(name)) << name;
    for (const char *name : {"default", "flash.bang", "my_shock"})
        EXPECT_TRUE(CG_IsSafeShellShockName(name)) << name;
    // A refused name changes nothing: the running shock stays, nothing is loaded or written.
    EXPECT_NE(std::string::npos, Run("cg_shellshock 2 ../../evil").find("bad shell shock name"));
    EXPECT_EQ(77, Cg().shellshock.startTime);
    EXPECT_NE(std::string::npos, Run("cg_shellshock_save ../evil").find("bad shell shock name"));
    EXPECT_NE(std::string::npos, Run("cg_shellshock_load c:evil").find("bad shell shock name"));
    EXPECT_NE(std::string::npos, Run("cg_shellshock_load").find("USAGE: cg_shellshock_load <name>\n"));
    EXPECT_NE(std::string::npos, Run("cg_shellshock_save a b").find("USAGE: cg_shellshock_save <name>\n"));
    EXPECT_NE(std::string::npos, Run("playrumble").find("USAGE: playrumble <rumblename>\n"));
}

TEST_F(ConsoleCommandsTest, VoiceChatSendsOnlyForPlayersAndOnlyOneCleanAlias)
{
    Snap().ps.otherFlags = 4;
    EXPECT_EQ("", Run("VoiceChat"));
    EXPECT_EQ("", Run("VoiceChat a b"));
    EXPECT_TRUE(s_forwarded.empty());
    Run("VoiceChat hello");
    Run("VoiceTeamChat followme");
    const std::vector<std::string> sent = {"vsay hello", "vsay_team followme"};
    EXPECT_EQ(sent, s_forwarded);
    // An alias that would end the line and start another is dropped.
    s_forwarded.clear();
    for (const char *alias : {"\"a;quit\"", "\"a\\\"b\""})
        Run(std::string("VoiceChat ") + alias);
    EXPECT_FALSE(CG_IsSafeVoiceChatAlias("a\nquit"));
    EXPECT_FALSE(CG_IsSafeVoiceChatAlias("a\rquit"));
    EXPECT_TRUE(s_forwarded.empty());
    // A spectator is told so and nothing goes.
    Snap().ps.otherFlags = 0;
    Snap().ps.pm_type = 5;
    EXPECT_NE(std::string::npos, Run("VoiceChat hello").find("CGAME_NOSPECTATORVOICECHAT")) ;
    EXPECT_TRUE(s_forwarded.empty());
    // In the intermission everyone may talk.
    Snap().ps.pm_type = 6;
    Run("VoiceChat gg");
    EXPECT_EQ(std::vector<std::string>{"vsay gg"}, s_forwarded);
}

TEST_F(ConsoleCommandsTest, ToggleScoresShowsAndHidesUnlessGuarded)
{
    const int savedMenu = UI_GetActiveMenu(0);
    const uint32_t savedCatchers = CL_GetLocalClientState(0)->keyCatchers;
    CL_GetLocalClientState(0)->keyCatchers = 0;
    Cg().menuNotifyTime[1] = 1;
    // Before the first snapshot and during host migration nothing changes, not even the time.
    snapshot_t *snap = Cg().nextSnap;
    Cg().nextSnap = nullptr;
    Run("cg_toggleScores");
    Cg().nextSnap = snap;
    CL_GetLocalClientState(0)->migrationState = 1;
    Run("cg_toggleScores");
    CL_GetLocalClientState(0)->migrationState = 0;
    EXPECT_EQ(1, Cg().menuNotifyTime[1]);
    EXPECT_FALSE(CG_IsScoreboardShown(0));

    Run("cg_toggleScores");
    EXPECT_TRUE(CG_IsScoreboardShown(0));
    EXPECT_EQ(SCOREBOARD_MENU, UI_GetActiveMenu(0));
    EXPECT_EQ(5000, Cg().menuNotifyTime[1]);
    Cg().selectedGamerIndex = 3;
    Cg().time = 6000;
    CG_HideScoreboard(0);
    EXPECT_FALSE(CG_IsScoreboardShown(0));
    EXPECT_EQ(0, Cg().selectedGamerIndex);
    EXPECT_EQ(-1, Cg().selectedScoreRow);
    EXPECT_EQ(6000, Cg().menuNotifyTime[6]);
    EXPECT_EQ(SCOREBOARD_MENU_NONE, UI_GetActiveMenu(0));
    UI_SetActiveMenu(0, savedMenu);
    CL_GetLocalClientState(0)->keyCatchers = savedCatchers;
}

} // namespace

namespace {

// Which HUD window groups a change of the user's buttons and moves shows.
TEST(HudButtonNotifications, ButtonsShowTheirWindowGroups)
{
    constexpr uint32_t kWeaponInfo = 1u << 1, kCompass = 1u << 3, kStance = 1u << 4, kOffhand = 1u << 5;
    struct Case {
        const char *what;
        uint32_t before, after;
        uint32_t eFlags;
        int8_t forward;
        uint32_t kinds;
    } cases[] = {
        {"nothing changed", 0, 0, 0, 0, 0},
        {"a quiet button", 0, 1u << 8, 0, 0, 0},
        {"moving", 0, 0, 0, 127, kCompass},
        {"button 31 held", 1u << 31, 1u << 31, 0, 0, kWeaponInfo},
        {"a weapon button pressed", 0, 1u << 26, 0, 0, kWeaponInfo | kCompass},
        {"a weapon button on a turret", 0, 1u << 27, 1u << 8, 0, kCompass},
        {"an off-hand button held", 1u << 16, 1u << 16, 0, 0, kOffhand},
        {"crouch pressed", 0, 1u << 19, 0, 0, kStance | kCompass},
        {"prone released", 1u << 22, 0, 0, 0, kStance | kCompass},
        {"stance held", 1u << 23, 1u << 23, 0, 0, kStance},
    };
    for (const Case &c : cases) {
        user_cmd_t previous{};
        user_cmd_t current{};
        previous.buttons[0] = c.before;
        current.buttons[0] = c.after;
        current.forwardmove = c.forward;
        EXPECT_EQ(CG_ButtonNotificationKinds(previous, current, c.eFlags), c.kinds) << c.what;
    }
}

} // namespace

// The view follows a player while spectating or in the kill camera; only that player counts.
TEST(HudFollowedClient, OnlyAFollowedViewsOwnClientCounts)
{
    snapshot_t snap{};
    snap.ps.clientNum = 5;
    struct Case {
        int otherFlags;
        int clientNum;
        bool following;
    } cases[] = {{0, 5, false}, {1 << 1, 5, true}, {1 << 2, 5, true}, {1 << 3, 5, false}, {1 << 1, 4, false}};
    for (const Case &c : cases) {
        snap.ps.otherFlags = c.otherFlags;
        EXPECT_EQ(c.following, CG_IsFollowingClient(&snap, c.clientNum)) << c.otherFlags << " " << c.clientNum;
    }
    EXPECT_FALSE(CG_IsFollowingClient(nullptr, 5));
}

// A real width on a wide screen: back to virtual units by the horizontal scale, then measured in
// the vertical one (what a label's horizontal text scale is).
TEST(HudVirtualWidth, ARealWidthTakesTheVerticalScale)
{
    ScreenPlacement placement{};
    placement.realToVirtualScale[0] = 0.5f;  // 1280 real pixels across 640 virtual ones
    placement.realToVirtualScale[1] = 0.75f; // 640 real pixels down 480 virtual ones
    EXPECT_FLOAT_EQ(150.0f, CG_VirtualWidthFromReal(&placement, 100.0f));
}
