#include "qcommon/com_services_assets.h"

void Com_ProfileMapLoad_BeginScope(const char *)
{
}

void Com_ProfileMapLoad_EndScope()
{
}
