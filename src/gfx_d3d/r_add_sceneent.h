#pragma once
// The camera surfaces of the frame's scene objects (entities, models, dynamic models, brushes,
// glass brushes and dynamic brushes), added by six worker commands queued into one group and
// waited for together; and the shadow-caster surfaces of the same objects for the two sun
// partitions and the spot-shadow tiles, added on the main thread.
#include <atomic>
#include <cstdint>

#include "gfx_d3d/r_drawsurf.h"
#include "gfx_d3d/r_scene_surfs.h"
#include "universal/com_workercmds.h"

struct DpvsClipPlane;
struct GfxLight;
struct GfxViewInfo;

enum : int {
    GFX_SCENE_ENT_SURF_SLOTS = 10,
    // Objects of one entity or model command.
    GFX_SCENE_ENT_SURF_RUN = 16,
};

// The stage of each camera region of scene objects; -1 for the slot no stage takes.
int R_SceneEntRegionStage(int region);

// The parameter block of the six commands.
struct SceneEntSurfCmd {
    const GfxLight *lights;
    int32_t lightCount;
    const DpvsClipPlane (*spotPlanes)[6];
    int32_t reserved;
    std::atomic<GfxDrawSurf *> *begin;
    GfxDrawSurf *const *end;
    void *records;
    const uint8_t *visCamera;
    const uint8_t *visShadow0;
    const uint8_t *visShadow1;
    int32_t first;
    int32_t count;
    uint8_t isExtraCam;
    uint8_t viewFlag;
    uint8_t lightmapOnlyEnts;
    uint8_t pad;
};

extern WorkerCmdType r_sceneents_dobjWorkerCmd;
extern WorkerCmdType r_sceneents_modelWorkerCmd;
extern WorkerCmdType r_sceneents_dynentWorkerCmd;
extern WorkerCmdType r_sceneents_brushWorkerCmd;
extern WorkerCmdType r_sceneents_glassbrushWorkerCmd;
extern WorkerCmdType r_sceneents_dynbrushWorkerCmd;

// The stage cursors and ends of the scene-object stages (main thread, after the stages are set up).
void R_InitSceneEntSurfLists(std::atomic<GfxDrawSurf *> *begin, GfxDrawSurf **end);
void R_AddAllSceneEntSurfacesCamera(const GfxViewInfo *viewInfo, std::atomic<GfxDrawSurf *> *begin,
                                    GfxDrawSurf *const *end);
// Waits for the group, then stores each stage's count and sorts it.
void R_WaitSceneEntSurfaces(std::atomic<GfxDrawSurf *> *begin);
// The frame's own lists: set up, queued and finished by the view.
std::atomic<GfxDrawSurf *> *R_SceneEntSurfBegin();
GfxDrawSurf **R_SceneEntSurfEnd();

// The job bodies (a SceneEntSurfCmd each).
void R_AddSceneDObjSurfacesJob(void *data);
void R_AddSceneModelSurfacesJob(void *data);
void R_AddSceneDynEntSurfacesJob(void *data);
void R_AddSceneBrushSurfacesJob(void *data);
void R_AddGlassBrushSurfacesJob(void *data);
void R_AddSceneDynBrushSurfacesJob(void *data);

// The lightmap-only flag a body hands to the add: 1 unless lightmap-only entity surfaces are on
// in a normal view, then only for objects a sun-shadow view sees.
bool R_SceneEntAllowsLit(const SceneEntSurfCmd &cmd, int index);

// Shadow casters of the sun partitions (both, or one) and of a spot-shadow tile.
void R_AddAllSceneEntSurfacesSunShadow();
void R_AddAllSceneEntSurfacesRangeSunShadow(int partition);
void R_AddAllSceneEntSurfacesSpotShadow(const GfxViewInfo *viewInfo, int tile, int primaryLightIndex);
