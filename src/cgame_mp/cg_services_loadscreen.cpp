/*
 * Counts calls in one total shared by the local clients.
 */
#include "cgame_mp/cg_services_loadscreen.h"

int g_cgLoadScreenDraws;

void CG_DrawLoadScreen(int)
{
    ++g_cgLoadScreenDraws;
}
