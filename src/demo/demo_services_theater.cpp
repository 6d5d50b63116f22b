#include "demo/demo_services_theater.h"

#include "demo/demo_play.h"

bool Demo_StartPlayback()
{
    return Demo_StartPlaybackForController(0);
}

void Demo_TakeScreenshot(int) {}
void Demo_SaveScreenshotCommand(bool, int) {}
void Demo_CaptureSegmentThumbnail() {}

