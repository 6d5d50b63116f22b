/*
 * Answers the command layer with fixed results: no wait, no command taken.
 */
#include "server/sv_services_cmd.h"

#include "universal/assertive.h"
#include "win32/win_threads.h"

void SV_PausedFrame()
{
    ASSERT(Sys_IsMainThread());
}

int SV_GameCommand()
{
    return 0;
}
