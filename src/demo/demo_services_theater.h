#pragma once
// What the theater commands call of playback, clips, segments, cameras, the highlight reel and
// the lobby. Playback starts through demo_play (only where the client's records exist); the
// rest is not built yet and does nothing.
#include <cstdint>

// Starts playback of the opened film; false when it cannot start.
bool Demo_StartPlayback();

void Demo_JumpForward(int serverTime);
void Demo_JumpBack(int serverTime);
void Demo_JumpToStart();
void Demo_SwitchPlayer(int direction, int clientNum);
void Demo_StartClipRecord();
void Demo_PreviewClip();
void Demo_DeleteClip();
void Demo_SaveAndUploadClip(int slot);
void Demo_SaveSegment(bool discard);
void Demo_MoveSegment(int from, int to);
void Demo_DeleteSegment(int index);
void Demo_PreviewSegment(int index);
void Demo_MergeSegments();
void Demo_SwitchTransition(int index, int transition);
void Demo_TakeScreenshot(int height);
void Demo_SaveScreenshotCommand(bool discard, int slot);
void Demo_CaptureSegmentThumbnail();
void Demo_RegenerateHighlightReel(bool rebuildTimeline);
void Demo_RebuildHighlightReelTimeline();
void Demo_SwitchControls(int layout);
void Demo_AddDollyCamMarker();
void Demo_RemoveDollyCamMarker(int marker);
void Demo_SelectDollyCamMarker(int marker, int direction);
void Demo_StartRepositioningDollyCamMarker(int marker);
void Demo_SetDollyCamMarkerSpeed(int marker);
// The theater lobby host's "playdemo" and "stopdemo"; false outside a theater lobby.
bool Demo_IsTheaterLobby();
// Whether this machine may pause and seek: always outside a theater lobby.
bool Demo_AreHostControlsEnabled();
