// The script fog: the setter's record as the server builtin reads it back, and the switch that
// hands the client's fog a previous and a target record.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_script_fog.h"
#include "support/script_fog_reset.h"

namespace {

// fogStart, colour, density, heightDensity, baseHeight, colorScale, sun colour, sun direction,
// start and end angles, sun opacity.
constexpr float kSettings[SCRIPT_FOG_VALUE_COUNT] = {100.0f, 0.1f, 0.2f, 0.3f, 0.5f, 0.25f, 40.0f, 0.75f, 0.4f,
                                                     0.5f,   0.6f, 1.0f, 0.0f, 0.0f, 10.0f, 20.0f, 0.9f};

class ScriptFogTest : public testing::Test {
protected:
    void SetUp() override { ScriptFogTest_Reset(); }
    void TearDown() override { ScriptFogTest_Reset(); }
};

TEST_F(ScriptFogTest, AFogNeverSetReadsZerosWithInfiniteHalfDistances)
{
    float out[SCRIPT_FOG_VALUE_COUNT];
    R_GetScriptFog(out);
    for (int i = 0; i < SCRIPT_FOG_VALUE_COUNT; ++i) {
        if (i == 1 || i == 3)
            EXPECT_TRUE(std::isinf(out[i]) && out[i] > 0.0f) << i;
        else
            EXPECT_EQ(out[i], 0.0f) << i;
    }
}

TEST_F(ScriptFogTest, TheSetFogReadsBackInTheBuiltinsOrderWithInverseDensities)
{
    ASSERT_TRUE(R_SetScriptFog(0, kSettings));
    const GfxFog *record = &rg.clientFogs[0].fogs[FOG_SCRIPT];
    EXPECT_EQ(record->maxDensity, 50.0f);
    EXPECT_EQ(record->startTime, 0) << "times are kept";
    float out[SCRIPT_FOG_VALUE_COUNT];
    R_GetScriptFog(out);
    const float expected[SCRIPT_FOG_VALUE_COUNT] = {100.0f, 2.0f, 40.0f, 4.0f, 0.1f, 0.2f, 0.3f,  0.75f, 0.4f,
                                                    0.5f,   0.6f, 1.0f,  0.0f, 0.0f, 10.0f, 20.0f, 0.9f};
    for (int i = 0; i < SCRIPT_FOG_VALUE_COUNT; ++i)
        EXPECT_EQ(out[i], expected[i]) << i;

    // Another client's fog and values that are not numbers leave client 0's as it was.
    float other[SCRIPT_FOG_VALUE_COUNT];
    std::memcpy(other, kSettings, sizeof(other));
    other[0] = 999.0f;
    ASSERT_TRUE(R_SetScriptFog(1, other));
    other[4] = std::nanf("");
    EXPECT_FALSE(R_SetScriptFog(0, other));
    other[4] = INFINITY;
    EXPECT_FALSE(R_SetScriptFog(0, other));
    R_GetScriptFog(out);
    EXPECT_EQ(out[0], 100.0f);
    EXPECT_EQ(out[1], 2.0f);
}

TEST_F(ScriptFogTest, ASwitchWhileNoFogShowsSnapsAndOneWithFogBlendsOverTheTransition)
{
    ASSERT_TRUE(R_SetScriptFog(0, kSettings));
    GfxClientFog &client = rg.clientFogs[0];
    ASSERT_TRUE(R_SwitchFog(0, FOG_SCRIPT, 1000, 500));
    EXPECT_EQ(client.fogVar, FOG_SCRIPT);
    EXPECT_EQ(client.fogs[FOG_LAST].fogStart, 100.0f) << "the density was 0: the previous is the new fog";
    EXPECT_EQ(client.fogs[FOG_TARGET].fogStart, 100.0f);
    EXPECT_EQ(client.fogs[FOG_TARGET].startTime, 0);
    EXPECT_EQ(client.fogs[FOG_TARGET].finishTime, 0);

    // A fog showing blends from it; without a transition time the target holds no times.
    client.fogs[FOG_CURRENT] = GfxFog{};
    client.fogs[FOG_CURRENT].density = 0.01f;
    client.fogs[FOG_CURRENT].fogStart = 7.0f;
    ASSERT_TRUE(R_SwitchFog(0, FOG_SCRIPT, 1000, 500));
    EXPECT_EQ(client.fogs[FOG_LAST].fogStart, 7.0f);
    EXPECT_EQ(client.fogs[FOG_TARGET].fogStart, 100.0f);
    EXPECT_EQ(client.fogs[FOG_TARGET].startTime, 1000);
    EXPECT_EQ(client.fogs[FOG_TARGET].finishTime, 1500);
    ASSERT_TRUE(R_SwitchFog(0, FOG_NONE, 2000, 0));
    EXPECT_EQ(client.fogs[FOG_TARGET].fogStart, 0.0f);
    EXPECT_EQ(client.fogs[FOG_TARGET].finishTime, 0);
    EXPECT_EQ(client.fogVar, FOG_NONE);

    // A fog variable that names no record is refused and changes nothing.
    for (int fogvar : {-1, int(FOG_COUNT)}) {
        EXPECT_FALSE(R_SwitchFog(0, fogvar, 3000, 100)) << fogvar;
        EXPECT_EQ(client.fogVar, FOG_NONE);
        EXPECT_EQ(client.fogs[FOG_TARGET].startTime, 0);
    }
}

} // namespace
