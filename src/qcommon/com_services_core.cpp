/*
 * Gives constant answers: pending commands report true, and loading reports false.
 */
#include "qcommon/com_services_core.h"

bool GDT_RunPendingCommands()
{
    return true;
}

bool Com_ProfileMapLoad_IsLoading()
{
    return false;
}

void Com_ProfileMapLoad_End()
{
}
