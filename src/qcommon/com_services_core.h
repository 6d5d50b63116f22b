#pragma once
// What the main loop and the error path ask of engine-core modules that are not built yet:
// the asset-editor queue and the map-load profiler. Quitting and the common
// restart are in com_quit.h.
#include "qcommon/com_quit.h"

// Applies the queued asset-editor live updates; none arrive here.
bool GDT_RunPendingCommands();
bool Com_ProfileMapLoad_IsLoading();
void Com_ProfileMapLoad_End();
