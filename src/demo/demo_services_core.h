#pragma once
// What the engine core asks of the demo system; no demo is recorded or played here.

bool Demo_IsIdle();
bool Demo_IsPlaying();
// True when no demo is played, else whether the playing demo is at least that version.
bool Demo_IsVersionAtLeast(int version);
bool Demo_IsRenderMovieMode();
// Playback paused, or waiting for the next snapshot after a jump or a reset.
bool Demo_IsPaused();
bool Demo_IsWaitingForSnapshotReset();
void Demo_Stop(bool flag);
void Demo_Frame(int realMsec, int gameMsec);
// The animation start (0 to 1) playback recorded for the entity, cleared by the read; -1 none.
float Demo_TakeRecordedAnimStart(int entnum);
