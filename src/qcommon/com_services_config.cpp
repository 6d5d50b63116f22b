/*
 * Both registry calls are empty and keep no state between them.
 */
#include "qcommon/com_services_config.h"

void Com_ShutdownDObj()
{
}

void Com_InitDObj()
{
}
