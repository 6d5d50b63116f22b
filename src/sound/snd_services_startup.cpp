#include "sound/snd_services_startup.h"

void SND_InitGlobals()
{
    // No audio device is opened on the dedicated server (sys_noSound), so no sound state exists.
}
