// The effect and skeleton worker glue: effect chunks of 128 and the batches of scene models.
#include <gtest/gtest.h>

#include <mutex>
#include <utility>
#include <vector>

#include "EffectsCore/fx_system.h"
#include "EffectsCore/fx_update.h"
#include "gfx_d3d/r_scene.h"
#include "gfx_d3d/r_skin_records.h"
#include "gfx_d3d/r_workercmds.h"
#include "gfx_d3d/r_workercmds_glue.h"
#include "universal/com_workercmds.h"
#include "win32/win_threads.h"
#include "zk/jobqueue/jobqueue.h"

namespace {

// Guards the records below while command bodies write them. The tests read them without the lock,
// after waiting for the commands concerned.
std::mutex g_lock;
std::vector<std::pair<int, int>> g_chunks;
std::vector<int> g_batches;
int g_others;

// Records the range a chunk was given, first included and last excluded.
void ChunkBody(void *data)
{
    const auto *cmd = static_cast<const GfxFxUpdateCmd *>(data);
    std::lock_guard<std::mutex> lock(g_lock);
    g_chunks.emplace_back(cmd->first, cmd->last);
}

// Keeps the size of the batch alone, which is enough to tell a full one from a flushed rest.
void BatchBody(void *data)
{
    std::lock_guard<std::mutex> lock(g_lock);
    g_batches.push_back(static_cast<const GfxModelSkelBatch *>(data)->count);
}

void OtherBody(void *)
{
    std::lock_guard<std::mutex> lock(g_lock);
    ++g_others;
}

std::vector<int> g_thermal;

// Counts along with OtherBody, so g_others covers both the post-update and the non-sprite
// commands.
void NonSpriteBody(void *data)
{
    std::lock_guard<std::mutex> lock(g_lock);
    ++g_others;
    g_thermal.push_back(static_cast<const GfxFxUpdateCmd *>(data)->thermal);
}

class WorkerCmdsGlue : public testing::Test {
protected:
    void SetUp() override
    {
        Sys_InitMainThread();
        g_chunks.clear();
        g_batches.clear();
        g_others = 0;
        jqInit();
        // With this mask the main thread runs the commands inside its waits, so the records come
        // in queue order and can be compared as ordered lists.
        jqSetProcessorMask(1);
        jqSetBatchPoolSize(16384, 16);
        jqStart();
        for (WorkerCmdType *type : {&fx_updateWorkerCmd, &fx_update_portalledWorkerCmd})
            R_BindWorkerCmdBody(type, ChunkBody);
        R_BindWorkerCmdBody(&fx_post_updateWorkerCmd, OtherBody);
        R_BindWorkerCmdBody(&fx_draw_nonspriteWorkerCmd, NonSpriteBody);
        g_thermal.clear();
        R_BindWorkerCmdBody(&model_skelWorkerCmd, BatchBody);
        m_system = FX_GetSystem(0);
        m_saved = {m_system->isInitialized, m_system->shared};
        // The effect system is a global: it is marked as initialized and given the fixture's own
        // shared state, so Range() alone decides which effects are active.
        m_system->isInitialized = true;
        m_system->shared = &m_shared;
        R_ResetModelSkelBatch();
    }
    void TearDown() override
    {
        // The commands have to finish while their bodies and m_shared are still in place; then the
        // queue stops, and the bodies and the system go back.
        Com_WaitAllWorkerCmds();
        jqStop();
        R_ResetWorkerCmdBodies();
        R_ResetModelSkelBatch();
        m_system->isInitialized = m_saved.first;
        m_system->shared = m_saved.second;
    }
    // Sets the active effects to first up to but not including end; equal values mean none.
    void Range(int first, int end)
    {
        m_shared.firstActiveEffect.store(first);
        m_shared.firstNewEffect.store(end);
    }

    FxSystem *m_system = nullptr;
    FxSystemShared m_shared{};
    std::pair<bool, FxSystemShared *> m_saved;
};

TEST_F(WorkerCmdsGlue, EffectsAreUpdatedInChunksOf128AndThePortalledPassAlwaysQueuesItsTwoCommands)
{
    // 300 effects make two full chunks and a last one of 300 - 256 = 44.
    Range(0, 300);
    R_UpdateNonDependentEffects(0);
    Com_WaitWorkerCmdsOfType(&fx_updateWorkerCmd);
    EXPECT_EQ(g_chunks, (std::vector<std::pair<int, int>>{{0, 128}, {128, 256}, {256, 300}}));
    g_chunks.clear();
    // An empty range that does not start at 0 queues no update chunk, yet the post-update and
    // non-sprite commands still come.
    Range(40, 40);
    R_UpdatePortalledEffects(0, nullptr, false);
    R_WaitForFXUpdateWorkerCmds();
    R_WaitForFXNonSpriteWorkerCmds();
    EXPECT_TRUE(g_chunks.empty());
    EXPECT_EQ(g_others, 2);
}

TEST_F(WorkerCmdsGlue, TheNonSpriteDrawCommandCarriesTheFramesInfraredView)
{
    Range(0, 0);
    for (const uint8_t infrared : {uint8_t{0}, uint8_t{1}}) {
        // The command is a local of this pass, and both waits end before it goes out of scope.
        const FxCmd cmd = {m_system, 0, infrared, 0};
        R_UpdateSpriteEffects(&cmd, nullptr);
        R_WaitForFXUpdateWorkerCmds();
        R_WaitForFXNonSpriteWorkerCmds();
    }
    EXPECT_EQ(g_thermal, (std::vector<int>{0, 1}));
}

TEST_F(WorkerCmdsGlue, TheEighthSceneModelQueuesOneBatchAndAFlushQueuesTheRest)
{
    // Eleven models are one full batch of 8 and a rest of 3.
    GfxSceneModel models[11] = {};
    for (int i = 0; i < 8; ++i)
        R_AddModelSkelBatch(&models[i]);
    for (int i = 8; i < 11; ++i)
        R_AddModelSkelBatch(&models[i]);
    R_WaitForSkelWorkerCmds();
    // Waiting does not send the partly filled batch; the three models stay back until the flush.
    EXPECT_EQ(g_batches, (std::vector<int>{8}));
    R_FlushModelSkelBatch();
    R_FlushModelSkelBatch(); // nothing left
    R_WaitForSkelWorkerCmds();
    // The second flush found nothing, so no batch of size 0 is recorded.
    EXPECT_EQ(g_batches, (std::vector<int>{8, 3}));
}

} // namespace
