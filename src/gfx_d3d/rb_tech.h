#pragma once
// Technique selection: each draw surface's material gives the technique of the draw list's base
// type, for lit lists by the surface's primary light, and the time constants materials animate
// with.
#include <cstdint>

#include "gfx_d3d/r_drawsurf.h"
#include "gfx_d3d/rb_state.h"

enum MaterialTechniqueType : int {
    TECHNIQUE_BUILD_SHADOWMAP_DEPTH = 1,
    TECHNIQUE_UNLIT = 2,
    TECHNIQUE_LIT_SUN = 5,
    TECHNIQUE_LIT_SUN_SHADOW = 6,
    TECHNIQUE_LIT_SPOT = 7,
    TECHNIQUE_LIT_OMNI_SHADOW = 14,
    TECHNIQUE_LIT_DLIGHT_GLIGHT = 15,
    TECHNIQUE_LIT_OMNI_SHADOW_DLIGHT_GLIGHT = 25,
    TECHNIQUE_DEBUG_BUMPMAP = 34,
    TECHNIQUE_TOTAL_COUNT = 36,
    TECHNIQUE_NONE = 255,
    TECHNIQUE_DLIGHT_GLIGHT_STEP = 11,
};

// What the back end reads of one draw list.
struct GfxDrawSurfListInfo {
    const GfxDrawSurf *drawSurfs;
    int drawSurfCount;
    uint8_t baseTechType;
    bool noShadow;
    int cameraView;
    const struct GfxViewInfo *viewInfo;
};

// The frame's lighting choices the front end fills: one technique per surface type and primary
// light, and how many shadowable lights there are.
struct GfxLitTechniqueTable {
    int shadowableLightCount;
    uint8_t litTechType[SF_TYPE_COUNT][256];
};
extern GfxLitTechniqueTable gfxLitTechniques;

const char *R_TechniqueTypeName(int techType);
int R_UnshadowedTechniqueType(int techType);
int R_GetLitTechniqueType(int baseTechType, GfxCmdBufSourceState *source, GfxCmdBufState *state,
                          const GfxDrawSurfListInfo *info, GfxDrawSurf drawSurf);
// Material and technique of a surface; false (with the once-a-frame warning) when the material
// has no technique of the chosen type.
bool R_SetupMaterialForDrawSurf(GfxCmdBufSourceState *source, GfxCmdBufState *state,
                                const GfxDrawSurfListInfo *info, GfxDrawSurf drawSurf);
bool R_SetupStaticModelMaterialForDrawSurf(GfxCmdBufSourceState *source, GfxCmdBufState *state,
                                           const GfxDrawSurfListInfo *info, GfxDrawSurf drawSurf);
