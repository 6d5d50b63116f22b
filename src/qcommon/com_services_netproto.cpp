/*
 * Registers sv_running as a read-only dvar, false at first, and keeps the result in the shared
 * pointer.
 */
#include "qcommon/com_services_netproto.h"

#include <cstring>

#include "qcommon/net_oob.h"
#include "server/sv_services_netproto.h"
#include "win32/win_identity.h"
#include "universal/assertive.h"

void Com_RegisterNetProtoDvars()
{
    sv_running = Dvar_RegisterBool("sv_running", false, DVAR_READONLY, "Server is running");
}
