#pragma once
// The frame the scene and draw-surface tests add into: registered, in a frame, the dedicated
// configuration, the entity-indexed lists allocated and every per-frame list empty. Warnings
// print at most once per frame at 60 frames a second until NextWarningFrame.
#include "gfx_d3d/r_dpvs.h"
#include "gfx_d3d/r_drawsurf.h"
#include "gfx_d3d/r_scene.h"
#include "gfx_d3d/r_test_support.h"
#include "gfx_d3d/r_warn.h"
#include "win32/win_threads.h"

class SceneFrameTest : public RendererTest {
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        Sys_InitMainThread();
        R_SetConfig(&GFX_DEDICATED_CONFIG);
        R_InitSceneBuffers();
        R_ShutdownScene();
        R_ResetDrawSurfFrame();
        R_SetFrameMeshLimits(R_BuildFrameMeshLimits());
        R_SetWarningFrameRate(60.0f);
        rg.registered = true;
        rg.inFrame = true;
        rg.frontEndFrameCount = 1;
    }
    void TearDown() override
    {
        R_ShutdownScene();
        R_ResetDrawSurfFrame();
        R_SetFrameMeshLimits(R_BuildFrameMeshLimits());
        for (int stage = 0; stage < DRAW_SURF_TYPE_COUNT; ++stage) {
            g_sceneDrawSurfs.drawSurfs[stage] = nullptr;
            g_sceneDrawSurfs.maxDrawSurfCount[stage] = 0;
        }
        RendererTest::TearDown();
    }
    // Far enough on that every warning prints again.
    static void NextWarningFrame() { rg.frontEndFrameCount += 1000; }
};
