#include "demo/demo_services_stream.h"

void Demo_InitPlaybackUi(bool uiZoneLoaded)
{
    // No demo is played in the dedicated server, so there is no playback UI to prepare.
    (void)uiZoneLoaded;
}
