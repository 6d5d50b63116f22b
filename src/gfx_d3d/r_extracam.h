#pragma once
// Extra cameras: the scene drawn a second time from another point of view into the missile-camera
// targets, one full-size view or one of four quarter-size views. The targets and their heap
// "ExtraCamHeap" exist only while the level's global settings ask for an extra camera.
#include <cstdint>

struct GfxViewInfo;
struct refdef_t;
struct XGlobals;

enum GfxExtraCamRenderMode : uint32_t {
    R_EXTRACAM_RENDER_NONE = 0,
    R_EXTRACAM_RENDER_FULL = 1,    // the full-size view
    R_EXTRACAM_RENDER_QUARTER = 2, // quarter view cameraIndex
};

enum : int {
    R_EXTRACAM_QUARTER_VIEWS = 4,
    R_EXTRACAM_SIZE = 512,
};

struct GfxExtraCamParms {
    uint8_t cameraIndex; // 0..3, the quarter view
    uint32_t renderMode;
};

// The view words the back end reads, written for every view.
inline constexpr int R_VIEW_BACKEND_WORD_0 = 4371;
inline constexpr int R_VIEW_BACKEND_WORD_1 = 0;

// The extra-camera configuration of the level's global settings: 0 none, 1 or 2 one 512 x 512
// target set.
int R_ExtraCamConfigFromGlobals(const XGlobals *globals);
// Allocates the heap and the targets once per level; null when already done, the settings asset
// when it asks for none, else the heap's allocation record.
void *R_ExtraCamInit(int allocType);
// Releases the targets and the heap; false when there was nothing to free.
bool R_ExtraCamShutdown();
void R_ExtraCamConfigure(int config, int allocType);
int R_ExtraCamGetWidth(bool half);
int R_ExtraCamGetHeight(bool half);
bool R_ExtraCamIsAvailable();
// The view's colour and resolve targets for the parameters (null: the scene target).
void R_SetExtraCamRenderTarget(const GfxExtraCamParms *extraCamParms, GfxViewInfo *viewInfo);
// An extra camera's code images (its float depth and its own target as resolved scene and post-effect
// source) and the extraCamParam constant: (1, 1, 1, 1) for an extra camera, else 0.
void R_SetExtraCamShaderInputs(GfxViewInfo *viewInfo);
void R_RenderExtraCamScene(const refdef_t *refdef, const GfxExtraCamParms *extraCamParms);
