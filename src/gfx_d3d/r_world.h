#pragma once
// The current render world: taken from the fast file's "gfx_map" asset or built from the loaded
// BSP, then handed to the parts of the renderer that read it.
#include <cstdint>

#include "gfx_d3d/r_gfxworld.h"
#include "database/db_assettypes.h"
#include "gfx_d3d/r_init.h"

// Loads the world of the map and makes it current (rgp.world); writes its checksum.
void R_LoadWorld(const char *name, uint32_t *checksumOut, bool restoreTweakDirection);
// The front end's copy of the current world's outdoor lookup matrix, taken when the world loads
// (a fast-file world is not s_world).
const float (*R_GetOutdoorLookupMatrix())[4];

// A world surface's vertex (its number within the surface) in the loaded world's vertexData0.
void R_GetWorldVertexXyz(const GfxSurface *surface, int vertex, float out[3]);
// Each 16-bit fraction of 65535.
void R_GetWorldVertexLmapCoord(const GfxSurface *surface, int vertex, float out[2]);
void R_GetWorldVertexNormal(const GfxSurface *surface, int vertex, float out[3]);

// The world's brush models and their surfaces (breakable glass, brush entities).
struct GfxBrushModel;
struct GfxSurface;
struct Material;

// The render world's brush model of that index; null without a loaded world or past its models.
GfxBrushModel *R_GetBrushModel(int index);
// How many brush models the loaded render world has (0 without one).
int R_GetBrushModelCount();
// The world surfaces of a brush model (at most those the world has from its first); their count.
int R_GetBrushModelSurfaces(const GfxBrushModel *model, GfxSurface **surfaces);

// The render world record: the gfx_map pool's single record.
extern GfxWorld s_world;

// Before zones unload: the core's and then the back end's world-dependent state goes. Without a
// device neither keeps any beside the world record, which the unload itself clears.
void R_ReleaseWorldState();
void RB_ReleaseWorldStateA();
void RB_ReleaseWorldStateB();
void RB_ReleaseWorldStateC();
// Completes an image whose creation an override postponed: without a device there is no texture
// to create, so nothing is left to complete.
void R_FinishPostponedImage(GfxImage *image);

// The loaded world's static models and light coronas by index (0 and null without a world), as
// the level editor's live updates move them; the static model of that model name (exact), null
// when none.
int R_GetWorldStaticModelCount();
GfxStaticModelDrawInst *R_GetWorldStaticModelPlacement(int index);
XModel *R_GetWorldStaticModel(int index);
int R_GetWorldCoronaCount();
GfxLightCorona *R_GetWorldCorona(int index);
XModel *R_FindWorldStaticModel(const char *name);
