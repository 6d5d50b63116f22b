// Emblem layers and the compositing jobs: the job machine over the frame's command list, executed
// by the back end on the recording null device.
#include <cstring>

#include "client/cl_emblem.h"
#include "gfx_d3d/r_rendercmds.h"
#include "gfx_d3d/rb_postfx_fixture.h"
#include "gtest/gtest.h"
#include "ui/ui_emblem_editor.h"

namespace {

// Checks edits on plain layer arrays, then follows compositing jobs from request to finished
// image. CL_UpdateEmblemCompositing advances the jobs and queues their work in the open frame, and
// RunFrame executes that work, so a job needs both in turn to get from queued to done. Between
// render and copy it waits for a GPU query, which the tests pass or hold back by writing the
// query's value. The layers carry their icon number in several fields, so a moved layer can be
// recognised.
EmblemLayer Numbered(int16_t icon)
{
    EmblemLayer layer = {};
    layer.icon = icon;
    layer.colour[0] = layer.scale[0] = layer.position[1] = static_cast<float>(icon);
    layer.rotation = 7.0f;
    layer.outline = layer.flip = 1;
    return layer;
}

TEST(EmblemLayers, RemoveShiftsDownAndEmptiesTheLast)
{
    EmblemLayer layers[5];
    for (int i = 0; i < 5; ++i)
        layers[i] = Numbered(static_cast<int16_t>(i));
    Emblem_RemoveLayer(layers, 2, 5);
    // Layers 3 and 4 move down one place. The freed last one gets icon -1 because 0 is an icon
    // number in use here.
    const int16_t icons[5] = {0, 1, 3, 4, -1};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(layers[i].icon, icons[i]) << i;
    // The other fields travel with the icon, not just the number.
    EXPECT_EQ(layers[3].colour[0], 4.0f);
    EXPECT_EQ(layers[4].colour[0], 0.0f);
    EXPECT_EQ(layers[4].scale[0], 0.0f);
    EmblemLayer only[1] = {Numbered(9)};
    Emblem_RemoveLayer(only, 0, 1);
    EXPECT_EQ(only[0].icon, -1);
    Emblem_RemoveLayer(only, 3, 1); // past the layers: nothing
    EXPECT_EQ(only[0].icon, -1);
}

TEST(EmblemLayers, ResetKeepsIconAndPaletteClearEmptiesAll)
{
    EmblemLayer layer = Numbered(3);
    Emblem_ResetLayerPlacement(&layer);
    EXPECT_EQ(layer.icon, 3);
    // The palette colour survives a reset of the placement, while scale, rotation, outline and
    // flip go back to zero.
    EXPECT_EQ(layer.colour[0], 3.0f);
    EXPECT_EQ(layer.scale[0], 0.0f);
    EXPECT_EQ(layer.rotation, 0.0f);
    EXPECT_EQ(layer.outline + layer.flip, 0);
    EXPECT_EQ(Emblem_ClearLayer(&layer), -1);
    EXPECT_EQ(layer.icon, -1);
    EXPECT_EQ(layer.colour[0], 0.0f);
    float recent[4] = {1, 1, 1, 1};
    Emblem_ClearRecentColor(recent);
    EXPECT_EQ(recent[3], 0.0f);
}

class EmblemCompositingTest : public RbPostFxTest {
protected:
    void SetUp() override
    {
        RbPostFxTest::SetUp();
        // The job and slug tables are global; starting from empty ones lets the tests expect job 0
        // and slug 0.
        CL_ResetEmblemCompositing();
        RB_CreateEndFrameQueries();
        RendererTest_OpenFrame();
        m_layers[0] = Numbered(1);
    }
    void TearDown() override
    {
        RendererTest_CloseFrame();
        CL_ResetEmblemCompositing();
        RbPostFxTest::TearDown();
    }
    // Ends the front end's frame, runs its list on the back end and opens the next frame.
    void RunFrame()
    {
        R_EndFrame();
        Run(s_frontEndCmds.cmds);
        // Opens a frame again at once, because the next update may queue commands.
        R_BeginFrame();
    }
    int State(int job) const { return s_jobs[job].state; }
    EmblemLayer m_layers[1] = {};
};

TEST_F(EmblemCompositingTest, OneJobGoesThroughEveryStateToASlugWithMips)
{
    const int job = CL_RequestEmblemComposite(m_layers, 1);
    ASSERT_EQ(job, 0);
    EXPECT_EQ(State(job), EMBLEM_JOB_QUEUED);
    CL_UpdateEmblemCompositing();
    // The update has just queued the render; the job counts as rendered once the back end has run
    // the list.
    EXPECT_EQ(State(job), EMBLEM_JOB_RENDERING);
    RunFrame();
    EXPECT_EQ(State(job), EMBLEM_JOB_RENDERED);
    EXPECT_EQ(s_jobs[job].renderImage, gfxRenderTargets[R_RENDERTARGET_COMPOSITE].image);
    // The fence the render ended has not been passed yet.
    for (ID3D11Query *query : backEnd.endFrameQueries)
        query->value = 0;
    CL_UpdateEmblemCompositing();
    EXPECT_EQ(State(job), EMBLEM_JOB_WAITING_FOR_GPU);
    // The slug is claimed while the job still waits for the GPU, so the result image is already
    // set.
    ASSERT_NE(s_jobs[job].resultImage, nullptr);
    EXPECT_STREQ(s_jobs[job].resultImage->name, "emblem_slug_0");
    for (ID3D11Query *query : backEnd.endFrameQueries)
        query->value = 1;
    CL_UpdateEmblemCompositing();
    EXPECT_EQ(State(job), EMBLEM_JOB_COPYING);
    // Taken as a baseline, since the recording may already hold such calls.
    const int mips = Count("GenerateMips");
    RunFrame();
    EXPECT_EQ(State(job), EMBLEM_JOB_DONE);
    EXPECT_EQ(Count("GenerateMips"), mips + 1);
    EXPECT_EQ(CL_GetEmblemCompositeImage(job), s_jobs[job].resultImage);
    CL_ReleaseEmblemComposite(job);
    CL_UpdateEmblemCompositing();
    EXPECT_EQ(State(job), EMBLEM_JOB_FREE);
    EXPECT_FALSE(s_emblemSlugs[0].inUse);
}

// The render's fence is the next query of the ring the frame ends use, and it moves the ring on.
TEST_F(EmblemCompositingTest, TheRendersFenceIsTheRingsNextQuery)
{
    const int job = CL_RequestEmblemComposite(m_layers, 1);
    ASSERT_EQ(job, 0);
    CL_UpdateEmblemCompositing();
    // Set just before the list runs, because the back end picks the query when it executes the
    // render.
    backEnd.endFrameQueryIndex = 5;
    RunFrame();
    ASSERT_EQ(State(job), EMBLEM_JOB_RENDERED);
    EXPECT_NE(backEnd.endFrameQueryIndex, 5) << "the ring moved past the render's query";
    // Only the render's query has been passed.
    for (ID3D11Query *query : backEnd.endFrameQueries)
        query->value = 0;
    // If the job waited on another query it would stay in the waiting state. With its own query
    // passed, one update takes it from rendered to copying.
    backEnd.endFrameQueries[5]->value = 1;
    CL_UpdateEmblemCompositing();
    EXPECT_EQ(State(job), EMBLEM_JOB_COPYING);
}

TEST_F(EmblemCompositingTest, TheSecondJobWaitsForTheCompositeTarget)
{
    const int first = CL_RequestEmblemComposite(m_layers, 1);
    const int second = CL_RequestEmblemComposite(m_layers, 1);
    CL_UpdateEmblemCompositing();
    EXPECT_EQ(State(first), EMBLEM_JOB_RENDERING);
    EXPECT_EQ(State(second), EMBLEM_JOB_QUEUED);
    CL_UpdateEmblemCompositing();
    EXPECT_EQ(State(second), EMBLEM_JOB_QUEUED) << "one job renders";
    RunFrame();
    CL_UpdateEmblemCompositing();
    EXPECT_EQ(State(first), EMBLEM_JOB_COPYING);
    EXPECT_EQ(State(second), EMBLEM_JOB_QUEUED) << "the first job held the target through this frame";
    CL_UpdateEmblemCompositing();
    EXPECT_EQ(State(second), EMBLEM_JOB_RENDERING);
}

TEST_F(EmblemCompositingTest, ACancelledQueuedJobNeverRenders)
{
    const int job = CL_RequestEmblemComposite(m_layers, 1);
    CL_ReleaseEmblemComposite(job);
    // An unchanged fill level of the command list shows that the update queued nothing for the
    // cancelled job.
    const int used = s_frontEndCmds.usedTotal;
    CL_UpdateEmblemCompositing();
    EXPECT_EQ(State(job), EMBLEM_JOB_FREE);
    EXPECT_EQ(s_frontEndCmds.usedTotal, used);
}

TEST_F(EmblemCompositingTest, WithEverySlugTakenARenderedJobWaits)
{
    for (EmblemSlug &slug : s_emblemSlugs)
        slug.inUse = true;
    const int job = CL_RequestEmblemComposite(m_layers, 1);
    CL_UpdateEmblemCompositing();
    RunFrame();
    // Requested once the first job has rendered, so what holds it back is the first job's wait for
    // a slug.
    const int other = CL_RequestEmblemComposite(m_layers, 1);
    for (int frame = 0; frame < 3; ++frame)
        CL_UpdateEmblemCompositing();
    EXPECT_EQ(State(job), EMBLEM_JOB_RENDERED);
    EXPECT_EQ(State(other), EMBLEM_JOB_QUEUED) << "no other job advances meanwhile";
    // Slug 7 is now the one free slug, so the result must carry its name, and a single update is
    // enough to go on.
    s_emblemSlugs[7].inUse = false;
    CL_UpdateEmblemCompositing();
    EXPECT_EQ(State(job), EMBLEM_JOB_COPYING);
    EXPECT_STREQ(s_jobs[job].resultImage->name, "emblem_slug_7");
}

} // namespace
