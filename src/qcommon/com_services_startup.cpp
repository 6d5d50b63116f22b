/*
 * Registers the dvar that shows the map-load profiler, off by default.
 */
#include "qcommon/com_services_startup.h"

#include "qcommon/dvar.h"

void Com_ProfileMapLoad_Init()
{
    Dvar_RegisterBool("profile_show_loading", false, DVAR_NOFLAG, "Show map load profiler");
}
