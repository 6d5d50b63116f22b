#pragma once
// What the start-up asks of engine-core modules that are not built yet: the map-load
// profiler's dvar.

// Registers "profile_show_loading".
void Com_ProfileMapLoad_Init();
