// The client game's 2-D pass in its order, and its console commands with the scoreboard toggle.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bgame/bg_dvars.h"
#include "bgame/bg_shellshock.h"
#include "bgame/bg_user_cmd.h"
#include "client/cl_gamepad.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "bgame/bg_entity_state.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_main.h"
#include "cgame/cg_media.h"
#include "cgame/cg_servercmds.h"
#include "cgame/cg_weapons.h"
#include "cgame_mp/cg_consolecmds_mp.h"
#include "cgame_mp/cg_drawtools.h"
#include "cgame_mp/cg_draw2d_mp.h"
#include "cgame_mp/cg_lagometer_mp.h"
#include "cgame_mp/cg_compass_icons.h"
#include "cgame_mp/cg_names_mp.h"
#include "cgame_mp/cg_scoreboard_mp.h"
#include "cgame_mp/cg_screen_effects_mp.h"
#include "client/cl_scrplace.h"
#include "client/client.h"
#include "game/g_gamerprofile.h"
#include "EffectsCore/fx_sprite.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_material.h"
#include "hud_draw_order.h"
#include "hud_fixture.h"
#include "qcommon/cmd.h"
#include "qcommon/dvar.h"
#include "support/console_test_support.h"
#include "support/cg_mp_state_reset.h"
#include "support/engine_env.h"
#include "support/gamerprofile_ddl.h"
#include "ui/ui_active.h"
#include "ui/ui_fonts.h"
#include "universal/com_vector.h"
#include "xanim/xmodel.h"
#include "universal/q_shared.h"

namespace {

constexpr int kOtherPlayer = 2;
constexpr int kHealthNotify = 0;
constexpr int kObjectiveInfoNotify = 6;
constexpr uint64_t kNightVisionFlag = 0x40;
constexpr const char *kVoteText = "kick_the_camper";
constexpr const char *kElemText = "elem_over_the_hud";
constexpr const char *kNightVisionWarning = "CG_DrawNightVisionOverlay(): Nightvision Assets not Precached.\n";

// What one 2-D pass left: the draws of the stages that draw (their place in the pass's draws, -1
// when absent) and the state the other stages change.
struct PassEffects {
    int overlay0 = -1;   // the scripts' overlay sorted into the first full-screen pass
    int reticle = -1;    // the crosshair's centre
    int hudElem = -1;    // the server's text element
    int overlay1 = -1;   // the scripts' overlay of the second full-screen pass
    int vote = -1;       // the vote's lines
    int lagometer = -1;  // the lagometer's fills
    int debugText = -1;  // the view-model debug text
    bool nightVision = false;   // the night-vision overlay looked for its material
    bool scanned = false;       // the crosshair scan cleared the crosshair-target flags
    bool compass = false;       // the compass took the other player's position
    bool hudWindows = false;    // the HUD windows showed the health group for the hurt player
    bool intermission = false;  // the intermission showed the objective group
};

class Screen2DTest : public HudTest {
protected:
    void SetUp() override
    {
        HudTest::SetUp();
        // The switches the pass reads, with their own types.
        BG_RegisterDvars();
        CG_RegisterDvars();
        m_savedFonts = g_uiFonts;
        g_uiFonts.normal = g_uiFonts.small = g_uiFonts.big = g_uiFonts.console = &m_font.font;
        m_savedWhite = cgMedia.whiteMaterial;
        cgMedia.whiteMaterial = const_cast<Material *>(UiDrawRecorder::White());
        m_savedConnection = CL_GetLocalClientConnectionState(0);
        CL_SetLocalClientConnectionState(0, CA_ACTIVE);
        m_savedCatchers = CL_GetLocalClientState(0)->keyCatchers;
        CL_GetLocalClientState(0)->keyCatchers = 0;
        SetBoolDvar("cg_draw2D", true);
        SetDvar("debugOverlay", "0");
        SetDvar("net_showprofile", "0");
        SetBoolDvar("cg_drawlagometer", true);
        // Below this health the HUD windows show the health group.
        SetDvar("hud_health_startpulse_injured", "1");
        CgMpTest_ClearLagSamples();
        snapshot_t pinged{};
        pinged.ping = 100;
        CG_PushLagSnapshotSample(&pinged);
        // A weapon with a crosshair in the player's hands.
        m_first = BG_GetNumWeapons();
        m_variant.szInternalName = "screen2d_rifle_mp";
        m_variant.weapDef = &m_def;
        ASSERT_EQ(m_first, BG_RegisterWeaponVariantDef(&m_variant));
        m_reticle.info.name = "screen2d_reticle";
        m_def.reticleCenter = &m_reticle;
        m_def.reticleCenterSize = 16;
        Cg().predictedPlayerState.weapon = BG_MakeWeapon(m_first);
        Cg().predictedPlayerState.viewlocked_entNum = 1023;
        // The scripts' overlays, one for each full-screen pass.
        m_overlay0.info.name = "screen2d_overlay0";
        m_overlay1.info.name = "screen2d_overlay1";
        Cg().scriptFilters.overlays[0] = {&m_overlay0, 1, 0, {}};
        Cg().scriptFilters.overlays[1] = {&m_overlay1, 1, 1, {}};
        // A vote running and a server text element.
        CgameStatic *cgs = CG_GetLocalClientStatics(0);
        cgs->vote.time = 1000000;
        I_strlcpy(cgs->vote.text, kVoteText, sizeof(cgs->vote.text));
        SetLocalized(1, kElemText);
        Snap().ps.hud.current[0] = Elem(HE_TYPE_TEXT);
        Snap().ps.hud.current[0].text = 1;
        // The player and another one on the same team in the snapshot, for the compass.
        CG_CompassClearIcons();
        for (int client : {0, kOtherPlayer}) {
            Cg().clientinfo[client].infoValid = 1;
            Cg().clientinfo[client].team = 1;
        }
        Snap().numEntities = 1;
        Snap().ps.stats[PS_STAT_HEALTH] = 10;
        Snap().ps.stats[PS_STAT_MAX_HEALTH] = 100;
        Snap().entities[0].number = kOtherPlayer;
        centity_t *other = CG_GetEntity(0, kOtherPlayer);
        other->nextState.number = kOtherPlayer;
        other->nextState.eType = ET_PLAYER;
        Vec3Set(other->pose.origin, 200.0f, 0.0f, 0.0f);
        Cg().time = 5000;
    }
    void TearDown() override
    {
        *CG_GetEntity(0, kOtherPlayer) = centity_t{};
        CG_CompassClearIcons();
        bg_weaponVariantDefs[m_first] = nullptr;
        bg_lastParsedWeaponIndex = m_first - 1;
        CgMpTest_ClearLagSamples();
        CL_GetLocalClientState(0)->keyCatchers = m_savedCatchers;
        CL_SetLocalClientConnectionState(0, m_savedConnection);
        cgMedia.whiteMaterial = m_savedWhite;
        g_uiFonts = m_savedFonts;
        HudTest::TearDown();
    }
    // One pass, from the state each stage changes set back first.
    PassEffects Pass()
    {
        Draws().Clear();
        player_state_t &ps = Cg().predictedPlayerState;
        ps.weapFlags |= CG_WEAPFLAG_CROSSHAIR_FRIEND | CG_WEAPFLAG_CROSSHAIR_ENEMY | kNightVisionFlag;
        Cg().menuNotifyTime[kHealthNotify] = 0;
        Cg().menuNotifyTime[kObjectiveInfoNotify] = 0;
        const int compassBefore = CG_CompassGetActor(0, kOtherPlayer)->lastUpdate;
        ++Cg().time;
        EnginePrintCapture prints;
        CG_DrawScreen2D(0);
        const HudDrawOrder drawn(Draws().Draws());
        PassEffects effects;
        effects.overlay0 = drawn.OfMaterial(&m_overlay0);
        effects.reticle = drawn.OfMaterial(&m_reticle);
        effects.hudElem = drawn.OfText(kElemText);
        effects.overlay1 = drawn.OfMaterial(&m_overlay1);
        effects.vote = drawn.OfText(kVoteText);
        effects.lagometer = drawn.OfPing(cgMedia.whiteMaterial);
        effects.debugText = drawn.OfText("^7---Anims---");
        effects.nightVision = prints.Saw(kNightVisionWarning);
        effects.scanned = !(ps.weapFlags & (CG_WEAPFLAG_CROSSHAIR_FRIEND | CG_WEAPFLAG_CROSSHAIR_ENEMY));
        const int compassAfter = CG_CompassGetActor(0, kOtherPlayer)->lastUpdate;
        effects.compass = compassAfter == Cg().time && compassAfter != compassBefore;
        effects.hudWindows = Cg().menuNotifyTime[kHealthNotify] == Cg().time;
        effects.intermission = Cg().menuNotifyTime[kObjectiveInfoNotify] == Cg().time;
        ps.weapFlags &= ~kNightVisionFlag;
        return effects;
    }

    FixedFont m_font;
    UiFonts m_savedFonts = {};
    Material *m_savedWhite = nullptr;
    connstate_t m_savedConnection = CA_DISCONNECTED;
    uint32_t m_savedCatchers = 0;
    int m_first = 0;
    WeaponVariantDef m_variant{};
    WeaponDef m_def{};
    Material m_reticle{};
    Material m_overlay0{};
    Material m_overlay1{};
};

TEST_F(Screen2DTest, Draw2DOffQueuesNothingNotEvenTheLagometer)
{
    Snap().ps.pm_type = 0;
    const PassEffects on = Pass();
    EXPECT_GE(on.lagometer, 0);
    EXPECT_GE(on.reticle, 0);
    EXPECT_TRUE(on.scanned);
    SetBoolDvar("cg_draw2D", false);
    const PassEffects off = Pass();
    EXPECT_TRUE(Draws().Draws().empty());
    EXPECT_FALSE(off.scanned || off.compass || off.hudWindows || off.intermission || off.nightVision)
        << "no stage ran";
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
    const PassEffects effects = Pass();
    // The first full-screen pass, then the text in place of the rest.
    ASSERT_EQ(2u, Draws().Draws().size());
    EXPECT_EQ(0, effects.overlay0);
    EXPECT_EQ(1, effects.debugText);
    const RecordedDraw &text = Draws().Draws()[1];
    EXPECT_EQ(CL_DRAW_TEXT, text.kind);
    EXPECT_NE(std::string::npos, text.text.find("^7ADS: ^5""0.50")) << text.text;
    EXPECT_NE(std::string::npos, text.text.find("^7---Anims---\n^3")) << text.text;
    EXPECT_FALSE(effects.scanned || effects.compass || effects.hudWindows || effects.nightVision);
}

// A dual-wield weapon lists both hands' states; the weapon's registered rocket model is named.
TEST_F(Screen2DTest, TheViewModelTextNamesBothHandsOfADualWieldWeapon)
{
    player_state_t &ps = Cg().predictedPlayerState;
    ps.weaponstate = 0;
    ps.weaponstateLeft = 11;
    XModel rocket{};
    rocket.name = "screen2d_rocket";
    weaponInfo_t *info = CG_GetWeaponInfo(0, m_first);
    ASSERT_NE(nullptr, info);
    XModel *savedRocket = info->rocketModel;
    info->rocketModel = &rocket;
    char text[2048];
    CG_GetViewModelDebugText(0, text, sizeof(text));
    EXPECT_EQ(0, std::string(text).find("^6WEAPON_READY\n^7Weapon: ")) << text;
    EXPECT_NE(std::string::npos, std::string(text).find("^7Rocket: ^5screen2d_rocket\n")) << text;
    EXPECT_NE(std::string::npos, std::string(text).find("^7Hands: ^5none\n")) << text;
    m_def.dualWield = 1;
    CG_GetViewModelDebugText(0, text, sizeof(text));
    EXPECT_EQ(0, std::string(text).find("^7Left Hand:  ^6WEAPON_RELOADING\n^7Right Hand: ^6WEAPON_READY\n")) << text;
    m_def.dualWield = 0;
    info->rocketModel = savedRocket;
    ps.weaponstateLeft = 0;
}

TEST_F(Screen2DTest, PlayersSpectatorsAndTheIntermissionGetTheirStages)
{
    struct Case {
        int pmType;
        bool player;     // night vision, crosshair and HUD windows
        bool scanned;    // the crosshair scan
        bool hudElem;    // the HUD elements
        bool rest;       // the compass, the second overlay pass, the vote and the lagometer
        bool intermission;
    };
    const Case cases[] = {
        {0, true, true, true, true, false},
        {5, false, true, true, true, false},
        {6, false, false, false, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "pm_type " << c.pmType);
        Snap().ps.pm_type = c.pmType;
        const PassEffects e = Pass();
        EXPECT_EQ(e.overlay0, 0) << "the first full-screen pass comes first";
        EXPECT_EQ(c.player, e.nightVision);
        EXPECT_EQ(c.player, e.reticle >= 0);
        EXPECT_EQ(c.player, e.hudWindows);
        EXPECT_EQ(c.scanned, e.scanned);
        EXPECT_EQ(c.hudElem, e.hudElem >= 0);
        EXPECT_EQ(c.rest, e.compass);
        EXPECT_EQ(c.rest, e.overlay1 >= 0);
        EXPECT_EQ(c.rest, e.vote >= 0);
        EXPECT_EQ(c.rest, e.lagometer >= 0);
        EXPECT_EQ(c.intermission, e.intermission);
        if (c.rest) {
            // The player view, then the second full-screen pass, the vote and the graphs.
            EXPECT_LT(e.hudElem, e.overlay1);
            EXPECT_LT(e.overlay1, e.vote);
            EXPECT_LT(e.vote, e.lagometer);
        }
        if (c.player) {
            EXPECT_LT(e.reticle, e.hudElem);
        }
    }
}

TEST_F(Screen2DTest, TheVoiceMenuClosesOnItsOwn2500MsAfterOpening)
{
    Snap().ps.pm_type = 0;
    CG_SetVoiceMenuOpenTime(0, 1000);
    Cg().time = 3499;
    Pass();
    EXPECT_EQ(1000, CG_GetVoiceMenuOpenTime(0));
    Pass();
    EXPECT_EQ(0, CG_GetVoiceMenuOpenTime(0)) << "closed at 3501";
    Pass();
    EXPECT_EQ(0, CG_GetVoiceMenuOpenTime(0));
}

// The pass keeps whether it drew a crosshair and ends the burning and electrified states once
// their times are up, while the full HUD shows.
TEST_F(Screen2DTest, ThePassKeepsTheCrosshairResultAndEndsTimedScreenStates)
{
    Snap().ps.pm_type = 0;
    Pass();
    EXPECT_EQ(1, Cg().hudState.crosshairDrawn);
    Cg().time = 10000;
    CG_StartBurning(0, 100);
    CG_StartElectrified(0, 300);
    Cg().time = 10099;
    Pass(); // 10100: both still run
    EXPECT_NE(0, CG_GetBurningState(0)->endTime);
    Cg().time = 10100;
    Pass(); // 10101: the burning is over
    EXPECT_EQ(0, CG_GetBurningState(0)->endTime);
    EXPECT_NE(0, CG_GetElectrifiedState(0)->endTime);
    // A helicopter's seat hides the full HUD: nothing ends there.
    Snap().ps.eFlags |= 1 << 14;
    Snap().ps.vehicleType = 6;
    Cg().time = 10400;
    Pass();
    EXPECT_NE(0, CG_GetElectrifiedState(0)->endTime);
    Snap().ps.eFlags &= ~(1 << 14);
    Snap().ps.vehicleType = 0;
    Pass();
    EXPECT_EQ(0, CG_GetElectrifiedState(0)->endTime);
}

// The pass copies the profile's colour-blind assist, and the team colours of players and the
// highlights follow it from then on.
TEST_F(Screen2DTest, TheProfilesColourBlindAssistTurnsTeamColoursToTheirAltPair)
{
    GamerProfileDdlTest_Install();
    GamerProfile_MapStart();
    ASSERT_TRUE(GamerProfile_IsProfileInitialized(0));
    Dvar_RegisterColor("g_TeamColor_MyTeam", 0.4f, 0.7f, 0.4f, 1.0f, 0, "");
    Dvar_RegisterColor("g_TeamColor_EnemyTeam", 1.0f, 0.315f, 0.35f, 1.0f, 0, "");
    Dvar_RegisterColor("g_TeamColor_MyTeamAlt", 0.313726f, 0.929412f, 0.976471f, 1.0f, 0, "");
    Dvar_RegisterColor("g_TeamColor_EnemyTeamAlt", 1.0f, 0.5f, 0.0f, 1.0f, 0, "");
    Cg().clientNum = 0;
    Cg().clientinfo[kOtherPlayer].team = 2;
    Snap().ps.pm_type = 0;
    const int setting = GamerProfile_FindSetting("colorblind_assist");
    ASSERT_GE(setting, 0);
    struct Case {
        int assist;
        float mineBlue;
        float enemyGreen;
    };
    const Case cases[] = {{1, 0.976471f, 0.5f}, {0, 0.4f, 0.315f}};
    for (const Case &c : cases) {
        GamerProfile_SetInt(setting, 0, c.assist);
        Pass();
        float mine[4] = {0, 0, 0, 1};
        float enemy[4] = {0, 0, 0, 1};
        CG_GetClientTeamColor(0, mine, 0);
        CG_GetClientTeamColor(kOtherPlayer, enemy, 0);
        EXPECT_NEAR(c.mineBlue, mine[2], 0.005f) << c.assist;
        EXPECT_NEAR(c.enemyGreen, enemy[1], 0.005f) << c.assist;
        EXPECT_EQ(c.assist != 0, CG_IsColorblindAssistOn(0));
    }
    Cg().clientinfo[kOtherPlayer].team = 1;
    GamerProfile_Shutdown();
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
    struct Case {
        int count;
        int start;
        int end; // -1: the server never ends them
        bool thirdPerson;
        int sprites;
    };
    const Case cases[] = {
        {60, 0, -1, false, 50},
        {7, 0, -1, false, 7},
        {0, 0, -1, false, 0},
        {60, 0, -1, true, 0},
        {60, 10000, -1, false, 0}, // not faded in yet
        {60, 0, 7500, false, 0},   // faded out 2500 ms after its end
    };
    // As the server's script sends them: "p <count>" when they start, "p 0" when they end.
    auto serverCommand = [](const char *text) {
        Cmd_PushArgs(text);
        CG_ServerCommand(0);
        Cmd_PopArgs();
    };
    for (const Case &c : cases) {
        Cg().hitCount = {};
        Cg().time = c.start;
        serverCommand(va("p %i", c.count));
        if (c.end >= 0) {
            Cg().time = c.end;
            serverCommand("p 0");
        }
        Cg().time = 10000;
        Cg().renderingThirdPerson = c.thirdPerson;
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
    Cg().hitCount = {};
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

// START with BACK opens the developer menu and puts the scoreboard away, under the guards of a
// scoreboard release: before the first snapshot it stays up.
TEST_F(ConsoleCommandsTest, StartWithBackPutsTheScoreboardAwayUnlessGuarded)
{
    const int savedMenu = UI_GetActiveMenu(0);
    const uint32_t savedCatchers = CL_GetLocalClientState(0)->keyCatchers;
    CL_GetLocalClientState(0)->keyCatchers = 0;
    const auto chord = [](unsigned int time) {
        CL_GamepadButtonEvent(0, 0, 14, 1, time, 0);
        CL_GamepadButtonEvent(0, 0, 15, 1, time + 1, 0);
        CL_GamepadButtonEvent(0, 0, 15, 0, time + 2, 0);
        CL_GamepadButtonEvent(0, 0, 14, 0, time + 3, 0);
    };
    Run("cg_toggleScores");
    ASSERT_EQ(SCOREBOARD_MENU, UI_GetActiveMenu(0));
    snapshot_t *snap = Cg().nextSnap;
    Cg().nextSnap = nullptr;
    chord(10);
    Cg().nextSnap = snap;
    EXPECT_TRUE(CG_IsScoreboardShown(0)) << "no snapshot yet: the scoreboard stays";
    EXPECT_EQ(SCOREBOARD_MENU, UI_GetActiveMenu(0));
    chord(20);
    EXPECT_FALSE(CG_IsScoreboardShown(0));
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
