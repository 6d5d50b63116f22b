#pragma once
// The map-load profiler. While the server loads a map, the main thread brackets its steps with
// named scopes (told apart by the label pointer, not its text); the profiler keeps a tree of
// them with hits and performance-counter times, charges file opens, seeks and reads to every
// open scope, and prints the tree, the hot spots and the totals on the "perf" channel at the end.
#include <cstdint>

enum mapLoadFileOp_t : int {
    MAPLOAD_FILEOP_OPEN = 0,
    MAPLOAD_FILEOP_SEEK = 1,
    MAPLOAD_FILEOP_READ = 2,
    MAPLOAD_FILEOP_COUNT = 3,
};

enum : int {
    PROFLOAD_ENTRY_COUNT = 384,
    PROFLOAD_HOT_SPOT_COUNT = 16,
};

struct MapLoadProfileValue {
    int64_t ticksStart; // 0 when not running
    int64_t ticksTotal;
    int64_t ticksSelf;
};

struct MapLoadProfileEntry {
    const char *label;
    int32_t hits;
    int64_t ticksStart;
    int64_t ticksTotal;
    int64_t ticksSelf;
    int32_t depth;
    MapLoadProfileEntry *parent;
    MapLoadProfileValue fileValues[MAPLOAD_FILEOP_COUNT];
};

struct MapLoadProfile {
    bool isLoading;
    int32_t profileEntryCount;
    MapLoadProfileEntry entries[PROFLOAD_ENTRY_COUNT];
    MapLoadProfileEntry *currentEntry;
    int64_t ticksStart;
    int64_t ticksEnd;
    int64_t ticksProfiled;
    int32_t fileOpCounts[MAPLOAD_FILEOP_COUNT];
    MapLoadProfileValue fileValues[MAPLOAD_FILEOP_COUNT];
};

// Registers "profile_show_loading".
void Com_ProfileMapLoad_Init();
void Com_ProfileMapLoad_RegisterStaticBuffers();
void Com_ProfileMapLoad_Start();
// Ends the load and prints the report.
void Com_ProfileMapLoad_End();
bool Com_ProfileMapLoad_IsLoading();

// Scope and file-operation brackets; ignored unless a load is profiled and the caller is the
// main thread (file operations also need an open scope).
void Com_ProfileMapLoad_BeginScope(const char *label);
void Com_ProfileMapLoad_EndScope();
void Com_ProfileMapLoad_BeginFileOp(int kind);
void Com_ProfileMapLoad_EndFileOp(int kind);

// The loading screen's figures, while "profile_show_loading" is set.
void Com_ProfileMapLoad_DrawOverlay(float x, float y, float w, float h);
