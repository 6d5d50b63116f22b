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

bool Scr_IsSystemActive(int inst)
{
    return false;
}

void Scr_NotifyLevelStringClient(int localClientNum, const char *name)
{
}
