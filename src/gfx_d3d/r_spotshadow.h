#pragma once
// Spot shadows: up to four spot lights a frame draw shadow maps into the tiles of one 2 x 2
// atlas. A spot shadow gets its tile, view, projection and lookup matrix; the models that cast
// into it are marked, and its stages merge into its draw list.
#include <cstdint>

struct GfxLight;
struct GfxSpotShadow;
struct GfxViewInfo;
struct GfxViewParms;

int R_SpotShadowTileSize();
bool R_AddSpotShadowsForLight(const GfxViewInfo *viewInfo, GfxLight *light, int shadowableLightIndex,
                              int historyEntryCount, float fade);
void R_SetupSpotShadowView(const GfxLight *light, GfxSpotShadow *shadow, float nearOffset);
void R_GetSpotShadowTileMatrix(const GfxSpotShadow *shadow, float out[4][4], bool atlas, bool singleRow, int tile,
                               int tileCount);
void R_AddSpotShadowModelEntities(const GfxLight *light, int localClientNum, int shadowableLightIndex);
// The world and static-model casters of every primary-light spot shadow.
void R_AddSpotShadowsStaticSurfaces(const GfxViewInfo *viewInfo, int lodSlot);
void R_EmitSpotShadowMapSurfs(GfxViewInfo *viewInfo);
