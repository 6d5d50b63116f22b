/*
 * Reads the createfx dvar afresh on each call, so a change takes effect at the next query.
 */
#include "cgame/cg_services_clientfields.h"

#include "qcommon/dvar.h"
#include "universal/q_shared.h"

bool CG_IsCreateFxEnabled()
{
    const dvar_t *createfx = Dvar_FindVar("createfx");
    if (!createfx)
        return false;
    const char *value = Dvar_GetString(createfx);
    // The test is on text: a missing dvar, "" and "0" are off, while "00" would count as on.
    return value[0] && I_strcmp(value, "0") != 0;
}

void CG_ClientFieldScriptCallback(const ClientFieldChange *change)
{
}
