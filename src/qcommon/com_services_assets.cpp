/*
 * Accepts key-value pairs without storing them; each lookup nulls the cursor and reports no pair.
 */
#include "qcommon/com_services_assets.h"

void Com_AddKeyValuePairs(KeyValuePairs *, int)
{
}

void Com_RemoveKeyValuePairs(KeyValuePairs *)
{
}

bool KeyValuePairs_GetNext(const char *, const char *, const char **cursor)
{
    *cursor = nullptr;
    return false;
}
