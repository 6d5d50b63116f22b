#include "game/g_services_sockets.h"

void G_ReleaseLevelString()
{
    // No level is loaded, so the level record holds no script string.
}

void Prof_SetMarker(uint32_t colour, const char *text)
{
    // GPU markers exist only on the render thread, which the dedicated server does not run.
}
