/*
 * Checks the cache that gives models their lighting handles: those from 1 to
 * MODEL_LIGHTING_STATIC_LIMIT go to static models, the ones above it to dynamic models. Handles
 * are requested through R_GetXModelLightingHandle or R_AllocStaticModelLighting against a small
 * light grid world that the fixture installs in rgp.world, and R_ModelLightingBeginFrame moves on
 * the frame by which slots age. A handle of 0 means none, both in a caller's cached value and as a
 * result.
 */
#include <gtest/gtest.h>

#include <vector>

#include "gfx_d3d/r_lightgrid_test_world.h"
#include "gfx_d3d/r_model_lighting.h"
#include "gfx_d3d/r_test_support.h"
#include "gfx_d3d/rb_state.h"

namespace {

class ModelLighting : public RendererTest {
protected:
    LightGridTestWorld m_grid;
    std::vector<GfxStaticModelDrawInst> m_insts;

    void SetUp() override
    {
        RendererTest::SetUp();
        R_InitPointLightBasis();
        rgp.world = &m_grid.world;
    }
    // The world keeps a raw pointer into m_insts, so the vector must not grow after this call; a
    // test that needs a spare model includes it in count.
    void StaticModels(uint32_t count)
    {
        m_insts.assign(count, GfxStaticModelDrawInst{});
        m_grid.world.dpvs.smodelCount = count;
        m_grid.world.dpvs.smodelDrawInsts = m_insts.data();
    }
    // cached goes in and out: with 0 there a new slot is taken, while a valid dynamic handle is
    // kept if the origin lies within reuse units of its sample.
    uint16_t Dynamic(const float origin[3], uint16_t *cached, float reuse = 16.0f)
    {
        GfxModelLightingInfo info{};
        const uint16_t handle = R_GetXModelLightingHandle(origin, reuse, 0, cached, &info);
        EXPECT_EQ(info.handle, handle);
        return handle;
    }
};

TEST_F(ModelLighting, HandlesNameTheirTexelBlocks)
{
    // With n = handle - 1, a block is 4 texels square at column n % 128 and row n / 128, and the
    // coordinates name its centre: 4097 gives column 0, row 32, so v = (32 * 4 + 2) / 256 = 130 /
    // 256.
    struct Case {
        uint16_t handle;
        float u, v;
    } cases[] = {{1, 2.0f / 512, 2.0f / 256}, {129, 2.0f / 512, 6.0f / 256}, {4097, 2.0f / 512, 130.0f / 256},
                 {130, 6.0f / 512, 6.0f / 256}};
    for (const Case &c : cases) {
        float u, v;
        R_ModelLightingCoordsForHandle(c.handle, &u, &v);
        EXPECT_EQ(u, c.u) << c.handle;
        EXPECT_EQ(v, c.v) << c.handle;
    }
}

TEST_F(ModelLighting, AStillModelKeepsItsHandleAndAMovedOneIsSampledAgain)
{
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    uint16_t cached = 0;
    const uint16_t first = Dynamic(origin, &cached);
    EXPECT_EQ(first, MODEL_LIGHTING_STATIC_LIMIT + 1);
    EXPECT_EQ(cached, first);
    // The sample: corner 0 alone, light 1 fully visible.
    const GfxModelLightingEntry &entry = modelLightGlob.lightingData[first - 1 - MODEL_LIGHTING_STATIC_LIMIT];
    EXPECT_EQ(entry.visibility, 1.0f);
    GfxModelLightingInfo info{};
    EXPECT_EQ(R_GetXModelLightingHandle(origin, 16.0f, 0, &cached, &info), first);
    EXPECT_EQ(info.primaryLightIndex, 1);
    // Within the reuse distance it stays; with distance 0 any move samples again.
    const float near[3] = {3.0f, 0.0f, 0.0f};
    EXPECT_EQ(Dynamic(near, &cached), first);
    // The old slot was used this frame and cannot be given away, so sampling again must yield a
    // different handle.
    EXPECT_NE(Dynamic(near, &cached, 0.0f), first);
}

TEST_F(ModelLighting, ASlotUsedThisFrameOrTheTwoBeforeIsNeverGivenAway)
{
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    uint16_t a = 0;
    const uint16_t held = Dynamic(origin, &a);
    for (int frame = 1; frame <= 2; ++frame) {
        R_ModelLightingBeginFrame();
        uint16_t other = 0;
        EXPECT_NE(Dynamic(origin, &other), held) << frame;
    }
    // This is the third advance since held was last used, so its slot may now be taken over.
    R_ModelLightingBeginFrame();
    uint16_t late = 0;
    EXPECT_EQ(Dynamic(origin, &late), held);
}

TEST_F(ModelLighting, AFullCacheRefusesWithItsWarning)
{
    EnginePrintCapture prints;
    rg.frontEndFrameCount = 1; // warnings are rate-limited by frame
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    // A fresh cached value on each pass takes another slot, and all of them are used in this one
    // frame, so none is idle enough to be recycled.
    for (int i = 0; i < MODEL_LIGHTING_XMODEL_LIMIT; ++i) {
        uint16_t cached = 0;
        ASSERT_NE(Dynamic(origin, &cached), 0) << i;
    }
    uint16_t cached = 0;
    GfxModelLightingInfo info{};
    EXPECT_EQ(R_GetXModelLightingHandle(origin, 16.0f, 0, &cached, &info), 0);
    EXPECT_EQ(info.primaryLightIndex, MODEL_LIGHTING_NO_LIGHT);
    EXPECT_EQ(prints.Count("model light cache alloc failed - not drawing model\n"), 1);
    // Full for the rest of the frame, without searching or warning again.
    EXPECT_EQ(R_GetXModelLightingHandle(origin, 16.0f, 0, &cached, &info), 0);
    EXPECT_EQ(prints.Count("model light cache alloc failed - not drawing model\n"), 1);
}

TEST_F(ModelLighting, ACachedHandleNamingNoDynamicSlotCountsAsNone)
{
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    // The first two lie in the static range, and 8193 is one past the 128 * 64 = 8192 blocks; each
    // must be replaced, not used as an index.
    for (const uint16_t bad : {uint16_t(1), uint16_t(MODEL_LIGHTING_STATIC_LIMIT), uint16_t(8193), uint16_t(0xFFFF)}) {
        uint16_t cached = bad;
        const uint16_t handle = Dynamic(origin, &cached);
        EXPECT_GT(handle, MODEL_LIGHTING_STATIC_LIMIT) << bad;
        EXPECT_LE(handle, MODEL_LIGHTING_TOTAL_LIMIT) << bad;
        EXPECT_EQ(cached, handle) << bad;
    }
}

TEST_F(ModelLighting, AllStaticHandlesInUseANewModelTakesOneIdleForMoreThanThreeFrames)
{
    StaticModels(MODEL_LIGHTING_STATIC_LIMIT + 1);
    for (uint32_t i = 0; i < MODEL_LIGHTING_STATIC_LIMIT; ++i)
        ASSERT_TRUE(R_AllocStaticModelLighting(&m_insts[i], i));
    EXPECT_EQ(m_insts[0].lightingHandle, 1);
    // Model 0 goes unseen; the others stay in view.
    for (int frame = 1; frame <= 4; ++frame) {
        R_ModelLightingBeginFrame();
        // Asking again for a model that has a handle marks it as used this frame; model 0 is left
        // out, so handle 1 alone ages.
        for (uint32_t i = 1; i < MODEL_LIGHTING_STATIC_LIMIT; ++i)
            ASSERT_TRUE(R_AllocStaticModelLighting(&m_insts[i], i));
        if (frame == 3) {
            // Three frames back is not yet long enough.
            EXPECT_FALSE(R_AllocStaticModelLighting(&m_insts[MODEL_LIGHTING_STATIC_LIMIT], MODEL_LIGHTING_STATIC_LIMIT));
        }
    }
    const uint32_t last = MODEL_LIGHTING_STATIC_LIMIT;
    ASSERT_TRUE(R_AllocStaticModelLighting(&m_insts[last], last));
    EXPECT_EQ(m_insts[last].lightingHandle, 1);
    // The old owner loses its handle when the slot is taken, so the two models do not share a
    // block.
    EXPECT_EQ(m_insts[0].lightingHandle, 0);
}

TEST_F(ModelLighting, NewStaticModelsAreSampledOnceAndPacked)
{
    StaticModels(40);
    m_insts[33].lightGridEntry = 0; // colour 0: 32 along every direction
    R_ClearStaticModelLightingBits();
    ASSERT_TRUE(R_AllocStaticModelLighting(&m_insts[33], 33));
    EXPECT_TRUE(smodelLightGlob.local.anyNewLighting);
    // Bits run from the top of each 32-bit word: model 33 is in word 33 / 32 = 1, at 33 % 32 = 1
    // below the highest bit.
    EXPECT_EQ(smodelLightGlob.lightingBits[1], 0x80000000u >> 1);
    R_SetAllStaticModelLighting();
    EXPECT_FALSE(smodelLightGlob.local.anyNewLighting);
    // Old colour records give zero coefficients, packed as the middle of the range.
    EXPECT_EQ(m_insts[33].packedLighting[0], R_PackStaticModelLighting(0.0f));
    EXPECT_EQ(R_PackStaticModelLighting(16.0f), 65535);
    EXPECT_EQ(R_PackStaticModelLighting(-20.0f), 0);
    // Zero packs to the middle and 16 to 65535, so one step is about 32 / 65535, close to the 1 /
    // 2048 allowed here.
    EXPECT_NEAR(R_UnpackStaticModelLighting(R_PackStaticModelLighting(3.25f)), 3.25f, 1.0f / 2048);
}

TEST_F(ModelLighting, DrawConstantsCarryTheCoordinatesAndTheSample)
{
    auto source = std::make_unique<GfxCmdBufSourceState>();
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    uint16_t cached = 0;
    const uint16_t handle = Dynamic(origin, &cached);
    R_SetModelLightingCoordsForHandle(handle, source.get());
    EXPECT_EQ(source->input.consts[69][0], 2.0f / 512);
    EXPECT_EQ(source->input.consts[69][1], 130.0f / 256);
    EXPECT_EQ(source->input.consts[69][2], 0.5f);
    EXPECT_EQ(source->input.consts[69][3], 1.0f);
    R_SetModelLightingLookupScale(&source->input);
    EXPECT_EQ(source->input.consts[43][0], 0.0029296875f);
}

} // namespace
