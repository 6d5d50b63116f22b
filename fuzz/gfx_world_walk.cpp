// A BSP map's render world seen from inside: the world loads as gfx_world loads it, then one camera
// frame from the first cell's centre walks its portals, culls the cells' trees (inline worker
// commands), emits the visible world surfaces and static models into their stages and merges them
// into the view's draw lists, the map's models drawn as scene brushes by the scene objects' jobs;
// the sun partitions' and the primary lights' spot-shadow emission run over the same world; the
// view's fog, exposure and shadow switches then follow a move through the world's volumes.
#include "gfx_world_common.h"

#include <cmath>
#include <cstring>

#include "gfx_d3d/r_add_bsp.h"
#include "gfx_d3d/r_add_staticmodel.h"
#include "gfx_d3d/r_dpvs.h"
#include "gfx_d3d/r_dpvs_entity.h"
#include "gfx_d3d/r_dpvs_static.h"
#include "gfx_d3d/r_fog.h"
#include "gfx_d3d/r_rendercmds.h"
#include "gfx_d3d/r_view.h"
#include "gfx_d3d/r_scene.h"
#include "gfx_d3d/r_volumes.h"
#include "gfx_d3d/r_workercmds.h"
#include "universal/com_workercmds.h"
#include "win32/win_threads.h"
#include "zk/jobqueue/jobqueue.h"

namespace {

// One camera frame from the first cell's centre looking along +x, as the client game runs it;
// then the sun partitions' emission over the same visibility.
void RenderFrom(const GfxWorld *world)
{
    rg.registered = true;
    rg.inFrame = true;
    rg.viewInfoCount = 0;
    R_ToggleSmpFrame();
    std::memset(&dpvsGlob, 0, sizeof(dpvsGlob));
    R_DpvsSetViewContext(0, SCENE_VIEW_CAMERA);
    R_ClearScene(0, false, false);
    // The map's models as scene brushes: their surfaces go through the scene objects' jobs.
    const float zero[3] = {};
    for (int m = 0; m < world->modelCount && m < 8 && world->models; ++m)
        R_AddBrushModelToScene(&world->models[m], zero, zero, 1 + m, 0);
    const GfxCell &cell = world->cells[0];
    refdef_t refdef{};
    refdef.width = 640;
    refdef.height = 480;
    refdef.tanHalfFovX = refdef.tanHalfFovY = 1.0f;
    refdef.lodTanHalfFov[0] = refdef.lodTanHalfFov[1] = 0.5f;
    refdef.lodScaleRigid = refdef.lodScaleSkinned = 1.0f;
    for (int k = 0; k < 3; ++k) {
        refdef.vieworg[k] = (cell.mins[k] + cell.maxs[k]) * 0.5f;
        refdef.viewaxis[k][k] = 1.0f;
    }
    refdef.cameraCut = true;
    R_InitRefdefVolumes(&refdef);
    R_SetupRefdef(&refdef);
    GfxViewParms *vp = R_SetupViewParms(&refdef);
    // The map's sun shadows the frame: its partitions, their cells and caster lists.
    R_SetSunShadowsAllowed(true);
    R_SetupVisibilityEarly(vp, 65, true);
    R_RenderScene(&refdef, vp, vp);
    R_SetSunShadowsAllowed(false);
    refdef.cameraCut = false;
    refdef.time += 500;
    refdef.vieworg[0] += 100.0f;
    R_UpdateFogVolumes(&refdef);
    R_SetupFog(&refdef);
    R_UpdateExposure(&refdef);
    R_UpdateShadowVolumes(refdef.vieworg);
    GfxSunShadow sun{};
    sun.partition[0].shadowViewParms = sun.partition[1].shadowViewParms = *vp;
    R_AddAllBspSurfacesSunShadow(&sun);
    R_AddAllStaticModelSurfacesSunShadow(0, &sun);
    // The first primary lights past the sun as spot shadows, one tile each.
    const uint32_t lights = world->primaryLightCount;
    for (uint32_t light = 2, tile = 0; light < lights && tile < GFX_SPOT_SHADOW_TILES; ++light, ++tile) {
        R_AddBspSpotShadowSurfaces(int(tile), light, vp);
        R_AddAllStaticModelSurfacesSpotShadow(0, int(tile), light, vp);
    }
    Com_WaitAllWorkerCmds();
    rg.inFrame = false;
    rg.registered = false;
}

} // namespace

void Fuzz_Init()
{
    GfxWorldFuzz_Init();
    Sys_InitMainThread();
    R_SetConfig(&GFX_DEDICATED_CONFIG);
    R_InitSceneBuffers();
    jqInit();
    jqSetProcessorMask(1);
    jqSetBatchPoolSize(16384, 16);
    jqStart();
    R_SetMaxDrawSurfs(GFX_DRAWSURF_CAPACITY);
    R_SetMaxSceneSurfsSize(SCENE_SURFS_CAPACITY);
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    GfxWorldFuzz_LoadAndUse(input, size, [](GfxWorld *world) {
        if (world->dpvsPlanes.cellCount <= 0 || !world->cells)
            return;
        // The eye is the harness's, not the map's: a cell too large to have a centre is left out.
        const GfxCell &cell = world->cells[0];
        for (int k = 0; k < 3; ++k) {
            if (!std::isfinite((cell.mins[k] + cell.maxs[k]) * 0.5f))
                return;
        }
        RenderFrom(world);
    });
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    return GfxWorldFuzz_Seeds();
}
