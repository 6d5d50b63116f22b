#include "clientscript/scr_services_config.h"

void Scr_Shutdown(int inst)
{
}

void SL_ShutdownSystem()
{
}
