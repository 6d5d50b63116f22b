#include "game/g_scr_actor.h"

#include "game/actor.h"

void GScr_EnableZombies()
{
    g_zombiesEnabled = 1;
}

void GScr_DisableZombies()
{
    g_zombiesEnabled = 0;
}
