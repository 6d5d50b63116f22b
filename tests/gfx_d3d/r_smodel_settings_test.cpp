// Hiding single static models: bit 31 of the draw instance's flags, beside the flags loading
// gives and apart from the instance's float words.
#include <gtest/gtest.h>

#include <bit>

#include "gfx_d3d/r_add_staticmodel.h"
#include "gfx_d3d/r_gfxworld.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_smodel_settings.h"

namespace {

// Puts a world of three static models in rgp.world. Only the middle one starts with flags and a
// cull distance; its zeroed neighbours show whether hiding it touches them.
class StaticModelHiding : public testing::Test {
protected:
    void SetUp() override
    {
        m_insts[1].flags = STATIC_MODEL_FLAG_NO_SHADOW | STATIC_MODEL_FLAG_VERTEX_LIT;
        m_insts[1].cullDist = 1500.0f;
        m_world.dpvs.smodelDrawInsts = m_insts;
        m_world.dpvs.smodelCount = 3;
        rgp.world = &m_world;
    }
    void TearDown() override { rgp.world = m_saved; }

    GfxStaticModelDrawInst m_insts[3]{};
    GfxWorld m_world{};
    // Read when the fixture is constructed, before SetUp replaces the pointer, so TearDown can put
    // the earlier world back before m_world is destroyed.
    GfxWorld *m_saved = rgp.world;
};

TEST_F(StaticModelHiding, HidingTwiceStaysHiddenAndShowingClearsOnlyTheHideBit)
{
    EXPECT_EQ(R_GetStaticModelCount(), 3);
    R_HideStaticModel(1);
    R_HideStaticModel(1);
    // Bit 31 plus the two loading flags, 0x3 together. A toggle would have cleared the bit again
    // on the second call.
    EXPECT_EQ(m_insts[1].flags, 0x80000003u);
    EXPECT_TRUE(R_IsStaticModelHidden(1));
    EXPECT_FALSE(R_IsStaticModelHidden(0));
    EXPECT_FALSE(R_IsStaticModelHidden(2));
    EXPECT_EQ(std::bit_cast<uint32_t>(m_insts[1].cullDist), std::bit_cast<uint32_t>(1500.0f)) << "the float word";
    R_UnhideStaticModel(1);
    EXPECT_EQ(m_insts[1].flags, 0x3u);
    R_UnhideStaticModel(1);
    EXPECT_EQ(m_insts[1].flags, 0x3u);
    EXPECT_FALSE(R_IsStaticModelHidden(1));
}

TEST_F(StaticModelHiding, WithoutAWorldOrItsInstancesThereIsNoModelToHide)
{
    rgp.world = nullptr;
    EXPECT_EQ(R_GetStaticModelCount(), 0);
    rgp.world = &m_world;
    // smodelCount is still 3 here, so the null array alone must bring the count to 0.
    m_world.dpvs.smodelDrawInsts = nullptr;
    EXPECT_EQ(R_GetStaticModelCount(), 0);
}

} // namespace
