#include "qcommon/com_services_assets.h"

void Com_AddKeyValuePairs(KeyValuePairs *, int)
{
}

void Com_RemoveKeyValuePairs(KeyValuePairs *)
{
}
