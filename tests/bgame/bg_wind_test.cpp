#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "bgame/bg_wind.h"
#include "qcommon/com_dvars.h"
#include "qcommon/dvar.h"
#include "support/bg_wind_reset.h"
#include "support/engine_test_env.h"
#include "universal/com_random.h"

namespace {

class WindTest : public testing::Test {
protected:
    void SetUp() override
    {
        EngineEnv_InitCore();
        BG_RegisterWindDvars();
        BgTest_ResetWind();
        // A menu opened by an earlier test may have left the client paused, which holds the wind.
        if (cl_paused)
            Dvar_SetInt(cl_paused, 0);
    }
    void TearDown() override
    {
        Dvar_SetBool(Dvar_FindVar("enable_global_wind"), false);
        Dvar_SetVec3(Dvar_FindVar("wind_global_vector"), 1.0f, 0.0f, 0.0f);
        Dvar_SetFloat(Dvar_FindVar("wind_grass_gustinterval"), 250.0f);
        Dvar_SetFloat(Dvar_FindVar("wind_leaf_scale"), 176.0f);
        BgTest_ResetWind();
    }
    static bool SlotsEqual(const WindSlot *a, const WindSlot *b)
    {
        return !std::memcmp(a, b, sizeof(WindSlot) * WIND_SLOT_COUNT);
    }
    static void CopySlots(WindSlot *out)
    {
        for (int n = 0; n < WIND_SLOT_COUNT; ++n)
            out[n] = bg_wind.slots[n];
    }
};

} // namespace

TEST_F(WindTest, AServerThatNeverUpdatesHasNoWind)
{
    for (int n = 0; n < WIND_SLOT_COUNT; ++n) {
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
    EXPECT_NEAR(wind[0], 40.0f, 2.1f);
    EXPECT_NE(wind[0], 40.0f);

    // The generator moves on between updates; the same vector seeded again at the same time
    // gives the same slots.
    I_srand(12345);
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
    CG_UpdateWind(2000);
    EXPECT_TRUE(std::isfinite(bg_wind.slots[5].gustForce));
}
