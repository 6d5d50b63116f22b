#pragma once
// Vision sets: named looks of the scene (film colour correction, revive effect, primary-light
// tweaks, sound filters, sun-flare tint) read from "vision/%s.vision" files, the eight most recent
// kept per local client, and the eight vision-set modes that each fade their own set in. Each
// frame every mode blends its "from" record toward its "to" record; the view copies the record of
// the mode that applies into the scene description.
#include <cstdint>

#include "universal/q_shared.h"

struct CgameGlobals;

enum : int {
    VISION_SET_NAME_SIZE = 64,
    VISION_SET_CACHE_SIZE = 8,
    NUM_VISION_DEF_FIELDS = 42,
};

// Field kinds of the key table.
enum visionDefFieldType_t : int {
    DTYPE_BOOL = 0,
    DTYPE_FLOAT = 1,
    DTYPE_VEC3 = 2,
    DTYPE_VEC4 = 3,
    DTYPE_FLOAT_AS_IS = 4,
    DTYPE_INT = 5,
    DTYPE_MATERIAL = 6,
};

struct visionSetVars_t {
    bool r_filmEnable;
    vec4_t vc_LIB, vc_LIG, vc_LIW, vc_LOB, vc_LOW, vc_RGBH, vc_RGBL, vc_YH, vc_YL, vc_RS, vc_RE, vc_SMR, vc_SMG,
        vc_SMB, vc_MMR, vc_MMG, vc_MMB, vc_HMR, vc_HMG, vc_HMB, vc_FGM, vc_FSM, vc_FBM;
    float r_filmLut;
    bool r_reviveFX_enable;
    float r_reviveFX_edgeColorTemp;
    float r_reviveFX_edgeSaturation;
    vec3_t r_reviveFX_edgeScale;
    vec3_t r_reviveFX_edgeContrast;
    vec3_t r_reviveFX_edgeOffset;
    float r_reviveFX_edgeMaskAdjust;
    float r_reviveFX_edgeAmount;
    bool r_primaryLightUseTweaks;
    float r_primaryLightTweakDiffuseStrength;
    float r_primaryLightTweakSpecularStrength;
    float snd_masterRingmod;
    float snd_reverbRingmod;
    float snd_hiFilter;
    float snd_lowFilter;
    vec4_t r_sunFlareTint;
    float r_postEmissiveBrightening;
    char name[VISION_SET_NAME_SIZE];
};

enum visionSetMode_t : int {
    VISIONSETMODE_NAKED = 0,
    VISIONSETMODE_SERVER = 1,
    VISIONSETMODE_NIGHT = 2,
    VISIONSETMODE_FLARE = 3,
    VISIONSETMODE_INFRARED = 4,
    VISIONSETMODE_TVGUIDED = 5,
    VISIONSETMODE_EXTRACAM = 6,
    VISIONSETMODE_LASTSTAND = 7,
    VISIONSETMODECOUNT = 8,
};

enum visionSetLerpStyle_t : int {
    VISIONSETLERP_UNDEFINED = 0,
    VISIONSETLERP_NONE = 1,
    VISIONSETLERP_TO_LINEAR = 2,
    VISIONSETLERP_TO_SMOOTH = 3,
    VISIONSETLERP_BACKFORTH_LINEAR = 4,
    VISIONSETLERP_BACKFORTH_SMOOTH = 5,
    VISIONSETLERP_CUSTOM_VALUE = 6,
};

struct visionSetLerpData_t {
    int32_t startTime;
    int32_t duration;
    float customValue;
    int32_t style;
};

// The scene values of the mode in use, as the renderer takes them; mode -1 before the first view.
struct cg_scene_vision_t {
    bool filmEnable;
    vec4_t colorCorrection[23];
    float filmLut;
    bool reviveEnable;
    float reviveEdgeColorTemp;
    float reviveEdgeSaturation;
    vec3_t reviveEdgeScale;
    vec3_t reviveEdgeContrast;
    vec3_t reviveEdgeOffset;
    float reviveEdgeMaskAdjust;
    float reviveEdgeAmount;
    float primaryLightDiffuseStrength;
    float primaryLightSpecularStrength;
    float postEmissiveBrightening;
    int32_t mode;
};

// The vision-set state of one local client, kept in its client-game globals.
struct cg_vision_sets_t {
    visionSetVars_t cache[VISION_SET_CACHE_SIZE];
    char cacheNames[VISION_SET_CACHE_SIZE][VISION_SET_NAME_SIZE];
    visionSetVars_t visionSetFrom[VISIONSETMODECOUNT];
    visionSetVars_t visionSetTo[VISIONSETMODECOUNT];
    visionSetVars_t visionSetCurrent[VISIONSETMODECOUNT];
    visionSetLerpData_t lerpData[VISIONSETMODECOUNT];
    char names[VISIONSETMODECOUNT][VISION_SET_NAME_SIZE];
    float flareFraction;
    cg_scene_vision_t scene;
};

void CG_RegisterVisionSetDvars();

// Files and the cache.
bool CG_LoadVisionSetFromFile(const char *name, visionSetVars_t *settings);
// Reads the text of a vision file into settings, warnings naming path.
void CG_ParseVisionSetText(const char *text, const char *path, visionSetVars_t *settings);
bool CG_LookupVisionSet(int localClientNum, const char *name, visionSetVars_t *settings);

// Modes.
void CG_VisionSetInit(int localClientNum);
bool CG_SetVisionSetImmediate(int localClientNum, int mode, const char *name);
bool CG_SetVisionSet(int localClientNum, int mode, int style, const char *name, int duration);
bool CG_SetVisionSetCustom(int localClientNum, int mode, int style, const char *fromName, const char *toName,
                           float value);
void CG_VisionSetConfigStringModified(int localClientNum, int configStringIndex);
void CG_VisionSetDefault(int localClientNum);
void CG_VisionSetsReload();
void CG_UpdateVisionSets(int localClientNum);
// The mode the view uses, its record copied into the scene description; returns the mode.
int CG_ApplyVisionSet(int localClientNum, bool extraCam);
const cg_scene_vision_t *CG_GetSceneVision(int localClientNum);

// The client scripts' naked-mode calls.
void CG_VisionSetNaked(int localClientNum, const char *name, int durationMs);
void CG_VisionSetNakedLerp(int localClientNum, const char *from, const char *to, float fraction);
const char *CG_GetVisionSetNaked(int localClientNum);

// Developer commands: the values of the set in effect written into the dvars of the same names.
void CG_UpdateFilmTweaksFromVisionSet(int localClientNum);
void CG_UpdatePrimaryLightTweaksFromVisionSet(int localClientNum);
void CG_UpdateBloomTweaksFromVisionSet(int localClientNum);

// The HUD's and weapons' queries: the viewed weapon carries the rangefinder (attachment 19) and
// is fully aimed down the sights; the rangefinder's lock has held longer than
// "cg_rangeFinderColorChangeDelay".
bool CG_IsFullAdsWithAttachment19(int localClientNum, const CgameGlobals *cgameGlob);
// Night vision is on (or powering up or down past its switch point) for the local player.
bool CG_IsNightVisionOn(int localClientNum);
bool CG_RangeFinderDelayElapsed(int localClientNum, const CgameGlobals *cgameGlob);
// Blending of two records by the style's value function at fraction c.
void CG_LerpVisionSet(const visionSetVars_t *from, const visionSetVars_t *to, int style, float c,
                      visionSetVars_t *result);

// Clears a vision-set mode's name when a vision set is active in it.
void CG_ClearVisionSetMode(int localClientNum, int mode);
