// The draw calls of a frame: the views the front end finished are split into draw-list batches,
// each recorded by a worker into its own deferred context of the null device.
#include <gtest/gtest.h>

#include "gfx_d3d/r_add_draw_calls.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_workercmds.h"
#include "gfx_d3d/rb_drawlist_cmds.h"
#include "gfx_d3d/rb_shadow.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "support/rb_backend_data.h"
#include "support/rb_frame_fixture.h"
#include "universal/com_workercmds.h"
#include "zk/jobqueue/jobqueue.h"

namespace {

// Shared state is global: the worker setting, the registered views and the job queue outlive a
// test, so SetUp empties or saves them and TearDown puts them back. Tests register a view, run the
// frame command or R_AddDrawCalls, then wait on the batch groups in m_frame's view 0.
class AddDrawCallsTest : public RbFrameTest {
protected:
    void SetUp() override
    {
        // The setting is read before it is overwritten; the other way round TearDown would restore
        // the forced value.
        RbFrameTest::SetUp();
        m_worker = Dvar_GetBool(r_cmdbuf_worker);
        Dvar_SetBool(r_cmdbuf_worker, true);
        R_ClearDrawCallViews();
        // One processor: queued batches run when something waits for them.
        jqInit();
        jqSetProcessorMask(1);
        jqSetBatchPoolSize(16384, 16);
        jqStart();
    }
    void TearDown() override
    {
        // The order matters: the worker command is what queues batches, so it is waited for first,
        // then the batch groups it may have filled. The queue stops after both, and the contexts
        // the batches record into are released last.
        Com_WaitAllWorkerCmds();
        for (GfxViewCmdBufs &bufs : m_frame.Data()->viewCmdBufs)
            for (jqBatchGroup &group : bufs.batches)
                jqWait(&group, 0, 0);
        jqStop();
        R_ReleaseDrawCallContexts();
        R_ClearDrawCallViews();
        Dvar_SetBool(r_cmdbuf_worker, m_worker);
        RbFrameTest::TearDown();
    }
    void ListOf(int drawListType, int count)
    {
        // The keys differ in object id alone, 0 to count - 1; the other key fields keep RbKey's
        // defaults.
        std::vector<GfxDrawSurf> keys;
        for (int i = 0; i < count; ++i) {
            RbKey key;
            key.objectId = static_cast<uint32_t>(i);
            keys.push_back(RbMakeKey(key));
        }
        m_frame.List(drawListType, keys);
        m_frame.View()->drawList[drawListType].viewInfo = m_frame.View();
    }
    // Looks at view 0, the slot set the tests read throughout.
    bool Pending(int slot) { return m_frame.Data()->viewCmdBufs[0].pending[slot] != 0; }

    RbBackEndDataBuilder m_frame;
    bool m_worker = false;
};

TEST_F(AddDrawCallsTest, TheFrameCommandQueuesOneBatchPerPartOfEachLitListIntoItsOwnContext)
{
    ListOf(DRAW_LIST_DEPTH_HACK, 1);
    ListOf(DRAW_LIST_LIGHT_MAP, 3);
    ListOf(DRAW_LIST_LIT_POST_RESOLVE, 1); // drawn by the back end itself
    R_AddViewInfoForDrawCalls(m_frame.View(), m_frame.Data(), 0);
    // The command's data is the pointer itself, hence the address of a local, which has to stay
    // alive until the wait below returns.
    GfxBackEndData *data = m_frame.Data();
    // The client's road: the frame command, run when the issue waits for it.
    Com_AddWorkerCmd(&r_add_draw_callsWorkerCmd, &data, nullptr);
    Com_WaitWorkerCmdsOfType(&r_add_draw_callsWorkerCmd);
    EXPECT_EQ(0, R_GetDrawCallViewCount()) << "the registration is cleared";

    const struct {
        int slot;
        bool queued;
    } cases[] = {
        {CMDBUF_DEPTH_HACK, true},     {CMDBUF_LIGHT_MAP_0, true}, {CMDBUF_LIGHT_MAP_0 + 1, true},
        {CMDBUF_LIT_POST_RESOLVE, false}, {CMDBUF_TRANS, false},    {CMDBUF_LIT, false},
    };
    // A pending mark and a device context go together: a slot has both or neither. The three
    // light-map surfaces take two slots, while the lists left empty take none.
    for (const auto &c : cases) {
        EXPECT_EQ(c.queued, Pending(c.slot)) << c.slot;
        EXPECT_EQ(c.queued, m_frame.Data()->viewCmdBufs[0].cmdBufs[c.slot].device != nullptr) << c.slot;
    }
    EXPECT_TRUE(R_DrawCallBatchesPending(&data)) << "the batches wait to be run";
    // Each batch finishes its context into the slot's command list (the prepass's among them).
    for (jqBatchGroup &group : m_frame.Data()->viewCmdBufs[0].batches)
        jqWait(&group, 0, 0);
    EXPECT_FALSE(R_DrawCallBatchesPending(&data));
    for (const auto &c : cases)
        EXPECT_EQ(c.queued, dx.cmdBuf[0].list[c.slot] != nullptr) << c.slot;
}

TEST_F(AddDrawCallsTest, WithoutTheWorkerSettingNothingIsQueuedAndTheViewsAreDropped)
{
    // SetUp switched the setting on. With it off the registration must still be used up, or this
    // view would be counted again in a later frame.
    Dvar_SetBool(r_cmdbuf_worker, false);
    ListOf(DRAW_LIST_LIT, 2);
    R_AddViewInfoForDrawCalls(m_frame.View(), m_frame.Data(), 0);
    R_AddDrawCalls();
    EXPECT_EQ(0, R_GetDrawCallViewCount());
    EXPECT_FALSE(Pending(CMDBUF_LIT));
    GfxBackEndData *data = m_frame.Data();
    EXPECT_FALSE(R_DrawCallBatchesPending(&data));
}

TEST_F(AddDrawCallsTest, DepthPassesAreQueuedForTheSunsPartitionsTheSpotShadowsAndThePrepass)
{
    static GfxWorld world{};
    // Picks entry 1 of shadowableLightHasShadowMap as the sun's, the entry each case sets below.
    world.sunPrimaryLightIndex = 1;
    GfxWorld *savedWorld = rgp.world;
    rgp.world = &world;
    GfxBackEndData *data = m_frame.Data();
    const struct {
        bool sunShadowActive;
        bool sunHasMap;
        int spotShadows;
        bool sun, spot0, spot1;
    } cases[] = {
        {true, true, 2, true, true, true},
        {true, false, 1, false, true, false},
        {false, true, 2, false, false, false},
    };
    // With the sun shadow active but no map for the sun, one spot shadow still fills the first
    // spot slot. With it inactive, two spot shadows fill none, and the prepass is queued all the
    // same.
    for (const auto &c : cases) {
        m_frame.View()->sunShadowActive = c.sunShadowActive;
        data->shadowableLightHasShadowMap[1] = c.sunHasMap ? 1 : 0;
        data->spotShadowCount = c.spotShadows;
        // Registered anew in each pass, because R_AddDrawCalls clears the registration.
        R_AddViewInfoForDrawCalls(m_frame.View(), data, 0);
        R_AddDrawCalls();
        EXPECT_EQ(c.sun, Pending(CMDBUF_SUN_SHADOW_0));
        EXPECT_EQ(c.sun, Pending(CMDBUF_SUN_SHADOW_0 + 1));
        EXPECT_EQ(c.spot0, Pending(CMDBUF_SPOT_SHADOW_0));
        EXPECT_EQ(c.spot1, Pending(CMDBUF_SPOT_SHADOW_0 + 1));
        EXPECT_TRUE(Pending(CMDBUF_DEPTH_PREPASS)) << "the prepass of every view";
        // Each finished depth pass leaves its command list; then the frame's slots start empty.
        for (jqBatchGroup &group : data->viewCmdBufs[0].batches)
            jqWait(&group, 0, 0);
        EXPECT_NE(dx.cmdBuf[0].list[CMDBUF_DEPTH_PREPASS], nullptr);
        // As the back end would: every list executed and its slot cleared.
        R_ReleaseDrawCallContexts();
        // Marks left from the first case would make the expected false slots of the later cases
        // read as pending.
        for (uint8_t &pending : data->viewCmdBufs[0].pending)
            pending = 0;
    }
    // The world is a local static, so the global pointer goes back to the saved one before the
    // fixture is torn down.
    data->spotShadowCount = 0;
    data->shadowableLightHasShadowMap[1] = 0;
    m_frame.View()->sunShadowActive = false;
    rgp.world = savedWorld;
}

} // namespace
