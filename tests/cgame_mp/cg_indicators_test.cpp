// The grenade indicator list and range factor, the damage direction markers and the damage flash.
#include <gtest/gtest.h>

#include "cgame/cg_local.h"
#include "cgame_mp/cg_indicators_mp.h"
#include "hud_fixture.h"

namespace {

TEST(CgGrenadeIndicators, AThirtyThirdGrenadeInAFrameIsDropped)
{
    CG_ClearGrenadeIndicators(0);
    const vec3_t origin = {10.0f, 0.0f, 0.0f};
    for (int i = 0; i < CG_MAX_GRENADE_INDICATORS; ++i)
        ASSERT_TRUE(CG_AddGrenadeIndicatorEntry(0, origin, 0.5f, 1.0f, nullptr)) << i;
    EXPECT_FALSE(CG_AddGrenadeIndicatorEntry(0, origin, 0.5f, 1.0f, nullptr));
    EXPECT_EQ(CG_GetGrenadeIndicatorCount(0), CG_MAX_GRENADE_INDICATORS);
    EXPECT_FLOAT_EQ(CG_GetGrenadeIndicators(0)[0].rangeAlpha, 0.5f);
    // A grenade out of range takes no slot; the next frame starts empty.
    CG_ClearGrenadeIndicators(0);
    EXPECT_FALSE(CG_AddGrenadeIndicatorEntry(0, origin, 0.0f, 1.0f, nullptr));
    EXPECT_EQ(CG_GetGrenadeIndicatorCount(0), 0);
}

TEST(CgGrenadeIndicators, RangeFactorByDistanceAndHeight)
{
    struct Case {
        vec3_t delta;
        float range, maxHeight, aboveLimit;
        float factor;
    };
    const Case cases[] = {
        {{0, 0, 0}, 250, 100, 100, 0.001f},  // at the feet: shown, not 0
        {{125, 0, 0}, 250, 100, 100, 0.25f}, // half way: a quarter of the squared range
        {{250, 0, 0}, 250, 100, 100, 1.0f},  // exactly at the limit
        {{251, 0, 0}, 250, 100, 100, 0.0f},  // past it
        {{10, 0, 0}, 0, 100, 100, 0.0f},     // no range (hardcore): never
        {{0, 0, -101}, 250, 100, 100, 0.0f}, // too far below
        {{0, 0, 101}, 250, 200, 100, 0.0f},  // above the ceiling limit
        {{0, 0, 150}, 250, 100, -1, 0.36f},  // a sticky grenade has no limit above
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.delta[0] << " " << c.delta[2] << " range " << c.range);
        EXPECT_NEAR(CG_GrenadeIndicatorRangeFactor(c.delta, c.range, c.maxHeight, c.aboveLimit), c.factor, 1e-5f);
    }
}

TEST(CgGrenadeIndicators, RangeByTypeWithHardcoreHidingFragsOnly)
{
    struct Case {
        int type;
        bool alwaysShow, hardcore;
        float indicatorRadius, outerRadius, range;
    };
    const Case cases[] = {
        {0, false, false, 0, 200, 250},  // the frag range
        {0, false, false, 0, 300, 300},  // raised to the outer radius
        {6, false, false, 400, 300, 400}, // the weapon's own radius
        {7, false, true, 400, 300, 0},   // hardcore: no frag indicator
        {2, false, true, 0, 300, 500},   // flash bangs keep theirs in hardcore
        {3, false, false, 0, 300, 500},  // other types use the flash range
        {3, true, false, 0, 100, 250},   // unless always shown
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " hardcore " << c.hardcore);
        EXPECT_FLOAT_EQ(CG_GrenadeIndicatorRange(c.type, c.alwaysShow, c.hardcore, c.indicatorRadius, c.outerRadius,
                                                 250.0f, 500.0f),
                        c.range);
    }
    EXPECT_FLOAT_EQ(CG_GrenadeIndicatorRange(0, false, false, 0, 300, 0.0f, 500.0f), 0.0f);
}

TEST(CgDamageIndicators, FullUntilHalfThenFadingToBlackAndNotAtElapsedZero)
{
    struct Case {
        int elapsed, duration;
        float brightness;
    };
    const Case cases[] = {
        {0, 1000, -1.0f},   {1, 1000, 1.0f},      {500, 1000, 1.0f}, {750, 1000, 0.5f},
        {999, 1000, 0.002f}, {1000, 1000, -1.0f}, {-5, 1000, -1.0f}, {10, 0, -1.0f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.elapsed << "/" << c.duration);
        EXPECT_NEAR(CG_DamageIndicatorBrightness(c.elapsed, c.duration), c.brightness, 1e-5f);
    }
}

TEST(CgDamageIndicators, FlashAlphaFollowsTheTimeLeftAndIsCapped)
{
    EXPECT_FLOAT_EQ(CG_DamageFlashAlpha(1000, 1000, 1.0f), 0.0f);
    EXPECT_FLOAT_EQ(CG_DamageFlashAlpha(1000, 1200, 1.0f), 0.0f);
    EXPECT_NEAR(CG_DamageFlashAlpha(1500, 1000, 1.0f), 1.0f * 0.14f, 1e-6f);
    EXPECT_NEAR(CG_DamageFlashAlpha(1500, 1000, -1.0f), 1.0f * 0.14f, 1e-6f);
    EXPECT_NEAR(CG_DamageFlashAlpha(100000, 0, 1.0f), 5.0f * 0.14f, 1e-6f);
}

class CgDamageMarkersDraw : public HudTest {};

// Only records strictly inside their time draw, each with its own brightness.
TEST_F(CgDamageMarkersDraw, DrawsLiveRecordsOnly)
{
    CgameGlobals &cg = Cg();
    cg.time = 10000;
    cg.predictedPlayerState.vehicleState.entity = 1023;
    for (cg_damage_indicator_t &record : cg.damageIndicators)
        record = {};
    cg.damageIndicators[0] = {10000, 1000, 90.0f}; // elapsed 0
    cg.damageIndicators[1] = {9750, 1000, 90.0f};  // first half: full
    cg.damageIndicators[2] = {9250, 1000, 0.0f};   // three quarters: half
    cg.damageIndicators[3] = {9000, 1000, 0.0f};   // at its end
    Draws().Clear();
    CG_DrawDamageDirectionIndicators(0);
    ASSERT_EQ(Draws().Draws().size(), 2u);
    EXPECT_FLOAT_EQ(Draws().Draws()[0].colour[0], 1.0f);
    EXPECT_FLOAT_EQ(Draws().Draws()[1].colour[0], 0.5f);
    EXPECT_FLOAT_EQ(Draws().Draws()[1].colour[3], 1.0f);
    // Riding a vehicle hides them.
    cg.predictedPlayerState.vehicleState.entity = 5;
    Draws().Clear();
    CG_DrawDamageDirectionIndicators(0);
    EXPECT_TRUE(Draws().Draws().empty());
    for (cg_damage_indicator_t &record : cg.damageIndicators)
        record = {};
}

} // namespace
