#pragma once
// The map-load profiler's named scopes, as the asset lookup's wait uses them. No map load is
// profiled here.

void Com_ProfileMapLoad_BeginScope(const char *name);
void Com_ProfileMapLoad_EndScope();
