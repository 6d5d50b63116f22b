// The gamer profile: its defaults at map start, the console commands, writes with immediate
// effects (and the ones that must not happen), lookups by any case and before set-up, and the
// save that a server never logged in skips.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "client/cl_scrplace.h"
#include "client/client.h"
#include "ddl/livestats_storage.h"
#include "game/g_dvars.h"
#include "game/g_gamerprofile.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_utils.h"
#include "qcommon/cmd.h"
#include "qcommon/com_localclients.h"
#include "qcommon/dvar.h"
#include "support/engine_test_env.h"
#include "support/gamerprofile_ddl.h"

namespace {

std::vector<std::string> s_execs;
// A line the watched "exec" of the developer configuration runs, as the file would.
const char *s_devConfigLine;

void CaptureExec_f()
{
    s_execs.push_back(Cmd_Argv(1));
    if (s_devConfigLine && s_execs.back() == "autoexec_dev_mp.cfg")
        Cmd_ExecuteLineNoItem(0, 0, s_devConfigLine);
}

class GamerProfileTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        EngineEnv_InitCore();
        // The profile's gamma goes to the renderer's brightness setting.
        if (!r_brightness)
            R_RegisterDvars();
        // The profile's dumps go to the "userprofile" channel; tests that read them capture their own.
        m_quiet = std::make_unique<EnginePrintCapture>();
        GamerProfileDdlTest_Install();
        GamerProfile_RegisterCommands();
        // "exec" is watched, not run: the configurations it names are not files here.
        m_exec = Cmd_FindCommand("exec");
        if (m_exec)
            Cmd_RemoveCommand("exec");
        Cmd_AddCommand("exec", CaptureExec_f, &m_captureExec);
        s_execs.clear();
    }

    void TearDown() override
    {
        Cmd_RemoveCommand("exec");
        if (m_exec)
            Cmd_AddCommand("exec", m_exec->function, m_exec);
        for (const char *name : {"setprofile", "updategamerprofile", "setprofilelocclass", "resetprofile", "getprofile"})
            Cmd_RemoveCommand(name);
        GamerProfile_Shutdown();
        // The renderer applies a brightness only when it differs from the last one it was given.
        R_SetBrightness(1.0f);
        Dvar_Reset(r_brightness, DVAR_SOURCE_INTERNAL);
        s_execs.clear();
        m_quiet.reset();
        EngineTest::TearDown();
    }

    static void Run(const char *line) { Cmd_ExecuteLineNoItem(0, 0, line); }

    static const char *ClassName(int index)
    {
        cacRoot root;
        GamerProfile_GetCACRoot(&root, 0);
        ddlState_t names, element;
        if (!root.buffer || !DDL_MoveToName(&root.rootState, "customClassName", &names)
            || !DDL_MoveToName(&names, std::to_string(index).c_str(), &element))
            return "";
        return DDL_GetString(&element, root.buffer);
    }

    std::unique_ptr<EnginePrintCapture> m_quiet;
    cmd_function_t *m_exec = nullptr;
    cmd_function_t m_captureExec = {};
};

TEST_F(GamerProfileTest, MapStartWritesTheDefaults)
{
    GamerProfile_MapStart();
    ASSERT_TRUE(GamerProfile_IsProfileInitialized(0));
    EXPECT_FALSE(GamerProfile_IsProfileLoggedIn(0));
    struct IntCase {
        const char *name;
        int value;
    };
    for (const IntCase &c : {IntCase{"gpad_rumble", 1}, IntCase{"cg_blood", 1}, IntCase{"session_rejoin", 0},
                             IntCase{"shoutcaster_minimap", 1}, IntCase{"com_first_time", 1},
                             IntCase{"party_maxplayers", 18}, IntCase{"zuvanRegistratonSigninCounter", 0}})
        EXPECT_EQ(c.value, GamerProfile_GetIntByName(c.name, 0)) << c.name;
    EXPECT_FLOAT_EQ(0.9f, GamerProfile_GetFloat(PROFILE_R_GAMMA, 0));
    EXPECT_FLOAT_EQ(5.0f, GamerProfile_GetFloatByName("mouseSensitivity", 0));
    EXPECT_FLOAT_EQ(0.25f, GamerProfile_GetFloatByName("snd_shoutcast_game", 0));
    EXPECT_STREQ("0", GamerProfile_GetStringByName("ui_menuCamoUnlocks", 0));
    EXPECT_STREQ("PLATFORM_NOMOTD", GamerProfile_GetStringByName("motd", 0));
    EXPECT_TRUE(GamerProfile_GetGlobalBool(PROFILE_CG_BLOOD));
    EXPECT_FALSE(GamerProfile_GetGlobalBool(PROFILE_START_IN_3D));
    // The log-in runs the developer configuration and the loadout reset of a fresh profile.
    EXPECT_NE(s_execs.end(), std::find(s_execs.begin(), s_execs.end(), "autoexec_dev_mp.cfg"));
    EXPECT_NE(s_execs.end(), std::find(s_execs.begin(), s_execs.end(), "mp/reset_classes_offline.cfg"));

    cacRoot root;
    GamerProfile_GetCACRoot(&root, 0);
    EXPECT_EQ(GamerProfile_GetExeBuffer(0), root.buffer);
    ASSERT_NE(nullptr, root.rootState.member);
    EXPECT_STREQ("cacLoadouts", root.rootState.member->name);
}

TEST_F(GamerProfileTest, LogInDevConfigValuesBecomeTheDefaults)
{
    const dvar_t *dvar = Dvar_RegisterInt("gptest_devconfig", 1, 0, 10, DVAR_NOFLAG, "test");
    s_devConfigLine = "gptest_devconfig 4";
    GamerProfile_MapStart();
    s_devConfigLine = nullptr;
    EXPECT_EQ(4, Dvar_GetInt(dvar));
    EXPECT_EQ(4, Dvar_GetResetInt(dvar));
    // Marking ends with the file: a later set keeps the default.
    Run("gptest_devconfig 6");
    EXPECT_EQ(6, Dvar_GetInt(dvar));
    EXPECT_EQ(4, Dvar_GetResetInt(dvar));
}

// The log-in applies the effect settings unless the game connects paths (2 and up); "1" only
// asks for the path checks and still applies them. The defaults written again are equal to the
// profile's, so only the log-in's own step can set the brightness back.
TEST_F(GamerProfileTest, LogInAppliesTheEffectsExceptWhileConnectingPaths)
{
    G_RegisterPathDvars();
    const int saved = Dvar_GetInt(g_connectpaths);
    GamerProfile_MapStart();
    struct Case {
        int connectPaths;
        bool applied;
    };
    for (const Case &c : {Case{0, true}, Case{1, true}, Case{2, false}, Case{3, false}}) {
        Dvar_SetInt(g_connectpaths, c.connectPaths);
        R_SetBrightness(0.5f);
        GamerProfile_LogIn(0);
        EXPECT_FLOAT_EQ(c.applied ? 0.9f : 0.5f, Dvar_GetFloat(r_brightness)) << c.connectPaths;
    }
    Dvar_SetInt(g_connectpaths, saved);
}

TEST_F(GamerProfileTest, SetProfileGammaTakesEffectOnlyWhenTheValueChanges)
{
    GamerProfile_MapStart();
    // The profile's gamma is the renderer's brightness, which the back end's gamma ramp reads.
    Run("setprofile r_gamma 1.2");
    EXPECT_FLOAT_EQ(1.2f, Dvar_GetFloat(r_brightness));
    EXPECT_TRUE(R_IsGammaRampDirty());
    R_SetBrightness(0.5f);
    Run("setprofile r_gamma 1.2");
    EXPECT_FLOAT_EQ(0.5f, Dvar_GetFloat(r_brightness));
    // Names are found in any case.
    EXPECT_EQ(PROFILE_R_GAMMA, GamerProfile_FindSetting("R_GAMMA"));
    Run("setprofile R_GAMMA 1.4");
    EXPECT_FLOAT_EQ(1.4f, Dvar_GetFloat(r_brightness));
}

// The safe-area settings take effect at once for a client game that runs: its viewport's user
// area is placed again; without a client game nothing is placed.
TEST_F(GamerProfileTest, TheSafeAreaSettingsPlaceARunningClientGamesViewportAgain)
{
    // Controller 0 plays as local client 0.
    Com_LocalClients_Init();
    Com_LocalClient_SetControllerIndex(0, 0);
    Com_LocalClients_SetPrimary(0, true);
    GamerProfile_MapStart();
    const ClientVidConfig savedVid = cls.vidConfig;
    cls.vidConfig.displayWidth = 1280;
    cls.vidConfig.displayHeight = 720;
    cls.vidConfig.displayAspect = 16.0f / 9.0f;
    const ScreenPlacement *view = ScrPlace_GetView(0);
    Run("setprofile safeAreaTweakable_horizontal 0.5");
    EXPECT_NE(320.0f, view->userRealMin[0]) << "no client game: nothing placed";
    CL_LocalClient_SetFlags(0, LCF_ACTIVE | LCF_CGAME_INITIALIZED);
    Run("setprofile safeAreaTweakable_horizontal 0.5");
    Run("setprofile safeAreaTweakable_horizontal 0.75");
    const float threeQuarters = view->userRealMin[0];
    Run("setprofile safeAreaTweakable_horizontal 0.5");
    EXPECT_LT(threeQuarters, view->userRealMin[0]) << "a narrower area starts further in";
    CL_LocalClient_ClearFlags(0, LCF_ACTIVE | LCF_CGAME_INITIALIZED);
    cls.vidConfig = savedVid;
    ScrPlace_Reset();
}

TEST_F(GamerProfileTest, GetProfilePrintsTheValueAndItsDomain)
{
    GamerProfile_MapStart();
    EnginePrintCapture capture;
    Run("getprofile cg_blood");
    Run("getprofile R_GAMMA");
    Run("getprofile ui_menuCamoUnlocks");
    Run("getprofile no_such_setting");
    EXPECT_TRUE(capture.Saw("DDL: Domain is integer. Value is 1.\n"));
    EXPECT_TRUE(capture.Saw("DDL: Domain is float. Value is 0.900000.\n"));
    EXPECT_TRUE(capture.Saw("DDL: Domain is string. Value is 0.\n"));
    EXPECT_TRUE(capture.Saw("DDL: Could not read value.\n"));
}

TEST_F(GamerProfileTest, UpdateGamerProfileWritesNothingWithoutALogIn)
{
    GamerProfile_MapStart();
    Run("setprofile cg_blood 0");
    EnginePrintCapture capture;
    Run("updategamerprofile");
    EXPECT_TRUE(capture.Saw("GamerProfile_SaveChanges(0):"));
    EXPECT_TRUE(capture.Saw(" \"r_gamma\" = \"0.900000\".\n"));
    EXPECT_FALSE(capture.Saw("Saving profile"));
    EXPECT_FALSE(capture.Saw("Writing to profile"));
}

TEST_F(GamerProfileTest, GamepadConfigsOutsideTheirTablesRunNoExec)
{
    GamerProfile_MapStart();
    s_execs.clear();
    Run("setprofile gpad_buttonsConfig 2");
    Run("setprofile gpad_sticksConfig 3");
    EXPECT_EQ((std::vector<std::string>{"buttons_lefty", "thumbstick_legacysouthpaw"}), s_execs);
    s_execs.clear();
    Run("setprofile gpad_buttonsConfig 9");
    Run("setprofile gpad_sticksConfig 4");
    Run("setprofile gpad_buttonsConfig -1");
    EXPECT_TRUE(s_execs.empty());
}

TEST_F(GamerProfileTest, GlobalBoolsFollowTheirSettings)
{
    GamerProfile_MapStart();
    Run("setprofile cg_mature 0");
    Run("setprofile start_in_3d 1");
    EXPECT_FALSE(GamerProfile_GetGlobalBool(PROFILE_CG_MATURE));
    EXPECT_TRUE(GamerProfile_GetGlobalBool(PROFILE_START_IN_3D));
    EngineAssertCapture asserts;
    EXPECT_FALSE(GamerProfile_GetGlobalBool(PROFILE_TEAM_INDICATOR));
    EXPECT_TRUE(asserts.Saw("team_indicator is not a global profile bool"));
}

TEST_F(GamerProfileTest, LookupsBeforeSetUpFailLikeMissingSettings)
{
    EnginePrintCapture capture;
    const float brightness = Dvar_GetFloat(r_brightness);
    EXPECT_EQ(0, GamerProfile_GetInt(PROFILE_CG_BLOOD, 0));
    EXPECT_STREQ("", GamerProfile_GetStringByName("motd", 0));
    GamerProfile_SetFloat(PROFILE_R_GAMMA, 0, 2.0f);
    Run("setprofile r_gamma 2.0");
    EXPECT_TRUE(capture.Saw("Gamerprofile Setting cg_blood not found in common buffer\n"));
    EXPECT_TRUE(capture.Saw("profile DDL lookup failed for motd\n"));
    EXPECT_FLOAT_EQ(brightness, Dvar_GetFloat(r_brightness));
    cacRoot root;
    GamerProfile_GetCACRoot(&root, 0);
    EXPECT_EQ(nullptr, root.buffer);
}

TEST_F(GamerProfileTest, ResetProfileRestoresDefaultsAndFirstTimeFlags)
{
    GamerProfile_MapStart();
    Run("setprofile mouseSensitivity 2.5");
    Run("setprofile com_first_time 0");
    Run("setprofilelocclass 3 Sniper");
    EXPECT_STREQ("Sniper", ClassName(3));
    Run("resetprofile");
    EXPECT_FLOAT_EQ(5.0f, GamerProfile_GetFloatByName("mouseSensitivity", 0));
    EXPECT_EQ(1, GamerProfile_GetIntByName("com_first_time", 0));
    EXPECT_EQ(1, GamerProfile_GetIntByName("com_first_time_privategame_host_zm", 0));
}

TEST_F(GamerProfileTest, TheCipherKeyAndIvAreSettings)
{
    EXPECT_STREQ("Tq4hWn7zRk2pXv9bLm3cJf6s", Dvar_GetString(Dvar_FindVar("gamerprofile_cipherKey")));
    EXPECT_STREQ("8Gkv3Rt0Qh5Ln2Zw7Mb4Xc1D", Dvar_GetString(Dvar_FindVar("gamerprofile_cipherIV")));
    // The key is a secret: shown only as a mask.
    EnginePrintCapture prints;
    Run("gamerprofile_cipherKey");
    Run("dvardump");
    EXPECT_EQ(std::string::npos, prints.Text().find("Tq4hWn7zRk2pXv9bLm3cJf6s"));
    EXPECT_NE(std::string::npos, prints.Text().find("\"gamerprofile_cipherKey\" is: \"********"));
}

} // namespace
