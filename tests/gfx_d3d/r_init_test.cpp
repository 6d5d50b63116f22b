/*
 * Checks what renderer startup accepts, registers and resets. Most tests change a global setting
 * or structure, call one startup function and read the globals back. Those that expect the process
 * to end, or that need a dvar store of their own, run in a child process and report through its
 * exit code.
 */
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_gfxworld.h"
#include "gfx_d3d/r_warn.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_rendercmds.h"
#include "gfx_d3d/r_test_support.h"
#include "support/processors_test_support.h"
#include "win32/win_threads.h"

namespace {

class RendererStartup : public RendererTest {};

struct ConfigCase {
    int maxClientViews;
    int critSectCount;
    const char *report; // nullptr: accepted
};

TEST_F(RendererStartup, ConfigurationIsCheckedAndCopied)
{
    // The view counts 0 and 5 lie just outside the accepted range and 1 and 4 are its ends. The
    // critical section count must match exactly.
    const ConfigCase cases[] = {
        {0, 78, "config->maxClientViews not in [1, GFX_MAX_CLIENT_VIEWS]\n\t0 not in [1, 4]"},
        {5, 78, "config->maxClientViews not in [1, GFX_MAX_CLIENT_VIEWS]\n\t5 not in [1, 4]"},
        {1, 77, "77 != 78"},
        {1, 78, nullptr},
        {4, 78, nullptr},
    };
    for (const ConfigCase &c : cases) {
        EngineAssertCapture asserts;
        // Only two fields differ from the dedicated configuration, so the entity numbers checked
        // below come from it and show that the rest was copied.
        GfxConfiguration config = GFX_DEDICATED_CONFIG;
        config.maxClientViews = c.maxClientViews;
        config.critSectCount = c.critSectCount;
        R_SetConfig(&config);
        if (c.report) {
            EXPECT_TRUE(asserts.Saw(c.report)) << c.maxClientViews << " " << c.critSectCount;
        } else {
            EXPECT_EQ(asserts.Count(), 0);
            EXPECT_EQ(gfxCfg.maxClientViews, c.maxClientViews);
            EXPECT_EQ(gfxCfg.entCount, 1792);
            EXPECT_EQ(gfxCfg.entnumWorld, 1022);
        }
    }
}

TEST_F(RendererStartup, InitRenderCommandsKeepsTheFrameAndRewindsItsList)
{
    R_Init(&GFX_DEDICATED_CONFIG);
    ASSERT_NE(frontEndDataOut, nullptr);
    EXPECT_EQ(s_frontEndCmds.byteSize, 0x60000);
    // The warning size is three quarters of the list: 0x60000 x 3 / 4 = 0x48000.
    EXPECT_EQ(s_frontEndCmds.warnSize, 0x48000);
    GfxBackEndData *const frame = frontEndDataOut;
    const int frameCount = rg.frontEndFrameCount;
    // The counters are made non-zero so that the rewind can be seen.
    s_frontEndCmds.usedTotal = 100;
    s_frontEndCmds.usedCritical = 40;
    R_InitRenderCommands();
    EXPECT_EQ(frontEndDataOut, frame);
    EXPECT_EQ(rg.frontEndFrameCount, frameCount);
    EXPECT_EQ(s_frontEndCmds.usedTotal, 0);
    EXPECT_EQ(s_frontEndCmds.usedCritical, 0);
    EXPECT_EQ(s_frontEndCmds.lastCmd, nullptr);
}

TEST_F(RendererStartup, FontPathAndNearPlanes)
{
    EXPECT_STREQ(R_GetFontPath("consoleFont"), "fonts/720/consoleFont");
    // Each pair is the value set and the value read back: 10000 is held to 4, while 1 and 2.5 pass
    // unchanged.
    const float znear[][2] = {{10000.0f, 4.0f}, {1.0f, 1.0f}, {2.5f, 2.5f}};
    for (const auto &c : znear) {
        Dvar_SetFloat(r_znear, c[0]);
        EXPECT_EQ(R_GetZNear(), c[1]);
    }
    // The dvars outlive this test, so both are put back to their reset values.
    Dvar_Reset(r_znear, DVAR_SOURCE_INTERNAL);
    Dvar_SetFloat(r_znear_depthhack, 0.001f);
    EXPECT_EQ(R_GetZNearDepthHack(), 0.1f);
    Dvar_Reset(r_znear_depthhack, DVAR_SOURCE_INTERNAL);
}

TEST_F(RendererStartup, RegistrationSettlesItsOwnValues)
{
    EXPECT_FALSE(Dvar_GetBool(r_seethru_decal_enable));
    EXPECT_EQ(Dvar_GetFloat(r_poisonFX_dvisionX), 20.0f);
    EXPECT_EQ(Dvar_GetFloat(r_warningRepeatDelay), 5.0f);
    EXPECT_EQ(Dvar_GetFlags(r_loadForRenderer) & 0x20, 0x20u);
    EXPECT_STREQ(Dvar_EnumToString(r_forceLod), "none");
}

TEST_F(RendererStartup, UnloadingTheWorldInUseIsFatal)
{
    // The child reaches _Exit(0) only if the unload returns, and that code fails the test. Setting
    // rgp.world there leaves the parent's world alone.
    EXPECT_EXIT(
        {
            static GfxWorld world;
            rgp.world = &world;
            R_UnloadWorld();
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(1), "Cannot unload bsp while it is in use");
}

// A fresh dvar store on a machine of four processors: two workers, two switches.
TEST(RendererDvars, FourProcessorsGiveTwoWorkerThreadSwitches)
{
    // Replacing the dvar store would disturb other tests, so it happens in a child. The processor
    // count is set before registration, which derives the worker count from it. Four processors
    // must give switches 0 and 1 but no switch 2.
    EXPECT_EXIT(
        {
            EngineEnv_InitCore();
            Dvar_Shutdown();
            Dvar_Init();
            ProcessorsTest_Use(4);
            R_RegisterDvars();
            const bool ok = Dvar_GetInt(r_smp_worker_threads) == 2 && Dvar_FindByName("r_smp_worker_thread0") &&
                            Dvar_GetBool(Dvar_FindByName("r_smp_worker_thread1")) &&
                            !Dvar_FindByName("r_smp_worker_thread2");
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
