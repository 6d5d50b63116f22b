#include "gfx_d3d/r_test_support.h"

#include <cstring>

#include "gfx_d3d/r_draw_method.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_image.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/r_model_lighting.h"
#include "gfx_d3d/r_rendercmds.h"
#include "gfx_d3d/r_scene.h"
#include "gfx_d3d/r_warn.h"
#include "gfx_d3d/rb_corona.h"
#include "gfx_d3d/rb_occlusion.h"
#include "gfx_d3d/rb_rendertarget.h"
#include "gfx_d3d/rb_state.h"
#include "gfx_d3d/rb_ui3d.h"

void RendererTest_EnsureDvars()
{
    EngineEnv_InitHunk();
    if (!Dvar_FindByName("r_loadForRenderer"))
        R_RegisterDvars();
}

void RendererTest_SetLoadForRenderer(bool on)
{
    Dvar_SetBool(r_loadForRenderer, on);
    Dvar_MakeLatchedValueCurrent(r_loadForRenderer);
    if (on && !dx.device) {
        D3D11CreateNullDevice(&dx.device, &dx.context);
    } else if (!on && dx.device) {
        // The back end's command-buffer state may still name the immediate context of a frame
        // drawn over this device.
        if (gfxCmdBufState.prim.device == dx.context)
            gfxCmdBufState.prim.device = nullptr;
        // The query objects a frame made on the device go with it, and so does the display the
        // device gave the frame buffer and the video config (a fixture's own frame buffer, with
        // its views, stays).
        if (!gfxRenderTargets[R_RENDERTARGET_FRAME_BUFFER].surface.color) {
            gfxRenderTargets[R_RENDERTARGET_FRAME_BUFFER] = {};
            vidConfig.words[0] = vidConfig.words[1] = 0;
        }
        R_ReleaseOcclusionQueries();
        R_ReleaseCoronaQueries();
        R_ReleaseFrameBuffers();
        dx.context->Release();
        dx.device->Release();
        dx.context = nullptr;
        dx.device = nullptr;
    }
}

void RendererTest_Reset()
{
    Material_ResetRegistry();
    Image_ResetRegistry();
    R_ResetWarnings();
    *R_UI3D_GetWindowStack() = {};
    R_UI3D_Shutdown();
    rg.registered = false;
    rg.inFrame = false;
    rg.frontEndFrameCount = 0;
    rg.viewInfoCount = 0;
    rgp.world = nullptr;
    // Model lighting handles name models of the worlds tests build.
    R_AllocModelLightingGlobal();
    // The draw method the start-up leaves (the dvars at their values).
    R_UpdateDrawMethod();
    rgp.defaultImage = rgp.defaultNormalMapImage = rgp.defaultSpecularImage = nullptr;
    rgp.defaultLuminanceImage = rgp.defaultChromaImage = nullptr;
}

void RendererTest::SetUp()
{
    EngineTest::SetUp();
    RendererTest_EnsureDvars();
    RendererTest_Reset();
}

void RendererTest::TearDown()
{
    RendererTest_SetLoadForRenderer(false);
    RendererTest_Reset();
    EngineTest::TearDown();
}

std::vector<const GfxCmdHeader *> RendererTest_CommandsFrom(int start)
{
    std::vector<const GfxCmdHeader *> out;
    for (int at = start; at < s_frontEndCmds.usedTotal;) {
        const auto *header = reinterpret_cast<const GfxCmdHeader *>(s_frontEndCmds.cmds + at);
        out.push_back(header);
        at += header->byteCount;
    }
    return out;
}

void RendererTest_OpenFrame()
{
    R_Init(&GFX_DEDICATED_CONFIG);
    rg.registered = true;
    // A shadow-map quality another test changed would make new maps in this frame, which the
    // tests that only open frames never release.
    Dvar_ClearModified(sm_sunQuality);
    Dvar_ClearModified(sm_spotQuality);
    R_BeginFrame();
}

void RendererTest_CloseFrame()
{
    rg.inFrame = false;
    rg.registered = false;
    // As the frame's end does: the views taken in this frame are given back.
    rg.viewInfoCount = 0;
    s_frontEndCmds.usedTotal = 0;
    s_frontEndCmds.usedCritical = 0;
    s_frontEndCmds.lastCmd = nullptr;
}

RendererFrameScope::RendererFrameScope()
{
    RendererTest_EnsureDvars();
    RendererTest_Reset();
    RendererTest_OpenFrame();
    // As a view's start does: the scene holds nothing an earlier frame added.
    R_ClearScene(0, false, false);
}

RendererFrameScope::~RendererFrameScope()
{
    RendererTest_CloseFrame();
    RendererTest_SetLoadForRenderer(false);
    RendererTest_Reset();
}

void RendererFrameTest::SetUp()
{
    RendererTest::SetUp();
    RendererTest_OpenFrame();
}

void RendererFrameTest::TearDown()
{
    RendererTest_CloseFrame();
    RendererTest::TearDown();
}
