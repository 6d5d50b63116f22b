#include "qcommon/com_services_core.h"

#include <cstdio>
#include <cstdlib>

#include "qcommon/com_print.h"
#include "qcommon/common.h"

bool com_quitting;

// The command line is split into console lines by the start-up; until it is, there are no
// "set" lines to apply.
void Com_StartupVariable(const char *match)
{
}

bool GDT_RunPendingCommands()
{
    return true;
}

void Com_ShutdownServerAndGame(const char *message)
{
}

void Com_Quit_f()
{
    com_quitting = true;
    Com_CloseLogFile();
    std::fflush(stdout);
    std::exit(0);
}

bool Com_ProfileMapLoad_IsLoading()
{
    return false;
}

void Com_ProfileMapLoad_End()
{
}

void Com_ReleaseBspLumps()
{
}
