#pragma once
// What the theater commands call of playback, clips, segments, cameras, the highlight reel and
// the lobby. Playback starts through demo_play (only where the client's records exist); a screenshot
// fills its information and shows the capture error (the capture is not part of this program).
#include <cstdint>

// Starts playback of the opened film; false when it cannot start.
bool Demo_StartPlayback();

void Demo_JumpForward(int serverTime);
void Demo_JumpBack(int serverTime);
void Demo_JumpToStart();
void Demo_SwitchPlayer(int direction, int clientNum);
void Demo_TakeScreenshot(int height);
void Demo_AddDollyCamMarker();
void Demo_RemoveDollyCamMarker(int marker);
void Demo_SelectDollyCamMarker(int marker, int direction);
void Demo_StartRepositioningDollyCamMarker(int marker);
void Demo_SetDollyCamMarkerSpeed(int marker);
// Clips, segments, controls and the lobby's questions have their own modules.
#include "demo/demo_clip.h"
#include "demo/demo_controls.h"
#include "demo/demo_lobby.h"
#include "demo/demo_reel.h"
