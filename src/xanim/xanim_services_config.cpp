/*
 * Gives both shutdown calls empty bodies, so calling them changes nothing.
 */
#include "xanim/xanim_services_config.h"

void XAnim_Shutdown()
{
}

void DObj_ShutdownStrings()
{
}
