#include "qcommon/com_services_core.h"

bool Com_ProfileMapLoad_IsLoading()
{
    return false;
}

void Com_ProfileMapLoad_End()
{
}
