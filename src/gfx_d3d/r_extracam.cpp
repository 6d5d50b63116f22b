/*
 * Creates and frees the extra-camera targets for a level and draws a scene from such a camera.
 * R_ExtraCamInit picks the configuration and builds the targets inside their own heap, and
 * R_ExtraCamShutdown undoes both. For each view, R_SetExtraCamRenderTarget chooses the target and
 * R_SetExtraCamShaderInputs then reads that choice back to bind the view's images.
 * R_RenderExtraCamScene runs the front-end steps from view setup to sorted draw surfaces.
 */
#include "gfx_d3d/r_extracam.h"

#include <cstring>

#include "database/db_assettypes.h"
#include "database/db_registry.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_rendercmds.h"
#include "gfx_d3d/r_rendertarget.h"
#include "gfx_d3d/r_scene.h"
#include "gfx_d3d/r_drawsurf.h"
#include "gfx_d3d/r_view.h"
#include "gfx_d3d/r_view_constants.h"
#include "gfx_d3d/rb_resolve.h"
#include "gfx_d3d/rb_ui3d.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "universal/assertive.h"
#include "universal/memtrack.h"
#include "universal/physicalmemory.h"

namespace {

// PMem_BeginAlloc, PMem_EndAlloc and PMem_Free find the heap by this name, so all three must be
// given the same one.
constexpr const char *kExtraCamHeap = "ExtraCamHeap";
constexpr const char *kGlobalsName = "xGlobalsSingleton";
// The settings word of the global settings record that holds the extra-camera configuration.
constexpr int kGlobalsExtraCamWord = 0;
constexpr uint32_t kExtraCamSetupMode = 65;
constexpr int kTextureSrcCodeResolvedScene = 10;

// Set once the heap and targets are complete and cleared by the shutdown. It stays false when the
// level asks for no extra camera.
bool extraCamInitialised;
// These start at 512 and 256, so the size getters give usable numbers even before any
// configuration has run.
int extraCamWidth = R_EXTRACAM_SIZE;
int extraCamHeight = R_EXTRACAM_SIZE;
int extraCamHalfWidth = R_EXTRACAM_SIZE / 2;
int extraCamHalfHeight = R_EXTRACAM_SIZE / 2;

bool IsExtraCam(const GfxExtraCamParms *extraCamParms)
{
    return extraCamParms && extraCamParms->renderMode != R_EXTRACAM_RENDER_NONE;
}

// Both ids are stored in a byte, so a target number must lie in 0..255.
void SetTargets(GfxViewInfo *viewInfo, int targetId)
{
    viewInfo->renderTargetId = static_cast<uint8_t>(targetId);
    viewInfo->resolveTargetId = static_cast<uint8_t>(targetId);
}

} // namespace

int R_ExtraCamConfigFromGlobals(const XGlobals *globals)
{
    int32_t config = 0;
    // The settings body is raw bytes, so the word is copied out instead of being read through a
    // cast pointer.
    std::memcpy(&config, globals->body + kGlobalsExtraCamWord * 4, sizeof(config));
    if (config == 0 || config == 1 || config == 2)
        return config;
    // A level's asset may carry anything: no extra camera rather than targets of no size.
    Com_PrintWarning(CON_CHANNEL_GFX, "invalid extra cam config %i in '%s'; no extra camera\n", config, kGlobalsName);
    return 0;
}

void *R_ExtraCamInit(int allocType)
{
    if (extraCamInitialised)
        return nullptr;
    // Configuration 1 applies when fast files are not in use or the settings asset is not found.
    int config = 1;
    if (IsFastFileLoad()) {
        XGlobals *globals = DB_FindXAssetHeader(ASSET_TYPE_XGLOBALS, kGlobalsName, false, 0).xGlobals;
        if (globals) {
            config = R_ExtraCamConfigFromGlobals(globals);
            // This return leaves extraCamInitialised false, so a later shutdown frees nothing and
            // a later init reads the settings again.
            if (config == 0)
                return globals;
        }
    }
    PMem_BeginAlloc(kExtraCamHeap, allocType, TRACK_RENDERER_MISC);
    PhysicalMemoryPrim &prim = g_physicalMemory.prim[allocType];
    // The heap's record is taken to be the newest entry of the list, so it has to be read right
    // after PMem_BeginAlloc, before anything else can add one. allocType indexes the prim array
    // directly and must be a valid index.
    void *allocation = prim.allocListCount ? &prim.allocList[prim.allocListCount - 1] : nullptr;
    R_ExtraCamConfigure(config, allocType);
    PMem_EndAlloc(kExtraCamHeap, allocType);
    extraCamInitialised = true;
    return allocation;
}

bool R_ExtraCamShutdown()
{
    if (!extraCamInitialised)
        return false;
    // The targets go first, because their memory belongs to the heap freed next.
    R_ShutdownMissileCamRenderTargets();
    PMem_Free(kExtraCamHeap);
    extraCamInitialised = false;
    return true;
}

// Configurations 1 and 2 give the same result: 512 x 512 targets with 256 x 256 halves. Any other
// value, 0 included, asserts, and then neither the sizes nor the targets are touched, so
// R_ExtraCamInit returns before calling this with 0.
void R_ExtraCamConfigure(int config, int allocType)
{
    int size = 0;
    if (config == 1 || config == 2)
        size = R_EXTRACAM_SIZE;
    else
        ASSERT_MSG(false, "invalid extra cam config");
    if (!size)
        return;
    extraCamWidth = size;
    extraCamHeight = size;
    extraCamHalfWidth = size / 2;
    extraCamHalfHeight = size / 2;
    R_InitMissileCamRenderTargets(extraCamWidth, extraCamHeight, extraCamHalfWidth, extraCamHalfHeight, allocType);
}

int R_ExtraCamGetWidth(bool half)
{
    return half ? extraCamHalfWidth : extraCamWidth;
}

int R_ExtraCamGetHeight(bool half)
{
    return half ? extraCamHalfHeight : extraCamHeight;
}

bool R_ExtraCamIsAvailable()
{
    return extraCamInitialised && gfxRenderTargets[R_RENDERTARGET_MISSILE_CAM].image;
}

void R_SetExtraCamRenderTarget(const GfxExtraCamParms *extraCamParms, GfxViewInfo *viewInfo)
{
    // Written ahead of the early return so that ordinary views get these words too.
    viewInfo->backEndWords[0] = R_VIEW_BACKEND_WORD_0;
    viewInfo->backEndWords[1] = R_VIEW_BACKEND_WORD_1;
    if (!IsExtraCam(extraCamParms)) {
        SetTargets(viewInfo, R_RENDERTARGET_SCENE);
        return;
    }
    switch (extraCamParms->renderMode) {
    case R_EXTRACAM_RENDER_FULL:
        SetTargets(viewInfo, R_RENDERTARGET_MISSILE_CAM);
        break;
    case R_EXTRACAM_RENDER_QUARTER:
        ASSERT(extraCamParms->cameraIndex < R_EXTRACAM_QUARTER_VIEWS);
        // The remainder keeps the id within the four quarter targets: index 2 gives the third one,
        // and an index of 5 would give the second.
        SetTargets(viewInfo, int(R_RENDERTARGET_MISSILE_CAM_MULTI_0) + extraCamParms->cameraIndex % R_EXTRACAM_QUARTER_VIEWS);
        break;
    default:
        ASSERT_MSG(false, "((0))\n\t(extraCamParms->renderMode) = %i", int(extraCamParms->renderMode));
        SetTargets(viewInfo, R_RENDERTARGET_SCENE);
        break;
    }
}

void R_SetExtraCamShaderInputs(GfxViewInfo *viewInfo)
{
    GfxCmdBufInput *input = &viewInfo->input;
    const float on[4] = {1.0f, 1.0f, 1.0f, 1.0f}, off[4] = {};
    // An ordinary view gets only the zero constant; its code images are left as they were.
    if (!viewInfo->isExtraCam) {
        R_SetCodeConstantFromVec4(input, CONST_SRC_CODE_EXTRA_CAM_PARAM, off);
        return;
    }
    // resolveTargetId must already be set by R_SetExtraCamRenderTarget, since it decides whether
    // the full-size or a quarter target is bound here.
    GfxImage *own = gfxRenderTargets[viewInfo->resolveTargetId].image;
    input->codeImages[TEXTURE_SRC_CODE_FLOATZ] = gfxRenderTargets[R_RENDERTARGET_FLOAT_Z_MISSILE_CAM].image;
    input->codeImages[kTextureSrcCodeResolvedScene] = own;
    input->codeImages[TEXTURE_SRC_CODE_POST_EFFECT_SRC] = own;
    R_SetCodeConstantFromVec4(input, CONST_SRC_CODE_EXTRA_CAM_PARAM, on);
}

// The scene must already have been set up for this refdef: the asserts below require
// scene.def.time to match it and rg.lodParms to be valid. Nothing is drawn before registration,
// under r_norefresh or when no view parameters can be had, while a missing world raises an
// ERR_DROP error.
void R_RenderExtraCamScene(const refdef_t *refdef, const GfxExtraCamParms *extraCamParms)
{
    ASSERT(refdef);
    if (!rg.registered || Dvar_GetBool(r_norefresh))
        return;
    if (!rgp.world)
        Com_Error(ERR_DROP, "\x15" "R_RenderScene: NULL worldmodel");
    R_SetView(refdef->localClientNum, refdef->vieworg, refdef->viewaxis[0]);
    GfxViewParms *viewParms = R_SetupViewParms(refdef);
    if (!viewParms)
        return;
    GfxSceneParms sceneParms;
    R_SetSceneParmsExtraCam(refdef, &sceneParms);
    R_SetLodParms(refdef, &rg.correctedLodParms[refdef->localClientNum]);
    ASSERT(scene.def.time == refdef->time);
    ASSERT(rg.lodParms.valid);
    // With r_lockPvsInCode on, visibility is worked out from the locked view while drawing still
    // follows the live camera, so the culling can be looked at from outside.
    const GfxViewParms *dpvsParms = Dvar_GetBool(r_lockPvsInCode) ? R_GetLockedViewParms() : viewParms;
    R_SetupVisibilityEarly(dpvsParms, kExtraCamSetupMode, false);
    R_GenerateSortedDrawSurfs(viewParms, &sceneParms, dpvsParms, refdef, extraCamParms);
    // This goes last, since it copies into the view info that viewInfoIndex selects after the
    // surfaces have been generated.
    R_UI3D_CopyWindowsToView(&frontEndDataOut->viewInfo[frontEndDataOut->viewInfoIndex]);
}
