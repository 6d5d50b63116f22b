#pragma once
// Which fast-file zones make up a level, the table of level dependencies, and the common
// layer's steps around a map start (UI renderers, thread sync, frame clock).

enum : int {
    MAX_LEVEL_DEPENDENCIES = 16,
};

// Zone flags of the level requests.
enum : int {
    ZONE_FLAG_COMMON = 0x80,
    ZONE_FLAG_LEVEL_DEPENDENCY = 0x1000,
    ZONE_FLAG_LEVEL = 0x8000,
    ZONE_FLAG_ZOMBIES_MODE = 0x40000,
    ZONE_FLAG_UI = 0x2000000,
    ZONE_FREE_BEFORE_LEVEL = 0xa000000,
    ZONE_FREE_MODE_ZONES = 0x1c400,
};

// With a name: it is "ui_mp" or "ui_zm"; with null: the UI zone is loaded.
bool Com_IsUIZone(const char *name);
// The server runs the map "ui" (null: the current mapname).
bool Com_IsUiLevelRunning(const char *name);
// The extra zone a map needs from "level_dependencies.csv", or null. The table is read on the
// first lookup; Com_LoadLevelDependencies reads it (again).
const char *Com_GetLevelDependency(const char *mapName);
void Com_LoadLevelDependencies();
// The "loadcommonff" command: requests the common zone unless it is loaded or loading.
void Com_LoadCommonFastFile();
// In the zombies mode, for the three maps with a mode group: "so_<ui_zm_gamemodegroup>_<map>",
// the name of the group's zone and extra entity set. False for every other map or mode.
bool Com_GetZombiesModeGroupMapName(const char *mapName, char *out, int size);
// Requests the zones of a map (the client game's and the server's map start).
void Com_LoadLevelZones(const char *mapName);
// Unloads the mode zones (the server's map spawn).
void Com_UnloadModeZones();
// Before the local clients' memory changes or a connection to another host: closes the menus,
// unloads the level's zones (fast files only) and shuts the UI texture windows down.
void Com_UnloadLevelZones();
// Waits for queued zone loads when the map name has a mode prefix.
void Com_SyncLevelZones(const char *mapName);
void Com_InitUiTextures();
void Com_StartClientGameUi();
// Releases what the client game's UI start built over the level: the client glass (it holds the
// level's asset) and the extra camera (its block lies above the level's zones). Whatever unloads
// the level's zones calls it first.
void Com_ReleaseClientGameUi();
// Waits for the render thread and, while the server runs, for its frame; then holds its packets.
void Com_SyncThreads();
// Restarts the frame clock after a long load.
void Com_ResetFrameTime();
// Empties the client model-instance map of every local client before a client-side map load;
// an instance a failed start left behind goes back to the pool.
void Com_ResetClientDObjs();
