#include "qcommon/com_services_stream.h"

// The profiler only counts while a map load runs, and no map load is profiled in this build.
void Com_ProfileMapLoad_BeginFileOp(int kind)
{
    (void)kind;
}

void Com_ProfileMapLoad_EndFileOp(int kind)
{
    (void)kind;
}
