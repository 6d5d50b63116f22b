/*
 * Owns the renderer's global records and takes the renderer through configuration, registration
 * and shutdown. Both start-up paths copy the caller's configuration first; the dedicated one then
 * switches loading for the renderer off and loads zones, while the full one prepares command and
 * scene buffers, cinematics and the UI windows. R_BeginRegistration and R_Shutdown pair up around
 * r_glob.startedRenderThread, so a second registration needs a shutdown in between. Several small
 * queries rest on dx.device or on plain flags, and TRACK_renderer reports the static buffers to
 * the memory tracker.
 */
#include "gfx_d3d/r_init.h"

#include "gfx_d3d/rb_backend.h"
#include "gfx_d3d/rb_setstate.h"
#include "gfx_d3d/rb_shadow.h"
#include "gfx_d3d/rb_sun.h"

#include <cstring>

#include "database/db_registry.h"
#include "database/db_zones.h"
#include "gfx_d3d/r_buffers.h"
#include "gfx_d3d/r_cinematic.h"
#include "gfx_d3d/r_debug.h"
#include "gfx_d3d/r_dlight_shadow.h"
#include "gfx_d3d/r_dpvs.h"
#include "gfx_d3d/r_draw_method.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_font.h"
#include "gfx_d3d/r_hero_lights.h"
#include "gfx_d3d/r_image.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/r_model.h"
#include "gfx_d3d/r_model_lighting.h"
#include "gfx_d3d/r_rendercmds.h"
#include "gfx_d3d/r_rendertarget.h"
#include "gfx_d3d/r_scene.h"
#include "gfx_d3d/r_screenshot.h"
#include "gfx_d3d/r_world.h"
#include "gfx_d3d/rb_corona.h"
#include "gfx_d3d/rb_debug.h"
#include "gfx_d3d/rb_occlusion.h"
#include "qcommon/com_error.h"
#include "universal/assertive.h"
#include "universal/memtrack.h"
#include "universal/q_shared.h"
#include "win32/win_critsect.h"

GfxConfiguration gfxCfg;
r_globals_t rg;
r_global_permanent_t rgp;
r_globals_render_t r_glob;
// Static storage starts zeroed, so dx.device is null until a device is created. R_ResetDrawState,
// R_IsServerOnlyRenderer and R_LoadForRendererActive all depend on that.
DxGlobals dx;
GfxVidConfig vidConfig;

static bool s_zombiesRendering;
static bool s_zombiesSession;

void R_SetConfig(const GfxConfiguration *config)
{
    ASSERT(config);
    // rg holds per-view arrays of GFX_MAX_CLIENT_VIEWS entries, so a larger count would let a view
    // index run past their end.
    ASSERT_MSG(config->maxClientViews >= 1 && config->maxClientViews <= GFX_MAX_CLIENT_VIEWS,
               "config->maxClientViews not in [1, GFX_MAX_CLIENT_VIEWS]\n\t%i not in [%i, %i]",
               config->maxClientViews, 1, GFX_MAX_CLIENT_VIEWS);
    // The caller passes this as a plain number (78 in GFX_DEDICATED_CONFIG), so a change to the
    // critical section enum has to be carried over to that constant.
    ASSERT_MSG(config->critSectCount == CRITSECT_COUNT, "%d != %d", config->critSectCount, CRITSECT_COUNT);
    gfxCfg = *config;
}

void R_InitDedicated(const GfxConfiguration *config)
{
    R_SetConfig(config);
    // Finding this one dvar counts as proof that R_RegisterDvars has already run. The calls below
    // need the r_loadForRenderer pointer it fills in.
    if (!Dvar_FindByName("r_loadForRenderer"))
        R_RegisterDvars();
    // Setting a latched dvar leaves the old value in force until the latched one is made current.
    // Both calls have to precede the zone load, which must already see false.
    Dvar_SetBool(r_loadForRenderer, false);
    Dvar_MakeLatchedValueCurrent(r_loadForRenderer);
    DB_LoadCodePostGfxZones();
}

void R_Init(const GfxConfiguration *config)
{
    R_SetConfig(config);
    R_InitRenderCommands();
    R_UpdateDrawMethod();
    R_Cinematic_Init();
    // Start-up runs again after errors and restarts; the windows live until the shutdown.
    if (!g_ui3dStatus.initialized)
        R_UI3D_Init(UI3D_TARGET_WIDTH, UI3D_TARGET_HEIGHT, 0, &g_ui3dStatus);
}

void R_InitRenderCommands()
{
    R_InitPointLightBasis();
    R_AllocModelLightingGlobal();
    R_InitCmdBuffer();
    R_InitDebugGlobals(R_GetFrameDebugGlobals());
    R_InitSceneBuffers();
    // On the first call no frame data exists yet, and toggling the frame provides it. A later call
    // finds the data in place and only rewinds its command list, so commands recorded before a
    // restart are dropped.
    if (!frontEndDataOut) {
        R_ToggleSmpFrame();
        return;
    }
    frontEndDataOut->commands->usedTotal = 0;
    frontEndDataOut->commands->usedCritical = 0;
    // Left alone, this would still point at a command in the part of the buffer that has just been
    // declared empty.
    frontEndDataOut->commands->lastCmd = nullptr;
}

// The render thread takes its start and shutdown requests; none runs in this program, so none
// is ever pending.
static bool R_RenderThreadRequestPending()
{
    return false;
}

void R_BeginRegistration(GfxVidConfig *vidConfigOut)
{
    while (R_RenderThreadRequestPending()) {
        Sys_CheckErrorQuit();
        Sys_Sleep(0);
    }
    ASSERT(vidConfigOut);
    R_InitFrameBufferRenderTarget();
    R_InitDefaultLightDefs();
    *vidConfigOut = vidConfig;
    // R_Shutdown clears this flag, so beginning twice without a shutdown between trips the assert.
    ASSERT(!r_glob.startedRenderThread);
    r_glob.startedRenderThread = true;
}

void R_EndRegistration()
{
    ASSERT(rg.registered);
    // With fast files the registration ends here. Otherwise the render thread is synchronised
    // first, so that the material tail does not run alongside it.
    if (IsFastFileLoad())
        return;
    R_SyncRenderThread();
    Material_EndRegistrationTail();
}

void R_Shutdown(uint32_t mode)
{
    // Stored before the wait, so the mode is already in place while a request is pending.
    r_glob.pendingShutdownMode = mode;
    while (R_RenderThreadRequestPending())
        Sys_Sleep(0);
    // The device is gone: the next registration hand-shake starts afresh.
    r_glob.startedRenderThread = false;
    R_Cinematic_Shutdown();
    // The query objects come back with the next executed frame, the frame buffers with the next
    // toggled one.
    R_ReleaseOcclusionQueries();
    R_ReleaseCoronaQueries();
    R_ReleaseFrameBuffers();
    R_UI3D_Shutdown();
    R_CubemapShotShutdown();
    // The definitions live in zones or on the hunk: the next registration takes them again.
    R_SetSceneLightDefs(nullptr, nullptr);
    R_FreeDebugGlobals(R_GetFrameDebugGlobals());
}

void R_UnloadWorld()
{
    ASSERT(IsFastFileLoad());
    // Unloading is refused outright, since rgp.world would otherwise keep pointing at a world that
    // is gone.
    if (rgp.world)
        Sys_Error("Cannot unload bsp while it is in use");
}

void R_ResetDrawState()
{
    // Zones about to change may own the bound buffers; without a device none is bound.
    if (!dx.device)
        return;
    R_ClearAllStreams(&gfxCmdBufState.prim);
    R_ChangeIndices(&gfxCmdBufState.prim, nullptr);
}

// Builds the path from the current font resolution: with r_fontResolution at 720, "small" becomes
// "fonts/720/small". A null or empty name trips the assert.
const char *R_GetFontPath(const char *fontName)
{
    ASSERT(fontName && fontName[0]);
    return va("fonts/%d/%s", Dvar_GetInt(r_fontResolution), fontName);
}

void R_SetZombiesRendering(bool zombies)
{
    s_zombiesRendering = zombies;
}

// Independent of the rendering flag: neither setter touches the other's value, so callers that
// need both must set both.
void R_SetZombiesSession(bool zombies)
{
    s_zombiesSession = zombies;
}

bool R_IsZombiesRendering()
{
    return s_zombiesRendering;
}

bool R_IsZombiesSession()
{
    return s_zombiesSession;
}

// No graphics without a device: the dedicated server never creates one.
bool R_IsServerOnlyRenderer()
{
    return !dx.device;
}

bool R_LoadForRendererActive()
{
    // The pointer is tested first because this can be asked before the dvars are registered, when
    // there is no value to read.
    return r_loadForRenderer && Dvar_GetBool(r_loadForRenderer) && dx.device;
}

// ---- memory tracking ----------------------------------------------------------------------------

// Each module's label, then its buffers, in the modules' order.
static void R_RegisterRendererMemory()
{
    // A label covers the registrations that follow it up to the next label, so moving a line
    // across one files its buffer under another module.
    track_set_source_label("r_bsp_load_obj");
    track_static_alloc(&s_world, sizeof(s_world), "s_world", TRACK_RENDERER_GLOBALS);
    track_set_source_label("rb_sky");
    R_RegisterSunStaticBuffers();
    track_set_source_label("r_buffers");
    track_static_alloc(&gfxBuf, sizeof(gfxBuf), "gfxBuf", TRACK_RENDERER_GLOBALS);
    track_set_source_label("r_debug");
    R_RegisterDebugMemory();
    track_set_source_label("r_dpvs");
    track_static_alloc(&dpvsGlob, sizeof(dpvsGlob), "dpvsGlob", TRACK_RENDERER_GLOBALS);
    track_set_source_label("r_font");
    R_RegisterFontMemory();
    track_set_source_label("r_image");
    Image_RegisterStaticBuffers();
    track_set_source_label("r_init");
    track_static_alloc(&rgp, sizeof(rgp), "rgp", TRACK_RENDERER_GLOBALS);
    track_static_alloc(&rg, sizeof(rg), "rg", TRACK_RENDERER_GLOBALS);
    track_static_alloc(&vidConfig, sizeof(vidConfig), "vidConfig", TRACK_RENDERER_GLOBALS);
    track_static_alloc(&dx, sizeof(dx), "dx", TRACK_RENDERER_GLOBALS);
    track_set_source_label("r_material");
    Material_RegisterStaticBuffers();
    track_set_source_label("r_model");
    R_RegisterModelMemory();
    track_set_source_label("r_rendercmds");
    // The size covers the whole array only while s_viewInfo is declared as an array; for a
    // pointer, sizeof would give just the pointer's size.
    track_static_alloc(s_viewInfo, sizeof(s_viewInfo), "s_viewInfo", TRACK_RENDERER_GLOBALS);
    track_static_alloc(&s_frontEndCmds, sizeof(s_frontEndCmds), "s_frontEndCmds", TRACK_RENDERER_GLOBALS);
    track_set_source_label("r_screenshot");
    R_RegisterScreenshotMemory();
    track_set_source_label("rb_debug");
    RB_RegisterDebugMemory();
    RB_RegisterBackEndMemory();
    track_set_source_label("rb_showcollision");
    RB_RegisterShowCollisionMemory();
    track_set_source_label("rb_state");
    RB_RegisterStateTables();
    track_set_source_label("rb_sunshadow");
    R_RegisterOverlayPoints();
}

void TRACK_renderer()
{
    R_RegisterRendererMemory();
}

void R_ReleaseServerBuffers()
{
}
