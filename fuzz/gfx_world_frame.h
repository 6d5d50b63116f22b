#pragma once
// What the render-world targets that draw frames share: the renderer's scene buffers and job
// queue started once, a frame's begin and end around the scene the target adds, and the camera
// the client game would place at the first cell's centre looking along +x.
#include "gfx_world_common.h"
#include "scene_jobs.h"

#include <cmath>
#include <cstring>

#include "gfx_d3d/r_dpvs.h"
#include "gfx_d3d/r_dpvs_entity.h"
#include "gfx_d3d/r_scene.h"
#include "gfx_d3d/r_drawsurf.h"
#include "gfx_d3d/r_view.h"
#include "gfx_d3d/r_volumes.h"
#include "universal/com_workercmds.h"

// Once per process, after GfxWorldFuzz_Init's configuration: the scene jobs and the draw-surface
// capacities.
inline void GfxWorldFuzz_InitFrames()
{
    GfxWorldFuzz_Init();
    Fuzz_StartSceneJobs();
    R_SetMaxDrawSurfs(GFX_DRAWSURF_CAPACITY);
    R_SetMaxSceneSurfsSize(SCENE_SURFS_CAPACITY);
}

// The eye is the harness's, not the map's: a world without cells or with a first cell too large
// to have a centre has no view.
inline bool GfxWorldFuzz_HasCellView(const GfxWorld *world)
{
    if (world->dpvsPlanes.cellCount <= 0 || !world->cells)
        return false;
    const GfxCell &cell = world->cells[0];
    for (int k = 0; k < 3; ++k) {
        if (!std::isfinite((cell.mins[k] + cell.maxs[k]) * 0.5f))
            return false;
    }
    return true;
}

// The frame opened with an empty scene; what the target adds to the scene follows.
inline void GfxWorldFuzz_BeginFrame()
{
    rg.registered = true;
    rg.inFrame = true;
    rg.viewInfoCount = 0;
    R_ToggleSmpFrame();
    std::memset(&dpvsGlob, 0, sizeof(dpvsGlob));
    R_DpvsSetViewContext(0, SCENE_VIEW_CAMERA);
    R_ClearScene(0, false, false);
}

// The refdef of a camera at the cell's centre (moved by step, a cut unless one is given), set up
// as the client game's view is; inside an open frame.
inline refdef_t GfxWorldFuzz_CellView(const GfxCell &cell, const float *step = nullptr, int time = 0)
{
    refdef_t refdef{};
    refdef.width = 640;
    refdef.height = 480;
    refdef.tanHalfFovX = refdef.tanHalfFovY = 1.0f;
    refdef.lodTanHalfFov[0] = refdef.lodTanHalfFov[1] = 0.5f;
    refdef.lodScaleRigid = refdef.lodScaleSkinned = 1.0f;
    for (int k = 0; k < 3; ++k) {
        refdef.vieworg[k] = (cell.mins[k] + cell.maxs[k]) * 0.5f + (step ? step[k] : 0.0f);
        refdef.viewaxis[k][k] = 1.0f;
    }
    refdef.time = time;
    refdef.cameraCut = !step;
    R_InitRefdefVolumes(&refdef);
    R_SetupRefdef(&refdef);
    return refdef;
}

// The frame's jobs finished and the frame closed.
inline void GfxWorldFuzz_EndFrame()
{
    Com_WaitAllWorkerCmds();
    rg.inFrame = false;
    rg.registered = false;
}
