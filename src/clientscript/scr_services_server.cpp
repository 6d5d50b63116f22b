#include "clientscript/scr_services_server.h"

void Scr_ClearStepMarker(int inst, int value)
{
}

void Scr_DebuggerFrame(int inst)
{
}
