#include <gtest/gtest.h>

#include <atomic>

#include "gfx_d3d/r_workercmds.h"
#include "win32/win_threads.h"
#include "zk/jobqueue/jobqueue.h"

namespace {

std::atomic<int> g_staticRuns;
std::atomic<int> g_bspRuns;
std::atomic<int> g_bspRunsSeenByStatic;
std::atomic<int> g_skinRuns;
std::atomic<bool> g_releaseStatic;

void StaticBody(void *)
{
    // Held until the test lets it go, so that the emission command finds it pending.
    while (!g_releaseStatic.load())
        sched_yield();
    g_bspRunsSeenByStatic = g_bspRuns.load();
    ++g_staticRuns;
}

void BspBody(void *data)
{
    EXPECT_EQ(static_cast<GfxWorkerCmdEmit *>(data)->surfaceList, ADD_ALL_BSP_SURFACES_EMISSIVE_TRANS);
    ++g_bspRuns;
}

void SkinBody(void *)
{
    ++g_skinRuns;
}

// Inline (the main thread runs commands inside its waits) and with two worker threads.
class WorkerCmds : public testing::TestWithParam<uint32_t> {
protected:
    void SetUp() override
    {
        Sys_InitMainThread();
        g_staticRuns = g_bspRuns = g_bspRunsSeenByStatic = g_skinRuns = 0;
        g_releaseStatic = GetParam() == 1; // inline, nothing can run while the test waits
        jqInit();
        jqSetProcessorMask(GetParam());
        jqSetBatchPoolSize(16384, 16);
        jqStart();
        R_BindWorkerCmdBody(&r_dpvs_staticWorkerCmd, StaticBody);
        R_BindWorkerCmdBody(&r_add_bspWorkerCmd, BspBody);
        R_BindWorkerCmdBody(&r_model_skinWorkerCmd, SkinBody);
    }
    void TearDown() override
    {
        g_releaseStatic = true;
        Com_WaitAllWorkerCmds();
        jqStop();
        R_ResetWorkerCmdBodies();
    }
};

TEST_P(WorkerCmds, AnEmissionCommandRunsOnceAfterStaticVisibilityIsDone)
{
    uint8_t cell[16] = {};
    Com_AddWorkerCmd(&r_dpvs_staticWorkerCmd, cell, nullptr);
    GfxWorkerCmdEmit emit{};
    emit.surfaceList = ADD_ALL_BSP_SURFACES_EMISSIVE_TRANS;
    Com_AddWorkerCmd(&r_add_bspWorkerCmd, &emit, nullptr);
    if (GetParam() != 1) {
        // With workers the emission command keeps asking to be run again while the static
        // command is held.
        while (!jqPoll(&r_dpvs_staticModule.Group) || !jqPoll(&r_add_bspModule.Group))
            sched_yield();
        EXPECT_EQ(g_bspRuns.load(), 0);
        g_releaseStatic = true;
    }
    if (GetParam() == 1)
        jqWait(nullptr, 0, 0); // the main thread takes the emission command first and puts it back
    else
        Com_WaitWorkerCmdsOfType(&r_add_bspWorkerCmd);
    EXPECT_EQ(g_staticRuns.load(), 1);
    EXPECT_EQ(g_bspRuns.load(), 1);
    EXPECT_EQ(g_bspRunsSeenByStatic.load(), 0);
}

TEST_P(WorkerCmds, SkinningNeverWaitsAndATypeWithoutBodyFinishes)
{
    EXPECT_FALSE(R_DynamicFenceBusy());
    uint8_t skin[48] = {};
    Com_AddWorkerCmd(&r_model_skinWorkerCmd, skin, nullptr);
    uint8_t lit[20] = {};
    Com_AddWorkerCmd(&r_draw_litWorkerCmd, lit, nullptr);
    Com_WaitWorkerCmdsOfType(&r_model_skinWorkerCmd);
    Com_WaitWorkerCmdsOfType(&r_draw_litWorkerCmd);
    EXPECT_EQ(g_skinRuns.load(), 1);
    EXPECT_FALSE(jqPoll(&r_draw_litModule.Group));
}

// A wait for one type whose commands wait for another queued type ends: inline, the main thread
// runs the other type's commands too.
TEST_P(WorkerCmds, WaitingForATypeRunsTheQueuedTypeItWaitsFor)
{
    struct Case {
        WorkerCmdType *waited;
        WorkerCmdType *awaited;
        int awaitedBodyRuns;
    };
    const Case cases[] = {
        {&fx_update_remainingWorkerCmd, &fx_update_spotWorkerCmd, 0},
        {&r_add_bspWorkerCmd, &r_dpvs_staticWorkerCmd, 1},
    };
    g_releaseStatic = true;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.waited->Module->Name);
        g_staticRuns = 0;
        GfxWorkerCmdEmit data[2] = {};
        data[0].surfaceList = ADD_ALL_BSP_SURFACES_EMISSIVE_TRANS;
        // The waiting command is queued first, so that it is taken (and put back) first.
        Com_AddWorkerCmd(c.waited, data, nullptr);
        Com_AddWorkerCmd(c.awaited, data, nullptr);
        Com_WaitWorkerCmdsOfType(c.waited);
        EXPECT_FALSE(jqPoll(&c.waited->Module->Group));
        EXPECT_FALSE(jqPoll(&c.awaited->Module->Group));
        EXPECT_EQ(g_staticRuns.load(), c.awaitedBodyRuns);
    }
}

INSTANTIATE_TEST_SUITE_P(InlineAndWorkers, WorkerCmds, testing::Values(1u, 0x7u));

} // namespace
