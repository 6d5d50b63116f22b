// The cameras and screen effects through the client game's frame: the server's script camera
// takes the view, a dead player is drawn in third person, a script depth of field reaches the
// refdef, and the script camera ends when its entity leaves the snapshot.
#include <gtest/gtest.h>

#include "bgame/bg_pmove.h"
#include "cgame/cg_camera_extra.h"
#include "cgame/cg_main.h"
#include "cgame/cg_view.h"
#include "support/cg_harness.h"
#include "support/cg_snapshot_feed.h"

namespace {

TEST(CgViewFrameCameras, TheScriptCameraAndTheScreenEffectsRunInTheFrame)
{
    CgHarness harness;
    harness.Init(0);
    CgSnapshotFeed feed;
    for (int t = 100; t <= 600; t += 100) {
        CgFedSnapshot &snap = feed.Add(t);
        snap.ps.dofFarEnd = 900.0f;
        snap.ps.dofNearBlur = 8.0f;
        snap.ps.pm_type = t >= 500 ? PM_DEAD : PM_NORMAL;
        if (t <= 400)
            feed.AddEntity(snap, 60, ET_GENERAL, 300.0f);
    }
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
    ASSERT_EQ(CG_DrawActiveFrame(0, 100, 0, 0, 0, 1), 1);
    EXPECT_EQ(cgameGlob->refdef.dof.farEnd, 900.0f);
    EXPECT_EQ(cgameGlob->refdef.dof.nearBlur, 8.0f);
    EXPECT_NE(cgameGlob->renderingThirdPerson, 1) << "first person (2 while the renderer draws the player's shadow)";

    CgHarness::RunServerCommand("X 1");
    CgHarness::RunServerCommand("X 2 500 600 700 0 90 0");
    ASSERT_EQ(CG_DrawActiveFrame(0, 200, 0, 0, 0, 1), 1);
    EXPECT_FLOAT_EQ(cgameGlob->refdef.vieworg[0], 500.0f);
    EXPECT_FLOAT_EQ(cgameGlob->refdef.vieworg[2], 700.0f);
    EXPECT_NEAR(cgameGlob->refdef.viewaxis[0][1], 1.0f, 1e-5f);
    EXPECT_EQ(cgameGlob->renderingThirdPerson, 1) << "the script camera shows the player";

    // Placed at an entity that then leaves the snapshot: the camera ends instead of following
    // nothing.
    CgHarness::RunServerCommand("X 4 60");
    ASSERT_EQ(CG_DrawActiveFrame(0, 300, 0, 0, 0, 1), 1);
    ASSERT_TRUE(CG_ScrCamActive(0));
    EXPECT_FLOAT_EQ(cgameGlob->refdef.vieworg[0], 300.0f);
    ASSERT_EQ(CG_DrawActiveFrame(0, 400, 0, 0, 0, 1), 1);
    EXPECT_FALSE(CG_ScrCamActive(0));

    ASSERT_EQ(CG_DrawActiveFrame(0, 500, 0, 0, 0, 1), 1);
    EXPECT_EQ(cgameGlob->renderingThirdPerson, 1) << "dead";
    harness.Shutdown();
}

} // namespace
