// The client game's frame runs the physics ropes over the renderer's three-cell world: the rope
// list is emptied as the frame begins, the ropes move, the visible ones are listed and become
// code-mesh draw surfaces of the view; without a renderer drawing a world none of it runs.
#include <gtest/gtest.h>

#include <vector>

#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_view.h"
#include "cgame_mp/cg_submit_frame_mp.h"
#include "gfx_d3d/r_drawsurf.h"
#include "gfx_d3d/r_render_scene_e2e_fixture.h"
#include "gfx_d3d/r_rope_render.h"
#include "physics/phys_rope.h"
#include "support/cg_mp_state_reset.h"
#include "support/cg_harness.h"
#include "support/cg_world_frame.h"
#include "support/cg_snapshot_feed.h"
#include "support/rope_array.h"
#include "universal/com_vector.h"
#include "universal/com_workercmds.h"
#include "zk/jobqueue/jobqueue.h"

namespace {

// The player stands at x = 10 in cell 0 looking along +x.
class ClientGameFrameRopes : public RenderSceneEndToEnd {
protected:
    CgHarness m_harness;
    CgSnapshotFeed m_feed;
    RopeArrayScope m_ropes{4};

    void SetUp() override
    {
        RenderSceneEndToEnd::SetUp();
        CgMpTest_ForgetSceneRefdefs();
        Rope_RegisterDvars();
        // Room in the frame's code mesh for a few ropes.
        GfxFrameMeshLimits limits = R_BuildFrameMeshLimits();
        limits.codeMeshes = 16;
        limits.codeMeshIndices = 16 * GFX_CODE_MESH_INDEX_LIMIT * 8;
        limits.codeMeshVerts = 16 * GFX_CODE_MESH_VERT_LIMIT * 8;
        R_SetFrameMeshLimits(limits);
        for (int t : {100, 150})
            Vec3Set(m_feed.Add(t).ps.origin, 10.0f, 0.0f, 0.0f);
        CgameStatic *cgs = CG_GetLocalClientStatics(0);
        cgs->viewWidth = 640;
        cgs->viewHeight = 480;
    }
    void TearDown() override
    {
        R_ResetRopes();
        R_SetFrameMeshLimits(R_BuildFrameMeshLimits());
        CgMpTest_ForgetSceneRefdefs();
        RenderSceneEndToEnd::TearDown();
    }
    static int ClientFrame(int serverTime) { return CgWorldFrame_Run(serverTime); }
    // A map rope across the line of sight at x (behind the player for x below 10), pinned to
    // the world at both ends.
    void HangRope(int index, float x)
    {
        const vec3_t start = {x, -10.0f, 10.0f};
        const vec3_t end = {x, 10.0f, 10.0f};
        Rope_Create(index, start, end, 24.0f, 1.0f, 1.8f, 1.0f, 1);
        Rope_SetMaterial(index, &m_material.material);
        Rope_AddConstraint(index, 0, start, 0, 0, ROPE_CONSTRAINT_WORLD);
        const int last = Rope_GetNumParticles(index) - 1;
        Rope_AddConstraint(index, last, end, 0, 0, ROPE_CONSTRAINT_WORLD);
    }
};

TEST_F(ClientGameFrameRopes, ARopeInViewIsListedAndDrawnAsACodeMeshAndTheListEmptiesAtTheNextFrame)
{
    HangRope(0, 50.0f);  // ahead, in cell 0
    HangRope(1, -60.0f); // behind the player
    ASSERT_EQ(ClientFrame(100), 1);
    ASSERT_EQ(ClientFrame(120), 1);
    const Rope *seen = Rope_Get(0);
    EXPECT_GT(seen->updateCount, 0) << "the frame moved the rope";
    const GfxRopeList *list = R_GetRopeList();
    ASSERT_EQ(list->count, 1) << "only the rope ahead is listed";
    const GfxRope &listed = list->ropes[0];
    EXPECT_EQ(listed.material, &m_material.material);
    EXPECT_EQ(listed.points, seen->renderBuffers[seen->currentRenderBuffer].points);
    EXPECT_EQ(listed.visibilityBits & 1u, 1u);
    ASSERT_EQ(frontEndDataOut->viewInfoCount, 1);
    EXPECT_EQ(R_GetCodeMeshCount(), 1);
    EXPECT_EQ(RenderSceneTest_ViewKeysOfType(SF_ROPE_MESH).size(), 1u) << "the rope's code mesh is in the view's draw lists";

    // Out of the renderer's frame the next client frame lists and draws nothing new, and the
    // list the last frame left is emptied only by a frame that runs.
    rg.inFrame = false;
    const int moves = seen->updateCount;
    ASSERT_EQ(ClientFrame(140), 1);
    rg.inFrame = true;
    EXPECT_EQ(seen->updateCount, moves) << "no rope moved outside the renderer's frame";
    EXPECT_EQ(list->count, 1);

    // The next frame that runs starts with an empty list: a rope taken down is not listed again.
    Rope_Clear(0);
    ASSERT_EQ(ClientFrame(150), 1);
    EXPECT_EQ(list->count, 0);
    EXPECT_EQ(R_GetCodeMeshCount(), 0);
    EXPECT_TRUE(RenderSceneTest_ViewKeysOfType(SF_ROPE_MESH).empty());

    // The next map's ropes replace the array the list points into: the list is emptied with it.
    HangRope(0, 50.0f);
    ASSERT_EQ(ClientFrame(170), 1);
    ASSERT_EQ(list->count, 1);
    Rope_InitAll();
    EXPECT_EQ(list->count, 0);
}

} // namespace
