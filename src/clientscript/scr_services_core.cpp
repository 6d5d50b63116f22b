/*
 * Answers the profiling and animation-check calls without effect; the state is 0.
 */
#include "clientscript/scr_services_core.h"

unsigned int Scr_ProfileGetState(int index)
{
    return 0;
}

void Scr_ProfileStartFrameTimer(int index)
{
}

void Scr_ProfileStopFrameTimer(int index)
{
}

void Scr_SetAnimCheck(int inst, bool on)
{
}


