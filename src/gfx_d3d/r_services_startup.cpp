#include "gfx_d3d/r_services_startup.h"

static int s_dedicated;
static bool s_zombies;

void R_SetDedicatedFlags(int dedicated, bool zombies)
{
    s_dedicated = dedicated;
    s_zombies = zombies;
}

bool R_IsDedicated()
{
    return s_dedicated != 0;
}

bool R_IsZombies()
{
    return s_zombies;
}

void R_RegisterDvars()
{
    // The renderer's dvars come with the renderer; the engine table holds the ones read elsewhere.
}
