#include "qcommon/com_services_startup.h"

#include "qcommon/dvar.h"

void Com_DevHost_Init()
{
}

bool NTP_Sync(const char *server)
{
    // The time query is not part of this build yet: the clock keeps its offset of 0.
    return false;
}
