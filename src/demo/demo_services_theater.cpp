#include "demo/demo_services_theater.h"

#include "demo/demo_menus.h"
#include "demo/demo_play.h"

bool Demo_StartPlayback()
{
    return Demo_StartPlaybackForController(0);
}

void Demo_TakeScreenshot(int height)
{
    // The capture at the given height is not part of this program.
    (void)height;
    Demo_PrepareScreenshot(0);
}

