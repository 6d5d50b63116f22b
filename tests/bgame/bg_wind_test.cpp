/*
 * Drives the global wind state through CG_UpdateWind at hand-picked millisecond times, then reads
 * back the slots, grass gusts and debug lines it leaves behind. Settings go in as dvars looked up
 * by name, so a test sets its dvars first and updates afterwards. Both the dvars and bg_wind
 * outlive a single test, which is why the fixture resets them around each one. Tests that depend
 * on a view position call StartClient before their first update; the others run without a client.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "bgame/bg_wind.h"
#include "cgame/cg_main.h"
#include "client/client.h"
#include "qcommon/com_dvars.h"
#include "qcommon/dvar.h"
#include "support/bg_wind_reset.h"
#include "support/cl_debug_capture.h"
#include "support/client_harness.h"
#include "support/engine_test_env.h"
#include "universal/com_random.h"
#include "universal/com_vector.h"

namespace {

class WindTest : public testing::Test {
protected:
    void SetUp() override
    {
        EngineEnv_InitCore();
        // Registration has to come before any test body, since the tests and TearDown look the
        // wind dvars up by name.
        BG_RegisterWindDvars();
        BgTest_ResetWind();
        // A menu opened by an earlier test may have left the client paused, which holds the wind.
        if (cl_paused)
            Dvar_SetInt(cl_paused, 0);
    }
    void TearDown() override
    {
        // A test that changes another wind dvar must add its restore value here, or the setting
        // leaks into the tests that run after it.
        Dvar_SetBool(Dvar_FindVar("enable_global_wind"), false);
        Dvar_SetBool(Dvar_FindVar("enable_grass_wind"), false);
        Dvar_SetBool(Dvar_FindVar("wind_debug_display"), false);
        Dvar_SetFloat(Dvar_FindVar("wind_global_low_altitude"), 0.0f);
        Dvar_SetFloat(Dvar_FindVar("wind_global_hi_altitude"), 0.0f);
        Dvar_SetFloat(Dvar_FindVar("wind_global_low_strength_percent"), 1.0f);
        Dvar_SetVec3(Dvar_FindVar("wind_global_vector"), 1.0f, 0.0f, 0.0f);
        Dvar_SetFloat(Dvar_FindVar("wind_grass_gustinterval"), 250.0f);
        Dvar_SetFloat(Dvar_FindVar("wind_leaf_scale"), 176.0f);
        BgTest_ResetWind();
        if (m_records)
            CG_FreeLocalClientRecords();
    }
    // A client with its view at the origin given, looking along +x.
    CgameGlobals *StartClient(float x, float y, float z)
    {
        // The order matters: the client is allocated and made active first, and the records must
        // exist before their globals are fetched and given a view.
        m_client.AllocateLocalClients();
        m_client.ActivateLocalClient(0, CA_ACTIVE);
        CG_AllocLocalClientRecords();
        m_records = true;
        CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
        Vec3Set(cgameGlob->refdef.vieworg, x, y, z);
        Vec3Set(cgameGlob->refdef.viewaxis[0], 1.0f, 0.0f, 0.0f);
        return cgameGlob;
    }
    static bool SlotsEqual(const WindSlot *a, const WindSlot *b)
    {
        // A byte-wise comparison, stricter than float equality: 0.0 and -0.0 would count as
        // different.
        return !std::memcmp(a, b, sizeof(WindSlot) * WIND_SLOT_COUNT);
    }
    static void CopySlots(WindSlot *out)
    {
        for (int n = 0; n < WIND_SLOT_COUNT; ++n)
            out[n] = bg_wind.slots[n];
    }

    ClientHarness m_client;
    // Set by StartClient so that TearDown frees the records only when they were allocated.
    // GoogleTest builds a new fixture for each test, so it starts false every time.
    bool m_records = false;
};

} // namespace

TEST_F(WindTest, AServerThatNeverUpdatesHasNoWind)
{
    for (int n = 0; n < WIND_SLOT_COUNT; ++n) {
        // Filled with 9 so that a zero afterwards proves BG_GetWind wrote the vector.
        vec3_t wind = {9.0f, 9.0f, 9.0f};
        BG_GetWind(n, wind);
        EXPECT_EQ(wind[0], 0.0f);
        EXPECT_EQ(wind[1], 0.0f);
        EXPECT_EQ(wind[2], 0.0f);
    }
    // Without enable_global_wind the client update leaves the slots alone.
    CG_UpdateWind(1000);
    vec3_t wind;
    BG_GetWind(3, wind);
    EXPECT_EQ(wind[0], 0.0f);
}

TEST_F(WindTest, AChangedVectorReseedsTheSameWay)
{
    Dvar_SetBool(Dvar_FindVar("enable_global_wind"), true);
    Dvar_SetVec3(Dvar_FindVar("wind_global_vector"), 40.0f, -20.0f, 0.0f);
    CG_UpdateWind(5000);
    WindSlot first[WIND_SLOT_COUNT];
    CopySlots(first);
    vec3_t wind;
    BG_GetWind(0, wind);
    // The slot's wind varies around the configured vector: x must lie within 37.9 to 42.1, yet not
    // be exactly 40.
    EXPECT_NEAR(wind[0], 40.0f, 2.1f);
    EXPECT_NE(wind[0], 40.0f);

    // The generator moves on between updates; the same vector seeded again at the same time
    // gives the same slots.
    I_srand(12345);
    // Moving to another vector first makes the return to 40, -20, 0 a real change. Otherwise the
    // second copy could match merely because the slots were never touched.
    Dvar_SetVec3(Dvar_FindVar("wind_global_vector"), 1.0f, 0.0f, 0.0f);
    CG_UpdateWind(5000);
    Dvar_SetVec3(Dvar_FindVar("wind_global_vector"), 40.0f, -20.0f, 0.0f);
    CG_UpdateWind(5000);
    WindSlot second[WIND_SLOT_COUNT];
    CopySlots(second);
    EXPECT_TRUE(SlotsEqual(first, second));
}

TEST_F(WindTest, DegenerateSettingsStayFinite)
{
    Dvar_SetFloat(Dvar_FindVar("wind_grass_gustinterval"), 1.0f);
    Dvar_SetFloat(Dvar_FindVar("wind_leaf_scale"), 0.0f);
    Dvar_SetVec3(Dvar_FindVar("wind_global_vector"), 10.0f, 0.0f, 0.0f);
    BG_SeedWind(32767, 1000);
    const WindSlot &slot = bg_wind.slots[5];
    EXPECT_EQ(slot.gustLength, 0);
    EXPECT_EQ(slot.oscillationAmplitude[0], 0.0f);
    EXPECT_EQ(slot.oscillationFrequency[2], 0.0f);
    Dvar_SetBool(Dvar_FindVar("enable_global_wind"), true);
    // Updates with the zero gust length checked above, where dividing by it would give an infinity
    // or NaN.
    CG_UpdateWind(2000);
    EXPECT_TRUE(std::isfinite(bg_wind.slots[5].gustForce));
}

TEST_F(WindTest, GrassGustsAreBornUpwindOfTheViewAndDriftWithTheWind)
{
    StartClient(100.0f, 200.0f, 0.0f);
    Dvar_SetBool(Dvar_FindVar("enable_global_wind"), true);
    Dvar_SetBool(Dvar_FindVar("enable_grass_wind"), true);
    Dvar_SetVec3(Dvar_FindVar("wind_global_vector"), 10.0f, 0.0f, 0.0f);
    CG_UpdateWind(1000);
    for (int g = 0; g < WIND_GRASS_GUST_COUNT; ++g) {
        SCOPED_TRACE(g);
        // Life is in milliseconds, so life / 2000 is half of it in seconds. With velocity 10 and
        // life 6000 a gust starts at 100 - 10 * 3 = 70 and passes the view's x after three
        // seconds.
        const WindGrassGust &gust = bg_wind.grassGusts[g];
        EXPECT_EQ(gust.birthTime, 1000);
        EXPECT_GE(gust.life, 5000);
        EXPECT_LT(gust.life, 10000);
        EXPECT_GE(gust.strength, 0.1f);
        EXPECT_LT(gust.strength, 1.0f);
        // Jitter scales the wind speed, so 0.1 would give 11. The modulo reuses jitter entries
        // when there are more gusts than entries.
        EXPECT_FLOAT_EQ(gust.velocity[0], 10.0f + bg_wind.jitter[g % WIND_JITTER_COUNT] * 10.0f);
        EXPECT_EQ(gust.velocity[1], 0.0f);
        // Half its life upwind of the view, put aside across the wind by at most the distance.
        EXPECT_FLOAT_EQ(gust.position[0], 100.0f - gust.velocity[0] * static_cast<float>(gust.life) / 2000.0f);
        EXPECT_LE(std::fabs(gust.position[1] - 200.0f), 2000.0f);
    }
    // Taken by value, because the update moves the gust in place.
    const WindGrassGust before = bg_wind.grassGusts[3];
    // 500 ms later the gust has drifted half a second's worth. The shortest life is 5000 ms, so it
    // cannot have expired, and its birth time must still be 1000.
    CG_UpdateWind(1500);
    EXPECT_FLOAT_EQ(bg_wind.grassGusts[3].position[0], before.position[0] + before.velocity[0] * 0.5f);
    EXPECT_EQ(bg_wind.grassGusts[3].birthTime, 1000);

    // Without an active local client the gusts stay where they are.
    CL_LocalClient_ClearFlags(0, LCF_ACTIVE);
    const WindGrassGust held = bg_wind.grassGusts[3];
    // Another 500 ms passes, still within the gust's life, so neither drift nor rebirth may change
    // its position.
    CG_UpdateWind(2000);
    EXPECT_EQ(bg_wind.grassGusts[3].position[0], held.position[0]);
}

TEST_F(WindTest, TheDebugDisplayDrawsTheWindsEndsAtAPointKeptWhileItIsOn)
{
    CgameGlobals *cgameGlob = StartClient(0.0f, 0.0f, 50.0f);
    Dvar_SetBool(Dvar_FindVar("enable_global_wind"), true);
    Dvar_SetBool(Dvar_FindVar("wind_debug_display"), true);
    Dvar_SetVec3(Dvar_FindVar("wind_global_vector"), 10.0f, 0.0f, 0.0f);
    Dvar_SetFloat(Dvar_FindVar("wind_global_low_altitude"), 100.0f);
    Dvar_SetFloat(Dvar_FindVar("wind_global_hi_altitude"), 500.0f);
    Dvar_SetFloat(Dvar_FindVar("wind_global_low_strength_percent"), 0.5f);
    TestDebug_ClearLines();
    CG_UpdateWind(1000);
    // The vertical, the line between the ends, the low and the high wind; a star (3 lines) and a
    // circle (16) on the ground for each gust.
    ASSERT_EQ(TestDebug_LineCount(), 4 + WIND_GRASS_GUST_COUNT * 19);
    // Expected lines in drawing order. The view at x 0 looks along +x and the point lies 100 units
    // ahead. The low wind is 10 * 0.5 = 5, ending at x 105 at height 100; the high wind is the
    // full 10, ending at x 110 at height 500. The view's own height of 50 does not enter.
    const struct {
        vec3_t start, end;
        float red;
    } expected[4] = {{{100.0f, 0.0f, 10000.0f}, {100.0f, 0.0f, -10000.0f}, 0.75f},
                     {{105.0f, 0.0f, 100.0f}, {110.0f, 0.0f, 500.0f}, 0.75f},
                     {{100.0f, 0.0f, 100.0f}, {105.0f, 0.0f, 100.0f}, 1.0f},
                     {{100.0f, 0.0f, 500.0f}, {110.0f, 0.0f, 500.0f}, 1.0f}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const TestDebugLine &line = TestDebug_Lines()[i];
        for (int k = 0; k < 3; ++k) {
            EXPECT_FLOAT_EQ(line.start[k], expected[i].start[k]);
            EXPECT_FLOAT_EQ(line.end[k], expected[i].end[k]);
        }
        EXPECT_FLOAT_EQ(line.color[0], expected[i].red);
    }

    // The point stays while the display is on, and is taken again when it comes back on.
    Vec3Set(cgameGlob->refdef.vieworg, 1000.0f, 0.0f, 0.0f);
    TestDebug_ClearLines();
    CG_UpdateWind(1050);
    ASSERT_GT(TestDebug_LineCount(), 0);
    // A point taken afresh from the moved view would be at 1000 + 100 = 1100, so 100 shows the old
    // one was kept.
    EXPECT_FLOAT_EQ(TestDebug_Lines()[0].start[0], 100.0f);
    Dvar_SetBool(Dvar_FindVar("wind_debug_display"), false);
    // This update runs while the display is off, so the wind code gets to see the off state before
    // it is switched on again.
    CG_UpdateWind(1100);
    Dvar_SetBool(Dvar_FindVar("wind_debug_display"), true);
    TestDebug_ClearLines();
    CG_UpdateWind(1150);
    ASSERT_GT(TestDebug_LineCount(), 0);
    EXPECT_FLOAT_EQ(TestDebug_Lines()[0].start[0], 1100.0f);
}
