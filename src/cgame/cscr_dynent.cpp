#include "cgame/cscr_dynent.h"

#include "DynEntity/dynent_client.h"
#include "clientscript/scr_vm_native.h"

void CScr_GetDynEntArray()
{
    const scriptInstance_t inst = SCRIPTINSTANCE_CLIENT;
    DynEntCl_GetArrayByTargetname(Scr_GetNumParam(inst) ? Scr_GetString(inst, 0) : nullptr);
}
