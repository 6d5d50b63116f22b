#pragma once
// The map-load profiler's file-operation brackets as the stdio wrappers use them.

enum mapLoadFileOp_t : int {
    MAPLOAD_FILEOP_OPEN = 0,
    MAPLOAD_FILEOP_SEEK = 1,
    MAPLOAD_FILEOP_READ = 2,
};

// Charge one file operation to the open load scopes; nothing while no map load is profiled.
void Com_ProfileMapLoad_BeginFileOp(int kind);
void Com_ProfileMapLoad_EndFileOp(int kind);
