/*
 * Both scope calls are empty, so opening or closing a scope records nothing.
 */
#include "qcommon/com_services_assets2.h"

void Com_ProfileMapLoad_BeginScope(const char *)
{
}

void Com_ProfileMapLoad_EndScope()
{
}
