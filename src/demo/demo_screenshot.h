#pragma once
// A theater screenshot saved from the picture the capture left in the playback record's
// screenshot buffer: written as "%s.jpeg" into "demos" with the file system, and uploaded whole to
// the file share as "Screenshot_%d.jpg" with its search tags and summary metadata; the stored
// file then gets its summary with the screenshot's thumbnail.
#include <cstdint>

// False after the refusal or failure printed.
bool Demo_SaveScreenshot(int controller, int slot);
void Demo_SaveScreenshotSuccessful(int controller, uint64_t fileId);
void Demo_SaveScreenshotFailure(int controller);
void Demo_SaveScreenshotSummarySuccess(int controller);
// The screenshot buffer emptied (demo_savescreenshot, saved or discarded).
void Demo_ClearScreenshot();
