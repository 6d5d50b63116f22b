/*
 * Hands a glass smash to the client scripts by running their registered callback as a new thread.
 */
#include "cgame/cscr_services_glass.h"

#include "cgame/cg_scripts.h"
#include "clientscript/scr_animtree.h"
#include "clientscript/scr_debuginfo.h"
#include "clientscript/scr_vm_native.h"
#include "clientscript/scr_vm_threads.h"

void CScr_GlassSmashCallback(const float *origin, const float *direction)
{
    const char *handle = cg_scriptHandles.callbacks[CG_SCRIPT_GLASS_SMASH];
    // Both checks come before the pushes, so an early return leaves no arguments behind.
    if (!handle || !Scr_IsSystemActive(SCRIPTINSTANCE_CLIENT))
        return;
    // The script takes (origin, direction): the last is pushed first.
    Scr_AddVector(SCRIPTINSTANCE_CLIENT, direction);
    Scr_AddVector(SCRIPTINSTANCE_CLIENT, origin);
    // The 2 must match the vectors pushed above.
    Scr_FreeThread(SCRIPTINSTANCE_CLIENT, Scr_ExecThread(SCRIPTINSTANCE_CLIENT, handle, 2));
}
