/*
 * Provides a string system shutdown that does nothing and releases nothing.
 */
#include "clientscript/scr_services_config.h"


void SL_ShutdownSystem()
{
}
