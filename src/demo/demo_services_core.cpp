/*
 * Gives fixed answers for an engine without a demo: idle, not playing, not paused; stop and frame
 * calls change nothing.
 */
#include "demo/demo_services_core.h"

bool Demo_IsIdle()
{
    return true;
}

bool Demo_IsPlaying()
{
    return false;
}

bool Demo_IsVersionAtLeast(int version)
{
    (void)version;
    // With nothing playing this holds for whatever version is asked.
    return !Demo_IsPlaying();
}

bool Demo_IsRenderMovieMode()
{
    return false;
}

bool Demo_IsPaused()
{
    return false;
}

bool Demo_IsWaitingForSnapshotReset()
{
    return false;
}

void Demo_Stop(bool flag)
{
}

void Demo_Frame(int realMsec, int gameMsec)
{
}

float Demo_TakeRecordedAnimStart(int entnum)
{
    return -1.0f;
}
