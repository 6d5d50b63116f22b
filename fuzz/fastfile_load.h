#pragma once
// The load the fastfile and zone_stream targets share: a fast file on disk loaded as a zone with
// DB_LoadXFile, through the stream and the inflate of its blocks, into zone memory that is
// freed again, with the registry and the zone's script strings emptied after it.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "clientscript/scr_stringlist.h"
#include "database/db_file_load.h"
#include "database/db_registry.h"
#include "database/db_stream.h"
#include "database/db_zones.h"
#include "fuzz_harness.h"
#include "support/fastfile_writer.h"
#include "support/zone_asset_writer.h"
#include "universal/com_stream.h"
#include "universal/memtrack.h"
#include "universal/physicalmemory.h"
#include "win32/win_critsect.h"

// The zone's state around one load: one zone slot and zone memory open while it lasts, then an
// empty registry again.
struct FuzzZone {
    static constexpr const char *kMemory = "fuzz_zone";
    FuzzZone()
    {
        std::snprintf(g_zoneNames[1].name, sizeof(g_zoneNames[1].name), "%s", "fuzzzone");
        g_zoneNames[1].flags = 0x8000;
        g_zoneNames[1].state = XZONE_LOADED;
        g_zoneIndex = 1;
        g_loadingZoneCount = 1;
        PMem_BeginAlloc(kMemory, PHYS_ALLOC_LOW, TRACK_FASTFILE);
    }
    ~FuzzZone()
    {
        g_loadingZoneCount = 0;
        // A batch the load left unlinked is linked before its memory goes.
        g_zoneCount = 0;
        DB_SyncXAssets();
        PMem_EndAlloc(kMemory, PHYS_ALLOC_LOW);
        PMem_Free(kMemory);
        Reset();
        SL_ShutdownUser(4);
    }
    static void Reset()
    {
        Sys_EnterCriticalSection(CRITSECT_DB_LOOKUP);
        DB_InitRegistry();
        Sys_LeaveCriticalSection(CRITSECT_DB_LOOKUP);
        memset(g_zoneNames, 0, sizeof(g_zoneNames));
        memset(g_zones, 0, sizeof(g_zones));
        g_zoneCount = 0;
        g_zoneIndex = 0;
    }
};

inline void Fuzz_InitFastFiles()
{
    Fuzz_StartFileSystem();
    PMem_Init();
    Stream_Init();
    FuzzZone::Reset();
}

// loaded() runs after the load, while the zone's memory is still there.
template <class Fn> void Fuzz_LoadFastFileThen(const uint8_t *file, size_t size, Fn &&loaded)
{
    alignas(16) static uint8_t ring[DB_RING_SIZE];
    Fuzz_WriteFile("zone/fuzzzone.ff", file, size);
    FuzzZone zone;
    const int f = DB_OpenFastFile(Fuzz_FilePath("zone/fuzzzone.ff").c_str());
    if (f < 0)
        return;
    XZoneMemory memory = {};
    DB_LoadXFile("fuzzzone", f, &memory, nullptr, ring, 0, 0x8000, 0);
    loaded();
}

inline void Fuzz_LoadFastFile(const uint8_t *file, size_t size)
{
    Fuzz_LoadFastFileThen(file, size, [] {});
}

// Zones the fixture writer builds: script strings, dependencies, and the text and data assets.
inline std::vector<std::vector<uint8_t>> Fuzz_ZoneStreams()
{
    return {
        ZoneStream_BuildRawFiles({"pf3_door", "zone_string"}, {"common_mp"}, {{"a.txt", "alpha"}, {"b.cfg", ""}}),
        ZoneStream_Build({}, {},
                         {ZoneAsset_RawFile("maps/mp/a.gsc", "main() {}"),
                          ZoneAsset_ScriptParseTree("maps/mp/a.gsc", {0x80, 0x01, 0x02}),
                          ZoneAsset_Localize("MENU_PLAY", "Play"),
                          ZoneAsset_StringTable("mp/table.csv", 2, 2, {"k1", "v1", "k2", "v2"})}),
        // The sample zombie's walking animation and its boned model without surfaces.
        ZoneStream_Build({"", "end", "tag_origin", "tag_eye"}, {},
                         {ZoneAsset_WalkXAnim("walk", 30, 30.0f, true, 1, 96.0f),
                          ZoneAsset_BonedXModel("body", {{2, -1, {0, 0, 0}, 12.0f}, {3, 0, {0, 0, 40}, 6.0f}})}),
    };
}
