/*
 * Asking for a field list raises a drop error, as there is none without a playing demo, while the
 * version check passes for any number and debug prints are discarded.
 */
#include "demo/demo_services_netfields.h"

#include "qcommon/com_error.h"

const NetFieldDescriptor *Demo_GetStateFieldList(int entityType)
{
    Com_Error(ERR_DROP, "Demo_GetStateFieldList: no demo is playing (entity type %i)", entityType);
    return nullptr;
}

const NetFieldDescriptor *Demo_GetFieldList(int fieldType)
{
    Com_Error(ERR_DROP, "Demo_GetFieldList: no demo is playing (field type %i)", fieldType);
    return nullptr;
}

bool Demo_VersionAtLeast(int version)
{
    return true;
}

void Demo_DebugPrintf(int category, const char *fmt, ...)
{
    // Only playback enables the debug categories.
}
