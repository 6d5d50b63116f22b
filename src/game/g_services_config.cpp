/*
 * Registers the path-connection and script-loading dvars with their defaults, none of them
 * carrying a flag.
 */
#include "game/g_services_config.h"

#include "game/g_services_sockets.h"
#include "qcommon/dvar.h"

void G_RegisterSharedDvars()
{
    Dvar_RegisterInt("g_connectpaths", 0, 0, 3, DVAR_NOFLAG, "Connect paths");
    Dvar_RegisterBool("g_removeRedundantLinks", true, DVAR_NOFLAG, "Remove redundant links from path graph");
    Dvar_RegisterBool("g_ignoreVisData", false, DVAR_NOFLAG, "Do not generate or save the vis data on the nodes");
    // The default is worked out at this moment: true unless G_IsConnectingPaths reports a
    // path-connection run.
    Dvar_RegisterBool("g_loadScripts", !G_IsConnectingPaths(), DVAR_NOFLAG, "Disable scripts from loading");
}
