#include "qcommon/com_services_assets.h"

void Com_AddKeyValuePairs(KeyValuePairs *, int)
{
}

void Com_RemoveKeyValuePairs(KeyValuePairs *)
{
}

void Com_ProfileMapLoad_BeginScope(const char *)
{
}

void Com_ProfileMapLoad_EndScope()
{
}
