#include "game/g_services_sockets.h"

const dvar_t *bot_enemies;

void Bot_RegisterDvars()
{
    bot_enemies = Dvar_RegisterInt("bot_enemies", 0, 0, 17, DVAR_NOFLAG, "Number of enemies allowed in basic training");
}

void G_ReleaseLevelString()
{
    // No level is loaded, so the level record holds no script string.
}

void Prof_SetMarker(uint32_t colour, const char *text)
{
    // GPU markers exist only on the render thread, which the dedicated server does not run.
}
