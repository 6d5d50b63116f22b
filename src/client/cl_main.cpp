#include "client/cl_main.h"

#include "client/cl_migration.h"
#include "client/cl_renderer.h"
#include "client/client.h"
#include "client/cl_voice.h"

#include "DynEntity/dynent_dvars.h"
#include "client/cl_cgame_mp.h"
#include "client/cl_commands.h"
#include "client/cl_connection.h"
#include "client/cl_input_mp.h"
#include "client/cl_console.h"
#include "client/cl_gamepad.h"
#include "client/cl_scrn.h"
#include "client/cl_scrplace.h"
#include "client/cl_dvars.h"
#include "client/cl_input.h"
#include "client/cl_usercmd.h"
#include "clientscript/scr_debuginfo.h"
#include "clientscript/scr_variable.h"
#include "clientscript/scr_vm.h"
#include "database/db_gump.h"
#include "demo/demo_commands.h"
#include "demo/demo_dvars.h"
#include "game/g_dvars.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_world.h"
#include "physics/phys_world.h"
#include "qcommon/cmd.h"
#include "qcommon/com_dvars.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "ragdoll/ragdoll.h"
#include "ui/ui_commands.h"
#include "ui/ui_emblem_editor.h"
#include "universal/assertive.h"
#include "universal/com_random.h"
#include "win32/win_critsect.h"

static bool s_splitscreenActive[MAX_LOCAL_CLIENTS];

// The renderer's configuration in this program: one client view, no window.
static const GfxConfiguration s_rendererConfig = GFX_DEDICATED_CONFIG;

void CL_RegisterDvars()
{
    // The server game's variables exist before the configuration files run, so that these set
    // them with their own types and ranges; the game's start registers them again.
    G_RegisterDvars();
    // The engine table already holds the engine dvars the client reads; the client game's dynamic
    // entities register theirs.
    DynEnt_RegisterDvars();
    CL_RegisterClientDvars();
}

void CL_Init()
{
    // The client keeps no state of its own until it connects somewhere, which a dedicated server
    // never does. Its start-up registers its console commands and the demo dvars and commands
    // (the server's recording uses them), announces and starts the renderer's command list (its
    // dedicated start-up ran before in CL_InitDedicatedRenderer), and starts the physics world and the ragdolls (the ragdoll start-up runs
    // once a process).
    I_srand(static_cast<uint32_t>(Sys_Milliseconds()));
    // The path-connection tool runs without the online session.
    if (G_IsConnectingPaths())
        Com_SessionMode_SetMode(SESSIONMODE_ONLINE, false);
    Con_Init();
    CL_InitCommands();
    IN_InitInput();
    CL_MigrationInit();
    Demo_RegisterDvars();
    Demo_RegisterCommands();
    UI_EmblemRegisterCommands();
    // The menus' console commands (local variables, items, menus) exist from client start, before
    // any menu is loaded, and in the dedicated server too.
    UI_AddMenuCommands();
    Com_Printf(CON_CHANNEL_CLIENT, "----- Initializing Renderer ----\n");
    R_Init(&s_rendererConfig);
    // The placements follow the display the renderer opened; without one (this program) they
    // stay on the virtual screen.
    ScrPlace_SetupFullScreenPlacements();
    if (cl_paused)
        Dvar_SetInt(cl_paused, 0);
    Phys_Init();
    if (!Ragdoll_IsInitialised())
        Ragdoll_Init();
    CL_EnableScreenRefresh();
    // The client scripts' variable store and machine (the client game's start loads the scripts).
    if (!gScrVarPub[SCRIPTINSTANCE_CLIENT].bInited)
        Scr_Init(SCRIPTINSTANCE_CLIENT);
    CL_LocalClient_ClearFlags(0, LCF_CGAME_INIT_CALLED | LCF_CGAME_INITIALIZED);
    // No voice frame captured before start-up is sent.
    CL_VoiceReset();
}

void CL_InitDedicatedRenderer()
{
    // No renderer device and no window exist on the dedicated server (r_loadForRenderer is off);
    // its dedicated start-up still loads the zones the server needs.
    R_InitDedicated(&s_rendererConfig);
}

void CL_RegisterGamepadCommands()
{
    // The axis commands run from configuration files in the dedicated server too.
    CL_InitGamepadCommands();
    CL_GamepadResetAxes();
}

void CL_ResetInputTable()
{
}

void CL_SetSplitscreenActive(int localClientNum, bool active)
{
    ASSERT(static_cast<unsigned>(localClientNum) < static_cast<unsigned>(MAX_LOCAL_CLIENTS));
    if (static_cast<unsigned>(localClientNum) < static_cast<unsigned>(MAX_LOCAL_CLIENTS))
        s_splitscreenActive[localClientNum] = active;
}

bool CL_IsSplitscreenActiveFor(int localClientNum)
{
    return static_cast<unsigned>(localClientNum) < static_cast<unsigned>(MAX_LOCAL_CLIENTS) &&
           s_splitscreenActive[localClientNum];
}

void CL_ShutdownRef()
{
    // What the client holds of the renderer (its handles, the menus and the client game) goes
    // before the restart clears the hunk; the next map load starts the renderer again.
    if (cls.rendererStarted)
        CL_StopRendererForMapLoad();
}

void CL_RemoveInputCommands()
{
    IN_ShutdownInput();
}

void CL_RemoveProfileCommands()
{
    // The client registers no profile commands of its own (the gamer profile's stay with it).
}

void CL_ShutdownRenderer()
{
    CL_StopRenderer();
}

void CL_FlushGumps()
{
    DB_FlushAllGumps();
}

void CL_Frame(int localClientNum, int msec)
{
    // A profile capture of the client scripts spans the client frame.
    Scr_ProfileBeginFrame(SCRIPTINSTANCE_CLIENT);
    cls.realtime += msec;
    // A remote host answers nothing until asked again: each frame resends what the connection's
    // state calls for once its interval has passed.
    CL_ResendConnectPacket(localClientNum);
    CL_SetCGameTime(localClientNum);
    // In the game the client game's view frame samples the input; before the first snapshot
    // the client still sends commands, the first of which lets the player into the game.
    if (CL_GetLocalClientConnectionState(localClientNum) == CA_PRIMED)
        CL_CreateNewCommands(localClientNum);
    CL_SendCmd(localClientNum);
    CL_UpdateScreen();
    Scr_ProfileEndFrame(SCRIPTINSTANCE_CLIENT);
}
