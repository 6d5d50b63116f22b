/*
 * Decides from g_connectpaths whether an error code ends the run; an unregistered dvar means no.
 */
#include "game/g_services_core.h"

#include "qcommon/dvar.h"

bool G_ShouldExitOnError(int code)
{
    const dvar_t *connectPaths = Dvar_FindByName("g_connectpaths");
    if (!connectPaths)
        return false;
    const int mode = Dvar_GetInt(connectPaths);
    // With mode 2, code 0 gives false and code 1 gives true.
    return (mode == 1 && (code == 0 || code == 1)) || (mode >= 2 && code == 1);
}
