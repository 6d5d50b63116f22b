#include "game/g_scr_precache.h"

#include "bgame/bg_shellshock.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "game/g_csindex.h"
#include "game/g_local.h"
#include "qcommon/com_error.h"

namespace {
constexpr scriptInstance_t kInst = SCRIPTINSTANCE_SERVER;
}

void GScr_PrecacheShellShock()
{
    if (!level.precacheAllowed)
        Scr_Error(kInst, "precacheShellShock must be called before any wait statements in the gametype or level script\n",
                  false);
    const char *name = Scr_GetString(kInst, 0);
    const int index = G_ShellShockIndex(name);
    if (!BG_LoadShellShockDvars(name))
        Com_Error(ERR_DROP, "couldn't find shell shock '%s' -- see console\n", name);
    BG_SetShellShockParmsFromDvars(BG_GetShellshockParms(index));
}
