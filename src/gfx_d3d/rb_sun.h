#pragma once
// The sun of a map: a sprite, a lens flare that grows and fades as the view turns to the sun, and
// a blinding darkening and a glare lightening of the whole screen, described by 21 dvars a map's
// ".sun" file fills and copied into the world's sun record. Each frame an occlusion query measures
// how much of the sun shows; the flare and the blind-and-glare quad fade by it per local client.
// The same module turns a view's fog into its fog constants.
#include <cstdint>

struct GfxCmdBufInput;
struct GfxFog;
struct GfxSunFlare;
struct GfxViewInfo;

enum : int {
    GFX_SUN_FLARE_CLIENTS = 4,
    GFX_SUN_DEFAULT_FRAME_TIME = 10, // ms
};

struct GfxSunFlareDynamic {
    float flareIntensity;
    float visibilityScale;
    float currentBlind;
    float currentGlare;
    int32_t lastTime; // ms; 0 before the first frame
    float lastVisibility;
    float sunDot;
    uint16_t occlusionQueryHandle;
};
static_assert(sizeof(GfxSunFlareDynamic) == 32);

extern GfxSunFlareDynamic sunFlareArray[GFX_SUN_FLARE_CLIENTS];

void R_RegisterSunDvars();
// Registers the static tables with memory tracking (renderer start).
void R_RegisterSunStaticBuffers();
// Zeroes every field of the four records except the visibility scale and the query handle.
void R_InitSunFlareState();

// Applies "sun/<name>.sun" to the sun dvars (each first back to its default) and the record; a
// missing file warns and leaves the record as it is.
void R_LoadSunFile(const char *sunName, GfxSunFlare *sun);
void R_SetSunFromDvars(GfxSunFlare *sun);

// Moves current towards target by frametime over the fade time (all in ms).
float R_FadeValue(int frametime, int fadeOutTime, float current, float target, int fadeInTime);

// The sun's occlusion query of a view.
void RB_DrawSun(int localClientNum);
// Flare, blind and glare over the view.
void RB_DrawSunPostEffects(const GfxViewInfo *viewInfo, int localClientNum, float visibilityScale);
// The post effects' viewport is the whole display; set at the start of each back-end frame.
void RB_SetPostFxFullViewport();
// The flare's strength along the view (0 outside the minimum angle, 1 inside the maximum).
float RB_SunFlareLerp(float sunDot, const GfxSunFlare *sun);
// The flare's size in pixels at 640x480 for a strength.
float RB_SunFlareSize(float lerp, const GfxSunFlare *sun);
void RB_DrawSunFlare(int frametime, const float sunColor[3], GfxSunFlareDynamic *record);
void RB_AddSunFlareQuad(const float color[3], float alpha, float size);
void RB_CalcSunBlindAndGlare(int frametime, GfxSunFlareDynamic *record, float *blind, float *glare);
void RB_DrawBlindAndGlare(GfxSunFlareDynamic *record, int frametime);

// A view's fog constants from the frame's fog.
void R_SetFogConstants(GfxCmdBufInput *input, const GfxFog *fog, const float viewOrigin[3]);
void R_SetAdsZScale(GfxCmdBufInput *input, float value);
