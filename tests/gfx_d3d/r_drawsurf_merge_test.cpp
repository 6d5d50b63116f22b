/*
 * Merges the sorted draw surface lists of several stages into the frame's single list and checks
 * order, truncation and empty input. Fill points the global stage lists at vectors held by the
 * fixture, R_MergeAndEmitDrawSurfLists appends to frontEndDataOut, and Emitted copies out what
 * arrived. The limit set with R_SetMaxDrawSurfs is global, so TearDown restores it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "gfx_d3d/r_rendercmds.h"
#include "gfx_d3d/r_scene_test_support.h"

namespace {

GfxDrawSurf KeyOf(uint32_t primarySortKey, uint32_t tag)
{
    // The tag stays in the low bits below the sort key, so surfaces with equal sort keys can still
    // be told apart.
    GfxDrawSurf key = tag;
    DrawSurf_Set(&key, DRAWSURF_PRIMARY_SORT_KEY, primarySortKey);
    return key;
}

class DrawSurfMerge : public SceneFrameTest {
protected:
    // Backing memory for g_sceneDrawSurfs, which holds plain pointers into these vectors. They
    // must not be resized between Fill and the merge.
    std::vector<GfxDrawSurf> m_stages[3];

    void SetUp() override
    {
        SceneFrameTest::SetUp();
        R_ToggleSmpFrame();
        rg.frontEndFrameCount = 1;
        R_SetMaxDrawSurfs(64);
    }
    void TearDown() override
    {
        R_SetMaxDrawSurfs(MAX_DRAWSURFS);
        frontEndDataOut->drawSurfCount = 0;
        SceneFrameTest::TearDown();
    }
    void Fill(int stage, std::vector<GfxDrawSurf> keys)
    {
        m_stages[stage] = std::move(keys);
        g_sceneDrawSurfs.drawSurfs[stage] = m_stages[stage].data();
        g_sceneDrawSurfs.maxDrawSurfCount[stage] = static_cast<int>(m_stages[stage].size());
        g_sceneDrawSurfs.drawSurfCount[stage] = static_cast<int>(m_stages[stage].size());
    }
    std::vector<GfxDrawSurf> Emitted() const
    {
        return {frontEndDataOut->drawSurfs, frontEndDataOut->drawSurfs + frontEndDataOut->drawSurfCount};
    }
};

TEST_F(DrawSurfMerge, StagesInterleaveByPrimarySortKeyLowerStageFirstOnTies)
{
    Fill(0, {KeyOf(1, 0xA1), KeyOf(3, 0xA3)});
    Fill(1, {KeyOf(2, 0xB2), KeyOf(3, 0xB3)});
    R_MergeAndEmitDrawSurfLists(0, 2, frontEndDataOut);
    EXPECT_EQ(Emitted(), (std::vector<GfxDrawSurf>{KeyOf(1, 0xA1), KeyOf(2, 0xB2), KeyOf(3, 0xA3), KeyOf(3, 0xB3)}));
}

// With room for one surface, stage 0 is cut from two to one and stage 1 from one to none. Stage 1
// loses its surface although key 0 would sort first: room is handed out by stage, before sorting.
TEST_F(DrawSurfMerge, WithoutRoomStagesAreShortenedWithWarning15)
{
    EnginePrintCapture prints;
    R_SetMaxDrawSurfs(1);
    Fill(0, {KeyOf(1, 1), KeyOf(2, 2)});
    Fill(1, {KeyOf(0, 3)});
    R_MergeAndEmitDrawSurfLists(0, 2, frontEndDataOut);
    EXPECT_EQ(Emitted(), (std::vector<GfxDrawSurf>{KeyOf(1, 1)}));
    EXPECT_EQ(g_sceneDrawSurfs.drawSurfCount[0].load(), 1);
    EXPECT_EQ(g_sceneDrawSurfs.drawSurfCount[1].load(), 0);
    EXPECT_TRUE(prints.Saw("MAX_DRAWSURFS(1) exceeded - not drawing geometry\n"));
    // A full list takes nothing more and says nothing.
    NextWarningFrame();
    EnginePrintCapture later;
    // The single slot is still taken from the first merge, so the count stays at 1.
    R_MergeAndEmitDrawSurfLists(0, 2, frontEndDataOut);
    EXPECT_EQ(frontEndDataOut->drawSurfCount, 1);
    EXPECT_FALSE(later.Saw("MAX_DRAWSURFS(1) exceeded - not drawing geometry\n"));
}

TEST_F(DrawSurfMerge, EmptyGroupsAppendNothingAndRaiseNothing)
{
    EnginePrintCapture prints;
    R_SetMaxDrawSurfs(MAX_DRAWSURFS);
    Fill(0, {});
    Fill(1, {});
    R_MergeAndEmitDrawSurfLists(0, 2, frontEndDataOut);
    EXPECT_EQ(frontEndDataOut->drawSurfCount, 0);
    EXPECT_FALSE(prints.Saw("MAX_DRAWSURFS(1) exceeded - not drawing geometry\n"));
}

} // namespace
