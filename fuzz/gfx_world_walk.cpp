// A BSP map's render world seen from inside: the world loads as gfx_world loads it, then one camera
// frame walks its portals from the first cell's centre, culls the cells' trees (inline worker
// commands), emits the visible world surfaces and static models into their stages and merges them
// into the frame's draw list.
#include "gfx_world_common.h"

#include <algorithm>

#include "gfx_d3d/r_add_bsp.h"
#include "gfx_d3d/r_add_staticmodel.h"
#include "gfx_d3d/r_dpvs.h"
#include "gfx_d3d/r_dpvs_static.h"
#include "gfx_d3d/r_dpvs_test_world.h"
#include "gfx_d3d/r_rendercmds.h"
#include "gfx_d3d/r_scene.h"
#include "gfx_d3d/r_workercmds.h"
#include "universal/com_workercmds.h"
#include "win32/win_threads.h"
#include "zk/jobqueue/jobqueue.h"

namespace {

void EmitView(const GfxViewParms *vp, const float eye[3])
{
    R_InitWorldDrawSurfs();
    GfxLodParms &lod = rg.correctedLodParms[0];
    lod = GfxLodParms{};
    std::copy(eye, eye + 3, lod.origin);
    lod.ramp[0].rigid.scale = 1.0f;
    lod.valid = true;
    for (int list = 0; list <= ADD_ALL_BSP_SURFACES_EMISSIVE_TRANS; ++list) {
        R_AddAllBspDrawSurfacesCamera(list, {}, true, vp);
        R_SortAllBspSurfacesCamera(list);
    }
    R_AddAllStaticModelSurfacesCamera(0, 0, {}, false, true, vp);
    R_SortAllStaticModelSurfacesCamera();
    const GfxSunShadowPartitionViews sun{{vp, vp}};
    R_AddAllBspSurfacesSunShadow(&sun);
    R_AddAllStaticModelSurfacesSunShadow(0, &sun);
    R_MergeAndEmitDrawSurfLists(0, DRAW_SURF_TYPE_COUNT, frontEndDataOut);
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
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    BspLoadScope scope;
    WorldGuard guard;
    scope.LoadMap(FuzzBytes(input, input + size));
    GfxWorld *world = R_LoadWorldInternal(BspLoadScope::kName);
    rgp.world = world;
    if (world->dpvsPlanes.cellCount <= 0 || !world->cells)
        return;
    rg.registered = true;
    rg.inFrame = true;
    R_ToggleSmpFrame();
    R_InitSceneDrawSurfStages();
    std::memset(&dpvsGlob, 0, sizeof(dpvsGlob));
    R_DpvsSetViewContext(0, SCENE_VIEW_CAMERA);
    R_ClearScene(0, false, false);
    const GfxCell &cell = world->cells[0];
    const float eye[3] = {(cell.mins[0] + cell.maxs[0]) * 0.5f, (cell.mins[1] + cell.maxs[1]) * 0.5f,
                          (cell.mins[2] + cell.maxs[2]) * 0.5f};
    const float forward[3] = {1.0f, 0.0f, 0.0f};
    GfxViewParms vp;
    DpvsTest_MakeViewParms(&vp, eye, forward);
    R_DpvsSetupCameraView(&vp, 65);
    R_DpvsGetVisibleCells(R_DpvsCellForPoint(eye));
    Com_WaitWorkerCmdsOfType(&r_dpvs_staticWorkerCmd);
    EmitView(&vp, eye);
    Com_WaitAllWorkerCmds();
    rg.inFrame = false;
    rg.registered = false;
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    return GfxWorldFuzz_Seeds();
}
