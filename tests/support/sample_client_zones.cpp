#include "support/sample_client_zones.h"

#include <cstring>
#include <filesystem>

#include "database/db_zones.h"
#include "qcommon/cm_load.h"
#include "qcommon/com_levelzones.h"
#include "support/asset_registry_reset.h"
#include "support/engine_env.h"
#include "universal/com_stream.h"
#include "universal/physicalmemory.h"

namespace {

// The build writes the zones beside the server it builds.
std::string ZoneFolder()
{
    return std::filesystem::path(VRN_SERVER_EXE).parent_path().string();
}

} // namespace

SampleClientZones::SampleClientZones(const char *mapName) : m_exeDirectory(ZoneFolder())
{
    EngineEnv_InitCore();
    if (!g_physicalMemory.buf)
        PMem_Init();
    Stream_Init();
    // The zones start from an empty registry: an entry another test left under a zone index of
    // its own would outlive the unload at the end.
    AssetRegistryTest_Reset();
    // Nor may a zone name another test wrote by hand (as a loaded level, say) outlive it.
    if (!g_zoneCount)
        std::memset(g_zoneNames, 0, sizeof(g_zoneNames));
    EngineEnv_SetBool("useFastFile", true);
    DB_InitFastFileNames();
    const XZoneInfo code = {DB_GetCodePreGfxZoneName(), DB_ZONE_CODE_PRE_GFX, 0};
    DB_LoadXAssets(&code, 1, false);
    DB_SyncXAssets();
    DB_LoadCodePostGfxZones();
    DB_LoadUIZones(false);
    DB_SyncXAssets();
    // The sample's own dependency table, whatever table an earlier test of the process read.
    Com_LoadLevelDependencies();
    Com_LoadLevelZones(mapName);
    DB_SyncXAssets();
}

SampleClientZones::~SampleClientZones()
{
    // What the client built over the level and the map's collision and world are the level's
    // until it ends: a zone holding them in use cannot unload.
    Com_ReleaseClientGameUi();
    CM_Unload();
    DB_UnloadAllZones();
    AssetRegistryTest_Reset();
}

std::vector<std::string> SampleClientZones::ZoneNames() const
{
    std::vector<std::string> names;
    for (int i = 0; i < g_zoneCount; ++i)
        names.emplace_back(g_zoneNames[g_zones[i].index].name);
    return names;
}
