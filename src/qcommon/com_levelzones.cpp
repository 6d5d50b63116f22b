/*
 * Turns a map name into a list of zone requests for the database, and takes down what was built
 * over a level's zones before those zones go. Loading asks for the common zone first, then for an
 * optional dependency from a table kept in static storage, the map itself and its mode or faction
 * zones. Unloading runs the other way: gumps, glass and the extra camera are released before the
 * zones beneath them. Com_StartClientGameUi builds that upper layer and Com_ReleaseClientGameUi
 * takes it down, so the release has to come before any unload of the level.
 */
#include "qcommon/com_levelzones.h"

#include <cstring>

#include "client/cl_main.h"
#include "client/cl_server_load.h"
#include "database/db_file_load.h"
#include "database/db_zones.h"
#include "demo/demo_menus.h"
#include "glass/glass_client.h"
#include "gfx_d3d/r_rendercmds.h"
#include "gfx_d3d/r_cinematic.h"
#include "gfx_d3d/r_extracam.h"
#include "gfx_d3d/rb_ui3d.h"
#include "universal/physicalmemory.h"
#include "qcommon/cmd.h"
#include "qcommon/com_dobj.h"
#include "qcommon/com_factions.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_print.h"
#include "qcommon/com_rawfile.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/common.h"
#include "qcommon/dvar.h"
#include "qcommon/files.h"
#include "server/sv_main.h"
#include "ui/ui_active.h"
#include "universal/com_largelocal.h"
#include "universal/q_parse.h"
#include "universal/q_shared.h"
#include "win32/win_critsect.h"
#include "win32/win_threads.h"

namespace {
struct LevelDependency {
    char mapName[64];
    char zoneName[64];
};
} // namespace

static LevelDependency s_levelDependencies[MAX_LEVEL_DEPENDENCIES];
static int s_levelDependencyCount;
static bool s_levelDependenciesLoaded;

static bool Com_UsingFastFiles()
{
    return Dvar_IsOnByName("useFastFile", true);
}

bool Com_IsUIZone(const char *name)
{
    if (!name)
        return DB_IsZoneTypeLoaded(ZONE_FLAG_UI);
    return !strcmp(name, "ui_mp") || !strcmp(name, "ui_zm");
}

// The name is compared with "ui" exactly, so "ui_mp" and "ui_zm", which Com_IsUIZone accepts, give
// false here.
bool Com_IsUiLevelRunning(const char *name)
{
    if (!name) {
        name = Dvar_GetStringByName("mapname", nullptr);
        if (!name)
            return false;
    }
    return Dvar_IsOnByName("sv_running", false) && !strcmp(name, "ui");
}

// The table is read as pairs of cells, map then zone, until the first empty cell. Resetting the
// count makes a second call replace the rows instead of appending to them.
void Com_LoadLevelDependencies()
{
    s_levelDependenciesLoaded = true;
    s_levelDependencyCount = 0;
    LargeLocal buffer(INFO_STRING_FILE_BUFFER_SIZE);
    const char *text = Com_LoadInfoString("level_dependencies.csv", "level_dependency_info", "",
                                          static_cast<char *>(buffer.GetBuf()));
    Com_BeginParseSession("level_dependencies.csv");
    Com_SetCSVMode(1);
    for (;;) {
        const char *cell = Com_Parse(&text);
        if (!*cell)
            break;
        if (cell[0] == '/')
            continue;
        char mapName[64];
        // Copied before the next Com_Parse, which may reuse the storage of the token it returned.
        // Names longer than 63 characters are cut to fit.
        I_strlcpy(mapName, cell, sizeof(mapName));
        const char *zone = Com_Parse(&text);
        // The zone cell is already consumed here, so skipping a surplus row leaves the parser at
        // the next pair. With a limit of 16, rows 1 to 16 are kept, and row 17 and each later one
        // print the warning.
        if (s_levelDependencyCount >= MAX_LEVEL_DEPENDENCIES) {
            Com_PrintWarning(CON_CHANNEL_FILES, "Failed to load level dependencies: Max is %d\n",
                             static_cast<int>(MAX_LEVEL_DEPENDENCIES));
            continue;
        }
        LevelDependency &dependency = s_levelDependencies[s_levelDependencyCount++];
        I_strlcpy(dependency.mapName, mapName, sizeof(dependency.mapName));
        I_strlcpy(dependency.zoneName, zone, sizeof(dependency.zoneName));
    }
    Com_EndParseSession();
}

// The match is exact, including case, and the first row wins when a map is listed twice. The
// result points into the static table, which a reload overwrites, so Com_LoadLevelZones takes its
// own copy.
const char *Com_GetLevelDependency(const char *mapName)
{
    // Read once: a missing table is reported by its loader once and then never retried.
    if (!s_levelDependenciesLoaded)
        Com_LoadLevelDependencies();
    for (int i = 0; i < s_levelDependencyCount; ++i) {
        if (!strcmp(s_levelDependencies[i].mapName, mapName))
            return s_levelDependencies[i].zoneName;
    }
    return nullptr;
}

void Com_LoadCommonFastFile()
{
    if (DB_IsZoneTypeLoaded(ZONE_FLAG_COMMON) || DB_IsZoneLoading(ZONE_FLAG_COMMON))
        return;
    DB_BeginLoadProgress(false);
    if (Com_UsingFastFiles())
        DB_PreloadCommonZone();
    // The preload may have brought the common zone in already; testing again avoids requesting it
    // twice.
    if (DB_IsZoneTypeLoaded(ZONE_FLAG_COMMON))
        return;
    const XZoneInfo zone = {DB_GetCommonZoneName(), ZONE_FLAG_COMMON, 0};
    DB_LoadXAssets(&zone, 1, false);
}

static bool Com_IsZombiesMovieMap(const char *mapName)
{
    return !I_stricmp(mapName, "zm_transit") || !I_stricmp(mapName, "zm_prison") || !I_stricmp(mapName, "zm_buried");
}

// With ui_zm_gamemodegroup set to "group1", "zm_transit" gives "so_group1_zm_transit"; without a
// value the middle part is empty. When the result is false, out is left untouched.
bool Com_GetZombiesModeGroupMapName(const char *mapName, char *out, int size)
{
    if (!Com_SessionMode_IsZombiesGame() || !Com_IsZombiesMovieMap(mapName))
        return false;
    const char *group = Dvar_GetStringByName("ui_zm_gamemodegroup", nullptr);
    I_snprintf(out, size, "so_%s_%s", group ? group : "", mapName);
    return true;
}

void Com_LoadLevelZones(const char *mapName)
{
    DB_BeginLoadProgress(false);
    if (!Com_IsUIZone(mapName))
        Com_LoadCommonFastFile();

    // At most five of the eight entries are filled: the free request, the dependency, the level
    // and two faction zones.
    XZoneInfo zones[8];
    int zoneCount = 0;
    // An entry without a name only frees. The mask 0xa000000 contains the ZONE_FLAG_UI bit
    // 0x2000000, so the menus' zone makes room before the level's zones come in.
    zones[zoneCount++] = {nullptr, 0, ZONE_FREE_BEFORE_LEVEL};

    char dependency[64] = {};
    if (const char *zone = Com_GetLevelDependency(mapName)) {
        I_strlcpy(dependency, zone, sizeof(dependency));
        zones[zoneCount++] = {dependency, ZONE_FLAG_LEVEL_DEPENDENCY, 0};
    }

    // The zone entries point into these buffers, so they are declared outside the branches that
    // fill them and stay alive until DB_LoadXAssets has been called.
    char baseName[MAX_QPATH];
    char modeZone[64];
    char team1Zone[64];
    char team2Zone[64];
    // A map name with a mode prefix needs two zones: the base map as the level, and the full name
    // as the mode zone on top of it.
    if (Com_GetBaseMapName(mapName, baseName)) {
        zones[zoneCount++] = {baseName, ZONE_FLAG_LEVEL, 0};
        zones[zoneCount++] = {mapName, ZONE_FLAG_ZOMBIES_MODE, 0};
    } else {
        zones[zoneCount++] = {mapName, ZONE_FLAG_LEVEL, 0};
        if (Com_SessionMode_IsZombiesGame()) {
            if (Com_GetZombiesModeGroupMapName(mapName, modeZone, sizeof(modeZone)))
                zones[zoneCount++] = {modeZone, ZONE_FLAG_ZOMBIES_MODE, static_cast<int32_t>(0x80000000u)};
            if (Dvar_IsOnByName("tu6_startMovieEarly", false) && Dvar_IsOnByName("ui_zm_useloadingmovie", false))
                R_Cinematic_StartPlayback(va("%s_load", mapName), 0, 1.0f, nullptr, CINEMATIC_ID_INVALID);
        } else {
            if (Com_GetTeam1FactionZone(mapName, team1Zone, sizeof(team1Zone)))
                zones[zoneCount++] = {team1Zone, ZONE_FLAG_LEVEL, 0};
            if (Com_GetTeam2FactionZone(mapName, team2Zone, sizeof(team2Zone)))
                zones[zoneCount++] = {team2Zone, ZONE_FLAG_LEVEL, 0};
        }
    }

    R_BeginRemoteScreenUpdate();
    DB_LoadXAssets(zones, zoneCount, false);
    R_EndRemoteScreenUpdate();
}

void Com_UnloadModeZones()
{
    if (!Com_UsingFastFiles())
        return;
    // ZONE_FREE_MODE_ZONES (0x1c400) contains the ZONE_FLAG_LEVEL bit 0x8000 but not
    // ZONE_FLAG_ZOMBIES_MODE (0x40000), so the zombies mode needs an entry of its own.
    XZoneInfo zones[2];
    int zoneCount = 0;
    if (Com_SessionMode_IsZombiesGame())
        zones[zoneCount++] = {nullptr, 0, ZONE_FLAG_ZOMBIES_MODE};
    zones[zoneCount++] = {nullptr, 0, ZONE_FREE_MODE_ZONES};
    // Physical memory is freed last in first out: a gump loaded during the level and what the
    // client game built over it lie above the level's zones and go first.
    CL_FlushGumps();
    Com_ReleaseClientGameUi();
    DB_LoadXAssets(zones, zoneCount, false);
}

void Com_UnloadLevelZones()
{
    UI_CloseAllMenus(0);
    CL_FlushGumps();
    Com_ReleaseClientGameUi();
    if (Com_UsingFastFiles())
        CL_UnloadLevelZones();
    R_UI3D_Shutdown();
}

void Com_SyncLevelZones(const char *mapName)
{
    char baseName[MAX_QPATH];
    if (Com_GetBaseMapName(mapName, baseName))
        DB_SyncXAssets();
}

void Com_InitUiTextures()
{
    const bool uiZoneLoaded = Com_IsUIZone(nullptr);
    // The renderer's start-up may have made the windows already; they live until the shutdown.
    if (!g_ui3dStatus.initialized)
        R_UI3D_Init(512, 512, uiZoneLoaded, nullptr);
    // The menus' zone has no level and so no extra camera; nor has a host migration's start,
    // which has just unloaded the level: the camera's block would lie under the next level's
    // zones and could not be freed before them.
    if (!uiZoneLoaded && (!Com_UsingFastFiles() || DB_IsZoneTypeLoaded(ZONE_FLAG_LEVEL)))
        R_ExtraCamInit(PHYS_ALLOC_LOW);
}

void Com_StartClientGameUi()
{
    Com_InitUiTextures();
    GlassCl_Init();
    Demo_InitPlaybackUi(Com_IsUIZone(nullptr));
    // The command text is built before the dvar is cleared, since it contains the dvar's string.
    // Clearing it makes the restore happen once and not at each later start.
    const dvar_t *restoreGump = Dvar_FindByName("restore_gump_name");
    if (restoreGump && *Dvar_GetString(restoreGump)) {
        Cbuf_AddText(Com_LocalClients_GetPrimaryOrFirst(), va("loadGump %s %d\n", Dvar_GetString(restoreGump), 1));
        Dvar_SetString(restoreGump, "");
    }
}

void Com_ReleaseClientGameUi()
{
    GlassCl_Shutdown();
    R_ExtraCamShutdown();
}

void Com_SyncThreads()
{
    R_SyncRenderThread();
    // A server stepped on the main thread has no thread of its own to wait for.
    if (Dvar_IsOnByName("sv_running", false) && Sys_GetThreadIdForContext(THREAD_CONTEXT_SERVER)) {
        // Packets are held only after the server's frame has finished. Nothing here allows them
        // again, so that is left to the code that continues the map start.
        SV_WaitServer();
        SV_AllowPackets(false);
    }
}

void Com_ResetFrameTime()
{
    com_lastFrameTime = Sys_Milliseconds();
}

void Com_ResetClientDObjs()
{
    for (int localClientNum = 0; localClientNum < MAX_LOCAL_CLIENTS; ++localClientNum) {
        // Each handle is tried whether or not it holds an instance, so this relies on
        // Com_SafeClientDObjFree accepting empty ones.
        for (int handle = 0; handle < CLIENT_DOBJ_HANDLE_MAX; ++handle)
            Com_SafeClientDObjFree(handle, localClientNum);
    }
}
