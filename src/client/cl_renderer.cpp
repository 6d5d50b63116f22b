/*
 * Brings the renderer up and down for the client and keeps the client's side of it in cls.
 * Starting takes the display size first, then derives the placements, handles and console field
 * from it or after it. Stopping waits for the render thread, shuts the renderer down and then
 * drops the handles. cls.rendererStarted is the shared state that decides whether a start, a
 * map-load stop or a viewport setup does its work.
 */
#include "client/cl_renderer.h"

#include "client/cl_console.h"
#include "client/cl_draw.h"
#include "client/cl_hunk_users.h"
#include "client/cl_scrn.h"
#include "client/cl_scrplace.h"
#include "client/client.h"
#include "database/db_registry.h"
#include "gfx_d3d/r_font.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/r_rendercmds.h"
#include "qcommon/cm_load.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/com_velmoor.h"
#include "universal/assertive.h"
#include "universal/memtrack.h"

namespace {

enum : int {
    CL_MATERIAL_IMAGE_TRACK = 3,
    CL_CONSOLE_FIELD_MARGIN = 32,
};

constexpr float CL_CONSOLE_CHAR_HEIGHT = 16.0f;

// The spinner material and the console font are also handed to other modules, which keep their own
// setting; CL_ForgetRendererHandles has to reset each of these too.
void CL_RegisterRendererHandles()
{
    cls.whiteMaterial = Material_RegisterHandle("white", CL_MATERIAL_IMAGE_TRACK, false, 0);
    cls.consoleMaterial = Material_RegisterHandle("console", CL_MATERIAL_IMAGE_TRACK, false, 0);
    cls.spinnerMaterial = Material_RegisterHandle("spinner_wedge", CL_MATERIAL_IMAGE_TRACK, false, 0);
    cls.loaderMaterial = Material_RegisterHandle("lui_loader", CL_MATERIAL_IMAGE_TRACK, false, 0);
    CL_SetSpinnerMaterial(cls.spinnerMaterial);
    // Zones that lack the font leave the console unmeasured rather than end the client.
    cls.consoleFont = CL_RegisterFont(R_GetFontPath("consoleFont"), 0);
    CL_SetClientFont(cls.consoleFont);
    Con_SetConsoleFont(cls.consoleFont);
}

void CL_ForgetRendererHandles()
{
    cls.whiteMaterial = nullptr;
    cls.consoleMaterial = nullptr;
    cls.spinnerMaterial = nullptr;
    cls.loaderMaterial = nullptr;
    cls.consoleFont = nullptr;
    CL_SetSpinnerMaterial(nullptr);
    CL_SetClientFont(nullptr);
    Con_SetConsoleFont(nullptr);
}

// Needs the display size from CL_TakeVidConfig: a width of 1920 leaves a field of 1888 pixels.
void CL_SetupConsoleField()
{
    cls.consoleFieldWidth = cls.vidConfig.displayWidth - CL_CONSOLE_FIELD_MARGIN;
    g_consoleField.widthInPixels = cls.consoleFieldWidth;
    g_consoleField.charHeight = CL_CONSOLE_CHAR_HEIGHT;
    g_consoleField.fixedSize = 1;
}

} // namespace

void CL_TakeVidConfig(const GfxVidConfig *config)
{
    const int width = static_cast<int>(config->words[0]);
    const int height = static_cast<int>(config->words[1]);
    // An unfilled configuration keeps the previous size, and a zero height never reaches the
    // division below.
    if (width <= 0 || height <= 0)
        return;
    cls.vidConfig.displayWidth = width;
    cls.vidConfig.displayHeight = height;
    cls.vidConfig.displayAspect = static_cast<float>(width) / static_cast<float>(height);
    cls.vidConfig.pixelAspect = 1.0f;
}

// What the renderer's categories still hold once it stopped.
static void CL_ReportRendererMemory()
{
    for (int category = TRACK_RENDERER_GLOBALS; category <= TRACK_RENDERER_SIEGE; ++category)
        track_PrintCategory(category);
}

void CL_StartRenderer()
{
    ASSERT_MSG(!cls.rendererStarted, "%s", "(!cls.rendererStarted)");
    // Set before the work below, because CL_SetupViewport does nothing while the flag is 0.
    cls.rendererStarted = 1;
    R_SetZombiesSession(Com_SessionMode_IsZombiesGame());
    // Zeroed, so that if no size is filled in, CL_TakeVidConfig ignores it.
    GfxVidConfig config{};
    R_BeginRegistration(&config);
    CL_TakeVidConfig(&config);
    CL_SetupViewport();
    CL_RegisterRendererHandles();
    CL_SetupConsoleField();
    Velmoor_ClearTimedIcons();
    Con_CheckResize();
}

void CL_StopRendererForMapLoad()
{
    R_SyncRenderThread();
    // Ahead of the early return, so the hunk users end even when no renderer was started.
    CL_EndHunkUsers();
    if (!cls.rendererStarted)
        return;
    cls.rendererStarted = 0;
    // The window stays for the map that loads next.
    R_Shutdown(0);
    CL_ForgetRendererHandles();
    ASSERT_MSG(!cls.rendererStarted, "%s", "(!cls.rendererStarted)");
    CL_ReportRendererMemory();
}

// Unlike the map-load stop, this has no early return: the shutdown runs whether or not the
// renderer was started.
void CL_StopRenderer()
{
    R_SyncRenderThread();
    cls.rendererStarted = 0;
    // A map still loaded keeps its script data: the quit's unload of the map releases it.
    if (IsFastFileLoad())
        CM_ReleaseScriptData();
    R_Shutdown(1);
    CL_ForgetRendererHandles();
    CL_ReportRendererMemory();
    Velmoor_ClearTimedIcons();
}

void CL_SetupViewport()
{
    if (cls.rendererStarted)
        ScrPlace_SetupFullScreenPlacements();
}

void CL_SetupViewport_f()
{
    CL_SetupViewport();
}

void CL_UpdateScreenIfRunning()
{
    if (!CL_AnyLocalClientRunning())
        return;
    // Both starts assert they run once: a refresh after them starts nothing again.
    if (!cls.rendererStarted)
        CL_StartRenderer();
    // Tested apart from the renderer, as CL_StartRenderer may have run earlier without the hunk
    // users.
    if (!cls.hunkUsersStarted)
        CL_BeginHunkUsers();
    CL_UpdateScreen();
}
