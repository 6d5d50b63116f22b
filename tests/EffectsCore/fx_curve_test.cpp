// Effect curves: creation on the hunk, the cached segment search and interpolation.
#include <gtest/gtest.h>

#include "EffectsCore/fx_curve.h"
#include "support/engine_test_env.h"
#include "universal/com_hunk.h"

namespace {

// Curves are allocated on the hunk and never freed singly, so the mark taken in SetUp gives back
// whatever a test created.
class FxCurveTest : public testing::Test {
protected:
    void SetUp() override
    {
        EngineEnv_InitHunk();
        m_mark = Hunk_GetMarkHigh();
    }
    void TearDown() override { Hunk_ClearToMarkHigh(m_mark); }

    int m_mark = 0;
};

} // namespace

// Keys are time, value pairs, and the second argument scales the result: at 0.25 with scale 2, (3
// + 0.25 * 4) * 2 = 8.
TEST_F(FxCurveTest, TwoKeysLerpBetweenTheirValues)
{
    const float keys[] = {0.0f, 3.0f, 1.0f, 7.0f};
    const FxCurve *curve = FxCurve_AllocAndCreateWithKeys(keys, 1, 2);
    EXPECT_FLOAT_EQ(FxCurve_Interpolate1d(curve, 1.0f, 0.5f), 5.0f);
    EXPECT_FLOAT_EQ(FxCurve_Interpolate1d(curve, 1.0f, 1.0f), 7.0f);
    EXPECT_FLOAT_EQ(FxCurve_Interpolate1d(curve, 1.0f, 0.0f), 3.0f);
    EXPECT_FLOAT_EQ(FxCurve_Interpolate1d(curve, 2.0f, 0.25f), 8.0f);
    EXPECT_EQ(FxCurve_Interpolate1d(curve, 0.0f, 0.75f), 0.0f);
}

// The iterator remembers its segment, so going back in time must restart the search. Time 1 still
// belongs to the last segment, index 2, as no segment starts at the last key.
TEST_F(FxCurveTest, AnEarlierTimeRestartsTheSegmentSearch)
{
    const float keys[] = {0.0f, 0.0f, 0.2f, 1.0f, 0.5f, 1.0f, 1.0f, 0.0f};
    const FxCurve *curve = FxCurve_AllocAndCreateWithKeys(keys, 1, 4);
    FxCurveIterator iterator;
    FxCurveIterator_Create(&iterator, curve);
    FxCurveIterator_MoveToTime(&iterator, 0.9f);
    EXPECT_EQ(iterator.currentKeyIndex, 2);
    FxCurveIterator_MoveToTime(&iterator, 0.1f);
    EXPECT_EQ(iterator.currentKeyIndex, 0);
    FxCurveIterator_MoveToTime(&iterator, 1.0f);
    EXPECT_EQ(iterator.currentKeyIndex, 2);
    // A time exactly on a key belongs to the segment that ends there.
    FxCurveIterator_MoveToTime(&iterator, 0.2f);
    EXPECT_EQ(iterator.currentKeyIndex, 0);
    FxCurveIterator_Release(&iterator);
    EXPECT_EQ(iterator.master, nullptr);
    // (1 - 0.9) / (1 - 0.5) = 0.2 on the falling last segment.
    EXPECT_FLOAT_EQ(FxCurve_Interpolate1d(curve, 1.0f, 0.9f), 0.2f);
    EXPECT_FLOAT_EQ(FxCurve_Interpolate1d(curve, 1.0f, 0.1f), 0.5f);
}

// Each key is a time followed by three values, a stride of four floats.
TEST_F(FxCurveTest, SeveralDimensionsShareOneFraction)
{
    const float keys[] = {0.0f, 0.0f, 1.0f, 0.5f, 1.0f, 1.0f, 0.0f, 0.5f};
    const FxCurve *curve = FxCurve_AllocAndCreateWithKeys(keys, 3, 2);
    float rgb[3];
    FxCurve_InterpolateNd(curve, 0.25f, rgb);
    EXPECT_FLOAT_EQ(rgb[0], 0.25f);
    EXPECT_FLOAT_EQ(rgb[1], 0.75f);
    EXPECT_FLOAT_EQ(rgb[2], 0.5f);
}
