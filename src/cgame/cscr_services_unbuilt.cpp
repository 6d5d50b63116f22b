/*
 * Handlers that read no argument and push no result.
 */
#include "cgame/cscr_services_unbuilt.h"

void CScr_UnbuiltFunction()
{
}

void CScr_UnbuiltMethod(scr_entref_t)
{
}
