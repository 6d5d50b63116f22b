/*
 * Satisfies the shutdown call with an empty body, releasing nothing.
 */
#include "sound/snd_services_config.h"

void SND_Shutdown()
{
}
