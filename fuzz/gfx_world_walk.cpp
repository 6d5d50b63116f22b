// A BSP map's render world seen from inside: the world loads as gfx_world loads it, then one camera
// frame from the first cell's centre walks its portals, culls the cells' trees (inline worker
// commands), emits the visible world surfaces and static models into their stages and merges them
// into the view's draw lists, the map's models drawn as scene brushes by the scene objects' jobs;
// the sun partitions' and the primary lights' spot-shadow emission run over the same world; the
// view's fog, exposure and shadow switches then follow a move through the world's volumes.
#include "gfx_world_frame.h"

#include "gfx_d3d/r_add_bsp.h"
#include "gfx_d3d/r_add_staticmodel.h"
#include "gfx_d3d/r_dpvs_entity.h"
#include "gfx_d3d/r_dpvs_static.h"
#include "gfx_d3d/r_fog.h"
#include "gfx_d3d/r_rendercmds.h"
#include "gfx_d3d/r_volumes.h"
#include "gfx_d3d/r_workercmds.h"

namespace {

// One camera frame from the first cell's centre looking along +x, as the client game runs it;
// then the sun partitions' emission over the same visibility.
void RenderFrom(const GfxWorld *world)
{
    GfxWorldFuzz_BeginFrame();
    // The map's models as scene brushes: their surfaces go through the scene objects' jobs.
    const float zero[3] = {};
    for (int m = 0; m < world->modelCount && m < 8 && world->models; ++m)
        R_AddBrushModelToScene(&world->models[m], zero, zero, 1 + m, 0);
    refdef_t refdef = GfxWorldFuzz_CellView(world->cells[0]);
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
    GfxWorldFuzz_EndFrame();
}

} // namespace

void Fuzz_Init()
{
    GfxWorldFuzz_InitFrames();
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    GfxWorldFuzz_LoadAndUse(input, size, [](GfxWorld *world) {
        // The eye is the harness's, not the map's: a cell too large to have a centre is left out.
        if (GfxWorldFuzz_HasCellView(world))
            RenderFrom(world);
    });
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    return GfxWorldFuzz_Seeds();
}
