#include "cgame/cg_services_cmd.h"

#include "qcommon/com_error.h"
#include "universal/assertive.h"

cg_t *CG_GetLocalClientGlobals(int localClientNum)
{
    ASSERT((localClientNum == 0));
    return nullptr;
}

centity_t *CG_GetEntity(int localClientNum, int entityIndex)
{
    ASSERT((unsigned)(localClientNum) < (unsigned)(1));
    ASSERT((unsigned)(entityIndex) < (unsigned)(((1<<10) + 768)));
    Com_Error(ERR_DROP, "You can't call this on the dedicated server, there is no local client!\n");
    return nullptr;
}
