#pragma once
// The demo services the delta coders use: the field lists of the playing demo's version, its
// version and its debug prints.
struct NetFieldDescriptor;

enum : int {
    DEMO_DEBUG_PLAYERSTATE_READ = 512,
    DEMO_DEBUG_PLAYERSTATE_WRITE = 0x40000,
};

// Raise Com_Error while no demo plays (a dedicated server plays none).
const NetFieldDescriptor *Demo_GetStateFieldList(int entityType);
const NetFieldDescriptor *Demo_GetFieldList(int fieldType);
// True when no demo plays or the playing demo's version is at least the given one.
bool Demo_VersionAtLeast(int version);
// A demo debug print, shown when its category is enabled while a demo plays.
void Demo_DebugPrintf(int category, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
