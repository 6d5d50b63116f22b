/*
 * Does nothing, so it may be called at any time and repeatedly.
 */
#include "demo/demo_services_config.h"

void Demo_FreePlaybackBuffers()
{
}
