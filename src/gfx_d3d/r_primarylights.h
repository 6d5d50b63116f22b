#pragma once
// The frame's shadowable lights and which of them get spot shadows: each view culls and scores
// its visible lights and keeps a per-client history so shadows fade in and out instead of
// popping. Also the per-entity bit sets saying which primary lights reach which entity.
#include <cstdint>

struct GfxLight;
struct GfxViewInfo;

enum : int {
    GFX_SHADOW_HISTORY_ENTRIES = 4,
    GFX_MAX_EMISSIVE_SPOT_LIGHTS = 1,
};

struct GfxShadowHistoryEntry {
    uint8_t lightIndex;
    uint8_t stale;
    float fade;
};
struct GfxShadowHistory {
    GfxShadowHistoryEntry entries[GFX_SHADOW_HISTORY_ENTRIES];
    int entryCount;
    int lastTime;
};
const GfxShadowHistory *R_GetShadowHistory(int localClientNum);
void R_ResetShadowHistory(int localClientNum);

// Appends a light; -1 (with the console message) when 255 are held already.
int R_AddShadowableLight(const GfxViewInfo *viewInfo, const GfxLight *light);
bool R_IsPrimaryLight(int shadowableLightIndex);
bool R_IsDynamicShadowedLight(int shadowableLightIndex);
int R_GetPrimaryLightCount();
// The frame's copy of the world's primary lights as the first shadowable lights.
void R_CopyPrimaryLightsToFrame();
// The world's primary-light records, refreshed when a world loads.
void R_PrimaryLightsWorldLoaded();
const GfxLight *R_GetWorldPrimaryLight(int index);

// Culls, scores and fades the shadowed lights from the per-light visible bytes given (cleared
// here for lights the cull drops); the first form reads the frame's own bytes.
void R_ChooseShadowedLights(const GfxViewInfo *viewInfo);
void R_ChooseShadowedLights(uint8_t *visible, const GfxViewInfo *viewInfo);

void R_LinkEntityPrimaryLights(int localClientNum, int entnum, const float origin[3], float radius);
void R_LinkBModelEntityPrimaryLights(int localClientNum, int entnum, const float mins[3], const float maxs[3]);
void R_LinkDynEntPrimaryLights(int drawType, int dynEntId, const float mins[3], const float maxs[3]);
void R_UnlinkEntityPrimaryLights(int localClientNum, int entnum);
void R_UnlinkDynEntPrimaryLights(int drawType, int dynEntId);
bool R_IsEntityLitByPrimaryLight(int localClientNum, int entnum, int primaryLightIndex);
bool R_IsDynEntLitByPrimaryLight(int drawType, int dynEntId, int primaryLightIndex);
bool R_EntityCastsSpotShadow(const GfxViewInfo *viewInfo, int entnum);
bool R_DynEntCastsSpotShadow(const GfxViewInfo *viewInfo, int dynEntId, int drawType);
