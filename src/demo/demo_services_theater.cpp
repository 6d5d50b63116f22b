#include "demo/demo_services_theater.h"

#include "demo/demo_play.h"

bool Demo_StartPlayback()
{
    return Demo_StartPlaybackForController(0);
}

void Demo_StartClipRecord() {}
void Demo_PreviewClip() {}
void Demo_DeleteClip() {}
void Demo_SaveAndUploadClip(int) {}
void Demo_SaveSegment(bool) {}
void Demo_MoveSegment(int, int) {}
void Demo_DeleteSegment(int) {}
void Demo_PreviewSegment(int) {}
void Demo_MergeSegments() {}
void Demo_SwitchTransition(int, int) {}
void Demo_TakeScreenshot(int) {}
void Demo_SaveScreenshotCommand(bool, int) {}
void Demo_CaptureSegmentThumbnail() {}
void Demo_RegenerateHighlightReel(bool) {}
void Demo_RebuildHighlightReelTimeline() {}
void Demo_SwitchControls(int) {}

bool Demo_IsTheaterLobby()
{
    return false;
}

bool Demo_AreHostControlsEnabled()
{
    return !Demo_IsTheaterLobby();
}
